/*
 * Turns a path into a COM moniker, and the moniker into a read-only stream over a POSIX
 * descriptor. OpenFileStream builds the moniker through MakeFileMoniker and calls BindToStorage,
 * which creates a CFileStream, opens the file and hands out the reference taken by QueryInterface.
 * ResolveFilePath builds the same moniker but reads its name back instead of opening anything.
 * Moniker and stream each own a task-allocated copy of the path, so neither depends on the other's
 * lifetime. A stream has to be opened before Read or Seek can succeed.
 */
#include "model/file_moniker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "platform/com/bstr.h"

namespace {

// A task-allocated copy of a wide string (2 bytes a character in COM; wchar_t here),
// or null when it cannot be allocated.
OLECHAR* TaskCopy(const OLECHAR* s)
{
    // A null source is copied as an empty string, so a null result here means a failed allocation
    // and callers need test nothing else.
    return CoTaskMemDupString(s ? std::wstring_view(s) : std::wstring_view());
}

template <class T>
void ClearOut(T** p)
{
    if (p)
        *p = nullptr;
}

}  // namespace

// ---- CFileMoniker

CFileMoniker::~CFileMoniker()
{
    CoTaskMemFree(path);
}

bool CFileMoniker::SetPath(const OLECHAR* p)
{
    // The copy is made before the old path is freed: a failed allocation leaves the moniker as it
    // was, and p may even point at the current path.
    OLECHAR* copy = TaskCopy(p);
    if (!copy)
        return false;
    CoTaskMemFree(path);
    path = copy;
    return true;
}

HRESULT CFileMoniker::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IMoniker))
        return E_NOINTERFACE;
    *object = static_cast<IMoniker*>(this);
    // The reference added here belongs to the caller and is separate from the one a local ComPtr
    // drops on return.
    AddRef();
    return S_OK;
}

HRESULT CFileMoniker::GetClassID(CLSID*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::IsDirty()
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::Load(IStream*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::Save(IStream*, BOOL)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::GetSizeMax(ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::BindToObject(IBindCtx*, IMoniker*, REFIID, void**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::ComposeWith(IMoniker*, BOOL, IMoniker**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::Enum(BOOL, IUnknown**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::IsEqual(IMoniker*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::Hash(DWORD*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::IsRunning(IBindCtx*, IMoniker*, IMoniker*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::Inverse(IMoniker**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::CommonPrefixWith(IMoniker*, IMoniker**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::RelativePathTo(IMoniker*, IMoniker**)
{
    return E_NOTIMPL;
}
HRESULT CFileMoniker::ParseDisplayName(IBindCtx*, IMoniker*, const OLECHAR*, ULONG*, IMoniker**)
{
    return E_NOTIMPL;
}

HRESULT CFileMoniker::IsSystemMoniker(DWORD* kind)
{
    if (!kind)
        return E_POINTER;
    *kind = MKSYS_FILEMONIKER;
    return S_OK;
}

HRESULT CFileMoniker::GetDisplayName(IBindCtx*, IMoniker*, OLECHAR** name)
{
    if (!name)
        return E_POINTER;
    *name = TaskCopy(path);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFileMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IStream))
        return E_NOINTERFACE;
    // Keeps the stream alive while it is opened. The caller's reference is the one QueryInterface
    // adds at the end, so this one can go on every way out.
    ComPtr<CFileStream> stream(new (std::nothrow) CFileStream());
    if (!stream)
        return E_OUTOFMEMORY;
    const HRESULT hr = stream->Open(path, kFileModeRead | kFileShareDenyRead);
    if (FAILED(hr))
        return hr;  // the stream is destroyed with its last reference
    return stream->QueryInterface(IID_IStream, object);
}

// ---- CFileStream

CFileStream::~CFileStream()
{
    // Zero is a valid descriptor, hence the test against -1 and not for a non-zero value.
    if (fd >= 0)
        ::close(fd);
    CoTaskMemFree(path);
}

HRESULT CFileStream::Open(const OLECHAR* p, UINT)
{
    // Out of memory is found before anything changes, so the stream then stays on its former file.
    // After a later failure the new path is kept but fd is -1: Read and Seek report errors while
    // Stat still gives the name.
    OLECHAR* copy = TaskCopy(p);
    if (!copy)
        return E_OUTOFMEMORY;
    CoTaskMemFree(path);
    path = copy;
    if (fd >= 0) {
        ::close(fd);
        // Cleared at once, because the returns below would otherwise leave a closed number that
        // the destructor closes again.
        fd = -1;
    }
    // Sharing modes have no counterpart here; read access is all that is asked. The open
    // does not wait: a FIFO without a writer would otherwise block it for ever. Only a
    // regular file is a stream of data; pipes, devices and folders are refused.
    const std::string ansi = WideToAnsi(path);
    const int f = ::open(ansi.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f < 0)
        return E_FAIL;
    struct stat st {};
    // The check is made on the open descriptor and not on the path, so it describes the very file
    // that will be read.
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        return E_FAIL;
    }
    // The non-blocking flag served the open alone and is taken off again. A failure here is
    // ignored, since it makes no difference to reading a regular file.
    const int flags = ::fcntl(f, F_GETFL);
    if (flags >= 0)
        ::fcntl(f, F_SETFL, flags & ~O_NONBLOCK);
    fd = f;
    return S_OK;
}

HRESULT CFileStream::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IStream))
        return E_NOINTERFACE;
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
}

HRESULT CFileStream::Read(void* buffer, ULONG count, ULONG* read)
{
    if (!buffer || !read)
        return STG_E_INVALIDPOINTER;
    *read = 0;
    if (fd < 0)
        return STG_E_READFAULT;
    auto* out = static_cast<char*>(buffer);
    ULONG total = 0;
    // A single read may deliver less than was asked. For a count of 100 and a first result of 60,
    // the next turn asks for 40 bytes at offset 60.
    while (total < count) {
        const ssize_t n = ::read(fd, out + total, count - total);
        if (n < 0) {
            // An interrupted call has transferred nothing, so it is repeated with total unchanged.
            // Other errors still report the bytes already placed in the buffer.
            if (errno == EINTR)
                continue;
            *read = total;
            return STG_E_READFAULT;
        }
        if (n == 0)
            break;
        total += static_cast<ULONG>(n);
    }
    *read = total;
    return S_OK;
}

HRESULT CFileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    int whence = 0;
    switch (origin) {
    case STREAM_SEEK_SET: whence = SEEK_SET; break;
    case STREAM_SEEK_CUR: whence = SEEK_CUR; break;
    case STREAM_SEEK_END: whence = SEEK_END; break;
    default: return STG_E_INVALIDFUNCTION;
    }
    if (fd < 0)
        return STG_E_SEEKERROR;
    // A position past the end is accepted, and a Read there returns S_OK with no bytes. A failed
    // seek leaves the position where it was.
    const off_t pos = ::lseek(fd, static_cast<off_t>(move.QuadPart), whence);
    if (pos < 0)
        return STG_E_SEEKERROR;
    if (newPosition)
        newPosition->QuadPart = static_cast<std::uint64_t>(pos);
    return S_OK;
}

HRESULT CFileStream::Stat(STATSTG* stat, DWORD flag)
{
    // Tested before the pointer, so a caller that wants no name may pass null.
    if (flag == STATFLAG_NONAME)
        return S_OK;
    if (!stat)
        return STG_E_INVALIDPOINTER;
    if (!path)
        return E_FAIL;
    // The caller owns this copy and releases it with CoTaskMemFree.
    stat->pwcsName = TaskCopy(path);
    return stat->pwcsName ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

HRESULT CFileStream::Write(const void*, ULONG, ULONG*)
{
    return E_NOTIMPL;
}
HRESULT CFileStream::SetSize(ULARGE_INTEGER)
{
    return E_NOTIMPL;
}
HRESULT CFileStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}
HRESULT CFileStream::Commit(DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFileStream::Revert()
{
    return E_NOTIMPL;
}
HRESULT CFileStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFileStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFileStream::Clone(IStream** clone)
{
    ClearOut(clone);
    return E_NOTIMPL;
}

// ---- free functions

HRESULT MakeFileMoniker(IBindCtx*, const OLECHAR* path, IMoniker** moniker)
{
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    CFileMoniker* m = new (std::nothrow) CFileMoniker();
    if (!m)
        return E_OUTOFMEMORY;
    ComPtr<CFileMoniker> hold(m);  // destroys the object on failure
    if (!m->SetPath(path))
        return E_OUTOFMEMORY;
    // QueryInterface stores an IMoniker pointer for this identifier, which is what makes the cast
    // of the out parameter fit. It adds the caller's reference before hold gives up its own.
    return m->QueryInterface(IID_IMoniker, reinterpret_cast<void**>(moniker));
}

HRESULT ResolveFilePath(const std::string& path, std::string& resolved)
{
    const std::wstring wide = AnsiToWide(path);
    ComPtr<IMoniker> moniker;
    HRESULT hr = MakeFileMoniker(nullptr, wide.c_str(), moniker.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    DWORD kind = MKSYS_NONE;
    hr = moniker->IsSystemMoniker(&kind);
    if (FAILED(hr))
        return hr;
    // S_FALSE counts as success for FAILED, so it needs its own test.
    if (hr == S_FALSE || kind != MKSYS_FILEMONIKER)
        return E_FAIL;
    ComPtr<IBindCtx> bindCtx;
    hr = CreateBindCtx(0, bindCtx.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    OLECHAR* name = nullptr;
    hr = moniker->GetDisplayName(bindCtx.Get(), nullptr, &name);
    if (FAILED(hr))
        return hr;
    // The output is assigned after the last call that can return an error, so a failed resolve
    // leaves the caller's string untouched. The name is task memory owned here and is freed once
    // converted.
    resolved = WideToAnsi(name);
    CoTaskMemFree(name);
    return S_OK;
}

HRESULT OpenFileStream(const std::string& path, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    const std::wstring wide = AnsiToWide(path);
    ComPtr<IMoniker> moniker;
    const HRESULT hr = MakeFileMoniker(nullptr, wide.c_str(), moniker.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    // The moniker is released on return. The stream goes on without it, having its own path and
    // descriptor.
    return moniker->BindToStorage(nullptr, nullptr, IID_IStream, reinterpret_cast<void**>(stream));
}
