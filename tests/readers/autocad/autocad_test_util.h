// Helpers of the drawing reader tests: fixture paths, temporary drawings, a small JSON
// reader for the expectations that came with the sample drawings, and short text forms
// of map objects for readable failures.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_source.h"
#include "model/map_object.h"

namespace autocad_test {

std::filesystem::path FixturePath(const std::string& name);
std::string ReadFile(const std::filesystem::path& path);

// Writes data to a new file in a per-test temporary folder and returns its path.
std::string WriteTemp(const std::string& name, std::string_view data);

// Kind of a map object as the expectations name it: "polyline", "region", "arc",
// "ellipse", "point", "text", "group", "blockref".
std::string KindOf(const CMapObject* object);

// Parts of a polyline or region as lists of points.
std::vector<std::vector<POINT>> PartsOf(const std::vector<POINT>& points, const std::vector<std::int32_t>& counts);

// A parsed JSON value.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json& operator[](const std::string& key) const;  // Null when absent
    const Json& operator[](std::size_t i) const { return items.at(i); }
    bool Has(const std::string& key) const;
    std::size_t size() const { return kind == Object ? members.size() : items.size(); }
};
// Throws std::runtime_error on malformed text.
Json ParseJson(std::string_view text);

// The warnings of a source, one line each: "REASON (line N)", "REASON (byte N)" or
// "REASON", then "and N more" when the source counted further ones.
std::vector<std::string> Said(const CSpatialDataSource& source);

// A DXF text of one ENTITIES section around the given entity groups ("0\nLINE\n...")
// and, when given, a HEADER section with the given variables and a TABLES section.
std::string MinimalDxf(std::string_view entities, std::string_view header = {}, std::string_view tables = {});

}  // namespace autocad_test
