// The control bound to an SQLite data control: the columns it offers, the rows it
// reads, design mode, notifications, rebinding, and a map that follows another
// process's change.
#include <gtest/gtest.h>

#include <utility>

#include "control_fixtures.h"
#include "platform/dbcursor/bound_site.h"
#include "platform/dbcursor/sqlite/sqlite_data_control.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "tests/platform/dbcursor/sqlite_fixture.h"

namespace {

using sqlite_fixture::Exec;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Checks the control's data binding against a real SQLite database. BoundControl creates a table
// for each test; Bind opens a query on it, puts the cursor into the site and tells the control
// that its source changed. Rows then reach the control through binding, a change of field,
// ReloadUserData or a notification, and RowsOf turns what it holds into name and value pairs to
// compare. A change made with Exec alone is not seen until one of these fetches happens.
Rows RowsOf(const CTesselCtrl& c)
{
    Rows out;
    for (const CUserDataRow& r : c.Thematic().UserData().Rows()) {
        EXPECT_EQ(r.FieldCount(), 2u);
        out.emplace_back(r.Name(), r.ValueText());
    }
    return out;
}

std::vector<std::string> NamesOf(const CBoundColumnList& columns)
{
    std::vector<std::string> out;
    for (const CBoundColumn& c : columns)
        out.push_back(c.name);
    return out;
}

// The control sits in a base class, so it is destroyed after data and cursorSite and may still be
// bound when they go.
class BoundControl : public ::testing::Test, protected ControlInSite {
protected:
    BoundControl() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()), db(dir.File("d.sqlite"))
    {
        // The BLOB column stands first on purpose: it is not offered for binding, so the positions
        // of the offered columns differ from those in the table. Name is the second column there
        // but the first one offered.
        Exec(db, "CREATE TABLE countries (photo BLOB, Name TEXT, pop INTEGER, note TEXT);");
        cursorSite = MakeCom<CCursorSite>();
        site.boundObjectSite = ComPtr<IUnknown>(static_cast<IBoundObjectSite*>(cursorSite.Get()));
    }
    // Opens data on the database and binds DataSource to its cursor, as a container does.
    void Bind(CSqliteDataControl& data, const std::string& query = "SELECT * FROM countries")
    {
        std::string error;
        // A failing ASSERT leaves only this function; the calling test goes on with whatever
        // binding the control had before.
        ASSERT_TRUE(data.Open(db, query, error)) << error;
        // The cursor has to be in the site before OnSourceChanged, because the control gets it
        // from there.
        cursorSite->SetCursor(dispidDataSource, data.Cursor().Get());
        BOOL own = FALSE;
        ASSERT_EQ(control.BoundObject()->OnSourceChanged(dispidDataSource, TRUE, &own), S_OK);
        EXPECT_EQ(own, TRUE);
    }
    // The result of QueryInterface is not looked at, so a caller checks the pointer before using
    // it.
    ComPtr<INotifyDBEvents> Sink() const
    {
        ComPtr<INotifyDBEvents> sink;
        control.BoundObject()->QueryInterface(IID_INotifyDBEvents, sink.ReleaseAndGetVoidAddress());
        return sink;
    }

    // Must stay declared before db, whose initialiser asks it for the path. Members go in reverse
    // order, so data is destroyed before the directory object.
    sqlite_fixture::TempDir dir;
    std::string db;
    ComPtr<CCursorSite> cursorSite;
    CSqliteDataControl data;
};

TEST_F(BoundControl, FieldsInAnotherCaseBindPastAFirstColumnThatIsNotBindable)
{
    Exec(db, "INSERT INTO countries VALUES (x'00', 'Fiji', 889953, ''), (NULL, 'Tanzania', 58005463, NULL);");
    Bind(data);
    EXPECT_EQ(NamesOf(control.ColumnList()), (std::vector<std::string>{"Name", "pop", "note"}));
    // Here the fields are named after binding, in the next test before it. Both orders have to end
    // with the rows read.
    control.SetNameField("NAME");
    control.SetDataField("Pop");
    EXPECT_EQ(RowsOf(control), (Rows{{"Fiji", "889953"}, {"Tanzania", "58005463"}}));
    EXPECT_EQ(control.GetDataFieldType(), dtNumeric);
    EXPECT_EQ(control.PendingChange(), ceThematicData);
}

TEST_F(BoundControl, NullValuesAreSkippedAndEmptyStringsKept)
{
    Exec(db, "INSERT INTO countries (Name, note) VALUES ('a', 'x'), ('b', NULL), ('c', ''), (NULL, 'y');");
    control.SetNameField("Name");
    control.SetDataField("note");
    Bind(data);
    // A null in either column drops the row: b has no value and the last row no name. The empty
    // string of c is a value and stays.
    EXPECT_EQ(RowsOf(control), (Rows{{"a", "x"}, {"c", ""}}));
}

TEST_F(BoundControl, EveryRowArrivesOnceAcrossBatchBoundaries)
{
    control.SetNameField("Name");
    control.SetDataField("pop");
    // Each size is bound again on the same control, so rows left over from the 250 would show up
    // in the pass with 100. The last pass expects an empty table.
    for (int n : {250, 100, 101, 0}) {
        Exec(db, "DELETE FROM countries;" + sqlite_fixture::NumberedRows("countries (Name, pop)", n));
        Bind(data);
        const Rows rows = RowsOf(control);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(rows[static_cast<std::size_t>(i)].first, "N" + std::to_string(i));
        EXPECT_GE(control.Thematic().UserData().Capacity(), static_cast<std::size_t>(n));
    }
}

TEST_F(BoundControl, AFieldThatNamesNoColumnLeavesTheTableEmpty)
{
    Exec(db, "INSERT INTO countries (Name, pop) VALUES ('a', 1), ('b', 2);");
    control.SetNameField("Name");
    control.SetDataField("pop");
    Bind(data);
    ASSERT_EQ(RowsOf(control).size(), 2u);
    // A copy, since the bins are looked at again after the field has changed.
    const CBinRecord topBin = control.Thematic().Bins().back();
    control.SetDataField("photo");  // not bindable
    EXPECT_TRUE(control.Thematic().UserData().IsEmpty());
    // Only the rows go; the bins computed from the earlier data remain.
    EXPECT_EQ(control.Thematic().Bins().back().Value.vt, topBin.Value.vt);
    EXPECT_EQ(control.Thematic().Bins().back().Value.dblVal, topBin.Value.dblVal);
    // Reloading succeeds because the control is bound and in user mode, even though the field
    // matches no column and no row results.
    EXPECT_TRUE(control.ReloadUserData());
    EXPECT_TRUE(control.Thematic().UserData().IsEmpty());
}

TEST_F(BoundControl, DesignModeStoresTheFieldsAndReadsNothing)
{
    Exec(db, "INSERT INTO countries (Name, pop) VALUES ('a', 1);");
    // Set before Bind, so that binding itself already happens in design mode.
    site.userMode = false;
    Bind(data);
    EXPECT_TRUE(control.IsBound());
    EXPECT_TRUE(control.ColumnList().empty());
    // The pasted row serves as a marker: a read from the database would replace x and 5 with a and
    // 1.
    site.clipboard.SetText("x\t5\n");
    control.Paste();
    control.SetNameField("Name");
    control.SetDataField("pop");
    EXPECT_EQ(control.GetNameField(), "Name");
    EXPECT_EQ(control.GetDataField(), "pop");
    EXPECT_TRUE(control.IsModified());
    EXPECT_EQ(RowsOf(control), (Rows{{"x", "5"}}));
    EXPECT_FALSE(control.ReloadUserData());
    EXPECT_EQ(RowsOf(control), (Rows{{"x", "5"}}));
    // A change notification reads nothing either.
    Exec(db, "INSERT INTO countries (Name, pop) VALUES ('b', 2);");
    // Poll does notice the new row, so it is the control that declines to read it.
    EXPECT_TRUE(data.Poll());
    EXPECT_EQ(RowsOf(control), (Rows{{"x", "5"}}));

    site.userMode = true;
    // The fields stored in design mode are used now without being set again, and the row inserted
    // meanwhile arrives too.
    EXPECT_TRUE(control.ReloadUserData());
    EXPECT_EQ(RowsOf(control), (Rows{{"a", "1"}, {"b", "2"}}));
}

TEST_F(BoundControl, OnlyADataChangeWithReasonThreeFetches)
{
    Exec(db, "INSERT INTO countries (Name, pop) VALUES ('a', 1);");
    control.SetNameField("Name");
    control.SetDataField("pop");
    Bind(data);
    ASSERT_EQ(RowsOf(control), (Rows{{"a", "1"}}));
    // The change reaches the cursor's next read; no notification has been sent.
    Exec(db, "UPDATE countries SET pop = 7;");

    ComPtr<INotifyDBEvents> sink = Sink();
    ASSERT_TRUE(sink);
    DBNOTIFYREASON reasons[2];
    reasons[0].dwReason = DBREASON_INSERTED;
    reasons[1].dwReason = DBREASON_MODIFIED;
    // Each of these four calls misses one condition. This one has the right event, but its count
    // of 1 hides the second reason; the next has the reason but the wrong event; the last two have
    // both but are not DidEvent.
    EXPECT_EQ(sink->DidEvent(DBEVENT_CURRENT_ROW_DATA_CHANGED, 1, reasons), S_OK);
    EXPECT_EQ(sink->DidEvent(DBEVENT_CURRENT_ROW_CHANGED, 2, reasons), S_OK);
    EXPECT_EQ(sink->OKToDo(DBEVENT_CURRENT_ROW_DATA_CHANGED, 2, reasons), S_OK);
    EXPECT_EQ(sink->SyncAfter(DBEVENT_CURRENT_ROW_DATA_CHANGED, 2, reasons), S_OK);
    EXPECT_EQ(RowsOf(control), (Rows{{"a", "1"}}));
    // The event is a bit mask, so a second event bit does no harm, and the reason is found
    // although it is second in the array.
    EXPECT_EQ(sink->DidEvent(DBEVENT_CURRENT_ROW_DATA_CHANGED | DBEVENT_CURRENT_ROW_CHANGED, 2, reasons), S_OK);
    EXPECT_EQ(RowsOf(control), (Rows{{"a", "7"}}));
}

TEST_F(BoundControl, DataSourceReadsBackNullWhileBound)
{
    Bind(data);
    ASSERT_TRUE(control.IsBound());
    EXPECT_EQ(control.GetDataSource(), nullptr);
    // Cleared first, so that the flag checked below can only come from SetDataSource.
    control.SetModifiedFlag(false);
    control.SetDataSource(data.Cursor().Get());
    EXPECT_TRUE(control.IsModified());
    EXPECT_EQ(control.GetDataSource(), nullptr);
    EXPECT_EQ(control.BoundObject()->IsDirty(dispidDataSource), S_FALSE);
}

TEST_F(BoundControl, RebindingAndDestructionUnadviseTheOldCursor)
{
    Exec(db, "INSERT INTO countries (Name, pop) VALUES ('a', 1);");
    // Declared outside the block, so that its sinks can still be counted after the second control
    // is gone.
    CSqliteDataControl other;
    {
        CTesselCtrl second;
        second.SetClientSite(&site);
        second.OnResetState();
        Bind(data);
        // Bind notifies only the fixture's control. The second one shares the site but has not
        // been told of a source, so there is one sink.
        EXPECT_EQ(data.SinkCount(), 1u);
        EXPECT_TRUE(control.IsAdvised());

        std::string error;
        ASSERT_TRUE(other.Open(db, "SELECT Name, pop FROM countries", error)) << error;
        cursorSite->SetCursor(dispidDataSource, other.Cursor().Get());
        BOOL own = FALSE;
        control.BoundObject()->OnSourceChanged(dispidDataSource, TRUE, &own);
        EXPECT_EQ(data.SinkCount(), 0u);
        EXPECT_EQ(other.SinkCount(), 1u);
        second.BoundObject()->OnSourceChanged(dispidDataSource, TRUE, &own);
        EXPECT_EQ(other.SinkCount(), 2u);
    }
    // The second control is gone: its sink with it.
    EXPECT_EQ(other.SinkCount(), 1u);

    BOOL own = FALSE;
    // FALSE says that the property is no longer bound, and the control must then withdraw its
    // sink.
    control.BoundObject()->OnSourceChanged(dispidDataSource, FALSE, &own);
    EXPECT_FALSE(control.IsBound());
    EXPECT_FALSE(control.IsAdvised());
    EXPECT_EQ(other.SinkCount(), 0u);
    EXPECT_FALSE(control.ReloadUserData() && control.IsBound());
}

TEST_F(BoundControl, WithoutABoundObjectSiteTheControlStaysUnbound)
{
    site.boundObjectSite = nullptr;
    BOOL own = FALSE;
    // Finding no site is not an error to the caller, but it leaves the control unbound.
    EXPECT_EQ(control.BoundObject()->OnSourceChanged(dispidDataSource, TRUE, &own), S_OK);
    EXPECT_FALSE(control.IsBound());
    site.clipboard.SetText("x\t5\n");
    control.Paste();
    // The reload reports failure and must leave the pasted row in place.
    EXPECT_FALSE(control.ReloadUserData());
    EXPECT_EQ(RowsOf(control), (Rows{{"x", "5"}}));
}

TEST_F(BoundControl, PredefinedStringsAreTheBindableColumns)
{
    Bind(data, "SELECT photo, Name, pop AS Population FROM countries");
    std::vector<std::string> strings;
    std::vector<DWORD> cookies;
    ASSERT_TRUE(control.OnGetPredefinedStrings(dispidNameField, strings, cookies));
    EXPECT_EQ(strings, (std::vector<std::string>{"Name", "Population"}));
    // Cookies count the offered columns, not those of the query: Name is 0 although photo stands
    // before it. Names are those of the result, so the alias Population appears instead of pop.
    EXPECT_EQ(cookies, (std::vector<DWORD>{0, 1}));
    ASSERT_TRUE(control.OnGetPredefinedStrings(dispidDataField, strings, cookies));
    VARIANT v;
    ASSERT_TRUE(control.OnGetPredefinedValue(dispidDataField, 1, v));
    EXPECT_EQ(v.bstrVal, "Population");
    // A cookie past the last column still succeeds and gives an empty string.
    ASSERT_TRUE(control.OnGetPredefinedValue(dispidNameField, 5, v));
    EXPECT_EQ(v.bstrVal, "");
}

TEST_F(BoundControl, AnotherProcessChangeReshadesAfterThePoll)
{
    EnsureQtApplication();
    OpenSynthetic(control, {{"Low", RECT{0, 0, 100, 100}}, {"High", RECT{200, 0, 300, 100}}});
    control.SetBinCount(2);
    control.SetBinAlgorithm(baEqualInterval);
    control.SetColorAlgorithm(caReds);
    // Two equal intervals split 10 to 20 at 15, and later 20 to 30 at 25, so each region has a bin
    // of its own both times.
    Exec(db, "INSERT INTO countries (Name, pop) VALUES ('Low', 10), ('High', 20);");
    control.SetNameField("name");
    control.SetDataField("pop");
    Bind(data, "SELECT Name, pop FROM countries");

    CQtBitmapDC dc(300, 100);
    // Looks up a data point through the control's own mapping, so it is meant to be called after a
    // draw. The mask keeps only the three colour bytes.
    auto pixel = [&](const POINT& at) {
        POINT device;
        control.Surface().DataToDevice(device, at);
        return dc.GetPixel(device.x, device.y) & 0x00FFFFFF;
    };
    const POINT low{50, 50}, high{250, 50};
    control.OnDraw(&dc, RECT{0, 0, 300, 100});
    const COLORREF lowBefore = pixel(low), highBefore = pixel(high);
    // Without two different colours the exchange checked at the end would prove nothing.
    ASSERT_NE(lowBefore, highBefore);

    ASSERT_TRUE(sqlite_fixture::ExecInOtherProcess(db, "UPDATE countries SET pop = 30 WHERE Name = 'Low';"));
    control.OnDraw(&dc, RECT{0, 0, 300, 100});
    EXPECT_EQ(pixel(low), lowBefore);  // nothing changes before the poll
    // The poll finds the other process's change and notifies the control; the draw after it shows
    // the new shading.
    ASSERT_TRUE(data.Poll());
    control.OnDraw(&dc, RECT{0, 0, 300, 100});
    // Low now holds the highest value, High the lowest: they trade colours.
    EXPECT_EQ(pixel(low), highBefore);
    EXPECT_EQ(pixel(high), lowBefore);
}

}  // namespace
