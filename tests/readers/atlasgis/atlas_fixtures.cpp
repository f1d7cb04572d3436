/*
 * Describes four small AtlasGIS file sets in code and gives the paths of their committed files.
 * Each description holds a plan of layers and features, and two of them also the text of a
 * settings file. Tests use the plan for what to expect, such as the number of records, while they
 * open the files on disk, so the two must be kept in step. The base name ties them together: it
 * selects a fixture by name and is also the stem of its file names.
 */
#include "tests/readers/atlasgis/atlas_fixtures.h"

#include <stdexcept>

namespace atlas_test {
namespace {

CoordSysSpec TransverseMercator(std::string projection)
{
    CoordSysSpec cs;
    cs.projection = std::move(projection);
    cs.unit = "METER";
    cs.at40 = -93.0;  // central meridian of TM
    // Differs from at40, so a reader that took this for the central meridian would be 3 degrees
    // out.
    cs.originLongitude = -90.0;
    cs.originLatitude = 0.0;
    cs.falseEasting = 500000.0;
    cs.falseNorthing = 0.0;
    cs.scaleFactor = 0.9996;
    cs.scale = 1.0;
    return cs;
}

// Serves lines as well as regions: "Nile" below is made with it. The kind comes from the layer
// entry that the index points to, not from the feature.
FeatureSpec Region(uint8_t layer, std::string name, std::vector<uint8_t> geometry, uint8_t flags = 0)
{
    FeatureSpec f;
    f.layer = layer;
    f.name = std::move(name);
    f.geometry = std::move(geometry);
    f.flags = flags;
    return f;
}

// Stores no geometry block, only the bounds and the kTwoPoint flag. "Ferry" and "Canal" have the
// same bounds and differ only in the swap flag, so a reader that ignored the flag would give them
// the same line.
FeatureSpec TwoPoint(uint8_t layer, std::string name, std::array<int32_t, 4> bounds, uint8_t flags)
{
    FeatureSpec f;
    f.layer = layer;
    f.name = std::move(name);
    f.bounds = bounds;
    f.flags = static_cast<uint8_t>(kTwoPoint | flags);
    return f;
}

FeatureSpec Point(uint8_t layer, std::string name, int32_t x, int32_t y)
{
    FeatureSpec f;
    f.layer = layer;
    f.name = std::move(name);
    f.pointX = x;
    f.pointY = y;
    return f;
}

Fixture States()
{
    Fixture fx;
    fx.base = "states";
    FileSetPlan& s = fx.plan;
    // Turns on the dropping of a leading digit from layer names. It goes only when it equals the
    // entry's kind: "1Rivers" of kind 1 becomes "Rivers", but "1Lakes" of kind 0 keeps its digit.
    s.kindDigitFixup = true;
    s.coordSys = TransverseMercator("TM");
    s.extent = {0, 0, 300, 300};
    // Features name their layer by its position in this list, so a new entry belongs at the end.
    // The two last numbers count all features and the deleted ones: "0States" has three, of which
    // "Gone" is deleted.
    s.layers = {
        {"0States", 0, 3, 1},  // the kind digit is dropped: "States"
        {"1Rivers", 1, 4, 0},  // "Rivers"
        {"2Cities", 2, 2, 0},  // "Cities"
        {"Old", 0, 5, 5},      // fully deleted: no layer
        {"1Lakes", 0, 1, 0},   // digit is not the kind (0): kept as written
    };
    // Left open, without repeating the first corner; the reader adds the closing point itself.
    const std::vector<Vertex> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The first name is split into two literals because a hex escape takes in all hex digits that
    // follow. Written in one piece, "\x04A" would be the single character 0x4A, "J", and the text
    // would read "01Jlabama" with no separator between code and name.
    s.features = {
        Region(0,
               std::string("01\x04"
                           "Alabama"),
               OnePart(square)),
        Region(0, "Gone", OnePart(square), kDeleted),
        Region(0, "Texas", MultiPart({{{200, 0}, {300, 0}, {300, 100}}, {{220, 20}, {260, 20}, {240, 60}}})),
        Region(1, "Nile", MultiPart({{{0, 200}, {50, 250}, {100, 200}}, {{0, 300}, {100, 300}}})),
        TwoPoint(1, "Ferry", {10, 20, 30, 40}, kSwapX),
        TwoPoint(1, "Canal", {10, 20, 30, 40}, kSwapY),
        TwoPoint(1, "Dyke", {1, 2, 3, 4}, 0),
        Point(2, "Springfield", 150, 150),
        Point(2, "", 160, 170),
        Region(4, "Lake Ohrid", OnePart({{10, 10}, {20, 10}, {15, 18}})),
        Region(3, "Ruin", OnePart(square), kDeleted),
    };
    // Mixes what a reader of settings must cope with: blocks it has no use for, nested several
    // deep; a layer the set does not have; "RIVERS" for "Rivers"; colours in both cases; values
    // one to a line or many; and a layer without ObjAttr. Lines end in CR LF here, while the
    // counties fixture uses LF alone.
    fx.settings = "TokVfy 4.0\r\n"
                  "Display {\r\n"
                  "  Window { 1 2 3 }\r\n"
                  "}\r\n"
                  "LyrSett {\r\n"
                  "  Legend {\r\n"
                  "    Title \"Population\"\r\n"
                  "  }\r\n"
                  "  Layer {\r\n"
                  "    LyrName States\r\n"
                  "    LyrType Region\r\n"
                  "    Extra {\r\n"
                  "      Nested { Deep { 1 } }\r\n"
                  "    }\r\n"
                  "    ObjAttr {\r\n"
                  "      5\r\n"
                  "      2\r\n"
                  "      27\r\n"
                  "      0\r\n"
                  "      RGB255000000\r\n"
                  "      rgb000255000\r\n"
                  "      8\r\n"
                  "      0\r\n"
                  "      0 0 0 0\r\n"
                  "    }\r\n"
                  "  }\r\n"
                  "  Layer {\r\n"
                  "    LyrName Nowhere\r\n"
                  "    LyrType Region\r\n"
                  "    ObjAttr {\r\n"
                  "      1 1 1 1 1 1 1 1 1 1 1 1\r\n"
                  "    }\r\n"
                  "  }\r\n"
                  "  Layer {\r\n"
                  "    LyrName RIVERS\r\n"
                  "    LyrType Line\r\n"
                  "    ObjAttr {\r\n"
                  "      RGB000000255\r\n"
                  "      4\r\n"
                  "      41\r\n"
                  "      0\r\n"
                  "      0 0 0 0 0 0 0 0\r\n"
                  "    }\r\n"
                  "  }\r\n"
                  "  Layer {\r\n"
                  "    LyrName 1Lakes\r\n"
                  "    LyrType Region\r\n"
                  "  }\r\n"
                  "  Layer {\r\n"
                  "    LyrName Cities\r\n"
                  "    LyrType Point\r\n"
                  "    ObjAttr {\r\n"
                  "      0 0 0 0 0 0 0 0\r\n"
                  "      23\r\n"
                  "      0\r\n"
                  "      65\r\n"
                  "      168\r\n"
                  "    }\r\n"
                  "  }\r\n"
                  "}\r\n";
    return fx;
}

Fixture Counties()
{
    Fixture fx;
    fx.base = "counties";
    FileSetPlan& s = fx.plan;
    s.coordSys = TransverseMercator("TM");
    // Lies clear of the states fixture, whose extent ends at 300, and the two counties touch only
    // at (500, 100).
    s.extent = {400, 0, 600, 200};
    s.layers = {{"Counties", 0, 2, 0}};
    s.features = {
        Region(0, "Adams", OnePart({{400, 0}, {500, 0}, {500, 100}, {400, 100}})),
        Region(0, "Brown", OnePart({{500, 100}, {600, 100}, {600, 200}, {500, 200}})),
    };
    fx.settings = "TokVfy 3\n"
                  "LyrSett {\n"
                  "  Layer {\n"
                  "    LyrName Counties\n"
                  "    LyrType Region\n"
                  "    ObjAttr {\n"
                  "      1 1 14 0 1 1 1 0 0 0 0 0\n"
                  "    }\n"
                  "  }\n"
                  "}\n";
    return fx;
}

Fixture World()
{
    Fixture fx;
    fx.base = "world";
    FileSetPlan& s = fx.plan;
    // The projection name is in lower case here and in capitals in the other fixtures. This set
    // has no settings, so it has no .lay file.
    s.coordSys = TransverseMercator("tm");
    s.extent = {-1000, -1000, 1000, 1000};
    s.layers = {{"Capitals", 2, 1, 0}};
    s.features = {Point(0, "Paris", 10, 480)};
    return fx;
}

Fixture UnknownKind()
{
    Fixture fx;
    fx.base = "unknown_kind";
    FileSetPlan& s = fx.plan;
    s.coordSys = TransverseMercator("TM");
    s.extent = {-500, -500, -400, -400};
    // Kind 7 is none of the kinds 0, 1 and 2 that the other fixtures use for regions, lines and
    // points. A normal layer stands beside it, so a test can see that the unknown one does not
    // spoil the rest.
    s.layers = {{"Parcels", 0, 1, 0}, {"Labels", 7, 1, 0}};
    s.features = {
        Region(0, "Lot 1", OnePart({{-500, -500}, {-400, -500}, {-400, -400}})),
        Point(1, "Label", -450, -450),
    };
    return fx;
}

}  // namespace

// Builds everything anew on each call, so a caller may change its copy freely.
std::vector<Fixture> AllFixtures()
{
    return {States(), Counties(), World(), UnknownKind()};
}

Fixture FixtureNamed(const std::string& base)
{
    // The loop keeps the temporary vector alive, and the match is returned by value, so nothing
    // refers to the vector afterwards. An unknown name throws, because an empty fixture would let
    // a mistyped test pass.
    for (Fixture& fx : AllFixtures()) {
        if (fx.base == base)
            return fx;
    }
    throw std::invalid_argument("no fixture " + base);
}

std::filesystem::path FixtureDir()
{
    // The root comes from a macro set at compile time, not from the working directory.
    return std::filesystem::path(TINTARA_SOURCE_DIR) / "tests/fixtures/atlasgis";
}

// The extension includes its dot, as in ".agf".
std::filesystem::path FixturePath(const std::string& base, const std::string& extension)
{
    return FixtureDir() / (base + extension);
}

}  // namespace atlas_test
