// The sample drawings written by ezdxf, read against the expectations that came with
// them (expected.json beside the drawings).
#include <gtest/gtest.h>
#include <span>

#include <cmath>

#include "readers/autocad/autocad_source.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

// The cast drops a fraction instead of rounding: 12.7 in the expectations would be compared as 12.
std::int32_t I(const Json& v)
{
    return static_cast<std::int32_t>(v.number);
}

void ExpectPoints(const Json& want, const std::vector<POINT>& got, const std::string& what)
{
    // The sizes must agree before the loop indexes both lists. A failed ASSERT returns from this
    // helper alone, so the caller carries on with its next part or entity.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(I(want[i][0]), got[i].x) << what << " point " << i;
        EXPECT_EQ(I(want[i][1]), got[i].y) << what << " point " << i;
    }
}

void ExpectParts(const Json& want, std::span<const POINT> points, std::span<const std::int32_t> counts,
                 const std::string& what)
{
    auto parts = PartsOf(points, counts);
    ASSERT_EQ(want.size(), parts.size()) << what;
    for (std::size_t p = 0; p < parts.size(); ++p)
        ExpectPoints(want[p], parts[p], what + " part " + std::to_string(p));
}

void ExpectObject(const Json& want, const CMapObject* got, const std::string& what)
{
    const std::string kind = want["object"].text;
    // The static_casts below rely on this check: on a mismatch the function returns before the
    // object is read as the wrong type.
    ASSERT_EQ(kind, KindOf(got)) << what;
    if (kind == "region") {
        const auto* r = static_cast<const CMapRegion*>(got);
        ExpectParts(want["rings"], r->Points(), r->PartCounts(), what);
    } else if (kind == "polyline") {
        const auto* l = static_cast<const CMapPolyline*>(got);
        // A single "points" list is wrapped into an array of one part, so ExpectParts also demands
        // that the polyline has exactly one part.
        if (want.Has("points"))
            ExpectParts(Json{Json::Array, false, 0, {}, {want["points"]}, {}}, l->Points(), l->PartCounts(), what);
        else
            ExpectParts(want["parts"], l->Points(), l->PartCounts(), what);
    } else if (kind == "ellipse") {
        const auto* e = static_cast<const CMapEllipse*>(got);
        EXPECT_EQ(I(want["centre"][0]), e->centerX) << what;
        EXPECT_EQ(I(want["centre"][1]), e->centerY) << what;
        // The expectations hold one radius, so both axes must equal it: the ellipse has to be a
        // circle.
        EXPECT_EQ(I(want["radius"]), e->radiusX) << what;
        EXPECT_EQ(I(want["radius"]), e->radiusY) << what;
    } else if (kind == "arc") {
        const auto* a = static_cast<const CMapArc*>(got);
        EXPECT_EQ(I(want["start_point"][0]), a->startX) << what;
        EXPECT_EQ(I(want["start_point"][1]), a->startY) << what;
        EXPECT_EQ(I(want["end_point"][0]), a->endX) << what;
        EXPECT_EQ(I(want["end_point"][1]), a->endY) << what;
        EXPECT_EQ(I(want["centre"][0]), a->centerX) << what;
        EXPECT_EQ(I(want["centre"][1]), a->centerY) << what;
        EXPECT_EQ(I(want["radius"]), a->radius) << what;
        // Angles are floating-point radians and get a small tolerance; the positions and radius
        // above are whole data units and must match exactly.
        EXPECT_NEAR(want["start_angle"].number, a->startAngle, 1e-9) << what;
        EXPECT_NEAR(want["end_angle"].number, a->endAngle, 1e-9) << what;
    } else if (kind == "text") {
        const auto* t = static_cast<const CMapText*>(got);
        EXPECT_EQ(I(want["anchor"][0]), t->x) << what;
        EXPECT_EQ(I(want["anchor"][1]), t->y) << what;
        EXPECT_EQ(I(want["height"]), t->height) << what;
        EXPECT_EQ(I(want["vAlign"]), t->font.vAlign) << what;
        EXPECT_EQ(I(want["hAlign"]), t->font.hAlign) << what;
        EXPECT_EQ(I(want["angle_tenths"]), t->font.angle) << what;
        EXPECT_EQ(want["text"].text, t->text) << what;
    } else if (kind == "group") {
        const auto* g = static_cast<const CMapGroup*>(got);
        // Children are matched by position. Each is compared by the same function, so a group
        // inside a group works too, and the label grows to something like "... child 1 child 0".
        ASSERT_EQ(want["children"].size(), g->children.size()) << what;
        for (std::size_t i = 0; i < g->children.size(); ++i)
            ExpectObject(want["children"][i], g->children[i].get(), what + " child " + std::to_string(i));
    }
}

class SampleDrawings : public ::testing::TestWithParam<std::size_t> {
protected:
    // The file is parsed on the first call and then shared by all the parameters. The static lives
    // until the program ends, so references into it stay valid throughout a test.
    static const Json& Expected()
    {
        static const Json j = ParseJson(ReadFile(FixturePath("expected.json")));
        return j;
    }
};

TEST_P(SampleDrawings, ReadAsExpected)
{
    const Json& f = Expected()["files"][GetParam()];
    const std::string file = f["file"].text;
    // The helpers' messages name only the entity; the trace adds the drawing to each failure.
    SCOPED_TRACE(file);
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath(file).string())) << src.FailureReason();
    EXPECT_TRUE(src.IsOpen());
    EXPECT_EQ(f["scale"].number, src.scale);
    EXPECT_EQ(f["header"]["$ANGDIR"].number, src.angleClockwise);
    EXPECT_EQ(f["header"]["$AUNITS"].number, src.angleUnits);

    const Json& layers = f["layers"];
    // Layers are compared by index below, so their order has to match as well as their number.
    ASSERT_EQ(layers.size(), src.Layers().size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const CMapLayer& l = src.Layers()[i];
        EXPECT_EQ(layers[i]["name"].text, l.name);
        EXPECT_EQ(layers[i]["visible"].boolean, l.visible != FALSE) << l.name;
        CAttrValue pen;
        ASSERT_TRUE(l.style.Get(AttrKey::PenColor, pen)) << l.name;
        // Colour 7 is the foreground colour, the others their RGB in the table.
        const int aci = I(layers[i]["color"]);
        EXPECT_EQ(aci == 7 ? kForegroundColor : static_cast<std::int32_t>(DwgColorRgb(aci)), pen.AsLong()) << l.name;
        // A null count means that the layer holds no features. Comparing totals also catches
        // surplus features, which the walk over the expected entities further down would never
        // reach.
        const Json& count = f["features_per_layer"][l.name];
        EXPECT_EQ(count.kind == Json::Null ? 0u : static_cast<std::size_t>(count.number), l.features.size()) << l.name;
    }

    // The expected entities in file order, without those merged into an earlier one,
    // are the features of their layers in order.
    std::map<std::string, std::size_t> next;
    for (const Json& e : f["entities"].items) {
        // A merged entity has no feature of its own. Skipping it before the layer's counter moves
        // keeps the later indexes in step.
        if (e.Has("merged_into"))
            continue;
        const std::string layerName = e["layer"].text;
        const CMapLayer* layer = nullptr;
        for (const CMapLayer& l : src.Layers())
            if (l.name == layerName)
                layer = &l;
        ASSERT_NE(nullptr, layer) << layerName;
        // A layer's counter starts at 0 when first looked up. Entities on layers A, B, A are
        // therefore checked against A's feature 0, B's feature 0 and A's feature 1.
        std::size_t at = next[layerName]++;
        ASSERT_LT(at, layer->features.size()) << layerName;
        const CFeatureEntry& feature = layer->features[at];
        // The handle identifies the entity within the drawing, so a failure can be traced back to
        // its record.
        const std::string what = e["handle"].text + " " + e["entity"].text;
        EXPECT_EQ(e["name"].text, feature.name) << what;
        ExpectObject(e, feature.object.get(), what);
    }
}

// The values are indexes into "files" of expected.json. A drawing added there is tested only once
// its index is listed here, and an index needs an entry there.
INSTANTIATE_TEST_SUITE_P(Expected, SampleDrawings, ::testing::Values(0u, 1u, 2u, 3u));

}  // namespace
