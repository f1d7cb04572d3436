// The internals of the AutoCAD drawing source shared by its parts: walking the
// records of an entity sequence, and the converter that turns records into map
// objects (autocad_convert.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/polyface_outline.h"
#include "readers/autocad/autocad_source.h"

namespace autocad_priv {

inline std::uint16_t Abs16(std::int16_t v)
{
    return static_cast<std::uint16_t>(v < 0 ? -static_cast<int>(v) : v);
}

inline std::uint8_t TypeOf(const DwgEntityRecord& r)
{
    return r.Get<std::uint8_t>(DwgField::Type);
}

// Reads the records of one entity sequence with one record of look-ahead; records the
// library does not deliver are skipped.
class RecordWalk {
public:
    RecordWalk(DwgHandle d, int block) : drawing_(d), block_(block) {}

    bool Next(DwgEntityRecord& r)
    {
        if (pushed_) {
            pushed_ = false;
            r = back_;
            return true;
        }
        while (true) {
            DwgEntity e = started_ ? dwgEntNext(drawing_) : dwgEntFirst(drawing_, block_);
            started_ = true;
            if (e == 0)
                return false;
            if (dwgEntGet(drawing_, e, &r) == 0)
                return true;
        }
    }
    void PushBack(const DwgEntityRecord& r)
    {
        back_ = r;
        pushed_ = true;
    }
    // The next record of the run that follows a polyline, a hatch or an insert: false
    // at the run's sequence end (passed over) or at a record whose type does not
    // belong to the run (kept for the next Next).
    template <class Belongs>
    bool NextInRun(DwgEntityRecord& r, Belongs belongs)
    {
        if (!Next(r))
            return false;
        const std::uint8_t t = TypeOf(r);
        if (t == DwgType::SequenceEnd)
            return false;
        if (!belongs(t)) {
            PushBack(r);
            return false;
        }
        return true;
    }

private:
    DwgHandle drawing_;
    int block_;
    bool started_ = false;
    bool pushed_ = false;
    DwgEntityRecord back_;
};

// Field offsets of the three text-bearing records.
struct TextFields {
    DwgRecordField<double> height;
    DwgTextField value;
    DwgRecordField<double> rotation;
    DwgRecordField<std::uint8_t> hjust, vjust;
    DwgRecordField<DwgPoint3> align;
};

}  // namespace autocad_priv

// Turns records into map objects for one sequence: the drawing (base point 0) or a
// block definition (its base point, "by block" meaning the block's colour).
class CAutoCadSource::Converter {
public:
    Converter(CAutoCadSource& src, autocad_priv::RecordWalk& walk, const CDwgBlock* block, const DwgPoint3& base)
        : src_(src),
          walk_(walk),
          block_(block),
          base_(base)
    {}

    // The object of record r (consuming the vertices or attributes that follow it), or
    // null when the record gives none. isRegion tells whether a polyline became a region.
    std::unique_ptr<CMapObject> Convert(const DwgEntityRecord& r, const std::string& name, bool& isRegion);

    // The value of the NAME attribute of the last insert converted (the first such
    // attribute); empty when it had none.
    const std::string& AttributeName() const { return attributeName_; }

    // Work areas reserved for the longest vertex sequence.
    void Reserve(std::size_t vertices)
    {
        plain_.reserve(vertices);
        faces_.reserve(vertices);
    }

private:
    struct Vertex {
        DwgPoint3 p;
        double bulge = 0.0;
        std::int16_t color = 256;
    };

    POINT Pt(double x, double y) const
    {
        return {DwgRound(src_.scale * (x - base_.x)), DwgRound(src_.scale * (y - base_.y))};
    }
    POINT Pt(const DwgPoint3& p) const { return Pt(p.x, p.y); }
    std::int32_t Len(double v) const { return DwgRound(src_.scale * v); }

    int ResolveColor(const DwgEntityRecord& r) const;
    static CAttrList PenFill(int c, bool fill);

    std::unique_ptr<CMapObject> Text(const DwgEntityRecord& r, const autocad_priv::TextFields& f, int color,
                                     bool tagged) const;
    std::unique_ptr<CMapObject> TaggedText(const DwgEntityRecord& r, const autocad_priv::TextFields& f,
                                           DwgTextField tag, DwgRecordField<std::uint8_t> flags, int color) const;
    std::unique_ptr<CMapObject> Corners(const DwgEntityRecord& r, int color, std::uint8_t type) const;
    std::unique_ptr<CMapObject> Arc(const DwgEntityRecord& r, int color) const;
    std::unique_ptr<CMapObject> Insert(const DwgEntityRecord& r, int color);
    std::unique_ptr<CMapObject> Polyline(const DwgEntityRecord& r, int color, const std::string& name, bool& isRegion);
    std::unique_ptr<CMapObject> Hatch(const DwgEntityRecord& r, int color, const std::string& name, bool& isRegion);
    std::unique_ptr<CMapObject> BulgeArc(const Vertex& a, const Vertex& b) const;
    std::unique_ptr<CMapObject> Runs(const CAttrList& style);
    std::unique_ptr<CMapObject> PolyfaceOutline(const CAttrList& style);

    CAutoCadSource& src_;
    autocad_priv::RecordWalk& walk_;
    const CDwgBlock* block_;
    DwgPoint3 base_;
    std::vector<Vertex> plain_;
    std::vector<CPolyfaceFace> faces_;
    std::string attributeName_;
};
