// VARIANT conversions as Automation performs them, and the ownership of payloads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace {

// Pins down how VARIANT values and the number and text functions convert, largely through tables
// of inputs and expected results walked by a loop. Failing rows check the output as well, which
// must keep the value it had before the call. Other tests follow references to local variables,
// the ownership of interface pointers, and a small dispatch object whose default property supplies
// the number used when the object itself is converted. A repeatable pseudo-random run then feeds
// the text parsers and limits which result codes they may return.
struct R8ToTextCase {
    double value;
    const char* text;
};

TEST(VarBstrFromR8, ShortestFormWithFifteenDigits)
{
    // Values are rounded to 15 significant digits, so 0.1 + 0.2, stored as 0.30000000000000004,
    // prints as 0.3. Plain notation lasts as long as those digits suffice: 123456789012345 stays
    // plain, while 1e15 needs a sixteenth digit and switches to an exponent. At the small end
    // 0.0001 is still plain and 0.00001 is not. Exponents have at least two digits, and negative
    // zero loses its sign.
    const R8ToTextCase cases[] = {
        {402.0, "402"},
        {1.13, "1.13"},
        {2.38, "2.38"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1e20, "1E+20"},
        {-2.5e20, "-2.5E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {1e100, "1E+100"},
        {2147483647.0, "2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarBstrFromR8(c.value), c.text) << c.value;
}

// The value counts just for rows with S_OK; for the others the loop checks that the output was
// left alone.
struct TextToR8Case {
    const char* text;
    HRESULT hr;
    double value;
};

TEST(VarR8FromStr, AcceptsNumbersWithBlanksRejectsText)
{
    // Blanks and tabs may surround a number but not split it. A comma is passed over after a
    // digit, yet may not come first, and D serves as an exponent letter, so 1D2 is 100. Too small
    // a number becomes 0 with success, whereas too large a one is an overflow, which is kept apart
    // from text that is no number.
    const TextToR8Case cases[] = {
        {"402", S_OK, 402},
        {"  1.13 ", S_OK, 1.13},
        {"\t-7\t", S_OK, -7},
        {"+3", S_OK, 3},
        {".5", S_OK, 0.5},
        {"5.", S_OK, 5},
        {"1,234.5", S_OK, 1234.5},
        {"1E+20", S_OK, 1e20},
        {"2.5e-3", S_OK, 0.0025},
        {"1D2", S_OK, 100},
        {"1e-400", S_OK, 0},
        {"", DISP_E_TYPEMISMATCH, 0},
        {"   ", DISP_E_TYPEMISMATCH, 0},
        {"{Empty}", DISP_E_TYPEMISMATCH, 0},
        {"12abc", DISP_E_TYPEMISMATCH, 0},
        {"abc", DISP_E_TYPEMISMATCH, 0},
        {"1 2", DISP_E_TYPEMISMATCH, 0},
        {"1e", DISP_E_TYPEMISMATCH, 0},
        {"-", DISP_E_TYPEMISMATCH, 0},
        {".", DISP_E_TYPEMISMATCH, 0},
        {",5", DISP_E_TYPEMISMATCH, 0},
        {"1.2.3", DISP_E_TYPEMISMATCH, 0},
        {"1e400", DISP_E_OVERFLOW, 0},
        {"-1e999999999999", DISP_E_OVERFLOW, 0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so finding it afterwards shows that a failed call wrote nothing.
        double d = -99;
        EXPECT_EQ(VarR8FromStr(c.text, &d), c.hr) << '"' << c.text << '"';
        if (c.hr == S_OK)
            EXPECT_DOUBLE_EQ(d, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ(d, -99) << "output changed on failure for \"" << c.text << '"';
    }
}

// The result is compared for S_OK rows alone; the zeros in failing rows are placeholders.
struct R8ToI4Case {
    double value;
    HRESULT hr;
    std::int32_t result;
};

TEST(VarI4FromR8, RoundsHalfToEvenAndChecksRange)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is judged after
    // rounding, so 2147483647.4 still fits, while 2147483647.5 rounds up to 2147483648 and
    // overflows. NaN and infinity report overflow too.
    const R8ToI4Case cases[] = {
        {0.5, S_OK, 0},
        {1.5, S_OK, 2},
        {2.5, S_OK, 2},
        {3.5, S_OK, 4},
        {-0.5, S_OK, 0},
        {-1.5, S_OK, -2},
        {-2.5, S_OK, -2},
        {2.4999, S_OK, 2},
        {2.5001, S_OK, 3},
        {-2.6, S_OK, -3},
        {2147483647.0, S_OK, 2147483647},
        {2147483647.4, S_OK, 2147483647},
        {2147483647.5, DISP_E_OVERFLOW, 0},
        {-2147483648.0, S_OK, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.6, DISP_E_OVERFLOW, 0},
        {1e300, DISP_E_OVERFLOW, 0},
        {std::numeric_limits<double>::quiet_NaN(), DISP_E_OVERFLOW, 0},
        {std::numeric_limits<double>::infinity(), DISP_E_OVERFLOW, 0},
    };
    for (const auto& c : cases) {
        // 77 is not an expected result in the table, so it marks an output left untouched.
        std::int32_t v = 77;
        EXPECT_EQ(VarI4FromR8(c.value, &v), c.hr) << c.value;
        EXPECT_EQ(v, c.hr == S_OK ? c.result : 77) << c.value;
    }
}

// The name identifies the row in a failure message, since the loop checks several things per case.
struct ChangeCase {
    const char* name;
    VARIANT source;
    VARTYPE to;
    HRESULT hr;
};

TEST(VariantChangeType, ResultCodesBetweenTypes)
{
    // Overflow means the source was a number that the target cannot hold, as 40000 in a VT_I2 with
    // its limit of 32767; mismatch means there was no number to convert. EMPTY converts where NULL
    // is refused. A by-reference or unknown target type has a code of its own.
    const ChangeCase cases[] = {
        {"R8 to BSTR", VARIANT(2.38), VT_BSTR, S_OK},
        {"BSTR number to R8", VARIANT(" 12.5 "), VT_R8, S_OK},
        {"BSTR text to R8", VARIANT("{Empty}"), VT_R8, DISP_E_TYPEMISMATCH},
        {"BSTR partial number to I4", VARIANT("12abc"), VT_I4, DISP_E_TYPEMISMATCH},
        {"BSTR too large for I4", VARIANT("3000000000"), VT_I4, DISP_E_OVERFLOW},
        {"R8 too large for I2", VARIANT(40000.0), VT_I2, DISP_E_OVERFLOW},
        {"negative to UI1", VARIANT(std::int32_t{-1}), VT_UI1, DISP_E_OVERFLOW},
        {"R8 too large for R4", VARIANT(1e300), VT_R4, DISP_E_OVERFLOW},
        {"NULL to I4", VARIANT::Null(), VT_I4, DISP_E_TYPEMISMATCH},
        {"NULL to BSTR", VARIANT::Null(), VT_BSTR, DISP_E_TYPEMISMATCH},
        {"EMPTY to I4", VARIANT(), VT_I4, S_OK},
        {"EMPTY to BSTR", VARIANT(), VT_BSTR, S_OK},
        {"ERROR to I4", VARIANT::Error(DISP_E_PARAMNOTFOUND), VT_I4, DISP_E_TYPEMISMATCH},
        {"I4 to DISPATCH", VARIANT(std::int32_t{1}), VT_DISPATCH, DISP_E_TYPEMISMATCH},
        {"to a by-reference type", VARIANT(1.0), static_cast<VARTYPE>(VT_BYREF | VT_R8), DISP_E_BADVARTYPE},
        {"to an unknown type", VARIANT(1.0), 99, DISP_E_BADVARTYPE},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that it starts as VT_EMPTY for each case; reusing one would
        // let an earlier success hide a write on failure.
        VARIANT out;
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, c.to), c.hr) << c.name;
        if (c.hr == S_OK)
            EXPECT_EQ(out.vt, c.to) << c.name;
        else
            EXPECT_EQ(out.vt, VT_EMPTY) << c.name << ": output touched on failure";
    }
}

TEST(VariantChangeType, Values)
{
    // The same output serves all conversions below, so strings get replaced by numbers and numbers
    // by strings.
    VARIANT out;
    const VARIANT r8(1.13);
    ASSERT_EQ(VariantChangeType(&out, &r8, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.bstrVal, "1.13");

    const VARIANT yes = VARIANT::Bool(true), no = VARIANT::Bool(false);
    ASSERT_EQ(VariantChangeType(&out, &yes, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.bstrVal, "True");
    ASSERT_EQ(VariantChangeType(&out, &no, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.bstrVal, "False");
    // Automation stores true as -1, with all bits set, and the integer conversion keeps that value
    // instead of giving 1.
    ASSERT_EQ(VariantChangeType(&out, &yes, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, -1);

    const VARIANT text("  2.5 ");
    // The text is read as 2.5 and then rounded half to even, giving 2; the 3.5 case further down
    // gives 4, which rules out truncation.
    ASSERT_EQ(VariantChangeType(&out, &text, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 2);
    ASSERT_EQ(VariantChangeType(&out, &text, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 2.5);

    const VARIANT three5(3.5);
    ASSERT_EQ(VariantChangeType(&out, &three5, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 4);

    const VARIANT boolText("true");
    // Lower case is accepted on input although the output form is True.
    ASSERT_EQ(VariantChangeType(&out, &boolText, 0, VT_BOOL), S_OK);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);

    const VARIANT i2 = VARIANT::I2(-12);
    ASSERT_EQ(VariantChangeType(&out, &i2, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.bstrVal, "-12");
}

TEST(VariantChangeType, InPlaceAndThroughReferences)
{
    VARIANT v(402.0);
    // Source and destination are the same variant, so the new value has to be complete before the
    // old one is given up.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, "402");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.lVal, 402);
    // A failed in-place conversion leaves the value as it was.
    VARIANT bad("12abc");
    EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt, VT_BSTR);
    EXPECT_EQ(bad.bstrVal, "12abc");

    double d = 7.5;
    BSTR s = "8";
    VARIANT inner(std::int32_t{9});
    VARIANT out;
    // These variants hold the addresses of d, s and inner, which must therefore outlive them.
    // Conversion follows the reference first, and in refV the target is a whole variant, whose 9
    // becomes 9.0.
    VARIANT refD = VARIANT::ByRef(&d), refS = VARIANT::ByRef(&s), refV = VARIANT::ByRef(&inner);
    ASSERT_EQ(VariantChangeType(&out, &refD, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.bstrVal, "7.5");
    ASSERT_EQ(VariantChangeType(&out, &refS, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 8);
    ASSERT_EQ(VariantChangeType(&out, &refV, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 9.0);

    // A null reference is refused, not followed.
    VARIANT nullRef = VARIANT::ByRef(static_cast<double*>(nullptr));
    EXPECT_EQ(VariantChangeType(&out, &nullRef, 0, VT_I4), E_INVALIDARG);
}

TEST(VariantCopy, ByReferenceCopiesTheReferenceCopyIndTheValue)
{
    std::int32_t n = 5;
    VARIANT ref = VARIANT::ByRef(&n);
    VARIANT copy;
    ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
    EXPECT_EQ(copy.vt, VT_BYREF | VT_I4);
    // Changing n after the copy tells an alias from a snapshot: the copied reference sees 6.
    // VariantCopyInd then fetches the value itself and drops the by-reference flag.
    n = 6;
    EXPECT_EQ(*copy.plVal, 6);
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_EQ(copy.vt, VT_I4);
    EXPECT_EQ(copy.lVal, 6);
    EXPECT_EQ(VariantCopy(nullptr, &ref), E_INVALIDARG);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

// An object whose default member is a number, counting its references.
class CValueObject : public CComObject<IDispatch> {
public:
    // No name is known, and the id is still set, so a caller that ignores the result does not read
    // an uninitialised value.
    HRESULT GetIDsOfNames(const std::string&, DISPID* dispid) override
    {
        *dispid = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS&, VARIANT* result, EXCEPINFO*) override
    {
        // The flags are compared whole, not masked, so a request combining property get with
        // method call is refused. The text conversion below succeeds only if it asks for
        // DISPID_VALUE with exactly this flag.
        if (dispid != DISPID_VALUE || flags != DISPATCH_PROPERTYGET)
            return DISP_E_MEMBERNOTFOUND;
        // A caller that wants no result may pass null.
        if (result)
            *result = VARIANT(12.5);
        return S_OK;
    }
};

TEST(Variant, InterfacesAreCountedAndConvertThroughTheirValue)
{
    ComPtr<CValueObject> object = MakeCom<CValueObject>();
    EXPECT_EQ(object->RefCount(), 1u);
    {
        // The variant takes its own reference, making 2 with the one held by object; copying it
        // makes 3.
        VARIANT v = VARIANT::Dispatch(object.Get());
        EXPECT_EQ(object->RefCount(), 2u);
        VARIANT copy(v);
        EXPECT_EQ(object->RefCount(), 3u);
        VARIANT text;
        // The text comes from the object's Invoke, and the count of 2 after copy is cleared shows
        // that the conversion kept no reference.
        ASSERT_EQ(VariantChangeType(&text, &v, 0, VT_BSTR), S_OK);
        EXPECT_EQ(text.bstrVal, "12.5");
        VariantClear(&copy);
        EXPECT_EQ(object->RefCount(), 2u);
        // Moving hands the reference over, so the count stays at 2.
        VARIANT moved(std::move(v));
        EXPECT_EQ(object->RefCount(), 2u);
        VARIANT unk;
        ASSERT_EQ(VariantChangeType(&unk, &moved, 0, VT_UNKNOWN), S_OK);
        EXPECT_EQ(object->RefCount(), 3u);
        VARIANT back;
        // Converting to VT_UNKNOWN and back adds a reference per result, up to 4, and must end at
        // the same interface pointer. Leaving the scope releases moved, unk and back, down to 1.
        ASSERT_EQ(VariantChangeType(&back, &unk, 0, VT_DISPATCH), S_OK);
        EXPECT_EQ(back.pdispVal, static_cast<IDispatch*>(object.Get()));
        EXPECT_EQ(object->RefCount(), 4u);
    }
    EXPECT_EQ(object->RefCount(), 1u);

    const VARIANT nullObject = VARIANT::Dispatch(nullptr);
    VARIANT out;
    // With no object behind the pointer there is no default value to ask for, so the result is a
    // mismatch.
    EXPECT_EQ(VariantChangeType(&out, &nullObject, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VarBstrFromR4, SevenDigits)
{
    // As a double, 1.13f is about 1.129999995; rounding to seven digits hides the float's error,
    // which fifteen would show.
    EXPECT_EQ(VarBstrFromR4(1.13f), "1.13");
    EXPECT_EQ(VarBstrFromR4(1.0f / 3.0f), "0.3333333");
    EXPECT_EQ(VarBstrFromR4(1e20f), "1E+20");
}

}  // namespace

namespace {

TEST(VarR8FromStr, ArbitraryBytesNeverCrash)
{
    // Deterministic pseudo-random texts over the characters numbers are made of.
    const char alphabet[] = "0123456789+-.,eEdD \t{}x\0\xFF";
    // A fixed seed makes a failing text come back on the next run.
    std::uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Lengths run from 0 to 23; the first text has 9 characters, as 12345 % 24 is 9.
        const int length = static_cast<int>(state % 24);
        for (int k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods. Subtracting 1 leaves out the literal's terminator, while the null written
            // inside it can still be drawn.
            text += alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        // Advances once more outside the inner loop. Without this an empty text would leave the
        // state unchanged, and all texts after it would be empty too.
        state = state * 1103515245u + 12345u;
        double d = 0;
        const HRESULT hr = VarR8FromStr(text, &d);
        EXPECT_TRUE(hr == S_OK || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) << text;
        if (hr == S_OK) {
            // A result too large for a double has to be reported as overflow, not returned as
            // infinity with S_OK.
            EXPECT_TRUE(std::isfinite(d)) << text;
        }
        std::int32_t n = 0;
        const HRESULT hrI4 = VarI4FromStr(text, &n);
        EXPECT_TRUE(hrI4 == S_OK || hrI4 == DISP_E_TYPEMISMATCH || hrI4 == DISP_E_OVERFLOW) << text;
    }
}

}  // namespace

namespace {

TEST(VariantChangeType, EveryByReferenceForm)
{
    std::int16_t i2 = -7;
    std::int32_t i4 = 123456;
    float r4 = 1.5f;
    double r8 = 2.38;
    std::uint8_t ui1 = 200;
    VARIANT_BOOL b = VARIANT_TRUE;
    BSTR s = " 42 ";
    SCODE e = DISP_E_PARAMNOTFOUND;
    struct Case {
        VARIANT ref;
        VARTYPE base;
        const char* text;  // as VT_BSTR, or null when that conversion fails
    };
    // Booleans and error codes are plain integers in C++, so they have factories of their own; the
    // variable's type alone could not select VT_BOOL or VT_ERROR.
    const Case cases[] = {
        {VARIANT::ByRef(&i2), VT_I2, "-7"},    {VARIANT::ByRef(&i4), VT_I4, "123456"},
        {VARIANT::ByRef(&r4), VT_R4, "1.5"},   {VARIANT::ByRef(&r8), VT_R8, "2.38"},
        {VARIANT::ByRef(&ui1), VT_UI1, "200"}, {VARIANT::ByRefBool(&b), VT_BOOL, "True"},
        {VARIANT::ByRef(&s), VT_BSTR, " 42 "}, {VARIANT::ByRefError(&e), VT_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.ref.IsByRef());
        EXPECT_EQ(c.ref.BaseType(), c.base);
        VARIANT value;
        // Reading through the reference gives the bare type, VT_I2 for a reference to a 16-bit
        // integer, without the by-reference flag.
        ASSERT_EQ(VariantCopyInd(&value, &c.ref), S_OK) << c.base;
        EXPECT_EQ(value.vt, c.base);
        VARIANT text;
        const HRESULT hr = VariantChangeType(&text, &c.ref, 0, VT_BSTR);
        if (c.text == nullptr) {
            EXPECT_EQ(hr, DISP_E_TYPEMISMATCH) << c.base;
        } else {
            ASSERT_EQ(hr, S_OK) << c.base;
            // Text to text is a plain copy, so the blanks in " 42 " stay, although a numeric
            // conversion would skip them.
            EXPECT_EQ(text.bstrVal, c.text);
        }
    }
    // Writing through the reference reaches the caller's storage.
    VARIANT ref = VARIANT::ByRef(&i4);
    *ref.plVal = 9;
    EXPECT_EQ(i4, 9);
    // A reference to a reference is refused: one level only.
    VARIANT inner = VARIANT::ByRef(&r8);
    VARIANT outer = VARIANT::ByRef(&inner);
    VARIANT out;
    EXPECT_EQ(VariantCopyInd(&out, &outer), DISP_E_BADVARTYPE);
}

}  // namespace
