// Data transfer and window messages of the framework: delayed rendering, settable
// formats, the in-memory clipboard and its flush, format names, message delivery with
// the default context menu, mnemonics of menus.
#include <gtest/gtest.h>

#include "platform/olectl/drop_target.h"
#include "platform/olectl/headless_site.h"
#include "platform/olectl/ole_control.h"

namespace {

// A data source that renders CF_TEXT from a value that can change after it was offered.
class CCountingSource : public COleDataSource {
public:
    std::string value = "first";
    // Counts only successful CF_TEXT renderings, which lets a test tell a real read from a mere
    // availability query.
    int renders = 0;
    std::string setText;

protected:
    bool OnRenderGlobalData(const FORMATETC& format, std::string& bytes) override
    {
        // Returning false declines the format; the counter stays untouched.
        if (format.cfFormat != CF_TEXT)
            return false;
        ++renders;
        bytes = value;
        return true;
    }
    // Accepts whatever arrives here, so a refusal seen by the caller comes from the base class
    // checking the declared formats first.
    bool OnSetData(const FORMATETC&, STGMEDIUM& medium, bool) override
    {
        setText = medium.hGlobal;
        return true;
    }
};

FORMATETC Format(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL)
{
    FORMATETC f;
    f.cfFormat = cf;
    f.tymed = tymed;
    return f;
}

TEST(DataSourceTest, DelayedFormatsRenderWhenReadFromTheStateThen)
{
    ComPtr<CCountingSource> source = MakeCom<CCountingSource>();
    source->DelayRenderData(CF_TEXT);
    EXPECT_EQ(source->renders, 0);
    // A query answers from the declared formats alone. The count of 1 after GetData below shows
    // that no query rendered anything.
    EXPECT_EQ(source->QueryGetData(Format(CF_TEXT)), S_OK);
    // Format and medium must both match the offer: the first query has the wrong medium, the
    // second a format that was never offered.
    EXPECT_EQ(source->QueryGetData(Format(CF_TEXT, TYMED_GDI)), DV_E_FORMATETC);
    EXPECT_EQ(source->QueryGetData(Format(CF_BITMAP, TYMED_GDI)), DV_E_FORMATETC);
    // Changed after the offer but before the read; "second" in the result proves that the value is
    // taken at read time.
    source->value = "second";
    STGMEDIUM m;
    ASSERT_EQ(source->GetData(Format(CF_TEXT), m), S_OK);
    EXPECT_EQ(m.hGlobal, "second");
    EXPECT_EQ(source->renders, 1);
    // Only declared formats can be set.
    m.hGlobal = "set";
    // Offering a format for reading does not make it settable; DelaySetData has to declare that
    // separately.
    EXPECT_EQ(source->SetData(Format(CF_TEXT), m, FALSE), DV_E_FORMATETC);
    source->DelaySetData(CF_TEXT);
    EXPECT_EQ(source->SetData(Format(CF_TEXT), m, FALSE), S_OK);
    EXPECT_EQ(source->setText, "set");
}

TEST(MemoryClipboardTest, DelayedDataAreRenderedOnReadAndKeptByFlush)
{
    CMemoryClipboard clipboard;
    ComPtr<CCountingSource> source = MakeCom<CCountingSource>();
    source->DelayRenderData(CF_TEXT);
    ASSERT_TRUE(clipboard.SetDataObject(source.Get()));
    EXPECT_TRUE(clipboard.IsCurrent(source.Get()));
    // One reference belongs to this test and one to the clipboard, which keeps the source alive
    // until it is flushed or replaced.
    EXPECT_EQ(source->RefCount(), 2u);
    EXPECT_TRUE(clipboard.IsFormatAvailable(CF_TEXT));
    EXPECT_FALSE(clipboard.IsFormatAvailable(CF_BITMAP));
    source->value = "changed";
    std::string text;
    ASSERT_TRUE(clipboard.GetText(text));
    EXPECT_EQ(text, "changed");
    // Flush renders the offered formats into the clipboard's own storage and then lets go of the
    // source, so the count returns to 1.
    ASSERT_TRUE(clipboard.Flush());
    EXPECT_FALSE(clipboard.IsCurrent(source.Get()));
    EXPECT_EQ(source->RefCount(), 1u);
    source->value = "after the flush";
    ASSERT_TRUE(clipboard.GetText(text));
    // The source's later value no longer matters, because the text was fixed when the flush
    // rendered it.
    EXPECT_EQ(text, "changed");
    EXPECT_EQ(clipboard.Formats(), std::vector<CLIPFORMAT>{CF_TEXT});
    // Text reads up to its NUL.
    clipboard.SetText(std::string("A\t1\n\0rest", 9));
    ASSERT_TRUE(clipboard.GetText(text));
    // The explicit length 9 puts the NUL and "rest" into the string; reading stops at the NUL and
    // returns the first four characters.
    EXPECT_EQ(text, "A\t1\n");
    // A locked clipboard neither opens for reading nor takes an object.
    clipboard.SetLocked(true);
    EXPECT_FALSE(clipboard.GetText(text));
    EXPECT_FALSE(clipboard.SetDataObject(source.Get()));
    EXPECT_FALSE(clipboard.Flush());
}

TEST(ClipboardFormatTest, NamesOfStandardAndRegisteredFormats)
{
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT), "CF_TEXT");
    EXPECT_EQ(GetClipboardFormatName(CF_PALETTE), "CF_PALETTE");
    const CLIPFORMAT a = RegisterClipboardFormat("Tintara Test Format");
    // Registered formats are numbered from 0xC000 up, apart from the predefined ones.
    EXPECT_GE(a, 0xC000u);
    // Names are matched without regard to case, so this returns the existing number. The spelling
    // of the first registration is the one kept.
    EXPECT_EQ(RegisterClipboardFormat("tintara test format"), a);
    EXPECT_EQ(GetClipboardFormatName(a), "Tintara Test Format");
    // 0 is the failure value, given here for an empty name.
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(GetClipboardFormatName(0xBFFF), "");
}

// A control that records the messages its handlers saw.
class CMessageControl : public COleControl {
public:
    // Entries are in order of arrival, so one comparison checks both the content and the sequence
    // of handler calls.
    std::vector<std::string> seen;
    void OnLButtonDown(UINT flags, POINT p) override
    {
        // Recorded before the base handler runs, so whatever that handler sets off is listed after
        // this entry.
        seen.push_back("ldown " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        COleControl::OnLButtonDown(flags, p);
    }
    void OnRButtonUp(UINT flags, POINT p) override
    {
        seen.push_back("rup " + std::to_string(p.x) + "," + std::to_string(p.y));
        COleControl::OnRButtonUp(flags, p);
    }
    void OnContextMenu(POINT p) override { seen.push_back("menu " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void OnKeyDown(UINT key, UINT, UINT) override { seen.push_back("key " + std::to_string(key)); }
    bool OnCommand(UINT id) override
    {
        seen.push_back("command " + std::to_string(id));
        return true;
    }
};

TEST(WindowProcTest, MessagesReachTheirHandlersAndARightReleaseAsksForTheMenu)
{
    // Declared before the control so that it is destroyed after it; the control is given its
    // address.
    CHeadlessSite site;
    // Mouse messages carry client coordinates, but the menu is asked for in screen coordinates:
    // 10,20 plus this origin gives 110,220.
    site.windowOrigin = POINT{100, 200};
    CMessageControl control;
    control.SetClientSite(&site);
    control.SetControlSize(50, 50);
    // The flags are 1 | 4 = 5. The negative x checks that each packed half is sign-extended; read
    // as unsigned, -3 would arrive as 65533.
    control.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakePointLParam(-3, 7));
    control.WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, MakePointLParam(10, 20));
    control.WindowProc(WM_RBUTTONUP, 0, MakePointLParam(10, 20));
    control.WindowProc(WM_KEYDOWN, VK_ESCAPE, 1);
    // 32768 does not fit a signed 16-bit value, so the command number must be extracted as
    // unsigned.
    control.WindowProc(WM_COMMAND, 32768, 0);
    EXPECT_EQ(control.seen,
              (std::vector<std::string>{"ldown 5 -3,7", "rup 10,20", "menu 110,220", "key 27", "command 32768"}));
    // The right release fired MouseUp and Click before the menu was asked for.
    ASSERT_EQ(site.EventsOf(DISPID_MOUSEUP).size(), 1u);
    EXPECT_EQ(site.EventsOf(DISPID_CLICK).size(), 1u);
    // Both coordinates at -1 mark a menu opened from the keyboard, so the packed form has to
    // survive unpacking exactly.
    EXPECT_EQ(PointFromLParam(MakePointLParam(-1, -1)), kKeyboardMenuPoint);
}

TEST(MenuTest, MnemonicsAndLookups)
{
    EXPECT_EQ(StripMnemonic("Zoom &In"), "Zoom In");
    // A doubled ampersand stands for one literal ampersand, while a single one only marks the next
    // letter and is dropped.
    EXPECT_EQ(StripMnemonic("Fish && &Chips"), "Fish & Chips");
    CMenu menu;
    menu.AppendCommand("&Copy", 1);
    menu.AppendSeparator();
    menu.AppendCommand("Zoom &In", 2);
    ASSERT_NE(menu.FindByText("Zoom In"), nullptr);
    EXPECT_EQ(menu.FindByText("Zoom In")->id, 2u);
    // Lookup compares against the text without its mnemonic mark, so the raw spelling finds
    // nothing.
    EXPECT_EQ(menu.FindByText("Zoom &In"), nullptr);
    EXPECT_TRUE(menu.EnableMenuItem(2, false));
    EXPECT_FALSE(menu.FindCommand(2)->enabled);
    // No item has the number 3, and the call reports that by returning false.
    EXPECT_FALSE(menu.EnableMenuItem(3, false));
}

TEST(CursorTest, Names)
{
    EXPECT_EQ(CursorName(LoadSystemCursor(IDC_SIZEALL)), "IDC_SIZEALL");
    EXPECT_EQ(CursorName(LoadSystemCursor(IDC_ARROW)), "IDC_ARROW");
    // A resource cursor has no symbolic name, so its number is given as text. The null cursor
    // below yields an empty string.
    EXPECT_EQ(CursorName(LoadResourceCursor(215)), "215");
    EXPECT_EQ(CursorName(HCURSOR{}), "");
}

}  // namespace
