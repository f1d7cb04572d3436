// Invoke from the type library: the kinds of access, argument counts and their
// conversion, the read-only error, dispatch exceptions; the object model's lookups; and
// stale objects, which answer one error and never reach released data (run under the
// sanitizers).
#include "automation/automation_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "model/map_object.h"
#include "platform/olectl/headless_site.h"

namespace {

// 0x1A8 is 424, the number of Visual Basic's "Object required" error, in the form of an HRESULT.
// The tests compare it with the scode of the exception, not with the result of Invoke.
constexpr HRESULT kStale = MakeHresult(0x800A01A8u);

// A control with two layers of data of its own: "Areas" with features A and B, "Roads"
// with feature R.
struct Fixture {
    // The site is set first, then the default state, then the data, and the dispatch object is
    // made last over a control that is ready. Tests count on the defaults this leaves, such as
    // five bins.
    Fixture()
    {
        control->SetClientSite(&site);
        control->OnResetState();
        Fill(control->CurrentSource());
        map = MakeTesselDispatch(*control);
    }
    // Static and apart from the constructor so that a test can close the source and fill it again
    // with layers of the same names.
    static void Fill(CSpatialDataSource& s)
    {
        // Only the first element spells out its type; the list takes its element type from it, and
        // the second pair is converted to match.
        for (const auto& [layerName, names] :
             {std::pair<const char*, std::vector<const char*>>{"Areas", {"A", "B"}}, {"Roads", {"R"}}}) {
            CMapLayer layer(layerName);
            for (const char* n : names) {
                auto point = std::make_unique<CMapPoint>();
                // Done before AddFeature, because the move there leaves point empty.
                point->ComputeBounds();
                layer.AddFeature(std::move(point), n);
            }
            // The layer is moved in once its features are complete, since the local object must
            // not be used after this.
            s.AddLayer(std::move(layer));
        }
        s.extent = RECT{0, 0, 100, 100};
        // Comes last, when the layers and the extent are in place.
        s.MarkOpen();
    }
    // Members are destroyed in reverse order, so the site, whose address the control was given,
    // outlives the control.
    CHeadlessSite site;
    // Held by pointer so that a test can destroy the control early while the dispatch objects are
    // still referenced.
    std::unique_ptr<CTesselCtrl> control = std::make_unique<CTesselCtrl>();
    ComPtr<IDispatch> map;
};

// The check does not stop the test: with an unknown name the failure is recorded and the id as
// GetIDsOfNames left it is returned.
DISPID Id(IDispatch* d, const char* name)
{
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(d->GetIDsOfNames(name, &id), S_OK) << name;
    return id;
}

// Keeps both levels of an error apart: hr is what Invoke returned, while scode and description
// come from the exception record and matter when hr is DISP_E_EXCEPTION.
struct Outcome {
    HRESULT hr;
    SCODE scode;  // of the dispatch exception, when hr is DISP_E_EXCEPTION
    std::string description;
    VARIANT result;
};

// Goes through Invoke with a raw DISPID and flags, so tests can send kinds of access and argument
// counts that the helpers working by name would not produce.
Outcome Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args)
{
    DISPPARAMS params{std::move(args)};
    Outcome o;
    EXCEPINFO info;
    o.hr = d->Invoke(id, flags, params, &o.result, &info);
    o.scode = info.scode;
    o.description = info.bstrDescription;
    return o;
}

// Reads pdispVal only when the variant holds an object; otherwise the failed check is recorded and
// a null pointer comes back.
ComPtr<IDispatch> Object(const VARIANT& v)
{
    EXPECT_EQ(v.vt, VT_DISPATCH);
    return ComPtr<IDispatch>(v.vt == VT_DISPATCH ? v.pdispVal : nullptr);
}

// Chooses the kind of access by the arguments: none means a property get, as for Layers, and some
// mean a method call, as for Item. A method without arguments cannot be reached this way.
ComPtr<IDispatch> GetObject(IDispatch* d, const char* name, std::vector<VARIANT> args = {})
{
    return Object(args.empty() ? DispatchGet(d, name) : DispatchCall(d, name, std::move(args)));
}

// The cases share one control and run in order, so the stored value carries over: after the fifth
// row sets 3, every refused row must leave that 3 alone.
TEST(AutomationInvoke, ConvertsEachArgumentToItsDeclaredType)
{
    Fixture f;
    const DISPID binCount = Id(f.map.Get(), "BinCount");
    struct Case {
        VARIANT value;
        HRESULT hr;
        std::int32_t stored;  // BinCount afterwards
    };
    // Must outlive the loop, because its row holds a reference to it and not its value.
    std::int16_t shortValue = 3;
    // Two stages can refuse a value. Conversion fails with a plain result: 1e12 does not fit in 32
    // bits. A value that converts but breaks the range of 1 to 16 comes back as an exception: True
    // becomes -1, a valid Long. Half values round to the even neighbour, so 6.5 gives 6.
    const Case cases[] = {
        {VARIANT(std::int32_t{7}), S_OK, 7},
        {VARIANT(6.5), S_OK, 6},    // banker's rounding
        {VARIANT(" 9 "), S_OK, 9},  // text with blanks around the number
        {VARIANT::I2(4), S_OK, 4},
        {VARIANT::ByRef(&shortValue), S_OK, 3},
        {VARIANT::Bool(true), DISP_E_EXCEPTION, 3},  // -1: refused by the control
        {VARIANT("nine"), DISP_E_TYPEMISMATCH, 3},
        {VARIANT(1e12), DISP_E_OVERFLOW, 3},
        {VARIANT::Null(), DISP_E_TYPEMISMATCH, 3},
        {VARIANT::Missing(), DISP_E_PARAMNOTOPTIONAL, 3},
    };
    for (const Case& c : cases) {
        const Outcome o = Call(f.map.Get(), binCount, DISPATCH_PROPERTYPUT, {c.value});
        EXPECT_EQ(o.hr, c.hr) << "vt " << c.value.vt;
        EXPECT_EQ(f.control->GetBinCount(), c.stored) << "vt " << c.value.vt;
    }

    // Colours take numbers as 32-bit patterns and colour text; booleans their truth.
    const DISPID backColor = Id(f.map.Get(), "backcolor");
    // The text is in the order red, green, blue, while OLE_COLOR keeps red in the lowest byte: FF,
    // 80, 00 becomes 0x0080FF.
    EXPECT_EQ(Call(f.map.Get(), backColor, DISPATCH_PROPERTYPUT, {VARIANT("#FF8000")}).hr, S_OK);
    EXPECT_EQ(f.control->GetBackColor(), 0x0080FFu);
    // A negative Long keeps its bit pattern: -2147483643 + 4294967296 = 2147483653, which is
    // 0x80000005. The high bit marks a system colour, so such values must pass.
    EXPECT_EQ(Call(f.map.Get(), backColor, DISPATCH_PROPERTYPUT, {VARIANT(std::int32_t(-2147483643))}).hr, S_OK);
    EXPECT_EQ(f.control->GetBackColor(), 0x80000005u);
    // 2 to the power of 32, one more than the largest 32-bit pattern.
    EXPECT_EQ(Call(f.map.Get(), backColor, DISPATCH_PROPERTYPUT, {VARIANT(4294967296.0)}).hr, DISP_E_OVERFLOW);
    // A fraction is refused for a colour, whereas BinCount above rounds 6.5.
    EXPECT_EQ(Call(f.map.Get(), backColor, DISPATCH_PROPERTYPUT, {VARIANT(1.5)}).hr, DISP_E_OVERFLOW);
    EXPECT_EQ(Call(f.map.Get(), backColor, DISPATCH_PROPERTYPUT, {VARIANT("#12")}).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Call(f.map.Get(), Id(f.map.Get(), "KeepAspect"), DISPATCH_PROPERTYPUT, {VARIANT("true")}).hr, S_OK);
    EXPECT_TRUE(f.control->GetKeepAspect());
}

TEST(AutomationInvoke, KindsOfAccessCountsAndErrors)
{
    Fixture f;
    IDispatch* map = f.map.Get();
    DISPID id = 0;
    EXPECT_EQ(map->GetIDsOfNames("NoSuchMember", &id), DISP_E_UNKNOWNNAME);
    // The failed lookup overwrites the 0 the variable started with; 0 would otherwise pass for
    // DISPID_VALUE.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // Names are matched without regard to case, and 18 is the DISPID in the type library's table.
    EXPECT_EQ(Id(map, "SPATIALDATANAME"), 18);

    // Unknown DISPIDs; methods are not properties and the other way round.
    EXPECT_EQ(Call(map, 999, DISPATCH_PROPERTYGET, {}).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(map, DISPID_VALUE, DISPATCH_PROPERTYGET, {}).hr, DISP_E_MEMBERNOTFOUND);  // no default member
    EXPECT_EQ(Call(map, dispidPaste, DISPATCH_PROPERTYPUT, {VARIANT::Bool(true)}).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(map, dispidPaste, DISPATCH_PROPERTYGET, {}).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(map, dispidBinCount, DISPATCH_METHOD, {}).hr, S_OK);  // a get as Visual Basic calls it

    // Argument counts.
    EXPECT_EQ(Call(map, dispidBinCount, DISPATCH_PROPERTYGET, {VARIANT(std::int32_t{1})}).hr, DISP_E_BADPARAMCOUNT);
    // A put takes exactly one value, so none and two are both wrong counts.
    EXPECT_EQ(Call(map, dispidBinCount, DISPATCH_PROPERTYPUT, {}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(map, dispidBinCount, DISPATCH_PROPERTYPUT, {VARIANT(std::int32_t{1}), VARIANT(std::int32_t{2})}).hr,
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(map, DISPID_REFRESH, DISPATCH_METHOD, {VARIANT(std::int32_t{1})}).hr, DISP_E_BADPARAMCOUNT);
    ComPtr<IDispatch> bins = GetObject(map, "Bins");
    // 3 is Item of Bins, whose Index is required. With no argument the count is wrong; a Missing
    // argument counts as present and fails afterwards, as the parameter is not optional.
    EXPECT_EQ(Call(bins.Get(), 3, DISPATCH_METHOD, {}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(bins.Get(), 3, DISPATCH_METHOD, {VARIANT::Missing()}).hr, DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(Call(bins.Get(), 3, DISPATCH_METHOD, {VARIANT("x")}).hr, DISP_E_TYPEMISMATCH);

    // The read-only error and the control's own errors come as dispatch exceptions.
    Outcome o = Call(map, dispidDataFieldType, DISPATCH_PROPERTYPUT, {VARIANT(std::int32_t{1})});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(o.description, "Property is read-only");
    o = Call(map, dispidZoomAmount, DISPATCH_PROPERTYPUT, {VARIANT(0.5)});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(o.description, "Number must be greater than or equal to 1.0!");
    // The two wrong values for Center fail at different levels. A number cannot become an object,
    // so Invoke itself returns the mismatch; the Bins object passes the conversion and is refused
    // by the put, which puts the same code into the exception.
    o = Call(map, dispidCenter, DISPATCH_PROPERTYPUT, {VARIANT(std::int32_t{1})});
    EXPECT_EQ(o.hr, DISP_E_TYPEMISMATCH);  // a number where an object belongs
    o = Call(map, dispidCenter, DISPATCH_PROPERTYPUT, {VARIANT::Dispatch(bins.Get())});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);  // an object of the wrong kind
    EXPECT_EQ(o.scode, DISP_E_TYPEMISMATCH);
    // AboutBox asks the container; a site without a window shows nothing, and that is
    // no error.
    o = Call(map, DISPID_ABOUTBOX, DISPATCH_METHOD, {});
    EXPECT_EQ(o.hr, S_OK);
    // AboutBox is declared Void, so its result stays empty.
    EXPECT_EQ(o.result.vt, VT_EMPTY);
    EXPECT_EQ(f.site.aboutBoxRequests, 1);

    // By name for C++ hosts: the same outcomes as exceptions.
    try {
        DispatchPut(map, "BinCount", VARIANT(std::int32_t{0}));
        // Reached only if the put did not throw; without it a value wrongly accepted would pass
        // unnoticed.
        ADD_FAILURE() << "BinCount 0 was taken";
    } catch (const CDispatchException& e) {
        EXPECT_EQ(e.Scode(), CTL_E_INVALIDPROPERTYVALUE);
        EXPECT_EQ(e.Description(), "Value must be between 1 and 16!");
    }
    EXPECT_THROW(DispatchGet(map, "Nothing"), CDispatchException);
}

TEST(AutomationInvoke, DefaultMembersAndLookups)
{
    Fixture f;
    IDispatch* map = f.map.Get();
    ComPtr<IDispatch> layers = GetObject(map, "Layers");
    // Item is also DISPID 0.
    const Outcome byDefault = Call(layers.Get(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {VARIANT(2.0)});
    // Stops the test on failure, since the next line reads the result as an object.
    ASSERT_EQ(byDefault.hr, S_OK);
    // The index 2.0 is a floating-point number and still selects the second layer.
    EXPECT_EQ(DispatchGet(Object(byDefault.result).Get(), "Name").bstrVal, "Roads");
    // This variable and the next back the ByRef arguments below and must live until those calls
    // are done.
    std::int32_t one = 1;
    BSTR areas = "Areas";
    ComPtr<IDispatch> first = GetObject(layers.Get(), "Item", {VARIANT::ByRef(&one)});
    EXPECT_EQ(DispatchGet(GetObject(layers.Get(), "Item", {VARIANT::ByRef(&areas)}).Get(), "Name").bstrVal, "Areas");
    EXPECT_EQ(DispatchGet(first.Get(), "Name").bstrVal, "Areas");

    struct Case {
        VARIANT index;
        SCODE scode;
    };
    // With two layers, 0 and 3 lie just outside the range. Layer names are compared with case, so
    // areas is not found although member names ignore case. Boolean, Null and Empty are no kind of
    // index at all and give E_INVALIDARG, while 3e10, too large for a Long, still counts as an
    // index out of range.
    const Case cases[] = {
        {VARIANT(std::int32_t{0}), DISP_E_BADINDEX},
        {VARIANT(std::int32_t{3}), DISP_E_BADINDEX},
        {VARIANT("areas"), DISP_E_BADINDEX},
        {VARIANT("Nowhere"), DISP_E_BADINDEX},
        {VARIANT::Bool(true), E_INVALIDARG},
        {VARIANT::Null(), E_INVALIDARG},
        {VARIANT(), E_INVALIDARG},
        {VARIANT(3e10), DISP_E_BADINDEX},
    };
    for (const Case& c : cases) {
        const Outcome o = Call(layers.Get(), 3, DISPATCH_METHOD, {c.index});
        EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << "vt " << c.index.vt;
        EXPECT_EQ(o.scode, c.scode) << "vt " << c.index.vt;
    }

    // A Feature's default member is its Name.
    ComPtr<IDispatch> feature = GetObject(GetObject(first.Get(), "Features").Get(), "Item", {VARIANT("B")});
    // The Feature table has no row with DISPID 0; the call has to be led to the interface's
    // default member, DISPID 2.
    const Outcome name = Call(feature.Get(), DISPID_VALUE, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(name.hr, S_OK);
    EXPECT_EQ(name.result.bstrVal, "B");
    EXPECT_EQ(DispatchGet(feature.Get(), "LayerName").bstrVal, "Areas");

    // Parent is the control.
    EXPECT_EQ(DispatchGet(GetObject(layers.Get(), "Parent").Get(), "BinCount").lVal, 5);
}

TEST(AutomationInvoke, PickedFeaturesFollowThePick)
{
    Fixture f;
    const auto& layers = f.control->CurrentSource().Layers();
    // The pick crosses layers and is not in layer order, so Item 2 being B of Areas shows that the
    // order given is kept. The pointers refer to features inside the control's data and hold only
    // while that data is open.
    f.control->SetPickedFeatures({{"Roads", &layers[1].features[0]}, {"Areas", &layers[0].features[1]}});
    ComPtr<IDispatch> picked = GetObject(f.map.Get(), "PickedFeatures");
    EXPECT_EQ(DispatchGet(picked.Get(), "Count").lVal, 2);
    ComPtr<IDispatch> second = GetObject(picked.Get(), "Item", {VARIANT(std::int32_t{2})});
    EXPECT_EQ(DispatchGet(second.Get(), "Name").bstrVal, "B");
    EXPECT_EQ(DispatchGet(second.Get(), "LayerName").bstrVal, "Areas");
    DispatchPut(second.Get(), "Alias", VARIANT("Bee"));
    // The alias written through the Feature object lands in the control's thematic data, under the
    // feature's name.
    EXPECT_EQ(*f.control->Thematic().AliasOf("B"), "Bee");
    EXPECT_EQ(Call(picked.Get(), 3, DISPATCH_METHOD, {VARIANT(std::int32_t{3})}).scode, DISP_E_BADINDEX);

    // Closing the data empties the pick; the Feature made from it is stale.
    f.control->SetSpatialDataName("nothing.tab");
    // The collection refers to the control and not to one pick, so it stays usable and reports 0;
    // only the Feature taken from the old data has gone stale.
    EXPECT_EQ(DispatchGet(picked.Get(), "Count").lVal, 0);
    EXPECT_EQ(Call(second.Get(), 2, DISPATCH_PROPERTYGET, {}).scode, kStale);
}

// Takes one object of each kind while the control lives, destroys the control, then calls them
// all. They must notice the loss themselves, as the references held here keep the objects alive
// but not the control.
TEST(AutomationStaleObjects, EveryObjectOutlivingTheControlAnswersObjectRequired)
{
    Fixture f;
    IDispatch* map = f.map.Get();
    ComPtr<IDispatch> bins = GetObject(map, "Bins");
    ComPtr<IDispatch> bin = GetObject(bins.Get(), "Item", {VARIANT(std::int32_t{1})});
    ComPtr<IDispatch> layers = GetObject(map, "Layers");
    ComPtr<IDispatch> layer = GetObject(layers.Get(), "Item", {VARIANT(std::int32_t{1})});
    ComPtr<IDispatch> features = GetObject(layer.Get(), "Features");
    ComPtr<IDispatch> feature = GetObject(features.Get(), "Item", {VARIANT("A")});
    ComPtr<IDispatch> picked = GetObject(map, "PickedFeatures");
    ComPtr<IDispatch> centre = GetObject(map, "Center");
    VARIANT enumerator = DispatchGet(features.Get(), "_NewEnum");
    ASSERT_EQ(enumerator.vt, VT_UNKNOWN);
    ComPtr<IEnumVARIANT> e;
    // The variant carries only IUnknown; the calls to Clone and Next need the enumerator's own
    // interface.
    ASSERT_EQ(enumerator.punkVal->QueryInterface(IID_IEnumVARIANT, e.ReleaseAndGetVoidAddress()), S_OK);

    f.control.reset();

    // Each pair names a readable property: 1 is the first member of its interface, and the Feature
    // uses 2, its Name.
    const std::pair<IDispatch*, DISPID> calls[] = {
        {map, dispidBinCount}, {bins.Get(), 1},     {bin.Get(), 1},     {layers.Get(), 1},
        {layer.Get(), 1},      {features.Get(), 1}, {feature.Get(), 2}, {picked.Get(), 1},
    };
    // A live object would answer these puts differently: Count is read-only, and "x" is no number
    // for BinCount. Getting the stale error instead shows that this check comes before the others.
    for (const auto& [object, dispid] : calls) {
        for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_PROPERTYPUT)}) {
            const Outcome o =
                Call(object, dispid, flags,
                     flags == DISPATCH_PROPERTYPUT ? std::vector<VARIANT>{VARIANT("x")} : std::vector<VARIANT>{});
            EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << dispid;
            EXPECT_EQ(o.scode, kStale) << dispid;
            EXPECT_EQ(o.description, "Object required") << dispid;
        }
    }
    // The enumerator's items are stale too; the enumerator itself still works, and a
    // clone outlives its source.
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    // The variant below holds a reference too, so both have to go before the clone stands alone.
    e = nullptr;
    enumerator = VARIANT();
    VARIANT items[3];
    ULONG fetched = 0;
    // Three items are asked for but Areas has two features, so Next delivers what there is and
    // answers S_FALSE.
    EXPECT_EQ(clone->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    // Fetching the item works, using it does not: the clone hands out the object for B, whose
    // control is gone.
    EXPECT_EQ(Call(items[1].pdispVal, 2, DISPATCH_PROPERTYGET, {}).scode, kStale);
    // A detached value needs no control.
    EXPECT_EQ(DispatchGet(centre.Get(), "x").vt, VT_R8);
}

TEST(AutomationStaleObjects, RecordsThatAreGone)
{
    Fixture f;
    IDispatch* map = f.map.Get();
    ComPtr<IDispatch> bins = GetObject(map, "Bins");
    ComPtr<IDispatch> fifth = GetObject(bins.Get(), "Item", {VARIANT(std::int32_t{5})});
    ComPtr<IDispatch> second = GetObject(bins.Get(), "Item", {VARIANT(std::int32_t{2})});
    // Drops the fourth and fifth bins, so the object for the fifth loses its record while the one
    // for the second keeps it.
    f.control->SetBinCount(3);
    EXPECT_EQ(Call(fifth.Get(), 2, DISPATCH_PROPERTYGET, {}).scode, kStale);
    f.control->SetBinCount(6);
    // Going back to six bins creates a new fifth one. An object that remembered only its position
    // would come back to life here and show another bin's data.
    EXPECT_EQ(Call(fifth.Get(), 2, DISPATCH_PROPERTYGET, {}).scode, kStale) << "the new fifth bin is another record";
    EXPECT_EQ(Call(second.Get(), 2, DISPATCH_PROPERTYGET, {}).hr, S_OK);
    // Loaded properties replace every bin.
    f.control->LoadPropertiesText(f.control->SavePropertiesText());
    // The second bin survived both changes of the count; loading replaces it even though the text
    // loaded is the one just saved.
    EXPECT_EQ(Call(second.Get(), 2, DISPATCH_PROPERTYGET, {}).scode, kStale);

    // Layers and features of data that were closed, even when the same layers are
    // added again by hand.
    Fixture g;
    ComPtr<IDispatch> layer = GetObject(GetObject(g.map.Get(), "Layers").Get(), "Item", {VARIANT(std::int32_t{2})});
    ComPtr<IDispatch> features = GetObject(layer.Get(), "Features");
    ComPtr<IDispatch> feature = GetObject(features.Get(), "Item", {VARIANT(std::int32_t{1})});
    g.control->CurrentSource().Close();
    // Same names and same positions as before, so an object that looked its layer up again by
    // either would wrongly find one.
    Fixture::Fill(g.control->CurrentSource());
    // DISPID 1 is a readable property on all three: the layer's Name, the Count of its features
    // and the feature's LayerName.
    for (IDispatch* object : {layer.Get(), features.Get(), feature.Get()})
        EXPECT_EQ(Call(object, 1, DISPATCH_PROPERTYGET, {}).scode, kStale);
}

}  // namespace
