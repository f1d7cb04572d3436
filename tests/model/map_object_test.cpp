/*
 * Checks the drawable map objects: which style and primitive each sends to a surface, how they are
 * cloned, bounded and transformed, and how groups and block references pass this work on to their
 * content. The helpers build objects with finished bounds, and GeometricCases lets the shading and
 * cloning tests run over the same set of shapes. Transformations take a matrix and separate scale
 * and rotation parameters; the tests often make the two disagree so that the source of each result
 * is visible. Block references come last, as they combine groups, transformations and nesting.
 */
#include "model/map_object.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <typeinfo>

#include <gtest/gtest.h>

#include "fake_surface.h"
#include "tests/vertex_vectors.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Returns -999 for a missing key, a value that none of the expected colours has.
std::int32_t ColorOf(const CAttrList& l, std::uint16_t key)
{
    CAttrValue v;
    return l.Get(key, v) ? v.AsLong() : -999;
}

CAttrList ColorList(std::int32_t fill, std::int32_t pen)
{
    CAttrList l;
    l.SetColor(AttrKey::FillColor, fill);
    l.SetColor(AttrKey::PenColor, pen);
    return l;
}

CAttrList ShadeList(std::int32_t colour)
{
    CAttrList l;
    l.SetColor(AttrKey::ShadeColor, colour);
    return l;
}

// An empty parts list means that all points form one part. Bounds are computed last because they
// depend on the points.
template <class T>
std::unique_ptr<T> WithPoints(std::vector<POINT> pts, std::vector<std::int32_t> parts = {})
{
    auto o = std::make_unique<T>();
    o->AssignPoints(std::move(pts), std::move(parts));
    o->ComputeBounds();
    return o;
}

std::unique_ptr<CMapEllipse> Ellipse(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry)
{
    auto e = std::make_unique<CMapEllipse>();
    e->centerX = cx;
    e->centerY = cy;
    e->radiusX = rx;
    e->radiusY = ry;
    e->ComputeBounds();
    return e;
}

// The centre is left at its initial value, which the bounds tests expect to be the origin. The end
// points are cut to whole units: for r = 10 and an angle of pi/2, the cosine leaves a tiny
// remainder that becomes 0, giving (0, 10).
std::unique_ptr<CMapArc> Arc(std::int32_t r, double a0, double a1)
{
    auto a = std::make_unique<CMapArc>();
    a->radius = r;
    a->startAngle = a0;
    a->endAngle = a1;
    a->startX = TruncToInt32(std::cos(a0) * r);
    a->startY = TruncToInt32(std::sin(a0) * r);
    a->endX = TruncToInt32(std::cos(a1) * r);
    a->endY = TruncToInt32(std::sin(a1) * r);
    a->ComputeBounds();
    return a;
}

std::unique_ptr<CMapText> Text(std::int32_t x, std::int32_t y, std::int32_t height)
{
    auto t = std::make_unique<CMapText>();
    t->x = x;
    t->y = y;
    t->text = "Ohio";
    t->height = height;
    // The second value is the angle in tenths of a degree, so 100 is 10 degrees. The test of text
    // transformation relies on this angle, on the baseline alignment and on the height passed in.
    t->font = {0, 100, vaBaseline, haLeft, 0x0000FF, "Arial"};
    t->ComputeBounds();
    return t;
}

// One object of each geometric class, with the attribute key that shading replaces
// and the primitive it draws with.
struct GeometricCase {
    const char* name;
    // A factory rather than an object, because the tests change attributes and need a fresh object
    // for each run.
    std::function<std::unique_ptr<CMapObject>()> make;
    std::uint16_t shadeKey;
    const char* primitive;
};

std::vector<GeometricCase> GeometricCases()
{
    return {
        {"point", [] { return std::make_unique<CMapPoint>(5, 6); }, AttrKey::FillColor, "DrawCircle"},
        {"rect",
         [] {
             return std::make_unique<CMapRect>(RECT{0, 0, 10, 10});
         },
         AttrKey::FillColor, "DrawRectangle"},
        {"round rect",
         [] {
             return std::make_unique<CMapRoundRect>(RECT{0, 0, 10, 10}, 2, 3);
         },
         AttrKey::FillColor, "DrawRoundRect"},
        {"ellipse", [] { return Ellipse(0, 0, 5, 3); }, AttrKey::FillColor, "DrawEllipse"},
        {"arc", [] { return Arc(10, 0, kPi / 2); }, AttrKey::PenColor, "DrawArc"},
        {"polyline",
         [] {
             return WithPoints<CMapPolyline>({{0, 0}, {5, 5}});
         },
         AttrKey::PenColor, "DrawPolyline"},
        {"polyline parts",
         [] {
             return WithPoints<CMapPolyline>({{0, 0}, {5, 5}, {6, 6}, {7, 0}}, {2, 2});
         },
         AttrKey::PenColor, "DrawPolyPolyline"},
        {"region",
         [] {
             return WithPoints<CMapRegion>({{0, 0}, {5, 0}, {5, 5}});
         },
         AttrKey::FillColor, "DrawPolygon"},
        {"region parts",
         [] {
             return WithPoints<CMapRegion>({{0, 0}, {5, 0}, {5, 5}, {1, 1}, {2, 1}, {2, 2}}, {3, 3});
         },
         AttrKey::FillColor, "DrawPolyPolygon"},
    };
}

TEST(MapObjectDraw, ShadeColourReplacesFillOfAreasAndPenOfLines)
{
    for (const GeometricCase& c : GeometricCases()) {
        SCOPED_TRACE(c.name);
        auto o = c.make();
        o->SetAttrs(ColorList(0x111111, 0x222222));
        CFakeSurface s;
        const CAttrList shade = ShadeList(0x0000FF);
        o->Draw(s, &shade);
        ASSERT_EQ(s.Ops(), (std::vector<std::string>{"SelectStyle", c.primitive}));
        const CAttrList& used = s.calls[0].style;
        const bool area = c.shadeKey == AttrKey::FillColor;
        EXPECT_EQ(ColorOf(used, AttrKey::FillColor), area ? 0x0000FF : 0x111111);
        EXPECT_EQ(ColorOf(used, AttrKey::PenColor), area ? 0x222222 : 0x0000FF);
        // The shade colour takes the place of an existing entry. A count of 3 would mean that
        // ShadeColor itself had leaked into the style sent to the surface.
        EXPECT_EQ(used.Size(), 2u);
        EXPECT_EQ(ColorOf(o->attrs, c.shadeKey), area ? 0x111111 : 0x222222) << "own style unchanged";
    }
}

TEST(MapObjectDraw, WithoutShadeOrShadeColourTheOwnStyleIsUsed)
{
    CAttrList noShadeColour;
    // Has a fill but no ShadeColor. The fill must not reach the drawing, since only ShadeColor of
    // a shade list is used.
    noShadeColour.SetColor(AttrKey::FillColor, 0x00FF00);
    const CAttrList* shades[] = {nullptr, &noShadeColour};
    for (const GeometricCase& c : GeometricCases()) {
        for (const CAttrList* shade : shades) {
            SCOPED_TRACE(c.name);
            auto o = c.make();
            o->SetAttrs(ColorList(0x111111, 0x222222));
            CFakeSurface s;
            o->Draw(s, shade);
            ASSERT_FALSE(s.calls.empty());
            EXPECT_EQ(s.calls[0].style, o->attrs);
        }
    }
}

TEST(MapObjectDraw, EmptyStyleTakesTheSurfaceDefaultWithTheShadeColour)
{
    for (const GeometricCase& c : GeometricCases()) {
        SCOPED_TRACE(c.name);
        auto o = c.make();
        CFakeSurface s;
        // The object's own style is empty, so shading has to begin with these defaults. The colour
        // must go into a copy, or later objects drawn on the same surface would inherit it.
        s.defaultStyle = ColorList(0x333333, 0x444444);
        const CAttrList shade = ShadeList(0x00ABCD);
        o->Draw(s, &shade);
        ASSERT_FALSE(s.calls.empty());
        EXPECT_EQ(ColorOf(s.calls[0].style, c.shadeKey), 0x00ABCD);
        EXPECT_EQ(ColorOf(s.defaultStyle, c.shadeKey), c.shadeKey == AttrKey::FillColor ? 0x333333 : 0x444444)
            << "the default style itself is not changed";

        // Without a shade list the empty list goes to the surface as it is.
        CFakeSurface plain;
        o->Draw(plain, nullptr);
        EXPECT_TRUE(plain.calls[0].style.IsEmpty());
    }
}

TEST(MapObjectDraw, PrimitivesReceiveTheGeometry)
{
    CFakeSurface s;
    CMapPoint(5, 6).Draw(s, nullptr);
    EXPECT_EQ(s.Last("DrawCircle")->points, (std::vector<POINT>{{5, 6}, {3, 0}}));
    CMapRoundRect(RECT{1, 2, 30, 40}, 4, 5).Draw(s, nullptr);
    EXPECT_EQ(s.Last("DrawRoundRect")->points, (std::vector<POINT>{{1, 2}, {30, 40}}));
    EXPECT_EQ(s.Last("DrawRoundRect")->counts, (std::vector<std::int32_t>{4, 5}));
    Arc(10, 0, kPi / 2)->Draw(s, nullptr);
    // The first two points are the box of the full circle of radius 10, followed by the start at
    // angle 0, (10, 0), and the end at pi/2, (0, 10).
    EXPECT_EQ(s.Last("DrawArc")->points, (std::vector<POINT>{{-10, -10}, {10, 10}, {10, 0}, {0, 10}}));
    // The second part has a single point; the part counts must still arrive unchanged, with all
    // four points.
    WithPoints<CMapRegion>({{0, 0}, {5, 0}, {5, 5}, {1, 1}}, {3, 1})->Draw(s, nullptr);
    EXPECT_EQ(s.Last("DrawPolyPolygon")->counts, (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(s.Last("DrawPolyPolygon")->points.size(), 4u);
}

TEST(MapObjectDraw, TextsIgnoreStyleAndShadeAndNeedTheirFont)
{
    const CAttrList shade = ShadeList(0x0000FF);
    for (const bool accepted : {true, false}) {
        CFakeSurface s;
        // When the surface refuses a font, the selection is still recorded but no DrawText may
        // follow, as the text would appear in whatever font was selected before.
        s.fontsAccepted = accepted;
        auto t = Text(10, 20, 50);
        t->SetAttrs(ColorList(1, 2));
        t->Draw(s, &shade);
        CMapSymbolText sym;
        sym.x = 1;
        sym.y = 2;
        sym.text = "A";
        sym.Draw(s, &shade);
        const std::vector<std::string> expected =
            accepted ? std::vector<std::string>{"SelectScaledFont", "DrawText", "SelectSymbolFont", "DrawText"}
                     : std::vector<std::string>{"SelectScaledFont", "SelectSymbolFont"};
        EXPECT_EQ(s.Ops(), expected);
        // Text sets the face to "Arial", yet the recorded font call carries "Courier New". Passing
        // the object's own face name on would change this result.
        EXPECT_EQ(s.calls[0].text, "Courier New");
        if (accepted) {
            EXPECT_EQ(s.calls[1].points[0], (POINT{10, 20}));
            EXPECT_EQ(s.calls[1].text, "Ohio");
        }
    }
}

TEST(MapObject, CloneKeepsClassAndFields)
{
    std::vector<std::unique_ptr<CMapObject>> objects;
    for (const GeometricCase& c : GeometricCases())
        objects.push_back(c.make());
    objects.push_back(Text(1, 2, 3));
    auto tagged = std::make_unique<CMapTaggedText>();
    tagged->tagText = "TAG";
    tagged->tagWord = 7;
    objects.push_back(std::move(tagged));
    objects.push_back(std::make_unique<CMapSymbolText>());
    objects.push_back(std::make_unique<CMapGroup>());
    objects.push_back(std::make_unique<CMapBlockRef>());
    for (const auto& o : objects) {
        o->SetAttrs(ColorList(1, 2));
        const auto c = o->Clone();
        // Compares the dynamic types, so a class that inherited Clone from its base and came back
        // as that base would be caught, for instance a tagged text cloned as a plain one.
        EXPECT_EQ(typeid(*c), typeid(*o));
        EXPECT_EQ(c->GetBounds(), o->GetBounds());
        EXPECT_EQ(c->attrs, o->attrs);
        // Only regions count as areas here. Rectangles and ellipses do not, although shading
        // replaces their fill as well.
        EXPECT_EQ(c->IsArea(), typeid(*o) == typeid(CMapRegion));
    }
    // Counted from the end: block reference, group, symbol text, tagged text. Adding an object
    // after the tagged text shifts this index, and the reference cast below would then throw.
    const auto clone = objects[objects.size() - 4]->Clone();
    const auto& t = dynamic_cast<const CMapTaggedText&>(*clone);
    EXPECT_EQ(t.tagText, "TAG");
    EXPECT_EQ(t.tagWord, 7);
}

TEST(MapObject, ComputeBoundsFollowsTheGeometry)
{
    struct Case {
        const char* name;
        std::unique_ptr<CMapObject> object;
        RECT bounds;
    };
    // The ellipse shows the rule centre minus and plus radius: 10 - 3 = 7 and 20 + 4 = 24. In the
    // extreme case INT32_MAX + 10 and INT32_MIN - 10 do not fit 32 bits, so these sides stop at
    // the limits while the opposite sides are computed normally.
    Case cases[] = {
        {"point", std::make_unique<CMapPoint>(-4, 9), {-4, 9, -4, 9}},
        {"ellipse", Ellipse(10, 20, 3, 4), {7, 16, 13, 24}},
        {"arc is the whole circle", Arc(5, 0, 0.1), {-5, -5, 5, 5}},
        {"polyline", WithPoints<CMapPolyline>({{3, -1}, {-2, 8}, {0, 0}}), {-2, -1, 3, 8}},
        {"empty polyline", WithPoints<CMapPolyline>({}), kEmptyRect},
        {"empty region", WithPoints<CMapRegion>({}), kEmptyRect},
        {"text is its anchor", Text(7, 8, 1000), {7, 8, 7, 8}},
        {"extreme ellipse saturates",
         Ellipse(INT32_MAX, INT32_MIN, 10, 10),
         {INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 10}},
    };
    for (Case& c : cases) {
        c.object->ComputeBounds();
        EXPECT_EQ(c.object->GetBounds(), c.bounds) << c.name;
    }
    // A rectangle has no points to derive its bounds from, so recomputing must leave them as they
    // are.
    CMapRect rect(RECT{1, 2, 3, 4});
    rect.ComputeBounds();
    EXPECT_EQ(rect.GetBounds(), (RECT{1, 2, 3, 4}));
}

TEST(MapObjectTransformed, GeometryIsPlacedAndSizesScaled)
{
    const CMatrix3 m = CMatrix3::Translation(100, 0);
    // Matrix and parameters disagree on purpose: the matrix only moves, the parameters only scale.
    // Positions must follow the matrix and sizes the parameters, and a mix-up shows at once.
    const CTransformParams p{{0, 0}, 2.0, -3.0, 0.0};

    const auto pt = CMapPoint(1, 2).Transformed(m, p);
    EXPECT_EQ(pt->GetBounds(), (RECT{101, 2, 101, 2}));

    // Centre (5, 2) moves to (105, 2); size 10 x 4 becomes 20 x 12; rotation is ignored.
    const CTransformParams rotated{{0, 0}, 2.0, -3.0, 1.0};
    // The half sizes are 10 and 6, so the box runs from 105 - 10 to 105 + 10 and from 2 - 6 to 2 +
    // 6. The negative y scale counts by its magnitude.
    EXPECT_EQ(CMapRect(RECT{0, 0, 10, 4}).Transformed(m, rotated)->GetBounds(), (RECT{95, -4, 115, 8}));

    const auto rr = CMapRoundRect(RECT{0, 0, 10, 4}, 3, 5).Transformed(m, p);
    const auto& round = dynamic_cast<const CMapRoundRect&>(*rr);
    EXPECT_EQ(round.cornerWidth, 6);
    EXPECT_EQ(round.cornerHeight, -15) << "corner sizes keep their sign";

    const auto el = Ellipse(0, 0, 5, 7)->Transformed(m, p);
    const auto& e = dynamic_cast<const CMapEllipse&>(*el);
    EXPECT_EQ(e.radiusX, 10);
    // Unlike the corner sizes above, radii lose the sign of the scale: 7 * -3 gives 21. A negative
    // radius would turn the bounds inside out.
    EXPECT_EQ(e.radiusY, 21);
    EXPECT_EQ(e.GetBounds(), (RECT{90, -21, 110, 21}));

    const auto pl = WithPoints<CMapPolyline>({{0, 0}, {-5, 5}}, {2})->Transformed(m, p);
    const auto& line = dynamic_cast<const CMapPolyline&>(*pl);
    EXPECT_EQ(Vec(line.Points()), (std::vector<POINT>{{100, 0}, {95, 5}}));
    EXPECT_EQ(Vec(line.PartCounts()), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(line.GetBounds(), (RECT{95, 0, 100, 5}));

    // Truncation toward zero of mapped points.
    const auto rg = WithPoints<CMapRegion>({{1, -1}, {3, -3}})->Transformed(CMatrix3::Scale(0.5, 0.5), p);
    // The points map to (0.5, -0.5) and (1.5, -1.5). Rounding down instead of cutting would give
    // -1 and -2 for the y values.
    EXPECT_EQ(Vec(dynamic_cast<const CMapRegion&>(*rg).Points()), (std::vector<POINT>{{0, 0}, {1, -1}}));
}

TEST(MapObjectTransformed, ArcAnglesAreMirroredRotatedAndReduced)
{
    struct Case {
        const char* name;
        double scaleX, scaleY, rotation;
        double a0, a1;
        double expect0, expect1;
    };
    // Mirroring x maps an angle a to pi - a and mirroring y maps it to 2 pi - a; each also swaps
    // start and end to keep the arc's direction. For both mirrors, 0 and pi/2 become 3 pi/2 and 2
    // pi, then -pi and -pi/2. Whole turns are taken off only from 2 pi upwards, so negative angles
    // remain as they are.
    const Case cases[] = {
        {"mirror x swaps and reflects", -1, 1, 0, 0, kPi / 2, kPi / 2, kPi},
        {"mirror y", 1, -1, 0, kPi / 4, kPi / 2, 3 * kPi / 2, 7 * kPi / 4},
        {"both mirrors", -1, -1, 0, 0, kPi / 2, -kPi, -kPi / 2},
        {"rotation past 2 pi is reduced", 1, 1, 2 * kPi, 0.5, 1.0, 0.5, 1.0},
        {"negative angles stay", 1, 1, -kPi, 0, kPi / 2, -kPi, -kPi / 2},
        {"several turns", 1, 1, 6 * kPi, 0.25, 0.5, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        const auto t = Arc(10, c.a0, c.a1)->Transformed(CMatrix3::Identity(), {{0, 0}, c.scaleX, c.scaleY, c.rotation});
        const auto& a = dynamic_cast<const CMapArc&>(*t);
        EXPECT_NEAR(a.startAngle, c.expect0, 1e-9) << c.name;
        EXPECT_NEAR(a.endAngle, c.expect1, 1e-9) << c.name;
    }
}

TEST(MapObjectTransformed, ArcEndPointsFollowTheNewAngles)
{
    // The radius becomes 10 * 2 = 20, the magnitude of the x scale, while the y scale is 1. The
    // mirrored angles are pi/2 and pi, so the end points have to be computed anew from the centre
    // (100, 50) rather than mapped from the old ones.
    const auto t = Arc(10, 0, kPi / 2)->Transformed(CMatrix3::Translation(100, 50), {{0, 0}, -2, 1, 0});
    const auto& a = dynamic_cast<const CMapArc&>(*t);
    EXPECT_EQ(a.radius, 20);
    EXPECT_EQ(a.centerX, 100);
    EXPECT_EQ(a.centerY, 50);
    EXPECT_EQ((POINT{a.startX, a.startY}), (POINT{100, 70}));  // angle pi/2
    EXPECT_EQ((POINT{a.endX, a.endY}), (POINT{80, 50}));       // angle pi
    EXPECT_EQ(a.GetBounds(), (RECT{80, 30, 120, 70}));
}

TEST(MapObjectTransformed, HostileArcAnglesEndQuickly)
{
    // Taking 2 pi off 1e300 does not change it, because the step is far below the precision of a
    // double, and infinity never shrinks either. Reducing an angle by repeated subtraction would
    // not end for these values.
    const double huge[] = {1e300, INFINITY, NAN};
    for (const double h : huge) {
        const auto t = Arc(10, h, h)->Transformed(CMatrix3::Identity(), {});
        const auto& a = dynamic_cast<const CMapArc&>(*t);
        // Written as a negated comparison because every ordered comparison with NaN is false.
        // EXPECT_LT would fail for a NaN result, which is acceptable here.
        EXPECT_FALSE(a.startAngle >= 2 * kPi);
    }
}

TEST(MapObjectTransformed, TextsScaleHeightTurnAndMoveTheirAnchor)
{
    const CTransformParams p{{0, 0}, 1.0, -2.0, kPi / 2};
    const auto t = Text(1, 2, 10)->Transformed(CMatrix3::Translation(5, 5), p);
    const auto& text = dynamic_cast<const CMapText&>(*t);
    // Heights scale by the magnitude of the y scale, 10 * 2, so a mirrored text does not get a
    // negative height.
    EXPECT_EQ(text.height, 20);
    // The negative y scale mirrors it: its baseline at 10 degrees becomes -10, turned
    // to 80 (see TextsUnderMirroredPlacementsStayReadable).
    EXPECT_EQ(text.font.angle, -100 + 900);
    EXPECT_EQ(text.font.vAlign, vaTop);
    EXPECT_EQ((POINT{text.x, text.y}), (POINT{6, 7}));
    EXPECT_EQ(text.GetBounds(), (RECT{6, 7, 6, 7})) << "bounds follow the placed anchor";

    CMapTaggedText tagged;
    tagged.tagText = "T";
    const auto tt = tagged.Transformed(CMatrix3::Identity(), {});
    // A placed tagged text becomes a plain text and its tag is gone. The exact type is compared
    // because a cast to CMapText would accept a tagged text too.
    EXPECT_EQ(typeid(*tt), typeid(CMapText));

    CMapSymbolText sym;
    sym.pointSize = 12;
    sym.font.angle = 50;
    const auto st = sym.Transformed(CMatrix3::Translation(3, 4), {{0, 0}, 5, 5, -kPi});
    const auto& s = dynamic_cast<const CMapSymbolText&>(*st);
    EXPECT_EQ(s.pointSize, 12);
    // The rotation of -pi is added as -1800 tenths of a degree, and the sum of -1750 is not
    // brought back into a full turn. The point size ignores the scale of 5.
    EXPECT_EQ(s.font.angle, 50 - 1800);
    EXPECT_EQ(s.GetBounds(), (RECT{3, 4, 3, 4}));
}

TEST(MapObjectTransformed, TextsUnderMirroredPlacementsStayReadable)
{
    // A mirrored text would read backwards; it becomes the readable text filling the
    // same box. Its baseline's image running right to left: half a turn, left and right
    // alignment swapped. Running left to right: the same direction, hanging from the
    // baseline (top for baseline or bottom, bottom for top).
    struct Case {
        const char* what;
        double scaleX, scaleY, rotationDegrees;
        std::int32_t angle;
        std::int16_t hAlign, vAlign;
        std::int32_t wantAngle;
        std::int16_t wantH, wantV;
    };
    const Case cases[] = {
        // Across the y axis, the baseline at 0 runs along 180: turned to 0, right-aligned.
        {"across y", -1, 1, 0, 0, haLeft, vaBaseline, 0, haRight, vaBaseline},
        {"across y, right-aligned", -1, 1, 0, 0, haRight, vaTop, 0, haLeft, vaTop},
        {"across y, centred", -1, 1, 0, 0, haCenter, vaBaseline, 0, haCenter, vaBaseline},
        // Across the y axis and turned 60: 180 + 60 = 240, read along 60.
        {"across y, turned", -1, 1, 60, 0, haLeft, vaBaseline, 600, haRight, vaBaseline},
        // A text at 30 across the y axis: 150, read along -30.
        {"across y, text turned", -2, 2, 0, 300, haLeft, vaBaseline, -300, haRight, vaBaseline},
        // Across the x axis the baseline at 0 stays at 0: the text hangs from it.
        {"across x", 1, -1, 0, 0, haLeft, vaBaseline, 0, haLeft, vaTop},
        {"across x, bottom", 1, -1, 0, 0, haLeft, vaBottom, 0, haLeft, vaTop},
        {"across x, top", 1, -1, 0, 0, haRight, vaTop, 0, haRight, vaBottom},
        {"across x, middle", 1, -1, 0, 0, haLeft, vaMiddle, 0, haLeft, vaMiddle},
        // A text at 170 across the x axis: -170, read along 10.
        {"across x, text turned", 1, -1, 0, 1700, haLeft, vaBaseline, 100, haRight, vaBaseline},
        // Both scales negative is a half turn, no mirror.
        {"half turn", -1, -1, 0, 300, haLeft, vaBaseline, 300, haLeft, vaBaseline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Text(0, 0, 10);
        t->font.angle = c.angle;
        t->font.hAlign = c.hAlign;
        t->font.vAlign = c.vAlign;
        const CTransformParams p{{0, 0}, c.scaleX, c.scaleY, c.rotationDegrees * kPi / 180.0};
        // The matrix is the identity, so the mirroring is recognised from the signs of the two
        // scales alone.
        const auto placed = t->Transformed(CMatrix3::Identity(), p);
        const auto& text = dynamic_cast<const CMapText&>(*placed);
        EXPECT_EQ(c.wantAngle, text.font.angle);
        EXPECT_EQ(c.wantH, text.font.hAlign);
        EXPECT_EQ(c.wantV, text.font.vAlign);
    }
}

// ---- groups and regions

TEST(MapGroup, AddChildGrowsByTheChildsCurrentBounds)
{
    CMapGroup g;
    EXPECT_EQ(g.GetBounds(), kEmptyRect);
    auto p = std::make_unique<CMapPoint>(1, 1);
    p->x = 50;  // not recomputed: the group takes the bounds as they are
    g.AddChild(std::move(p));
    g.AddChild(nullptr);
    g.AddChild(std::make_unique<CMapRect>(RECT{-5, 0, 0, 3}));
    // Joins the point's stored bounds (1, 1, 1, 1) with the rectangle. The null child is kept in
    // the list but adds nothing.
    EXPECT_EQ(g.GetBounds(), (RECT{-5, 0, 1, 3}));
    EXPECT_EQ(g.children.size(), 3u);
    // Recomputes the children before joining them, so the point's new x of 50 counts now.
    g.ComputeBounds();
    EXPECT_EQ(g.GetBounds(), (RECT{-5, 0, 50, 3}));
}

TEST(MapGroup, CopiesAreDeepAndKeepNullChildren)
{
    CMapGroup g;
    g.AddChild(std::make_unique<CMapPoint>(1, 1));
    g.AddChild(nullptr);
    const auto c = g.Clone();
    auto& copy = dynamic_cast<CMapGroup&>(*c);
    ASSERT_EQ(copy.children.size(), 2u);
    EXPECT_EQ(copy.children[1], nullptr);
    ASSERT_NE(copy.children[0], nullptr);
    EXPECT_NE(copy.children[0].get(), g.children[0].get());

    CMapGroup other;
    other.AddChild(std::make_unique<CMapPoint>(9, 9));
    // Appending copies the other group's children behind the own ones, null entries included: 1 +
    // 2 gives 3, with the null at index 2.
    other.AppendGroup(g);
    EXPECT_EQ(other.children.size(), 3u);
    EXPECT_EQ(other.children[2], nullptr);
    EXPECT_EQ(other.GetBounds(), (RECT{1, 1, 9, 9}));
}

TEST(MapGroup, DrawTransformAndPickVisitEveryChild)
{
    CMapGroup g;
    g.AddChild(std::make_unique<CMapPoint>(1, 1));
    g.AddChild(nullptr);
    g.AddChild(WithPoints<CMapRegion>({{0, 0}, {4, 0}, {4, 4}}));
    CFakeSurface s;
    const CAttrList shade = ShadeList(5);
    g.Draw(s, &shade);
    EXPECT_EQ(s.Ops(), (std::vector<std::string>{"SelectStyle", "DrawCircle", "SelectStyle", "DrawPolygon"}));
    EXPECT_EQ(ColorOf(s.calls[2].style, AttrKey::FillColor), 5);

    const auto t = g.Transformed(CMatrix3::Translation(10, 0), {});
    const auto& moved = dynamic_cast<const CMapGroup&>(*t);
    // Differs from Clone, which keeps null children, so child indexes of a transformed group need
    // not match those of its source.
    EXPECT_EQ(moved.children.size(), 2u) << "null children are dropped";
    EXPECT_EQ(moved.GetBounds(), (RECT{10, 0, 14, 4}));

    // The box covers the point at (1, 1). The null child must be skipped here as in drawing.
    EXPECT_TRUE(g.HitTest({0, 0, 2, 2}));
    EXPECT_FALSE(g.HitTest({100, 100, 102, 102}));
}

TEST(MapRegion, AppendRegionJoinsPartsAndBounds)
{
    struct Case {
        const char* name;
        std::size_t ownPoints;
        std::vector<std::int32_t> ownParts;
        std::size_t otherPoints;
        std::vector<std::int32_t> otherParts;
        std::vector<std::int32_t> parts;
    };
    // An operand without a parts list enters the result as one part holding all its points. That
    // holds for an empty one as well, which is why parts of 0 points appear. Once any parts exist,
    // their sum has to equal the number of points: in the fourth case 3 + 1 + 3 = 7.
    const Case cases[] = {
        {"both single", 4, {}, 5, {}, {4, 5}},
        {"empty receiver", 0, {}, 3, {}, {0, 3}},
        {"both with parts", 4, {2, 2}, 4, {3, 1}, {2, 2, 3, 1}},
        {"other with parts", 3, {}, 4, {1, 3}, {3, 1, 3}},
        {"empty other", 2, {}, 0, {}, {2, 0}},
    };
    for (const Case& c : cases) {
        std::vector<POINT> a, b;
        // Own points lie on y = 0 and the others on x = 100, so the last point tells whether the
        // other region's points were put behind the own ones.
        for (std::size_t i = 0; i < c.ownPoints; ++i)
            a.push_back({static_cast<std::int32_t>(i), 0});
        for (std::size_t i = 0; i < c.otherPoints; ++i)
            b.push_back({100, static_cast<std::int32_t>(i)});
        auto r = WithPoints<CMapRegion>(a, c.ownParts);
        const auto o = WithPoints<CMapRegion>(b, c.otherParts);
        r->AppendRegion(*o);
        EXPECT_EQ(Vec(r->PartCounts()), c.parts) << c.name;
        EXPECT_EQ(r->Points().size(), c.ownPoints + c.otherPoints) << c.name;
        if (c.otherPoints > 0) {
            EXPECT_EQ(r->Points().back(), (POINT{100, static_cast<std::int32_t>(c.otherPoints - 1)})) << c.name;
        }
    }
    auto r = WithPoints<CMapRegion>({{0, 0}, {1, 1}});
    r->AppendRegion(*WithPoints<CMapRegion>({{-5, 3}, {2, 9}}));
    EXPECT_EQ(r->GetBounds(), (RECT{-5, 0, 2, 9}));
}

// ---- block references

struct BlockFixture {
    CMapBlock block;
    BlockFixture()
    {
        block.content = std::make_unique<CMapGroup>();
        block.content->AddChild(std::make_unique<CMapPoint>(1, 0));
        block.content->AddChild(WithPoints<CMapPolyline>({{0, 0}, {2, 1}}));
    }
};

TEST(MapBlockRef, TransformedPlacesTheBlockAndKeepsAttributeTexts)
{
    BlockFixture f;
    CMapBlockRef ref;
    ref.SetBlock(&f.block);
    ref.SetInsertionPoint({100, 200});
    ref.SetScaleRotation(2.0, 2.0, kPi / 2);
    ref.AddChild(Text(5, 5, 10));

    const auto t = ref.Transformed(CMatrix3::Identity(), {});
    EXPECT_EQ(typeid(*t), typeid(CMapGroup));
    const auto& g = dynamic_cast<const CMapGroup&>(*t);
    // The reference's own child comes first, followed by the two placed children of the block; the
    // casts below depend on this order.
    ASSERT_EQ(g.children.size(), 3u);
    const auto& text = dynamic_cast<const CMapText&>(*g.children[0]);
    EXPECT_EQ((POINT{text.x, text.y}), (POINT{5, 5})) << "attribute texts are not transformed";
    // (1, 0) scaled to (2, 0), turned a quarter to (0, 2), moved to (100, 202).
    const auto& p = dynamic_cast<const CMapPoint&>(*g.children[1]);
    EXPECT_EQ((POINT{p.x, p.y}), (POINT{100, 202}));
    const auto& line = dynamic_cast<const CMapPolyline&>(*g.children[2]);
    // The far end (2, 1) is scaled to (4, 2), turned a quarter to (-2, 4) and moved to (98, 204).
    // The block's origin lands on the insertion point itself.
    EXPECT_EQ(Vec(line.Points()), (std::vector<POINT>{{100, 200}, {98, 204}}));
    EXPECT_EQ(ref.GetInsertionPoint(), (POINT{100, 200}));
    EXPECT_EQ(ref.GetBlock(), &f.block);
}

TEST(MapBlockRef, NestedReferencesCompose)
{
    BlockFixture inner;
    CMapBlock outer;
    outer.content = std::make_unique<CMapGroup>();
    auto innerRef = std::make_unique<CMapBlockRef>();
    innerRef->SetBlock(&inner.block);
    innerRef->SetInsertionPoint({10, 0});
    innerRef->SetScaleRotation(3.0, 3.0, 0.0);
    outer.content->AddChild(std::move(innerRef));

    CMapBlockRef ref;
    ref.SetBlock(&outer);
    ref.SetInsertionPoint({1000, 0});
    ref.SetScaleRotation(2.0, 2.0, 0.0);
    const auto t = ref.Transformed(CMatrix3::Identity(), {});
    const auto& g = dynamic_cast<const CMapGroup&>(*t);
    // The inner reference is replaced by a group of its placed content, so the result mirrors the
    // nesting instead of one flat list.
    ASSERT_EQ(g.children.size(), 1u);
    const auto& nested = dynamic_cast<const CMapGroup&>(*g.children[0]);
    ASSERT_EQ(nested.children.size(), 2u);
    // Inner point (1, 0): inner scale 3 and offset 10, then outer scale 2 and offset 1000.
    const auto& p = dynamic_cast<const CMapPoint&>(*nested.children[0]);
    EXPECT_EQ((POINT{p.x, p.y}), (POINT{1000 + 2 * (10 + 3), 0}));
}

TEST(MapBlockRef, ABlockThatHoldsItselfEndsAtTheNestingLimit)
{
    CMapBlock self;
    self.content = std::make_unique<CMapGroup>();
    self.content->AddChild(std::make_unique<CMapPoint>(0, 0));
    auto loop = std::make_unique<CMapBlockRef>();
    loop->SetBlock(&self);
    // The content owns the reference, but the reference merely points back at the block.
    // Destruction therefore ends, although following the pointers would not.
    self.content->AddChild(std::move(loop));

    CMapBlockRef ref;
    ref.SetBlock(&self);
    CFakeSurface s;
    ref.Draw(s, nullptr);
    // Every level draws the block's point once, with a style and a circle, so the call count
    // equals twice the number of levels reached.
    EXPECT_EQ(s.calls.size(), 2u * CMapBlockRef::kMaxNesting);
    ref.ComputeBounds();
    // With neither offset nor scaling, the point stays at the origin on every level, so the box
    // does not depend on the depth.
    EXPECT_EQ(ref.GetBounds(), (RECT{0, 0, 0, 0}));
}

TEST(MapBlockRef, DrawUsesThePlacedContentWithTheShade)
{
    BlockFixture f;
    CMapBlockRef ref;
    ref.SetBlock(&f.block);
    ref.SetInsertionPoint({10, 10});
    CFakeSurface s;
    const CAttrList shade = ShadeList(0x00FF00);
    ref.Draw(s, &shade);
    EXPECT_EQ(s.Ops(), (std::vector<std::string>{"SelectStyle", "DrawCircle", "SelectStyle", "DrawPolyline"}));
    // No scale or rotation was set, so a new reference places its content at its own size: (1, 0)
    // plus (10, 10).
    EXPECT_EQ(s.calls[1].points[0], (POINT{11, 10}));
    EXPECT_EQ(ColorOf(s.calls[2].style, AttrKey::PenColor), 0x00FF00);

    CMapBlockRef empty;  // no block: only its own children
    CFakeSurface none;
    empty.Draw(none, nullptr);
    EXPECT_TRUE(none.calls.empty());
}

TEST(MapBlockRef, ComputeBoundsGrowsByThePlacedBlockBox)
{
    BlockFixture f;  // content box (0, 0, 2, 1)
    struct Case {
        const char* name;
        double sx, sy, rotation;
        RECT expected;
    };
    // Turned by 1 radian (cos 0.5403, sin 0.8415), the box scaled to (0, 0)-(6, 2) has
    // the corners (0, 0), (3.24, 5.05), (-1.68, 1.08) and (1.56, 6.13); mirrored
    // (-6, 0)-(0, 2): (0, 0), (-3.24, -5.05), (-1.68, 1.08) and (-4.92, -3.97). Moved to
    // (100, 50) and cut to whole units as placed points are.
    const Case cases[] = {
        {"scaled and moved", 3.0, 2.0, 0.0, {100, 50, 106, 52}},
        {"mirrored box stays normalised", -3.0, 2.0, 0.0, {94, 50, 100, 52}},
        {"turned", 3.0, 2.0, 1.0, {98, 50, 103, 56}},
        {"turned and mirrored", -3.0, 2.0, 1.0, {95, 44, 100, 51}},
        {"a quarter turn", 3.0, 2.0, kPi / 2, {98, 50, 100, 56}},
    };
    for (const Case& c : cases) {
        // A new reference for each case, because ComputeBounds joins the box to the bounds already
        // there and earlier cases would add up.
        CMapBlockRef ref;
        ref.SetBlock(&f.block);
        ref.SetInsertionPoint({100, 50});
        ref.SetScaleRotation(c.sx, c.sy, c.rotation);
        ref.ComputeBounds();  // grows the empty bounds of a new reference
        EXPECT_EQ(ref.GetBounds(), c.expected) << c.name;
    }
    CMapBlockRef missing;
    missing.SetBounds({1, 2, 3, 4});
    // Without a block there is nothing to join, and the bounds set by hand must survive rather
    // than be reset to empty.
    missing.ComputeBounds();
    EXPECT_EQ(missing.GetBounds(), (RECT{1, 2, 3, 4}));
}

TEST(MapBlockRef, IsNeverPickedThroughItsBlock)
{
    BlockFixture f;
    CMapBlockRef ref;
    ref.SetBlock(&f.block);
    ref.AddChild(Text(0, 0, 10));
    // The box covers the block's point at (1, 0) and the reference's own text at (0, 0), yet
    // neither makes it a hit. This overrides the rule of plain groups, where a child can be
    // picked.
    EXPECT_FALSE(ref.HitTest({-100, -100, 100, 100}));
}

}  // namespace
