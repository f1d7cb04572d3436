// The property pages over a real control: loading, Apply with good and refused values,
// the order of the writes, the "..." dialog, the layer flags, the aliases, the bin list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "pages/bin_list.h"
#include "pages/page_list.h"
#include "pages/prop_pages.h"
#include "pages/property_frame.h"
#include "platform/olectl/headless_site.h"
#include "qt_host_support.h"
#include "thematic/color_ramp.h"
#include "thematic/thematic_state.h"

namespace {

// Passes every access through to the control's IDispatch and records the puts.
class CRecordingAccess : public IPagePropertyAccess {
public:
    explicit CRecordingAccess(CTesselCtrl& control) : inner(control) {}
    VARIANT Get(std::string_view name) override { return inner.Get(name); }
    void Put(std::string_view name, const VARIANT& value) override
    {
        // The name is noted before the put is passed on, so the list holds the attempted writes in
        // call order, even one that the control then refuses.
        puts.emplace_back(name);
        inner.Put(name, value);
    }
    // Names in call order, without values. Nothing clears the list, so in a test that applies
    // twice the names add up; each test starts with a new fixture and an empty list.
    std::vector<std::string> puts;

private:
    CDispatchPropertyAccess inner;
};

struct PageFixture : ::testing::Test {
    PageFixture()
    {
        // The members below are already constructed when this body runs, so the control exists
        // before the application does. The widgets themselves are made in the test bodies, after
        // this call.
        EnsureWidgetsApplication();
        control.SetClientSite(&site);
        control.OnResetState();
    }
    // The order of these members matters: the site is declared first and so is destroyed after the
    // control that was given its address, and access comes last because it takes a reference to
    // the control.
    CHeadlessSite site;
    CTesselCtrl control;
    CRecordingAccess access{control};
};

// Types text into an edit as the user does.
void Type(QLineEdit* edit, const QString& text)
{
    // Selecting everything makes the first key replace the old text. An empty string would send no
    // keys at all, so that case presses Delete on the selection. Real key events are used because
    // QLineEdit emits textEdited for them but not for setText().
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

using TesselPageTest = PageFixture;

TEST_F(TesselPageTest, LoadShowsTheControlsSettings)
{
    control.SetBinCount(7);
    control.SetBinAlgorithm(baEqualCount);
    control.SetColorAlgorithm(caGreens);
    control.SetReverseColorOrder(true);
    CTesselPropPage page(control, access);
    page.Load();
    EXPECT_EQ(page.BinCountEdit()->text(), "7");
    EXPECT_EQ(page.BinAlgorithmList()->currentText(), "Equal Count");
    EXPECT_EQ(page.ColorAlgorithmList()->currentText(), "Greens");
    EXPECT_TRUE(page.ReverseCheck()->isChecked());
    // Filling the fields from code must not count as an edit, or a page that was just opened would
    // already want to be applied.
    EXPECT_FALSE(page.IsDirty());
    // The header row and one row per bin.
    EXPECT_EQ(page.BinList()->count(), 8);
}

TEST_F(TesselPageTest, ApplyWritesANewCountAndTheListShowsTheRecomputedBins)
{
    CTesselPropPage page(control, access);
    page.Load();
    Type(page.BinCountEdit(), "3");
    EXPECT_TRUE(page.IsDirty());
    CPageError error;
    ASSERT_TRUE(page.Apply(&error)) << error.message.toStdString();
    EXPECT_EQ(control.GetBinCount(), 3);
    // Just the edited field is put; the two lists and the check box kept their loaded values and
    // cause no write.
    EXPECT_EQ(access.puts, std::vector<std::string>{"BinCount"});
    CBinListBox* list = page.BinList();
    ASSERT_EQ(list->count(), 4);
    // Row 0 is the header and stands for no bin, so row r shows bin r - 1. The loop compares
    // addresses: the rows must refer to the control's own bins, not to copies taken before the
    // count changed.
    EXPECT_EQ(list->BinOfRow(0), nullptr);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(list->BinOfRow(row), &control.Thematic().Bins()[row - 1]) << row;
    EXPECT_FALSE(page.IsDirty());
}

TEST_F(TesselPageTest, OutOfRangeCountsAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* text;
    };
    // One count above the range, zero, a negative one, a word and an empty field. They must all
    // give the same message, so text that is not a number is handled like a number out of range.
    for (const Case c : {Case{"17"}, Case{"0"}, Case{"-3"}, Case{"five"}, Case{""}}) {
        CTesselPropPage page(control, access);
        page.Load();
        Type(page.BinCountEdit(), c.text);
        page.BinAlgorithmList()->setCurrentIndex(baEqualCount);  // a second change in the same Apply
        CPageError error;
        EXPECT_FALSE(page.Apply(&error)) << c.text;
        EXPECT_TRUE(error.message.contains("Number of Ranges")) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains("1 to 16")) << error.message.toStdString();
        EXPECT_EQ(error.field, page.BinCountEdit());
        // The new algorithm was valid by itself, yet it is not written either: the page has to
        // check its fields before the first put, so that a refused Apply leaves the control as it
        // was.
        EXPECT_TRUE(access.puts.empty()) << c.text;
        EXPECT_EQ(control.GetBinCount(), kDefaultBinCount);
        EXPECT_EQ(control.GetBinAlgorithm(), baDefault);
        // The page stays dirty after a refusal, so the corrected value can still be applied.
        EXPECT_TRUE(page.IsDirty());
    }
}

TEST_F(TesselPageTest, TheUpDownStepsWithinOneToSixteen)
{
    CTesselPropPage page(control, access);
    page.Load();
    CUpDown* upDown = page.BinCountUpDown();
    EXPECT_EQ(upDown->Minimum(), 1);
    EXPECT_EQ(upDown->Maximum(), 16);
    page.BinCountEdit()->setText("15");
    // From 15 the first click gives 16 and the second stays there; below, a click down from 1
    // stays at 1. The value neither passes the limits nor wraps round.
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(page.BinCountEdit()->text(), "16");
    page.BinCountEdit()->setText("1");
    QTest::mouseClick(upDown->DownButton(), Qt::LeftButton);
    EXPECT_EQ(page.BinCountEdit()->text(), "1");
}

TEST_F(TesselPageTest, TheWritesFollowTheBindingOrder)
{
    CTesselPropPage page(control, access);
    page.Load();
    page.ColorAlgorithmList()->setCurrentIndex(caBlues);
    page.BinAlgorithmList()->setCurrentIndex(baEqualInterval);
    Type(page.BinCountEdit(), "4");
    page.ReverseCheck()->setChecked(true);
    ASSERT_TRUE(page.Apply());
    // The fields were edited in the order colour, algorithm, count, reverse, and the puts come in
    // a different one. The sequence is fixed by the page and does not depend on what the user
    // touched first.
    EXPECT_EQ(access.puts,
              (std::vector<std::string>{"ReverseColorOrder", "BinCount", "BinAlgorithm", "ColorAlgorithm"}));
    EXPECT_EQ(control.GetColorAlgorithm(), caBlues);
    EXPECT_EQ(control.GetBinAlgorithm(), baEqualInterval);
}

using ViewerPageTest = PageFixture;

TEST_F(ViewerPageTest, TheNameIsWrittenBeforeTheType)
{
    CViewerPropPage page(control, access);
    page.Load();
    // The box is set to the opposite of the control's value, so it is a real change whatever the
    // default is and KeepAspect must appear among the puts.
    page.KeepAspectCheck()->setChecked(!control.GetKeepAspect());
    page.TypeList()->setCurrentIndex(1);
    Type(page.ZoomEdit(), "3");
    Type(page.ScaleEdit(), "2.5");
    Type(page.NameEdit(), QString::fromStdString(SamplePath("world.tab")));
    ASSERT_TRUE(page.Apply());
    // The name was typed last but is put first, and the type follows three puts later. The type
    // picked on the page is therefore the one that remains, AtlasGIS, even though the file is a
    // .tab.
    EXPECT_EQ(access.puts, (std::vector<std::string>{"SpatialDataName", "ScaleFactor", "ZoomAmount", "SpatialDataType",
                                                     "KeepAspect"}));
    EXPECT_EQ(control.GetSpatialDataType(), "AtlasGIS");
    EXPECT_EQ(control.GetZoomAmount(), 3.0);
}

TEST_F(ViewerPageTest, ScaleAndZoomOutsideTheirRangesAreRefused)
{
    struct Case {
        bool scale;  // else zoom
        const char* text;
        const char* field;
        // The limits as the message prints them: the lower scale limit appears as 1e-07, so the
        // text is compared in that form.
        const char* range;
    };
    const Case cases[] = {
        {true, "0", "Scale Factor", "1e-07 to 10000"},  {true, "10000.5", "Scale Factor", "1e-07 to 10000"},
        {true, "x", "Scale Factor", "1e-07 to 10000"},  {false, "0.5", "Zoom Amount", "1 to 1000"},
        {false, "1000.01", "Zoom Amount", "1 to 1000"},
    };
    for (const Case& c : cases) {
        CViewerPropPage page(control, access);
        page.Load();
        // A valid change made next to the bad one. The control's name must still be empty
        // afterwards, which shows that the name, though first in the writing order, waits for the
        // checks on scale and zoom.
        Type(page.NameEdit(), "elsewhere.tab");
        Type(c.scale ? page.ScaleEdit() : page.ZoomEdit(), c.text);
        CPageError error;
        EXPECT_FALSE(page.Apply(&error)) << c.text;
        EXPECT_TRUE(error.message.contains(c.field)) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(c.range)) << error.message.toStdString();
        EXPECT_TRUE(access.puts.empty()) << c.text;
        EXPECT_EQ(control.GetSpatialDataName(), "");
    }
    // The limits themselves are accepted.
    CViewerPropPage page(control, access);
    page.Load();
    Type(page.ScaleEdit(), "0.0000001");
    Type(page.ZoomEdit(), "1000");
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(control.GetScaleFactor(), 1e-7);
    EXPECT_EQ(control.GetZoomAmount(), 1000.0);
}

TEST_F(ViewerPageTest, TheFileDialogTakesTheQuotedNameAndGivesTheChosenType)
{
    CViewerPropPage page(control, access);
    page.Load();
    // Several files share the one field, each in quotes and followed by a space. The dialog can
    // start from a single path, so it is given the first, /maps/one.tab, without its quotes.
    page.NameEdit()->setText("\"/maps/one.tab\" \"/maps/two.tab\" ");
    page.TypeList()->setCurrentIndex(0);
    QString initial;
    int shownIndex = 0;
    QStringList shownFilters;
    // The runner stands in for the real dialog, which would wait for a user. It keeps what the
    // page passed in and answers with two files and filter 2.
    page.SetFileDialogRunner([&](QWidget*, const QString& name, const QStringList& filters, int index) {
        initial = name;
        shownIndex = index;
        shownFilters = filters;
        return std::optional<CFileChoice>(CFileChoice{{"/data/a.agf", "/data/b.agf"}, 2});
    });
    QTest::mouseClick(page.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(initial, "/maps/one.tab");
    // Filter indexes count from 1 while the type list counts from 0: list row 0 is passed as 1,
    // and the returned 2 selects row 1, AtlasGIS.
    EXPECT_EQ(shownIndex, 1);
    ASSERT_EQ(shownFilters.size(), 3);
    EXPECT_TRUE(shownFilters[1].startsWith("AtlasGIS Type")) << shownFilters[1].toStdString();
    EXPECT_TRUE(shownFilters[2].contains("*.dxf"));
    EXPECT_EQ(page.NameEdit()->text(), "\"/data/a.agf\" \"/data/b.agf\" ");
    EXPECT_EQ(page.TypeList()->currentText(), "AtlasGIS");
    // The type was changed by code and not by the user's hand, but it must be marked as changed
    // all the same, or Apply would leave it out.
    EXPECT_TRUE(page.IsControlChanged(page.TypeList()));

    // One file: its path alone. Cancel changes nothing.
    page.SetFileDialogRunner([](QWidget*, const QString&, const QStringList&, int) {
        return std::optional<CFileChoice>(CFileChoice{{"/data/world.tab"}, 1});
    });
    page.Browse();
    EXPECT_EQ(page.NameEdit()->text(), "/data/world.tab");
    EXPECT_EQ(page.TypeList()->currentText(), "MapInfo");
    // An empty optional means the dialog was cancelled, as distinct from a choice holding paths.
    page.SetFileDialogRunner(
        [](QWidget*, const QString&, const QStringList&, int) { return std::optional<CFileChoice>(); });
    page.Browse();
    EXPECT_EQ(page.NameEdit()->text(), "/data/world.tab");
}

TEST(FirstQuotedNameTest, Cases)
{
    // Text that does not start with a quote is returned whole, a missing closing quote takes the
    // rest of the text, and empty text gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"plain.tab", "plain.tab"},
        {"\"a b.tab\" \"c.tab\" ", "a b.tab"},
        {"\"open", "open"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FirstQuotedName(text), expected) << text;
}

using LayersPageTest = PageFixture;

TEST_F(LayersPageTest, ThreeCheckedListsOfTheLayersCopiedBackOnApply)
{
    // Without the sample there are no layers and item(0) in the lists would be null, so the test
    // is skipped and not run into a crash.
    if (!OpenWorld(control))
        GTEST_SKIP() << "the world sample does not open";
    CLayersPropPage page(control, access);
    page.Load();
    // A reference to the control's own layers, so the checks after Apply see the flags that the
    // page wrote.
    const std::vector<CMapLayer>& layers = control.CurrentSource().Layers();
    for (QListWidget* list : {page.VisibleList(), page.ShadableList(), page.PickableList()}) {
        ASSERT_EQ(list->count(), static_cast<int>(layers.size()));
        EXPECT_EQ(list->item(0)->text().toStdString(), layers[0].name);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    }
    page.ShadableList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(page.IsDirty());
    // Opening the data may already have set the flag. It is cleared just before Apply, so the
    // check below can be put down to Apply alone.
    control.SetModifiedFlag(false);
    ASSERT_TRUE(page.Apply());
    // Each list drives its own flag: unchecking the layer in the shadable list must leave its
    // visible and pickable flags alone.
    EXPECT_TRUE(layers[0].visible);
    EXPECT_FALSE(layers[0].shadable);
    EXPECT_TRUE(layers[0].pickable);
    EXPECT_TRUE(control.IsModified());
    EXPECT_TRUE(control.NeedsRedraw());
}

TEST_F(LayersPageTest, ApplyWithoutChangesStillMarksModifiedAndRedraws)
{
    if (!OpenWorld(control))
        GTEST_SKIP() << "the world sample does not open";
    CLayersPropPage page(control, access);
    page.Load();
    control.SetModifiedFlag(false);
    site.ClearRecords();
    ASSERT_TRUE(page.Apply());
    EXPECT_TRUE(control.IsModified());
    EXPECT_TRUE(control.NeedsRedraw());
    EXPECT_TRUE(site.RepaintPending());
}

TEST_F(LayersPageTest, ApplyAfterTheDataChangedDoesNothing)
{
    if (!OpenWorld(control))
        GTEST_SKIP() << "the world sample does not open";
    CLayersPropPage page(control, access);
    page.Load();
    page.VisibleList()->item(0)->setCheckState(Qt::Unchecked);
    // The same file under another name: the rows no longer count as its layers.
    control.SetSpatialDataName(std::string("\"") + SamplePath("world.tab") + "\"");
    // With no layers the loop at the end would pass without checking anything, so this first makes
    // sure that the requoted name did open the data.
    ASSERT_FALSE(control.CurrentSource().Layers().empty());
    control.SetModifiedFlag(false);
    // Stale rows are not an error: Apply reports success but copies nothing. Copied back by
    // position, the unchecked first row would have hidden the first of the new layers.
    ASSERT_TRUE(page.Apply());
    EXPECT_FALSE(control.IsModified());
    for (const CMapLayer& layer : control.CurrentSource().Layers())
        EXPECT_TRUE(layer.visible);
}

using AliasPageTest = PageFixture;

TEST_F(AliasPageTest, TheFeatureListIsSortedAndTheAliasIsAppliedToTheSelectedFeature)
{
    if (!OpenWorld(control))
        GTEST_SKIP() << "the world sample does not open";
    CAliasPropPage page(control, access);
    page.Load();
    const std::vector<CMapLayer>& layers = control.CurrentSource().Layers();
    ASSERT_EQ(page.LayerList()->count(), static_cast<int>(layers.size()));
    EXPECT_EQ(page.LayerList()->currentIndex(), 0);
    QComboBox* features = page.FeatureList();
    ASSERT_EQ(features->count(), static_cast<int>(layers[0].features.size()));
    EXPECT_EQ(features->currentIndex(), 0);
    // Comparing each entry with the one before it is enough to prove the order. The comparison
    // ignores case, and equal neighbours are allowed.
    for (int i = 1; i < features->count(); ++i)
        EXPECT_LE(QString::compare(features->itemText(i - 1), features->itemText(i), Qt::CaseInsensitive), 0) << i;
    EXPECT_EQ(page.AliasEdit()->text(), "");

    // The list is sorted, so a row number is no index into the layer's features; the row has to be
    // found by its text.
    const int france = features->findText("France");
    ASSERT_GE(france, 0);
    features->setCurrentIndex(france);
    Type(page.AliasEdit(), "Frankreich");
    control.SetModifiedFlag(false);
    ASSERT_TRUE(page.Apply());
    ASSERT_NE(control.Thematic().AliasOf("France"), nullptr);
    EXPECT_EQ(*control.Thematic().AliasOf("France"), "Frankreich");
    // The alias was typed with a capital and is looked up here in lower case, so the map from
    // alias to name must answer to that spelling too.
    EXPECT_EQ(control.Thematic().NamesByAlias().count("frankreich"), 1u);
    EXPECT_TRUE(control.IsModified());

    // Shown again when the page is loaded and France is selected.
    CAliasPropPage again(control, access);
    again.Load();
    // Load selects the first feature, so France has to be chosen before the edit shows its alias.
    again.FeatureList()->setCurrentIndex(again.FeatureList()->findText("France"));
    EXPECT_EQ(again.AliasEdit()->text(), "Frankreich");

    // An empty alias removes it.
    again.AliasEdit()->clear();
    ASSERT_TRUE(again.Apply());
    // Both directions are checked, name to alias and alias to name, because an entry left in one
    // of them would keep the removed alias alive.
    EXPECT_EQ(control.Thematic().AliasOf("France"), nullptr);
    EXPECT_EQ(control.Thematic().NamesByAlias().count("Frankreich"), 0u);
}

TEST_F(AliasPageTest, AnUnappliedAliasIsDroppedWhenTheSelectionChanges)
{
    if (!OpenWorld(control))
        GTEST_SKIP() << "the world sample does not open";
    control.SetFeatureAlias("Spain", "Espana");
    CAliasPropPage page(control, access);
    page.Load();
    QComboBox* features = page.FeatureList();
    features->setCurrentIndex(features->findText("France"));
    Type(page.AliasEdit(), "typed but not applied");
    // Changing the selection refills the edit with Spain's alias and discards the text typed for
    // France. The Apply that follows concerns Spain alone and leaves its alias at Espana.
    features->setCurrentIndex(features->findText("Spain"));
    EXPECT_EQ(page.AliasEdit()->text(), "Espana");
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(control.Thematic().AliasOf("France"), nullptr);
    EXPECT_EQ(*control.Thematic().AliasOf("Spain"), "Espana");
}

TEST_F(AliasPageTest, NoDataLeavesTheListsEmpty)
{
    // The control has no data here. Load must cope with empty lists, and Apply must succeed
    // without storing an alias under an empty name.
    CAliasPropPage page(control, access);
    page.Load();
    EXPECT_EQ(page.LayerList()->count(), 0);
    EXPECT_EQ(page.FeatureList()->count(), 0);
    EXPECT_TRUE(page.Apply());
    EXPECT_TRUE(control.Thematic().AliasByName().empty());
}

using BinListTest = PageFixture;

TEST_F(BinListTest, RowsShowTheValueAndTheColourThroughThePalette)
{
    // The bins are given by hand below, so both algorithms are first put on their manual setting.
    control.SetColorAlgorithm(caManual);
    control.SetBinAlgorithm(baManualRange);
    // A COLORREF keeps red in its lowest byte, so 0x000000FF is pure red and must come out as
    // QColor(255, 0, 0), not blue.
    control.SetBin(0, CBinRecord(VARIANT(12.5), 0x000000FF));
    control.SetBin(1, CBinRecord(VARIANT("{Empty}"), 0x02000000 | RGB(0, 128, 0)));  // palette-relative
    const std::vector<CBinRecord>& bins = control.Thematic().Bins();
    CBinListBox list;
    list.SetPalette(control.Palette());
    // The list gets a pointer to the control's bins, and AddBin adds rows by bin index. The vector
    // must therefore outlive the list's use of it.
    list.SetBins(&bins);
    list.Reset();
    for (int i = 0; i < static_cast<int>(bins.size()); ++i)
        list.AddBin(i);
    EXPECT_EQ(CBinListBox::ValueText(bins[0]), "12.5");
    // Neither SetBin call touches index 2, so this checks the text of a bin that was not given a
    // value here.
    EXPECT_EQ(CBinListBox::ValueText(bins[2]), "{Empty}");
    EXPECT_EQ(list.SwatchColor(bins[0]), QColor(255, 0, 0));
    EXPECT_EQ(list.SwatchColor(bins[1]).green(), 128);
    // A row whose bin went away draws as no bin.
    control.SetBinCount(2);
    EXPECT_EQ(list.BinOfRow(3), nullptr);
}

TEST_F(BinListTest, TheHeaderCoversTheTopRowWhenScrolled)
{
    CBinListBox list;
    control.SetBinCount(16);
    const std::vector<CBinRecord>& bins = control.Thematic().Bins();
    list.SetBins(&bins);
    list.Reset();
    for (int i = 0; i < 16; ++i)
        list.AddBin(i);
    // Sixteen bins and the header make 17 rows, while the height holds about five, so the list has
    // to scroll.
    list.resize(200, list.RowHeight() * 5 + 4);
    list.show();
    // Pending layout and paint events are handled first, since the positions measured next are not
    // settled before that.
    QApplication::processEvents();
    EXPECT_EQ(list.TopIndex(), 0);
    // Item 16 is the last row, the sixteenth bin, because the header takes item 0.
    list.scrollToItem(list.item(16));
    QApplication::processEvents();
    const int top = list.TopIndex();
    EXPECT_GT(top, 0);
    ASSERT_NE(list.Header(), nullptr);
    EXPECT_EQ(list.Header()->geometry().top(), list.viewport()->geometry().top());
    EXPECT_EQ(list.Header()->width(), list.viewport()->width());
    // visualItemRect is relative to the viewport and the header's geometry to the list, so the row
    // is shifted by the viewport's position before the two are compared.
    const QRect topRow = list.visualItemRect(list.item(top)).translated(list.viewport()->pos());
    EXPECT_TRUE(list.Header()->geometry().contains(topRow.center()));
    EXPECT_TRUE(list.Header()->isVisible());
    SaveScreenshot(list.grab().toImage(), "bin-list-scrolled");
}

TEST(PageListTest, TheOrderAndTheCaptions)
{
    std::vector<std::string> captions;
    for (const CPropPageInfo& info : TesselPropPages())
        captions.emplace_back(info.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"General", "Layers", "Feature Alias", "Map Control", "Color"}));
    EXPECT_STREQ(TesselPropPages()[0].progId, "Corvane.SpatialTesselPropPage.1");
    EXPECT_EQ(TesselPropPages()[3].helpContext, 9004u);
}

TEST(PageListTest, PropertiesMapToTheirPages)
{
    struct Case {
        DISPID dispid;
        PageMapResult result;
        TesselPage page;
    };
    // A property can belong to a page, to no page, or be left to the default handling. In the rows
    // for the last two the page column is mere filler and is not compared.
    const Case cases[] = {
        {3, PageMapResult::Page, TesselPage::General},     {8, PageMapResult::Page, TesselPage::General},
        {11, PageMapResult::Page, TesselPage::General},    {4, PageMapResult::Page, TesselPage::Viewer},
        {19, PageMapResult::Page, TesselPage::Viewer},     {12, PageMapResult::Page, TesselPage::Layers},
        {1, PageMapResult::NoPage, TesselPage::General},   {25, PageMapResult::NoPage, TesselPage::General},
        {13, PageMapResult::NoPage, TesselPage::General},  {20, PageMapResult::Default, TesselPage::General},
        {26, PageMapResult::Default, TesselPage::General}, {-501, PageMapResult::Default, TesselPage::General},
    };
    for (const Case& c : cases) {
        TesselPage page = TesselPage::General;
        EXPECT_EQ(MapPropertyToPage(c.dispid, &page), c.result) << c.dispid;
        if (c.result == PageMapResult::Page) {
            EXPECT_EQ(page, c.page) << c.dispid;
        }
    }
}

using FrameTest = PageFixture;

TEST_F(FrameTest, ApplyStopsAtARefusalAndOkKeepsTheFrameOpen)
{
    CPropertyFrame frame(control);
    QStringList reported;
    // Replacing the callback collects the messages in a list, so the test can read them and no
    // message has to be dismissed.
    frame.reportError = [&](QWidget*, const QString& message) { reported << message; };
    ASSERT_EQ(frame.PageCount(), 5);
    EXPECT_EQ(frame.Tabs()->tabText(0), "General");
    EXPECT_FALSE(frame.ApplyButton()->isEnabled());
    // The cast relies on the General page being a CTesselPropPage; it gives access to the edit
    // itself, so the refused value can be typed in.
    auto* general = static_cast<CTesselPropPage*>(frame.Page(TesselPage::General));
    Type(general->BinCountEdit(), "17");
    EXPECT_TRUE(frame.ApplyButton()->isEnabled());
    frame.show();
    QTest::mouseClick(frame.ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("Number of Ranges"));
    EXPECT_EQ(control.GetBinCount(), kDefaultBinCount);
    // accept() applies before it closes. The field still holds 17, so this is refused as well and
    // the frame stays visible; once 9 is typed, the same call writes it and closes.
    frame.accept();
    EXPECT_TRUE(frame.isVisible());
    Type(general->BinCountEdit(), "9");
    frame.accept();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(control.GetBinCount(), 9);
}

TEST_F(FrameTest, APropertyOpensItsPage)
{
    CPropertyFrame frame(control);
    // The caller passes a dispid and not a tab number. The second call checks that the frame also
    // moves on from a page that was already brought up.
    frame.ShowPropertyPage(dispidSpatialDataName);
    EXPECT_EQ(frame.Tabs()->tabText(frame.Tabs()->currentIndex()), "Map Control");
    frame.ShowPropertyPage(dispidLayers);
    EXPECT_EQ(frame.Tabs()->tabText(frame.Tabs()->currentIndex()), "Layers");
}

TEST_F(FrameTest, TheColourPageWritesBackColor)
{
    CPropertyFrame frame(control);
    frame.ShowPage(TesselPage::StockColor);
    auto* page = static_cast<CColorPropPage*>(frame.Page(TesselPage::StockColor));
    QTest::mouseClick(page->Swatch(9), Qt::LeftButton);  // red
    // The click changes the choice held by the page; the control's colour follows when the frame
    // applies its pages.
    EXPECT_EQ(page->ChosenColor(), RGB(255, 0, 0));
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(control.GetBackColor(), RGB(255, 0, 0));
}

using ColorPageTest = PageFixture;

TEST_F(ColorPageTest, TheSystemColoursAreOfferedByNameAndKeptAsSystemColours)
{
    // White is a plain RGB value, so the page has to open on the standard set, which the checks on
    // index 0 rely on.
    control.SetBackColor(RGB(255, 255, 255));
    CColorPropPage page(control, access);
    page.resize(page.sizeHint());
    // isVisible() is false for any child of a hidden window, so the page must really be shown for
    // the checks on which set is visible to mean something.
    page.show();
    page.Load();
    QComboBox* sets = page.ColorSetList();
    ASSERT_EQ(sets->count(), 2);
    EXPECT_EQ(sets->itemText(0), "Standard Colors");
    EXPECT_EQ(sets->itemText(1), "Windows System Colors");
    EXPECT_EQ(sets->currentIndex(), 0);
    EXPECT_TRUE(page.Swatch(0)->isVisible());
    EXPECT_FALSE(page.SystemColorList()->isVisible());

    // The user picks the system set from the keyboard, then "Button Face" with the mouse.
    sets->setFocus();
    // Down moves the closed combo box to its next entry, which switches the sets without opening
    // the drop-down list.
    QTest::keyClick(sets, Qt::Key_Down);
    EXPECT_EQ(sets->currentIndex(), 1);
    EXPECT_FALSE(page.Swatch(0)->isVisible());
    QListWidget* list = page.SystemColorList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 25);
    EXPECT_EQ(list->item(0)->text(), "Scroll Bars");
    EXPECT_EQ(list->item(5)->text(), "Window Background");
    EXPECT_EQ(list->item(24)->text(), "ToolTip");
    // Looking at the other set is not a change; the page becomes dirty when a colour is picked.
    EXPECT_FALSE(page.IsDirty());
    QListWidgetItem* face = list->item(15);
    ASSERT_EQ(face->text(), "Button Face");
    // The click goes to a point in the viewport, so row 15 has to be scrolled into view before its
    // rectangle is used.
    list->scrollToItem(face);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(face).center());
    // The high bit marks a system colour and the low byte is its index, which is also the row: row
    // 15 gives 0x8000000F. The control must keep this value, not the RGB it stands for at the
    // moment.
    EXPECT_EQ(page.ChosenColor(), 0x8000000Fu);
    EXPECT_TRUE(page.IsDirty());
    SaveScreenshot(page.grab().toImage(), "page-color-system");
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(control.GetBackColor(), 0x8000000Fu);
    // The control draws it in the scheme's button face colour.
    EXPECT_EQ(control.TranslateColor(control.GetBackColor(), control.Palette().get()), RGB(192, 192, 192));

    // A standard colour takes the page back to the standard set on the next load.
    control.SetBackColor(RGB(0, 0, 128));
    // The same page is loaded a second time, so the row picked earlier must be deselected;
    // otherwise both sets would show a current colour.
    page.Load();
    EXPECT_EQ(sets->currentIndex(), 0);
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_TRUE(static_cast<QToolButton*>(page.Swatch(4))->isChecked());
}

TEST_F(ColorPageTest, ASystemBackColorOpensTheSystemSetOnItsRow)
{
    struct Case {
        OLE_COLOR backColor;
        const char* row;
    };
    // The low byte picks the row: 0x05 is row 5, 0x18 is row 24, the last, and 0x00 is row 0,
    // which must not be taken for having no selection.
    for (const Case c :
         {Case{0x80000005u, "Window Background"}, Case{0x80000018u, "ToolTip"}, Case{0x80000000u, "Scroll Bars"}}) {
        control.SetBackColor(c.backColor);
        CColorPropPage page(control, access);
        page.Load();
        EXPECT_EQ(page.ColorSetList()->currentIndex(), 1) << c.row;
        ASSERT_NE(page.SystemColorList()->currentItem(), nullptr) << c.row;
        EXPECT_EQ(page.SystemColorList()->currentItem()->text(), c.row);
        EXPECT_FALSE(page.IsDirty()) << c.row;
        // With a system colour set, none of the 16 standard swatches may be checked, even where
        // one has the same RGB value.
        for (int i = 0; i < 16; ++i)
            EXPECT_FALSE(static_cast<QToolButton*>(page.Swatch(i))->isChecked()) << c.row;
    }
}

TEST_F(FrameTest, ControlsSitAtTheirDialogUnitsWithMnemonics)
{
    CTesselPropPage page(control, access);
    const CDialogUnits& du = page.Units();
    // Pixel sizes depend on the font's base units, so the expected rectangles are converted with
    // the page's own units and not written as pixels.
    EXPECT_EQ(page.BinCountEdit()->geometry(), du.Rect(7, 19, 35, 12));
    EXPECT_EQ(FindControl(&page, 221)->geometry(), du.Rect(92, 17, 151, 86));
    EXPECT_EQ(page.size(), QSize(du.X(250), du.Y(110)));
    // Each label's mnemonic gives the focus to its field.
    struct Case {
        const char* label;
        int buddy;
    };
    for (const Case c : {Case{"&Number of Ranges:", 224}, Case{"&Range Definition:", 206},
                         Case{"&Color Definition:", 209}, Case{"Ran&ges:", 221}}) {
        QLabel* found = nullptr;
        // Labels are matched by their full text including the ampersand, so a moved mnemonic fails
        // here as well as a missing label.
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->text() == c.label)
                found = label;
        ASSERT_NE(found, nullptr) << c.label;
        EXPECT_EQ(found->buddy(), FindControl(&page, c.buddy)) << c.label;
    }
    CViewerPropPage viewer(control, access);
    EXPECT_EQ(FindControl(&viewer, 203)->geometry(), viewer.Units().Rect(229, 7, 14, 12));
    EXPECT_EQ(static_cast<QToolButton*>(FindControl(&viewer, 203))->text(), "...");
}

TEST(DialogUnitsTest, BaseUnitsMapToPixels)
{
    // Four horizontal units make one base width and eight vertical units one base height, so X(4)
    // is 6 and Y(8) is 13. X(250) is 250 * 6 / 4 = 375.
    const CDialogUnits du(6, 13);
    EXPECT_EQ(du.X(4), 6);
    EXPECT_EQ(du.Y(8), 13);
    EXPECT_EQ(du.X(250), 375);
    EXPECT_EQ(du.Y(110), 179);  // 178.75 rounded
    // Each value is converted by itself and halves round up: 7 gives 10.5 and so 11, 19 gives
    // 30.875 and so 31, 35 gives 52.5 and so 53, 12 gives 19.5 and so 20. Truncating would make
    // all four one pixel smaller.
    EXPECT_EQ(du.Rect(7, 19, 35, 12), QRect(11, 31, 53, 20));
}

}  // namespace
