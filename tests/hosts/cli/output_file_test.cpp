// Output files of the commands: written whole or not at all. The writer is tested with
// injected failures of each system call; the commands are run on a small full file
// system (a tmpfs mounted by the test when it runs as root).
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/cli/output_file.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_vector_dc.h"

namespace {

namespace fs = std::filesystem;
using tintara::cli::FileOps;
using tintara::cli::OutputFile;

// Binary, so the bytes come back unchanged. A file that cannot be opened reads as an empty string,
// which fails a comparison with any of the non-empty texts expected below.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is flushed and closed on return, so the content is in place before the code under
// test runs.
void WriteAll(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A sorted set, so the order in which the folder lists its entries does not matter. Comparing the
// whole set also shows a temporary file left behind, as one name too many.
std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Fails one call with an errno, after a number of successful writes.
class FaultyOps : public FileOps {
public:
    enum class Call { Write, Fsync, Close, Rename };
    // `writesBefore` matters only when `call` is Write; the other calls fail from the first time
    // on.
    FaultyOps(Call call, int error, int writesBefore = 0) : call_(call), error_(error), writesBefore_(writesBefore) {}

    // Requests above 3 bytes are cut to half and smaller ones go whole, so a writer that carries
    // on always reaches the end: 10 bytes go as 5, 2 (of 5), then 3.
    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        // The count is compared before it is raised: with `writesBefore` 2 the calls numbered 0
        // and 1 pass, and the third and all later ones fail.
        if (call_ == Call::Write && writes_++ >= writesBefore_) {
            errno = error_;
            return -1;
        }
        // Short writes: the writer must carry on with the rest.
        return FileOps::Write(fd, data, size > 3 ? size / 2 : size);
    }
    int Fsync(int fd) override { return Fail(Call::Fsync) ? -1 : FileOps::Fsync(fd); }
    int Close(int fd) override
    {
        const int r = FileOps::Close(fd);  // closed either way, as close(2) does
        // errno is set after the real close, which therefore cannot overwrite the injected error.
        return Fail(Call::Close) ? -1 : r;
    }
    int Rename(const char* from, const char* to) override
    {
        // When the failure is injected the real rename is not made, so the target is untouched.
        return Fail(Call::Rename) ? -1 : FileOps::Rename(from, to);
    }

private:
    // Sets errno as a side effect when `c` is the chosen call; the caller then returns -1 at once,
    // as a system call would.
    bool Fail(Call c)
    {
        if (c != call_)
            return false;
        errno = error_;
        return true;
    }
    Call call_;
    int error_;
    int writesBefore_;
    int writes_ = 0;
};

// Each test gets a fresh folder of its own, removed with the fixture, so the listings by `Names`
// hold only what that test made.
class OutputFiles : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    fs::path Dir() const { return fs::path(tmp.path().toStdString()); }
    QTemporaryDir tmp;
};

TEST_F(OutputFiles, ReplacesTheTargetOnlyWhenAllWasWritten)
{
    const fs::path target = Dir() / "out.svg";
    WriteAll(target, "old picture");
    ::chmod(target.c_str(), 0640);
    OutputFile out(target.string());
    ASSERT_TRUE(out.Open()) << out.Error();
    const std::string temp = out.TemporaryPath();
    EXPECT_EQ(fs::path(temp).parent_path(), Dir()) << "the temporary file lies beside the target";
    // `rfind` with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(fs::path(temp).filename().string().rfind("out.svg.tintara-", 0), 0u) << temp;
    EXPECT_EQ(ReadAll(target), "old picture") << "nothing replaced before the commit";
    ASSERT_TRUE(out.Write("new "));
    ASSERT_TRUE(out.Write(std::string(100000, 'x')));
    ASSERT_TRUE(out.Commit()) << out.Error();
    EXPECT_EQ(ReadAll(target), "new " + std::string(100000, 'x'));
    EXPECT_EQ(Names(Dir()), std::set<std::string>{"out.svg"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's mode";
}

TEST_F(OutputFiles, EveryFailingCallKeepsTheOldFileAndRemovesTheTemporaryOne)
{
    using Call = FaultyOps::Call;
    struct Case {
        Call call;
        int error;
        int writesBefore;
    };
    // The third number counts calls of `FaultyOps::Write`, not chunks handed to `OutputFile`. In
    // the Fsync, Close and Rename rows it has no effect.
    const Case cases[] = {
        {Call::Write, ENOSPC, 0}, {Call::Write, ENOSPC, 5}, {Call::Write, EDQUOT, 2}, {Call::Write, EIO, 1},
        {Call::Fsync, EIO, 0},    {Call::Fsync, ENOSPC, 0}, {Call::Close, ENOSPC, 0}, {Call::Rename, EXDEV, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const fs::path target = Dir() / "props.form";
        WriteAll(target, "old form");
        // Declared outside the inner block so that it is still alive while `out` is destroyed.
        FaultyOps ops(c.call, c.error, c.writesBefore);
        {
            OutputFile out(target.string(), ops);
            ASSERT_TRUE(out.Open()) << i;
            // Chunks of 'a' to 'h', up to the first one refused. `ok` itself is not checked,
            // because in some cases the failure comes only after the writes.
            bool ok = true;
            for (int chunk = 0; chunk < 8 && ok; ++chunk)
                ok = out.Write(std::string(1000, char('a' + chunk)));
            // Commit must fail after a failed write too, so a caller that ignores the result of
            // `Write` still learns of it.
            EXPECT_FALSE(out.Commit()) << i;
            // The text must be that of the injected error, not of something that went wrong later
            // while cleaning up.
            EXPECT_EQ(out.Error(), std::strerror(c.error)) << i;
            EXPECT_FALSE(out.Write("more")) << i << ": a failed file takes no more bytes";
        }
        // Checked after the block, when the destructor of `out` has run.
        EXPECT_EQ(ReadAll(target), "old form") << i;
        EXPECT_EQ(Names(Dir()), std::set<std::string>{"props.form"}) << i;
    }
    // Pins the wording that the tests of the Qt writers and of the commands look for.
    EXPECT_STREQ(std::strerror(ENOSPC), "No space left on device");
}

TEST_F(OutputFiles, AFileNeverCommittedIsRemoved)
{
    const fs::path target = Dir() / "a.pdf";
    {
        OutputFile out(target.string());
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write("half"));
        EXPECT_TRUE(fs::exists(out.TemporaryPath()));
    }
    EXPECT_TRUE(Names(Dir()).empty());
}

TEST_F(OutputFiles, NamesAreTheBytesGiven)
{
    // Latin-1 e acute: not UTF-8, and written under exactly these bytes.
    const std::string name = (Dir() / "caf\xE9.png").string();
    std::string error;
    ASSERT_TRUE(tintara::cli::WriteWholeFile(name, "bytes", error)) << error;
    // The name must hold the single byte E9; converted to UTF-8 it would have become the two bytes
    // C3 A9.
    EXPECT_EQ(Names(Dir()), std::set<std::string>{"caf\xE9.png"});
    EXPECT_EQ(ReadAll(name), "bytes");
}

TEST_F(OutputFiles, WhatIsNotARegularFileIsRefusedAndKept)
{
    const fs::path fifo = Dir() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = Dir() / "folder";
    fs::create_directory(folder);
    // Renaming a temporary file over a FIFO or a device would put a regular file in its place, so
    // `Open` has to refuse before it makes one; the empty temporary path shows that.
    for (const fs::path& p : {fifo, folder, fs::path("/dev/null")}) {
        OutputFile out(p.string());
        EXPECT_FALSE(out.Open()) << p;
        EXPECT_FALSE(out.Error().empty()) << p;
        EXPECT_TRUE(out.TemporaryPath().empty()) << p;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Names(Dir()), (std::set<std::string>{"folder", "pipe"}));
}

// A rename onto the link's own path would replace the link and leave the old file as it was. The
// new bytes must land in the file it points at.
TEST_F(OutputFiles, ALinkKeepsPointingAtTheReplacedFile)
{
    fs::create_directory(Dir() / "real");
    const fs::path real = Dir() / "real" / "map.svg";
    WriteAll(real, "old");
    const fs::path link = Dir() / "link.svg";
    fs::create_symlink(real, link);
    std::string error;
    ASSERT_TRUE(tintara::cli::WriteWholeFile(link.string(), "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "new");
    EXPECT_EQ(Names(Dir() / "real"), std::set<std::string>{"map.svg"});
}

TEST_F(OutputFiles, QtWritersThatFailMidWayFailTheFile)
{
    EnsureQtApplication();
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    enum class Writer { Png, Svg, Pdf };
    for (Writer w : {Writer::Png, Writer::Svg, Writer::Pdf}) {
        const fs::path target = Dir() / "picture";
        WriteAll(target, "old");
        // Three write calls pass and the fourth fails, so the error comes when some output is
        // already in the temporary file.
        FaultyOps ops(FaultyOps::Call::Write, ENOSPC, 3);
        {
            OutputFile out(target.string(), ops);
            ASSERT_TRUE(out.Open());
            if (w == Writer::Png) {
                // The result of `save` is not looked at: `Commit` alone must report the failure.
                image.save(out.Device(), "PNG");
            } else {
                // Lives only in this branch, so it is finished and destroyed before `Commit` is
                // called.
                std::unique_ptr<CQtVectorDC> dc;
                if (w == Writer::Svg)
                    dc = std::make_unique<CQtSvgDC>(out.Device(), 300, 300);
                else
                    dc = std::make_unique<CQtPdfDC>(out.Device(), 300, 300);
                ASSERT_TRUE(dc->IsOk());
                // From (0, 0)-(50, 30) to (199, 199)-(249, 229), all within the 300 by 300
                // picture.
                for (int i = 0; i < 200; ++i)
                    dc->Rectangle(i, i, i + 50, i + 30);
                dc->Finish();
            }
            EXPECT_FALSE(out.Commit()) << int(w);
            EXPECT_EQ(out.Error(), "No space left on device") << int(w);
        }
        EXPECT_EQ(ReadAll(target), "old") << int(w);
        EXPECT_EQ(Names(Dir()), std::set<std::string>{"picture"}) << int(w);
    }
}

// --- the commands on a full file system ----------------------------------------------

QString Sample(const char* name)
{
    return QStringLiteral(TINTARA_SOURCE_DIR "/samples/") + QLatin1String(name);
}

// A tmpfs of 256 KiB mounted on a fresh folder, with "old" files and then filled up.
class FullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        // Root may still lack the right to mount, as in a container, so a failed mount below skips
        // the test as well.
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root; the full-disk cases are not run";
        ASSERT_TRUE(tmp.isValid());
        mount = fs::path(tmp.path().toStdString()) / "full";
        fs::create_directory(mount);
        if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                         << "); the full-disk cases are not run";
        // TearDown runs after a skipped SetUp too; the flag keeps it from unmounting what was
        // never mounted.
        mounted = true;
        // Written before the filler, while there is room.
        for (const char* name : {"map.png", "map.svg", "map.pdf", "saved.form"})
            WriteAll(mount / name, std::string("old ") + name);
        // Fill what is left.
        std::ofstream fill(mount / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // 64 blocks of 4096 bytes make 256 KiB, so the write fails long before the limit of 1000,
        // which only bounds the loop should the size not be enforced.
        for (int i = 0; i < 1000 && fill.write(block.data(), std::streamsize(block.size())); ++i) {
        }
    }
    void TearDown() override
    {
        // Detaches even if the mount is still in use. It has to happen before `tmp` is destroyed,
        // which removes the folder that holds the mount point.
        if (mounted)
            ::umount2(mount.c_str(), MNT_DETACH);
    }
    QString In(const char* name) const { return QString::fromStdString((mount / name).string()); }

    QTemporaryDir tmp;
    // Hides the system call of the same name inside the class, hence the `::mount` in SetUp.
    fs::path mount;
    bool mounted = false;
};

TEST_F(FullDisk, RenderAndSavedPropertiesFailAndKeepTheOldFiles)
{
    // Beside the mount, not in it: in the last case the picture has room and only the saved form
    // meets the full disk.
    const QString good = QString::fromStdString((fs::path(tmp.path().toStdString()) / "good.png").string());
    struct Case {
        QStringList more;
        const char* kept;
    };
    const Case cases[] = {
        {{"-o", In("map.png")}, "map.png"},
        {{"-o", In("map.svg")}, "map.svg"},
        {{"-o", In("map.pdf")}, "map.pdf"},
        {{"-o", good, "--save-properties", In("saved.form")}, "saved.form"},
    };
    for (const Case& c : cases) {
        QStringList args{"render", Sample("world.tab"), "--data", Sample("world-pop.tsv"), "--size", "800x600"};
        args << c.more;
        const CliRun run = RunTintara(args);
        EXPECT_EQ(run.exitCode, 1) << c.kept << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("No space left on device")) << c.kept << "\n" << run.err.toStdString();
        // The old content must survive the failed run, byte for byte.
        EXPECT_EQ(ReadAll(mount / c.kept), std::string("old ") + c.kept);
        EXPECT_EQ(Names(mount), (std::set<std::string>{"filler", "map.pdf", "map.png", "map.svg", "saved.form"}))
            << c.kept;
    }
}

// Every write to /dev/full fails with ENOSPC, so this case needs neither root nor a mount.
TEST(StandardOutput, AFullDeviceIsReportedAndFails)
{
    const CliRun info = RunTintaraBytes({"info", Sample("world.tab").toStdString()}, "/dev/full");
    EXPECT_EQ(info.exitCode, 1) << info.err.toStdString();
    EXPECT_TRUE(info.err.contains("No space left on device")) << info.err.toStdString();
    const CliRun bins = RunTintaraBytes({"bins", Sample("world-pop.tsv").toStdString()}, "/dev/full");
    EXPECT_EQ(bins.exitCode, 1) << bins.err.toStdString();
    EXPECT_TRUE(bins.err.contains("No space left on device")) << bins.err.toStdString();
}

TEST(RenderOutputName, BytesThatAreNotUtf8NameTheFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path dir(tmp.path().toStdString());
    for (const char* ext : {".png", ".svg", ".pdf"}) {
        const std::string name = "caf\xE9" + std::string(ext);
        // Arguments go as byte strings, so that E9, which is not valid UTF-8 here, reaches the
        // command unchanged.
        const CliRun run = RunTintaraBytes(
            {"render", Sample("world.tab").toStdString(), "--size", "200x100", "-o", (dir / name).string()},
            "/dev/null");
        EXPECT_EQ(run.exitCode, 0) << ext << "\n" << run.err.toStdString();
        EXPECT_EQ(Names(dir), std::set<std::string>{name}) << ext;
        // Removed so that the next extension again finds an empty folder.
        fs::remove(dir / name);
    }
}

// Nothing reads this FIFO, so a plain blocking open for writing would wait for ever; the command
// must look at the file type and give up instead.
TEST(RenderOutputName, AFifoIsNotReplaced)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path fifo = fs::path(tmp.path().toStdString()) / "out.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CliRun run =
        RunTintara({"render", Sample("world.tab"), "--size", "200x100", "-o", QString::fromStdString(fifo.string())});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(fifo.parent_path()), std::set<std::string>{"out.png"});
}

}  // namespace
