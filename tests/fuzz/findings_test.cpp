// The inputs with which fuzz targets found faults, each replayed through its target's
// own entry point (a target aborts on what it checks, a sanitizer reports the rest).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/qt/qt_application.h"

extern "C" int FuzzPropertyBagOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void Replay(const char* target, const char* finding, int (*entry)(const std::uint8_t*, std::size_t))
{
    const fs::path path = fs::path(TINTARA_SOURCE_DIR) / "tests/fixtures/fuzz" / target / finding;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EnsureQtApplication();
    EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
}

// A table of one column whose first field is empty: the saved text ended the rows
// there, so saving what was loaded from it changed Columns from 1 to 0.
TEST(FuzzFindings, PropertyBagRowOfOneEmptyField)
{
    Replay("fuzz_property_bag", "row-of-one-empty-field", FuzzPropertyBagOneInput);
}

}  // namespace
