/*
 * Checks a little-endian cursor over a byte array. Values decode in sequence, and a read that does
 * not fit returns zero, leaves the offset alone and sets an error that blocks later reads until
 * ClearError.
 */
#include "readers/common/byte_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(CByteCursor, ReadsLittleEndianValues)
{
    // The 17 bytes split as 1 + 2 + 4 + 2 + 8; the last eight are the IEEE double
    // 0x3FF0000000000000, which is 1.0.
    const std::uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    CByteCursor c(bytes);
    EXPECT_EQ(c.ReadU8(), 0x01);
    EXPECT_EQ(c.ReadU16(), 0x1234);
    EXPECT_EQ(c.ReadU32(), 0x12345678u);
    EXPECT_EQ(c.ReadI16(), -2);
    EXPECT_EQ(c.ReadDouble(), 1.0);
    EXPECT_EQ(c.Remaining(), 0u);
    EXPECT_TRUE(c.Ok());
}

TEST(CByteCursor, FailedReadKeepsOffsetAndErrorSticks)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    CByteCursor c(bytes);
    EXPECT_EQ(c.ReadU16(), 0x0201);
    EXPECT_EQ(c.ReadU32(), 0u);
    EXPECT_EQ(c.Offset(), 2u);
    EXPECT_TRUE(c.HasError());
    // The byte that would fit is refused too: the error sticks.
    EXPECT_EQ(c.ReadU8(), 0);
    EXPECT_EQ(c.Offset(), 2u);
    c.ClearError();
    EXPECT_EQ(c.ReadU8(), 3);
}

TEST(CByteCursor, HugeCountsDoNotOverflowTheBoundsCheck)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    CByteCursor c(bytes);
    ASSERT_TRUE(c.Skip(2));
    std::uint8_t out[4] = {9, 9, 9, 9};
    // Offset 2 plus the largest size_t wraps round to 1, which a plain "offset + count <= size"
    // test would accept. The 9 left in the buffer shows that nothing was copied.
    EXPECT_FALSE(c.ReadBytes(out, std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(c.Offset(), 2u);
    EXPECT_FALSE(c.Fits(std::numeric_limits<std::size_t>::max(), 2));
    EXPECT_FALSE(c.Fits(2, std::numeric_limits<std::size_t>::max() - 1));
    EXPECT_TRUE(c.ReadSpan(5).empty());
}

TEST(CByteCursor, SeekWithinAndPastTheEnd)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    CByteCursor c(bytes);
    EXPECT_TRUE(c.Seek(4));
    EXPECT_EQ(c.Remaining(), 0u);
    EXPECT_FALSE(c.Seek(5));
    EXPECT_EQ(c.Offset(), 4u);
    CByteCursor empty;
    EXPECT_EQ(empty.ReadU8(), 0);
    EXPECT_TRUE(empty.HasError());
}

}  // namespace
