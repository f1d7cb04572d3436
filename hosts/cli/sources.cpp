/*
 * Names the kinds of spatial data sources and works out which kind a data name calls for. The
 * kinds go by three fixed spellings, "MapInfo", "AtlasGIS" and "AutoCAD", whether they come from a
 * source object, a typed word or a file. GuessSpatialType splits the name into paths and judges
 * the first by its extension, then by its content.
 */
#include "hosts/cli/sources.h"

#include <array>
#include <cstdint>
#include <fstream>

#include <sys/stat.h>

#include "model/nocase.h"

namespace tintara::cli {

// Compares addresses, so chosen must be the member of sources itself; a copy would count as
// MapInfo.
std::string_view SourceKind(const CSpatialSources& sources, const CSpatialDataSource& chosen)
{
    if (&chosen == &sources.autoCad)
        return "AutoCAD";
    if (&chosen == &sources.atlasGis)
        return "AtlasGIS";
    return "MapInfo";
}

// Asks the concrete type for its reason. A source of another type gives an empty text.
std::string DescribeOpenFailure(const CSpatialDataSource& source)
{
    if (const auto* mapInfo = dynamic_cast<const CMapInfoSource*>(&source))
        return mapInfo->FailureReason();
    if (const auto* atlas = dynamic_cast<const CAtlasSource*>(&source))
        return atlas->FailureReason();
    if (const auto* drawing = dynamic_cast<const CAutoCadSource*>(&source))
        return drawing->FailureReason();
    return {};
}

// Case does not matter, and file types stand for their program: "DXF" gives "AutoCAD". An unknown
// word gives nothing.
std::optional<std::string> CanonicalSpatialType(std::string_view type)
{
    if (EqualNoCase(type, "MapInfo"))
        return "MapInfo";
    if (EqualNoCase(type, "AtlasGIS"))
        return "AtlasGIS";
    if (EqualNoCase(type, "AutoCAD") || EqualNoCase(type, "dxf") || EqualNoCase(type, "dwg"))
        return "AutoCAD";
    return std::nullopt;
}

// A name without quotes is one path, blanks included. Otherwise only the quoted parts count:
// "a.tab" "b.tab" in quotes gives two paths, and an unclosed quote ends the list.
std::vector<std::string> SpatialDataPaths(const std::string& name)
{
    if (name.find('"') == std::string::npos)
        return {name};
    std::vector<std::string> paths;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = name.find('"', at);
        if (open == std::string::npos)
            break;
        const std::size_t close = name.find('"', open + 1);
        if (close == std::string::npos)
            break;
        paths.push_back(name.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return paths;
}

namespace {

bool HasExtension(std::string_view path, std::string_view extension)
{
    // The path must be longer than the extension, so a bare ".tab" does not match.
    return path.size() > extension.size() && EqualNoCase(path.substr(path.size() - extension.size()), extension);
}

// The type that the first bytes of a file show, or empty.
std::string TypeByContent(const std::string& path)
{
    // Only a regular file is looked into: opening a FIFO without a writer would wait.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::array<char, 256> head{};
    in.read(head.data(), head.size());
    // A short file fills only part of the buffer, so the view ends at the bytes really read.
    const std::string_view bytes(head.data(), static_cast<std::size_t>(in.gcount()));
    std::string_view text = bytes;
    // The byte order mark is dropped from text only; bytes keeps it, as the AtlasGIS test counts
    // from the start of the file.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.starts_with("AutoCAD Binary DXF") || text.starts_with("AC10") || text.starts_with("AC1."))
        return "AutoCAD";
    // A text DXF begins with the group (0, SECTION), the code on a line of its own.
    const std::size_t firstNonBlank = text.find_first_not_of(" \t");
    if (firstNonBlank != std::string_view::npos && text.substr(firstNonBlank, 1) == "0") {
        // The word must begin within the first 16 characters. In "  0", a line break and "SECTION"
        // it begins at 4.
        const std::size_t section = text.find("SECTION");
        if (section != std::string_view::npos && section < 16)
            return "AutoCAD";
    }
    if (text.size() >= 6 && EqualNoCase(text.substr(0, 6), "!table"))
        return "MapInfo";
    // An AtlasGIS geographic file holds its magic number 0x1231 at byte 0x72.
    if (bytes.size() >= 0x74 && static_cast<std::uint8_t>(bytes[0x72]) == 0x31 &&
        static_cast<std::uint8_t>(bytes[0x73]) == 0x12)
        return "AtlasGIS";
    return {};
}

}  // namespace

std::string GuessSpatialType(const std::string& name)
{
    const std::vector<std::string> paths = SpatialDataPaths(name);
    // Happens when the name has quotes but no closed pair, such as a single quote mark.
    if (paths.empty())
        return "MapInfo";
    const std::string& path = paths.front();
    if (HasExtension(path, ".tab") || HasExtension(path, ".mif"))
        return "MapInfo";
    if (HasExtension(path, ".agf") || HasExtension(path, ".aif"))
        return "AtlasGIS";
    if (HasExtension(path, ".dxf") || HasExtension(path, ".dwg"))
        return "AutoCAD";
    // The file is opened only when its extension tells nothing. Unreadable or unknown content ends
    // up as MapInfo.
    const std::string byContent = TypeByContent(path);
    return byContent.empty() ? "MapInfo" : byContent;
}

}  // namespace tintara::cli
