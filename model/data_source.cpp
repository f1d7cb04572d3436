/*
 * Keeps the layers, extent and warnings a reader gathers, and renames features and layers
 * afterwards. Generation numbers come from one counter shared by all sources; Close and a
 * successful NameFeaturesBy each take a new one, so data cached under an old number is
 * recognisably stale. NameFeaturesBy ends with DistinctLayerNames, because a layer's new name may
 * match another's.
 */
#include "model/data_source.h"

#include <unordered_map>

#include "model/nocase.h"

CSpatialDataSource::~CSpatialDataSource() = default;

std::uint64_t CSpatialDataSource::NextGeneration()
{
    static std::uint64_t next = 0;
    return ++next;
}

void CSpatialDataSource::Close()
{
    generation_ = NextGeneration();
    layers_.clear();
    isOpen_ = false;
    extent = kEmptyRect;
    warnings_.clear();
    warningsLeftOut_ = 0;
}

void CSpatialDataSource::AddWarning(CReadWarning warning)
{
    if (warnings_.size() >= kMaxWarnings) {
        ++warningsLeftOut_;
        return;
    }
    warnings_.push_back(std::move(warning));
}

std::string DescribeReadWarning(const CReadWarning& warning)
{
    std::string text = "read partly: " + warning.reason;
    std::string where = warning.file;
    // The comma goes in only after an earlier part: file a.map with offset 512 gives (a.map, byte
    // 512), and without a file just (byte 512).
    auto add = [&where](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
    if (warning.line >= 0)
        add("line " + std::to_string(warning.line));
    if (warning.offset >= 0)
        add("byte " + std::to_string(warning.offset));
    if (!where.empty())
        text += " (" + where + ")";
    return text;
}

void CSpatialDataSource::GrowExtent(const RECT& r)
{
    GrowRect(extent, r);
}

bool CSpatialDataSource::NameFeaturesBy(std::size_t index, std::string_view fieldName, std::string& why)
{
    if (index >= layers_.size()) {
        why = "no layer " + std::to_string(index + 1);
        return false;
    }
    CMapLayer& layer = layers_[index];
    // The values go to a local list first, so a failed read leaves the layer's names as they were.
    std::vector<std::string> names;
    if (!layer.ReadFieldValues(fieldName, names, why))
        return false;
    {
        // The new names fill blocks of names, as a reader's do, rather than one heap
        // block each.
        CVertexArena pool;
        CVertexArena::Scope naming(pool);
        for (std::size_t i = 0; i < names.size(); ++i)
            layer.features[i].name = names[i];
    }
    const std::string& field = layer.fields[static_cast<std::size_t>(FindLayerField(layer.fields, fieldName))].name;
    // Must run before nameField is overwritten, since the old field name tells whether the layer
    // was named after it.
    if (!layer.nameField.empty() && EqualNoCase(layer.name, layer.nameField))
        layer.name = field;
    layer.nameField = field;
    generation_ = NextGeneration();
    DistinctLayerNames();
    return true;
}

void CSpatialDataSource::DistinctLayerNames()
{
    std::unordered_map<std::string_view, std::size_t, CNoCaseHash, CNoCaseEqual> uses;
    for (const CMapLayer& layer : layers_)
        ++uses[layer.name];
    std::vector<std::size_t> shared;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        // Counts ignore case: Roads and ROADS share a count of 2, so both are listed if they have
        // table names.
        if (uses[layers_[i].name] > 1 && !layers_[i].tableName.empty())
            shared.push_back(i);
    }
    // The map's keys view the names: rename only once it is no longer used.
    uses.clear();
    for (std::size_t i : shared)
        layers_[i].name = layers_[i].tableName;
}
