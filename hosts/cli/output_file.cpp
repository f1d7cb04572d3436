/*
 * Writes output through a temporary file that takes the target's place only at the end, or
 * straight to standard output. Open settles the real target and creates the temporary file, Write
 * fills it directly or through the Qt device, and Commit syncs, closes and renames, in that order.
 * The first error is kept in error_, which doubles as the failure flag: once it is set, Write
 * refuses and Commit discards.
 */
#include "hosts/cli/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIODevice>

namespace tintara::cli {

FileOps::~FileOps() = default;

ssize_t FileOps::Write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int FileOps::Fsync(int fd)
{
    return ::fsync(fd);
}

int FileOps::Close(int fd)
{
    return ::close(fd);
}

int FileOps::Rename(const char* from, const char* to)
{
    return std::rename(from, to);
}

FileOps& SystemFileOps()
{
    static FileOps ops;
    return ops;
}

// Qt's writers see a sequential write-only device; each write goes to the file at once
// (no buffer of Qt's own), so a failure is known when the writer finishes.
class OutputFile::QtDevice : public QIODevice {
public:
    // The device opens itself, so a Qt writer finds it ready. It holds a reference to the
    // OutputFile that owns it and must not be used after that file is gone.
    explicit QtDevice(OutputFile& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Reports the whole size or -1, never a part. The reason for a failure stays in the
    // OutputFile, where Commit finds it.
    qint64 writeData(const char* data, qint64 size) override
    {
        if (size < 0 || !file_.Write(data, static_cast<std::size_t>(size)))
            return -1;
        return size;
    }

private:
    OutputFile& file_;
};

OutputFile::OutputFile(std::string path, FileOps& ops) : path_(std::move(path)), ops_(ops) {}

std::unique_ptr<OutputFile> OutputFile::StandardOutput(FileOps& ops)
{
    // The "-" is only a label: Open looks at the flag, so an OutputFile constructed with the path
    // "-" writes an ordinary file of that name.
    auto out = std::make_unique<OutputFile>("-", ops);
    out->standardOutput_ = true;
    return out;
}

OutputFile::~OutputFile()
{
    device_.reset();
    if (!committed_)
        Discard();
}

// Later errors are often consequences of the first, so the first is kept. An empty message is
// replaced because an empty error_ would mean that nothing failed.
void OutputFile::SetError(const std::string& message)
{
    if (error_.empty())
        error_ = message.empty() ? "write error" : message;
}

void OutputFile::SetErrno(int error)
{
    SetError(error != 0 ? std::strerror(error) : "write error");
}

void OutputFile::Fail(const std::string& message)
{
    SetError(message);
}

bool OutputFile::Open()
{
    if (standardOutput_) {
        std::fflush(stdout);  // what stdio holds goes first
        fd_ = STDOUT_FILENO;
        return true;
    }
    if (path_.empty()) {
        SetError("no file name");
        return false;
    }
    target_ = path_;
    // For a link, the stat below overwrites st, so the type check and the mode further down
    // concern the file it names and not the link.
    struct stat st {};
    bool exists = false;
    if (::lstat(path_.c_str(), &st) == 0) {
        exists = true;
        if (S_ISLNK(st.st_mode)) {
            // A link to a file replaces the file it names, and the link stays.
            char resolved[PATH_MAX];
            if (::stat(path_.c_str(), &st) != 0) {
                exists = false;  // a dangling link: the new file replaces the link
            } else if (::realpath(path_.c_str(), resolved)) {
                target_ = resolved;
            } else {
                SetErrno(errno);
                return false;
            }
        }
        if (exists && !S_ISREG(st.st_mode)) {
            SetError(S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file (refused, not replaced)");
            return false;
        }
    } else if (errno != ENOENT) {
        // Only a name that does not exist may go on; a folder that cannot be searched, for
        // example, ends here.
        SetErrno(errno);
        return false;
    }
    const std::size_t slash = target_.rfind('/');
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Catches a name such as "new/" that does not exist yet: without this the temporary file would
    // be looked for inside that folder.
    if (base.empty() || base == "." || base == "..") {
        SetError("is a folder");
        return false;
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkstemp replaces the X's in name itself, so temporary_ is set only afterwards.
    std::string name = target_ + ".tintara-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        SetErrno(errno);
        return false;
    }
    temporary_ = name;
    // The new file gets the mode the old one had, or the mode a new file would get.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file for its owner alone, so the mode has to be set explicitly.
    if (::fchmod(fd_, mode) != 0) {
        SetErrno(errno);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size)
{
    if (Failed())
        return false;
    if (fd_ < 0) {
        SetError("the file is not open");
        return false;
    }
    const char* p = static_cast<const char*>(data);
    // A write may take only part: if 4 of 10 bytes go out, the next round offers the other 6. An
    // interrupted write is simply repeated.
    while (size > 0) {
        const ssize_t n = ops_.Write(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, and repeating it could loop forever, so it counts
            // as a full disk.
            SetErrno(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

QIODevice* OutputFile::Device()
{
    if (!device_)
        device_ = std::make_unique<QtDevice>(*this);
    return device_.get();
}

bool OutputFile::Commit()
{
    // A second Commit after a successful one also fails here, but temporary_ is empty by then and
    // the finished target stays.
    if (fd_ < 0 && !Failed())
        SetError("the file is not open");
    if (Failed()) {
        Discard();
        return false;
    }
    if (standardOutput_) {
        fd_ = -1;
        committed_ = true;
        return true;
    }
    // Data that only the flush or the close find no room for fail here, before the
    // rename; fsync also makes the new file whole on the disk before it replaces the old.
    if (ops_.Fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        // EINVAL and EROFS are let through because they mean that the file does not support
        // syncing; other errors end the commit.
        SetErrno(errno);
        Discard();
        return false;
    }
    // The descriptor is forgotten before the close, so that Discard does not close the same number
    // again if the close reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (ops_.Close(fd) != 0) {
        SetErrno(errno);
        Discard();
        return false;
    }
    if (ops_.Rename(temporary_.c_str(), target_.c_str()) != 0) {
        SetErrno(errno);
        Discard();
        return false;
    }
    // With the name cleared, a later Discard has nothing to unlink.
    temporary_.clear();
    committed_ = true;
    return true;
}

// May run repeatedly, since each resource is forgotten once released. It leaves error_ alone, so
// the cause of a failure can still be read.
void OutputFile::Discard()
{
    if (standardOutput_) {
        fd_ = -1;
        return;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& message)
{
    OutputFile out(path);
    if (out.Open() && out.Write(bytes) && out.Commit())
        return true;
    message = out.Error();
    return false;
}

bool WriteStandardOutput(std::string_view text, std::string& message)
{
    // Clears an older errno, which would otherwise be reported for a failure that sets none.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush comes first in the test so that it runs even after a short write; both must
    // succeed, as a full disk may show only at the flush.
    if (std::fflush(stdout) == 0 && written)
        return true;
    message = errno != 0 ? std::strerror(errno) : "write error";
    return false;
}

}  // namespace tintara::cli
