/*
 * Drives COleControl against a headless site that records what a control asks of its container:
 * events, property changes, repaints, capture and the wait cursor. A test attaches the site with
 * SetClientSite, calls the control as a host or window procedure would, and then compares the
 * site's records or the control's state. CTestControl adds persisted values so that reset, save
 * and load can be followed through DoPropExchange. Colour translation, base drawing into a
 * recording context and the in-memory clipboard are covered beside it.
 */
#include "platform/olectl/ole_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/headless_site.h"

namespace {

// A control with one persisted value of its own beside the stock BackColor.
class CTestControl : public COleControl {
public:
    // One routine serves reset, save and load; the exchange object decides the direction. The
    // defaults 7 and "untitled" are what a reset stores, and what a load falls back on when a
    // value is absent or cannot be parsed.
    void DoPropExchange(CPropExchange* px) override
    {
        px->ExchangeVersion(version, 0x00010002, true);
        COleControl::DoPropExchange(px);
        PX_Long(px, "Count", count, 7);
        PX_String(px, "Title", title, "untitled");
    }
    // Counts the notifications and then forwards to the base class, so that the stock handling of
    // a colour change still takes place.
    void OnBackColorChanged() override
    {
        ++backColorChanges;
        COleControl::OnBackColorChanged();
    }

    std::uint32_t version = 0;
    std::int32_t count = 0;
    std::string title;
    int backColorChanges = 0;
};

// One input of the translation with its expected result, both for the function that returns an
// HRESULT and for the control method that returns only a colour.
struct ColorCase {
    OLE_COLOR color;
    bool withPalette;
    HRESULT hr;
    COLORREF translated;  // what TranslateColor gives (black on failure)
};

// Three entries make 0, 1 and 2 the valid indices, so index 3 is the first one beyond the palette.
HPALETTE ThreeEntryPalette()
{
    LOGPALETTE log;
    log.palPalEntry = {{0x10, 0x20, 0x30, 0}, {0xAA, 0xBB, 0xCC, 0}, {0xFF, 0x00, 0x80, 0}};
    return CreatePalette(log);
}

TEST(OleColorTest, TranslatesEveryForm)
{
    // The top byte selects the form: 0x00 is plain RGB, 0x01 a palette index, 0x02
    // palette-relative and 0x80 a system colour index. For example 0x01000001 with the palette
    // picks entry 1, which is AA BB CC. Any other bits set beside the index make the value
    // invalid.
    const ColorCase cases[] = {
        {0x00123456, false, S_OK, 0x00123456},  // plain RGB
        {0x00123456, true, S_OK, 0x00123456},
        {0x02123456, false, S_OK, 0x02123456},            // palette-relative stays as it is
        {0x01000001, true, S_OK, RGB(0xAA, 0xBB, 0xCC)},  // palette index through the palette
        {0x01000002, true, S_OK, RGB(0xFF, 0x00, 0x80)},
        {0x01000003, true, E_INVALIDARG, 0},            // beyond the palette
        {0x01000001, false, E_INVALIDARG, 0},           // no palette to look in
        {0x01010001, true, E_INVALIDARG, 0},            // stray bits in a palette index
        {0x80000005, false, S_OK, RGB(255, 255, 255)},  // window
        {0x80000008, false, S_OK, RGB(0, 0, 0)},        // window text
        {0x8000000F, true, S_OK, RGB(192, 192, 192)},   // button face
        {0x80000018, false, S_OK, RGB(255, 255, 225)},  // tooltip background, the last one
        {0x80000019, false, E_INVALIDARG, 0},           // beyond the table
        {0x80FFFFFF, false, E_INVALIDARG, 0},
        {0x03123456, false, E_INVALIDARG, 0},  // no such form
        {0xFF000000, false, E_INVALIDARG, 0},
    };
    // The handle owns the palette and the cases borrow the raw pointer from it, so it has to live
    // as long as the loop.
    const HPALETTE palette = ThreeEntryPalette();
    COleControl control;
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color << " palette " << c.withPalette);
        // A marker that is not an expected result of any case: finding it again after a failure
        // shows that the output was not written.
        COLORREF out = 0xDEADBEEF;
        const CPalette* pal = c.withPalette ? palette.get() : nullptr;
        EXPECT_EQ(OleTranslateColor(c.color, pal, &out), c.hr);
        if (SUCCEEDED(c.hr))
            EXPECT_EQ(out, c.translated);
        else
            EXPECT_EQ(out, 0xDEADBEEFu);
        // This method has no way to report an error, so the cases that fail above come back as 0,
        // black.
        EXPECT_EQ(control.TranslateColor(c.color, pal), c.translated);
    }
    // The index is checked at both ends: -1 and the first index past the table give 0 instead of
    // reading outside it.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(kSystemColorCount), 0u);
}

TEST(OleControlTest, StockBackColorPutNotifiesAndRepaints)
{
    // The site is declared before the control because the control keeps a pointer to it; locals
    // are destroyed in reverse order, so the site goes last.
    CHeadlessSite site;
    CTestControl control;
    control.SetClientSite(&site);
    control.SetBackColor(0x000000FF);
    EXPECT_EQ(control.GetBackColor(), 0x000000FFu);
    EXPECT_TRUE(control.IsModified());
    // One put gives exactly one notification, one property change and one change of the modified
    // flag; the vector comparisons below would fail on duplicates.
    EXPECT_EQ(control.backColorChanges, 1);
    EXPECT_TRUE(site.RepaintPending());
    EXPECT_EQ(site.propertyChanges, std::vector<DISPID>{DISPID_BACKCOLOR});
    EXPECT_EQ(site.modifiedChanges, std::vector<bool>{true});
}

TEST(OleControlTest, ErrorsCarryTheirCodesAndDescriptions)
{
    COleControl control;
    struct Case {
        SCODE thrown;
        SCODE expected;
    };
    // Small numbers are control error numbers and are placed in the control facility: 380 is
    // 0x17C, which gives 0x800A017C, and 383 is 0x17F, which gives 0x800A017F. Codes that are
    // already complete, such as DISP_E_TYPEMISMATCH, pass through unchanged.
    const Case cases[] = {{380, CTL_E_INVALIDPROPERTYVALUE},
                          {CTL_E_INVALIDPROPERTYVALUE, CTL_E_INVALIDPROPERTYVALUE},
                          {DISP_E_TYPEMISMATCH, DISP_E_TYPEMISMATCH},
                          {383, CTL_E_SETNOTSUPPORTED}};
    for (const Case& c : cases) {
        try {
            control.ThrowError(c.thrown, "Value must be between 1 and 16!");
            // Reached only if ThrowError returns, which would otherwise let the case pass without
            // checking anything.
            ADD_FAILURE() << "no exception";
        } catch (const CDispatchException& e) {
            EXPECT_EQ(e.Scode(), c.expected);
            EXPECT_EQ(e.Description(), "Value must be between 1 and 16!");
        }
    }
    EXPECT_EQ(static_cast<std::uint32_t>(CTL_E_INVALIDPROPERTYVALUE), 0x800A017Cu);
    EXPECT_EQ(static_cast<std::uint32_t>(CTL_E_SETNOTSUPPORTED), 0x800A017Fu);
    try {
        control.SetNotSupported();
        ADD_FAILURE() << "no exception";
    } catch (const CDispatchException& e) {
        EXPECT_EQ(e.Scode(), CTL_E_SETNOTSUPPORTED);
        EXPECT_EQ(e.Description(), kSetNotSupportedText);
    }
}

TEST(OleControlTest, AmbientPropertiesComeFromTheSite)
{
    COleControl control;
    EXPECT_TRUE(control.AmbientUserMode());  // no container: run mode
    CHeadlessSite site;
    // Both values are set apart from what a control without a site reports or from plain zero, so
    // the answers below must come from the site.
    site.userMode = false;
    site.ambientBackColor = 0x00336699;
    control.SetClientSite(&site);
    EXPECT_FALSE(control.AmbientUserMode());
    EXPECT_EQ(control.AmbientBackColor(), 0x00336699u);
}

TEST(OleControlTest, SizeFlagsAndColorSet)
{
    CHeadlessSite site;
    COleControl control;
    control.SetClientSite(&site);
    control.SetInitialSize(150, 100);
    int w = 0, h = 0;
    control.GetControlSize(&w, &h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 100);
    // A negative width is refused as a whole, and the width read back is still the 150 set at the
    // start.
    EXPECT_FALSE(control.SetControlSize(-1, 10));
    control.GetControlSize(&w, &h);
    EXPECT_EQ(w, 150);
    EXPECT_TRUE(control.SetControlSize(200, 80));
    EXPECT_EQ(control.GetClientRect(), (RECT{0, 0, 200, 80}));
    // The base control has only the clipPaintDC flag on, and it offers no colour set of its own,
    // so OnGetColorSet returns false.
    EXPECT_EQ(control.GetControlFlags(), static_cast<DWORD>(COleControl::clipPaintDC));
    LOGPALETTE colors;
    EXPECT_FALSE(control.OnGetColorSet(colors));
}

TEST(OleControlTest, EventsNotificationsAndWaitCursorReachTheSite)
{
    CHeadlessSite site;
    COleControl control;
    control.SetClientSite(&site);
    // VARIANT::I2 tags the argument as a 16-bit integer, and the recorded event has to keep that
    // type as well as the value 3.
    control.FireEvent(1, {VARIANT::I2(3)});
    control.BoundPropertyChanged(4);
    control.BeginWaitCursor();
    control.BeginWaitCursor();
    // The control counts nested calls itself and tells the site only about the outermost pair: two
    // begins still give a depth of 1, and the cursor is shown once.
    EXPECT_EQ(site.waitCursorDepth, 1);
    control.EndWaitCursor();
    control.EndWaitCursor();
    control.EndWaitCursor();  // unbalanced: ignored
    EXPECT_EQ(site.waitCursorDepth, 0);
    EXPECT_EQ(site.waitCursorShown, 1);
    ASSERT_EQ(site.EventsOf(1).size(), 1u);
    EXPECT_EQ(site.EventsOf(1)[0]->args[0].vt, VT_I2);
    EXPECT_EQ(site.EventsOf(1)[0]->args[0].iVal, 3);
    EXPECT_EQ(site.propertyChanges, std::vector<DISPID>{4});
    site.ClearRecords();
    control.Refresh();
    EXPECT_EQ(site.updateWindowCalls, 1);
    // TakeRepaint reports a pending repaint and clears it, so the query after it must find none.
    EXPECT_TRUE(site.TakeRepaint());
    EXPECT_FALSE(site.RepaintPending());
}

TEST(OleControlTest, ResetSaveAndLoadInEveryForm)
{
    CHeadlessSite site;
    site.ambientBackColor = 0x00010203;
    CTestControl control;
    control.SetClientSite(&site);
    // A reset runs the exchange with no stored data, so each persisted member takes its default:
    // count becomes 7 and the version the current one.
    control.OnResetState();
    EXPECT_EQ(control.GetBackColor(), 0x00010203u);  // the stock default is the ambient colour
    EXPECT_EQ(control.count, 7);
    EXPECT_EQ(control.title, "untitled");
    EXPECT_EQ(control.version, 0x00010002u);

    control.SetBackColor(0x80000008);
    control.count = -5;
    // Tab, newline and backslash are the characters that the text form has to escape; unescaped,
    // the newline would end the entry early.
    control.title = "tab\there\nline\\";
    const std::string text = control.SavePropertiesText();
    // The colour put above marked the control as modified, and saving clears the mark again.
    EXPECT_FALSE(control.IsModified());
    const std::vector<std::uint8_t> stream = control.SavePropertiesStream();

    // Form 0 loads the text and form 1 the binary stream, each into a fresh control, so that
    // nothing left from the first load can hide a gap in the second.
    for (int form = 0; form < 2; ++form) {
        CTestControl other;
        other.SetClientSite(&site);
        if (form == 0)
            other.LoadPropertiesText(text);
        else
            ASSERT_TRUE(other.LoadPropertiesStream(stream.data(), stream.size()));
        EXPECT_EQ(other.GetBackColor(), 0x80000008u);
        EXPECT_EQ(other.count, -5);
        EXPECT_EQ(other.title, "tab\there\nline\\");
        // Loading a colour notifies once, as a put does, but leaves the control unmodified,
        // because its state equals what was stored.
        EXPECT_EQ(other.backColorChanges, 1);
        EXPECT_FALSE(other.IsModified());
    }

    // A stream that is not one changes nothing.
    CTestControl other;
    // 99 differs from the default 7 and from the saved -5, so the final check tells a refused load
    // from a reset as well as from a partial load.
    other.count = 99;
    std::vector<std::uint8_t> bad = stream;
    bad.resize(bad.size() / 2);
    EXPECT_FALSE(other.LoadPropertiesStream(bad.data(), bad.size()));
    EXPECT_FALSE(other.LoadPropertiesStream(nullptr, 0));
    EXPECT_EQ(other.count, 99);
}

TEST(OleControlTest, BaseDrawingFillsWithTheBackColor)
{
    COleControl control;
    // System colour 1 is the desktop background. The recorded brush must hold the translated
    // RGB(0, 128, 128), since a brush cannot be made from the raw 0x80000001.
    control.SetBackColor(0x80000001);
    CMetaFileDC dc;
    control.OnDraw(&dc, RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10});
    const auto fills = dc.RecordsOf(GdiOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_NE(fills[0]->Brush(), nullptr);
    EXPECT_EQ(fills[0]->Brush()->Color(), RGB(0, 128, 128));
    control.OnDraw(nullptr, RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10});  // no context: nothing
}

TEST(HeadlessSiteTest, ClipboardHoldsTextAndCanRefuseToOpen)
{
    CMemoryClipboard clipboard;
    std::string text = "unchanged";
    EXPECT_FALSE(clipboard.IsFormatAvailable(CF_TEXT));
    EXPECT_FALSE(clipboard.GetText(text));
    // A failed read leaves the caller's string alone; an empty clipboard is reported by the return
    // value.
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(clipboard.SetText("A\t1\n"));
    EXPECT_TRUE(clipboard.IsFormatAvailable(CF_TEXT));
    EXPECT_FALSE(clipboard.IsFormatAvailable(CF_BITMAP));
    // A locked clipboard stands for one that another program holds open. Reading and writing both
    // fail, and after unlocking the old text is still there, so the refused "B" was not stored.
    clipboard.SetLocked(true);
    EXPECT_FALSE(clipboard.GetText(text));
    EXPECT_FALSE(clipboard.SetText("B"));
    clipboard.SetLocked(false);
    EXPECT_TRUE(clipboard.GetText(text));
    EXPECT_EQ(text, "A\t1\n");
    clipboard.Empty();
    EXPECT_FALSE(clipboard.IsFormatAvailable(CF_TEXT));
}

}  // namespace

namespace {

// A sequence of window messages with the events it must fire, in order, and whether the control
// still holds the mouse capture at the end.
struct MouseCase {
    const char* what;
    std::function<void(COleControl&)> messages;
    std::vector<DISPID> events;
    bool capturedAfter;
};

TEST(OleControlTest, StockMouseEventsAndCapture)
{
    // The control is 100 by 50 in these cases, so x = 5 lies inside it and x = 500 far outside.
    const POINT in{5, 5};
    const POINT out{500, 5};
    const MouseCase cases[] = {
        {"click",
         [&](COleControl& c) {
             // A release inside the control fires MouseUp first and Click after it.
             c.OnLButtonDown(MK_LBUTTON, in);
             c.OnLButtonUp(0, in);
         },
         {DISPID_MOUSEDOWN, DISPID_MOUSEUP, DISPID_CLICK},
         false},
        {"released outside",
         [&](COleControl& c) {
             c.OnLButtonDown(MK_LBUTTON, in);
             // The press captured the mouse, so the release is still delivered and fires MouseUp,
             // but outside the control it does not count as a click.
             c.OnLButtonUp(0, out);
         },
         {DISPID_MOUSEDOWN, DISPID_MOUSEUP},
         false},
        {"right button clicks too",
         [&](COleControl& c) {
             c.OnRButtonDown(MK_RBUTTON, in);
             c.OnRButtonUp(0, in);
         },
         {DISPID_MOUSEDOWN, DISPID_MOUSEUP, DISPID_CLICK},
         false},
        {"held",
         [&](COleControl& c) {
             c.OnLButtonDown(MK_LBUTTON, in);
             c.OnMouseMove(MK_LBUTTON, out);
         },
         {DISPID_MOUSEDOWN, DISPID_MOUSEMOVE},
         true},
        {"two buttons",
         [&](COleControl& c) {
             c.OnLButtonDown(MK_LBUTTON, in);
             c.OnRButtonDown(MK_LBUTTON | MK_RBUTTON, in);
             // The flags of the release name the buttons still down. The left button clicks, but
             // the right one is held, so the capture has to stay until that is released too.
             c.OnLButtonUp(MK_RBUTTON, in);
         },
         {DISPID_MOUSEDOWN, DISPID_MOUSEDOWN, DISPID_MOUSEUP, DISPID_CLICK},
         true},
        {"double click",
         [&](COleControl& c) {
             c.OnLButtonDown(MK_LBUTTON, in);
             c.OnLButtonUp(0, in);
             // Windows sends the second press of a double click as its own message. It fires
             // MouseDown and DblClick, and the release that follows fires MouseUp without a second
             // Click.
             c.OnLButtonDblClk(MK_LBUTTON, in);
             c.OnLButtonUp(0, in);
         },
         {DISPID_MOUSEDOWN, DISPID_MOUSEUP, DISPID_CLICK, DISPID_MOUSEDOWN, DISPID_DBLCLICK, DISPID_MOUSEUP},
         false},
        {"stray release", [&](COleControl& c) { c.OnLButtonUp(0, in); }, {}, false},
    };
    for (const MouseCase& m : cases) {
        SCOPED_TRACE(m.what);
        // Site and control are new for each case, since capture and held buttons would otherwise
        // carry over from cases such as "held".
        CHeadlessSite site;
        COleControl control;
        control.SetClientSite(&site);
        control.SetInitialSize(100, 50);
        m.messages(control);
        std::vector<DISPID> fired;
        for (const auto& e : site.events)
            fired.push_back(e.dispid);
        // Comparing whole vectors checks order and number together, so an extra event fails the
        // case.
        EXPECT_EQ(fired, m.events);
        EXPECT_EQ(site.captured, m.capturedAfter);
    }
}

TEST(OleControlTest, MouseEventArguments)
{
    CHeadlessSite site;
    // The mouse message flags have bits for Shift and Ctrl but none for Alt, so the control has to
    // ask the site for that key.
    site.altDown = true;
    COleControl control;
    control.SetClientSite(&site);
    control.SetInitialSize(100, 50);
    control.OnLButtonDown(MK_LBUTTON | MK_SHIFT | MK_CONTROL, POINT{7, 9});
    control.OnMouseMove(MK_LBUTTON, POINT{8, 10});
    ASSERT_EQ(site.events.size(), 2u);
    const auto& down = site.events[0].args;
    ASSERT_EQ(down.size(), 4u);
    // The arguments are button, modifier mask, x and y; the first two are read as 16-bit values
    // and the coordinates as 32-bit ones.
    EXPECT_EQ(down[0].iVal, LEFT_BUTTON);
    EXPECT_EQ(down[1].iVal, SHIFT_MASK | CTRL_MASK | ALT_MASK);
    EXPECT_EQ(down[2].lVal, 7);
    EXPECT_EQ(down[3].lVal, 9);
    const auto& move = site.events[1].args;
    EXPECT_EQ(move[0].iVal, LEFT_BUTTON);  // the buttons held
    // The move carries no MK_SHIFT or MK_CONTROL, so only Alt remains: the modifiers come from
    // each message and are not remembered from the press.
    EXPECT_EQ(move[1].iVal, ALT_MASK);
    EXPECT_EQ(control.ButtonState(), LEFT_BUTTON);
}

}  // namespace
