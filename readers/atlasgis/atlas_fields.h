// The attribute fields of an AtlasGIS layer. A feature's stored text is its name, or a
// code, the byte 0x04 and the name: the layer has the two fields "Name" and "Code"
// (Char, their width the longest value of the layer). Their values are read again from
// the geographic file when asked for; the layer keeps only where each text lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/layer_fields.h"

// The code held in `stored` (as DecodeAtlasName takes it): the text before the first
// 0x04 when one comes before the first NUL, else empty.
std::string DecodeAtlasCode(std::span<const std::uint8_t> stored);

class CAtlasFieldValues : public CFieldValueReader {
public:
    static constexpr const char* kNameField = "Name";
    static constexpr const char* kCodeField = "Code";

    // Values of the geographic file at `path` as it was read (`fileSize` bytes).
    CAtlasFieldValues(std::string path, std::size_t fileSize) : path_(std::move(path)), fileSize_(fileSize) {}

    // The stored text of the next feature: its offset and length in the geographic
    // file, as its index record gives them.
    void AddFeature(std::int32_t offset, std::int16_t length) { texts_.emplace_back(offset, length); }

    // The fields of the layer with widths from the stored texts of `geographic` (the
    // file's bytes as read).
    std::vector<CLayerField> Fields(std::span<const std::uint8_t> geographic) const;

    bool ReadColumn(const CLayerField& field, std::size_t featureCount, std::vector<std::string>& values,
                    std::string& why) const override;

private:
    std::string path_;
    std::size_t fileSize_ = 0;
    std::vector<std::pair<std::int32_t, std::int16_t>> texts_;
};

// The bytes of a stored text: `length` bytes at `offset`, cut at the end of `file`;
// empty for an offset or length of 0 or an offset outside the file.
std::span<const std::uint8_t> AtlasStoredText(std::span<const std::uint8_t> file, std::int32_t offset,
                                              std::int16_t length);
