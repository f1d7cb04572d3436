#include "readers/mapinfo/mapinfo_source.h"

#include "readers/common/spatial_data_name.h"
#include "readers/mapinfo/mapinfo_table.h"

CMapInfoSource::~CMapInfoSource() = default;

void CMapInfoSource::Close()
{
    CSpatialDataSource::Close();
    failure.clear();
}

bool CMapInfoSource::Open(const std::string& spatialDataName)
{
    failure.clear();
    const CTabKeywords* keywords = &CTabKeywords::Get();
    auto note = [this](const std::string& path, const std::string& why) {
        if (!failure.empty())
            failure += "; ";
        failure += "\"" + path + "\": " + why;
    };
    std::vector<std::string> paths = SplitSpatialDataName(spatialDataName);
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        CMapInfoTable table;
        if (table.OpenWithViews(path, keywords) != 1) {
            note(path, table.failure.empty() ? "could not be opened" : table.failure);
            table.Close();
            continue;
        }
        CMapLayer layer(table.NameFieldName());
        CCoordSys tableSys = table.GetCoordSys();
        if (isOpen != 1)
            coordSys = tableSys;
        if (!SameCoordSys(coordSys, tableSys)) {
            note(path, "its coordinate system differs from that of the first table");
        } else if (!table.ReadInto(layer)) {
            note(path, "none of its component tables could be read");
        } else {
            GrowExtent(table.extent);
            layers.push_back(std::move(layer));
            isOpen = 1;
        }
        table.Close();
    }
    if (paths.empty() || (failure.empty() && isOpen != 1))
        failure = "no table named";
    return isOpen == 1;
}
