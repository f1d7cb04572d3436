/*
 * Splits one fuzz input at its markers into named members, writes them to the scratch directory
 * and finds the member to open. The vectors run in parallel: WritePackedFiles gives one path per
 * member in the order of files, and FirstWithExtension uses the index of a name to pick its path,
 * so both must come from the same set. Names are checked before a member is kept, so the paths
 * built from them stay inside FuzzDir().
 */
#include "fuzz/packed_files.h"

#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_files.h"

namespace {

constexpr std::string_view kMarker = "@@FILE:";
constexpr std::size_t kMaxFiles = 16;
constexpr std::size_t kMaxName = 40;

bool NamePart(std::string_view part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    for (char c : part) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool ValidName(std::string_view name)
{
    if (name.size() > kMaxName)
        return false;
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos)
        return NamePart(name);
    // A second slash fails here: for "a/b/c" the rest is "b/c", and NamePart refuses the '/'.
    return NamePart(name.substr(0, slash)) && NamePart(name.substr(slash + 1));
}

}  // namespace

std::vector<PackedFile> UnpackFiles(const std::uint8_t* data, std::size_t size, const std::string& defaultName)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<PackedFile> files;
    auto add = [&](std::string_view name, std::string_view bytes) {
        if (!ValidName(name))
            return;
        for (PackedFile& f : files) {
            // A repeated name keeps its first position and is replaced even when kMaxFiles members
            // are held.
            if (f.name == name) {
                f.bytes.assign(bytes);
                return;
            }
        }
        if (files.size() < kMaxFiles)
            files.push_back({std::string(name), std::string(bytes)});
    };
    std::size_t at = in.find(kMarker);
    // Without a marker the whole input, even an empty one, becomes defaultName.
    if (at != 0)
        add(defaultName, in.substr(0, at == std::string_view::npos ? in.size() : at));
    while (at != std::string_view::npos) {
        const std::size_t nameStart = at + kMarker.size();
        const std::size_t eol = in.find('\n', nameStart);
        // A marker whose name has no newline after it ends the parse, and its bytes are dropped.
        if (eol == std::string_view::npos)
            break;
        const std::size_t next = in.find(kMarker, eol + 1);
        add(in.substr(nameStart, eol - nameStart),
            in.substr(eol + 1, (next == std::string_view::npos ? in.size() : next) - (eol + 1)));
        at = next;
    }
    return files;
}

std::vector<std::string> WritePackedFiles(const std::vector<PackedFile>& files)
{
    std::error_code ec;
    // Members left from the previous input would otherwise be read as part of this set.
    for (const auto& entry : std::filesystem::directory_iterator(FuzzDir(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    std::vector<std::string> paths;
    for (const PackedFile& f : files) {
        const std::size_t slash = f.name.find('/');
        if (slash != std::string::npos)
            std::filesystem::create_directories(FuzzDir() + "/" + f.name.substr(0, slash), ec);
        paths.push_back(WriteFuzzFile(f.name, reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
    }
    return paths;
}

std::string FirstWithExtension(const std::vector<PackedFile>& files, const std::vector<std::string>& paths,
                               const std::string& extension)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& n = files[i].name;
        if (n.size() < extension.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < extension.size(); ++k) {
            char c = n[n.size() - extension.size() + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            // Only the name is lowered, so extension must be given in lower case.
            same = same && c == extension[k];
        }
        if (same)
            return paths[i];
    }
    return {};
}
