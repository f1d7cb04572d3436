#include "readers/common/data_file.h"

#include "model/file_moniker.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

#include <sys/stat.h>

namespace {

template <class Buffer>
bool ReadStream(IStream& stream, std::size_t maxBytes, Buffer& bytes, std::string& reason)
{
    bytes.clear();
    auto fail = [&](const char* why) {
        bytes.clear();
        reason = why;
        return false;
    };
    // The size the system reports is read in one request, into room made once; what
    // arrives decides the length, so a file that changed meanwhile is read as it is.
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    if (SUCCEEDED(stream.Seek(zero, STREAM_SEEK_END, &end)) && SUCCEEDED(stream.Seek(zero, STREAM_SEEK_SET, nullptr))) {
        if (end.QuadPart > maxBytes)
            return fail("is too large");
        if (end.QuadPart > 0 && end.QuadPart < (std::uint64_t{1} << 31)) {
            bytes.resize(static_cast<std::size_t>(end.QuadPart));
            ULONG read = 0;
            if (FAILED(stream.Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
                return fail("cannot be read");
            bytes.resize(read);
        }
    }
    // Whatever follows is appended as it arrives.
    std::vector<char> chunk(65536);
    for (;;) {
        ULONG read = 0;
        if (FAILED(stream.Read(chunk.data(), static_cast<ULONG>(chunk.size()), &read)))
            return fail("cannot be read");
        if (read == 0)
            return true;
        if (read > maxBytes - bytes.size())
            return fail("is too large");
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
    }
}

// Why the file a moniker names could not be opened: a name that exists but is not a
// regular file (a pipe, a device, a folder) is told apart from one that cannot be opened.
std::string OpenFailure(IBindCtx* bindContext, IMoniker& moniker)
{
    OLECHAR* name = nullptr;
    if (FAILED(moniker.GetDisplayName(bindContext, nullptr, &name)) || name == nullptr)
        return "cannot be opened";
    const std::string path = WideToAnsi(name);
    CoTaskMemFree(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return kNotARegularFile;
    return "cannot be opened";
}

// Binds the file that `moniker` names to a stream, or says why it cannot be opened.
bool BindStream(IBindCtx* bindContext, IMoniker& moniker, ComPtr<IStream>& stream, std::string& reason)
{
    if (FAILED(moniker.BindToStorage(bindContext, nullptr, IID_IStream, stream.ReleaseAndGetVoidAddress())) ||
        !stream) {
        reason = OpenFailure(bindContext, moniker);
        return false;
    }
    return true;
}

// Binds the file at `path` through a file moniker of its own.
bool BindPath(const std::string& path, ComPtr<IStream>& stream, std::string& reason)
{
    const std::wstring wide = AnsiToWide(path);
    ComPtr<IMoniker> moniker;
    ComPtr<IBindCtx> bindContext;
    if (path.empty() || FAILED(MakeFileMoniker(nullptr, wide.c_str(), moniker.ReleaseAndGetAddressOf())) || !moniker ||
        FAILED(CreateBindCtx(0, bindContext.ReleaseAndGetAddressOf()))) {
        reason = "cannot be opened";
        return false;
    }
    return BindStream(bindContext.Get(), *moniker, stream, reason);
}

template <class Buffer>
bool LoadFromMoniker(IBindCtx* bindContext, IMoniker& moniker, std::size_t maxBytes, Buffer& bytes, std::string& reason)
{
    bytes.clear();
    ComPtr<IStream> stream;
    if (!BindStream(bindContext, moniker, stream, reason))
        return false;
    return ReadStream(*stream, maxBytes, bytes, reason);
}

template <class Buffer>
bool LoadFromPath(const std::string& path, std::size_t maxBytes, Buffer& bytes, std::string& reason)
{
    bytes.clear();
    ComPtr<IStream> stream;
    if (!BindPath(path, stream, reason))
        return false;
    return ReadStream(*stream, maxBytes, bytes, reason);
}

}  // namespace

bool OpenDataFileStream(const std::string& path, ComPtr<IStream>& stream, std::string& reason)
{
    return BindPath(path, stream, reason);
}

bool LoadDataFile(IBindCtx* bindContext, IMoniker& moniker, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                  std::string& reason)
{
    return LoadFromMoniker(bindContext, moniker, maxBytes, bytes, reason);
}

bool LoadDataFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    return LoadFromPath(path, maxBytes, bytes, reason);
}

bool LoadDataFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& reason)
{
    return LoadFromPath(path, maxBytes, bytes, reason);
}
