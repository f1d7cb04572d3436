/*
 * Checks how a data source name is split into file names, how backslashes become slashes, and how
 * a file is found whatever the case of its path and then loaded under a size limit. FindFileNoCase
 * supplies the path that LoadDataFile reads; it reports no failure itself but returns an unmatched
 * path unchanged, so it is the load that gives a reason.
 */
#include "readers/common/data_file.h"
#include "readers/common/file_paths.h"
#include "readers/common/spatial_data_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

TEST(SplitSpatialDataName, QuotedAndUnquotedNames)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitSpatialDataName("/data/world.tab"), V{"/data/world.tab"});
    // Without quotes the whole text is one name, so a space does not split it.
    EXPECT_EQ(SplitSpatialDataName("/data/my world.tab"), V{"/data/my world.tab"});
    // The parentheses around V{...} keep the preprocessor from taking the comma inside the braces
    // as the end of a macro argument.
    EXPECT_EQ(SplitSpatialDataName("\"a.tab\" \"b c.tab\""), (V{"a.tab", "b c.tab"}));
    EXPECT_EQ(SplitSpatialDataName("\"a.tab\" trailing text"), V{"a.tab"});
    // Once a quote appears, only quoted parts count: the text before, between and after them is
    // dropped. An unclosed quote runs to the end of the text.
    EXPECT_EQ(SplitSpatialDataName("lead \"a.tab\",\"b.tab\""), (V{"a.tab", "b.tab"}));
    EXPECT_EQ(SplitSpatialDataName("\"a.tab\" \"unclosed"), (V{"a.tab", "unclosed"}));
    EXPECT_EQ(SplitSpatialDataName("\"\""), V{""});
    EXPECT_EQ(SplitSpatialDataName(""), V{""});
}

TEST(BackslashesToSlashes, ConvertsEverySeparator)
{
    EXPECT_EQ(BackslashesToSlashes("..\\data\\States.TAB"), "../data/States.TAB");
    EXPECT_EQ(BackslashesToSlashes("a/b"), "a/b");
}

class FindFileNoCaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tintara-paths-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "World.MAP") << "map";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FindFileNoCaseTest, FindsFilesAndDirectoriesInAnyCase)
{
    std::string exact = (dir_ / "Data" / "World.MAP").string();
    EXPECT_EQ(FindFileNoCase(exact), exact);
    EXPECT_EQ(FindFileNoCase((dir_ / "Data" / "world.map").string()), exact);
    EXPECT_EQ(FindFileNoCase((dir_ / "DATA" / "WORLD.map").string()), exact);
    // The folder would match as "Data", but the file does not exist, so the path comes back as
    // given and not half corrected.
    std::string missing = (dir_ / "data" / "other.map").string();
    EXPECT_EQ(FindFileNoCase(missing), missing);
}

TEST_F(FindFileNoCaseTest, LoadDataFileReadsTheFileFoundInAnyCase)
{
    std::string text, reason;
    const std::string found = FindFileNoCase((dir_ / "data" / "world.map").string());
    EXPECT_TRUE(LoadDataFile(found, kMaxDataFileBytes, text, reason));
    EXPECT_EQ(text, "map");
    // The file has three bytes. The failed load must also clear the text that the successful one
    // before it left there.
    EXPECT_FALSE(LoadDataFile(found, 2, text, reason));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(reason, "is too large");
    EXPECT_TRUE(LoadDataFile(found, 3, text, reason));  // the limit itself is allowed
    EXPECT_FALSE(LoadDataFile((dir_ / "none").string(), kMaxDataFileBytes, text, reason));
    EXPECT_EQ(reason, "cannot be opened");
    EXPECT_FALSE(LoadDataFile(dir_.string(), kMaxDataFileBytes, text, reason));  // a directory is not a file
    EXPECT_EQ(reason, "is not a regular file (a pipe, a device or a folder)");
    // Nor is a FIFO, which no process writes: refused at once instead of waited on.
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(LoadDataFile(fifo, kMaxDataFileBytes, text, reason));
    EXPECT_EQ(reason, "is not a regular file (a pipe, a device or a folder)");
    EXPECT_FALSE(LoadDataFile("/dev/null", kMaxDataFileBytes, text, reason));
    EXPECT_EQ(reason, "is not a regular file (a pipe, a device or a folder)");
    // The overload that fills a byte vector clears it on failure too.
    std::vector<std::uint8_t> bytes{1, 2};
    EXPECT_FALSE(LoadDataFile((dir_ / "none").string(), kMaxDataFileBytes, bytes, reason));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
