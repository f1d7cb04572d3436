// Truncated, corrupted and hostile drawings: the library and the reader must neither
// crash, hang nor read out of bounds (run under the sanitizer preset too), and a
// drawing the decoder refuses leaves the source closed.
#include <gtest/gtest.h>

#include <filesystem>

#include "readers/autocad/autocad_source.h"
#include "readers/autocad/dwg_library.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

std::vector<std::string> FixtureNames()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FixturePath("")))
        if (e.path().extension() == ".dxf")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Walks every sequence of a loaded drawing and reads each record's extended data.
std::size_t WalkAll(DwgHandle h)
{
    std::size_t records = 0;
    dwgSetEEDFilter(h, 1);
    for (int block = -1; block < dwgBlockCount(h); ++block) {
        for (DwgEntity e = dwgEntFirst(h, block); e != 0; e = dwgEntNext(h)) {
            DwgEntityRecord r;
            if (dwgEntGet(h, e, &r) != 0)
                continue;
            ++records;
            DwgFeatureName(DwgEedData(h, r), 0);
            dwgEntFree(&r);
        }
    }
    return records;
}

// True when a refusal says why in one of the decoder's forms: not a drawing at all, a
// malformed group with the line or byte where it starts, or a drawing that ends early.
bool SaysWhereOrWhy(const std::string& reason)
{
    return reason == "not a DXF drawing" || reason.find(" at line ") != std::string::npos ||
           reason.find(" at byte ") != std::string::npos || reason.ends_with("(the file ends early)");
}

// What loading data through the library gave: the entity records of every sequence, or
// the reason it was refused.
struct Outcome {
    bool loaded = false;
    std::size_t records = 0;
    std::size_t warnings = 0;  // of a loaded drawing: what it says was left out
    std::string reason;
};

// Loads data through the library and, when it loads, through the reader as a file.
Outcome Exercise(const std::string& data, const std::string& tempName)
{
    Outcome outcome;
    DwgHandle h = dwgLoadMemory(data, &outcome.reason);
    if (!h) {
        EXPECT_TRUE(SaysWhereOrWhy(outcome.reason)) << outcome.reason;
        return outcome;
    }
    outcome.loaded = true;
    outcome.records = WalkAll(h);
    outcome.warnings = dwgWarnings(h).size();
    dwgFree(h);
    CAutoCadSource src;
    if (src.Open(WriteTemp(tempName, data)))
        EXPECT_TRUE(src.IsOpen());
    else
        EXPECT_FALSE(src.IsOpen());
    return outcome;
}

TEST(AutoCadBadInput, EveryFixtureCutAtManyOffsets)
{
    const auto names = FixtureNames();
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string data = ReadFile(FixturePath(name));
        ASSERT_FALSE(data.empty());
        DwgHandle whole = dwgLoadMemory(data);
        ASSERT_NE(nullptr, whole) << "the whole drawing loads";
        const std::size_t wholeRecords = WalkAll(whole);
        dwgFree(whole);
        // Nothing at all is not a drawing.
        const Outcome empty = Exercise(std::string(), "cut.dxf");
        EXPECT_FALSE(empty.loaded);
        EXPECT_EQ(empty.reason, "not a DXF drawing");
        // Every other cut is refused with its reason, or loads what lies before the cut:
        // never more records than the whole drawing has, and when fewer, a warning that
        // says something was left out.
        auto check = [&](std::size_t cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const Outcome o = Exercise(data.substr(0, cut), "cut.dxf");
            if (o.loaded) {
                EXPECT_LE(o.records, wholeRecords);
                if (o.records < wholeRecords) {
                    EXPECT_GT(o.warnings, 0u);
                }
            }
        };
        const std::size_t step = std::max<std::size_t>(1, data.size() / 150);
        for (std::size_t cut = step; cut < data.size(); cut += step)
            check(cut);
        for (std::size_t cut = data.size() - std::min<std::size_t>(data.size(), 40); cut < data.size(); ++cut)
            check(cut);
    }
}

TEST(AutoCadBadInput, EveryFixtureWithCorruptedBytes)
{
    std::uint32_t seed = 12345;
    auto rnd = [&]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const char kHostile[] = {'\0', '\xff', '-', '9', '\n', '0', 'e', '\x1a'};
    for (const std::string& name : FixtureNames()) {
        SCOPED_TRACE(name);
        const std::string data = ReadFile(FixturePath(name));
        for (int round = 0; round < 120; ++round) {
            std::string bad = data;
            const int flips = 1 + static_cast<int>(rnd() % 4);
            for (int k = 0; k < flips; ++k)
                bad[rnd() % bad.size()] = kHostile[rnd() % sizeof kHostile];
            // Refused with its reason (checked in Exercise), or loaded: a flipped byte can
            // merge or split lines, so the records of a loaded drawing are at most one
            // per group pair the data can hold (two lines, four bytes at least).
            const Outcome o = Exercise(bad, "corrupt.dxf");
            if (o.loaded) {
                EXPECT_LE(o.records, bad.size() / 4) << "round " << round;
            }
        }
    }
}

TEST(AutoCadBadInput, HostileDrawings)
{
    struct Case {
        const char* what;
        std::string dxf;
    };
    const std::string selfInsert =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nLOOP\n10\n0\n20\n0\n70\n0\n0\nINSERT\n2\nLOOP\n10\n1\n20\n1\n"
        "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\nA\n2\nLOOP\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    const std::string mutual =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2\nB\n10\n1\n20\n1\n0\nENDBLK\n"
        "0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nINSERT\n2\nA\n10\n1\n20\n1\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\nL\n2\nA\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    const Case cases[] = {
        {"block inserting itself", selfInsert},
        {"blocks inserting each other", mutual},
        {"insert of a missing block", MinimalDxf("0\nINSERT\n8\nL\n2\nNOWHERE\n10\n1\n20\n1\n66\n1\n"
                                                 "0\nATTRIB\n8\nL\n10\n1\n20\n1\n40\n1\n1\nv\n2\nT\n0\nSEQEND\n")},
        {"faces naming vertices that do not exist",
         MinimalDxf("0\nPOLYLINE\n8\nL\n66\n1\n70\n64\n0\nVERTEX\n8\nL\n10\n0\n20\n0\n70\n192\n"
                    "0\nVERTEX\n8\nL\n10\n1\n20\n0\n70\n192\n"
                    "0\nVERTEX\n8\nL\n10\n0\n20\n0\n70\n128\n71\n1\n72\n-32768\n73\n32767\n74\n-2\n0\nSEQEND\n")},
        {"vertices without their polyline", MinimalDxf("0\nVERTEX\n8\nL\n10\n0\n20\n0\n0\nSEQEND\n")},
        {"polyline without its sequence end", MinimalDxf("0\nPOLYLINE\n8\nL\n66\n1\n0\nVERTEX\n8\nL\n10\n0\n20\n0\n")},
        {"huge and odd numbers",
         MinimalDxf("0\nLINE\n8\nL\n10\n1e308\n20\n-1e308\n11\nnan\n21\ninf\n0\nCIRCLE\n8\nL\n10\n0\n20\n0\n40\n1e300\n"
                    "0\nARC\n8\nL\n10\n0\n20\n0\n40\n5\n50\n1e300\n51\n-1e300\n"
                    "0\nTEXT\n8\nL\n10\n0\n20\n0\n40\n1\n1\nx\n72\n300\n73\n-5\n")},
        {"bulges of every size", MinimalDxf("0\nLWPOLYLINE\n8\nL\n90\n4\n10\n0\n20\n0\n42\n1e300\n10\n0\n20\n0\n42\n-"
                                            "1\n10\n5\n20\n5\n42\n1e-300\n10\n6\n20\n6\n")},
        {"extended data cut and odd", MinimalDxf("0\nPOINT\n8\nL\n10\n0\n20\n0\n1001\nACAD\n1002\n}\n1002\n}\n1002\n{"
                                                 "\n1000\nNAME='\n1010\n1\n1003\nNOLAYER\n"
                                                 "1005\nZZZZ\n1004\n0102\n1071\n99999999999\n1070\n70000\n")},
        {"hatch counts far beyond its groups",
         MinimalDxf("0\nHATCH\n8\nL\n70\n1\n91\n2147483647\n92\n2\n93\n2147483647\n10\n0\n20\n0\n"
                    "92\n0\n93\n-5\n92\n1\n93\n999999999\n72\n4\n95\n999999999\n96\n999999999\n40\n0\n")},
        {"hatch edges cut short and of unknown types",
         MinimalDxf("0\nHATCH\n8\nL\n91\n3\n92\n1\n93\n2\n72\n1\n10\n0\n20\n0\n11\n1\n"
                    "92\n1\n93\n1\n72\n9\n10\n0\n92\n1\n93\n1\n72\n3\n10\n0\n20\n0\n11\n0\n21\n0\n")},
        {"hatch curves of odd sizes",
         MinimalDxf("0\nHATCH\n8\nL\n91\n2\n92\n1\n93\n3\n72\n2\n10\n0\n20\n0\n40\n1e308\n50\nnan\n51\n1e300\n73\n0\n"
                    "72\n3\n10\n0\n20\n0\n11\ninf\n21\n0\n40\n1e300\n50\n0\n51\n-1e300\n73\n1\n"
                    "72\n4\n94\n3\n73\n0\n74\n0\n95\n0\n96\n1\n10\n1\n20\n1\n97\n"
                    "92\n2\n72\n1\n73\n1\n93\n3\n10\n0\n20\n0\n42\n1e300\n10\n0\n20\n0\n42\nnan\n10\n1\n20\n1\n")},
        {"group code beyond range", "0\nSECTION\n2\nENTITIES\n99999999\nx\n0\nENDSEC\n0\nEOF\n"},
        {"section without end", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nL\n10\n0\n"},
        {"binary sentinel only", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22)},
        {"binary string without end", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exercise(c.dxf, "hostile.dxf");
    }
}

TEST(AutoCadBadInput, BlockExpansionIsBoundedForTheWholeDrawing)
{
    // B holds 400 points, A 400 inserts of B (about 160,000 entities placed), and the
    // drawing 200 inserts of A: 32 million in all. The inserts beyond the bound lose
    // their block, so opening stays quick.
    std::string dxf = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n";
    for (int i = 0; i < 400; ++i)
        dxf += "0\nPOINT\n10\n" + std::to_string(i) + "\n20\n0\n";
    dxf += "0\nENDBLK\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n";
    for (int i = 0; i < 400; ++i)
        dxf += "0\nINSERT\n2\nB\n10\n0\n20\n" + std::to_string(i) + "\n";
    dxf += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200; ++i)
        dxf += "0\nINSERT\n8\nL\n2\nA\n10\n" + std::to_string(i * 1000) + "\n20\n0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(WriteTemp("expansion.dxf", dxf)));
    const CMapLayer& l = src.Layers().back();
    ASSERT_EQ(200u, l.features.size());
    std::size_t placed = 0;
    for (const CFeatureEntry& f : l.features)
        if (static_cast<const CMapBlockRef&>(*f.object).GetBlock())
            ++placed;
    EXPECT_GT(placed, 50u);
    EXPECT_LT(placed, 120u);
    EXPECT_NE(nullptr, static_cast<const CMapBlockRef&>(*l.features.front().object).GetBlock());
    EXPECT_EQ(nullptr, static_cast<const CMapBlockRef&>(*l.features.back().object).GetBlock());
}

}  // namespace
