/*
 * Keeps a small registry as text files, one per key, at root/hive/{GUID}, with a name=value pair
 * on each line. Reads go from Get through CRegKey::FromText; writes go from Put through ToText to
 * ReplaceFile, which swaps in a whole new file. A class and its categories refer to each other by
 * entries in both keys, which the category methods keep in step. Those methods read, change and
 * write back without locking, so a caller that shares the folder with other processes holds the
 * Lock from Acquire around the whole sequence.
 */
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The most a key file may hold: keys are a few hundred bytes; a larger file is not one
// of ours.
constexpr std::uintmax_t kMaxKeyFileBytes = 1u << 20;

// Maps refusals, including a read-only file system, to E_ACCESSDENIED; everything else, such as a
// full disk, becomes STG_E_WRITEFAULT.
HRESULT FromErrno(int error)
{
    return error == EACCES || error == EPERM || error == EROFS ? E_ACCESSDENIED : STG_E_WRITEFAULT;
}

bool WriteAll(int fd, std::string_view text)
{
    // write may accept only part of the text, so the loop drops what was taken and goes on; an
    // interrupted call is repeated.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes text to path through a temporary file in the same folder and a rename.
HRESULT ReplaceFile(const fs::path& path, std::string_view text)
{
    static std::atomic<unsigned> serial{0};
    // The process id and the serial keep writers from sharing a temporary file, and the leading
    // dot makes All pass over one left behind. It must be in the same folder because rename cannot
    // cross file systems.
    const fs::path temp = path.parent_path() / ("." + path.filename().string() + ".tmp." + std::to_string(::getpid()) +
                                                "." + std::to_string(serial++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return FromErrno(errno);
    // The data is flushed before the rename, so that the new name does not come to refer to a file
    // whose contents never reached the disk.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once, because the close below may overwrite errno.
    int error = errno;
    // close can report a delayed write error, which counts as a failure unless an earlier one is
    // already recorded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return S_OK;
    if (ok)
        error = errno;
    ::unlink(temp.c_str());
    return FromErrno(error);
}

HRESULT MakeFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return FromErrno(ec.value());
    if (!fs::is_directory(folder, ec))
        return STG_E_WRITEFAULT;
    return S_OK;
}

std::string CategoryName(const GUID& catid)
{
    return std::string(regkey::kImplementedCategories) + GuidToString(catid);
}
std::string ClassName(const GUID& clsid)
{
    return std::string(regkey::kCategoryClass) + GuidToString(clsid);
}

}  // namespace

std::optional<std::string> CRegKey::Value(std::string_view name) const
{
    for (const Entry& e : entries)
        if (e.first == name)
            return e.second;
    return std::nullopt;
}

void CRegKey::Set(std::string_view name, std::string_view value)
{
    // An existing name keeps its place and only gets a new value, so setting it again adds no
    // duplicate.
    for (Entry& e : entries) {
        if (e.first == name) {
            e.second = value;
            return;
        }
    }
    entries.emplace_back(name, value);
}

bool CRegKey::Remove(std::string_view name)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.first == name; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    return true;
}

std::vector<std::string> CRegKey::NamesWithPrefix(std::string_view prefix) const
{
    std::vector<std::string> names;
    for (const Entry& e : entries)
        if (e.first.starts_with(prefix))
            names.push_back(e.first);
    return names;
}

bool CRegKey::ToText(std::string_view title, std::string& text) const
{
    // The explicit length 3 makes the NUL part of the searched set; without it the view would end
    // before it.
    const auto bad = [](std::string_view s) { return s.find_first_of(std::string_view("\n\r\0", 3)) != s.npos; };
    text.clear();
    text += "# ";
    text += title;
    text += '\n';
    for (const Entry& e : entries) {
        // A line break or NUL, or '=' in a name, would change how the line is read back. On
        // refusal text holds only the part built so far and must not be used.
        if (bad(e.first) || bad(e.second) || e.first.empty() || e.first.find('=') != e.first.npos)
            return false;
        text += e.first;
        text += '=';
        text += e.second;
        text += '\n';
    }
    return true;
}

CRegKey CRegKey::FromText(std::string_view text)
{
    CRegKey key;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c". Lines
        // without '=' or with an empty name are dropped.
        const std::size_t eq = line.find('=');
        if (eq == line.npos || eq == 0)
            continue;
        key.Set(line.substr(0, eq), line.substr(eq + 1));
    }
    return key;
}

// The first variable that is set and not empty decides. With none of them the path is empty, and
// Acquire refuses an empty root with E_ACCESSDENIED.
fs::path RegistryDirectory()
{
    if (const char* dir = std::getenv("TINTARA_REGISTRY"); dir && *dir)
        return dir;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "tintara" / "registry";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "tintara" / "registry";
    return {};
}

CRegistry::Lock& CRegistry::Lock::operator=(Lock&& o) noexcept
{
    if (this != &o) {
        if (fd >= 0)
            ::close(fd);
        // Leaves -1 in the source so that its destructor does not close the descriptor now held
        // here.
        fd = std::exchange(o.fd, -1);
    }
    return *this;
}

CRegistry::Lock::~Lock()
{
    if (fd >= 0)
        ::close(fd);  // closing the descriptor releases the flock
}

// Waits until the exclusive lock is free. flock treats separate opens as separate owners, so a
// thread that calls this again while it holds a Lock would block on itself. On failure hr tells
// why and the returned Lock is empty.
CRegistry::Lock CRegistry::Acquire(HRESULT& hr) const
{
    hr = root.empty() ? E_ACCESSDENIED : MakeFolder(root);
    if (FAILED(hr))
        return {};
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // beyond the Lock's lifetime.
    const int fd = ::open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        hr = FromErrno(errno);
        return {};
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        hr = STG_E_WRITEFAULT;
        ::close(fd);
        return {};
    }
    hr = S_OK;
    return Lock(fd);
}

fs::path CRegistry::KeyPath(std::string_view hive, const GUID& id) const
{
    return root / fs::path(std::string(hive)) / GuidToString(id);
}

std::optional<CRegKey> CRegistry::Get(std::string_view hive, const GUID& id) const
{
    const fs::path path = KeyPath(hive, id);
    std::error_code ec;
    // file_size returns the largest value on error, so a file that vanishes after the first test
    // is also treated as absent.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxKeyFileBytes || ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return CRegKey::FromText(text.str());
}

std::vector<std::pair<GUID, CRegKey>> CRegistry::All(std::string_view hive) const
{
    std::vector<std::pair<GUID, CRegKey>> keys;
    std::error_code ec;
    // A hive folder that does not exist sets ec, and the result is then an empty list.
    for (fs::directory_iterator it(root / fs::path(std::string(hive)), ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<GUID> id = GuidFromString(it->path().filename().string());
        const std::string name = it->path().filename().string();
        // GuidFromString also accepts text without braces, but Get builds the braced name from the
        // id and would look for a different file. Testing id first also ensures that name is not
        // empty.
        if (!id || name.front() != '{')
            continue;  // temporary files start with '.'
        if (std::optional<CRegKey> key = Get(hive, *id))
            keys.emplace_back(*id, std::move(*key));
    }
    // Directory order is unspecified; sorting by text gives callers a stable order.
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return GuidToString(a.first) < GuidToString(b.first); });
    return keys;
}

HRESULT CRegistry::Put(std::string_view hive, const GUID& id, const CRegKey& key) const
{
    std::string text;
    // Invalid entries are refused before the disk is touched, so the stored key stays as it was.
    if (!key.ToText(std::string(hive) + "\\" + GuidToString(id), text))
        return E_INVALIDARG;
    const fs::path path = KeyPath(hive, id);
    const HRESULT hr = MakeFolder(path.parent_path());
    if (FAILED(hr))
        return hr;
    return ReplaceFile(path, text);
}

HRESULT CRegistry::Remove(std::string_view hive, const GUID& id) const
{
    const fs::path path = KeyPath(hive, id);
    // A key that is already gone, or whose folder is missing, counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return S_OK;
    return FromErrno(errno);
}

HRESULT CRegistry::RegisterCategory(const GUID& catid, std::uint32_t locale, std::string_view description) const
{
    // Starts from the stored key so that descriptions in other locales and the entries of
    // implementing classes survive.
    CRegKey key = Get(kCategories, catid).value_or(CRegKey{});
    char localeName[16];
    // The entry is named by the locale in lower-case hexadecimal without leading zeros: 1033 gives
    // "409".
    std::snprintf(localeName, sizeof localeName, "%x", locale);
    key.Set(localeName, description.substr(0, 127));
    return Put(kCategories, catid, key);
}

HRESULT CRegistry::RegisterClassImplCategories(const GUID& clsid, const std::vector<GUID>& catids) const
{
    std::optional<CRegKey> cls = Get(kClasses, clsid);
    if (!cls)
        return REGDB_E_CLASSNOTREG;
    // Category keys are written one by one and the class key last. A failure in between leaves the
    // earlier categories written and the class key unchanged; calling again is harmless because
    // Set replaces.
    for (const GUID& catid : catids) {
        CRegKey category = Get(kCategories, catid).value_or(CRegKey{});
        category.Set(ClassName(clsid), "");
        if (const HRESULT hr = Put(kCategories, catid, category); FAILED(hr))
            return hr;
        cls->Set(CategoryName(catid), "");
    }
    return Put(kClasses, clsid, *cls);
}

HRESULT CRegistry::UnRegisterClassImplCategories(const GUID& clsid, const std::vector<GUID>& catids) const
{
    // A missing class is not an error here: its entries are still taken out of the category keys.
    std::optional<CRegKey> cls = Get(kClasses, clsid);
    bool classChanged = false;
    for (const GUID& catid : catids) {
        if (std::optional<CRegKey> category = Get(kCategories, catid); category && category->Remove(ClassName(clsid))) {
            if (const HRESULT hr = Put(kCategories, catid, *category); FAILED(hr))
                return hr;
        }
        if (cls && cls->Remove(CategoryName(catid)))
            classChanged = true;
    }
    // classChanged is set only when cls holds a key, so the dereference is valid; an unchanged key
    // is not rewritten.
    return classChanged ? Put(kClasses, clsid, *cls) : S_OK;
}

std::optional<GUID> CRegistry::FindProgId(std::string_view progId) const
{
    // A class without a ProgId gives nullopt, which equals no string, not even an empty one. If
    // several classes share the name, the first in GUID text order wins. The comparison is
    // case-sensitive, and each call reads the whole hive.
    for (const auto& [id, key] : All(kClasses))
        if (key.Value(regkey::kProgId) == progId)
            return id;
    return std::nullopt;
}
