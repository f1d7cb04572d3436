// The automation interface of the control: names, conversions, the view objects.
#include "automation/tessel_dispatch.h"

#include <gtest/gtest.h>

#include "automation/ole_point.h"
#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "model/map_object.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/headless_site.h"

namespace {

// Drives the control through its named and DISPID-based entry points: properties put and read by
// name, methods called by name, and the IDispatch objects it hands out. All tests but the last
// start from Fixture, whose control holds one open layer 200 x 100 units large and has been drawn
// once, so that Center and the extents have something to report. PutError turns the exception of a
// refused put into a code that can be compared. The last test makes its own control, because that
// control must die before its dispatch does. In Fixture the site is declared before the control
// and so outlives the pointer given to SetClientSite.
struct Fixture {
    Fixture()
    {
        control.SetClientSite(&site);
        control.OnResetState();
        CSpatialDataSource& s = control.CurrentSource();
        CMapLayer layer("Areas");
        auto region = std::make_unique<CMapRegion>();
        // Five points close the ring by repeating the first corner, and the {5} matches their
        // count.
        region->AssignPoints({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}}, {5});
        region->ComputeBounds();
        layer.AddFeature(std::move(region), "A");
        s.AddLayer(std::move(layer));
        s.extent = RECT{0, 0, 200, 100};
        s.MarkOpen();
        // The drawing has the size of the extent. The view is centred on it, which is where the
        // (100, 50) expected of Center further down comes from: half of each side.
        CMetaFileDC dc(SIZE{200, 100});
        control.OnDraw(&dc, RECT{0, 0, 200, 100});
        // Drops what the setup recorded, so that a test sees the calls it causes itself.
        site.ClearRecords();
    }
    CHeadlessSite site;
    CTesselCtrl control;
};

// Gives S_OK when the put raised nothing, and then leaves description untouched, so the caller
// should pass an empty string. Only CDispatchException is turned into a code; any other exception
// leaves the function.
SCODE PutError(CTesselCtrl& c, const char* name, const VARIANT& v, std::string* description = nullptr)
{
    try {
        PutTesselProperty(c, name, v);
    } catch (const CDispatchException& e) {
        if (description)
            *description = e.Description();
        return e.Scode();
    }
    return S_OK;
}

struct PutCase {
    const char* name;
    VARIANT value;
    SCODE scode;
    const char* description;  // checked when not null
};

TEST(TesselDispatchTest, PutsByNameAsTextOrValue)
{
    // The rows run in order on one control, and a refused put must keep the value set before it:
    // BinCount takes 7, then 17, 0 and "many" are refused, and the check after the loop still
    // finds 7. Conversion comes before the range check: 70000 is reported as an overflow, while 6
    // converts and then misses the range 0 to 5.
    const PutCase cases[] = {
        {"SpatialDataType", VARIANT("AtlasGIS"), S_OK, nullptr},  // resets the view: first
        {"BinCount", VARIANT("7"), S_OK, nullptr},
        {"BinCount", VARIANT("17"), CTL_E_INVALIDPROPERTYVALUE, "Value must be between 1 and 16!"},
        {"bincount", VARIANT(0), CTL_E_INVALIDPROPERTYVALUE, "Value must be between 1 and 16!"},
        {"BinCount", VARIANT("many"), DISP_E_TYPEMISMATCH, nullptr},
        {"BinAlgorithm", VARIANT("2"), S_OK, nullptr},
        {"BinAlgorithm", VARIANT(6), CTL_E_INVALIDPROPERTYVALUE, "Value must be between 0 and 5!"},
        {"BinAlgorithm", VARIANT(70000), DISP_E_OVERFLOW, nullptr},
        {"ColorAlgorithm", VARIANT("8"), CTL_E_INVALIDPROPERTYVALUE, "Value must be between 0 and 7!"},
        {"ZoomAmount", VARIANT("0.5"), CTL_E_INVALIDPROPERTYVALUE, "Number must be greater than or equal to 1.0!"},
        {"ZoomAmount", VARIANT("1"), S_OK, nullptr},
        {"ScaleFactor", VARIANT("2.5"), S_OK, nullptr},
        {"KeepAspect", VARIANT("True"), S_OK, nullptr},
        {"ReverseColorOrder", VARIANT(1), S_OK, nullptr},
        {"EnableContextMenu", VARIANT("maybe"), DISP_E_TYPEMISMATCH, nullptr},
        {"BackColor", VARIANT("#FF8000"), S_OK, nullptr},
        {"BackColor", VARIANT("red"), DISP_E_TYPEMISMATCH, nullptr},
        {"DataFieldType", VARIANT(1), CTL_E_SETNOTSUPPORTED, "Property is read-only"},
        {"TotalDataExtent", VARIANT(1), CTL_E_SETNOTSUPPORTED, "Property is read-only"},
        {"Center", VARIANT(1), DISP_E_TYPEMISMATCH, nullptr},
        {"NoSuchProperty", VARIANT(1), DISP_E_MEMBERNOTFOUND, nullptr},
        {"Refresh", VARIANT(1), DISP_E_MEMBERNOTFOUND, nullptr},
    };
    Fixture f;
    for (const PutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string description;
        EXPECT_EQ(PutError(f.control, c.name, c.value, &description), c.scode);
        if (c.description) {
            EXPECT_EQ(description, c.description);
        }
    }
    EXPECT_EQ(f.control.GetBinCount(), 7);
    EXPECT_EQ(f.control.GetBinAlgorithm(), 2);
    EXPECT_EQ(f.control.GetZoomAmount(), 1.0);
    EXPECT_EQ(f.control.GetScaleFactor(), 2.5);
    EXPECT_TRUE(f.control.GetKeepAspect());
    EXPECT_TRUE(f.control.GetReverseColorOrder());
    // The text gives red, green, blue, while a COLORREF keeps red in the low byte: FF, 80, 00
    // becomes 0x000080FF.
    EXPECT_EQ(f.control.GetBackColor(), 0x000080FFu);
    EXPECT_EQ(f.control.GetSpatialDataType(), "AtlasGIS");
}

TEST(TesselDispatchTest, GetsAndMethods)
{
    Fixture f;
    // The member read follows the type of each property: lVal for the bin count, iVal for the
    // algorithm and the field type, bstrVal for text.
    EXPECT_EQ(GetTesselProperty(f.control, "BinCount").lVal, 5);
    EXPECT_EQ(GetTesselProperty(f.control, "ColorAlgorithm").iVal, 6);
    EXPECT_EQ(GetTesselProperty(f.control, "SpatialDataType").bstrVal, "MapInfo");
    EXPECT_EQ(GetTesselProperty(f.control, "DataFieldType").iVal, 0);
    EXPECT_EQ(GetTesselProperty(f.control, "KeepAspect").vt, VT_BOOL);
    // A system colour has the high bit set and is therefore negative as a long. It has to survive
    // both the get and the put of the same VARIANT, hence the cast to unsigned for the comparison.
    f.control.SetBackColor(0x80000005);
    EXPECT_EQ(static_cast<std::uint32_t>(GetTesselProperty(f.control, "BackColor").lVal), 0x80000005u);
    EXPECT_EQ(PutError(f.control, "BackColor", GetTesselProperty(f.control, "BackColor")), S_OK);
    EXPECT_EQ(f.control.GetBackColor(), 0x80000005u);

    DISPPARAMS none;
    f.site.clipboard.SetText("A\t5\n");
    EXPECT_EQ(CallTesselMethod(f.control, "Paste", none).boolVal, VARIANT_TRUE);
    // The pasted value 5 moves the field type from 0 to 1, and flushing the data brings it back to
    // 0.
    EXPECT_EQ(GetTesselProperty(f.control, "DataFieldType").iVal, 1);
    CallTesselMethod(f.control, "FlushUserData", none);
    EXPECT_EQ(GetTesselProperty(f.control, "DataFieldType").iVal, 0);
    // With nothing on the clipboard Paste answers false; it does not raise.
    f.site.clipboard.Empty();
    EXPECT_EQ(CallTesselMethod(f.control, "Paste", none).boolVal, VARIANT_FALSE);
    CallTesselMethod(f.control, "Refresh", none);
    EXPECT_EQ(f.site.updateWindowCalls, 1);
}

TEST(TesselDispatchTest, PointsAndRectanglesAreDetachedValues)
{
    Fixture f;
    VARIANT centre = GetTesselProperty(f.control, "Center");
    ASSERT_EQ(centre.vt, VT_DISPATCH);
    COlePoint* point = COlePoint::FromDispatch(centre.pdispVal);
    ASSERT_NE(point, nullptr);
    EXPECT_DOUBLE_EQ(point->x, 100.0);
    EXPECT_DOUBLE_EQ(point->y, 50.0);

    // Changing the point moves nothing until it is put back.
    DISPPARAMS put;
    put.args.push_back(VARIANT(30.0));
    EXCEPINFO info;
    // DISPID 1 is the x coordinate and 2 is y, as the name lookup below confirms.
    ASSERT_EQ(centre.pdispVal->Invoke(1, DISPATCH_PROPERTYPUT, put, nullptr, &info), S_OK);
    EXPECT_DOUBLE_EQ(point->x, 30.0);
    EXPECT_DOUBLE_EQ(f.control.GetCenter().x, 100.0);
    PutTesselProperty(f.control, "Center", centre);
    EXPECT_DOUBLE_EQ(f.control.GetCenter().x, 30.0);
    EXPECT_EQ(f.control.PendingChange(), 1);

    // A rectangle where a point belongs, and the other way round.
    VARIANT extent = GetTesselProperty(f.control, "TotalDataExtent");
    EXPECT_EQ(PutError(f.control, "Center", extent), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(PutError(f.control, "RegionOfInterest", centre), DISP_E_TYPEMISMATCH);
    // A dispatch VARIANT that holds no object is a type mismatch as well.
    EXPECT_EQ(PutError(f.control, "Center", VARIANT::Dispatch(nullptr)), DISP_E_TYPEMISMATCH);

    COleRectangle* rect = COleRectangle::FromDispatch(extent.pdispVal);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->Value(), (CDataRect{0, 0, 200, 100}));
    // Bounds are stored as given, reversed ones too.
    rect->MinX = 150;
    rect->MaxX = 50;
    VARIANT got;
    DISPPARAMS none;
    // Member 3 is MaxX. It answers 50 although MinX is 150, so reading does not sort the bounds.
    ASSERT_EQ(extent.pdispVal->Invoke(3, DISPATCH_PROPERTYGET, none, &got, &info), S_OK);
    EXPECT_EQ(got.dblVal, 50.0);
    PutTesselProperty(f.control, "RegionOfInterest", extent);
    EXPECT_DOUBLE_EQ(f.control.GetScaleFactor(), 1.0);  // |100 / -100|, from the height

    DISPID id = 0;
    EXPECT_EQ(extent.pdispVal->GetIDsOfNames("maxy", &id), S_OK);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(centre.pdispVal->GetIDsOfNames("Y", &id), S_OK);
    EXPECT_EQ(id, 2);
    // The object reports an unknown name with DISP_E_UNKNOWNNAME, where the put by name in the
    // first test gives DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(centre.pdispVal->GetIDsOfNames("z", &id), DISP_E_UNKNOWNNAME);

    VARIANT roi = GetTesselProperty(f.control, "RegionOfInterest");
    EXPECT_NE(COleRectangle::FromDispatch(roi.pdispVal), nullptr);

    // The members with their DISPIDs and help texts.
    for (const TlMember& e : typelib::OlePoint().members)
        EXPECT_EQ(e.help, "Used to represent the coordinates of a point.") << e.name;
    for (const TlMember& e : typelib::OleRectangle().members)
        EXPECT_EQ(e.help, "Sets or returns the specified coordinate of an OleRectangle.") << e.name;
    EXPECT_EQ(typelib::OlePoint().members.size(), 2u);
    EXPECT_EQ(typelib::OleRectangle().Find(2)->name, "MinY");
}

TEST(TesselDispatchTest, InvokeThroughTheControlsDispatch)
{
    Fixture f;
    auto dispatch = MakeTesselDispatch(f.control);
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames("bincount", &id), S_OK);
    EXPECT_EQ(id, dispidBinCount);
    DISPPARAMS put;
    put.args.push_back(VARIANT(17));
    EXCEPINFO info;
    // Through Invoke a refused put does not arrive as a C++ exception: the call returns
    // DISP_E_EXCEPTION, and the code and text are found in info.
    EXPECT_EQ(dispatch->Invoke(dispidBinCount, DISPATCH_PROPERTYPUT, put, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(info.bstrDescription, "Value must be between 1 and 16!");
    // The same argument, 17, is refused here because the property is read-only, not because of its
    // range.
    EXPECT_EQ(dispatch->Invoke(dispidDataFieldType, DISPATCH_PROPERTYPUT, put, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_SETNOTSUPPORTED);
}

TEST(TesselDispatchTest, TheControlsDispatchOutlivingTheControlAnswersObjectRequired)
{
    // Declared outside the inner block, so that the reference is still held when the control is
    // destroyed.
    ComPtr<IDispatch> dispatch;
    {
        CTesselCtrl control;
        control.OnResetState();
        dispatch = MakeTesselDispatch(control);
    }
    VARIANT r;
    DISPPARAMS none;
    EXCEPINFO info;
    EXPECT_EQ(dispatch->Invoke(dispidBinCount, DISPATCH_PROPERTYGET, none, &r, &info), DISP_E_EXCEPTION);
    // Compared as unsigned because this code is negative as an SCODE.
    EXPECT_EQ(static_cast<std::uint32_t>(info.scode), 0x800A01A8u);
    EXPECT_EQ(info.bstrDescription, "Object required");
}

}  // namespace
