/*
 * Opens each table named in a spatial data name and adds a layer for each one that can be read in
 * the shared coordinate system. Open splits the name and sends .mif paths to OpenInterchange and
 * the rest through CMapInfoTable. Both routes add a path and a reason to failures when a table is
 * left out, and go on with the next. FailureReason builds its text from that list and from
 * tablesNamed, so both are cleared together.
 */
#include "readers/mapinfo/mapinfo_source.h"

#include <memory>

#include "model/vertex_store.h"
#include "readers/common/spatial_data_name.h"
#include "readers/mapinfo/mapinfo_fields.h"
#include "readers/mapinfo/mapinfo_table.h"
#include "readers/mapinfo/mif_file.h"

CMapInfoSource::~CMapInfoSource() = default;

void CMapInfoSource::Close()
{
    CSpatialDataSource::Close();
    failures.clear();
    tablesNamed = 0;
}

std::string CMapInfoSource::FailureReason() const
{
    if (tablesNamed == 0)
        return "no table named";
    // With two tables named and one left out, the path is given too, as in "b.tab": no such file.
    if (tablesNamed == 1 && failures.size() == 1)
        return failures[0].second;
    std::string text;
    for (const auto& [path, why] : failures) {
        if (!text.empty())
            text += "; ";
        text += "\"" + path + "\": " + why;
    }
    return text;
}

namespace {

// An interchange file is named by its .mif text.
bool IsInterchangePath(const std::string& path)
{
    // The length test keeps substr in range and asks for a character before the extension: "a.mif"
    // passes, ".mif" does not.
    return path.size() > 4 && EqualNoCase(std::string_view(path).substr(path.size() - 4), ".mif");
}

}  // namespace

void CMapInfoSource::OpenInterchange(const std::string& path)
{
    CMifFile mif;
    if (!mif.Open(path)) {
        failures.emplace_back(path, mif.Failure());
        return;
    }
    CMapLayer layer(mif.NameFieldName());
    if (!IsOpen())
        coordSys = mif.CoordSys();
    if (!SameCoordSys(coordSys, mif.CoordSys())) {
        failures.emplace_back(path, "its coordinate system differs from that of the first table");
        return;
    }
    const bool read = mif.ReadInto(layer);
    // Warnings are handed over before the result is judged, so they are kept even when no layer
    // comes of the file.
    for (const CReadWarning& warning : mif.Warnings())
        AddWarning(warning);
    if (!read) {
        failures.emplace_back(path, "none of its objects could be read");
        return;
    }
    GrowExtent(mif.Extent());
    AddLayer(std::move(layer));
    MarkOpen();
}

bool CMapInfoSource::Open(const std::string& spatialDataName)
{
    // The objects, vertices and feature names of the tables read go into shared blocks.
    CVertexArena vertices;
    CVertexArena::Scope storing(vertices);
    failures.clear();
    tablesNamed = 0;
    const CTabKeywords* keywords = &CTabKeywords::Get();
    auto note = [this](const std::string& path, const std::string& why) { failures.emplace_back(path, why); };
    std::vector<std::string> paths = SplitSpatialDataName(spatialDataName);
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        ++tablesNamed;
        if (IsInterchangePath(path)) {
            OpenInterchange(path);
            continue;
        }
        CMapInfoTable table;
        if (table.OpenWithViews(path, keywords) != 1) {
            note(path, table.failure.empty() ? "could not be opened" : table.failure);
            table.Close();
            continue;
        }
        CMapLayer layer(table.NameFieldName());
        auto values = std::make_shared<CMapInfoFieldValues>();
        // The table writes through this plain pointer while values keeps the object alive. It is
        // set after opening, because opening a table resets it.
        table.fieldValues = values.get();
        CCoordSys tableSys = table.GetCoordSys();
        // Until a layer has been added, each table that opens sets the coordinate system anew. A
        // first table that opens but cannot be read therefore does not bind the ones after it.
        if (!IsOpen())
            coordSys = tableSys;
        if (!SameCoordSys(coordSys, tableSys)) {
            note(path, "its coordinate system differs from that of the first table");
        } else if (!table.ReadInto(layer)) {
            note(path, "none of its component tables could be read");
        } else {
            for (CReadWarning& w : table.warnings)
                AddWarning(std::move(w));
            GrowExtent(table.extent);
            // ReadInto can replace layer.name with the field name of a joined or component table,
            // so the copy is taken after it.
            layer.nameField = layer.name;
            layer.tableName = TableNameOf(path);
            // The values are attached only when there is one row for each feature, which
            // ReadColumn needs to pair them by position.
            if (!layer.fields.empty() && values->FeatureCount() == layer.features.size())
                layer.fieldValues = std::move(values);
            AddLayer(std::move(layer));
            MarkOpen();
        }
        table.Close();
    }
    // Table names leave out the directory, so two paths can give the same one; names are settled
    // once all layers are in.
    DistinctLayerNames();
    return IsOpen();
}
