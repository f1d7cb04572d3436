/*
 * Exercises a dispatch map that ties the members of a plain struct to ids, names, variant types
 * and accessor lambdas. One shared map serves the tests, and each test brings its own CThing, so
 * values do not carry over between them. Errors are looked at from two sides: by name, where a
 * failed put throws CDispatchException, and through Invoke, where the same failure comes back as
 * DISP_E_EXCEPTION with the details in EXCEPINFO. The last test puts a proxy in front of the map
 * and cuts it off from its object.
 */
#include "platform/olectl/dispatch_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CThing {
    std::int32_t count = 0;
    double ratio = 1.0;
    std::string name;
};

const CDispatchMap<CThing>& ThingMap()
{
    // Each entry gives id, name, type, getter, setter and method, and a null slot marks what the
    // member cannot do. Ratio has no setter and Name no getter, while Reset has only a method; the
    // error cases below depend on those gaps.
    static const CDispatchMap<CThing> map{
        {1, "Count", VT_I4, [](CThing& t) { return VARIANT(t.count); },
         [](CThing& t, const VARIANT& v) {
             // The check comes before the assignment, so a refused value leaves count as it was.
             if (v.lVal < 0)
                 throw CDispatchException(CTL_E_INVALIDPROPERTYVALUE, "Value must not be negative");
             t.count = v.lVal;
         },
         nullptr},
        {2, "Ratio", VT_R8, [](CThing& t) { return VARIANT(t.ratio); }, nullptr, nullptr},
        {3, "Name", VT_BSTR, nullptr, [](CThing& t, const VARIANT& v) { t.name = v.bstrVal; }, nullptr},
        {4, "Reset", VT_EMPTY, nullptr, nullptr,
         [](CThing& t, DISPPARAMS&) {
             t.count = 0;
             return VARIANT();
         }},
    };
    return map;
}

// Turns the outcome of a put into a code that a table can compare: S_OK when nothing is thrown,
// otherwise the code of the exception. The description is filled only on failure and only if the
// caller asks for it.
SCODE PutError(CThing& thing, const char* name, const VARIANT& value, std::string* description = nullptr)
{
    try {
        ThingMap().PutProperty(thing, name, value);
    } catch (const CDispatchException& e) {
        if (description)
            *description = e.Description();
        return e.Scode();
    }
    return S_OK;
}

TEST(DispatchMapTest, PutsByNameConvertAndValidate)
{
    CThing thing;
    std::string description;
    struct Case {
        const char* name;
        VARIANT value;
        SCODE result;
    };
    // The cases share one object and run in order. The text "12" converts to 12 and 3.0 to 3; 1e12
    // does not fit a 32-bit integer. Ratio exists but is read-only, whereas Reset is a method and
    // so is not found as a property.
    const Case cases[] = {
        {"Count", VARIANT("12"), S_OK},
        {"count", VARIANT(3.0), S_OK},  // names without regard to case
        {"Count", VARIANT("twelve"), DISP_E_TYPEMISMATCH},
        {"Count", VARIANT(1e12), DISP_E_OVERFLOW},
        {"Count", VARIANT(-1), CTL_E_INVALIDPROPERTYVALUE},
        {"Ratio", VARIANT(2.0), CTL_E_SETNOTSUPPORTED},
        {"Missing", VARIANT(1), DISP_E_MEMBERNOTFOUND},
        {"Reset", VARIANT(1), DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PutError(thing, c.name, c.value), c.result);
    }
    // The second case stored 3, and the failing puts after it must not have changed that.
    EXPECT_EQ(thing.count, 3);
    EXPECT_EQ(PutError(thing, "Ratio", VARIANT(2.0), &description), CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(description, kSetNotSupportedText);
    EXPECT_THROW(ThingMap().GetProperty(thing, "Name"), CDispatchException);
}

TEST(DispatchMapTest, InvokeReportsMemberErrorsAsExceptions)
{
    CThing thing;
    DISPPARAMS put;
    put.args.push_back(VARIANT(-4));
    EXCEPINFO info;
    EXPECT_EQ(ThingMap().Invoke(thing, 1, DISPATCH_PROPERTYPUT, put, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(info.bstrDescription, "Value must not be negative");

    // Same argument, other member: the missing setter is also reported through EXCEPINFO,
    // replacing the code left there by the call before.
    EXPECT_EQ(ThingMap().Invoke(thing, 2, DISPATCH_PROPERTYPUT, put, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_SETNOTSUPPORTED);

    DISPPARAMS none;
    VARIANT result;
    EXPECT_EQ(ThingMap().Invoke(thing, 2, DISPATCH_PROPERTYGET, none, &result, &info), S_OK);
    EXPECT_EQ(result.dblVal, 1.0);
    EXPECT_EQ(ThingMap().Invoke(thing, 99, DISPATCH_PROPERTYGET, none, &result, &info), DISP_E_MEMBERNOTFOUND);
    // Unknown ids and a put without a value are faults of the call itself, so their codes are
    // returned directly instead of DISP_E_EXCEPTION.
    EXPECT_EQ(ThingMap().Invoke(thing, 1, DISPATCH_PROPERTYPUT, none, nullptr, &info), DISP_E_BADPARAMCOUNT);

    thing.count = 5;
    EXPECT_EQ(ThingMap().Invoke(thing, 4, DISPATCH_METHOD, none, nullptr, &info), S_OK);
    EXPECT_EQ(thing.count, 0);

    DISPID id = 0;
    EXPECT_EQ(ThingMap().GetIDsOfNames("RATIO", &id), S_OK);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(ThingMap().GetIDsOfNames("Nope", &id), DISP_E_UNKNOWNNAME);
    // A failed lookup overwrites the 2 left by the successful one, so a caller cannot go on with a
    // stale id.
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(DispatchMapTest, ProxyFailsOnceDetached)
{
    CThing thing;
    ComPtr<CDispatchProxy<CThing>> proxy = MakeCom<CDispatchProxy<CThing>>(&thing, ThingMap());
    DISPPARAMS none;
    VARIANT result;
    EXPECT_EQ(proxy->Invoke(1, DISPATCH_PROPERTYGET, none, &result, nullptr), S_OK);
    // The proxy works on the caller's object by pointer. After Detach the call that succeeded just
    // before has to fail with E_UNEXPECTED, without reading the object.
    proxy->Detach();
    EXPECT_EQ(proxy->Invoke(1, DISPATCH_PROPERTYGET, none, &result, nullptr), E_UNEXPECTED);
}

}  // namespace
