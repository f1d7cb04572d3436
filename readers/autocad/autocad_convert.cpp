// The entity converter of the AutoCAD drawing source: entity conversion by type,
// polylines (regions, runs and bulge arcs, polyface outlines from
// model/polyface_outline), hatches as regions of their loops, inserts with their
// attributes.
#include <cmath>
#include <numbers>

#include "model/nocase.h"
#include "readers/autocad/autocad_source_priv.h"

using autocad_priv::Abs16;
using autocad_priv::TextFields;
using autocad_priv::TypeOf;

namespace {

constexpr double kPi = std::numbers::pi;

// Both types belong to the run of records behind a polyline. Polyline tells faces from positions
// by the flags, not by the type.
bool IsVertexType(std::uint8_t t)
{
    return t == DwgType::Vertex || t == DwgType::PolyfaceVertex;
}

// Attribute flags: 1 invisible, 2 constant. AutoCAD shows an insert's attributes
// unless they are invisible; of a block's attribute definitions it shows only the
// constant ones (no attribute carries their value), since the values of the others
// come with each insert's own attributes.
bool ShownAttribute(std::uint8_t flags)
{
    return (flags & 1) == 0;
}
bool ShownDefinition(std::uint8_t flags)
{
    return (flags & 1) == 0 && (flags & 2) != 0;
}

// The entries are positional: height, value, rotation, horizontal and vertical justification,
// alignment point. Text reads them through the members of the same meaning, so the three tables
// must keep one order.
constexpr TextFields kTextFields{DwgField::TextHeight, DwgField::TextValue, DwgField::TextRotation,
                                 DwgField::TextHJust,  DwgField::TextVJust, DwgField::TextAlign};
constexpr TextFields kAttribFields{DwgField::AttribHeight, DwgField::AttribValue, DwgField::AttribRotation,
                                   DwgField::AttribHJust,  DwgField::AttribVJust, DwgField::AttribAlign};
constexpr TextFields kAttdefFields{DwgField::AttdefHeight, DwgField::AttdefDefault, DwgField::AttdefRotation,
                                   DwgField::AttdefHJust,  DwgField::AttdefVJust,   DwgField::AttdefAlign};

}  // namespace

// Works out the colour index an entity is drawn in. Colour 0 inside a block takes the block's
// colour together with the block's layer, and 256 then takes the colour of that layer. For
// example, an entity of colour 0 in a block of colour 256 on layer 3, whose record holds -5, comes
// out as 5. Outside a block, 0 stays 0.
int CAutoCadSource::Converter::ResolveColor(const DwgEntityRecord& r) const
{
    int c = r.Get<std::int16_t>(DwgField::Color);
    std::size_t layer = r.Get<std::uint16_t>(DwgField::Layer);
    // This comes before the test for 256, because the block's own colour may be 256 and must then
    // be looked up on the block's layer, not the entity's.
    if (block_ && c == 0) {
        c = block_->color;
        layer = block_->layer;
    }
    // A layer index past the table leaves the 256 in place, which PenFill answers with an empty
    // style. A layer that is off holds its colour negated, hence the absolute value.
    if (c == 256 && layer < src_.layerRecords.size())
        c = Abs16(src_.layerRecords[layer].Get<std::int16_t>(DwgLayerField::Color));
    return c;
}

// An index outside 0 to 255 gives an empty list, so a caller can test IsEmpty to learn that no
// colour was resolved.
CAttrList CAutoCadSource::Converter::PenFill(int c, bool fill)
{
    CAttrList a;
    if (c < 0 || c > 255)
        return a;
    const std::int32_t rgb = DwgStyleColor(c);
    a.SetColor(AttrKey::PenColor, rgb);
    if (fill)
        a.SetColor(AttrKey::FillColor, rgb);
    return a;
}

// Shared by texts, attributes and attribute definitions, which hold the same values in different
// fields; f says which to read. The anchor is settled first in drawing units and then converted,
// and the justification codes become font alignments that match that anchor.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Text(const DwgEntityRecord& r, const TextFields& f, int color,
                                                            bool tagged) const
{
    const double h = r.Get<double>(f.height);
    const double rot = r.Get<double>(f.rotation);
    const int hj = r.Get<std::uint8_t>(f.hjust);
    const int vj = r.Get<std::uint8_t>(f.vjust);
    DwgPoint3 anchor = r.GetPoint(DwgField::Point);
    // Codes 3 and 5 count here just with a vertical code of 0. With another vertical code the text
    // falls to the next branch and is anchored at its alignment point.
    if ((hj == 3 || hj == 5) && vj == 0) {
        // Aligned and fitted texts run along the baseline from the insertion point to
        // the alignment point: centred, they are anchored halfway between the two.
        const DwgPoint3 end = r.GetPoint(f.align);
        anchor.x = 0.5 * (anchor.x + end.x);
        anchor.y = 0.5 * (anchor.y + end.y);
    } else if (hj != 0 || vj != 0) {
        anchor = r.GetPoint(f.align);
        // The shift is half the text height at right angles to the baseline, so it holds for
        // rotated text too. With height 10 and rotation 0 the anchor drops by 5 in y; at a quarter
        // turn it moves by 5 in x instead.
        if (hj == 4 || vj == 2) {
            // The middle of the text: move down to its baseline.
            anchor.x += 0.5 * h * std::sin(rot);
            anchor.y -= 0.5 * h * std::cos(rot);
        }
    }
    std::unique_ptr<CMapText> t;
    if (tagged)
        t = std::make_unique<CMapTaggedText>();
    else
        t = std::make_unique<CMapText>();
    const POINT p = Pt(anchor);
    t->x = p.x;
    t->y = p.y;
    t->text = r.GetText(f.value);
    CFontSpec& font = t->font;
    font.height = 0;
    // Indexed by the justification codes. Vertical code 2 maps to the baseline because the anchor
    // has already been moved down to it; a middle alignment would shift the text twice. Codes past
    // the tables fall back to baseline and left.
    static constexpr std::int16_t kVAlign[4] = {vaBaseline, vaBottom, vaBaseline, vaTop};
    static constexpr std::int16_t kHAlign[6] = {haLeft, haCenter, haRight, haCenter, haCenter, haCenter};
    font.vAlign = vj < 4 ? kVAlign[vj] : std::int16_t{vaBaseline};
    font.hAlign = hj < 6 ? kHAlign[hj] : std::int16_t{haLeft};
    // Horizontal code 4 has had the same move to the baseline whatever its vertical code, so it
    // overrides the table: with vertical code 3 the table alone would give top.
    if (hj == 4)
        font.vAlign = vaBaseline;
    // The rotation is in radians and the font's angle in tenths of a degree, so pi / 2 becomes
    // 900.
    font.angle = TruncToInt32(rot / kPi * 1800.0);
    // The high byte 0x02 is the PALETTERGB form of a Windows colour value. Index 7 takes the
    // foreground colour, as in DwgStyleColor.
    font.color = color == 7 ? static_cast<std::uint32_t>(kForegroundColor) : DwgColorRgb(color) | 0x02000000u;
    font.faceName.clear();
    // The size is kept here in map units, while the font's own height stays 0.
    t->height = DwgRound(src_.scale * h * 1.33);
    t->ComputeBounds();
    return t;
}

// An attribute or attribute definition: its text with its tag and flags.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::TaggedText(const DwgEntityRecord& r, const TextFields& f,
                                                                  DwgTextField tag, DwgRecordField<std::uint8_t> flags,
                                                                  int color) const
{
    // Passing true makes Text create a CMapTaggedText, which the cast below depends on.
    auto t = Text(r, f, color, true);
    auto* tagged = static_cast<CMapTaggedText*>(t.get());
    tagged->tagText = r.GetText(tag);
    tagged->tagWord = r.Get(flags);
    return t;
}

// SOLID and TRACE are outlined through corners 1, 2, 4, 3 (the order in which AutoCAD
// fills them); 3DFACE through 1, 2, 3, 4. Corner 1 is left out when it equals corner 2,
// corner 4 when it equals corner 3, and the outline closes unless it already ends
// where it starts.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Corners(const DwgEntityRecord& r, int color,
                                                               std::uint8_t type) const
{
    const POINT c1 = Pt(r.GetPoint(DwgField::Corner1));
    const POINT c2 = Pt(r.GetPoint(DwgField::Corner2));
    const POINT c3 = Pt(r.GetPoint(DwgField::Corner3));
    const POINT c4 = Pt(r.GetPoint(DwgField::Corner4));
    // Corners are compared after conversion to whole map units, so two that fall on the same unit
    // count as one even if the drawing holds slightly different values.
    auto same = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
    std::vector<POINT> pts;
    pts.reserve(5);
    const bool keep1 = !same(c1, c2);
    const bool keep4 = !same(c4, c3);
    if (keep1)
        pts.push_back(c1);
    // Corner 2 goes in unconditionally, so the list has a front and a back for the closing test. A
    // triangle given with corner 4 equal to corner 3 comes out as 1, 2, 3, 1.
    pts.push_back(c2);
    if (type == DwgType::Face3D) {
        pts.push_back(c3);
        if (keep4)
            pts.push_back(c4);
    } else {
        if (keep4)
            pts.push_back(c4);
        pts.push_back(c3);
    }
    if (!same(pts.front(), pts.back()))
        pts.push_back(pts.front());
    // TRACE becomes a line in the pen colour; the other two types become a filled region.
    if (type == DwgType::Trace) {
        auto line = std::make_unique<CMapPolyline>();
        line->AssignPoints(std::move(pts));
        line->SetAttrs(PenFill(color, false));
        line->ComputeBounds();
        return line;
    }
    auto region = std::make_unique<CMapRegion>();
    region->AssignPoints(std::move(pts));
    region->SetAttrs(PenFill(color, true));
    region->ComputeBounds();
    return region;
}

// Arc angles are stored counterclockwise whatever $ANGDIR says ($ANGDIR governs only how
// angles are entered and shown), so they are taken as they stand.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Arc(const DwgEntityRecord& r, int color) const
{
    const DwgPoint3 c = r.GetPoint(DwgField::Point);
    const double radius = r.Get<double>(DwgField::Radius);
    const double a0 = r.Get<double>(DwgField::ArcStart);
    const double a1 = r.Get<double>(DwgField::ArcEnd);
    auto arc = std::make_unique<CMapArc>();
    // The angles are in radians. Centre (10, 0), radius 5 and a start angle of 0 give the start
    // point (15, 0) before conversion.
    const POINT s = Pt(c.x + radius * std::cos(a0), c.y + radius * std::sin(a0));
    const POINT e = Pt(c.x + radius * std::cos(a1), c.y + radius * std::sin(a1));
    const POINT cp = Pt(c);
    arc->startX = s.x, arc->startY = s.y;
    arc->endX = e.x, arc->endY = e.y;
    arc->centerX = cp.x, arc->centerY = cp.y;
    arc->radius = Len(radius);
    arc->startAngle = a0;
    arc->endAngle = a1;
    arc->SetAttrs(PenFill(color, false));
    arc->ComputeBounds();
    return arc;
}

// Builds the reference to the block and, where the record says that attributes follow, reads them
// from the shared walk. Taking them here keeps the caller from meeting them as entities of their
// own, and leaves the NAME value for ReadModelSpace to ask for after Convert.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Insert(const DwgEntityRecord& r, int color)
{
    auto ref = std::make_unique<CMapBlockRef>();
    const std::int32_t index = r.Get<std::int32_t>(DwgField::InsertBlock);
    // An index outside the table leaves the reference without a block. ReadBlocks creates the
    // whole table before it converts anything, so the pointer exists even for a block that is not
    // filled yet.
    if (index >= 0 && static_cast<std::size_t>(index) < src_.blocks.size())
        ref->SetBlock(src_.blocks[static_cast<std::size_t>(index)].get());
    ref->SetInsertionPoint(Pt(r.GetPoint(DwgField::Point)));
    ref->SetScaleRotation(r.Get<double>(DwgField::InsertScaleX), r.Get<double>(DwgField::InsertScaleY),
                          r.Get<double>(DwgField::InsertRotation));
    // Spacings are lengths in the drawing and need the map scale; the scale factors above are
    // plain ratios and do not.
    ref->SetArray(r.Get<std::int16_t>(DwgField::InsertColumns), r.Get<std::int16_t>(DwgField::InsertRows),
                  src_.scale * r.Get<double>(DwgField::InsertColumnSpacing),
                  src_.scale * r.Get<double>(DwgField::InsertRowSpacing));
    ref->SetAttrs(PenFill(color, true));
    if (r.Get<std::int16_t>(DwgField::InsertAttribs) != 0) {
        DwgEntityRecord a;
        while (walk_.NextInRun(a, [](std::uint8_t t) { return t == DwgType::Attribute; })) {
            // The NAME attribute names the insert, shown or not: it is data.
            if (attributeName_.empty() && EqualNoCase(a.GetText(DwgField::AttribTag), "NAME"))
                attributeName_ = a.GetText(DwgField::AttribValue);
            if (!ShownAttribute(a.Get<std::uint8_t>(DwgField::AttribFlags)))
                continue;
            // The colour is resolved from the attribute's own record, so it may differ from the
            // insert's.
            ref->AddChild(TaggedText(a, kAttribFields, DwgField::AttribTag, DwgField::AttribFlags, ResolveColor(a)));
        }
    }
    ref->ComputeBounds();
    return ref;
}

// Turns a bulged segment into an arc. The bulge is the tangent of a quarter of the included angle,
// negative for a clockwise arc. From (0, 0) to (2, 0) with bulge 1, theta is pi, the chord 2, the
// radius 1, phi 0 and the centre (1, 0); the arc starts at angle pi and ends at 2 pi, which is
// wrapped to 0.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::BulgeArc(const Vertex& a, const Vertex& b) const
{
    const double bulge = a.bulge;
    DwgPoint3 p0 = a.p, p1 = b.p;
    // Swapping the ends of a clockwise arc makes it a counterclockwise one over the same points,
    // so the rest handles a single direction.
    if (bulge < 0)
        std::swap(p0, p1);
    const double theta = 4.0 * std::atan(std::fabs(bulge));
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // The chord equals 2 r sin(theta / 2), which gives the radius. The test for zero avoids a
    // division by zero when the bulge is so small that the sine vanishes.
    const double half = std::sin(theta / 2.0);
    const double r = half != 0.0 ? (d / 2.0) / half : 0.0;
    // The two ends and the centre form an isosceles triangle with the base angle (pi - theta) / 2,
    // measured from the chord. Beyond a half circle that angle turns negative and puts the centre
    // on the other side of the chord.
    const double phi = std::atan2(dy, dx) + (kPi - theta) / 2.0;
    const double cx = p0.x + r * std::cos(phi), cy = p0.y + r * std::sin(phi);
    auto arc = std::make_unique<CMapArc>();
    const POINT s = Pt(p0), e = Pt(p1), c = Pt(cx, cy);
    arc->startX = s.x, arc->startY = s.y;
    arc->endX = e.x, arc->endY = e.y;
    arc->centerX = c.x, arc->centerY = c.y;
    arc->radius = Len(r);
    arc->startAngle = std::atan2(p0.y - cy, p0.x - cx);
    double end = arc->startAngle + theta;
    // The start lies between -pi and pi and theta is at most 2 pi, so one turn is enough; the
    // counter merely bounds the loop. The start is not wrapped and may be negative.
    for (int k = 0; k < 4 && end >= 2.0 * kPi; ++k)
        end -= 2.0 * kPi;
    arc->endAngle = end;
    arc->ComputeBounds();
    return arc;
}

// An open (or unnamed closed) polyline: straight runs as one polyline of parts, each
// bulged segment as an arc.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Runs(const CAttrList& style)
{
    auto line = std::make_unique<CMapPolyline>();
    std::vector<POINT> points;
    std::vector<std::int32_t> parts;
    points.reserve(plain_.size());
    std::vector<std::unique_ptr<CMapObject>> arcs;
    std::size_t runStart = 0;
    // Closes the run that began at runStart. A run of one point draws nothing and is taken out
    // again, so the counts in parts still add up to the size of points.
    auto endRun = [&]() {
        const std::size_t len = points.size() - runStart;
        if (len == 1)
            points.pop_back();
        else if (len >= 2)
            parts.push_back(static_cast<std::int32_t>(len));
        runStart = points.size();
    };
    const std::size_t n = plain_.size();
    // A bulge belongs to the segment that starts at its vertex, so that vertex ends a straight run
    // and the next one begins another. With vertices A, B, C, D and a bulge on B, points holds A,
    // B, C, D, parts holds 2 and 2, and one arc runs from B to C.
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& v = plain_[i];
        // While the list is empty no straight run leads up to a bulged vertex, so its point would
        // just be taken out again by endRun.
        if (!(points.empty() && v.bulge != 0.0))
            points.push_back(Pt(v.p));
        if (v.bulge != 0.0 && i + 1 < n) {
            endRun();
            arcs.push_back(BulgeArc(v, plain_[i + 1]));
        }
    }
    endRun();
    // An empty list of parts stands for a single part, here and in the other outlines.
    if (parts.size() <= 1)
        parts.clear();
    // Fewer than two points remain when the polyline consists of arcs alone or has fewer than two
    // vertices.
    if (points.size() < 2)
        line.reset();
    else
        line->AssignPoints(std::move(points), std::move(parts));
    if (line) {
        if (!style.IsEmpty())
            line->SetAttrs(style);
        line->ComputeBounds();
    }
    // With neither arcs nor a line the result is null, which the callers of Convert take as
    // nothing to add.
    if (arcs.empty())
        return line;
    auto group = std::make_unique<CMapGroup>();
    for (auto& a : arcs) {
        if (!style.IsEmpty())
            a->SetAttrs(style);
        group->AddChild(std::move(a));
    }
    if (line)
        group->AddChild(std::move(line));
    // A lone arc needs no group around it and is handed back itself.
    if (group->children.size() == 1)
        return std::move(group->children.front());
    if (!style.IsEmpty())
        group->SetAttrs(style);
    return group;
}

// The outline of a polyface mesh (PolyfaceOutline), as one polyline of parts.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::PolyfaceOutline(const CAttrList& style)
{
    std::vector<CPointD> vertices;
    vertices.reserve(plain_.size());
    for (const Vertex& v : plain_)
        vertices.push_back({v.p.x, v.p.y});
    // The leading :: picks the free function from the model; without it the name would mean this
    // method. The faces go in as they were read.
    const std::vector<std::vector<std::int32_t>> parts = ::PolyfaceOutline(vertices, faces_);
    std::vector<POINT> points;
    std::vector<std::int32_t> counts;
    for (const std::vector<std::int32_t>& part : parts) {
        // The numbers that come back count vertices from 1, hence the - 1. They index plain_,
        // which must therefore keep the order in which the vertices were read.
        for (std::int32_t v : part)
            points.push_back(Pt(plain_[static_cast<std::size_t>(v - 1)].p));
        counts.push_back(static_cast<std::int32_t>(part.size()));
    }
    if (points.empty())
        return nullptr;
    if (counts.size() == 1)
        counts.clear();
    auto line = std::make_unique<CMapPolyline>();
    line->AssignPoints(std::move(points), std::move(counts));
    if (!style.IsEmpty())
        line->SetAttrs(style);
    line->ComputeBounds();
    return line;
}

// Collects the vertex run into plain_ and faces_ and then picks one of three shapes: a mesh
// outline if there are faces, a region if the polyline is closed and named, and lines with arcs
// otherwise. Both lists are members reused from call to call, so they are cleared first.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Polyline(const DwgEntityRecord& r, int color,
                                                                const std::string& name, bool& isRegion)
{
    const std::int16_t flags = r.Get<std::int16_t>(DwgField::PolylineFlags);
    plain_.clear();
    faces_.clear();
    DwgEntityRecord v;
    while (walk_.NextInRun(v, IsVertexType)) {
        const std::uint8_t vf = v.Get<std::uint8_t>(DwgField::VertexFlags);
        // A record with bit 128 but not 64 is a face: its four values are vertex numbers, not a
        // position. Records with both bits or without 128 are positions.
        if ((vf & 128) != 0 && (vf & 64) == 0) {
            faces_.push_back(
                {{v.Get<std::int16_t>(DwgField::VertexFace1), v.Get<std::int16_t>(DwgField::VertexFace2),
                  v.Get<std::int16_t>(DwgField::VertexFace3), v.Get<std::int16_t>(DwgField::VertexFace4)}});
            continue;
        }
        plain_.push_back(
            {v.GetPoint(DwgField::Point), v.Get<double>(DwgField::VertexBulge), v.Get<std::int16_t>(DwgField::Color)});
    }

    // The first vertex's own colour styles the polyline; inside a block definition its
    // "by block" is the block's colour, as for every other entity there.
    CAttrList style;
    // 256 stands in for a polyline without vertices and, like other values outside 0 to 255,
    // leaves the style empty.
    int vertexColor = plain_.empty() ? 256 : plain_.front().color;
    if (block_ && vertexColor == 0)
        vertexColor = block_->color;
    // The polyline's own colour merely decides whether a style is set: a 256 that ResolveColor
    // could not resolve sets none.
    if (static_cast<std::int16_t>(color) < 256 && vertexColor >= 0 && vertexColor <= 255)
        style.SetColor(AttrKey::PenColor, DwgStyleColor(vertexColor));

    // This comes before the test for closing, since a polyface mesh carries bit 64, which counts
    // as closed below.
    if (!faces_.empty())
        return PolyfaceOutline(style);

    const bool closed = (flags & 1) != 0 || (flags & 64) != 0;
    if (closed && !name.empty()) {
        if (plain_.empty())
            return nullptr;
        std::vector<POINT> points;
        points.reserve(plain_.size() + 1);
        for (const Vertex& p : plain_)
            points.push_back(Pt(p.p));
        // The ring ends on its first point; front() needs the check for an empty list above.
        points.push_back(points.front());
        auto region = std::make_unique<CMapRegion>();
        region->AssignPoints(std::move(points));
        if (!style.IsEmpty()) {
            // A fill of -1 leaves the outline without a fill, as for a pattern hatch.
            style.SetColor(AttrKey::FillColor, -1);
            region->SetAttrs(style);
        }
        region->ComputeBounds();
        isRegion = true;
        return region;
    }
    return Runs(style);
}

// A hatch is a region of one part per boundary loop: the loops inside others are its
// holes and islands, as the alternate fill rule draws them. A solid hatch is filled
// in its colour; a pattern hatch is drawn as its outline (the model has no pattern of
// lines to fill it with), so that a shade still fills it. Named, it joins the areas
// of the same name as a named closed polyline does.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Hatch(const DwgEntityRecord& r, int color,
                                                             const std::string& name, bool& isRegion)
{
    std::vector<POINT> points;
    std::vector<std::int32_t> parts;
    std::uint16_t loop = 0;
    std::size_t partStart = 0;
    // Ends the current loop by repeating its first point. It adds nothing while the loop has no
    // points, as happens when the first vertex carries a loop number other than 0.
    auto closePart = [&]() {
        if (points.size() == partStart)
            return;
        points.push_back(points[partStart]);
        parts.push_back(static_cast<std::int32_t>(points.size() - partStart));
    };
    DwgEntityRecord v;
    while (walk_.NextInRun(v, [](std::uint8_t t) { return t == DwgType::Vertex; })) {
        const std::uint16_t vertexLoop = v.Get<std::uint16_t>(DwgField::VertexLoop);
        // A change of loop number starts a new part. Three vertices in loop 0 and four in loop 1
        // give parts of 4 and 5 points, closing points included.
        if (vertexLoop != loop) {
            closePart();
            partStart = points.size();
            loop = vertexLoop;
        }
        points.push_back(Pt(v.GetPoint(DwgField::Point)));
    }
    // No vertex with another loop number follows the last loop, so it is closed here.
    closePart();
    if (points.empty())
        return nullptr;
    if (parts.size() == 1)
        parts.clear();
    auto region = std::make_unique<CMapRegion>();
    region->AssignPoints(std::move(points), std::move(parts));
    CAttrList style = PenFill(color, true);
    // Bit 1 marks a solid hatch. An empty style is left alone, because setting the fill would make
    // it non-empty.
    if ((r.Get<std::int16_t>(DwgField::HatchFlags) & 1) == 0 && !style.IsEmpty())
        style.SetColor(AttrKey::FillColor, -1);
    region->SetAttrs(style);
    region->ComputeBounds();
    // An unnamed hatch is a region object too, but the caller must not merge it with others.
    isRegion = !name.empty();
    return region;
}

// Dispatches on the type and returns null for what is not drawn. Polylines, hatches and inserts
// read the records behind them from the shared walk, so one call may advance it by several
// records. The region flag and the NAME value describe the latest call and are reset here, so the
// caller must use them before the next one.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Convert(const DwgEntityRecord& r, const std::string& name,
                                                               bool& isRegion)
{
    isRegion = false;
    attributeName_.clear();
    const std::uint8_t type = TypeOf(r);
    const int color = ResolveColor(r);
    switch (type) {
    case DwgType::Line: {
        auto line = std::make_unique<CMapPolyline>();
        line->AssignPoints({Pt(r.GetPoint(DwgField::Point)), Pt(r.GetPoint(DwgField::LineEnd))});
        line->SetAttrs(PenFill(color, false));
        line->ComputeBounds();
        return line;
    }
    case DwgType::Point: return std::make_unique<CMapPoint>(Pt(r.GetPoint(DwgField::Point)));
    case DwgType::Circle: {
        auto circle = std::make_unique<CMapEllipse>();
        const POINT c = Pt(r.GetPoint(DwgField::Point));
        circle->centerX = c.x;
        circle->centerY = c.y;
        circle->radiusX = circle->radiusY = Len(r.Get<double>(DwgField::Radius));
        circle->SetAttrs(PenFill(color, false));
        circle->ComputeBounds();
        return circle;
    }
    case DwgType::Text: return Text(r, kTextFields, color, false);
    case DwgType::Arc: return Arc(r, color);
    case DwgType::Trace:
    case DwgType::Solid:
    case DwgType::Face3D: return Corners(r, color, type);
    case DwgType::Insert: return Insert(r, color);
    case DwgType::Attribute: {
        if (!ShownAttribute(r.Get<std::uint8_t>(DwgField::AttribFlags)))
            return nullptr;
        return TaggedText(r, kAttribFields, DwgField::AttribTag, DwgField::AttribFlags, color);
    }
    // Outside a block no definition is shown, constant or not.
    case DwgType::AttributeDef: {
        if (!block_ || !ShownDefinition(r.Get<std::uint8_t>(DwgField::AttdefFlags)))
            return nullptr;
        return TaggedText(r, kAttdefFields, DwgField::AttdefTag, DwgField::AttdefFlags, color);
    }
    case DwgType::Polyline: return Polyline(r, color, name, isRegion);
    case DwgType::Hatch: return Hatch(r, color, name, isRegion);
    // Record types without a case, such as a sequence end or a vertex met outside a run, end here.
    default: return nullptr;
    }
}
