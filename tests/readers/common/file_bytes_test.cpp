// A file read in pieces: opening (the reasons of LoadDataFile), reads at its end, and a
// window that keeps what it holds as it moves.
#include "readers/common/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "readers/common/data_file.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, named with a random number so that runs side by side do not
// share files, and in it f.bin, 100 bytes whose values follow from their offsets.
class FileBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tintara-bytes-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // Bytes 0..99 of value i * 7 mod 256.
        std::ofstream out(dir_ / "f.bin", std::ios::binary);
        // The stream is flushed and closed when SetUp returns, so the file has its full length
        // before a test opens it.
        for (int i = 0; i < 100; ++i)
            out.put(static_cast<char>(i * 7));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Recomputes the bytes of f.bin from the rule that wrote them: offset 90 gives 630, which is 118
// after the cut to eight bits.
std::vector<std::uint8_t> Expected(std::size_t from, std::size_t count)
{
    std::vector<std::uint8_t> v;
    for (std::size_t i = from; i < from + count; ++i)
        v.push_back(static_cast<std::uint8_t>(i * 7));
    return v;
}

// A null pointer becomes an empty vector, so a window that does not hold the bytes fails the
// comparison instead of crashing the test.
std::vector<std::uint8_t> View(const std::uint8_t* p, std::size_t count)
{
    return p ? std::vector<std::uint8_t>(p, p + count) : std::vector<std::uint8_t>{};
}

TEST_F(FileBytesTest, OpenGivesTheReasonsOfLoadDataFile)
{
    std::string reason;
    EXPECT_EQ(CFileBytes::Open(Path("none"), kMaxDataFileBytes, reason), nullptr);
    EXPECT_EQ(reason, "cannot be opened");
    EXPECT_EQ(CFileBytes::Open(dir_.string(), kMaxDataFileBytes, reason), nullptr);
    EXPECT_EQ(reason, kNotARegularFile);
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang here.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(CFileBytes::Open(Path("fifo"), kMaxDataFileBytes, reason), nullptr);
    EXPECT_EQ(reason, kNotARegularFile);
    EXPECT_EQ(CFileBytes::Open(Path("f.bin"), 99, reason), nullptr);
    EXPECT_EQ(reason, "is too large");
    EXPECT_NE(CFileBytes::Open(Path("f.bin"), 100, reason), nullptr) << "the limit itself is allowed";
}

TEST_F(FileBytesTest, ReadsStopAtTheEnd)
{
    std::string reason;
    for (const auto& file :
         {CFileBytes::Open(Path("f.bin"), kMaxDataFileBytes, reason), CFileBytes::FromMemory(Expected(0, 100))}) {
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Size(), 100u);
        std::vector<std::uint8_t> out(40, 0xEE);
        // Bytes 90 to 129 are asked for and the file ends at 100, so the count returned is 10 and
        // only that much of the buffer is compared.
        EXPECT_EQ(file->ReadAt(90, out.data(), 40), 10u);
        out.resize(10);
        EXPECT_EQ(out, Expected(90, 10));
        EXPECT_EQ(file->ReadAt(100, out.data(), 1), 0u);
        EXPECT_EQ(file->ReadAt(5000, out.data(), 1), 0u);
    }
}

TEST_F(FileBytesTest, WindowHoldsWhatItIsAskedForAndKeepsItAsItMoves)
{
    std::string reason;
    CFileWindow window(CFileBytes::Open(Path("f.bin"), kMaxDataFileBytes, reason));
    EXPECT_EQ(window.Held(0, 1), nullptr) << "nothing is read before it is asked for";
    window.Hold(10, 30);
    EXPECT_EQ(View(window.Held(10, 20), 20), Expected(10, 20));
    // Hold takes a begin and an exclusive end, Held an offset and a count. Bytes 9 and 10 start
    // before the window, and bytes 25 to 30 need byte 30, which is just past it; a range held in
    // part gives null.
    EXPECT_EQ(window.Held(9, 2), nullptr);
    EXPECT_EQ(window.Held(25, 6), nullptr);
    // Moving forward over what it holds, then back, then past the end.
    window.Hold(20, 60);
    EXPECT_EQ(View(window.Held(20, 40), 40), Expected(20, 40));
    EXPECT_EQ(window.Held(10, 1), nullptr);
    window.Hold(5, 45);
    EXPECT_EQ(View(window.Held(5, 40), 40), Expected(5, 40));
    window.Hold(80, 500);
    EXPECT_EQ(window.End(), 100u);
    EXPECT_EQ(View(window.Held(80, 20), 20), Expected(80, 20));
    // Hold cut the end from 500 to 100, so 20 bytes are held from 80 and a 21st does not exist.
    EXPECT_EQ(window.Held(80, 21), nullptr);
    // Fetch reads ahead from what it is asked for, and finds nothing beyond the end.
    EXPECT_EQ(View(window.Fetch(0, 4, 50), 4), Expected(0, 4));
    EXPECT_EQ(View(window.Held(0, 50), 50), Expected(0, 50));
    // Bytes 98 to 100 would need one byte more than the file has; the answer is null, not the two
    // bytes that exist.
    EXPECT_EQ(window.Fetch(98, 3, 10), nullptr);
    // A copy shares the file, not the window.
    const CFileWindow copy = window;
    EXPECT_EQ(copy.Size(), 100u);
    EXPECT_EQ(copy.Held(0, 1), nullptr);
}

TEST(FileWindow, OverBytesInMemoryHoldsThemAll)
{
    CFileWindow window(CFileBytes::FromMemory(Expected(0, 100)));
    EXPECT_EQ(View(window.Held(0, 100), 100), Expected(0, 100));
    EXPECT_EQ(window.Held(99, 2), nullptr);
    // Over memory, Hold does not narrow the window: all 100 bytes stay available, and a copy has
    // them without a Hold of its own.
    window.Hold(40, 50);
    EXPECT_EQ(View(window.Held(0, 100), 100), Expected(0, 100));
    const CFileWindow copy = window;
    EXPECT_NE(copy.Held(0, 100), nullptr);
}

}  // namespace
