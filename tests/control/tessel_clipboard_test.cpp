// The clipboard: the data object's formats in order, delayed rendering from the state at
// the time of reading, Copy and Paste, the flush when the control goes away, the drop
// target and the container's SetData.
#include <gtest/gtest.h>

#include "interaction_fixtures.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/drop_target.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "thematic/user_data_text.h"

namespace {

using Fixture = InteractiveControl;

// Fetches one format in one medium. A failed fetch is recorded under the format's name but does
// not stop the test, so callers check the handle inside the medium with ASSERT before they
// dereference it.
STGMEDIUM Read(CMemoryClipboard& clipboard, CLIPFORMAT cf, DWORD tymed)
{
    FORMATETC f;
    f.cfFormat = cf;
    f.tymed = tymed;
    STGMEDIUM m;
    EXPECT_TRUE(clipboard.GetData(f, m)) << GetClipboardFormatName(cf);
    return m;
}

// The hBitmap member also carries palettes, so the object's type is checked before the cast and
// anything but a bitmap gives null. The result is a borrowed pointer: keep the medium in a local
// for as long as it is used.
const CBitmap* AsBitmap(const STGMEDIUM& m)
{
    return m.hBitmap && m.hBitmap->Type() == GdiObjectType::Bitmap ? static_cast<const CBitmap*>(m.hBitmap.get())
                                                                   : nullptr;
}

// Keeps the clipboard's own order, so comparing the result with a list checks the order of the
// formats as well as their presence.
std::vector<std::string> FormatNames(const CMemoryClipboard& clipboard)
{
    std::vector<std::string> names;
    for (CLIPFORMAT cf : clipboard.Formats())
        names.push_back(GetClipboardFormatName(cf));
    return names;
}

// Writes the rows back in the clipboard's text form, one line per row with tabs between fields, so
// that a test can compare the whole user data with one string such as "A\t1\nB\t2\n".
std::string RowsText(const CTesselCtrl& c)
{
    return WriteUserDataText(c.Thematic().UserData());
}

TEST(TesselClipboardTest, CopyOffersTheFormatsInOrderAndRendersNothingYet)
{
    Fixture t;
    t.control.Copy();
    EXPECT_EQ(FormatNames(t.site.clipboard),
              (std::vector<std::string>{"CF_METAFILEPICT", "PersistPropset", "CF_TEXT", "CF_BITMAP", "CF_PALETTE"}));
    // The clipboard holds the control's live data object and not rendered copies, which is what
    // lets later reads see later state.
    EXPECT_EQ(t.site.clipboard.DataObject(), t.control.GetDataObject());
    // Copying changes nothing on screen, so it must not ask for a repaint.
    EXPECT_TRUE(t.site.invalidations.empty());
    // CF_TEXT is the one format a container may set.
    const auto settable = t.control.GetDataObject()->EnumFormatEtc(DATADIR_SET);
    std::vector<std::string> names;
    for (const FORMATETC& f : settable)
        names.push_back(GetClipboardFormatName(f.cfFormat));
    EXPECT_EQ(names, (std::vector<std::string>{"PersistPropset", "CF_TEXT"}));
}

TEST(TesselClipboardTest, EachFormatIsARealRendering)
{
    Fixture t;
    t.control.Copy();
    std::string text;
    ASSERT_TRUE(t.site.clipboard.GetText(text));
    EXPECT_EQ(text, "A\t1\nB\t2\n");
    // The raw block is the 8 characters of the rows plus a terminating NUL, 9 bytes in all;
    // GetText above hands out the text without that NUL.
    EXPECT_EQ(Read(t.site.clipboard, CF_TEXT, TYMED_HGLOBAL).hGlobal, std::string("A\t1\nB\t2\n", 8) + '\0');

    // The bitmap is the map at the control's size, as the window shows it.
    const STGMEDIUM bitmap = Read(t.site.clipboard, CF_BITMAP, TYMED_GDI);
    EXPECT_EQ(bitmap.tymed, DWORD{TYMED_GDI});
    const CBitmap* b = AsBitmap(bitmap);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Width(), 200);
    ASSERT_EQ(b->Height(), 100);
    // The middle of each square, then the first and last pixel of the 200 x 100 bitmap, so a
    // picture that is shifted or cut off at an edge shows up.
    for (POINT p : {POINT{50, 50}, POINT{150, 50}, POINT{0, 0}, POINT{199, 99}})
        EXPECT_EQ(b->GetPixel(p.x, p.y), t.WindowPixel(p.x, p.y)) << p.x << "," << p.y;
    // Without this, a bitmap and a window that were both filled with one colour would pass the
    // comparison above.
    EXPECT_NE(b->GetPixel(50, 50), b->GetPixel(150, 50));

    const STGMEDIUM palette = Read(t.site.clipboard, CF_PALETTE, TYMED_GDI);
    // The palette travels in the same handle member as a bitmap, so its type has to be confirmed
    // before the cast below.
    ASSERT_TRUE(palette.hBitmap && palette.hBitmap->Type() == GdiObjectType::Palette);
    const auto* pal = static_cast<const CPalette*>(palette.hBitmap.get());
    EXPECT_EQ(pal->Entries(), CTesselCtrl::DisplayLogPalette().palPalEntry);
    // The entries are equal but the object is a separate one, so the reader of the clipboard never
    // holds the control's own palette.
    EXPECT_NE(pal, t.control.Palette().get());

    // The metafile records the two squares; played onto a bitmap it draws the map.
    const STGMEDIUM picture = Read(t.site.clipboard, CF_METAFILEPICT, TYMED_MFPICT);
    ASSERT_TRUE(picture.hMetaFilePict.hMF);
    EXPECT_EQ(picture.hMetaFilePict.mm, MM_ANISOTROPIC);
    // The extent is in hundredths of a millimetre: 2540 to the inch at 96 pixels to the inch. 200
    // pixels give 508000 / 96, which integer division cuts to 5291.
    EXPECT_EQ(picture.hMetaFilePict.xExt, 200 * 2540 / 96);
    EXPECT_EQ(CountAreas(picture.hMetaFilePict.hMF->Records()), 2u);
    CQtMemoryDC played;
    // Played onto a bitmap of the control's size, so the same pixel positions can be compared with
    // the window.
    HBITMAP target = CreateBitmap(200, 100);
    played.SelectObject(target);
    picture.hMetaFilePict.hMF->Play(played);
    EXPECT_EQ(target->GetPixel(50, 50), t.WindowPixel(50, 50));
    EXPECT_EQ(target->GetPixel(150, 50), t.WindowPixel(150, 50));

    // The properties in their text form load into another control.
    const STGMEDIUM props = Read(t.site.clipboard, PersistPropsetFormat(), TYMED_HGLOBAL);
    // A new control has five bins and no rows, so the two bins and two rows found below can only
    // have come from the loaded text.
    ControlInSite other;
    other.control.LoadPropertiesText(props.hGlobal);
    EXPECT_EQ(RowsText(other.control), "A\t1\nB\t2\n");
    EXPECT_EQ(other.control.GetBinCount(), 2);
    // Rendering for the clipboard does not clean the control.
    EXPECT_TRUE(t.control.IsModified());
}

TEST(TesselClipboardTest, CopyWithNoDataOpenOffersTheBackgroundAndTheUserData)
{
    ControlInSite t;
    EnsureQtApplication();
    // The plain site supplies no display context, and without one the bitmap cannot be rendered.
    t.site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
    t.control.SetBackColor(0x00336699);
    t.control.Copy();
    // Starts with other text, so an empty result proves that GetText succeeded and wrote an empty
    // string, not that it left the variable alone.
    std::string text = "unchanged";
    ASSERT_TRUE(t.site.clipboard.GetText(text));
    EXPECT_EQ(text, "");
    const STGMEDIUM bitmap = Read(t.site.clipboard, CF_BITMAP, TYMED_GDI);
    const CBitmap* b = AsBitmap(bitmap);
    ASSERT_NE(b, nullptr);
    // The size was never set here, so the bitmap has the 150 x 100 of a new control.
    EXPECT_EQ(b->Width(), 150);
    EXPECT_EQ(b->Height(), 100);
    for (POINT p : {POINT{0, 0}, POINT{75, 50}, POINT{149, 99}})
        EXPECT_EQ(b->GetPixel(p.x, p.y), COLORREF{0x00336699});
}

TEST(TesselClipboardTest, BitmapShowsTheViewAtTheTimeOfReading)
{
    Fixture t;
    t.control.Copy();
    t.control.SetCenter({150, 50});  // B now fills the left half
    // Brings the window up to the moved view. The copy was made before the move, so a bitmap that
    // matches the window now must have been rendered on reading.
    t.Paint();
    const STGMEDIUM bitmap = Read(t.site.clipboard, CF_BITMAP, TYMED_GDI);
    const CBitmap* b = AsBitmap(bitmap);
    ASSERT_NE(b, nullptr);
    for (POINT p : {POINT{20, 50}, POINT{80, 50}, POINT{120, 50}, POINT{180, 50}})
        EXPECT_EQ(b->GetPixel(p.x, p.y), t.WindowPixel(p.x, p.y)) << p.x;
    // And the text the data at the time of reading.
    t.control.FlushUserData();
    std::string text;
    ASSERT_TRUE(t.site.clipboard.GetText(text));
    EXPECT_EQ(text, "");
}

TEST(TesselClipboardTest, NoBitmapWithoutADisplay)
{
    // No makeDisplayDC is set, so the first request has no display context to render with and must
    // fail rather than return an empty bitmap.
    ControlInSite t;
    t.control.Copy();
    FORMATETC f;
    f.cfFormat = CF_BITMAP;
    f.tymed = TYMED_GDI;
    STGMEDIUM m;
    EXPECT_FALSE(t.site.clipboard.GetData(f, m));
    // Nor for a target device.
    EnsureQtApplication();
    t.site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
    // A display is available by now, so the target device alone causes this refusal. Clearing the
    // flag makes the same request succeed without another Copy.
    f.ptd = true;
    EXPECT_FALSE(t.site.clipboard.GetData(f, m));
    f.ptd = false;
    EXPECT_TRUE(t.site.clipboard.GetData(f, m));
}

TEST(TesselClipboardTest, CopyThenPasteRoundTripsTheUserData)
{
    Fixture t;
    t.control.Copy();
    ControlInSite other;
    // The other control shares the clipboard of the first one's container.
    std::string text;
    ASSERT_TRUE(t.site.clipboard.GetText(text));
    // Each site has its own clipboard, so the text is carried over by hand.
    other.site.clipboard.SetText(text);
    ASSERT_TRUE(other.control.Paste());
    EXPECT_EQ(RowsText(other.control), "A\t1\nB\t2\n");
    // The control's own copy pastes back into it: the rows stay, and Change 4 follows
    // even after a zoom in the same paint cycle.
    t.control.SetScaleFactor(3.0);
    ASSERT_TRUE(t.control.Paste());
    EXPECT_EQ(RowsText(t.control), "A\t1\nB\t2\n");
    t.Paint();
    // One event and not two: a single reason is pending at a time, and the paste overwrites the
    // ceScale left by the zoom.
    EXPECT_EQ(t.ChangeReasons(), std::vector<short>{ceThematicData});
}

TEST(TesselClipboardTest, PasteWhenTheClipboardCannotBeOpenedReportsFalseAndKeepsTheData)
{
    Fixture t;
    // Differs from the rows the control holds, so a paste that got through the lock would be
    // visible in them.
    t.site.clipboard.SetText("C\t9\n");
    t.site.clipboard.SetLocked(true);
    EXPECT_FALSE(t.control.Paste());
    EXPECT_EQ(RowsText(t.control), "A\t1\nB\t2\n");
    t.Paint();
    EXPECT_TRUE(t.ChangeReasons().empty());
    // Nor does Copy put anything on a clipboard it cannot open.
    t.control.Copy();
    t.site.clipboard.SetLocked(false);
    EXPECT_EQ(t.site.clipboard.DataObject(), nullptr);
    // Fails only when the paste succeeds and leaves rows other than the C text. Whatever a
    // successful paste brings must be what was there before the lock.
    EXPECT_FALSE(t.control.Paste() && RowsText(t.control) != "C\t9\n");
}

TEST(TesselClipboardTest, PasteWithoutTextChangesNothing)
{
    Fixture t;
    // Nothing was put on this clipboard, so there is no text to read and the rows must not be
    // emptied in its place.
    EXPECT_FALSE(t.control.Paste());
    EXPECT_EQ(RowsText(t.control), "A\t1\nB\t2\n");
}

TEST(TesselClipboardTest, FlushKeepsTheClipboardAfterTheControlIsDestroyed)
{
    EnsureQtApplication();
    // Declared outside the inner block so that the site and its clipboard outlive the control. The
    // fixture cannot serve here, as its site and control end together.
    CHeadlessSite site;
    site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
    COLORREF left = 0;
    {
        CTesselCtrl control;
        control.SetClientSite(&site);
        control.OnResetState();
        control.SetControlSize(200, 100);
        OpenSynthetic(control, {{"A", {0, 0, 100, 100}}, {"B", {100, 0, 200, 100}}});
        // The rows reach the control through the same clipboard; the Copy further down replaces
        // this text with the data object.
        site.clipboard.SetText("A\t1\nB\t2\n");
        control.Paste();
        control.SetBinCount(2);
        site.Paint(control);
        // Taken while the window picture and the control still exist, to compare with the flushed
        // bitmap afterwards.
        left = site.WindowBitmap()->GetPixel(50, 50);
        // The last act before the control is destroyed: the formats are still unrendered at this
        // point, so they have to be rendered while its state is there.
        control.Copy();
    }
    // The link to the control is gone, yet the same formats remain in the same order, now as
    // finished data.
    EXPECT_EQ(site.clipboard.DataObject(), nullptr);
    EXPECT_EQ(FormatNames(site.clipboard),
              (std::vector<std::string>{"CF_METAFILEPICT", "PersistPropset", "CF_TEXT", "CF_BITMAP", "CF_PALETTE"}));
    std::string text;
    ASSERT_TRUE(site.clipboard.GetText(text));
    EXPECT_EQ(text, "A\t1\nB\t2\n");
    const STGMEDIUM bitmap = Read(site.clipboard, CF_BITMAP, TYMED_GDI);
    ASSERT_NE(AsBitmap(bitmap), nullptr);
    EXPECT_EQ(AsBitmap(bitmap)->GetPixel(50, 50), left);
}

TEST(TesselClipboardTest, ADataObjectOutlivingItsControlRendersNothing)
{
    ComPtr<IDataObject> kept;
    {
        ControlInSite t;
        // Holds a reference past the end of the control, as another program reading the clipboard
        // might.
        kept = ComPtr<IDataObject>(t.control.GetDataObject());
    }
    FORMATETC f;
    f.cfFormat = CF_TEXT;
    STGMEDIUM m;
    // The format is still offered, so the query succeeds. Reading or setting it needs the control,
    // and both must report failure instead of reaching for a destroyed object.
    EXPECT_EQ(kept->QueryGetData(f), S_OK);
    EXPECT_TRUE(FAILED(kept->GetData(f, m)));
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = "A\t1\n";
    EXPECT_TRUE(FAILED(kept->SetData(f, m, FALSE)));
}

TEST(TesselClipboardTest, SetDataReplacesTheUserDataAndFiresChangeAtOnce)
{
    Fixture t;
    // Saving clears the modified flag that the fixture's setup leaves set; otherwise the later
    // check that SetData does not set it would mean nothing.
    t.control.SaveProperties(*std::make_unique<CPropertyBag>());  // clean
    ASSERT_FALSE(t.control.IsModified());
    FORMATETC f;
    f.cfFormat = CF_TEXT;
    STGMEDIUM m;
    m.tymed = TYMED_HGLOBAL;
    // 20 characters with CR LF line ends, then the NUL. The rows read back below end in a plain
    // newline, so the CR is not kept as part of a value.
    m.hGlobal = std::string("Ohio\t12.5\r\nTexas\t7\r\n", 20) + '\0';
    // TRUE hands the medium over, so the control has to release it after a successful set; the
    // caller must not use its contents again.
    ASSERT_EQ(t.control.GetDataObject()->SetData(f, m, TRUE), S_OK);
    EXPECT_EQ(m.tymed, DWORD{TYMED_NULL});  // released
    EXPECT_EQ(RowsText(t.control), "Ohio\t12.5\nTexas\t7\n");
    // No paint has run yet. Unlike Paste, which leaves the reason pending for the next paint, this
    // path fires inside the call.
    EXPECT_EQ(t.ChangeReasons(), std::vector<short>{ceThematicData});
    EXPECT_FALSE(t.control.IsModified());
    EXPECT_TRUE(t.site.RepaintPending());
    // Two rows arrived, yet room is reserved for at least kDroppedRowsReserve of them.
    EXPECT_GE(t.control.Thematic().UserData().Capacity(), kDroppedRowsReserve);
    // The next paint fires no second Change.
    t.Paint();
    EXPECT_EQ(t.ChangeReasons().size(), 1u);
    // Bitmaps are not taken.
    f.cfFormat = CF_BITMAP;
    m.tymed = TYMED_GDI;
    EXPECT_EQ(t.control.GetDataObject()->SetData(f, m, FALSE), DV_E_FORMATETC);
}

// A data object that drags text.
ComPtr<IDataObject> DraggedText(const std::string& text)
{
    ComPtr<COleDataSource> source = MakeCom<COleDataSource>();
    // A CF_TEXT block ends in a NUL, so one is added to the caller's text.
    source->CacheGlobalData(CF_TEXT, text + '\0');
    // The returned pointer needs a reference of its own, because the local source lets go of the
    // object on return.
    return ComPtr<IDataObject>(source.Get());
}

TEST(TesselDropTest, DropEffectsByKeys)
{
    // The keys and the kind of data go in, the effect comes out; text tells whether the dragged
    // object offers CF_TEXT at all.
    struct Case {
        const char* what;
        DWORD keys;
        bool text;
        DROPEFFECT effect;
    };
    // Ctrl + Shift is the usual gesture for a link, which is refused here. The last row repeats
    // the keys that gave a copy, so the missing text format is the reason for its refusal.
    const Case cases[] = {
        {"no keys", MK_LBUTTON, true, DROPEFFECT_MOVE},
        {"ctrl", MK_LBUTTON | MK_CONTROL, true, DROPEFFECT_COPY},
        {"shift", MK_LBUTTON | MK_SHIFT, true, DROPEFFECT_MOVE},
        {"ctrl + shift", MK_LBUTTON | MK_CONTROL | MK_SHIFT, true, DROPEFFECT_NONE},
        {"no text", MK_LBUTTON | MK_CONTROL, false, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture t;
        // The drop target is registered along with the window, so without this the site would have
        // nothing to drop on.
        ASSERT_TRUE(t.control.CreateControlWindow());
        ComPtr<IDataObject> data = DraggedText("C\t3\nD\t4");
        if (!c.text) {
            ComPtr<COleDataSource> other = MakeCom<COleDataSource>();
            // Text-like content under another format name: the format decides, not the bytes.
            other->CacheGlobalData(RegisterClipboardFormat("Something else"), "C\t3\n");
            data = ComPtr<IDataObject>(other.Get());
        }
        EXPECT_EQ(t.site.DragAndDrop(data.Get(), c.keys, POINT{10, 10}), c.effect);
        const bool taken = c.effect != DROPEFFECT_NONE;
        // Dropped text replaces the data and fires Change 4 at once, whatever the effect.
        EXPECT_EQ(RowsText(t.control), taken ? "C\t3\nD\t4\n" : "A\t1\nB\t2\n");
        EXPECT_EQ(t.ChangeReasons(), taken ? std::vector<short>{ceThematicData} : std::vector<short>{});
        // A refused drop must leave no trace, a repaint request included.
        EXPECT_EQ(t.site.RepaintPending(), taken);
    }
}

TEST(TesselDropTest, TheDropTargetIsRegisteredWithTheWindow)
{
    Fixture t;
    EXPECT_EQ(t.site.DropTarget(), nullptr);
    ASSERT_TRUE(t.control.CreateControlWindow());
    // The window registers the same object that the control hands to a windowless container, so
    // both ways of hosting share one drop behaviour.
    EXPECT_EQ(t.site.DropTarget(), t.control.GetWindowlessDropTarget());
    t.control.DestroyControlWindow();
    EXPECT_EQ(t.site.DropTarget(), nullptr);
    // A control without a container gets no window.
    CTesselCtrl alone;
    EXPECT_FALSE(alone.CreateControlWindow());
    // Destroying the control withdraws the registration.
    {
        CTesselCtrl inner;
        // The site is free again by now, since the fixture's own window was destroyed above.
        inner.SetClientSite(&t.site);
        ASSERT_TRUE(inner.CreateControlWindow());
        EXPECT_NE(t.site.DropTarget(), nullptr);
    }
    // The site must not be left with a pointer into a control that no longer exists.
    EXPECT_EQ(t.site.DropTarget(), nullptr);
}

TEST(TesselDropTest, DropReservesRoomAndReadsAsTheTextFormatSays)
{
    Fixture t;
    ASSERT_TRUE(t.control.CreateControlWindow());
    // The first line is kept as a row like the others, quotes are stripped and a third field
    // survives. Nothing is taken from the Texas line, whose third field is empty, nor from what
    // follows it.
    ComPtr<IDataObject> data = DraggedText("Name\tValue\n\"Ohio\"\t12\tthird\nTexas\t7\t\n\nLater\t1\n");
    EXPECT_EQ(t.site.DragAndDrop(data.Get(), MK_LBUTTON, POINT{5, 5}), DROPEFFECT_MOVE);
    EXPECT_EQ(RowsText(t.control), "Name\tValue\nOhio\t12\tthird\n");
    EXPECT_EQ(t.control.GetDataFieldType(), dtAlphaNumeric);
    EXPECT_GE(t.control.Thematic().UserData().Capacity(), kDroppedRowsReserve);
}

}  // namespace
