/*
 * Serves ranges of a file's bytes from a memory buffer or a stream, and keeps a movable window
 * over them. Fetch answers from the window when it can, else calls Hold, which moves the bytes it
 * can reuse and reads the rest through ReadAt. Over bytes in memory the window points into the
 * source's own buffer. The stream source locks its reads, but a window has no lock, so threads
 * need one each.
 */
#include "readers/common/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/com/unknown.h"
#include "readers/common/data_file.h"

CFileBytes::~CFileBytes() = default;

namespace {

class CMemoryBytes final : public CFileBytes {
public:
    explicit CMemoryBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { size_ = bytes_.size(); }

    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t count) const override
    {
        if (offset >= size_)
            return 0;
        const std::size_t n = std::min(count, size_ - offset);
        std::memcpy(out, bytes_.data() + offset, n);
        return n;
    }
    const std::uint8_t* InMemory() const override { return bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A file read through its stream. The stream has one position, so a read (seek, then
// read) holds a lock: threads that each walk a part of the file read one at a time, in
// pieces large enough that the lock is seldom waited for.
class CStreamBytes final : public CFileBytes {
public:
    CStreamBytes(ComPtr<IStream> stream, std::size_t size) : stream_(std::move(stream)) { size_ = size; }

    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t count) const override
    {
        if (offset >= size_)
            return 0;
        count = std::min(count, size_ - offset);
        const std::lock_guard<std::mutex> lock(lock_);
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<decltype(to.QuadPart)>(offset);
        if (FAILED(stream_->Seek(to, STREAM_SEEK_SET, nullptr)))
            return 0;
        std::size_t copied = 0;
        while (copied < count) {
            // ULONG has 32 bits, so a request goes out in pieces of at most 1 GiB: 2.5 GiB is read
            // as 1, 1 and 0.5.
            const ULONG want = static_cast<ULONG>(std::min<std::size_t>(count - copied, std::size_t{1} << 30));
            ULONG read = 0;
            const bool failed = FAILED(stream_->Read(out + copied, want, &read));
            // Bytes delivered by a read that then fails still count, so this comes before the
            // test.
            copied += read;
            if (failed || read == 0)
                break;
        }
        return copied;
    }

private:
    ComPtr<IStream> stream_;
    mutable std::mutex lock_;
};

}  // namespace

std::shared_ptr<const CFileBytes> CFileBytes::FromMemory(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const CMemoryBytes>(std::move(bytes));
}

std::shared_ptr<const CFileBytes> CFileBytes::Open(const std::string& path, std::size_t maxBytes, std::string& reason)
{
    ComPtr<IStream> stream;
    if (!OpenDataFileStream(path, stream, reason))
        return nullptr;
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // The position stays at the end, which does no harm because ReadAt seeks before it reads.
    if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end))) {
        reason = "cannot be read";
        return nullptr;
    }
    if (end.QuadPart > maxBytes) {
        reason = "is too large";
        return nullptr;
    }
    return std::make_shared<const CStreamBytes>(std::move(stream), static_cast<std::size_t>(end.QuadPart));
}

CFileWindow::CFileWindow(std::shared_ptr<const CFileBytes> file) : file_(std::move(file))
{
    if (file_ && file_->InMemory()) {
        data_ = file_->InMemory();
        end_ = file_->Size();
    }
}

// Only the file is passed on: data_ may point into the other window's buffer, which that window
// alone owns.
CFileWindow::CFileWindow(const CFileWindow& other) : CFileWindow(other.file_) {}

CFileWindow& CFileWindow::operator=(const CFileWindow& other)
{
    if (this != &other)
        *this = CFileWindow(other.file_);
    return *this;
}

void CFileWindow::Reset()
{
    *this = CFileWindow();
}

void CFileWindow::Hold(std::size_t from, std::size_t to)
{
    if (!file_ || file_->InMemory())
        return;
    to = std::min(to, file_->Size());
    // An empty part leaves an empty window at from, but the buffer and its capacity stay for the
    // next Hold.
    if (from >= to) {
        start_ = end_ = from;
        return;
    }
    if (from >= start_ && to <= end_)
        return;
    const std::size_t want = to - from;
    std::unique_ptr<std::uint8_t[]> fresh;
    std::uint8_t* target = buffer_.get();
    if (want > capacity_) {
        // Room for the part, not zero-filled: every byte the window holds is read into it.
        fresh.reset(new std::uint8_t[want]);
        target = fresh.get();
    }
    // The bytes held already that the part keeps move to their place in it (down, or
    // into the new room); the rest is read around them.
    std::size_t keptFrom = from, keptTo = from;
    // With [100, 200) held and [150, 300) asked for, bytes 150 to 200 move to the front and 100
    // bytes are read after them. Asking for [50, 150) instead moves 100 to 150 up by 50 and reads
    // 50 bytes on either side as needed: here only before. Source and target can overlap in one
    // buffer, hence memmove.
    if (start_ < end_ && start_ < to && from < end_) {
        keptFrom = std::max(from, start_);
        keptTo = std::min(to, end_);
        std::memmove(target + (keptFrom - from), data_ + (keptFrom - start_), keptTo - keptFrom);
    }
    // Replacing buffer_ frees the old room, so it must follow the move out of it.
    if (fresh) {
        buffer_ = std::move(fresh);
        capacity_ = want;
    }
    data_ = buffer_.get();
    start_ = from;
    const std::size_t before = keptFrom - from;
    // A short read here would leave a gap before the kept bytes, so the window becomes empty
    // instead.
    if (file_->ReadAt(from, target, before) != before) {
        end_ = from;
        return;
    }
    end_ = keptTo;
    // Only bytes that arrived extend the window, so Held refuses the rest.
    end_ += file_->ReadAt(keptTo, target + (keptTo - from), to - keptTo);
}

const std::uint8_t* CFileWindow::Fetch(std::size_t offset, std::size_t count, std::size_t readAhead)
{
    if (const std::uint8_t* held = Held(offset, count))
        return held;
    if (!file_ || offset > file_->Size() || count > file_->Size() - offset)
        return nullptr;
    const std::size_t span = std::max(count, readAhead);
    // If offset + span would overflow, the window runs to the end of the file.
    Hold(offset, span > std::numeric_limits<std::size_t>::max() - offset ? file_->Size() : offset + span);
    return Held(offset, count);
}
