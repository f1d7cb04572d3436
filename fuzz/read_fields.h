// Reading every field's values of a source's layers again from their files, as
// --value-field reads them, for the fuzz targets of file sets.
#pragma once

#include <string>
#include <vector>

#include "model/data_source.h"
#include "model/layer.h"

inline void ReadEveryFieldValue(const CSpatialDataSource& source)
{
    for (const CMapLayer& layer : source.Layers()) {
        std::vector<std::string> values;
        std::string why;
        for (const CLayerField& field : layer.fields)
            (void)layer.ReadFieldValues(field.name, values, why);
    }
}
