/*
 * Checks attribute values and the ordered key and value list that holds them. The value tests
 * build a value from raw 32-bit words or a typed record and read it back, and the list tests set,
 * look up, copy and clear entries. Copying gets the closest look: a copied list must carry the
 * same entries in the same order, and later changes to either list must not show in the other.
 */
#include "model/attr_list.h"

#include <gtest/gtest.h>

namespace {

TEST(AttrValue, CopyKeepsExactlyTheWordsOfItsType)
{
    const std::int32_t words[5] = {11, 22, 33, 44, 55};
    struct Case {
        std::int32_t type;
        int kept;
    };
    // Each pair is a type code and the number of leading words kept. Type 3 keeps 11 and 22 and
    // reads 0 for the rest; 0, 6 and -1 keep nothing, yet Type() still returns the code given.
    const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 5}, {5, 4}, {0, 0}, {6, 0}, {-1, 0}};
    for (const Case& c : cases) {
        const CAttrValue v = CAttrValue::Make(c.type, words, 5);
        const CAttrValue copy = v;
        EXPECT_EQ(copy.Type(), c.type);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(copy.Word(i), i < c.kept ? words[i] : 0) << "type " << c.type << " word " << i;
    }
}

TEST(AttrValue, ShortKeepsSixteenBits)
{
    // 0x12345 needs 17 bits, so keeping the low 16 drops the leading 1 and leaves 0x2345.
    const std::int32_t w = 0x12345;
    EXPECT_EQ(CAttrValue::Make(AttrType::Short, &w, 1).AsShort(), 0x2345);
    EXPECT_EQ(CAttrValue::MakeShort(-7).AsShort(), -7);
}

TEST(AttrValue, PenAndHatchRecordsRoundTrip)
{
    const CPenRecord pen{psDashDot, 0x0000FF, 0x00FF00, 0, 3};
    const CPenRecord p = CAttrValue::MakePen(pen).AsPen();
    EXPECT_EQ(p.style, psDashDot);
    EXPECT_EQ(p.color, 0x0000FF);
    EXPECT_EQ(p.background, 0x00FF00);
    EXPECT_EQ(p.width, 3);
    const CHatchRecord hatch{hsCross, 0xABCDEF, 0, -1};
    const CHatchRecord h = CAttrValue::MakeHatch(hatch).AsHatch();
    EXPECT_EQ(h.style, hsCross);
    EXPECT_EQ(h.color, 0xABCDEF);
    EXPECT_EQ(h.background, -1);
}

TEST(AttrList, SetOverwritesInPlaceAndAppendsNewKeys)
{
    CAttrList l;
    EXPECT_TRUE(l.IsEmpty());
    l.SetColor(AttrKey::PenColor, 1);
    l.SetColor(AttrKey::FillColor, 2);
    // This repeats the first key, so the size stays 2 and PenColor keeps index 0 with the new
    // value 3.
    l.SetColor(AttrKey::PenColor, 3);
    ASSERT_EQ(l.Size(), 2u);
    EXPECT_EQ(l.Entries()[0].key, AttrKey::PenColor);
    EXPECT_EQ(l.Entries()[0].value.AsLong(), 3);
    EXPECT_EQ(l.Entries()[1].key, AttrKey::FillColor);
    EXPECT_FALSE(l.IsEmpty());
}

TEST(AttrList, GetLeavesTheOutputUntouchedWhenAbsent)
{
    CAttrList l;
    l.SetColor(AttrKey::FillColor, 0x123456);
    CAttrValue out = CAttrValue::MakeLong(99);
    EXPECT_FALSE(l.Get(AttrKey::Hatch, out));
    EXPECT_EQ(out.AsLong(), 99);
    EXPECT_TRUE(l.Get(AttrKey::FillColor, out));
    EXPECT_EQ(out.AsLong(), 0x123456);
}

TEST(AttrList, CopiesKeepOrderAndAreIndependent)
{
    CAttrList a;
    a.SetColor(AttrKey::Hatch, 1);
    a.SetColor(AttrKey::FillColor, 2);
    CAttrList b = a;
    EXPECT_EQ(b, a);
    b.SetColor(AttrKey::FillColor, 5);
    CAttrValue v;
    ASSERT_TRUE(a.Get(AttrKey::FillColor, v));
    EXPECT_EQ(v.AsLong(), 2);
    EXPECT_EQ(b.Entries()[0].key, AttrKey::Hatch);
}

TEST(AttrList, EveryWayOfCopyingLeavesTheOtherListAsItWas)
{
    // Returns -99 when FillColor is absent, a value that no case stores, so a missing entry cannot
    // pass for a colour.
    auto colour = [](const CAttrList& l) {
        CAttrValue v;
        return l.Get(AttrKey::FillColor, v) ? v.AsLong() : -99;
    };
    CAttrList source;
    source.SetColor(AttrKey::FillColor, 2);
    struct Case {
        const char* what;
        void (*change)(CAttrList& source, CAttrList& copy);
        std::int32_t sourceColour, copyColour;
    };
    const Case cases[] = {
        {"the source changed after a copy",
         [](CAttrList& s, CAttrList& c) {
             c = s;
             s.SetColor(AttrKey::FillColor, 7);
         },
         7, 2},
        {"a copy cleared",
         [](CAttrList& s, CAttrList& c) {
             c = s;
             c.Clear();
         },
         2, -99},
        {"assigned into a list with entries of its own, then changed",
         [](CAttrList& s, CAttrList& c) {
             c.SetColor(AttrKey::PenColor, 1);
             c = s;
             c.SetColor(AttrKey::FillColor, 9);
         },
         2, 9},
        {"an empty list assigned into one with entries",
         [](CAttrList&, CAttrList& c) {
             c.SetColor(AttrKey::FillColor, 4);
             c = CAttrList();
         },
         2, -99},
        {"copied twice, the middle one changed",
         [](CAttrList& s, CAttrList& c) {
             // The middle list is destroyed when the lambda returns, so the later check on the
             // copy also shows that its entries outlive the list they came from.
             CAttrList m = s;
             c = m;
             m.SetColor(AttrKey::FillColor, 3);
         },
         2, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from its own copy of source; the last check in the loop shows that
        // changing that copy leaves source at 2.
        CAttrList s = source;
        CAttrList copy;
        c.change(s, copy);
        EXPECT_EQ(colour(s), c.sourceColour) << c.what;
        EXPECT_EQ(colour(copy), c.copyColour) << c.what;
        EXPECT_EQ(colour(source), 2) << c.what;
    }
}

}  // namespace
