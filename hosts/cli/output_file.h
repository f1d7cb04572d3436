// Writing the output files of the commands so that nothing is lost: the bytes go to a
// temporary file beside the target ("NAME.tintara-XXXXXX"), every write, the flush and
// the close are checked, and only a file written whole is renamed over the target. A
// failure removes the temporary file and leaves an earlier file of the target's name as
// it was; a process killed mid-write leaves at most the temporary file.
//
//     OutputFile out(path);
//     if (!out.Open() || !out.Write(bytes) || !out.Commit())
//         fail(out.Error());        // "No space left on device", ...
//
// The name is used as the bytes given (no conversion through UTF-8), and a target that
// exists but is not a regular file (a device, a FIFO, a folder) is refused, never
// replaced. Qt writers (QImage, QSvgGenerator, QPdfWriter) write through Device(); their
// own error reporting is not needed, the device records the first failed write.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

class QIODevice;

namespace tintara::cli {

// The system calls the writer makes after the temporary file is created. Tests replace
// them to inject failures (a full disk, a failing close or rename).
class FileOps {
public:
    virtual ~FileOps();
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
};

// The real system calls.
FileOps& SystemFileOps();

class OutputFile {
public:
    explicit OutputFile(std::string path, FileOps& ops = SystemFileOps());
    // Standard output: writes are checked the same way; there is no temporary file and
    // nothing to rename, and the descriptor stays open.
    static std::unique_ptr<OutputFile> StandardOutput(FileOps& ops = SystemFileOps());
    ~OutputFile();  // removes the temporary file unless Commit succeeded

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks the target and creates the temporary file. False with Error() set.
    bool Open();
    // Writes all the bytes or fails; after a failure every later write fails too.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // A write-only sequential device over Write, for Qt's writers. Valid after Open.
    QIODevice* Device();
    // Flushes the file to the disk, closes it and renames it over the target. False with
    // Error() set when anything failed so far or fails now; the temporary file is gone.
    bool Commit();
    // Gives up: closes and removes the temporary file.
    void Discard();
    // Records a failure found by the caller (a writer that reported one): Commit fails.
    void Fail(const std::string& message);

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    const std::string& TemporaryPath() const { return temporary_; }

private:
    class QtDevice;

    void SetError(const std::string& message);
    void SetErrno(int error);

    std::string path_;
    FileOps& ops_;
    bool standardOutput_ = false;
    std::string target_;  // the file replaced: path_, or what a symbolic link names
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
    std::unique_ptr<QtDevice> device_;
};

// The whole of bytes written to path through an OutputFile. False with message set.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& message);

// The whole of text written to standard output and flushed. False with message set
// (errno's text, e.g. "No space left on device" for /dev/full).
bool WriteStandardOutput(std::string_view text, std::string& message);

}  // namespace tintara::cli
