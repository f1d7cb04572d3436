// Map objects: the geometry of one feature in integer data units (y up), with its own
// style, bounds, drawing, pick test and transformed copy.
//
// Rectangles in data units use RECT with left = minX, top = minY, right = maxX,
// bottom = maxY, inclusive; points use POINT.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/attr_list.h"
#include "model/geometry.h"
#include "model/text_font.h"
#include "model/transform.h"
#include "model/vertex_store.h"

class CDrawSurface;
class CMapGroup;

// Parameters that travel with a CMatrix3 into Transformed: they scale sizes and turn
// angles that the matrix cannot carry through integer fields.
struct CTransformParams {
    POINT origin{0, 0};     // transformed insertion point of the block being placed (carried only)
    double scaleX = 1.0;    // horizontal sizes
    double scaleY = 1.0;    // vertical sizes and text heights
    double rotation = 0.0;  // radians, counterclockwise, added to angles
};

// The fallback face of map texts.
inline constexpr const char* kTextFallbackFace = "Courier New";

class CMapObject {
public:
    CMapObject() = default;
    explicit CMapObject(const RECT& r) : bounds_(r) {}
    CMapObject(const CMapObject&) = default;
    CMapObject& operator=(const CMapObject&) = default;
    virtual ~CMapObject();

    // Objects are placed by the vertex arena open on the thread that makes them, beside
    // their vertices, or on the heap when none is open (model/vertex_store.h). Either
    // way they are deleted as usual, and one placed by an arena keeps its block alive.
    static void* operator new(std::size_t bytes) { return CVertexArena::NewObject(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { CVertexArena::DeleteObject(p, bytes); }

    // Deep copy of the same class (children too).
    virtual std::unique_ptr<CMapObject> Clone() const = 0;
    // A new object placed by m and p; the receiver is unchanged.
    virtual std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const = 0;
    // Draws itself; shade is null or a shade list carrying ShadeColor.
    virtual void Draw(CDrawSurface& s, const CAttrList* shade) const = 0;
    // True if the object counts as picked by the pick rectangle r (data units).
    virtual bool HitTest(const RECT& r) const = 0;
    // Recomputes bounds from the geometry.
    virtual void ComputeBounds() = 0;
    // True only for regions (areas that the drawing reader may merge).
    virtual bool IsArea() const { return false; }
    // True when every pixel it draws lies within its pen's width of its bounds (no
    // texts or symbols whose size is in device units), so that a part of the picture
    // its bounds miss by more than that gets nothing from it.
    virtual bool DrawnNearBounds() const { return false; }

    const RECT& GetBounds() const { return bounds_; }
    void SetBounds(const RECT& r) { bounds_ = r; }
    void SetAttrs(const CAttrList& a) { attrs = a; }

    CAttrList attrs;  // own style; may be empty

protected:
    // Grows the bounds to include r (an empty r changes nothing).
    void GrowBounds(const RECT& r) { GrowRect(bounds_, r); }

    // The shade protocol of geometric classes: selects the style that Draw uses, with
    // the shade colour put under shadeKey (FillColor for areas, PenColor for lines).
    void SelectShadedStyle(CDrawSurface& s, const CAttrList* shade, std::uint16_t shadeKey) const;

private:
    RECT bounds_{0, 0, 0, 0};
};
// The arena aligns objects to 8 bytes.
static_assert(alignof(CMapObject) <= 8);

class CMapPoint : public CMapObject {
public:
    CMapPoint() = default;
    CMapPoint(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) { ComputeBounds(); }
    explicit CMapPoint(const POINT& p) : CMapPoint(p.x, p.y) {}

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override;

    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The rectangle is bounds.
class CMapRect : public CMapObject {
public:
    CMapRect() = default;
    explicit CMapRect(const RECT& r) : CMapObject(r) {}

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override {}

protected:
    // Bounds of the transformed rectangle: axis-parallel around the mapped centre.
    RECT TransformedBounds(const CMatrix3& m, const CTransformParams& p) const;
};

class CMapRoundRect : public CMapRect {
public:
    CMapRoundRect() = default;
    CMapRoundRect(const RECT& r, std::int32_t cw, std::int32_t ch) : CMapRect(r), cornerWidth(cw), cornerHeight(ch) {}

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;

    std::int32_t cornerWidth = 0;  // data units: the ellipse that rounds each corner
    std::int32_t cornerHeight = 0;
};

// Drawn as an outline only.
class CMapEllipse : public CMapObject {
public:
    CMapEllipse() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override;

    std::int32_t centerX = 0;
    std::int32_t centerY = 0;
    std::int32_t radiusX = 0;
    std::int32_t radiusY = 0;
};

// A circular arc drawn counterclockwise from start to end.
class CMapArc : public CMapObject {
public:
    CMapArc() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override;  // the whole circle

    std::int32_t startX = 0, startY = 0;
    std::int32_t endX = 0, endY = 0;
    std::int32_t centerX = 0, centerY = 0;
    std::int32_t radius = 0;
    double startAngle = 0.0;  // radians, counterclockwise from +x
    double endAngle = 0.0;
};

// The vertices of a polyline or region: points of one or more parts. PartCounts empty:
// all points form one part; otherwise consecutive parts of the given counts. They are
// set as a whole (AssignPoints) and read as views, which stay valid until the next
// assignment or the object's end. They live in shared blocks (model/vertex_store.h):
// a copy shares them, and an assignment stores new ones.
class CMapVertexObject : public CMapObject {
public:
    std::span<const POINT> Points() const { return vertices_.Points(); }
    std::span<const std::int32_t> PartCounts() const { return vertices_.PartCounts(); }
    std::size_t PointCount() const { return vertices_.PointCount(); }
    // The points and part counts (empty for one part) replace the current ones; the
    // bounds stay as they are (ComputeBounds recomputes them).
    void AssignPoints(std::span<const POINT> pts, std::span<const std::int32_t> parts = {});
    void AssignPoints(std::initializer_list<POINT> pts, std::initializer_list<std::int32_t> parts = {})
    {
        AssignPoints(std::span<const POINT>(pts.begin(), pts.size()),
                     std::span<const std::int32_t>(parts.begin(), parts.size()));
    }
    void AssignPoints(std::initializer_list<POINT> pts, std::span<const std::int32_t> parts)
    {
        AssignPoints(std::span<const POINT>(pts.begin(), pts.size()), parts);
    }

protected:
    CMapVertexObject() = default;
    // Each point mapped by m, then the bounds recomputed.
    void MapVertices(const CMatrix3& m);
    RECT BoundsOfVertices() const;

private:
    CVertexRef vertices_;
};

class CMapPolyline : public CMapVertexObject {
public:
    CMapPolyline() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override;
    bool DrawnNearBounds() const override { return true; }
};

class CMapRegion : public CMapVertexObject {
public:
    CMapRegion() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override;
    bool IsArea() const override { return true; }
    bool DrawnNearBounds() const override { return true; }

    // Appends other's points as further parts and grows bounds by other's bounds.
    void AppendRegion(const CMapRegion& other);
};

// Owns its children; a null child is allowed and skipped everywhere.
class CMapGroup : public CMapObject {
public:
    CMapGroup();
    CMapGroup(const CMapGroup& o);
    CMapGroup& operator=(const CMapGroup& o);
    CMapGroup(CMapGroup&&) = default;
    CMapGroup& operator=(CMapGroup&&) = default;

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT& r) const override;
    void ComputeBounds() override;

    // Takes ownership and grows bounds by the child's current bounds (a null child
    // is kept as null and grows nothing).
    void AddChild(std::unique_ptr<CMapObject> child);
    // Grows bounds by other's bounds and appends a clone of each of its children.
    void AppendGroup(const CMapGroup& other);

    std::vector<std::unique_ptr<CMapObject>> children;
};

// A block definition: content in block coordinates, relative to (0, 0). The drawing
// reader's blocks derive from it and live as long as their data source.
class CMapBlock {
public:
    virtual ~CMapBlock();
    std::string name;
    std::unique_ptr<CMapGroup> content;
};

// A placed block. Its own children are the attribute texts, already in data units; the
// block it places is not owned.
class CMapBlockRef : public CMapGroup {
public:
    CMapBlockRef() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    // A plain CMapGroup: the cloned attribute texts plus the block content placed once
    // per cell of the array by the insertion point, scales and rotation, composed with
    // m (whose linear part is the placement of the block holding this reference) and p.
    // Points go through the composed matrix exactly; sizes and angles of circles, arcs
    // and texts take the scales and rotation it stands for (a skew, which a rotated
    // reference inside a block scaled unevenly gives, is left out of them).
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    // Grows bounds (without resetting them) by the block content's box placed as
    // Transformed places it: the box's four corners scaled, rotated and moved to the
    // insertion point of every cell.
    void ComputeBounds() override;

    void SetBlock(CMapBlock* b) { block = b; }
    CMapBlock* GetBlock() const { return block; }
    void SetInsertionPoint(const POINT& p)
    {
        insertX = p.x;
        insertY = p.y;
    }
    POINT GetInsertionPoint() const { return {insertX, insertY}; }
    void SetScaleRotation(double sx, double sy, double rot)
    {
        scaleX = sx;
        scaleY = sy;
        rotation = rot;
    }
    // An array of columns x rows placements (each at least 1), spaced in data units
    // along the reference's own axes, turned with it and not scaled. Who fills it bounds
    // columns x rows times the block's size.
    void SetArray(std::int32_t cols, std::int32_t rowCount, double colSpacing, double rowSpacing)
    {
        columns = cols < 1 ? 1 : cols;
        rows = rowCount < 1 ? 1 : rowCount;
        columnSpacing = colSpacing;
        this->rowSpacing = rowSpacing;
    }

    // Block references nested deeper than this are not expanded (guards against a
    // block that contains itself).
    static constexpr int kMaxNesting = 32;

    CMapBlock* block = nullptr;
    std::int32_t insertX = 0;
    std::int32_t insertY = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double rotation = 0.0;  // radians
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    double columnSpacing = 0.0;
    double rowSpacing = 0.0;
};

// Texts: anchor, text and font record. Their bounds are the anchor only.
class CMapTextBase : public CMapObject {
public:
    void ComputeBounds() override;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string text;
    CFontSpec font;
};

// A label whose size scales with the map.
class CMapText : public CMapTextBase {
public:
    CMapText() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    // A plain CMapText (also from a tagged text) at the mapped anchor, its height scaled
    // by |scaleY| and its angle turned; its bounds follow the anchor.
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT&) const override { return false; }

    std::int32_t height = 0;  // data units
};

// A drawing attribute (or attribute definition) text: the tag is kept, not drawn.
class CMapTaggedText : public CMapText {
public:
    CMapTaggedText() = default;

    std::unique_ptr<CMapObject> Clone() const override;

    std::string tagText;
    std::int16_t tagWord = 0;
};

// A text of fixed size in points: point symbols and the label style of a layer.
class CMapSymbolText : public CMapTextBase {
public:
    CMapSymbolText() = default;

    std::unique_ptr<CMapObject> Clone() const override;
    std::unique_ptr<CMapObject> Transformed(const CMatrix3& m, const CTransformParams& p) const override;
    void Draw(CDrawSurface& s, const CAttrList* shade) const override;
    bool HitTest(const RECT&) const override { return true; }

    std::int32_t pointSize = 0;
};
