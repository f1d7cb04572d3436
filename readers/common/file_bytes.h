// The bytes of a data file read in pieces: a file opened through the file moniker, or
// bytes already held in memory, and a window that holds the part of them a reader walks.
// A reader that goes through a large file in order then holds only the window, never the
// whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bytes of one file, read at any offset by any thread.
class CFileBytes {
public:
    virtual ~CFileBytes();

    // The size of the file when it was opened (or of the bytes held).
    std::size_t Size() const { return size_; }
    // Copies up to `count` bytes at `offset` into `out` and returns how many were copied:
    // fewer at the end, none beyond it, and only those before a read that fails (a file
    // cut by another program while it is read then ends where the read stopped).
    virtual std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t count) const = 0;
    // All the bytes when they are held in memory, else null.
    virtual const std::uint8_t* InMemory() const { return nullptr; }

    // Bytes held in memory (tests and fuzz targets read these).
    static std::shared_ptr<const CFileBytes> FromMemory(std::vector<std::uint8_t> bytes);
    // The file at `path` (as written), opened through the file moniker; null with
    // `reason` set as LoadDataFile gives it ("cannot be opened", kNotARegularFile, "is
    // too large") when it cannot be opened or is larger than `maxBytes`.
    static std::shared_ptr<const CFileBytes> Open(const std::string& path, std::size_t maxBytes, std::string& reason);

protected:
    std::size_t size_ = 0;
};

// A window over a part of a file's bytes: Hold reads the part a reader asks for, keeping
// what it holds of it already, and Held points into it. Over bytes in memory the window
// is the whole of them and Hold reads nothing. Pointers that Held gives stay valid until
// the next Hold. A copy shares the file but starts with an empty window of its own, so
// that threads can each walk their part of one file.
class CFileWindow {
public:
    CFileWindow() = default;
    explicit CFileWindow(std::shared_ptr<const CFileBytes> file);
    CFileWindow(const CFileWindow& other);
    CFileWindow& operator=(const CFileWindow& other);
    CFileWindow(CFileWindow&&) noexcept = default;
    CFileWindow& operator=(CFileWindow&&) noexcept = default;

    // Drops the file and the window.
    void Reset();
    bool HasFile() const { return file_ != nullptr; }
    std::size_t Size() const { return file_ ? file_->Size() : 0; }

    // The `count` bytes at `offset` when the window holds all of them, else null.
    const std::uint8_t* Held(std::size_t offset, std::size_t count) const
    {
        if (offset < start_ || offset > end_ || count > end_ - offset)
            return nullptr;
        return data_ + (offset - start_);
    }
    // Makes the window the bytes [from, to) of the file, cut at its end (and where a read
    // stops short). Bytes of that part the window holds already are kept, not read again.
    void Hold(std::size_t from, std::size_t to);
    // Held, after a Hold of [offset, offset + max(count, readAhead)) when the window does
    // not hold them; null when the file does not hold them all.
    const std::uint8_t* Fetch(std::size_t offset, std::size_t count, std::size_t readAhead);
    // The part of the file the window holds.
    std::size_t Start() const { return start_; }
    std::size_t End() const { return end_; }
    // Copies bytes straight from the file, leaving the window as it is.
    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t count) const
    {
        return file_ ? file_->ReadAt(offset, out, count) : 0;
    }

private:
    std::shared_ptr<const CFileBytes> file_;
    std::unique_ptr<std::uint8_t[]> buffer_;  // the window read from a file (not in memory)
    std::size_t capacity_ = 0;
    const std::uint8_t* data_ = nullptr;  // the bytes of offset start_
    std::size_t start_ = 0, end_ = 0;
};
