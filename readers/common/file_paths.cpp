/*
 * Finds files whose stored names differ from the disk in separators or letter case. The lookup
 * tries names as written first and lists a directory only for a component that fails that test. It
 * does not convert backslashes itself, so callers do that beforehand.
 */
#include "readers/common/file_paths.h"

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
    // With an error code, a failed query counts as absent instead of throwing.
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

}  // namespace

std::string FindFileNoCase(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;
    fs::path wanted(path);
    // Find the longest existing prefix, then resolve the remaining components one by one.
    std::vector<std::string> rest;
    fs::path base = wanted;
    // Components are collected last first: when nothing of "Data/Roads.TAB" exists, rest holds
    // "Roads.TAB", "Data" and base ends empty, meaning the current directory.
    while (!base.empty() && !Exists(base)) {
        fs::path name = base.filename();
        // A root is its own parent, so without this stop the loop would never end.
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
