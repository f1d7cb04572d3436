// The dispatch fuzz target's inputs replayed: its seeds and the inputs it found faults
// with run to their end (under the sanitizers in the asan build).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/dispatch_script.h"
#include "platform/qt/qt_application.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Replay(const fs::path& path)
{
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(fs::is_regular_file(path));
    EnsureQtApplication();
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    RunDispatchScript(bytes.data(), bytes.size(), TINTARA_SOURCE_DIR);
}

TEST(DispatchReplay, EverySeedRunsToItsEnd)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TINTARA_SOURCE_DIR) / "fuzz/corpus/fuzz_dispatch")) {
        Replay(entry.path());
        ++count;
    }
    EXPECT_GE(count, 5u);
}

}  // namespace
