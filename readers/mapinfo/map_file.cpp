#include "readers/mapinfo/map_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "model/layer.h"
#include "model/map_object.h"
#include "readers/common/byte_cursor.h"

namespace {

constexpr std::size_t kBlock = CMapFile::kBlockSize;
constexpr int kDataHeader = 20;
constexpr int kMaxDataUsed = 492;
constexpr int kMaxChainUsed = 504;

std::int32_t Saturate(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t Rgb(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}

// Record length and the bytes a decoder reads, by object type (0 = not listed).
constexpr int kNeeded[45] = {
    0,  10, 14, 0,  14, 22, 0,  34, 38, 0,  26, 42, 0,  37, 41, 0,  38, 52, 0,  15, 23, 0, 19,
    31, 0,  15, 23, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  36, 40, 0,  22, 26, 0,  11, 5,
};

bool IsListedType(int t)
{
    return t >= 1 && t <= 44 && kNeeded[t] != 0;
}

// A new map object, default-initialized: every member has its own initializer, so the
// zero fill that make_unique does first is left out.
template <typename T>
std::unique_ptr<T> NewObject()
{
    return std::unique_ptr<T>(new T);
}

}  // namespace

// The fields of one object record, uncompressed: centres added, int16 sizes widened.
struct CMapFile::Record {
    int type = 0;                 // the uncompressed type
    bool compressed = false;
    std::int64_t x = 0, y = 0;    // point, or first point of a line
    std::int64_t x2 = 0, y2 = 0;  // second point of a line
    std::int64_t mbr[4] = {0, 0, 0, 0};
    std::int64_t cx = 0, cy = 0;  // the centre compressed coordinates are relative to
    std::int64_t coordOffset = 0;
    std::int64_t coordSize = 0;
    int sections = 0;
    int pen = 0, brush = 0, symbol = 0, font = 0;
    int startAngle = 0, endAngle = 0, angle = 0;
    std::int32_t cornerWidth = 0, cornerHeight = 0, height = 0;
    std::int32_t color = 0;
    int code = 0, size = 0;
    int textLength = 0;
};

bool CMapFile::ReadHeader(std::vector<std::uint8_t> file)
{
    Close();
    file_ = std::move(file);
    if (file_.size() < kBlock || LoadLEI32(file_.data() + 0x100) != kMagic) {
        Close();
        return false;
    }
    const std::uint8_t* h = file_.data();
    lengthCount_ = h[0x163];
    for (int t = 1; t <= lengthCount_; ++t)
        objectLengths_[static_cast<std::size_t>(t)] = h[t] & 0x7F;
    latLong_ = static_cast<std::int8_t>(h[0x16D]) == 1;
    // The quadrant of the coordinate origin says which axes the file stores negated.
    quadrant_ = h[0x161];
    negateX_ = quadrant_ == 0 || quadrant_ == 2 || quadrant_ == 3;
    negateY_ = quadrant_ == 0 || quadrant_ == 3 || quadrant_ == 4;
    coordSys_ = CCoordSys{};
    coordSys_.FromMapHeader(std::span<const std::uint8_t>(h, kBlock));
    bounds_ = MapRect(LoadLEI32(h + 0x110), LoadLEI32(h + 0x114), LoadLEI32(h + 0x118), LoadLEI32(h + 0x11C));
    for (int i = 0; i < 4; ++i)
        objectCounts_[static_cast<std::size_t>(i)] = LoadLEI32(h + 0x13C + 4 * i);
    blockSizeField_ = LoadLEI16(h + 0x106);
    std::int32_t coordSize = LoadLEI32(h + 0x14C);
    maxCoordSize_ = coordSize > 0 ? ((static_cast<std::int64_t>(coordSize) + 256) / 128) * 128 : 0;
    defLimits_ = {h[0x164], h[0x165], h[0x166], h[0x167]};
    chainVisit_.assign(file_.size() / kBlock + 1, 0);
    std::int32_t toolOffset = LoadLEI32(h + 0x138);
    if (toolOffset > 0)
        ReadToolChain(static_cast<std::size_t>(toolOffset));
    nextBlockPos_ = kBlock;
    if (!NextDataBlock()) {
        Close();
        return false;
    }
    return true;
}

void CMapFile::ReadToolChain(std::size_t first)
{
    // A chain that returns to a block it has walked ends there.
    ++chainStamp_;
    std::size_t offset = first;
    while (offset != 0) {
        if (offset > file_.size() || kBlock > file_.size() - offset)
            return;
        std::size_t index = offset / kBlock;
        if (chainVisit_[index] == chainStamp_)
            return;
        chainVisit_[index] = chainStamp_;
        const std::uint8_t* b = file_.data() + offset;
        std::int16_t used = LoadLEI16(b + 2);
        if (LoadLEI16(b) != 5 || used > kMaxChainUsed)
            return;
        std::size_t pos = 8;
        std::size_t end = 8 + static_cast<std::size_t>(used > 0 ? used : 0);
        while (pos < end) {
            int defType = b[pos];
            static constexpr std::size_t kLength[5] = {0, 11, 13, 37, 13};
            if (defType < 1 || defType > 4 || pos + kLength[defType] > kBlock)
                break;
            const std::uint8_t* d = b + pos + 5;
            switch (defType) {
            case 1:
                if (static_cast<int>(pens_.size()) < defLimits_[0])
                    pens_.push_back({d[0], d[1], Rgb(d + 3)});
                break;
            case 2:
                if (static_cast<int>(brushes_.size()) < defLimits_[1])
                    brushes_.push_back({d[0], d[1], Rgb(d + 2), Rgb(d + 5)});
                break;
            case 3:
                if (static_cast<int>(fonts_.size()) < defLimits_[3]) {
                    std::size_t n = 0;
                    while (n < 32 && d[n] != 0)
                        ++n;
                    fonts_.emplace_back(reinterpret_cast<const char*>(d), n);
                }
                break;
            case 4:
                if (static_cast<int>(symbols_.size()) < defLimits_[2])
                    symbols_.push_back({LoadLEI16(d), LoadLEI16(d + 2), Rgb(d + 5)});
                break;
            }
            pos += kLength[defType];
        }
        std::int32_t next = LoadLEI32(b + 4);
        offset = next > 0 ? static_cast<std::size_t>(next) : 0;
    }
}

bool CMapFile::NextDataBlock()
{
    objectPos_ = -1;
    dataBlock_ = nullptr;
    chain_.clear();
    chainSuffix_.clear();
    lastChainHit_ = 0;
    for (;;) {
        if (nextBlockPos_ > file_.size() || kBlock > file_.size() - nextBlockPos_)
            return false;
        std::int16_t type = LoadLEI16(file_.data() + nextBlockPos_);
        if (type == 2)
            break;
        if ((type < 1 || type > 5) && blockSizeField_ != 512)
            return false;
        nextBlockPos_ += kBlock;
    }
    const std::uint8_t* b = file_.data() + nextBlockPos_;
    std::int16_t used = LoadLEI16(b + 2);
    if (used > kMaxDataUsed)
        return false;
    nextBlockPos_ += kBlock;
    centerX_ = LoadLEI32(b + 4);
    centerY_ = LoadLEI32(b + 8);
    // Load the coordinate chain of this data block; a cycle ends it.
    ++chainStamp_;
    std::int32_t link = LoadLEI32(b + 12);
    while (link != 0) {
        std::size_t offset = static_cast<std::size_t>(static_cast<std::uint32_t>(link));
        if (link < 0 || offset > file_.size() || kBlock > file_.size() - offset) {
            chain_.clear();
            return false;
        }
        std::size_t index = offset / kBlock;
        if (chainVisit_[index] == chainStamp_)
            break;
        chainVisit_[index] = chainStamp_;
        const std::uint8_t* c = file_.data() + offset;
        std::int16_t chainUsed = LoadLEI16(c + 2);
        if (LoadLEI16(c) != 3 || chainUsed > kMaxChainUsed) {
            chain_.clear();
            return false;
        }
        chain_.push_back({offset, 8 + static_cast<std::size_t>(chainUsed > 0 ? chainUsed : 0)});
        link = LoadLEI32(c + 4);
    }
    chainSuffix_.assign(chain_.size() + 1, 0);
    for (std::size_t i = chain_.size(); i-- > 0;)
        chainSuffix_[i] = chainSuffix_[i + 1] + (chain_[i].dataEnd - 8);
    dataBlock_ = b;
    dataUsed_ = used > 0 ? used : 0;
    objectPos_ = 0;
    return true;
}

std::size_t CMapFile::CoordBytesAvailable(std::int64_t offset)
{
    if (offset < 0 || chain_.empty())
        return 0;
    const std::size_t want = static_cast<std::size_t>(offset) & ~(kBlock - 1);
    const std::size_t n = chain_.size();
    // Objects mostly follow one another: the search starts at the last block found.
    std::size_t i = lastChainHit_ < n ? lastChainHit_ : 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (chain_[i].offset == want) {
            lastChainHit_ = i;
            const std::size_t pos = static_cast<std::size_t>(offset) - want;
            if (pos < 8 || pos >= chain_[i].dataEnd)
                return 0;
            return (chain_[i].dataEnd - pos) + chainSuffix_[i + 1];
        }
        if (++i == n)
            i = 0;
    }
    return 0;
}

const std::uint8_t* CMapFile::CoordView(std::int64_t offset, std::int64_t count)
{
    if (count < 0 || (maxCoordSize_ > 0 && count > maxCoordSize_))
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n == 0) {
        if (coordBuf_.empty())
            coordBuf_.resize(1);
        return coordBuf_.data();
    }
    if (n > CoordBytesAvailable(offset))
        return nullptr;
    // Bytes within one block are used where they lie; a run across blocks is gathered.
    const ChainBlock& block = chain_[lastChainHit_];
    const std::size_t pos = static_cast<std::size_t>(offset) - block.offset;
    if (n <= block.dataEnd - pos)
        return file_.data() + block.offset + pos;
    if (coordBuf_.size() < n + 1)
        coordBuf_.resize(n + 1);
    return ReadCoordBytes(coordBuf_.data(), offset, n) == n ? coordBuf_.data() : nullptr;
}

std::size_t CMapFile::ReadCoordBytes(std::uint8_t* out, std::int64_t offset, std::size_t count)
{
    if (count == 0 || CoordBytesAvailable(offset) == 0)
        return 0;
    std::size_t i = lastChainHit_;
    std::size_t pos = static_cast<std::size_t>(offset) - chain_[i].offset;
    std::size_t copied = 0;
    while (copied < count && i < chain_.size()) {
        std::size_t end = chain_[i].dataEnd;
        if (pos < end) {
            std::size_t n = std::min(end - pos, count - copied);
            std::memcpy(out + copied, file_.data() + chain_[i].offset + pos, n);
            copied += n;
            pos += n;
        }
        if (pos >= end) {
            ++i;
            pos = 8;
        }
    }
    return copied;
}

bool CMapFile::ReadCoords(std::int64_t offset, std::int64_t count)
{
    if (count < 0 || (maxCoordSize_ > 0 && count > maxCoordSize_))
        return false;
    std::size_t n = static_cast<std::size_t>(count);
    if (n > CoordBytesAvailable(offset))
        return false;
    if (coordBuf_.size() < n + 1)
        coordBuf_.resize(n + 1);
    return ReadCoordBytes(coordBuf_.data(), offset, n) == n;
}

std::int32_t CMapFile::ObjectCount() const
{
    std::int64_t sum = 0;
    for (std::int32_t c : objectCounts_)
        sum += c > 0 ? c : 0;
    return Saturate(sum);
}

double CMapFile::ScaleRatio() const
{
    if (coordSys_.yScale == 0.0 || !std::isfinite(coordSys_.xScale / coordSys_.yScale))
        return 1.0;
    return coordSys_.xScale / coordSys_.yScale;
}

POINT CMapFile::MapPoint(std::int64_t x, std::int64_t y) const
{
    return {Saturate(negateX_ ? -x : x), Saturate(negateY_ ? -y : y)};
}

RECT CMapFile::MapRect(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const
{
    // A negated axis swaps the ends of the rectangle so that it stays minimum-first.
    RECT r{Saturate(x1), Saturate(y1), Saturate(x2), Saturate(y2)};
    if (negateX_)
        r = {Saturate(-x2), r.top, Saturate(-x1), r.bottom};
    if (negateY_)
        r = {r.left, Saturate(-y2), r.right, Saturate(-y1)};
    return r;
}

std::string CMapFile::FontFace(int font, const char* fallback) const
{
    if (font >= 1 && font <= static_cast<int>(fonts_.size()))
        return fonts_[static_cast<std::size_t>(font - 1)];
    return fallback;
}

bool CMapFile::ReadNextObject(CFeatureEntry& entry, std::int32_t& row)
{
    while (objectPos_ != -1) {
        while (objectPos_ < dataUsed_) {
            std::size_t at = kDataHeader + static_cast<std::size_t>(objectPos_);
            int t = static_cast<std::int8_t>(dataBlock_[at]);
            int length = (t >= 1 && t <= lengthCount_) ? objectLengths_[static_cast<std::size_t>(t)] : 0;
            // No length (type 0, negative, unlisted in the table, or a zero entry)
            // leaves no way to find the next object: the rest of the block is skipped.
            if (length == 0 || !IsListedType(t)) {
                objectPos_ = dataUsed_;
                break;
            }
            objectPos_ += length;
            std::size_t room = kBlock - at;
            if (static_cast<std::size_t>(length) > room || static_cast<std::size_t>(kNeeded[t]) > room)
                continue;
            const std::uint8_t* rec = dataBlock_ + at;
            std::int32_t objectRow = LoadLEI32(rec + 1);
            if (objectRow & 0x40000000)
                continue;
            std::unique_ptr<CMapObject> object = DecodeObject(t, rec, room);
            if (!object)
                continue;
            entry.object = std::move(object);
            row = objectRow;
            return true;
        }
        if (!NextDataBlock())
            return false;
    }
    return false;
}

std::unique_ptr<CMapObject> CMapFile::DecodeObject(int t, const std::uint8_t* p, std::size_t)
{
    auto i8 = [&](int o) { return static_cast<int>(static_cast<std::int8_t>(p[o])); };
    auto i16 = [&](int o) { return static_cast<std::int64_t>(LoadLEI16(p + o)); };
    auto i32 = [&](int o) { return static_cast<std::int64_t>(LoadLEI32(p + o)); };
    const std::int64_t bx = centerX_, by = centerY_;
    Record r;
    // The compressed form of type t + 1 is t: 1, 4, 7, ... 43.
    r.compressed = t % 3 == 1;
    r.type = r.compressed ? t + 1 : t;
    auto mbr32 = [&](int o) {
        r.mbr[0] = i32(o); r.mbr[1] = i32(o + 4); r.mbr[2] = i32(o + 8); r.mbr[3] = i32(o + 12);
    };
    auto mbr16 = [&](int o, std::int64_t cx, std::int64_t cy) {
        r.mbr[0] = cx + i16(o); r.mbr[1] = cy + i16(o + 2); r.mbr[2] = cx + i16(o + 4); r.mbr[3] = cy + i16(o + 6);
    };
    switch (t) {
    case 1: r.x = bx + i16(5); r.y = by + i16(7); r.symbol = i8(9); break;
    case 2: r.x = i32(5); r.y = i32(9); r.symbol = i8(13); break;
    case 4: r.x = bx + i16(5); r.y = by + i16(7); r.x2 = bx + i16(9); r.y2 = by + i16(11); r.pen = i8(13); break;
    case 5: r.x = i32(5); r.y = i32(9); r.x2 = i32(13); r.y2 = i32(17); r.pen = i8(21); break;
    case 7:
        r.coordOffset = i32(5); r.coordSize = i32(9); r.cx = i32(17); r.cy = i32(21);
        mbr16(25, r.cx, r.cy); r.pen = i8(33);
        break;
    case 8: r.coordOffset = i32(5); r.coordSize = i32(9); mbr32(21); r.pen = i8(37); break;
    case 10: {
        r.startAngle = static_cast<int>(i16(5)); r.endAngle = static_cast<int>(i16(7));
        mbr16(9, bx, by); r.pen = i8(25);
        break;
    }
    case 11:
        r.startAngle = static_cast<int>(i16(5)); r.endAngle = static_cast<int>(i16(7));
        mbr32(9); r.pen = i8(41);
        break;
    case 13: case 37:
        r.coordOffset = i32(5); r.coordSize = i32(9); r.sections = static_cast<int>(i16(13));
        r.cx = i32(19); r.cy = i32(23); mbr16(27, r.cx, r.cy); r.pen = i8(35);
        r.brush = t == 13 ? i8(36) : 0;
        break;
    case 14: case 38:
        r.coordOffset = i32(5); r.coordSize = i32(9); r.sections = static_cast<int>(i16(13));
        mbr32(23); r.pen = i8(39); r.brush = t == 14 ? i8(40) : 0;
        break;
    case 16:
        r.coordOffset = i32(5); r.textLength = static_cast<int>(i16(9)); r.angle = static_cast<int>(i16(13));
        r.color = Rgb(p + 17); r.height = static_cast<std::int32_t>(i16(27)); r.font = i8(29); mbr16(30, bx, by);
        break;
    case 17:
        r.coordOffset = i32(5); r.textLength = static_cast<int>(i16(9)); r.angle = static_cast<int>(i16(13));
        r.color = Rgb(p + 17); r.height = static_cast<std::int32_t>(i32(31)); r.font = i8(35); mbr32(36);
        break;
    case 19: case 25: mbr16(5, bx, by); r.pen = i8(13); r.brush = i8(14); break;
    case 20: case 26: mbr32(5); r.pen = i8(21); r.brush = i8(22); break;
    case 22:
        r.cornerWidth = static_cast<std::int32_t>(i16(5)); r.cornerHeight = static_cast<std::int32_t>(i16(7));
        mbr16(9, bx, by); r.pen = i8(17); r.brush = i8(18);
        break;
    case 23:
        r.cornerWidth = static_cast<std::int32_t>(i32(5)); r.cornerHeight = static_cast<std::int32_t>(i32(9));
        mbr32(13); r.pen = i8(29); r.brush = i8(30);
        break;
    case 40:
        r.code = i8(5); r.size = i8(6); r.color = Rgb(p + 9); r.angle = static_cast<int>(i16(15));
        r.x = bx + i16(17); r.y = by + i16(19); r.font = i8(21);
        break;
    case 41:
        r.code = i8(5); r.size = i8(6); r.color = Rgb(p + 9); r.angle = static_cast<int>(i16(15));
        r.x = i32(17); r.y = i32(21); r.font = i8(25);
        break;
    default:   // 43, 44: custom symbols make no feature
        return nullptr;
    }

    const RECT mbr = MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]);
    switch (r.type) {
    case 2:
        return MakeSymbol(r);
    case 5: {
        auto line = NewObject<CMapPolyline>();
        line->points = {MapPoint(r.x, r.y), MapPoint(r.x2, r.y2)};
        line->ComputeBounds();
        line->attrs = MakeStyle(r.pen, 0);
        return line;
    }
    case 8: {
        // A compressed polyline stores 4 bytes per point, an uncompressed one 8.
        std::int64_t stored = r.coordSize;
        const std::uint8_t* c = CoordView(r.coordOffset, stored);
        if (!c)
            return nullptr;
        std::size_t count = static_cast<std::size_t>(stored) / (r.compressed ? 4 : 8);
        if (count < 2)
            return nullptr;
        auto line = NewObject<CMapPolyline>();
        line->points.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (r.compressed)
                line->points[i] = MapPoint(r.cx + LoadLEI16(c + 4 * i), r.cy + LoadLEI16(c + 4 * i + 2));
            else
                line->points[i] = MapPoint(LoadLEI32(c + 8 * i), LoadLEI32(c + 8 * i + 4));
        }
        line->SetBounds(mbr);
        line->attrs = MakeStyle(r.pen, 0);
        return line;
    }
    case 11:
        return MakeArc(r);
    case 14:
        return MakeSectioned(r, true);
    case 38:
        return MakeSectioned(r, false);
    case 17:
        return MakeText(r);
    case 20: {
        auto rect = std::make_unique<CMapRect>(mbr);
        rect->attrs = MakeStyle(r.pen, r.brush);
        return rect;
    }
    case 23: {
        auto rect = std::make_unique<CMapRoundRect>(mbr, r.cornerWidth, r.cornerHeight);
        rect->attrs = MakeStyle(r.pen, r.brush);
        return rect;
    }
    case 26: {
        auto ellipse = std::make_unique<CMapEllipse>();
        ellipse->SetBounds(mbr);
        ellipse->centerX = Saturate((static_cast<std::int64_t>(mbr.left) + mbr.right) / 2);
        ellipse->centerY = Saturate((static_cast<std::int64_t>(mbr.top) + mbr.bottom) / 2);
        ellipse->radiusX = Saturate(std::abs((r.mbr[2] - r.mbr[0]) / 2));
        ellipse->radiusY = Saturate(std::abs((r.mbr[3] - r.mbr[1]) / 2));
        ellipse->attrs = MakeStyle(r.pen, r.brush);
        return ellipse;
    }
    case 41:
        return MakeFontSymbol(r);
    }
    return nullptr;
}

std::unique_ptr<CMapObject> CMapFile::MakeSectioned(const Record& r, bool region)
{
    if (r.sections < 0 || r.coordSize < 0)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(r.sections);
    // Accepted sections: a region keeps sections of 4 or more vertices (3 when it has
    // one section only); a multi-part polyline keeps those of 2 or more.
    auto accepted = [&](std::int16_t count) {
        if (region)
            return count > 3 || (count == 3 && n == 1);
        return count >= 2;
    };
    // One part needs no part list: an empty list means all points form one part.
    auto finish = [&](std::vector<POINT> points, std::vector<std::int32_t> counts) -> std::unique_ptr<CMapObject> {
        const RECT mbr = MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]);
        if (region) {
            auto object = NewObject<CMapRegion>();
            object->points = std::move(points);
            object->partCounts = std::move(counts);
            object->SetBounds(mbr);
            object->attrs = MakeStyle(r.pen, r.brush);
            return object;
        }
        auto object = NewObject<CMapPolyline>();
        object->points = std::move(points);
        object->partCounts = std::move(counts);
        object->SetBounds(mbr);
        object->attrs = MakeStyle(r.pen, 0);
        return object;
    };
    const std::uint8_t* data;
    std::size_t dataSize;
    if (!r.compressed) {
        data = CoordView(r.coordOffset, r.coordSize);
        if (!data)
            return nullptr;
        dataSize = static_cast<std::size_t>(r.coordSize);
    } else {
        // The vertex counts of the compressed section headers give the bytes stored:
        // 16 per header and 4 per vertex, whatever the size field holds.
        const std::uint8_t* heads = CoordView(r.coordOffset, static_cast<std::int64_t>(16 * n));
        if (!heads)
            return nullptr;
        std::int64_t vertices = 0;
        for (std::size_t s = 0; s < n; ++s) {
            std::int16_t count = LoadLEI16(heads + 16 * s);
            if (count < 0)
                return nullptr;
            vertices += count;
        }
        std::size_t available = CoordBytesAvailable(r.coordOffset);
        std::size_t stored = std::min<std::size_t>(16 * n + 4 * static_cast<std::size_t>(vertices), available);
        const std::size_t vertexCount = (stored - 16 * n) / 4;
        const std::size_t compressedSize = 16 * n + 4 * vertexCount;
        dataSize = 24 * n + 8 * vertexCount;
        if (maxCoordSize_ > 0 && static_cast<std::int64_t>(compressedSize) > maxCoordSize_)
            return nullptr;
        // Vertex offsets count in the expanded layout. When every accepted section
        // starts at a whole vertex, its vertices are taken straight from the compressed
        // bytes, with the same values the expansion below gives them.
        const std::uint8_t* packed = CoordView(r.coordOffset, static_cast<std::int64_t>(compressedSize));
        if (!packed)
            return nullptr;
        bool direct = true;
        std::size_t total = 0;
        std::size_t parts = 0;
        for (std::size_t s = 0; s < n && direct; ++s) {
            const std::int16_t count = LoadLEI16(packed + 16 * s);
            if (!accepted(count))
                continue;
            const std::int64_t at = static_cast<std::int64_t>(LoadLEI32(packed + 16 * s + 12)) - static_cast<std::int64_t>(24 * n);
            direct = at >= 0 && at % 8 == 0 && static_cast<std::size_t>(at / 8) + static_cast<std::size_t>(count) <= vertexCount;
            total += static_cast<std::size_t>(count);
            ++parts;
        }
        if (direct) {
            if (!region && parts == 0)
                return nullptr;
            std::vector<POINT> points(total);
            std::vector<std::int32_t> counts;
            if (parts > 1)
                counts.reserve(parts);
            POINT* out = points.data();
            for (std::size_t s = 0; s < n; ++s) {
                const std::int16_t count = LoadLEI16(packed + 16 * s);
                if (!accepted(count))
                    continue;
                const std::size_t index = static_cast<std::size_t>(LoadLEI32(packed + 16 * s + 12) - static_cast<std::int64_t>(24 * n)) / 8;
                const std::uint8_t* v = packed + 16 * n + 4 * index;
                for (std::int16_t k = 0; k < count; ++k, v += 4)
                    *out++ = MapPoint(Saturate(r.cx + LoadLEI16(v)), Saturate(r.cy + LoadLEI16(v + 2)));
                if (parts > 1)
                    counts.push_back(count);
            }
            return finish(std::move(points), std::move(counts));
        }
        // Otherwise the compressed bytes are read into the tail of the buffer and
        // expanded in place toward its start: 24-byte headers, then 8-byte vertices.
        // Each item is read before its expanded form is written, and no write reaches a
        // byte not yet read.
        if (coordBuf_.size() < dataSize + 1)
            coordBuf_.resize(dataSize + 1);
        std::uint8_t* buf = coordBuf_.data();
        const std::size_t from = dataSize - compressedSize;
        if (ReadCoordBytes(buf + from, r.coordOffset, compressedSize) != compressedSize)
            return nullptr;
        for (std::size_t s = 0; s < n; ++s) {
            std::uint8_t ch[16];
            std::memcpy(ch, buf + from + 16 * s, 16);
            std::uint8_t* eh = buf + 24 * s;
            std::memcpy(eh, ch, 4);
            for (int k = 0; k < 4; ++k)
                StoreLE32(eh + 4 + 4 * k, static_cast<std::uint32_t>(Saturate((k % 2 ? r.cy : r.cx) + LoadLEI16(ch + 4 + 2 * k))));
            std::memcpy(eh + 20, ch + 12, 4);
        }
        const std::size_t vertexFrom = from + 16 * n;
        std::uint8_t* ev = buf + 24 * n;
        for (std::size_t v = 0; v < vertexCount; ++v) {
            const std::int16_t dx = LoadLEI16(buf + vertexFrom + 4 * v);
            const std::int16_t dy = LoadLEI16(buf + vertexFrom + 4 * v + 2);
            StoreLE32(ev + 8 * v, static_cast<std::uint32_t>(Saturate(r.cx + dx)));
            StoreLE32(ev + 8 * v + 4, static_cast<std::uint32_t>(Saturate(r.cy + dy)));
        }
        data = buf;
    }
    if (24 * n > dataSize)
        return nullptr;
    std::size_t total = 0;
    std::size_t parts = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const std::uint8_t* h = data + 24 * s;
        std::int16_t count = LoadLEI16(h);
        if (!accepted(count))
            continue;
        std::int32_t first = LoadLEI32(h + 20);
        std::size_t bytes = 8 * static_cast<std::size_t>(count);
        if (first < 0 || static_cast<std::size_t>(first) > dataSize || bytes > dataSize - static_cast<std::size_t>(first))
            return nullptr;
        total += static_cast<std::size_t>(count);
        ++parts;
    }
    if (!region && parts == 0)
        return nullptr;
    std::vector<POINT> points(total);
    std::vector<std::int32_t> counts;
    if (parts > 1)
        counts.reserve(parts);
    POINT* out = points.data();
    for (std::size_t s = 0; s < n; ++s) {
        const std::uint8_t* h = data + 24 * s;
        std::int16_t count = LoadLEI16(h);
        if (!accepted(count))
            continue;
        const std::uint8_t* v = data + LoadLEI32(h + 20);
        if (!negateX_ && !negateY_) {
            for (std::int16_t k = 0; k < count; ++k, v += 8)
                *out++ = {LoadLEI32(v), LoadLEI32(v + 4)};
        } else {
            for (std::int16_t k = 0; k < count; ++k, v += 8)
                *out++ = MapPoint(LoadLEI32(v), LoadLEI32(v + 4));
        }
        if (parts > 1)
            counts.push_back(count);
    }
    return finish(std::move(points), std::move(counts));
}

std::unique_ptr<CMapObject> CMapFile::MakeSymbol(const Record& r) const
{
    auto symbol = std::make_unique<CMapSymbolText>();
    POINT p = MapPoint(r.x, r.y);
    symbol->x = p.x;
    symbol->y = p.y;
    int character = 24;
    symbol->pointSize = 12;
    symbol->font.color = 0;
    if (r.symbol >= 1 && r.symbol <= static_cast<int>(symbols_.size())) {
        const SymbolDef& def = symbols_[static_cast<std::size_t>(r.symbol - 1)];
        character = (def.number + 1) & 0xFF;
        symbol->pointSize = def.size;
        symbol->font.color = static_cast<std::uint32_t>(def.color);
    }
    symbol->text.assign(1, static_cast<char>(character));
    symbol->font.angle = 0;
    symbol->font.vAlign = vaMiddle;
    symbol->font.hAlign = haCenter;
    symbol->font.faceName = "MapInfo Symbols";
    symbol->ComputeBounds();
    return symbol;
}

std::unique_ptr<CMapObject> CMapFile::MakeFontSymbol(const Record& r) const
{
    if (r.code < 31 || r.code > 127)
        return nullptr;
    auto symbol = std::make_unique<CMapSymbolText>();
    POINT p = MapPoint(r.x, r.y);
    symbol->x = p.x;
    symbol->y = p.y;
    symbol->text.assign(1, static_cast<char>(r.code));
    symbol->pointSize = r.size;
    symbol->font.color = static_cast<std::uint32_t>(r.color);
    symbol->font.faceName = FontFace(r.font, "MapInfo Symbols");
    symbol->font.angle = r.angle;
    symbol->font.vAlign = vaMiddle;
    symbol->font.hAlign = haCenter;
    symbol->ComputeBounds();
    return symbol;
}

std::unique_ptr<CMapObject> CMapFile::MakeArc(const Record& r) const
{
    auto arc = std::make_unique<CMapArc>();
    RECT bounds = MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]);
    arc->SetBounds(bounds);
    double rx = std::fabs(static_cast<double>(r.mbr[2] - r.mbr[0])) / 2.0;
    double ry = std::fabs(static_cast<double>(r.mbr[3] - r.mbr[1])) / 2.0;
    arc->centerX = Saturate((static_cast<std::int64_t>(bounds.left) + bounds.right) / 2);
    arc->centerY = Saturate((static_cast<std::int64_t>(bounds.top) + bounds.bottom) / 2);
    arc->radius = TruncToInt32(std::max(rx, ry));
    double a = r.startAngle / 10.0;
    double b = r.endAngle / 10.0;
    // A negated axis mirrors the arc, which also reverses its direction: the ends are
    // exchanged, then each angle is reflected about the other axis.
    if (negateX_) {
        double start = b, end = a;
        a = start <= 180.0 ? 180.0 - start : 540.0 - start;
        b = end < 180.0 ? 180.0 - end : 540.0 - end;
    }
    if (negateY_) {
        double start = b, end = a;
        a = start <= 0.0 ? -start : 360.0 - start;
        b = end < 0.0 ? -end : 360.0 - end;
    }
    arc->startAngle = a * std::numbers::pi / 180.0;
    arc->endAngle = b * std::numbers::pi / 180.0;
    arc->startX = TruncToInt32(arc->centerX + std::trunc(std::cos(arc->startAngle) * rx));
    arc->startY = TruncToInt32(arc->centerY + std::trunc(std::sin(arc->startAngle) * ry));
    arc->endX = TruncToInt32(arc->centerX + std::trunc(std::cos(arc->endAngle) * rx));
    arc->endY = TruncToInt32(arc->centerY + std::trunc(std::sin(arc->endAngle) * ry));
    arc->attrs = MakeStyle(r.pen, 0);
    return arc;
}

std::unique_ptr<CMapObject> CMapFile::MakeText(const Record& r)
{
    const std::uint8_t* bytes = r.textLength < 0 ? nullptr : CoordView(r.coordOffset, r.textLength);
    if (!bytes)
        return nullptr;
    auto text = std::make_unique<CMapText>();
    const char* chars = reinterpret_cast<const char*>(bytes);
    std::size_t length = static_cast<std::size_t>(r.textLength);
    // The text ends at its first NUL, as a C string would.
    text->text.assign(chars, std::find(chars, chars + length, '\0'));
    RECT bounds = MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]);
    text->height = r.height;
    double theta = r.angle / 10.0 * std::numbers::pi / 180.0;
    std::int64_t icx = (static_cast<std::int64_t>(bounds.left) + bounds.right) / 2;
    std::int64_t icy = (static_cast<std::int64_t>(bounds.top) + bounds.bottom) / 2;
    text->x = Saturate(icx + TruncToInt32(std::sin(theta) * ScaleRatio() * r.height * 0.5));
    text->y = Saturate(icy - TruncToInt32(std::cos(theta) * r.height * 0.5));
    text->font.angle = r.angle;
    text->font.vAlign = vaBottom;
    text->font.hAlign = haCenter;
    text->font.color = static_cast<std::uint32_t>(r.color);
    text->font.faceName = FontFace(r.font, "Ariel");
    text->SetBounds(bounds);
    return text;
}

void CMapFile::Close()
{
    file_.clear();
    file_.shrink_to_fit();
    latLong_ = false;
    quadrant_ = 1;
    negateX_ = negateY_ = false;
    objectCounts_ = {0, 0, 0, 0};
    objectLengths_.fill(0);
    lengthCount_ = 0;
    bounds_ = kEmptyRect;
    blockSizeField_ = 512;
    maxCoordSize_ = 0;
    nextBlockPos_ = kBlock;
    objectPos_ = -1;
    dataBlock_ = nullptr;
    dataUsed_ = 0;
    chain_.clear();
    chainSuffix_.clear();
    chainVisit_.clear();
    coordBuf_.clear();
    pens_.clear();
    brushes_.clear();
    symbols_.clear();
    fonts_.clear();
    defLimits_ = {0, 0, 0, 0};
    coordSys_ = CCoordSys{};
    styles_.clear();
    styleCached_ = false;
    cachedStyle_.Clear();
}
