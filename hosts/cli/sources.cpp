#include "hosts/cli/sources.h"

#include "model/data_source.h"
#include "readers/atlasgis/atlas_source.h"
#include "readers/autocad/autocad_source.h"
#include "readers/mapinfo/mapinfo_source.h"

namespace tintara::cli {

std::string_view SourceKindForType(std::string_view type)
{
    if (type.find("AutoCAD") != std::string_view::npos)
        return "AutoCAD";
    if (type.find("AtlasGIS") != std::string_view::npos)
        return "AtlasGIS";
    return "MapInfo";
}

std::unique_ptr<CSpatialDataSource> MakeSourceForType(std::string_view type)
{
    std::string_view kind = SourceKindForType(type);
    if (kind == "AutoCAD")
        return std::make_unique<CAutoCadSource>();
    if (kind == "AtlasGIS")
        return std::make_unique<CAtlasSource>();
    return std::make_unique<CMapInfoSource>();
}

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

}  // namespace tintara::cli
