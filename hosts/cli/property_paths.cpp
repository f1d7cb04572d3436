/*
 * Rewrites the file paths inside a spatial data name, and the lines of a property bag's text that
 * carry such a name. ResolvePathsAgainst and PathsRelativeTo each give EachPath a rule for one
 * path; EachPath splits the name, applies the rule and has Join rebuild it. RewriteProperty takes
 * a change function of the same signature as those two, so either can be passed to it with its
 * folder.
 */
#include "hosts/cli/property_paths.h"

#include <system_error>
#include <vector>

#include "hosts/cli/sources.h"

namespace tintara::cli {

namespace {

std::string Join(const std::vector<std::string>& paths, bool quoted)
{
    // Without quotes just the first path is kept; with them, two paths come out as "a.shp"
    // "b.shp", one space apart.
    if (!quoted)
        return paths.empty() ? std::string() : paths.front();
    std::string name;
    for (const std::string& p : paths) {
        if (!name.empty())
            name += ' ';
        name += '"' + p + '"';
    }
    return name;
}

template <class Change>
std::string EachPath(const std::string& name, Change change)
{
    if (name.empty())
        return name;
    std::vector<std::string> paths = SpatialDataPaths(name);
    for (std::string& p : paths) {
        if (!p.empty())
            p = change(std::filesystem::path(p)).string();
    }
    // The name as given decides the form: if it held a quote, even a single path is quoted again.
    return Join(paths, name.find('"') != std::string::npos);
}

}  // namespace

std::string ResolvePathsAgainst(const std::string& spatialDataName, const std::filesystem::path& folder)
{
    return EachPath(spatialDataName, [&](const std::filesystem::path& p) {
        // With folder /maps, ../data/a.shp becomes /data/a.shp; the dots are folded as text, so
        // symbolic links are not followed.
        return p.is_absolute() ? p : (folder / p).lexically_normal();
    });
}

std::string PathsRelativeTo(const std::string& spatialDataName, const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::absolute(folder, ec).lexically_normal();
    return EachPath(spatialDataName, [&](const std::filesystem::path& p) {
        std::error_code e;
        const std::filesystem::path full = std::filesystem::absolute(p, e).lexically_normal();
        if (e)
            return p;
        const std::filesystem::path relative = full.lexically_relative(base);
        // With base /maps, /maps/data/a.shp gives data/a.shp, while /other/a.shp gives
        // ../other/a.shp and stays absolute. Comparing the whole first component keeps a folder
        // named "..data" inside.
        const bool inside = !relative.empty() && *relative.begin() != "..";
        return inside ? relative : full;
    });
}

std::string RewriteProperty(const std::string& form, std::string_view key,
                            std::string (*change)(const std::string&, const std::filesystem::path&),
                            const std::filesystem::path& folder)
{
    std::string out;
    out.reserve(form.size());
    std::size_t at = 0;
    while (at < form.size()) {
        std::size_t end = form.find('\n', at);
        if (end == std::string::npos)
            end = form.size();
        std::string_view line(form.data() + at, end - at);
        // The carriage return is taken off before the value is passed to change and put back after
        // it, so it never becomes part of a path.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr)
            line.remove_suffix(1);
        // The length test comes first so that line[key.size()] exists; the '=' after the key keeps
        // a longer name with the same beginning from matching.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=' &&
            line.find('\\') == std::string_view::npos) {
            out += key;
            out += '=';
            out += change(std::string(line.substr(key.size() + 1)), folder);
            if (cr)
                out += '\r';
        } else {
            out.append(form, at, end - at);
        }
        // A last line without a newline gets none here, so the text ends as it did before.
        if (end < form.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

}  // namespace tintara::cli
