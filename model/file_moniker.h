// The file moniker through which readers open files by path, and the read-only stream
// that binding it produces. Only the operations the readers use do anything; every
// other method of the interfaces returns E_NOTIMPL, and no exception leaves them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com_types.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/objidl.h"
#include "platform/com/unknown.h"

// File open flags of the stream: read access with the share-deny-read mode.
inline constexpr UINT kFileModeRead = 0x0000;
inline constexpr UINT kFileShareDenyRead = 0x0030;

// A moniker naming a file by its path.
class CFileMoniker final : public CComObject<IMoniker> {
public:
    CFileMoniker() = default;

    // Copies the path; false when it cannot be allocated.
    bool SetPath(const OLECHAR* path);

    // IID_IUnknown and IID_IMoniker only.
    HRESULT QueryInterface(REFIID iid, void** object) override;

    HRESULT GetClassID(CLSID* classId) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT BindToObject(IBindCtx* bc, IMoniker* left, REFIID iid, void** object) override;
    // Only IID_IStream: a read-only CFileStream over the file, or the error of opening it.
    HRESULT BindToStorage(IBindCtx* bc, IMoniker* left, REFIID iid, void** object) override;
    HRESULT Reduce(IBindCtx* bc, DWORD howFar, IMoniker** toLeft, IMoniker** reduced) override;
    HRESULT ComposeWith(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) override;
    HRESULT Enum(BOOL forward, IUnknown** enumMoniker) override;
    HRESULT IsEqual(IMoniker* other) override;
    HRESULT Hash(DWORD* hash) override;
    HRESULT IsRunning(IBindCtx* bc, IMoniker* left, IMoniker* newlyRunning) override;
    HRESULT GetTimeOfLastChange(IBindCtx* bc, IMoniker* left, FILETIME* time) override;
    HRESULT Inverse(IMoniker** inverse) override;
    HRESULT CommonPrefixWith(IMoniker* other, IMoniker** prefix) override;
    HRESULT RelativePathTo(IMoniker* other, IMoniker** relative) override;
    HRESULT GetDisplayName(IBindCtx* bc, IMoniker* left, OLECHAR** name) override;
    HRESULT ParseDisplayName(IBindCtx* bc, IMoniker* left, const OLECHAR* name, ULONG* eaten, IMoniker** out) override;
    // Stores MKSYS_FILEMONIKER.
    HRESULT IsSystemMoniker(DWORD* kind) override;

private:
    ~CFileMoniker() override;
    OLECHAR* path = nullptr;  // task-allocated
};

// A read-only stream over one open file.
class CFileStream final : public CComObject<IStream> {
public:
    CFileStream() = default;

    // Copies the path and opens the file for reading. E_OUTOFMEMORY if the copy fails;
    // E_FAIL if the file cannot be opened (missing, unreadable or not a regular file).
    HRESULT Open(const OLECHAR* path, UINT flags);

    // IID_IUnknown and IID_IStream only.
    HRESULT QueryInterface(REFIID iid, void** object) override;

    // STG_E_INVALIDPOINTER for a null buffer or count pointer; S_OK with fewer bytes
    // (or none) at the end of the file; STG_E_READFAULT on a read error.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
    // STG_E_INVALIDFUNCTION for an origin other than 0, 1, 2; STG_E_SEEKERROR for a
    // position before the start or on a stream without a file.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER size) override;
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    // Fills only the name. STATFLAG_NONAME: S_OK without filling anything.
    HRESULT Stat(STATSTG* stat, DWORD flag) override;
    HRESULT Clone(IStream** clone) override;

private:
    ~CFileStream() override;
    OLECHAR* path = nullptr;  // task-allocated
    int fd = -1;              // the open file, or -1
};

// Creates a file moniker for path and returns it through QueryInterface for IMoniker;
// E_OUTOFMEMORY when the path cannot be copied. The first argument is ignored.
HRESULT MakeFileMoniker(IBindCtx* ignored, const OLECHAR* path, IMoniker** moniker);

// The sequence a reader uses to resolve its path: wraps path in a file moniker, checks
// that it is a file moniker and reads back its display name into resolved. Returns
// S_OK or the failing call's error (E_FAIL when the moniker is not a file moniker).
HRESULT ResolveFilePath(const std::string& path, std::string& resolved);

// Binds path to a read-only stream: S_OK with *stream holding a reference, or the
// error of the open with *stream null.
HRESULT OpenFileStream(const std::string& path, IStream** stream);
