// The map file (.map) of a MapInfo table: blocks (512 bytes, or the multiple of 512 its
// header gives) holding the header, the style
// definitions (tool blocks), the objects (data blocks) and their coordinates
// (coordinate blocks). The reader walks the data blocks in file order and turns each
// live object into a map object.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/attr_list.h"
#include "model/coord_sys.h"
#include "model/data_source.h"
#include "model/geometry.h"
#include "readers/common/byte_cursor.h"
#include "readers/common/file_bytes.h"

class CFeatureEntry;
class CMapObject;
class CVertexArena;

class CMapFile {
public:
    // Blocks are 512 bytes or a multiple of it, as the header gives.
    static constexpr std::size_t kMinBlockSize = 512;
    static constexpr std::int32_t kMagic = 42424242;

    struct PenDef {
        std::uint8_t width, pattern;
        std::int32_t color;
    };
    struct BrushDef {
        std::uint8_t pattern, transparency;
        std::int32_t foreground, background;
    };
    struct SymbolDef {
        std::int16_t number, size;
        std::int32_t color;
    };

    // The fields of one object record, as its decoder reads them.
    struct Record;

    // How the data blocks are decoded. A file of at least `minFileBytes` is cut into runs
    // of whole blocks, at most `runBytes` (at least one block) and fewer in a file too
    // small to give each thread eight runs of eight blocks, that are decoded on up to
    // `threads` threads (0: WorkerCount()) and handed out in file order, so that the
    // objects and the warnings are those of one walk through the blocks. The runs are
    // decoded in batches of at least eight a thread and `batchBytes`, each handed out
    // before the next is decoded, so that only a batch of objects waits. Smaller files,
    // or one thread, are read as they are walked. A walk reads the file `windowBytes` at a
    // time (at least a block, at most to the end of its run) and holds only those; a
    // chain of coordinate blocks that lies past them adds a 32nd of that, and one that
    // lies further than eight times that from its data block is read block by block.
    struct DecodePlan {
        unsigned threads = 0;
        std::size_t minFileBytes = std::size_t{4} << 20;
        std::size_t runBytes = std::size_t{256} << 10;
        std::size_t windowBytes = std::size_t{1} << 20;
        std::size_t batchBytes = std::size_t{32} << 20;
    };
    // The plan of map files made from now on (tests use it to read small files on
    // threads); and that of this file, set before its first ReadNextObject.
    static void SetDefaultDecodePlan(const DecodePlan& plan);
    static DecodePlan DefaultDecodePlan();
    void SetDecodePlan(const DecodePlan& plan) { plan_ = plan; }

    CMapFile();
    CMapFile& operator=(const CMapFile&) = delete;

    // Takes the file's bytes; reads the header, the tool chain and finds the first data
    // block. The blocks are read from the file as the objects are decoded, in pieces:
    // the file is never held whole in memory. A header whose object counts are all zero needs no data block:
    // the file then holds no objects (MapInfo writes this for a table with no rows yet
    // or none with geometry). False (and the reader closed, Failure() saying why) when
    // the header is short, its magic number is wrong, or objects are counted but there
    // is no readable data block.
    bool ReadHeader(std::shared_ptr<const CFileBytes> file);
    // ReadHeader of bytes held in memory.
    bool ReadHeader(std::vector<std::uint8_t> file);
    // Why the last ReadHeader failed (empty after a success).
    const std::string& Failure() const { return failure_; }
    // What could not be read of the objects (a file cut inside a block, coordinate or
    // style blocks beyond its end, a damaged block that ends the reading, an object of
    // unknown type that hides the rest of its block, a collection read in part), each
    // with its byte offset; the
    // file name is left to the caller.
    const std::vector<CReadWarning>& Warnings() const { return warnings_; }
    // True when the file holds no data block (and so no objects).
    bool HasNoObjects() const { return noObjects_; }

    // Decodes the next live object into `entry` (replacing its object) and gives its
    // attribute row number. Objects that yield no map object (deleted, malformed, of a
    // type without one and the like) are stepped over. False at the end of the objects or
    // when the blocks can no longer be read.
    bool ReadNextObject(CFeatureEntry& entry, std::int32_t& row);

    // The style list of a pen and a brush number (1-based; others select the defaults).
    CAttrList MakeStyle(int pen, int brush) const;

    // The builders of styles and objects, shared with the interchange reader. Values are
    // in data units with the axes as drawn. A null pen or brush is the default one.
    static CAttrList StyleOf(const PenDef* pen, const BrushDef* brush);
    // A point symbol: one character of `face`, `pointSize` points high, centred on `at`.
    static std::unique_ptr<CMapObject> SymbolObject(POINT at, int character, std::int32_t pointSize, std::int32_t color,
                                                    std::string face, int angle);
    // The arc of the ellipse in `bounds` (radii rx, ry) from one angle to the other,
    // counterclockwise, in degrees.
    static std::unique_ptr<CMapObject> ArcObject(const RECT& bounds, double rx, double ry, double startDegrees,
                                                 double endDegrees);
    // The ellipse in `bounds`, its radii half the signed width and height given.
    static std::unique_ptr<CMapObject> EllipseObject(const RECT& bounds, std::int64_t width, std::int64_t height);
    // A label `height` data units high with its box `bounds`, turned by `angle` tenths of
    // a degree; `scaleRatio` is the X scale over the Y scale.
    static std::unique_ptr<CMapObject> TextObject(std::string text, const RECT& bounds, std::int32_t height, int angle,
                                                  std::int32_t color, std::string face, double scaleRatio);

    const RECT& Bounds() const { return bounds_; }
    const CCoordSys& CoordSys() const { return coordSys_; }
    // Sum of the header's four object counts, saturated to int32.
    std::int32_t ObjectCount() const;
    const std::array<std::int32_t, 4>& ObjectCounts() const { return objectCounts_; }
    // X scale over Y scale of the coordinate system (1 when the Y scale is 0).
    double ScaleRatio() const;
    std::uint8_t Quadrant() const { return quadrant_; }
    bool NegatesX() const { return negateX_; }
    bool NegatesY() const { return negateY_; }
    std::size_t FileSize() const { return window_.Size(); }
    std::size_t BlockSize() const { return blockSize_; }

    const std::vector<PenDef>& Pens() const { return pens_; }
    const std::vector<BrushDef>& Brushes() const { return brushes_; }
    const std::vector<SymbolDef>& Symbols() const { return symbols_; }
    const std::vector<std::string>& Fonts() const { return fonts_; }

    void Close();

private:
    struct ChainBlock {
        std::size_t offset;   // file offset of the block
        std::size_t dataEnd;  // 8 + used bytes
        // Where its bytes are: in the window, or (far from the data block) block `far`
        // of farBlocks_; and the bytes, once the whole chain is read.
        std::size_t far;
        const std::uint8_t* bytes;
    };
    // An object decoded on a thread, and the outcome of a run of blocks: its objects and
    // warnings in file order, and whether the walk through the blocks ends in it.
    struct Decoded {
        std::unique_ptr<CMapObject> object;
        std::int32_t row;
    };
    struct Run {
        std::vector<Decoded> objects;
        std::vector<CReadWarning> warnings;
        bool ends = false;
    };
    // The runs of the file, decoded a batch at a time, and where the handing out
    // stands: the batch decoded, the next run to decode and the workers (idle between
    // batches). They belong to the file that decoded them: a worker's copy starts
    // without any.
    struct Handout {
        std::vector<Run> runs;
        std::size_t run = 0, taken = 0;
        std::size_t first = 0, step = 0, count = 0, next = 0;
        unsigned threads = 0;
        bool ended = false;  // a run decoded holds the end of the walk
        std::vector<std::unique_ptr<CMapFile>> idle;
        Handout() = default;
        Handout(const Handout&) {}
        Handout& operator=(const Handout&) = delete;
    };

    // A worker that decodes runs of this file's blocks: it shares the bytes and copies
    // the header, the style definitions and the rest of the state.
    CMapFile(const CMapFile&) = default;
    // Cuts the data blocks of the file into runs, decoded on threads a batch at a time
    // into handout_, each batch's warnings taken in run order; the
    // objects are handed out by TakeDecoded, which decodes the next batch when one is
    // handed out. So only a batch of decoded objects waits to be handed out.
    void DecodeInParallel(unsigned threads);
    // Decodes the next batch of runs into handout_; false when none is left (or the walk
    // ended in the batch before).
    bool DecodeBatch();
    // Walks the blocks at file offsets [from, to) and decodes their objects into `run`.
    void DecodeRun(std::size_t from, std::size_t to, Run& run);
    bool TakeDecoded(CFeatureEntry& entry, std::int32_t& row);
    // Cycle checks of a chain of blocks: BeginChain before its first block, then
    // MarkWalked for each, false for a block the chain has already walked.
    void BeginChain();
    bool MarkWalked(std::size_t offset);

    void ReadToolChain(std::size_t first);
    // The block at `offset` through the window, which reads `readAhead` bytes from there
    // when it does not hold the block; an error cursor when the file does not hold it all.
    CByteCursor BlockAt(std::size_t offset, std::size_t readAhead);
    std::size_t WindowBytes() const { return std::max(plan_.windowBytes, blockSize_); }
    // The chain block at `offset` of the data block being loaded, whose blocks held in
    // the window lie in [keepFrom, keepTo): the window grows to hold it when it lies near
    // them, else it is read into farBlocks_ (`far` its index there). An error cursor when
    // the file does not hold it all. Earlier cursors over the window may no longer be
    // valid after it.
    CByteCursor ChainBlockAt(std::size_t offset, std::size_t& keepFrom, std::size_t& keepTo, std::size_t& far);
    // The most used bytes a coordinate or tool block may count after its 8-byte header.
    std::int64_t MaxChainUsed() const { return static_cast<std::int64_t>(blockSize_) - 8; }
    void Warn(std::string reason, std::size_t offset);
    // Moves to the next data block at or after nextBlockPos_ and loads its coordinate
    // chain. False (objectPos_ = -1) on a short read, a data block counting more used
    // bytes than it holds, a broken chain, or an unknown block type when the blocks are
    // larger than 512 bytes.
    bool NextDataBlock();
    // Copies up to `count` coordinate bytes at file offset `offset`, following the
    // chain of the current data block. Returns the number of bytes copied.
    std::size_t ReadCoordBytes(std::uint8_t* out, std::int64_t offset, std::size_t count);
    // The file offset `count` coordinate bytes after `offset` along the chain of the
    // current data block, or -1 when the chain holds fewer.
    std::int64_t CoordOffsetAfter(std::int64_t offset, std::int64_t count);
    // Bytes of the chain available from `offset` (0 when it lies in no chain block).
    std::size_t CoordBytesAvailable(std::int64_t offset);
    // A cursor over the `count` coordinate bytes at `offset`: in place when they lie in
    // one block, else gathered into coordBuf_. Its error is set unless all are present
    // and within the size limit of the header.
    CByteCursor CoordView(std::int64_t offset, std::int64_t count);
    // CoordView with the bytes available from `offset` already found (by
    // CoordBytesAvailable of the same offset, the last chain lookup made).
    CByteCursor CoordViewWithin(std::int64_t offset, std::int64_t count, std::size_t available);

    // Reads the fields of a record of type `type` from `record` (placed after the type
    // and the row number) into `r`. False when the record is too short for its fields
    // or its type makes no map object.
    bool DecodeRecord(int type, const CByteCursor& record, Record& r) const;
    // The map object of a decoded record, or null when its coordinates cannot be read
    // or it has too few of them.
    std::unique_ptr<CMapObject> BuildObject(const Record& r);

    // Regions and multi-part polylines. The accepted sections are gathered into
    // sections_ (from the stored bytes, or from their expansion into coordBuf_), then
    // one emitter turns them into points.
    struct Section {
        std::size_t first;   // offset of the first vertex in the section data
        std::int32_t count;  // vertices: int16 offsets from the centre, or int32 pairs
    };
    std::unique_ptr<CMapObject> MakeSectioned(const Record& r, bool region);
    static bool AcceptsSection(std::int32_t count, std::size_t sections, bool region);
    // Uncompressed section headers (of the layout of `version`) and vertices in `data`.
    // False when a header or the vertices of an accepted section lie outside it.
    bool CollectSections(const CByteCursor& data, std::size_t n, bool region, int version);
    // The bytes the section headers and vertices of a region or multi-part polyline
    // take in the coordinate blocks, by the vertex counts of its headers; -1 when the
    // headers cannot be read.
    std::int64_t SectionedBytes(const Record& r);
    // Compressed sections, with `data` set to the bytes their offsets lie in: `deltas`
    // tells whether those hold int16 offsets (read in place) or int32 pairs (expanded).
    // False when they cannot be read.
    bool CollectCompressedSections(const Record& r, std::size_t n, bool region, CByteCursor& data, bool& deltas);
    std::unique_ptr<CMapObject> EmitSectioned(const Record& r, bool region, CByteCursor& data, bool deltas);
    // A symbol point styled by its symbol definition; a custom symbol keeps the default
    // character and takes only the size and colour of the definition.
    std::unique_ptr<CMapObject> MakeSymbol(const Record& r, bool custom = false) const;
    std::unique_ptr<CMapObject> MakeFontSymbol(const Record& r) const;
    // A multipoint: a group of symbol points in its symbol definition's style.
    std::unique_ptr<CMapObject> MakeMultiPoint(const Record& r);
    // A collection: a group of its region, polyline and multipoint parts, each in its
    // own style. Parts after one that cannot be read are lost (and warned of).
    std::unique_ptr<CMapObject> MakeCollection(const Record& r);
    std::unique_ptr<CMapObject> MakeArc(const Record& r) const;
    std::unique_ptr<CMapObject> MakeText(const Record& r);

    POINT MapPoint(std::int64_t x, std::int64_t y) const;
    RECT MapRect(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const;
    std::string FontFace(int font, const char* fallback) const;

    // The file, shared by the workers that decode it on threads; each has a window of
    // its own over the part it walks.
    CFileWindow window_;
    // Chain blocks of the current data block that lie far from it, read one by one.
    std::vector<std::uint8_t> farBlocks_;
    std::size_t farCount_ = 0;
    std::string failure_;
    std::vector<CReadWarning> warnings_;
    bool noObjects_ = false;  // the header counts no objects and no data block was found
    bool latLong_ = false;
    std::uint8_t quadrant_ = 1;
    bool negateX_ = false;
    bool negateY_ = false;
    std::array<std::int32_t, 4> objectCounts_{0, 0, 0, 0};
    std::array<std::uint8_t, 256> objectLengths_{};
    int lengthCount_ = 0;
    RECT bounds_ = kEmptyRect;
    std::size_t blockSize_ = kMinBlockSize;
    std::int64_t maxCoordSize_ = 0;  // 0 = no limit beyond the data present
    std::size_t nextBlockPos_ = kMinBlockSize;
    std::size_t walkEnd_ = SIZE_MAX;  // the walk of a run stops at the blocks from here
    bool walkEnded_ = false;          // the walk met the end of the objects or damage
    std::int32_t objectPos_ = -1;     // -1 = no current data block
    std::size_t dataBlockAt_ = 0;     // the file offset of the current data block
    CByteCursor dataBlock_;           // the current data block
    std::int32_t dataUsed_ = 0;
    std::int32_t centerX_ = 0;
    std::int32_t centerY_ = 0;
    std::vector<ChainBlock> chain_;
    std::vector<std::size_t> chainSuffix_;  // bytes available from chain block i onward
    std::size_t lastChainHit_ = 0;
    std::vector<std::size_t> walked_;        // the blocks of the chain being walked
    bool stamped_ = false;                   // a long chain: its blocks are marked in chainVisit_
    std::vector<std::uint32_t> chainVisit_;  // per block: stamp of the last long chain that used it
    std::uint32_t chainStamp_ = 0;
    std::vector<std::uint8_t> coordBuf_;
    std::vector<Section> sections_;
    // The points and part counts of the object being made, before they are stored.
    std::vector<POINT> points_;
    std::vector<std::int32_t> counts_;
    std::vector<PenDef> pens_;
    std::vector<BrushDef> brushes_;
    std::vector<SymbolDef> symbols_;
    std::vector<std::string> fonts_;
    std::array<int, 4> defLimits_{0, 0, 0, 0};  // header counts: pens, brushes, symbols, fonts
    CCoordSys coordSys_;
    DecodePlan plan_;
    bool decodeChosen_ = false;  // the first ReadNextObject chose how to decode
    bool parallel_ = false;      // the objects come from handout_
    // A worker's arena, kept across the runs it decodes, so that their objects fill its
    // blocks instead of a few small new ones per run (null in the reader itself).
    std::shared_ptr<CVertexArena> workerArena_;
    Handout handout_;
    // Styles made, by pen and brush number (the definitions never change once read),
    // and the last one asked for.
    mutable std::unordered_map<int, CAttrList> styles_;
    mutable bool styleCached_ = false;
    mutable int cachedKey_ = 0;
    mutable CAttrList cachedStyle_;
};
