#include "hosts/cli/sources.h"

namespace tintara::cli {

std::string_view SourceKind(const CSpatialSources& sources, const CSpatialDataSource& chosen)
{
    if (&chosen == &sources.autoCad)
        return "AutoCAD";
    if (&chosen == &sources.atlasGis)
        return "AtlasGIS";
    return "MapInfo";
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
