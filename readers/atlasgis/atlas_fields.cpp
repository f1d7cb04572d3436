/*
 * Serves the name and code columns of a layer without holding their values. AddFeature first
 * collects one offset and length per feature. Fields then measures the texts in bytes already
 * loaded, and ReadColumn later loads the file again and cuts the same ranges from it. Both go
 * through AtlasStoredText, so a text that runs past the end is shortened alike each time.
 */
#include "readers/atlasgis/atlas_fields.h"

#include <algorithm>

#include "model/nocase.h"
#include "readers/atlasgis/atlas_geometry.h"
#include "readers/common/data_file.h"

std::string DecodeAtlasCode(std::span<const std::uint8_t> stored)
{
    auto end = std::find(stored.begin(), stored.end(), std::uint8_t{0});
    // The search stops at the first NUL, so a 0x04 behind it does not count: the bytes 41 42 04 43
    // give "AB", while 41 00 04 gives an empty code.
    auto code = std::find(stored.begin(), end, std::uint8_t{0x04});
    return code == end ? std::string() : std::string(stored.begin(), code);
}

std::span<const std::uint8_t> AtlasStoredText(std::span<const std::uint8_t> file, std::int32_t offset,
                                              std::int16_t length)
{
    if (offset <= 0 || length <= 0 || static_cast<std::size_t>(offset) >= file.size())
        return {};
    // The check above keeps this subtraction from wrapping. In a file of 100 bytes, offset 90 with
    // length 30 gives 10 bytes.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(length), file.size() - static_cast<std::size_t>(offset));
    return file.subspan(static_cast<std::size_t>(offset), count);
}

std::vector<CLayerField> CAtlasFieldValues::Fields(std::span<const std::uint8_t> geographic) const
{
    std::size_t nameWidth = 0;
    std::size_t codeWidth = 0;
    for (const auto& [offset, length] : texts_) {
        const std::span<const std::uint8_t> stored = AtlasStoredText(geographic, offset, length);
        nameWidth = std::max(nameWidth, DecodeAtlasName(stored).size());
        codeWidth = std::max(codeWidth, DecodeAtlasCode(stored).size());
    }
    // Stored lengths are 16-bit, so the widths fit.
    return {{kNameField, FieldType::Char, static_cast<std::int32_t>(nameWidth), 0},
            {kCodeField, FieldType::Char, static_cast<std::int32_t>(codeWidth), 0}};
}

bool CAtlasFieldValues::ReadColumn(const CLayerField& field, std::size_t featureCount, std::vector<std::string>& values,
                                   std::string& why) const
{
    values.clear();
    const bool name = EqualNoCase(field.name, kNameField);
    if (!name && !EqualNoCase(field.name, kCodeField)) {
        why = "the layer has no field \"" + field.name + "\"";
        return false;
    }
    // Values are matched to features by position alone, so a differing count would put them on the
    // wrong features.
    if (featureCount != texts_.size()) {
        why = "the layer's features changed since it was read";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!LoadDataFile(path_, kMaxDataFileBytes, bytes, reason)) {
        why = "the geographic file \"" + path_ + "\" " + reason;
        return false;
    }
    // The offsets in texts_ hold only for the file as first read; its size is what is compared.
    if (bytes.size() != fileSize_) {
        why = "the geographic file \"" + path_ + "\" changed since it was read";
        return false;
    }
    values.reserve(texts_.size());
    for (const auto& [offset, length] : texts_) {
        const std::span<const std::uint8_t> stored = AtlasStoredText(bytes, offset, length);
        values.push_back(name ? DecodeAtlasName(stored) : DecodeAtlasCode(stored));
    }
    return true;
}
