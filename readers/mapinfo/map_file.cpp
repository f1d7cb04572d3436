#include "readers/mapinfo/map_file.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>

#include "model/layer.h"
#include "model/map_object.h"
#include "model/parallel.h"
#include "model/vertex_store.h"
#include "readers/common/detail/byte_order.h"

namespace {

// The header's fields lie in its first 512 bytes, whatever the block size.
constexpr std::size_t kHeaderBytes = 512;
// A data block starts with 20 bytes of its own, a coordinate or tool block with 8.
constexpr int kDataHeader = 20;

// The object types the reader knows, in their compressed and uncompressed forms: those
// of version 300 (1 to 44), the longer regions and multi-part polylines of version 450
// (46 to 50), the multipoints and collections of version 650 (52 to 56) and the forms
// of version 800 (61 to 71). Any other type leaves no way to find the object after it.
bool IsKnownType(int t)
{
    constexpr auto kKnown = [] {
        std::array<bool, 128> known{};
        for (int k : {1,  2,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 37, 38,
                      40, 41, 43, 44, 46, 47, 49, 50, 52, 53, 55, 56, 61, 62, 64, 65, 67, 68, 70, 71})
            known[static_cast<std::size_t>(k)] = true;
        return known;
    }();
    return t >= 0 && t < 128 && kKnown[static_cast<std::size_t>(t)];
}

// A chain block that is not in the far blocks.
constexpr std::size_t kNotFar = SIZE_MAX;

// A chain of up to this many blocks is checked for cycles against its own list; a
// longer one marks its blocks in a table of every block of the file.
constexpr std::size_t kShortChain = 32;

CMapFile::DecodePlan& DefaultPlan()
{
    static CMapFile::DecodePlan plan;
    return plan;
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
    int type = 0;  // the uncompressed type
    bool compressed = false;
    std::int64_t x = 0, y = 0;    // point, or first point of a line
    std::int64_t x2 = 0, y2 = 0;  // second point of a line
    std::int64_t mbr[4] = {0, 0, 0, 0};
    std::int64_t cx = 0, cy = 0;  // the centre compressed coordinates are relative to
    std::int64_t coordOffset = 0;
    std::int64_t coordSize = 0;
    bool smooth = false;  // drawn smoothed by MapInfo; read as its vertices
    // The layout of the section headers of a region or multi-part polyline: 300, 450
    // (wider vertex counts) or 800 (wider hole counts too).
    int version = 300;
    int sections = 0;  // sections; of a multipoint, its points
    // A collection: sections of its polyline part and points of its multipoint part
    // (its region part's sections are `sections`), and the pen of the polyline part
    // (`pen` and `brush` are the region part's).
    int lineSections = 0;
    int points = 0;
    int linePen = 0;
    int pen = 0, brush = 0, symbol = 0, font = 0;
    int startAngle = 0, endAngle = 0, angle = 0;
    std::int32_t cornerWidth = 0, cornerHeight = 0, height = 0;
    std::int32_t color = 0;
    int code = 0, size = 0;
    int textLength = 0;
};

namespace {

// Readers of the record fields shared by several record types. A compressed record
// stores its coordinates as int16 offsets from a centre, an uncompressed one as int32.
inline std::int64_t ReadCoord(CByteCursor& c, bool compressed, std::int64_t centre)
{
    return compressed ? centre + c.ReadI16() : c.ReadI32();
}

inline void ReadPoint(CByteCursor& c, bool compressed, std::int64_t cx, std::int64_t cy, std::int64_t& x,
                      std::int64_t& y)
{
    x = ReadCoord(c, compressed, cx);
    y = ReadCoord(c, compressed, cy);
}

inline void ReadMbr(CByteCursor& c, bool compressed, std::int64_t cx, std::int64_t cy, std::int64_t (&mbr)[4])
{
    ReadPoint(c, compressed, cx, cy, mbr[0], mbr[1]);
    ReadPoint(c, compressed, cx, cy, mbr[2], mbr[3]);
}

// A size or extent: int16 when compressed, int32 otherwise (no centre).
inline std::int32_t ReadLength(CByteCursor& c, bool compressed)
{
    return compressed ? c.ReadI16() : c.ReadI32();
}

// Polylines, regions and multipoints then hold a label point (not used), in the
// compressed form the origin their coordinates are offsets from, and their bounds.
inline void ReadOriginAndMbr(CByteCursor& c, CMapFile::Record& r)
{
    if (r.compressed) {
        c.Skip(4);
        r.cx = c.ReadI32();
        r.cy = c.ReadI32();
    } else {
        c.Skip(8);
    }
    ReadMbr(c, r.compressed, r.cx, r.cy, r.mbr);
}

// The record decoders: each reads the fields of its type in file order, from a cursor
// placed after the type byte and the row number (offset 5), and is false when the record
// is too short for them. `bx`, `by` are the centre of the data block. (The cursor is
// taken by value so that its offset stays in a register while the record is filled.)

inline bool DecodeSymbolRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    ReadPoint(c, r.compressed, bx, by, r.x, r.y);
    r.symbol = c.ReadI8();
    return c.Ok();
}

inline bool DecodeLineRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    ReadPoint(c, r.compressed, bx, by, r.x, r.y);
    ReadPoint(c, r.compressed, bx, by, r.x2, r.y2);
    r.pen = c.ReadI8();
    return c.Ok();
}

// The coordinate size of a polyline, region or multi-part polyline keeps the smooth
// flag in its high bit.
inline void ReadCoordSize(CByteCursor& c, CMapFile::Record& r)
{
    const std::uint32_t field = c.ReadU32();
    r.smooth = (field & 0x80000000u) != 0;
    r.coordSize = static_cast<std::int64_t>(field & 0x7FFFFFFFu);
}

inline bool DecodePolylineRecord(CByteCursor c, CMapFile::Record& r)
{
    r.coordOffset = c.ReadI32();
    ReadCoordSize(c, r);
    ReadOriginAndMbr(c, r);
    r.pen = c.ReadI8();
    return c.Ok();
}

inline bool DecodeArcRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    r.startAngle = c.ReadI16();
    r.endAngle = c.ReadI16();
    ReadMbr(c, r.compressed, bx, by, r.mbr);
    c.Skip(r.compressed ? 8 : 16);
    r.pen = c.ReadI8();
    return c.Ok();
}

// Regions (13, 14) and multi-part polylines (37, 38), also in the forms of version 450
// (46, 47 and 49, 50: the same record) and 800 (61, 62 and 64, 65: an int32 section
// count and 33 bytes of unknown use); only regions have a brush.
inline bool DecodeSectionedRecord(CByteCursor c, bool region, CMapFile::Record& r)
{
    r.coordOffset = c.ReadI32();
    ReadCoordSize(c, r);
    if (r.version >= 800) {
        r.sections = c.ReadI32();
        c.Skip(33);
    } else {
        r.sections = c.ReadI16();
    }
    ReadOriginAndMbr(c, r);
    r.pen = c.ReadI8();
    r.brush = region ? c.ReadI8() : 0;
    return c.Ok();
}

inline bool DecodeTextRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    r.coordOffset = c.ReadI32();
    r.textLength = c.ReadI16();
    c.Skip(2);
    r.angle = c.ReadI16();
    c.Skip(2);
    r.color = c.ReadRgb();
    c.Skip(r.compressed ? 7 : 11);
    r.height = ReadLength(c, r.compressed);
    r.font = c.ReadI8();
    ReadMbr(c, r.compressed, bx, by, r.mbr);
    return c.Ok();
}

// Rectangles (19, 20) and ellipses (25, 26).
inline bool DecodeBoxRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    ReadMbr(c, r.compressed, bx, by, r.mbr);
    r.pen = c.ReadI8();
    r.brush = c.ReadI8();
    return c.Ok();
}

inline bool DecodeRoundRectRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    r.cornerWidth = ReadLength(c, r.compressed);
    r.cornerHeight = ReadLength(c, r.compressed);
    ReadMbr(c, r.compressed, bx, by, r.mbr);
    r.pen = c.ReadI8();
    r.brush = c.ReadI8();
    return c.Ok();
}

// Custom (bitmap) symbols (43, 44): a byte of unknown use, the style flags (show the
// background, apply the colour), the point, then the symbol and font numbers.
inline bool DecodeCustomSymbolRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    c.Skip(2);
    ReadPoint(c, r.compressed, bx, by, r.x, r.y);
    r.symbol = c.ReadU8();
    r.font = c.ReadU8();
    return c.Ok();
}

// Multipoints (52, 53; 67, 68 in version 800): the coordinates, the point count, 15
// bytes of unknown use (48 in version 800), the symbol, a byte, then the label point,
// (compressed) the origin the points are offsets from, and the bounds.
inline bool DecodeMultiPointRecord(CByteCursor c, CMapFile::Record& r)
{
    r.coordOffset = c.ReadI32();
    r.sections = c.ReadI32();  // the points
    c.Skip(r.version >= 800 ? 48 : 15);
    r.symbol = c.ReadU8();
    c.Skip(1);
    ReadOriginAndMbr(c, r);
    return c.Ok();
}

// Collections (55, 56; 70, 71 in version 800): the coordinates, the points of the
// multipoint part, the sizes of the region and polyline parts' data (not needed: each
// part's section headers give its length), the section counts of the region and
// polyline parts (int16, int32 in version 800, which then has a byte of unknown use), 15
// bytes of unknown use, the multipoint part's symbol, a byte, the region part's pen, the
// polyline part's pen, the region part's brush, then (compressed) the origin the
// coordinates are offsets from, and the bounds.
inline bool DecodeCollectionRecord(CByteCursor c, CMapFile::Record& r)
{
    r.coordOffset = c.ReadI32();
    r.points = c.ReadI32();
    c.Skip(8);
    if (r.version >= 800) {
        r.sections = c.ReadI32();
        r.lineSections = c.ReadI32();
        c.Skip(1);
    } else {
        r.sections = c.ReadI16();
        r.lineSections = c.ReadI16();
    }
    c.Skip(15);
    r.symbol = c.ReadU8();
    c.Skip(1);
    r.pen = c.ReadU8();
    r.linePen = c.ReadU8();
    r.brush = c.ReadU8();
    if (r.compressed) {
        r.cx = c.ReadI32();
        r.cy = c.ReadI32();
    }
    ReadMbr(c, r.compressed, r.cx, r.cy, r.mbr);
    return c.Ok();
}

inline bool DecodeFontSymbolRecord(CByteCursor c, std::int64_t bx, std::int64_t by, CMapFile::Record& r)
{
    r.code = c.ReadI8();
    r.size = c.ReadI8();
    c.Skip(2);
    r.color = c.ReadRgb();
    c.Skip(3);
    r.angle = c.ReadI16();
    ReadPoint(c, r.compressed, bx, by, r.x, r.y);
    r.font = c.ReadI8();
    return c.Ok();
}

}  // namespace

CMapFile::CMapFile() : plan_(DefaultPlan()) {}

void CMapFile::SetDefaultDecodePlan(const DecodePlan& plan)
{
    DefaultPlan() = plan;
}

CMapFile::DecodePlan CMapFile::DefaultDecodePlan()
{
    return DefaultPlan();
}

bool CMapFile::ReadHeader(std::vector<std::uint8_t> file)
{
    return ReadHeader(CFileBytes::FromMemory(std::move(file)));
}

bool CMapFile::ReadHeader(std::shared_ptr<const CFileBytes> file)
{
    Close();
    window_ = CFileWindow(std::move(file));
    // The header is copied: the window moves while the tool chain is read.
    std::array<std::uint8_t, kHeaderBytes> header;
    const std::uint8_t* stored = window_.Fetch(0, kHeaderBytes, plan_.windowBytes);
    if (stored)
        std::memcpy(header.data(), stored, kHeaderBytes);
    CByteCursor h = stored ? CByteCursor(header.data(), kHeaderBytes) : CByteCursor::WithError();
    h.Seek(0x100);
    if (h.ReadI32() != kMagic || h.HasError()) {
        Close();
        failure_ = "no MapInfo map header";
        return false;
    }
    h.Seek(0x163);
    lengthCount_ = h.ReadU8();
    h.Seek(1);
    for (int t = 1; t <= lengthCount_; ++t)
        objectLengths_[static_cast<std::size_t>(t)] = h.ReadU8() & 0x7F;
    h.Seek(0x106);
    const std::int16_t blockSize = h.ReadI16();
    h.Seek(0x110);
    std::int64_t extent[4];
    for (std::int64_t& e : extent)
        e = h.ReadI32();
    h.Seek(0x130);
    const std::int32_t indexOffset = h.ReadI32();
    h.Seek(0x138);
    const std::int32_t toolOffset = h.ReadI32();
    for (std::int32_t& count : objectCounts_)
        count = h.ReadI32();
    h.Seek(0x14C);
    const std::int32_t coordSize = h.ReadI32();
    h.Seek(0x161);
    // The quadrant of the coordinate origin says which axes the file stores negated.
    quadrant_ = h.ReadU8();
    h.Seek(0x164);
    for (int& limit : defLimits_)
        limit = h.ReadU8();
    h.Seek(0x16D);
    latLong_ = h.ReadI8() == 1;
    negateX_ = quadrant_ == 0 || quadrant_ == 2 || quadrant_ == 3;
    negateY_ = quadrant_ == 0 || quadrant_ == 3 || quadrant_ == 4;
    coordSys_ = CCoordSys{};
    coordSys_.FromMapHeader(h.Bytes());
    bounds_ = MapRect(extent[0], extent[1], extent[2], extent[3]);
    maxCoordSize_ = coordSize > 0 ? ((static_cast<std::int64_t>(coordSize) + 256) / 128) * 128 : 0;
    // Every block is addressed in the header's block size: a multiple of 512 up to the
    // largest the 16-bit field holds (MapInfo writes up to 32256).
    if (blockSize < static_cast<std::int16_t>(kMinBlockSize) || blockSize % kMinBlockSize != 0) {
        Close();
        failure_ = "its block size " + std::to_string(blockSize) + " is not a positive multiple of 512 bytes";
        return false;
    }
    blockSize_ = static_cast<std::size_t>(blockSize);
    if (toolOffset > 0)
        ReadToolChain(static_cast<std::size_t>(toolOffset));
    // The spatial index is not read, but its root lying beyond the end shows a file cut
    // at a block boundary, which the walk of the blocks alone cannot tell.
    if (indexOffset > 0 && static_cast<std::size_t>(indexOffset) >= window_.Size())
        Warn("the header names a block beyond the end of the file (it is cut short)", window_.Size());
    nextBlockPos_ = blockSize_;
    if (!NextDataBlock()) {
        if (ObjectCount() == 0) {
            noObjects_ = true;
            return true;
        }
        Close();
        failure_ = "no data block";
        return false;
    }
    return true;
}

void CMapFile::Warn(std::string reason, std::size_t offset)
{
    // One warning per kind of damage: a damaged file would otherwise repeat it per block.
    for (const CReadWarning& w : warnings_) {
        if (w.reason == reason)
            return;
    }
    warnings_.push_back({std::move(reason), {}, static_cast<std::int64_t>(offset), -1});
}

void CMapFile::ReadToolChain(std::size_t first)
{
    // A chain that returns to a block it has walked ends there.
    BeginChain();
    std::size_t offset = first;
    while (offset != 0) {
        CByteCursor b = BlockAt(offset, blockSize_);
        if (b.HasError()) {
            Warn("style definitions lie beyond the end of the file; objects use the default styles", offset);
            return;
        }
        if (!MarkWalked(offset))
            return;
        const std::int16_t type = b.ReadI16();
        const std::int16_t used = b.ReadI16();
        const std::int32_t next = b.ReadI32();
        if (type != 5 || used > MaxChainUsed()) {
            Warn("a block of style definitions is damaged; objects use the default styles", offset);
            return;
        }
        std::size_t pos = 8;
        std::size_t end = 8 + static_cast<std::size_t>(used > 0 ? used : 0);
        while (pos < end) {
            b.Seek(pos);
            const int defType = b.ReadU8();
            static constexpr std::size_t kLength[5] = {0, 11, 13, 37, 13};
            if (defType < 1 || defType > 4)
                break;
            CByteCursor d = b.Sub(pos, kLength[defType]);
            if (d.HasError())
                break;
            d.Skip(5);
            switch (defType) {
            case 1:
                if (static_cast<int>(pens_.size()) < defLimits_[0]) {
                    const std::uint8_t width = d.ReadU8();
                    const std::uint8_t pattern = d.ReadU8();
                    d.Skip(1);
                    pens_.push_back({width, pattern, d.ReadRgb()});
                }
                break;
            case 2:
                if (static_cast<int>(brushes_.size()) < defLimits_[1]) {
                    const std::uint8_t pattern = d.ReadU8();
                    const std::uint8_t transparency = d.ReadU8();
                    const std::int32_t foreground = d.ReadRgb();
                    brushes_.push_back({pattern, transparency, foreground, d.ReadRgb()});
                }
                break;
            case 3:
                if (static_cast<int>(fonts_.size()) < defLimits_[3]) {
                    const std::span<const std::uint8_t> name = d.ReadSpan(32);
                    const auto nul = std::find(name.begin(), name.end(), std::uint8_t{0});
                    fonts_.emplace_back(name.begin(), nul);
                }
                break;
            case 4:
                if (static_cast<int>(symbols_.size()) < defLimits_[2]) {
                    const std::int16_t number = d.ReadI16();
                    const std::int16_t size = d.ReadI16();
                    d.Skip(1);
                    symbols_.push_back({number, size, d.ReadRgb()});
                }
                break;
            }
            pos += kLength[defType];
        }
        offset = next > 0 ? static_cast<std::size_t>(next) : 0;
    }
}

CByteCursor CMapFile::BlockAt(std::size_t offset, std::size_t readAhead)
{
    const std::uint8_t* bytes = window_.Fetch(offset, blockSize_, readAhead);
    return bytes ? CByteCursor(bytes, blockSize_) : CByteCursor::WithError();
}

CByteCursor CMapFile::ChainBlockAt(std::size_t offset, std::size_t& keepFrom, std::size_t& keepTo, std::size_t& far)
{
    far = kNotFar;
    const std::size_t size = window_.Size();
    if (offset > size || blockSize_ > size - offset)
        return CByteCursor::WithError();
    const std::uint8_t* bytes = window_.Held(offset, blockSize_);
    if (!bytes) {
        // Chains mostly follow their data block: the window grows to hold the block and
        // a little after it, keeping the blocks of this data block that it holds.
        const std::size_t from = std::min(keepFrom, offset);
        const std::size_t to = std::max(keepTo, offset + blockSize_ + WindowBytes() / 32);
        if (to - from <= 8 * WindowBytes()) {
            window_.Hold(from, to);
            bytes = window_.Held(offset, blockSize_);
        }
    }
    if (bytes) {
        keepFrom = std::min(keepFrom, offset);
        keepTo = std::max(keepTo, offset + blockSize_);
        return CByteCursor(bytes, blockSize_);
    }
    if (farBlocks_.size() < (farCount_ + 1) * blockSize_)
        farBlocks_.resize((farCount_ + 1) * blockSize_);
    std::uint8_t* out = farBlocks_.data() + farCount_ * blockSize_;
    if (window_.ReadAt(offset, out, blockSize_) != blockSize_)
        return CByteCursor::WithError();
    far = farCount_++;
    return CByteCursor(out, blockSize_);
}

bool CMapFile::NextDataBlock()
{
    objectPos_ = -1;
    dataBlock_ = CByteCursor();
    chain_.clear();
    chainSuffix_.clear();
    lastChainHit_ = 0;
    const std::size_t size = window_.Size();
    CByteCursor b;
    for (;;) {
        // A run decoded on a thread ends where the next one starts.
        if (nextBlockPos_ >= walkEnd_)
            return false;
        // The window reads ahead in the blocks to walk, to the end of the run.
        b = BlockAt(nextBlockPos_, std::min(WindowBytes(), walkEnd_ - nextBlockPos_));
        const std::int16_t type = b.ReadI16();
        if (b.HasError()) {
            if (nextBlockPos_ < size)
                Warn("the file ends inside a block (it is cut short)", nextBlockPos_);
            walkEnded_ = true;
            return false;
        }
        if (type == 2)
            break;
        if ((type < 1 || type > 5) && blockSize_ != kMinBlockSize) {
            Warn("a block of unknown type " + std::to_string(type) + " ends the reading", nextBlockPos_);
            walkEnded_ = true;
            return false;
        }
        nextBlockPos_ += blockSize_;
    }
    walkEnded_ = true;  // until the block and its chain are found sound
    const std::int16_t used = b.ReadI16();
    if (used > static_cast<std::int64_t>(blockSize_) - kDataHeader) {
        Warn("a data block is damaged (it counts more bytes than it holds) and ends the reading", nextBlockPos_);
        return false;
    }
    const std::size_t dataBlockAt = nextBlockPos_;
    nextBlockPos_ += blockSize_;
    centerX_ = b.ReadI32();
    centerY_ = b.ReadI32();
    // Load the coordinate chain of this data block; a cycle ends it. The window may move
    // meanwhile (b is not read again): the blocks' bytes are found once all are read.
    std::size_t keepFrom = dataBlockAt, keepTo = dataBlockAt + blockSize_;
    farCount_ = 0;
    BeginChain();
    std::int32_t link = b.ReadI32();
    while (link != 0) {
        const std::size_t offset = static_cast<std::size_t>(static_cast<std::uint32_t>(link));
        std::size_t far = kNotFar;
        CByteCursor c = link < 0 ? CByteCursor::WithError() : ChainBlockAt(offset, keepFrom, keepTo, far);
        if (c.HasError()) {
            if (link >= 0 && offset > size - std::min(size, blockSize_))
                Warn(
                    "coordinates of a data block lie beyond the end of the file (it is cut short); reading ended there",
                    dataBlockAt);
            else
                Warn("the coordinate blocks of a data block are damaged; reading ended there", dataBlockAt);
            chain_.clear();
            return false;
        }
        if (!MarkWalked(offset))
            break;
        const std::int16_t chainType = c.ReadI16();
        const std::int16_t chainUsed = c.ReadI16();
        if (chainType != 3 || chainUsed > MaxChainUsed()) {
            Warn("the coordinate blocks of a data block are damaged; reading ended there", dataBlockAt);
            chain_.clear();
            return false;
        }
        chain_.push_back({offset, 8 + static_cast<std::size_t>(chainUsed > 0 ? chainUsed : 0), far, nullptr});
        link = c.ReadI32();
    }
    // The window holds every block of this data block that is not far from it, unless a
    // read stopped short (the file was cut while it was read).
    const std::uint8_t* data = window_.Held(dataBlockAt, blockSize_);
    bool whole = data != nullptr;
    for (ChainBlock& block : chain_) {
        block.bytes =
            block.far == kNotFar ? window_.Held(block.offset, blockSize_) : farBlocks_.data() + block.far * blockSize_;
        whole = whole && block.bytes != nullptr;
    }
    if (!whole) {
        Warn("the file ends inside a block (it is cut short)", dataBlockAt);
        chain_.clear();
        return false;
    }
    chainSuffix_.assign(chain_.size() + 1, 0);
    for (std::size_t i = chain_.size(); i-- > 0;)
        chainSuffix_[i] = chainSuffix_[i + 1] + (chain_[i].dataEnd - 8);
    dataBlock_ = CByteCursor(data, blockSize_);
    dataBlockAt_ = dataBlockAt;
    dataUsed_ = used > 0 ? used : 0;
    objectPos_ = 0;
    walkEnded_ = false;
    return true;
}

void CMapFile::BeginChain()
{
    walked_.clear();
    stamped_ = false;
}

bool CMapFile::MarkWalked(std::size_t offset)
{
    const std::size_t index = offset / blockSize_;
    if (stamped_) {
        if (chainVisit_[index] == chainStamp_)
            return false;
        chainVisit_[index] = chainStamp_;
        return true;
    }
    if (std::find(walked_.begin(), walked_.end(), index) != walked_.end())
        return false;
    walked_.push_back(index);
    if (walked_.size() >= kShortChain) {
        // Each long chain has a stamp of its own, so the table is never cleared.
        if (chainVisit_.empty())
            chainVisit_.assign(window_.Size() / blockSize_ + 1, 0);
        ++chainStamp_;
        for (const std::size_t walked : walked_)
            chainVisit_[walked] = chainStamp_;
        stamped_ = true;
    }
    return true;
}

std::size_t CMapFile::CoordBytesAvailable(std::int64_t offset)
{
    if (offset < 0 || chain_.empty())
        return 0;
    const std::size_t want = static_cast<std::size_t>(offset) - static_cast<std::size_t>(offset) % blockSize_;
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

CByteCursor CMapFile::CoordView(std::int64_t offset, std::int64_t count)
{
    if (count <= 0)
        return CoordViewWithin(offset, count, 0);
    return CoordViewWithin(offset, count, CoordBytesAvailable(offset));
}

CByteCursor CMapFile::CoordViewWithin(std::int64_t offset, std::int64_t count, std::size_t available)
{
    const CByteCursor none = CByteCursor::WithError();
    if (count < 0 || (maxCoordSize_ > 0 && count > maxCoordSize_))
        return none;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n == 0)
        return CByteCursor();
    if (n > available)
        return none;
    // Bytes within one block are used where they lie; a run across blocks is gathered.
    const ChainBlock& block = chain_[lastChainHit_];
    const std::size_t pos = static_cast<std::size_t>(offset) - block.offset;
    if (n <= block.dataEnd - pos)
        return CByteCursor(block.bytes + pos, n);
    if (coordBuf_.size() < n + 1)
        coordBuf_.resize(n + 1);
    return ReadCoordBytes(coordBuf_.data(), offset, n) == n ? CByteCursor(coordBuf_.data(), n) : none;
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
            std::memcpy(out + copied, chain_[i].bytes + pos, n);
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

std::int32_t CMapFile::ObjectCount() const
{
    std::int64_t sum = 0;
    for (std::int32_t c : objectCounts_)
        sum += c > 0 ? c : 0;
    return SaturateToInt32(sum);
}

double CMapFile::ScaleRatio() const
{
    if (coordSys_.yScale == 0.0 || !std::isfinite(coordSys_.xScale / coordSys_.yScale))
        return 1.0;
    return coordSys_.xScale / coordSys_.yScale;
}

POINT CMapFile::MapPoint(std::int64_t x, std::int64_t y) const
{
    return {SaturateToInt32(negateX_ ? -x : x), SaturateToInt32(negateY_ ? -y : y)};
}

RECT CMapFile::MapRect(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const
{
    // A negated axis swaps the ends of the rectangle so that it stays minimum-first.
    RECT r{SaturateToInt32(x1), SaturateToInt32(y1), SaturateToInt32(x2), SaturateToInt32(y2)};
    if (negateX_)
        r = {SaturateToInt32(-x2), r.top, SaturateToInt32(-x1), r.bottom};
    if (negateY_)
        r = {r.left, SaturateToInt32(-y2), r.right, SaturateToInt32(-y1)};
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
    if (!decodeChosen_) {
        decodeChosen_ = true;
        const unsigned threads = plan_.threads != 0 ? plan_.threads : WorkerCount();
        if (objectPos_ != -1 && threads > 1 && window_.Size() >= plan_.minFileBytes)
            DecodeInParallel(threads);
    }
    if (parallel_)
        return TakeDecoded(entry, row);
    while (objectPos_ != -1) {
        while (objectPos_ < dataUsed_) {
            // A record is read up to the end of its block at most.
            const std::size_t at = kDataHeader + static_cast<std::size_t>(objectPos_);
            CByteCursor record = dataBlock_;
            record.Seek(at);
            const std::size_t room = record.Remaining();
            const int t = record.ReadI8();
            const int length = (t >= 1 && t <= lengthCount_) ? objectLengths_[static_cast<std::size_t>(t)] : 0;
            // No length (type 0, negative, unlisted in the table, or a zero entry)
            // leaves no way to find the next object: the rest of the block is skipped.
            if (length == 0 || !IsKnownType(t)) {
                Warn("an object of unknown type " + std::to_string(t) + " hides the rest of its data block",
                     dataBlockAt_ + at);
                objectPos_ = dataUsed_;
                break;
            }
            objectPos_ += length;
            if (static_cast<std::size_t>(length) > room)
                continue;
            const std::int32_t objectRow = record.ReadI32();
            if (objectRow & 0x40000000)
                continue;
            Record r;
            if (!DecodeRecord(t, record, r))
                continue;
            std::unique_ptr<CMapObject> object = BuildObject(r);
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

void CMapFile::DecodeInParallel(unsigned threads)
{
    // The walk starts at the first data block, which ReadHeader found sound.
    const std::size_t first = dataBlockAt_;
    // Runs of at most runBytes, and at least eight for each thread while each still
    // holds eight blocks.
    const std::size_t most = std::max<std::size_t>(1, plan_.runBytes / blockSize_);
    const std::size_t size = window_.Size();
    const std::size_t share = (size - first) / blockSize_ / (std::size_t{8} * threads);
    const std::size_t step = std::min(most, std::max<std::size_t>(8, share)) * blockSize_;
    handout_.first = first;
    handout_.step = step;
    handout_.count = (size - first + step - 1) / step;
    handout_.next = 0;
    handout_.threads = threads;
    handout_.ended = false;
    handout_.runs.clear();
    handout_.run = handout_.taken = 0;
    parallel_ = true;
    objectPos_ = -1;
}

bool CMapFile::DecodeBatch()
{
    Handout& h = handout_;
    h.runs.clear();
    h.run = h.taken = 0;
    if (h.ended || h.next >= h.count)
        return false;
    const std::size_t size = window_.Size();
    const std::size_t from = h.next;
    const std::size_t batch = std::max<std::size_t>(std::size_t{8} * h.threads, plan_.batchBytes / h.step);
    const std::size_t count = std::min(h.count - from, batch);
    h.next = from + count;
    std::vector<Run> runs(count);
    // Runs after one in which the walk ends are not needed.
    std::atomic<std::size_t> endsAt{count};
    // One worker per thread, each taken from the idle ones for a run and put back.
    std::mutex idleLock;
    ParallelFor(count, h.threads, [&](std::size_t i) {
        if (i > endsAt.load(std::memory_order_relaxed))
            return;
        std::unique_ptr<CMapFile> worker;
        {
            const std::lock_guard<std::mutex> lock(idleLock);
            if (!h.idle.empty()) {
                worker = std::move(h.idle.back());
                h.idle.pop_back();
            }
        }
        if (!worker) {
            worker.reset(new CMapFile(*this));
            worker->decodeChosen_ = true;
            worker->workerArena_ = std::make_shared<CVertexArena>();
            worker->parallel_ = false;  // a worker walks its runs itself
        }
        const std::size_t at = h.first + (from + i) * h.step;
        worker->DecodeRun(at, std::min(size, at + h.step), runs[i]);
        if (runs[i].ends) {
            std::size_t seen = endsAt.load(std::memory_order_relaxed);
            while (i < seen && !endsAt.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
            }
        }
        const std::lock_guard<std::mutex> lock(idleLock);
        h.idle.push_back(std::move(worker));
    });
    // The warnings as one walk would give them: in file order, each kind once.
    for (std::size_t i = 0; i < count; ++i) {
        for (CReadWarning& w : runs[i].warnings)
            Warn(std::move(w.reason), static_cast<std::size_t>(w.offset));
        runs[i].warnings.clear();
        if (runs[i].ends) {
            runs.resize(i + 1);
            h.ended = true;
            break;
        }
    }
    // The workers are not needed once the last batch is decoded.
    if (h.ended || h.next >= h.count)
        h.idle.clear();
    h.runs = std::move(runs);
    return true;
}

void CMapFile::DecodeRun(std::size_t from, std::size_t to, Run& run)
{
    // The worker's objects and their vertices go into shared blocks of its own.
    CVertexArena runArena;
    CVertexArena::Scope storing(workerArena_ ? *workerArena_ : runArena);
    warnings_.clear();
    nextBlockPos_ = from;
    walkEnd_ = to;
    walkEnded_ = false;
    if (NextDataBlock()) {
        CFeatureEntry entry;
        std::int32_t row = 0;
        while (ReadNextObject(entry, row))
            run.objects.push_back({std::move(entry.object), row});
    }
    run.ends = walkEnded_;
    run.warnings = std::move(warnings_);
    warnings_.clear();
}

bool CMapFile::TakeDecoded(CFeatureEntry& entry, std::int32_t& row)
{
    for (;;) {
        while (handout_.run < handout_.runs.size()) {
            Run& run = handout_.runs[handout_.run];
            if (handout_.taken < run.objects.size()) {
                Decoded& decoded = run.objects[handout_.taken++];
                entry.object = std::move(decoded.object);
                row = decoded.row;
                return true;
            }
            // A run handed out is freed at once.
            run = Run{};
            ++handout_.run;
            handout_.taken = 0;
        }
        if (!DecodeBatch())
            return false;
    }
}

bool CMapFile::DecodeRecord(int t, const CByteCursor& c, Record& r) const
{
    const std::int64_t bx = centerX_, by = centerY_;
    // The compressed form of type t + 1 is t: 1, 4, 7, ... 70.
    r.compressed = t % 3 == 1;
    r.type = r.compressed ? t + 1 : t;
    // The later forms of regions, multi-part polylines, multipoints and collections
    // are read as the first, with their version.
    switch (r.type) {
    case 47: r.type = 14, r.version = 450; break;
    case 50: r.type = 38, r.version = 450; break;
    case 62: r.type = 14, r.version = 800; break;
    case 65: r.type = 38, r.version = 800; break;
    case 68: r.type = 53, r.version = 800; break;
    case 71: r.type = 56, r.version = 800; break;
    default: break;
    }
    switch (r.type) {
    case 2: return DecodeSymbolRecord(c, bx, by, r);
    case 5: return DecodeLineRecord(c, bx, by, r);
    case 8: return DecodePolylineRecord(c, r);
    case 11: return DecodeArcRecord(c, bx, by, r);
    case 14: return DecodeSectionedRecord(c, true, r);
    case 38: return DecodeSectionedRecord(c, false, r);
    case 17: return DecodeTextRecord(c, bx, by, r);
    case 20:
    case 26: return DecodeBoxRecord(c, bx, by, r);
    case 23: return DecodeRoundRectRecord(c, bx, by, r);
    case 41: return DecodeFontSymbolRecord(c, bx, by, r);
    case 44: return DecodeCustomSymbolRecord(c, bx, by, r);
    case 53: return DecodeMultiPointRecord(c, r);
    case 56: return DecodeCollectionRecord(c, r);
    default: return false;
    }
}

std::unique_ptr<CMapObject> CMapFile::BuildObject(const Record& r)
{
    // The bounds as the record gives them (regions, lines and texts make their own).
    auto mbr = [&] { return MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]); };
    switch (r.type) {
    case 2: return MakeSymbol(r);
    case 5: {
        auto line = NewObject<CMapPolyline>();
        line->AssignPoints({MapPoint(r.x, r.y), MapPoint(r.x2, r.y2)});
        line->ComputeBounds();
        line->attrs = MakeStyle(r.pen, 0);
        return line;
    }
    case 8: {
        // A compressed polyline stores 4 bytes per point, an uncompressed one 8.
        CByteCursor c = CoordView(r.coordOffset, r.coordSize);
        if (c.HasError())
            return nullptr;
        const std::size_t count = c.Size() / (r.compressed ? 4 : 8);
        if (count < 2)
            return nullptr;
        auto line = NewObject<CMapPolyline>();
        if (points_.size() < count)
            points_.resize(count);
        POINT* out = points_.data();
        if (r.compressed)
            c.ReadPairs<std::int16_t>(
                count, [&](std::int16_t dx, std::int16_t dy) { *out++ = MapPoint(r.cx + dx, r.cy + dy); });
        else
            c.ReadPairs<std::int32_t>(count, [&](std::int32_t x, std::int32_t y) { *out++ = MapPoint(x, y); });
        line->AssignPoints(std::span<const POINT>(points_.data(), count));
        line->SetBounds(mbr());
        line->attrs = MakeStyle(r.pen, 0);
        return line;
    }
    case 11: return MakeArc(r);
    case 14: return MakeSectioned(r, true);
    case 38: return MakeSectioned(r, false);
    case 17: return MakeText(r);
    case 20: {
        auto rect = std::make_unique<CMapRect>(mbr());
        rect->attrs = MakeStyle(r.pen, r.brush);
        return rect;
    }
    case 23: {
        auto rect = std::make_unique<CMapRoundRect>(mbr(), r.cornerWidth, r.cornerHeight);
        rect->attrs = MakeStyle(r.pen, r.brush);
        return rect;
    }
    case 26: {
        auto ellipse = EllipseObject(mbr(), r.mbr[2] - r.mbr[0], r.mbr[3] - r.mbr[1]);
        ellipse->attrs = MakeStyle(r.pen, r.brush);
        return ellipse;
    }
    case 41: return MakeFontSymbol(r);
    case 53: return MakeMultiPoint(r);
    case 56: return MakeCollection(r);
    case 44:
        // The bitmap a custom symbol names is not drawn: it shows as the default
        // symbol, in the size and colour of its symbol definition.
        return MakeSymbol(r, true);
    }
    return nullptr;
}

namespace {

// The section headers of regions and multi-part polylines: a vertex count (int16; int32
// from version 450), a hole count (int16; int32 from version 800), the section's bounds
// (int16 offsets when compressed, else int32), and the offset of its first vertex. The
// offsets count every header as 24 bytes (28 from version 450, whose stored headers are
// 2 bytes shorter) and every vertex as 8, whatever the form stored; the vertices follow
// the last header.
struct SectionLayout {
    std::size_t stored;    // bytes of one stored header
    std::size_t expanded;  // bytes of one uncompressed header
    std::size_t counted;   // bytes one header counts for in the vertex offsets
    std::size_t counts;    // bytes of the vertex and hole counts
    bool wideCount;        // int32 vertex count
};

SectionLayout LayoutOf(int version, bool compressed)
{
    const std::size_t counts = version >= 800 ? 8 : version >= 450 ? 6 : 4;
    const std::size_t expanded = counts + 16 + 4;
    return {compressed ? counts + 8 + 4 : expanded, expanded, version >= 450 ? std::size_t{28} : std::size_t{24},
            counts, version >= 450};
}

std::int32_t ReadVertexCount(CByteCursor& header, const SectionLayout& layout)
{
    return layout.wideCount ? header.ReadI32() : header.ReadI16();
}

}  // namespace

std::unique_ptr<CMapObject> CMapFile::MakeSectioned(const Record& r, bool region)
{
    if (r.sections < 0 || r.coordSize < 0)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(r.sections);
    sections_.clear();
    bool deltas = false;
    CByteCursor data;
    if (r.compressed) {
        if (!CollectCompressedSections(r, n, region, data, deltas))
            return nullptr;
    } else {
        data = CoordView(r.coordOffset, r.coordSize);
        if (data.HasError() || !CollectSections(data, n, region, r.version))
            return nullptr;
    }
    if (!region && sections_.empty())
        return nullptr;
    return EmitSectioned(r, region, data, deltas);
}

bool CMapFile::AcceptsSection(std::int32_t count, std::size_t sections, bool region)
{
    // A region keeps sections of 4 or more vertices (3 when it has one section only); a
    // multi-part polyline keeps those of 2 or more.
    if (region)
        return count > 3 || (count == 3 && sections == 1);
    return count >= 2;
}

bool CMapFile::CollectSections(const CByteCursor& data, std::size_t n, bool region, int version)
{
    // Uncompressed headers, then 8-byte vertices. A vertex offset beyond the headers as
    // they count is taken from the end of the headers as stored.
    const SectionLayout layout = LayoutOf(version, false);
    if (layout.stored * n > data.Size())
        return false;
    const std::int64_t shift =
        static_cast<std::int64_t>(layout.stored * n) - static_cast<std::int64_t>(layout.counted * n);
    CByteCursor header = data;
    for (std::size_t s = 0; s < n; ++s) {
        header.Seek(layout.stored * s);
        const std::int32_t count = ReadVertexCount(header, layout);
        if (!AcceptsSection(count, n, region))
            continue;
        header.Seek(layout.stored * s + layout.stored - 4);
        const std::int64_t first = static_cast<std::int64_t>(header.ReadI32()) + shift;
        if (first < 0 || !data.Fits(static_cast<std::size_t>(first), 8 * static_cast<std::size_t>(count)))
            return false;
        sections_.push_back({static_cast<std::size_t>(first), count});
    }
    return true;
}

std::int64_t CMapFile::SectionedBytes(const Record& r)
{
    // The stored headers, then the vertices their counts give.
    if (r.sections < 0)
        return -1;
    const SectionLayout layout = LayoutOf(r.version, r.compressed);
    const std::size_t n = static_cast<std::size_t>(r.sections);
    CByteCursor heads = CoordView(r.coordOffset, static_cast<std::int64_t>(layout.stored * n));
    if (heads.HasError())
        return -1;
    std::int64_t vertices = 0;
    for (std::size_t s = 0; s < n; ++s) {
        heads.Seek(layout.stored * s);
        const std::int32_t count = ReadVertexCount(heads, layout);
        if (count < 0)
            return -1;
        vertices += count;
    }
    return static_cast<std::int64_t>(layout.stored * n) + vertices * (r.compressed ? 4 : 8);
}

bool CMapFile::CollectCompressedSections(const Record& r, std::size_t n, bool region, CByteCursor& data, bool& deltas)
{
    // The vertex counts of the compressed section headers give the bytes stored: a
    // header and 4 bytes per vertex, whatever the size field holds.
    // The chain is looked up once for the headers and the whole of the stored bytes.
    const SectionLayout layout = LayoutOf(r.version, true);
    const std::size_t available = n == 0 ? 0 : CoordBytesAvailable(r.coordOffset);
    CByteCursor heads = CoordViewWithin(r.coordOffset, static_cast<std::int64_t>(layout.stored * n), available);
    if (heads.HasError())
        return false;
    std::int64_t vertices = 0;
    for (std::size_t s = 0; s < n; ++s) {
        heads.Seek(layout.stored * s);
        const std::int32_t count = ReadVertexCount(heads, layout);
        if (count < 0)
            return false;
        vertices += count;
    }
    const std::size_t headBytes = layout.stored * n;
    const std::size_t stored = std::min<std::size_t>(headBytes + 4 * static_cast<std::size_t>(vertices), available);
    const std::size_t vertexCount = (stored - headBytes) / 4;
    const std::size_t compressedSize = headBytes + 4 * vertexCount;
    const std::size_t dataSize = layout.expanded * n + 8 * vertexCount;
    if (maxCoordSize_ > 0 && static_cast<std::int64_t>(compressedSize) > maxCoordSize_)
        return false;
    // Vertex offsets count in the expanded layout. When every accepted section starts at
    // a whole vertex, its vertices are taken straight from the compressed bytes, with the
    // same values the expansion below gives them.
    CByteCursor packed = CoordViewWithin(r.coordOffset, static_cast<std::int64_t>(compressedSize), available);
    if (packed.HasError())
        return false;
    bool direct = true;
    CByteCursor header = packed;
    for (std::size_t s = 0; s < n && direct; ++s) {
        header.Seek(layout.stored * s);
        const std::int32_t count = ReadVertexCount(header, layout);
        if (!AcceptsSection(count, n, region))
            continue;
        header.Seek(layout.stored * s + layout.stored - 4);
        const std::int64_t at =
            static_cast<std::int64_t>(header.ReadI32()) - static_cast<std::int64_t>(layout.counted * n);
        direct =
            at >= 0 && at % 8 == 0 && static_cast<std::size_t>(at / 8) + static_cast<std::size_t>(count) <= vertexCount;
        if (direct)
            sections_.push_back({headBytes + 4 * static_cast<std::size_t>(at / 8), count});
    }
    if (direct) {
        data = packed;
        deltas = true;
        return true;
    }
    sections_.clear();
    // Otherwise the compressed bytes are read into the tail of the buffer and expanded in
    // place toward its start: uncompressed headers, then 8-byte vertices. Each item is
    // read before its expanded form is written, and no write reaches a byte not yet read.
    if (coordBuf_.size() < dataSize + 1)
        coordBuf_.resize(dataSize + 1);
    std::uint8_t* buf = coordBuf_.data();
    const std::size_t from = dataSize - compressedSize;
    if (ReadCoordBytes(buf + from, r.coordOffset, compressedSize) != compressedSize)
        return false;
    CByteCursor source(buf, dataSize);
    source.Seek(from);
    for (std::size_t s = 0; s < n; ++s) {
        // The vertex and hole counts, kept as stored.
        std::uint8_t counts[8];
        const std::span<const std::uint8_t> stored = source.ReadSpan(layout.counts);
        if (stored.size() != layout.counts)
            return false;
        std::memcpy(counts, stored.data(), layout.counts);
        std::int16_t mbr[4];
        for (std::int16_t& m : mbr)
            m = source.ReadI16();
        const std::uint32_t first = source.ReadU32();
        std::uint8_t* eh = buf + layout.expanded * s;
        std::memcpy(eh, counts, layout.counts);
        for (int k = 0; k < 4; ++k)
            StoreLE32(eh + layout.counts + 4 * k,
                      static_cast<std::uint32_t>(SaturateToInt32((k % 2 ? r.cy : r.cx) + mbr[k])));
        StoreLE32(eh + layout.counts + 16, first);
    }
    std::uint8_t* ev = buf + layout.expanded * n;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::int16_t dx = source.ReadI16();
        const std::int16_t dy = source.ReadI16();
        StoreLE32(ev + 8 * v, static_cast<std::uint32_t>(SaturateToInt32(r.cx + dx)));
        StoreLE32(ev + 8 * v + 4, static_cast<std::uint32_t>(SaturateToInt32(r.cy + dy)));
    }
    data = CByteCursor(buf, dataSize);
    deltas = false;
    return CollectSections(data, n, region, r.version);
}

std::unique_ptr<CMapObject> CMapFile::EmitSectioned(const Record& r, bool region, CByteCursor& data, bool deltas)
{
    std::size_t total = 0;
    for (const Section& section : sections_)
        total += static_cast<std::size_t>(section.count);
    // One part needs no part list: an empty list means all points form one part. The
    // points are gathered in a buffer kept from object to object, and stored from there.
    if (points_.size() < total)
        points_.resize(total);
    std::vector<std::int32_t>& counts = counts_;
    counts.clear();
    POINT* out = points_.data();
    for (const Section& section : sections_) {
        CByteCursor& v = data;
        v.Seek(section.first);
        const std::size_t count = static_cast<std::size_t>(section.count);
        if (deltas) {
            v.ReadPairs<std::int16_t>(count, [&](std::int16_t dx, std::int16_t dy) {
                *out++ = MapPoint(SaturateToInt32(r.cx + dx), SaturateToInt32(r.cy + dy));
            });
        } else if (!negateX_ && !negateY_) {
            v.ReadPairs<std::int32_t>(count, [&](std::int32_t x, std::int32_t y) { *out++ = {x, y}; });
        } else {
            v.ReadPairs<std::int32_t>(count, [&](std::int32_t x, std::int32_t y) { *out++ = MapPoint(x, y); });
        }
        if (sections_.size() > 1)
            counts.push_back(section.count);
    }
    const RECT mbr = MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]);
    const std::span<const POINT> points(points_.data(), total);
    if (region) {
        auto object = NewObject<CMapRegion>();
        object->AssignPoints(points, counts);
        object->SetBounds(mbr);
        object->attrs = MakeStyle(r.pen, r.brush);
        return object;
    }
    auto object = NewObject<CMapPolyline>();
    object->AssignPoints(points, counts);
    object->SetBounds(mbr);
    object->attrs = MakeStyle(r.pen, 0);
    return object;
}

std::unique_ptr<CMapObject> CMapFile::SymbolObject(POINT at, int character, std::int32_t pointSize, std::int32_t color,
                                                   std::string face, int angle)
{
    auto symbol = std::make_unique<CMapSymbolText>();
    symbol->x = at.x;
    symbol->y = at.y;
    symbol->text.assign(1, static_cast<char>(character));
    symbol->pointSize = pointSize;
    symbol->font.color = static_cast<std::uint32_t>(color);
    symbol->font.faceName = std::move(face);
    symbol->font.angle = angle;
    symbol->font.vAlign = vaMiddle;
    symbol->font.hAlign = haCenter;
    symbol->ComputeBounds();
    return symbol;
}

std::unique_ptr<CMapObject> CMapFile::MakeSymbol(const Record& r, bool custom) const
{
    int character = 24;
    std::int32_t pointSize = 12;
    std::int32_t color = 0;
    if (r.symbol >= 1 && r.symbol <= static_cast<int>(symbols_.size())) {
        const SymbolDef& def = symbols_[static_cast<std::size_t>(r.symbol - 1)];
        if (!custom)
            character = (def.number + 1) & 0xFF;
        pointSize = def.size;
        color = def.color;
    }
    return SymbolObject(MapPoint(r.x, r.y), character, pointSize, color, "MapInfo Symbols", 0);
}

std::unique_ptr<CMapObject> CMapFile::MakeMultiPoint(const Record& r)
{
    // A group of symbol points, each in the multipoint's symbol; the count is bounded by
    // the coordinate bytes present.
    if (r.sections < 1)
        return nullptr;
    const std::int64_t each = r.compressed ? 4 : 8;
    CByteCursor c = CoordView(r.coordOffset, each * r.sections);
    if (c.HasError())
        return nullptr;
    auto group = NewObject<CMapGroup>();
    const std::size_t count = static_cast<std::size_t>(r.sections);
    group->children.reserve(count);
    Record point = r;
    auto add = [&](std::int64_t x, std::int64_t y) {
        point.x = x;
        point.y = y;
        group->children.push_back(MakeSymbol(point));
    };
    if (r.compressed)
        c.ReadPairs<std::int16_t>(count, [&](std::int16_t dx, std::int16_t dy) { add(r.cx + dx, r.cy + dy); });
    else
        c.ReadPairs<std::int32_t>(count, [&](std::int32_t x, std::int32_t y) { add(x, y); });
    group->ComputeBounds();
    return group;
}

std::int64_t CMapFile::CoordOffsetAfter(std::int64_t offset, std::int64_t count)
{
    if (count < 0 || CoordBytesAvailable(offset) < static_cast<std::size_t>(count))
        return -1;
    std::size_t i = lastChainHit_;
    std::size_t pos = static_cast<std::size_t>(offset) - chain_[i].offset;
    std::size_t left = static_cast<std::size_t>(count);
    // The bytes of a block end at its used count; reading goes on at the next block.
    while (left >= chain_[i].dataEnd - pos && i + 1 < chain_.size()) {
        left -= chain_[i].dataEnd - pos;
        ++i;
        pos = 8;
    }
    return static_cast<std::int64_t>(chain_[i].offset + pos + left);
}

std::unique_ptr<CMapObject> CMapFile::MakeCollection(const Record& r)
{
    // The parts follow one another in the coordinate blocks: the region part, the
    // polyline part and the multipoint part, each present when its count is not zero.
    // Each starts with a short header: (version 800, for regions and polylines) a copy
    // of the section count, then the label point and the bounds, int16 offsets from the
    // collection's origin when compressed, else int32. The region and polyline parts
    // then hold section headers and vertices as a region or polyline of version 450
    // (800) does, the multipoint part its points.
    if (r.sections < 0 || r.lineSections < 0 || r.points < 0)
        return nullptr;
    auto group = NewObject<CMapGroup>();
    std::int64_t at = r.coordOffset;
    bool lost = false;
    // Reads the short header of a part at `at` into part.mbr and moves past it.
    auto readHeader = [&](bool withCount, Record& part) {
        const std::int64_t size = (r.compressed ? 12 : 24) + (withCount ? 4 : 0);
        CByteCursor c = CoordView(at, size);
        c.Skip((withCount ? 4 : 0) + (r.compressed ? 4 : 8));
        ReadMbr(c, r.compressed, r.cx, r.cy, part.mbr);
        at = c.HasError() ? -1 : CoordOffsetAfter(at, size);
        return at >= 0;
    };
    auto sectioned = [&](bool region, int sections, int pen, int brush) {
        Record part = r;
        part.type = region ? 14 : 38;
        part.version = r.version >= 800 ? 800 : 450;
        part.sections = sections;
        part.pen = pen;
        part.brush = brush;
        if (!readHeader(r.version >= 800, part))
            return false;
        part.coordOffset = at;
        part.coordSize = SectionedBytes(part);
        if (part.coordSize < 0)
            return false;
        std::unique_ptr<CMapObject> object = MakeSectioned(part, region);
        if (object)
            group->AddChild(std::move(object));
        else
            lost = true;
        at = CoordOffsetAfter(at, part.coordSize);
        return at >= 0;
    };
    bool readable = r.sections == 0 || sectioned(true, r.sections, r.pen, r.brush);
    readable = readable && (r.lineSections == 0 || sectioned(false, r.lineSections, r.linePen, 0));
    if (readable && r.points > 0) {
        Record part = r;
        part.type = 53;
        part.sections = r.points;
        readable = readHeader(false, part);
        part.coordOffset = at;
        std::unique_ptr<CMapObject> points = readable ? MakeMultiPoint(part) : nullptr;
        if (points)
            group->AddChild(std::move(points));
        else
            lost = true;
    }
    if (!readable || lost) {
        Warn("a collection object could not be read whole; the parts read were kept",
             static_cast<std::size_t>(std::max<std::int64_t>(r.coordOffset, 0)));
    }
    if (group->children.empty())
        return nullptr;
    return group;
}

std::unique_ptr<CMapObject> CMapFile::MakeFontSymbol(const Record& r) const
{
    if (r.code < 31 || r.code > 127)
        return nullptr;
    return SymbolObject(MapPoint(r.x, r.y), r.code, r.size, r.color, FontFace(r.font, "MapInfo Symbols"), r.angle);
}

std::unique_ptr<CMapObject> CMapFile::MakeArc(const Record& r) const
{
    RECT bounds = MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]);
    double rx = std::fabs(static_cast<double>(r.mbr[2] - r.mbr[0])) / 2.0;
    double ry = std::fabs(static_cast<double>(r.mbr[3] - r.mbr[1])) / 2.0;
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
    auto arc = ArcObject(bounds, rx, ry, a, b);
    arc->attrs = MakeStyle(r.pen, 0);
    return arc;
}

std::unique_ptr<CMapObject> CMapFile::ArcObject(const RECT& bounds, double rx, double ry, double startDegrees,
                                                double endDegrees)
{
    auto arc = std::make_unique<CMapArc>();
    arc->SetBounds(bounds);
    arc->centerX = SaturateToInt32((static_cast<std::int64_t>(bounds.left) + bounds.right) / 2);
    arc->centerY = SaturateToInt32((static_cast<std::int64_t>(bounds.top) + bounds.bottom) / 2);
    arc->radius = TruncToInt32(std::max(rx, ry));
    arc->startAngle = startDegrees * std::numbers::pi / 180.0;
    arc->endAngle = endDegrees * std::numbers::pi / 180.0;
    arc->startX = TruncToInt32(arc->centerX + std::trunc(std::cos(arc->startAngle) * rx));
    arc->startY = TruncToInt32(arc->centerY + std::trunc(std::sin(arc->startAngle) * ry));
    arc->endX = TruncToInt32(arc->centerX + std::trunc(std::cos(arc->endAngle) * rx));
    arc->endY = TruncToInt32(arc->centerY + std::trunc(std::sin(arc->endAngle) * ry));
    return arc;
}

std::unique_ptr<CMapObject> CMapFile::EllipseObject(const RECT& bounds, std::int64_t width, std::int64_t height)
{
    auto ellipse = std::make_unique<CMapEllipse>();
    ellipse->SetBounds(bounds);
    ellipse->centerX = SaturateToInt32((static_cast<std::int64_t>(bounds.left) + bounds.right) / 2);
    ellipse->centerY = SaturateToInt32((static_cast<std::int64_t>(bounds.top) + bounds.bottom) / 2);
    ellipse->radiusX = SaturateToInt32(std::abs(width / 2));
    ellipse->radiusY = SaturateToInt32(std::abs(height / 2));
    return ellipse;
}

std::unique_ptr<CMapObject> CMapFile::MakeText(const Record& r)
{
    if (r.textLength < 0)
        return nullptr;
    CByteCursor bytes = CoordView(r.coordOffset, r.textLength);
    const std::span<const std::uint8_t> stored = bytes.ReadSpan(bytes.Size());
    if (bytes.HasError())
        return nullptr;
    const char* chars = reinterpret_cast<const char*>(stored.data());
    // The text ends at its first NUL, as a C string would.
    std::string text(chars, std::find(chars, chars + stored.size(), '\0'));
    return TextObject(std::move(text), MapRect(r.mbr[0], r.mbr[1], r.mbr[2], r.mbr[3]), r.height, r.angle, r.color,
                      FontFace(r.font, "Ariel"), ScaleRatio());
}

std::unique_ptr<CMapObject> CMapFile::TextObject(std::string chars, const RECT& bounds, std::int32_t height, int angle,
                                                 std::int32_t color, std::string face, double scaleRatio)
{
    auto text = std::make_unique<CMapText>();
    text->text = std::move(chars);
    text->height = height;
    // The anchor is the middle of the box's lower edge: half the height below its centre.
    double theta = angle / 10.0 * std::numbers::pi / 180.0;
    std::int64_t icx = (static_cast<std::int64_t>(bounds.left) + bounds.right) / 2;
    std::int64_t icy = (static_cast<std::int64_t>(bounds.top) + bounds.bottom) / 2;
    text->x = SaturateToInt32(icx + TruncToInt32(std::sin(theta) * scaleRatio * height * 0.5));
    text->y = SaturateToInt32(icy - TruncToInt32(std::cos(theta) * height * 0.5));
    text->font.angle = angle;
    text->font.vAlign = vaBottom;
    text->font.hAlign = haCenter;
    text->font.color = static_cast<std::uint32_t>(color);
    text->font.faceName = std::move(face);
    text->SetBounds(bounds);
    return text;
}

void CMapFile::Close()
{
    failure_.clear();
    warnings_.clear();
    noObjects_ = false;
    window_.Reset();
    farBlocks_.clear();
    farCount_ = 0;
    latLong_ = false;
    quadrant_ = 1;
    negateX_ = negateY_ = false;
    objectCounts_ = {0, 0, 0, 0};
    objectLengths_.fill(0);
    lengthCount_ = 0;
    bounds_ = kEmptyRect;
    blockSize_ = kMinBlockSize;
    maxCoordSize_ = 0;
    nextBlockPos_ = kMinBlockSize;
    walkEnd_ = SIZE_MAX;
    walkEnded_ = false;
    objectPos_ = -1;
    dataBlockAt_ = 0;
    dataBlock_ = CByteCursor();
    sections_.clear();
    dataUsed_ = 0;
    chain_.clear();
    chainSuffix_.clear();
    walked_.clear();
    stamped_ = false;
    chainVisit_.clear();
    coordBuf_.clear();
    points_.clear();
    counts_.clear();
    pens_.clear();
    brushes_.clear();
    symbols_.clear();
    fonts_.clear();
    defLimits_ = {0, 0, 0, 0};
    coordSys_ = CCoordSys{};
    styles_.clear();
    styleCached_ = false;
    cachedStyle_.Clear();
    decodeChosen_ = false;
    parallel_ = false;
    handout_.runs.clear();
    handout_.run = handout_.taken = 0;
    handout_.idle.clear();
    handout_.next = handout_.count = 0;
    handout_.ended = false;
}
