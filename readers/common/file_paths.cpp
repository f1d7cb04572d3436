#include "readers/common/file_paths.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "readers/common/text_tokenizer.h"

namespace fs = std::filesystem;

std::string BackslashesToSlashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

namespace {

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// The entry of `dir` whose name equals `name` ignoring case; empty when none.
fs::path FindInDirectory(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return {};
        std::string entry = it->path().filename().string();
        if (EqualNoCase(entry, name))
            return dir.empty() ? fs::path(entry) : dir / entry;
    }
    return {};
}

template <typename Buffer>
bool ReadWhole(const std::string& path, Buffer& out, std::size_t maxBytes)
{
    out.clear();
    std::string found = FindFileNoCase(path);
    std::error_code ec;
    if (!fs::is_regular_file(found, ec))
        return false;
    std::FILE* file = std::fopen(found.c_str(), "rb");
    if (!file)
        return false;
    // Grow as the bytes arrive rather than trusting a size reported beforehand.
    bool ok = true;
    char chunk[65536];
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n > maxBytes - out.size()) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok)
        out.clear();
    return ok;
}

}  // namespace

std::string FindFileNoCase(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;
    fs::path wanted(path);
    // Find the longest existing prefix, then resolve the remaining components one by one.
    std::vector<std::string> rest;
    fs::path base = wanted;
    while (!base.empty() && !Exists(base)) {
        fs::path name = base.filename();
        if (name.empty() || base == base.parent_path())
            break;
        rest.push_back(name.string());
        base = base.parent_path();
    }
    fs::path current = base;
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
        fs::path exact = current.empty() ? fs::path(*it) : current / *it;
        if (Exists(exact)) {
            current = exact;
            continue;
        }
        fs::path match = FindInDirectory(current, *it);
        if (match.empty())
            return path;
        current = match;
    }
    return current.string();
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes)
{
    return ReadWhole(path, bytes, maxBytes);
}

bool ReadWholeFile(const std::string& path, std::string& text, std::size_t maxBytes)
{
    return ReadWhole(path, text, maxBytes);
}
