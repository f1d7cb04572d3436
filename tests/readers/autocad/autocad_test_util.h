// Helpers of the drawing reader tests: fixture paths, temporary drawings, a small JSON
// reader for the expectations that came with the sample drawings, and short text forms
// of map objects for readable failures.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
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

// The one feature of the layer named `layer`, which must be a T; throws
// std::runtime_error when there is no such layer, when it holds another number of
// features or another kind of object.
template <class T>
const T& OnlyFeature(const CSpatialDataSource& source, const std::string& layer)
{
    for (const CMapLayer& l : source.Layers()) {
        if (l.name != layer)
            continue;
        if (l.features.size() != 1)
            throw std::runtime_error(layer + " holds " + std::to_string(l.features.size()) + " features");
        if (const auto* t = dynamic_cast<const T*>(l.features[0].object.get()))
            return *t;
        throw std::runtime_error(layer + " holds a " + KindOf(l.features[0].object.get()));
    }
    throw std::runtime_error("no layer " + layer);
}

// Parts of a polyline or region as lists of points.
std::vector<std::vector<POINT>> PartsOf(std::span<const POINT> points, std::span<const std::int32_t> counts);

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
