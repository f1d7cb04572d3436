/*
 * Checks the property bag, an ordered list of name and value strings, together with its text and
 * binary forms and the typed exchange built on top of it. Text reading is forgiving and keeps
 * whatever it can use, while binary reading accepts a blob whole or refuses it. The exchange tests
 * save typed values into a bag, read them back through the text form, and then feed in values that
 * cannot be parsed to see the defaults take over.
 */
#include "platform/olectl/property_bag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/olectl/prop_exchange.h"

namespace {

TEST(PropertyBagTest, WriteReplacesAndKeepsFirstOrder)
{
    CPropertyBag bag;
    bag.Write("B", "1");
    bag.Write("A", "2");
    bag.Write("B", "3");
    ASSERT_EQ(bag.Size(), 2u);
    // B was written first and keeps its place when it is written again; only the value changes to
    // 3.
    EXPECT_EQ(bag.Entries()[0].first, "B");
    EXPECT_EQ(*bag.Read("B"), "3");
    EXPECT_EQ(bag.Read("b"), nullptr);  // names match with case
    EXPECT_TRUE(bag.Remove("B"));
    // Removing the first entry shifts the rest, and A must still be found by name afterwards.
    EXPECT_EQ(*bag.Read("A"), "2");
    EXPECT_EQ(bag.Read("B"), nullptr);
}

// isName matters because a name has to escape more than a value does; unescaping needs no such
// flag.
struct EscapeCase {
    const char* raw;
    bool isName;
    const char* escaped;
};

TEST(PropertyBagTest, EscapesOfTheTextForm)
{
    // An equals sign ends the name, so it is escaped there and left alone in a value. A leading #
    // in a name would make the line a comment and becomes \x23. Control bytes and 0x7F are written
    // in hex, while bytes such as 0xE9 pass through unchanged.
    const EscapeCase cases[] = {
        {"A\tB", false, "A\\tB"},
        {"line1\nline2\r", false, "line1\\nline2\\r"},
        {"back\\slash", false, "back\\\\slash"},
        {"a=b", false, "a=b"},
        {"a=b", true, "a\\=b"},
        {"#x", true, "\\x23x"},
        {"#x", false, "#x"},
        {"\x01\x7f", false, "\\x01\\x7F"},
        {"caf\xe9", false, "caf\xe9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapePropertyText(c.raw, c.isName), c.escaped) << c.raw;
        EXPECT_EQ(UnescapePropertyText(c.escaped), c.raw) << c.escaped;
    }
}

TEST(PropertyBagTest, TextFormRoundTripsDataRowsWithTabs)
{
    CPropertyBag bag;
    bag.Write("Rows", "2");
    bag.Write("Data[0]", "France\t67.1");
    bag.Write("Data[1]", "Odd\\name\twith\nnewline\r");
    // The equals sign inside this name would split the line in the wrong place if the name were
    // not escaped.
    bag.Write("Layer[a=b].Visible", "1");
    bag.Write("Empty", "");
    const std::string text = bag.ToText();
    EXPECT_NE(text.find("Data[0]=France\\t67.1\n"), std::string::npos);
    EXPECT_EQ(CPropertyBag::FromText(text), bag);
}

TEST(PropertyBagTest, TextParsingIsLenient)
{
    const CPropertyBag bag =
        CPropertyBag::FromText("# comment\r\n\nNoSeparator\nA=1\r\nB=x=y\nA=2\nC=\\q\\x4\nD=trailing\\");
    // The later A replaces the first. B splits at its first equals sign only. In C the unknown
    // escape \q gives q, and \x4 has one hex digit instead of two, so just the backslash is
    // dropped. The lone backslash at the end of D stays.
    EXPECT_EQ(*bag.Read("A"), "2");
    EXPECT_EQ(*bag.Read("B"), "x=y");
    EXPECT_EQ(*bag.Read("C"), "qx4");
    EXPECT_EQ(*bag.Read("D"), "trailing\\");
    EXPECT_EQ(bag.Read("NoSeparator"), nullptr);
    // A, B, C and D; the comment, the blank line and the line without a separator add nothing.
    EXPECT_EQ(bag.Size(), 4u);
}

TEST(PropertyBagTest, BlobRoundTrips)
{
    CPropertyBag bag;
    // The length 8 is given because the literal holds a zero byte; without it the string would end
    // after "with". The blob must carry the bytes past the zero too.
    bag.Write("Name", std::string("with\0nul", 8));
    bag.Write("Other", "");
    const std::vector<std::uint8_t> blob = bag.ToBlob();
    CPropertyBag back;
    ASSERT_TRUE(CPropertyBag::FromBlob(blob.data(), blob.size(), back));
    EXPECT_EQ(back, bag);
}

TEST(PropertyBagTest, DamagedBlobsAreRefusedAndLeaveTheBag)
{
    CPropertyBag bag;
    bag.Write("Name", "value");
    const std::vector<std::uint8_t> good = bag.ToBlob();
    CPropertyBag kept;
    kept.Write("Kept", "1");
    // Every truncation is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Each attempt starts from a bag with known contents, so the comparison shows that nothing
        // is written to it before the whole blob has been accepted.
        CPropertyBag out = kept;
        EXPECT_FALSE(CPropertyBag::FromBlob(good.data(), n, out)) << n;
        EXPECT_EQ(out, kept);
    }
    std::vector<std::uint8_t> bad = good;
    bad[0] = 'X';  // magic
    EXPECT_FALSE(CPropertyBag::FromBlob(bad.data(), bad.size(), kept));
    bad = good;
    // Bytes 8 to 11 hold the entry count. Changing the outer two makes it huge in either byte
    // order, and it has to be refused before anything is allocated or read by it.
    bad[8] = 0xFF;  // count far beyond the blob
    bad[11] = 0x7F;
    EXPECT_FALSE(CPropertyBag::FromBlob(bad.data(), bad.size(), kept));
    bad = good;
    bad[12] = 0xF0;  // name length beyond the blob
    EXPECT_FALSE(CPropertyBag::FromBlob(bad.data(), bad.size(), kept));
    bad = good;
    // The entries must use up the blob exactly, so even a single extra byte is an error.
    bad.push_back(0);  // trailing garbage
    EXPECT_FALSE(CPropertyBag::FromBlob(bad.data(), bad.size(), kept));
    EXPECT_FALSE(CPropertyBag::FromBlob(nullptr, 0, kept));
}

TEST(PropExchangeTest, SaveLoadAndResetOfEveryType)
{
    std::string s = "text\tx";
    // The value is the opposite of the default passed to PX_Bool below, so the stored "0" shows
    // that the value was written and not the default.
    bool b = false;
    std::int16_t sh = -7;
    std::int32_t l = 123456;
    double d = 0.1;
    std::uint32_t c = 0x80000005;

    CPropertyBag bag;
    CPropExchange save = CPropExchange::ForSave(bag);
    std::uint32_t v = 0;
    EXPECT_TRUE(save.ExchangeVersion(v, 0x00010001, true));
    PX_String(&save, "S", s, "");
    PX_Bool(&save, "B", b, true);
    PX_Short(&save, "Sh", sh, 0);
    PX_Long(&save, "L", l, 0);
    PX_Double(&save, "D", d, 0);
    PX_Color(&save, "C", c, 0);
    EXPECT_EQ(*bag.Read("_Version"), "0x00010001");
    EXPECT_EQ(*bag.Read("B"), "0");
    EXPECT_EQ(*bag.Read("C"), "0x80000005");

    std::string s2;
    bool b2 = true;
    std::int16_t sh2 = 0;
    std::int32_t l2 = 0;
    double d2 = 0;
    std::uint32_t c2 = 0;
    // Going through text adds escaping and parsing to the round trip; the tab in s would be
    // damaged if either side failed.
    CPropertyBag reread = CPropertyBag::FromText(bag.ToText());
    CPropExchange load = CPropExchange::ForLoad(reread);
    EXPECT_TRUE(load.ExchangeVersion(v, 0x00010001, true));
    EXPECT_EQ(load.GetVersion(), 0x00010001u);
    EXPECT_TRUE(PX_String(&load, "S", s2, "d"));
    EXPECT_TRUE(PX_Bool(&load, "B", b2, true));
    EXPECT_TRUE(PX_Short(&load, "Sh", sh2, 0));
    EXPECT_TRUE(PX_Long(&load, "L", l2, 0));
    EXPECT_TRUE(PX_Double(&load, "D", d2, 0));
    EXPECT_TRUE(PX_Color(&load, "C", c2, 0));
    EXPECT_EQ(s2, s);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(sh2, sh);
    EXPECT_EQ(l2, l);
    EXPECT_EQ(d2, d);  // exact: doubles are written in round-trip form
    EXPECT_EQ(c2, c);

    CPropExchange reset = CPropExchange::ForReset();
    // A reset counts as loading, so the same exchange code stores into the members. There is no
    // data behind it, so the PX calls return false and assign their defaults.
    EXPECT_TRUE(reset.IsLoading());
    EXPECT_TRUE(reset.ExchangeVersion(v, 0x00010001, false));
    EXPECT_FALSE(PX_String(&reset, "S", s2, "def"));
    EXPECT_FALSE(PX_Double(&reset, "D", d2, 2.5));
    EXPECT_EQ(s2, "def");
    EXPECT_EQ(d2, 2.5);
}

TEST(PropExchangeTest, UnparsableOrMissingValuesTakeTheDefault)
{
    // 40000 is above the 16-bit maximum of 32767, 12abc has text after the number, nan and inf are
    // not finite, and G is not a hex digit. Each of these is treated like a missing value.
    const CPropertyBag bag =
        CPropertyBag::FromText("Sh=40000\nL=12abc\nD=nan\nD2=inf\nB=maybe\nC=#GG0000\n_Version=0x00010000\n");
    CPropExchange load = CPropExchange::ForLoad(bag);
    std::uint32_t v = 0;
    EXPECT_FALSE(load.ExchangeVersion(v, 0x00010001, false));  // older data, no conversion
    EXPECT_EQ(v, 0x00010000u);
    // The starting values differ from the defaults, so a call that returned false without
    // assigning would be caught below.
    std::int16_t sh = 1;
    std::int32_t l = 1;
    double d = 1, d2 = 1;
    bool b = false;
    std::uint32_t c = 1;
    EXPECT_FALSE(PX_Short(&load, "Sh", sh, 5));
    EXPECT_FALSE(PX_Long(&load, "L", l, 6));
    EXPECT_FALSE(PX_Double(&load, "D", d, 7));
    EXPECT_FALSE(PX_Double(&load, "D2", d2, 8));
    EXPECT_FALSE(PX_Bool(&load, "B", b, true));
    EXPECT_FALSE(PX_Color(&load, "C", c, 9));
    EXPECT_FALSE(PX_Color(&load, "Missing", c, 9));
    EXPECT_EQ(sh, 5);
    EXPECT_EQ(l, 6);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(d2, 8);
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 9u);
}

struct ColorTextCase {
    const char* text;
    bool ok;
    std::uint32_t value;
};

TEST(PropExchangeTest, ColourTexts)
{
    // The # form is written red first, while the stored value keeps red in the low byte, so
    // #FF8000 becomes 0x000080FF. -1 wraps to all bits set. Nine hex digits exceed 32 bits, and
    // the # form needs exactly six digits, so #12345 fails.
    const ColorTextCase cases[] = {
        {"0x80000005", true, 0x80000005},
        {"&H00FF0000&", true, 0x00FF0000},
        {"#FF8000", true, 0x000080FF},
        {"255", true, 255},
        {"-1", true, 0xFFFFFFFF},
        {"0x", false, 0},
        {"0x123456789", false, 0},
        {"#12345", false, 0},
        {"red", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t out = 0;
        EXPECT_EQ(ParsePropColor(c.text, out), c.ok) << c.text;
        // The output is compared only on success; on failure the table's value 0 is a filler.
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
}

}  // namespace
