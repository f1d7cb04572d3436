/*
 * Turns drawing calls into a list of GdiRecord values and later turns such a list back into calls
 * on another context. State-changing calls are recorded and then passed to the CDC base, so the
 * context keeps its own selection, colours, position and clipping; shape and text calls are
 * recorded without drawing. Play walks a list in order and issues the matching call for each
 * record, which matters because a shape depends on the selections recorded before it. A BitBlt
 * record carries its source with it, either as a copy of another recording's list, which Play
 * replays recursively into a memory context, or as a copied bitmap.
 */
#include "platform/gdi/metafile_dc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// A value outside the enumerators matches no case and ends up at the final return, giving "?". A
// new GdiOp needs a case here as well as one in Play.
const char* GdiOpName(GdiOp op)
{
    switch (op) {
    case GdiOp::SelectStockObject: return "SelectStockObject";
    case GdiOp::SelectPen: return "SelectPen";
    case GdiOp::SelectBrush: return "SelectBrush";
    case GdiOp::SelectFont: return "SelectFont";
    case GdiOp::SelectBitmap: return "SelectBitmap";
    case GdiOp::SelectPalette: return "SelectPalette";
    case GdiOp::RealizePalette: return "RealizePalette";
    case GdiOp::SetBkMode: return "SetBkMode";
    case GdiOp::SetBkColor: return "SetBkColor";
    case GdiOp::SetTextColor: return "SetTextColor";
    case GdiOp::SetTextAlign: return "SetTextAlign";
    case GdiOp::SetPolyFillMode: return "SetPolyFillMode";
    case GdiOp::SetMapMode: return "SetMapMode";
    case GdiOp::MoveTo: return "MoveTo";
    case GdiOp::LineTo: return "LineTo";
    case GdiOp::Polyline: return "Polyline";
    case GdiOp::PolyPolyline: return "PolyPolyline";
    case GdiOp::Polygon: return "Polygon";
    case GdiOp::PolyPolygon: return "PolyPolygon";
    case GdiOp::Ellipse: return "Ellipse";
    case GdiOp::Rectangle: return "Rectangle";
    case GdiOp::RoundRect: return "RoundRect";
    case GdiOp::Arc: return "Arc";
    case GdiOp::AngleArc: return "AngleArc";
    case GdiOp::FillRect: return "FillRect";
    case GdiOp::BitBlt: return "BitBlt";
    case GdiOp::DrawFocusRect: return "DrawFocusRect";
    case GdiOp::TextOut: return "TextOut";
    case GdiOp::ExtTextOut: return "ExtTextOut";
    case GdiOp::IntersectClipRect: return "IntersectClipRect";
    case GdiOp::SelectClipRect: return "SelectClipRect";
    case GdiOp::SaveDC: return "SaveDC";
    case GdiOp::RestoreDC: return "RestoreDC";
    }
    return "?";
}

namespace {
// The type tag is compared before the static_cast, so an empty handle or an object of another kind
// gives null instead of a wrongly typed pointer. The result is borrowed: it lasts only as long as
// some handle, such as the record's, holds the object.
template <class T>
const T* ObjectAs(const HGDIOBJ& object, GdiObjectType type)
{
    if (!object || object->Type() != type)
        return nullptr;
    return static_cast<const T*>(object.get());
}

// The number of points that counts[0..parts) describe, or -1 when they are not usable
// (negative counts, null arrays, or a total above the points given).
long TotalPoints(const int* counts, int parts)
{
    // A null array is accepted when parts is 0, and the total is then 0.
    if (parts < 0 || (parts > 0 && counts == nullptr))
        return -1;
    long total = 0;
    for (int i = 0; i < parts; ++i) {
        if (counts[i] < 0)
            return -1;
        total += counts[i];
        // The running total is capped at 2^30, so {3, 4} gives 7 while {1073741824, 1} gives -1.
        // The number of points actually held is unknown here; PartsFit makes that comparison for
        // records, and callers with raw arrays must supply enough points.
        if (total > (1L << 30))
            return -1;
    }
    return total;
}
// True when a record's part counts describe at most the points it holds (records
// made by hand may not).
bool PartsFit(const GdiRecord& r)
{
    // TotalPoints takes the number of parts as an int, so a longer list is refused before the cast
    // could change its value.
    if (r.counts.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const long total = TotalPoints(r.counts.data(), static_cast<int>(r.counts.size()));
    // Surplus points are allowed, missing ones are not: counts {3, 4} fit a record with 7 or 9
    // points but not one with 6. Empty counts total 0 and fit.
    return total >= 0 && static_cast<std::size_t>(total) <= r.points.size();
}
}  // namespace

// This accessor and the four after it test the object's own type, not the record's op, so they
// also work on a SelectStockObject record, whose object may be of different kinds.
const CPen* GdiRecord::Pen() const
{
    return ObjectAs<CPen>(object, GdiObjectType::Pen);
}
const CBrush* GdiRecord::Brush() const
{
    return ObjectAs<CBrush>(object, GdiObjectType::Brush);
}
const CFont* GdiRecord::Font() const
{
    return ObjectAs<CFont>(object, GdiObjectType::Font);
}
const CPalette* GdiRecord::Palette() const
{
    return ObjectAs<CPalette>(object, GdiObjectType::Palette);
}
const CBitmap* GdiRecord::Bitmap() const
{
    return ObjectAs<CBitmap>(object, GdiObjectType::Bitmap);
}

// Negative dimensions become 0, so SIZE{-5, 10} is kept as {0, 10} and the reported bounds never
// run backwards.
CMetaFileDC::CMetaFileDC(SIZE size, int logPixels, CDC* reference)
    : size(SIZE{std::max(size.cx, 0), std::max(size.cy, 0)}),
      logPixels(logPixels),
      reference(reference)
{}

CMetaFileDC::~CMetaFileDC() = default;

// The pointers refer to elements of records itself. A later recorded call may reallocate the
// vector, and Clear destroys the elements, so use the result before either happens.
std::vector<const GdiRecord*> CMetaFileDC::RecordsOf(GdiOp op) const
{
    std::vector<const GdiRecord*> out;
    for (const GdiRecord& r : records)
        if (r.op == op)
            out.push_back(&r);
    return out;
}

std::size_t CMetaFileDC::Count(GdiOp op) const
{
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [op](const GdiRecord& r) { return r.op == op; }));
}

// Callers use the returned reference to fill in the fields beyond args, such as object, points or
// text. It must not be kept across another Add, because push_back may move the records. The
// value-initialised record leaves unused fields empty, null or zero.
GdiRecord& CMetaFileDC::Add(GdiOp op, std::vector<int> args)
{
    GdiRecord r{};
    r.op = op;
    r.args = std::move(args);
    records.push_back(std::move(r));
    return records.back();
}

void CMetaFileDC::Play(CDC& target) const
{
    Play(records, target);
}

// The target must not be the context that owns the list: a recording target appends to its own
// vector, which would invalidate this loop's iterators. Playing into a different CMetaFileDC
// simply records the calls again there.
void CMetaFileDC::Play(const GdiRecordList& list, CDC& target)
{
    // An argument missing from a short record reads as 0, so a record built by hand with too few
    // args does not index past the vector.
    auto arg = [](const GdiRecord& r, std::size_t i) { return i < r.args.size() ? r.args[i] : 0; };
    for (const GdiRecord& r : list) {
        switch (r.op) {
        // Replay passes the index rather than the recorded object, so the target looks up its own
        // stock object.
        case GdiOp::SelectStockObject: target.SelectStockObject(arg(r, 0)); break;
        case GdiOp::SelectPen:
        case GdiOp::SelectBrush:
        case GdiOp::SelectFont: target.SelectGdiObject(r.object); break;
        case GdiOp::SelectBitmap:
            // A fresh bitmap of the recorded size: replay never draws into the
            // recording's own objects.
            if (const CBitmap* b = r.Bitmap(); b != nullptr)
                if (HBITMAP fresh = target.CreateCompatibleBitmap(b->Width(), b->Height()))
                    target.SelectObject(fresh);
            break;
        case GdiOp::SelectPalette:
            // The typed accessor serves as a check that the static_pointer_cast is valid; a record
            // whose object is not a palette is skipped.
            if (const CPalette* p = r.Palette(); p != nullptr)
                target.SelectPalette(std::static_pointer_cast<const CPalette>(r.object), arg(r, 0));
            break;
        case GdiOp::RealizePalette: target.RealizePalette(); break;
        case GdiOp::SetBkMode: target.SetBkMode(arg(r, 0)); break;
        case GdiOp::SetBkColor: target.SetBkColor(static_cast<COLORREF>(arg(r, 0))); break;
        case GdiOp::SetTextColor: target.SetTextColor(static_cast<COLORREF>(arg(r, 0))); break;
        case GdiOp::SetTextAlign: target.SetTextAlign(static_cast<UINT>(arg(r, 0))); break;
        case GdiOp::SetPolyFillMode: target.SetPolyFillMode(arg(r, 0)); break;
        case GdiOp::SetMapMode: target.SetMapMode(arg(r, 0)); break;
        case GdiOp::MoveTo: target.MoveTo(arg(r, 0), arg(r, 1)); break;
        case GdiOp::LineTo: target.LineTo(arg(r, 0), arg(r, 1)); break;
        case GdiOp::Polyline: target.Polyline(r.points.data(), static_cast<int>(r.points.size())); break;
        case GdiOp::Polygon: target.Polygon(r.points.data(), static_cast<int>(r.points.size())); break;
        case GdiOp::PolyPolyline:
            // The target will read as many points as the counts add up to, so a record whose
            // counts exceed its points is skipped rather than read past the end.
            if (PartsFit(r))
                target.PolyPolyline(r.points.data(), r.counts.data(), static_cast<int>(r.counts.size()));
            break;
        case GdiOp::PolyPolygon:
            if (PartsFit(r))
                target.PolyPolygon(r.points.data(), r.counts.data(), static_cast<int>(r.counts.size()));
            break;
        case GdiOp::Ellipse: target.Ellipse(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3)); break;
        case GdiOp::Rectangle: target.Rectangle(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3)); break;
        case GdiOp::RoundRect:
            target.RoundRect(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3), arg(r, 4), arg(r, 5));
            break;
        case GdiOp::Arc:
            target.Arc(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3), arg(r, 4), arg(r, 5), arg(r, 6), arg(r, 7));
            break;
        case GdiOp::AngleArc:
            // The angles were floats widened to double when recorded, so narrowing them back loses
            // nothing.
            target.AngleArc(arg(r, 0), arg(r, 1), static_cast<DWORD>(arg(r, 2)),
                            r.reals.size() > 0 ? static_cast<float>(r.reals[0]) : 0.0f,
                            r.reals.size() > 1 ? static_cast<float>(r.reals[1]) : 0.0f);
            break;
        case GdiOp::FillRect:
            // The cast to a brush handle is valid only if the object really is a brush, so other
            // records are skipped.
            if (r.Brush() != nullptr)
                target.FillRect(RECT{arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3)},
                                std::static_pointer_cast<const CBrush>(r.object));
            break;
        case GdiOp::BitBlt: {
            // Each blit gets its own memory context, which the unique_ptr releases on every way
            // out of this case.
            std::unique_ptr<CDC> memory = target.CreateCompatibleDC();
            if (!memory)
                break;
            HBITMAP bitmap;
            if (r.sourceRecords) {
                // The bitmap has to be selected before the nested list is played, since it is the
                // surface that those calls draw on. Only after that can the BitBlt below copy the
                // picture to the target.
                bitmap = target.CreateCompatibleBitmap(r.sourceSize.cx, r.sourceSize.cy);
                if (!bitmap || !memory->SelectObject(bitmap))
                    break;
                Play(*r.sourceRecords, *memory);
            } else if (const CBitmap* pixels = r.Bitmap(); pixels != nullptr) {
                // A copy is selected, so the memory context does not hold the bitmap that belongs
                // to the record.
                bitmap = pixels->Copy();
                if (!memory->SelectObject(bitmap))
                    break;
            } else {
                break;
            }
            target.BitBlt(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3), memory.get(), arg(r, 4), arg(r, 5),
                          static_cast<DWORD>(arg(r, 6)));
            break;
        }
        case GdiOp::DrawFocusRect: target.DrawFocusRect(RECT{arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3)}); break;
        case GdiOp::TextOut: target.TextOut(arg(r, 0), arg(r, 1), r.text); break;
        case GdiOp::ExtTextOut: {
            RECT rect{arg(r, 3), arg(r, 4), arg(r, 5), arg(r, 6)};
            // Seven args mean that a rectangle was recorded after x, y and options; with only
            // three, the target gets null, as in the original call.
            target.ExtTextOut(arg(r, 0), arg(r, 1), static_cast<UINT>(arg(r, 2)), r.args.size() >= 7 ? &rect : nullptr,
                              r.text);
            break;
        }
        case GdiOp::IntersectClipRect: target.IntersectClipRect(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3)); break;
        case GdiOp::SelectClipRect:
            // The number of args tells the two forms apart: four restore the rectangle, and a
            // record without args stands for the null call that removes clipping.
            if (r.args.size() >= 4) {
                RECT rect{arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3)};
                target.SelectClipRect(&rect);
            } else {
                target.SelectClipRect(nullptr);
            }
            break;
        case GdiOp::SaveDC: target.SaveDC(); break;
        case GdiOp::RestoreDC: target.RestoreDC(arg(r, 0)); break;
        }
    }
}

// An index with no stock object returns null and leaves no record. Otherwise there is one record,
// holding both the index for replay and the object for inspection.
HGDIOBJ CMetaFileDC::SelectStockObject(int index)
{
    HGDIOBJ stock = GetStockObject(index);
    if (!stock)
        return nullptr;
    Add(GdiOp::SelectStockObject, {index}).object = stock;
    // The base's selects change the state without recording again.
    switch (stock->Type()) {
    case GdiObjectType::Pen: return CDC::SelectObject(std::static_pointer_cast<const CPen>(stock));
    case GdiObjectType::Brush: return CDC::SelectObject(std::static_pointer_cast<const CBrush>(stock));
    case GdiObjectType::Font: return CDC::SelectObject(std::static_pointer_cast<const CFont>(stock));
    case GdiObjectType::Palette: return CDC::SelectPalette(std::static_pointer_cast<const CPalette>(stock), FALSE);
    // A stock bitmap is recorded but not selected, and the result is null.
    case GdiObjectType::Bitmap: break;
    }
    return nullptr;
}

// A null pen is ignored: nothing is recorded and the current pen stays. The record shares
// ownership of the pen, so it can be replayed after the caller has dropped its own handle. The
// brush, font and bitmap overloads follow the same rules.
HPEN CMetaFileDC::SelectObject(const HPEN& pen)
{
    if (!pen)
        return nullptr;
    Add(GdiOp::SelectPen).object = pen;
    return CDC::SelectObject(pen);
}

HBRUSH CMetaFileDC::SelectObject(const HBRUSH& brush)
{
    if (!brush)
        return nullptr;
    Add(GdiOp::SelectBrush).object = brush;
    return CDC::SelectObject(brush);
}

HFONT CMetaFileDC::SelectObject(const HFONT& font)
{
    if (!font)
        return nullptr;
    Add(GdiOp::SelectFont).object = font;
    return CDC::SelectObject(font);
}

HBITMAP CMetaFileDC::SelectObject(const HBITMAP& bitmap)
{
    if (!bitmap)
        return nullptr;
    Add(GdiOp::SelectBitmap).object = bitmap;
    // The old handle must be copied before SetCurrentBitmap replaces it, or the caller would get
    // the new bitmap back.
    HBITMAP old = GetCurrentBitmap();
    SetCurrentBitmap(bitmap);
    // A first selection returns the context's default one-pixel bitmap, as GDI does.
    return old ? old : std::make_shared<CBitmap>(1, 1);
}

// The new context has the same size, resolution and text reference, but its own empty record list.
// What is drawn in it reaches this recording only through a BitBlt. It shares the reference
// pointer, so the reference must outlive it too.
std::unique_ptr<CDC> CMetaFileDC::CreateCompatibleDC()
{
    return std::make_unique<CMetaFileDC>(size, logPixels, reference);
}

HPALETTE CMetaFileDC::SelectPalette(const HPALETTE& palette, BOOL forceBackground)
{
    if (!palette)
        return nullptr;
    Add(GdiOp::SelectPalette, {forceBackground}).object = palette;
    return CDC::SelectPalette(palette, forceBackground);
}

UINT CMetaFileDC::RealizePalette()
{
    Add(GdiOp::RealizePalette);
    return CDC::RealizePalette();
}

// The mode is recorded before the base handles it, so a record exists whatever the base returns.
// The base call keeps the current state and supplies the return value; the other setters work the
// same way.
int CMetaFileDC::SetBkMode(int mode)
{
    Add(GdiOp::SetBkMode, {mode});
    return CDC::SetBkMode(mode);
}

COLORREF CMetaFileDC::SetBkColor(COLORREF color)
{
    // Args holds ints, so the colour's bits are stored as an int and Play casts them back. The
    // round trip keeps the value even with the top bit set: 0xFFFFFFFF is stored as -1 and comes
    // back as 0xFFFFFFFF.
    Add(GdiOp::SetBkColor, {static_cast<int>(color)});
    return CDC::SetBkColor(color);
}

COLORREF CMetaFileDC::SetTextColor(COLORREF color)
{
    Add(GdiOp::SetTextColor, {static_cast<int>(color)});
    return CDC::SetTextColor(color);
}

UINT CMetaFileDC::SetTextAlign(UINT flags)
{
    Add(GdiOp::SetTextAlign, {static_cast<int>(flags)});
    return CDC::SetTextAlign(flags);
}

int CMetaFileDC::SetPolyFillMode(int mode)
{
    Add(GdiOp::SetPolyFillMode, {mode});
    return CDC::SetPolyFillMode(mode);
}

int CMetaFileDC::SetMapMode(int mode)
{
    Add(GdiOp::SetMapMode, {mode});
    return CDC::SetMapMode(mode);
}

POINT CMetaFileDC::MoveTo(int x, int y)
{
    Add(GdiOp::MoveTo, {x, y});
    return CDC::MoveTo(x, y);
}

BOOL CMetaFileDC::LineTo(int x, int y)
{
    Add(GdiOp::LineTo, {x, y});
    // The base's LineTo is not called, so the end of the line has to be made the current position
    // here.
    SetCurrentPosition(POINT{x, y});
    return TRUE;
}

BOOL CMetaFileDC::Polyline(const POINT* points, int count)
{
    // A line needs two points; with fewer, or with a null array, the call fails and leaves no
    // record. Polygon applies the same test.
    if (count < 2 || points == nullptr)
        return FALSE;
    Add(GdiOp::Polyline).points.assign(points, points + count);
    return TRUE;
}

BOOL CMetaFileDC::PolyPolyline(const POINT* points, const int* counts, int parts)
{
    const long total = TotalPoints(counts, parts);
    // Zero points are accepted even with a null array, which gives a record with no points.
    if (total < 0 || (total > 0 && points == nullptr))
        return FALSE;
    GdiRecord& r = Add(GdiOp::PolyPolyline);
    // All parts are stored end to end, and counts says where to split them: counts {3, 2} copies
    // five points, the first three for part one and the last two for part two.
    r.points.assign(points, points + total);
    r.counts.assign(counts, counts + parts);
    return TRUE;
}

BOOL CMetaFileDC::Polygon(const POINT* points, int count)
{
    if (count < 2 || points == nullptr)
        return FALSE;
    Add(GdiOp::Polygon).points.assign(points, points + count);
    return TRUE;
}

BOOL CMetaFileDC::PolyPolygon(const POINT* points, const int* counts, int parts)
{
    const long total = TotalPoints(counts, parts);
    if (total < 0 || (total > 0 && points == nullptr))
        return FALSE;
    GdiRecord& r = Add(GdiOp::PolyPolygon);
    r.points.assign(points, points + total);
    r.counts.assign(counts, counts + parts);
    return TRUE;
}

// The coordinates are stored as given, without swapping reversed edges, so the target receives
// exactly what the caller passed. The same holds for Rectangle, RoundRect and Arc.
BOOL CMetaFileDC::Ellipse(int left, int top, int right, int bottom)
{
    Add(GdiOp::Ellipse, {left, top, right, bottom});
    return TRUE;
}

BOOL CMetaFileDC::Rectangle(int left, int top, int right, int bottom)
{
    Add(GdiOp::Rectangle, {left, top, right, bottom});
    return TRUE;
}

BOOL CMetaFileDC::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    Add(GdiOp::RoundRect, {left, top, right, bottom, cornerWidth, cornerHeight});
    return TRUE;
}

BOOL CMetaFileDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    Add(GdiOp::Arc, {left, top, right, bottom, xStart, yStart, xEnd, yEnd});
    return TRUE;
}

BOOL CMetaFileDC::AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    // The radius is stored in an int arg, so 2147483647 is the largest accepted; anything above
    // fails without a record.
    if (radius > 0x7FFFFFFFu)
        return FALSE;
    GdiRecord& r = Add(GdiOp::AngleArc, {x, y, static_cast<int>(radius)});
    r.reals = {startAngle, sweepAngle};
    // An angle arc moves the current position to its end point, which is computed here because
    // nothing is drawn.
    SetCurrentPosition(AngleArcEnd(x, y, radius, startAngle, sweepAngle));
    return TRUE;
}

void CMetaFileDC::FillRect(const RECT& rect, const HBRUSH& brush)
{
    // The brush comes from the caller and travels in the record; the selected brush is neither
    // used nor changed.
    if (!brush)
        return;
    Add(GdiOp::FillRect, {rect.left, rect.top, rect.right, rect.bottom}).object = brush;
}

BOOL CMetaFileDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    // These two raster operations fill the destination without reading a source, so source may be
    // null for them.
    const bool needsSource = rop != BLACKNESS && rop != WHITENESS;
    // The record is built locally and not through Add, because the checks below can still fail,
    // and a failed call must leave nothing in the list.
    GdiRecord r{};
    r.op = GdiOp::BitBlt;
    r.args = {x, y, width, height, xSrc, ySrc, static_cast<int>(rop)};
    if (needsSource) {
        if (source == nullptr)
            return FALSE;
        if (auto* meta = dynamic_cast<CMetaFileDC*>(source); meta != nullptr) {
            // The source's list is copied as it stands now, so later drawing on the source, or
            // clearing it, does not change this blit. That also makes it possible to blit from
            // this same context, as the copy is taken before the new record is added.
            r.sourceRecords = std::make_shared<const GdiRecordList>(meta->records);
            const HBITMAP& b = meta->GetCurrentBitmap();
            // Without a selected bitmap, the source's device bounds serve as the size of the
            // bitmap that replay creates.
            r.sourceSize = b ? SIZE{b->Width(), b->Height()} : meta->size;
        } else if (const HBITMAP& b = source->GetCurrentBitmap(); b) {
            // A source that is not a recording has only its pixels to offer, so they are copied
            // now, before the caller draws on that bitmap again.
            r.object = b->Copy();
        } else {
            return FALSE;
        }
    }
    records.push_back(std::move(r));
    return TRUE;
}

void CMetaFileDC::DrawFocusRect(const RECT& rect)
{
    Add(GdiOp::DrawFocusRect, {rect.left, rect.top, rect.right, rect.bottom});
}

BOOL CMetaFileDC::TextOut(int x, int y, std::string_view text)
{
    // The view does not own its characters, so the text is copied into the record.
    Add(GdiOp::TextOut, {x, y}).text = std::string(text);
    return TRUE;
}

BOOL CMetaFileDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, std::string_view text)
{
    std::vector<int> args{x, y, static_cast<int>(options)};
    if (rect)
        args.insert(args.end(), {rect->left, rect->top, rect->right, rect->bottom});
    Add(GdiOp::ExtTextOut, std::move(args)).text = std::string(text);
    return TRUE;
}

SIZE CMetaFileDC::GetTextExtent(std::string_view text)
{
    if (reference != nullptr) {
        // The recorded font is selected into the reference just for the measurement, and the
        // previous one is put back so that the reference's owner sees no change of font.
        HFONT old = reference->SelectObject(GetCurrentFont());
        const SIZE s = reference->GetTextExtent(text);
        if (old)
            reference->SelectObject(old);
        return s;
    }
    // The sums use 64 bits, so negating the lowest lfHeight cannot overflow, and the results are
    // then capped at INT32_MAX. A negative height counts by its absolute value, and 0 or no font
    // means 16. With lfHeight -13, five characters give height 13 and width 5 * (13 / 2) = 30.
    const std::int64_t h = GetCurrentFont() ? GetCurrentFont()->Log().lfHeight : 16;
    const std::int64_t height = std::min<std::int64_t>(h == 0 ? 16 : (h < 0 ? -h : h), INT32_MAX);
    const std::int64_t width = std::min<std::int64_t>(
        static_cast<std::int64_t>(std::min<std::size_t>(text.size(), INT32_MAX)) * (height / 2), INT32_MAX);
    return SIZE{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

int CMetaFileDC::GetDeviceCaps(int index) const
{
    switch (index) {
    case TECHNOLOGY: return DT_METAFILE;
    case LOGPIXELSX:
    case LOGPIXELSY: return logPixels;
    case HORZRES: return size.cx;
    case VERTRES: return size.cy;
    // Converts pixels to millimetres at 25.4 per inch, scaled by ten to stay in integers and
    // rounded down: 1024 pixels at 96 per inch give 260096 / 960 = 270. A resolution of 0 or less
    // gives 0 and avoids the division.
    case HORZSIZE: return logPixels > 0 ? static_cast<int>(size.cx * 254L / (logPixels * 10L)) : 0;
    case VERTSIZE: return logPixels > 0 ? static_cast<int>(size.cy * 254L / (logPixels * 10L)) : 0;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    // GDI reports -1 for devices with more than 8 bits per pixel, which agrees with the 32 above.
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DIBTODEV;
    default: return 0;
    }
}

// Clipping is both recorded and applied to the base's state, so this context's own clip region
// follows the calls and the base's result can be returned.
int CMetaFileDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    Add(GdiOp::IntersectClipRect, {left, top, right, bottom});
    return CDC::IntersectClipRect(left, top, right, bottom);
}

int CMetaFileDC::SelectClipRect(const RECT* rect)
{
    if (rect)
        Add(GdiOp::SelectClipRect, {rect->left, rect->top, rect->right, rect->bottom});
    else
        Add(GdiOp::SelectClipRect);
    return CDC::SelectClipRect(rect);
}

int CMetaFileDC::SaveDC()
{
    Add(GdiOp::SaveDC);
    return CDC::SaveDC();
}

// The level is recorded as given. In GDI a negative level counts back from the latest save, while
// a positive one names a particular save, so replaying a positive level matches the recording only
// if the target starts with the same number of saved states.
BOOL CMetaFileDC::RestoreDC(int savedLevel)
{
    Add(GdiOp::RestoreDC, {savedLevel});
    return CDC::RestoreDC(savedLevel);
}

// The origin is fixed at 0, 0, and right and bottom are exclusive: a size of 1024 by 768 gives {0,
// 0, 1024, 768}.
RECT CMetaFileDC::DeviceBounds() const
{
    return RECT{0, 0, size.cx, size.cy};
}
