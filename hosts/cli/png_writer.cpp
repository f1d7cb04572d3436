#include "hosts/cli/png_writer.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/parallel.h"

namespace tintara::cli {

namespace {

// libpng's compression buffer (PNG_ZBUF_SIZE): an IDAT chunk is written each time it fills.
constexpr std::size_t kIdatBytes = 8192;
// Up to this many bytes of filtered image libpng narrows the zlib window (and rewrites the
// stream's header to match); such small pictures are left to Qt.
constexpr std::size_t kNarrowWindowBytes = 16384;
// Rows filtered by one task: blocks are filtered on the worker threads while zlib takes
// the finished ones in turn.
constexpr int kBlockRows = 64;
constexpr int kBytesPerPixel = 3;

void Put32(unsigned char* out, std::uint32_t v)
{
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

class ChunkWriter {
public:
    explicit ChunkWriter(QIODevice& device) : device_(device) {}

    void Bytes(const void* data, std::size_t size)
    {
        if (ok_ && size > 0)
            ok_ = device_.write(static_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
    }

    void Chunk(const char (&type)[5], const unsigned char* data, std::size_t size)
    {
        unsigned char head[8];
        Put32(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0L, head + 4, 4);
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        unsigned char tail[4];
        Put32(tail, static_cast<std::uint32_t>(crc));
        Bytes(head, sizeof head);
        Bytes(data, size);
        Bytes(tail, sizeof tail);
    }

    bool Ok() const { return ok_; }

private:
    QIODevice& device_;
    bool ok_ = true;
};

// The RGB bytes of row y of an RGB32 image.
void RgbRow(const QImage& image, int y, unsigned char* out)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int width = image.width();
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        out[0] = static_cast<unsigned char>(qRed(p));
        out[1] = static_cast<unsigned char>(qGreen(p));
        out[2] = static_cast<unsigned char>(qBlue(p));
        out += kBytesPerPixel;
    }
}

// A filtered byte's weight in libpng's choice: its distance from zero read as signed.
inline std::size_t Weight(unsigned v)
{
    return v < 128 ? v : 256 - v;
}

// The bytes of one filter over a row (raw) and the row before it (prior, zeros for the
// first), written to out while their weight stays at most limit; returns the weight
// (beyond limit when it stopped early). predict(a, b, c) takes the byte to the left, the
// one above and the one above the left (zero beyond the left edge).
template <class Predict>
std::size_t FilterInto(const unsigned char* raw, const unsigned char* prior, std::size_t n, unsigned char* out,
                       std::size_t limit, Predict predict)
{
    std::size_t sum = 0;
    const std::size_t edge = std::min<std::size_t>(n, kBytesPerPixel);
    for (std::size_t i = 0; i < edge; ++i) {
        const unsigned v = static_cast<unsigned char>(raw[i] - predict(0u, prior[i], 0u));
        out[i] = static_cast<unsigned char>(v);
        sum += Weight(v);
    }
    // The weight is compared with the limit after each run of bytes: a filter stopped
    // early has a weight beyond the limit either way, and is not chosen.
    constexpr std::size_t kRun = 32;
    for (std::size_t i = edge; i < n && sum <= limit;) {
        const std::size_t end = std::min(n, i + kRun);
        for (; i < end; ++i) {
            const unsigned v = static_cast<unsigned char>(
                raw[i] - predict(raw[i - kBytesPerPixel], prior[i], prior[i - kBytesPerPixel]));
            out[i] = static_cast<unsigned char>(v);
            sum += Weight(v);
        }
    }
    return sum;
}

unsigned Paeth(unsigned a, unsigned b, unsigned c)
{
    const int p = static_cast<int>(b) - static_cast<int>(c);
    const int q = static_cast<int>(a) - static_cast<int>(c);
    const int pa = p < 0 ? -p : p;
    const int pb = q < 0 ? -q : q;
    const int pc = p + q < 0 ? -(p + q) : p + q;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The filter byte and filtered bytes of a row (out: n + 1 bytes) as libpng chooses them;
// trial holds n bytes of scratch.
void FilterRow(const unsigned char* raw, const unsigned char* prior, std::size_t n, unsigned char* out,
               unsigned char* trial)
{
    std::size_t best = 0;
    for (std::size_t i = 0; i < n; ++i)
        best += Weight(raw[i]);
    out[0] = 0;
    std::memcpy(out + 1, raw, n);
    // A filter is taken only when its weight is below the best so far, so none can follow
    // a weight of zero.
    auto consider = [&](unsigned char type, std::size_t sum) {
        if (sum < best) {
            best = sum;
            out[0] = type;
            std::memcpy(out + 1, trial, n);
        }
    };
    if (best > 0)
        consider(1, FilterInto(raw, prior, n, trial, best, [](unsigned a, unsigned, unsigned) { return a; }));
    if (best > 0)
        consider(2, FilterInto(raw, prior, n, trial, best, [](unsigned, unsigned b, unsigned) { return b; }));
    if (best > 0)
        consider(3,
                 FilterInto(raw, prior, n, trial, best, [](unsigned a, unsigned b, unsigned) { return (a + b) / 2; }));
    if (best > 0)
        consider(4, FilterInto(raw, prior, n, trial, best, Paeth));
}

// Rows [from, to) filtered into out (rowBytes + 1 each).
void FilterRows(const QImage& image, int from, int to, std::size_t rowBytes, unsigned char* out)
{
    std::vector<unsigned char> prior(rowBytes, 0), raw(rowBytes), trial(rowBytes);
    if (from > 0)
        RgbRow(image, from - 1, prior.data());
    for (int y = from; y < to; ++y) {
        RgbRow(image, y, raw.data());
        FilterRow(raw.data(), prior.data(), rowBytes, out + static_cast<std::size_t>(y - from) * (rowBytes + 1),
                  trial.data());
        prior.swap(raw);
    }
}

// The filtered rows of an image, a block of rows at a time: filtered on the worker
// threads in order while the caller takes the finished blocks in turn.
class FilteredRows {
public:
    FilteredRows(const QImage& image, int from, int to, std::size_t rowBytes)
        : image_(image),
          from_(from),
          to_(to),
          rowBytes_(rowBytes),
          blocks_(static_cast<std::size_t>((to - from + kBlockRows - 1) / kBlockRows)),
          rows_(static_cast<std::size_t>(to - from) * (rowBytes + 1)),
          done_(blocks_)
    {
        const unsigned threads = WorkerCount();
        if (threads < 2 || blocks_ < 2) {
            FilterRows(image_, from_, to_, rowBytes_, rows_.data());
            for (std::atomic<bool>& d : done_)
                d = true;
            return;
        }
        producer_ = std::thread([this, threads] {
            ParallelFor(blocks_, threads, [this](std::size_t b) {
                const int first = from_ + static_cast<int>(b) * kBlockRows;
                FilterRows(image_, first, std::min(to_, first + kBlockRows), rowBytes_, Row(first));
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    done_[b] = true;
                }
                ready_.notify_all();
            });
        });
    }
    ~FilteredRows()
    {
        if (producer_.joinable())
            producer_.join();
    }
    FilteredRows(const FilteredRows&) = delete;
    FilteredRows& operator=(const FilteredRows&) = delete;

    // Filter byte and bytes of row y, waiting until its block is filtered.
    const unsigned char* Get(int y)
    {
        const auto b = static_cast<std::size_t>((y - from_) / kBlockRows);
        if (!done_[b]) {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return done_[b].load(); });
        }
        return Row(y);
    }

private:
    unsigned char* Row(int y) { return rows_.data() + static_cast<std::size_t>(y - from_) * (rowBytes_ + 1); }

    const QImage& image_;
    const int from_, to_;
    const std::size_t rowBytes_;
    const std::size_t blocks_;
    std::vector<unsigned char> rows_;
    std::vector<std::atomic<bool>> done_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::thread producer_;
};

bool Writable(const QImage& image, int quality)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * kBytesPerPixel;
    return image.format() == QImage::Format_RGB32 && quality >= 0 && quality <= 100 && image.textKeys().isEmpty() &&
           image.offset().isNull() && !image.colorSpace().isValid() && image.width() > 0 && image.height() > 0 &&
           (rowBytes + 1) * static_cast<std::size_t>(image.height()) > kNarrowWindowBytes;
}

}  // namespace

bool WritePng(const QImage& image, int quality, QIODevice& device)
{
    if (!Writable(image, quality))
        return image.save(&device, "PNG", quality);

    ChunkWriter out(device);
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.Bytes(kSignature, sizeof kSignature);
    unsigned char header[13];
    Put32(header, static_cast<std::uint32_t>(image.width()));
    Put32(header + 4, static_cast<std::uint32_t>(image.height()));
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    out.Chunk("IHDR", header, sizeof header);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        unsigned char phys[9];
        Put32(phys, static_cast<std::uint32_t>(image.dotsPerMeterX()));
        Put32(phys + 4, static_cast<std::uint32_t>(image.dotsPerMeterY()));
        phys[8] = 1;  // per metre
        out.Chunk("pHYs", phys, sizeof phys);
    }

    // Qt maps the quality 0..100 onto zlib's levels 9..0.
    const int level = (100 - quality) * 9 / 91;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
        return false;
    std::vector<unsigned char> idat(kIdatBytes);
    z.next_out = idat.data();
    z.avail_out = static_cast<uInt>(idat.size());
    bool failed = false;
    // One deflate call as libpng makes it, with an IDAT chunk each time the buffer fills.
    auto deflateSome = [&](int flush) {
        const int ret = deflate(&z, flush);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
            failed = true;
        if (z.avail_out == 0) {
            out.Chunk("IDAT", idat.data(), idat.size());
            z.next_out = idat.data();
            z.avail_out = static_cast<uInt>(idat.size());
        }
        return ret;
    };

    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * kBytesPerPixel;
    const int height = image.height();
    // At most about 64 MB of filtered rows are held at once.
    const int segment = static_cast<int>(std::max<std::size_t>(kBlockRows, (std::size_t{64} << 20) / (rowBytes + 1)));
    for (int from = 0; from < height && !failed && out.Ok(); from += segment) {
        const int to = std::min(height, from + segment);
        FilteredRows rows(image, from, to, rowBytes);
        for (int y = from; y < to && !failed; ++y) {
            z.next_in = const_cast<unsigned char*>(rows.Get(y));
            z.avail_in = static_cast<uInt>(rowBytes + 1);
            while (z.avail_in > 0 && !failed)
                deflateSome(Z_NO_FLUSH);
        }
    }
    while (!failed) {
        if (deflateSome(Z_FINISH) == Z_STREAM_END) {
            if (z.avail_out < idat.size())
                out.Chunk("IDAT", idat.data(), idat.size() - z.avail_out);
            break;
        }
    }
    deflateEnd(&z);
    out.Chunk("IEND", nullptr, 0);
    return !failed && out.Ok();
}

}  // namespace tintara::cli
