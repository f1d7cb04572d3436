// Reference counting, GUIDs, byte strings, the dispatch exception and the enumerator.
#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/objidl.h"
#include "platform/com/unknown.h"

namespace {

// Drives the COM support layer directly and compares what comes back: result codes, reference
// counts behind ComPtr, GUID text, code page conversion, exception records, enumeration and task
// memory. The pointer test uses a small object that counts its live instances in a namespace-level
// integer, so destruction is seen as well as the reference count. Inside a test the order of
// statements matters, because counts, positions and output variables carry over from one
// expectation to the next.
TEST(Hresult, NamedCodes)
{
    struct Case {
        HRESULT hr;
        std::uint32_t value;
    };
    const Case cases[] = {
        {CTL_E_INVALIDPROPERTYVALUE, 0x800A017Cu},
        {CTL_E_SETNOTSUPPORTED, 0x800A017Fu},
        {DISP_E_TYPEMISMATCH, 0x80020005u},
        {DISP_E_BADINDEX, 0x8002000Bu},
        {DISP_E_OVERFLOW, 0x8002000Au},
        {DISP_E_EXCEPTION, 0x80020009u},
        {E_INVALIDARG, 0x80070057u},
        {E_NOTIMPL, 0x80004001u},
        {STG_E_FILENOTFOUND, 0x80030002u},
        {SELFREG_E_CLASS, 0x80040201u},
    };
    for (const auto& c : cases) {
        // HRESULT is signed and these codes have the top bit set, so they are compared as unsigned
        // values; that same bit makes FAILED true.
        EXPECT_EQ(static_cast<std::uint32_t>(c.hr), c.value);
        EXPECT_TRUE(FAILED(c.hr));
    }
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    // Severity 1 gives 0x80000000, facility 10 gives 0x000A0000 and 380 is 0x17C, together
    // 0x800A017C.
    EXPECT_EQ(MAKE_HRESULT(1, FACILITY_CONTROL, 380), CTL_E_INVALIDPROPERTYVALUE);
}

inline constexpr IID IID_IThing{0x1B2C3D4E, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
class IThing : public IDispatch {
public:
    static constexpr IID kIid = IID_IThing;
    using InterfaceBase = IDispatch;
    virtual int Value() = 0;
};

// Raised by the constructor and lowered by the destructor, so zero after a scope means the last
// release destroyed the object.
int liveThings = 0;
class CThing : public CComObject<IThing> {
public:
    CThing() { ++liveThings; }
    ~CThing() override { --liveThings; }
    int Value() override { return 42; }
    HRESULT GetIDsOfNames(const std::string&, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, WORD, DISPPARAMS&, VARIANT*, EXCEPINFO*) override { return DISP_E_MEMBERNOTFOUND; }
};

TEST(ComPtr, CountsReferencesAndAnswersForBases)
{
    {
        ComPtr<CThing> thing = MakeCom<CThing>();
        EXPECT_EQ(liveThings, 1);
        EXPECT_EQ(thing->RefCount(), 1u);
        ComPtr<IDispatch> asDispatch = thing.As<IDispatch>();
        ASSERT_TRUE(asDispatch);
        EXPECT_EQ(thing->RefCount(), 2u);
        ComPtr<IThing> asThing = asDispatch.As<IThing>();
        ASSERT_TRUE(asThing);
        EXPECT_EQ(asThing->Value(), 42);
        // A refused query yields an empty pointer and must leave the count at 3: thing, asDispatch
        // and asThing.
        EXPECT_FALSE(thing.As<IStream>());
        EXPECT_EQ(thing->RefCount(), 3u);

        // Starts non-null so that the null check below proves the failed query cleared it.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(thing->QueryInterface(IID_IStream, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(thing->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        ComPtr<IThing> moved = std::move(asThing);
        EXPECT_FALSE(asThing);
        EXPECT_EQ(thing->RefCount(), 3u);
        // Detach gives up the pointer without releasing and Adopt takes it over without adding, so
        // the count stays 3 until adopted is cleared. Dropping raw instead would leak a reference.
        IThing* raw = moved.Detach();
        EXPECT_EQ(thing->RefCount(), 3u);
        ComPtr<IThing> adopted = ComPtr<IThing>::Adopt(raw);
        adopted = nullptr;
        EXPECT_EQ(thing->RefCount(), 2u);
    }
    EXPECT_EQ(liveThings, 0);
}

TEST(Guid, TextForm)
{
    const GUID g{0x6BA7B810, 0x9DAD, 0x11D1, {0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8}};
    EXPECT_EQ(GuidToString(g), "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
    EXPECT_EQ(GuidFromString("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"), g);
    EXPECT_EQ(GuidFromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), g);
    // Braces must come as a pair or not at all; the rest fail on emptiness, a non-hex digit or a
    // wrong separator.
    for (const char* bad : {"", "{}", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "6BA7B810-9DAD-11D1-80B4-00C04FD430CX",
                            "6BA7B810+9DAD-11D1-80B4-00C04FD430C8", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8)"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;
    EXPECT_NE(GuidHash{}(g), GuidHash{}(GUID_NULL));
}

TEST(Bstr, CodePageConversions)
{
    const std::string ansi = "Z\xFCrich \x80 \x81";  // u-umlaut, euro sign, an undefined byte
    EXPECT_EQ(AnsiToUtf8(ansi), "Z\xC3\xBCrich \xE2\x82\xAC \xC2\x81");
    // The undefined byte 0x81 passes through as U+0081, which is what lets the round trip give
    // back identical bytes.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(ansi)), ansi);
    EXPECT_EQ(WideToAnsi(AnsiToWide(ansi)), ansi);
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");  // outside the code page
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");        // truncated sequence
    EXPECT_EQ(Utf8ToAnsi("\xFF\xC3\x28"), "?"
                                          "?(");  // invalid bytes
    EXPECT_EQ(SysStringLen(std::string("a\0b", 3)), 3u);
}

TEST(CodePage, Utf8TextIsToldFromTheAnsiCodePage)
{
    const struct {
        const char* text;
        bool utf8;
    } cases[] = {
        {"Plain", false},  // nothing beyond ASCII: no evidence
        {"C\xC3\xB4te d'Ivoire", true},
        {"\xE2\x82\xAC 5", true},
        {"\xF0\x9F\x8C\x8D", true},
        {"K\xF6ln", false},  // Windows-1252
        {"S\xE3o Tom\xE9", false},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xC3\xB4\xFF", false},
    };
    // One bad sequence outweighs a good one: C3 B4 FF is refused although C3 B4 is valid.
    for (const auto& c : cases)
        EXPECT_EQ(IsUtf8Text(c.text), c.utf8) << c.text;
}

TEST(DispatchException, FillsExceptionInfo)
{
    const CDispatchException e(CTL_E_INVALIDPROPERTYVALUE, "Invalid property value");
    EXCEPINFO info;
    // The caller gets the general DISP_E_EXCEPTION, while the specific code travels in scode.
    EXPECT_EQ(e.ToExcepInfo(&info, "Tintara"), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(info.bstrDescription, "Invalid property value");
    EXPECT_EQ(info.bstrSource, "Tintara");
    EXPECT_EQ(e.ToExcepInfo(nullptr), DISP_E_EXCEPTION);
    EXPECT_STREQ(e.what(), "Invalid property value");
}

TEST(EnumVariant, NextSkipResetClone)
{
    std::vector<VARIANT> items;
    for (int i = 1; i <= 3; ++i)
        items.emplace_back(std::int32_t{i});
    ComPtr<CEnumVariant> e = MakeCom<CEnumVariant>(std::move(items));
    VARIANT out[4];
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(2, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[1].lVal, 2);
    ComPtr<IEnumVARIANT> clone;
    // The clone takes over the position after two items, then moves on its own: it still reads 3
    // after e is exhausted.
    ASSERT_EQ(e->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(e->Next(4, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(out[0].lVal, 3);
    // Skipping past the end gives S_FALSE, while skipping exactly to it, as after Reset below, is
    // S_OK.
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(clone->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0].lVal, 3);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(3), S_OK);
    EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST(TaskAllocator, StringsAndContexts)
{
    OLECHAR* s = CoTaskMemDupString(L"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::wstring(s), L"abc");
    CoTaskMemFree(s);
    CoTaskMemFree(nullptr);

    IMalloc* m = nullptr;
    // The context argument must be 1; for CreateBindCtx below the reserved argument must be 0.
    EXPECT_EQ(CoGetMalloc(0, &m), E_INVALIDARG);
    ASSERT_EQ(CoGetMalloc(1, &m), S_OK);
    void* block = m->Alloc(16);
    EXPECT_NE(block, nullptr);
    m->Free(block);

    ComPtr<IBindCtx> bc;
    EXPECT_EQ(CreateBindCtx(1, bc.ReleaseAndGetAddressOf()), E_INVALIDARG);
    ASSERT_EQ(CreateBindCtx(0, bc.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(bc);
}

}  // namespace
