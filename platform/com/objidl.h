// The COM storage interfaces through which files are opened: IStream, IMoniker (with
// IPersist and IPersistStream), IBindCtx, and the task allocator (IMalloc,
// CoTaskMemAlloc, CoTaskMemFree) that hands strings across these interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/com/unknown.h"

struct LARGE_INTEGER {
    std::int64_t QuadPart = 0;
    DWORD LowPart() const { return static_cast<DWORD>(static_cast<std::uint64_t>(QuadPart)); }
    LONG HighPart() const { return static_cast<LONG>(QuadPart >> 32); }
};
struct ULARGE_INTEGER {
    std::uint64_t QuadPart = 0;
    DWORD LowPart() const { return static_cast<DWORD>(QuadPart); }
    DWORD HighPart() const { return static_cast<DWORD>(QuadPart >> 32); }
};
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGTY_STREAM = 2;

inline constexpr DWORD MKSYS_NONE = 0;
inline constexpr DWORD MKSYS_GENERICCOMPOSITE = 1;
inline constexpr DWORD MKSYS_FILEMONIKER = 2;

struct STATSTG {
    OLECHAR* pwcsName = nullptr;  // task-allocator string, freed by the caller
    DWORD type = 0;
    ULARGE_INTEGER cbSize;
    FILETIME mtime, ctime, atime;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    CLSID clsid;
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};

// Task allocator: plain heap blocks that any side of an interface may free.
void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);  // null is allowed
// A task-allocator copy of text with its terminating NUL; null when allocation fails.
OLECHAR* CoTaskMemDupString(std::wstring_view text);

inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IMalloc : public IUnknown {
public:
    static constexpr IID kIid = IID_IMalloc;
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* Realloc(void* block, std::size_t size) = 0;
    virtual void Free(void* block) = 0;
    // Size of a block, or (size_t)-1 when it is not known.
    virtual std::size_t GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;
};

// The task allocator as an IMalloc (the context argument must be 1, else E_INVALIDARG).
HRESULT CoGetMalloc(DWORD memContext, IMalloc** malloc);

inline constexpr IID IID_IBindCtx{0x0000000E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The bind context: carries nothing here; monikers accept and ignore it.
class IBindCtx : public IUnknown {
public:
    static constexpr IID kIid = IID_IBindCtx;
};

// A new bind context (reserved must be 0, else E_INVALIDARG).
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** bindCtx);

inline constexpr IID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class ISequentialStream : public IUnknown {
public:
    static constexpr IID kIid = IID_ISequentialStream;
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

class IStream : public ISequentialStream {
public:
    static constexpr IID kIid = IID_IStream;
    using InterfaceBase = ISequentialStream;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** clone) = 0;
};

inline constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistStream{0x00000109, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMoniker{0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IPersist : public IUnknown {
public:
    static constexpr IID kIid = IID_IPersist;
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

class IPersistStream : public IPersist {
public:
    static constexpr IID kIid = IID_IPersistStream;
    using InterfaceBase = IPersist;
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

class IMoniker : public IPersistStream {
public:
    static constexpr IID kIid = IID_IMoniker;
    using InterfaceBase = IPersistStream;
    virtual HRESULT BindToObject(IBindCtx* bc, IMoniker* left, REFIID iid, void** object) = 0;
    virtual HRESULT BindToStorage(IBindCtx* bc, IMoniker* left, REFIID iid, void** object) = 0;
    virtual HRESULT Reduce(IBindCtx* bc, DWORD howFar, IMoniker** toLeft, IMoniker** reduced) = 0;
    virtual HRESULT ComposeWith(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) = 0;
    // The enumerator of the parts (an IEnumMoniker in COM).
    virtual HRESULT Enum(BOOL forward, IUnknown** enumMoniker) = 0;
    virtual HRESULT IsEqual(IMoniker* other) = 0;
    virtual HRESULT Hash(DWORD* hash) = 0;
    virtual HRESULT IsRunning(IBindCtx* bc, IMoniker* left, IMoniker* newlyRunning) = 0;
    virtual HRESULT GetTimeOfLastChange(IBindCtx* bc, IMoniker* left, FILETIME* time) = 0;
    virtual HRESULT Inverse(IMoniker** inverse) = 0;
    virtual HRESULT CommonPrefixWith(IMoniker* other, IMoniker** prefix) = 0;
    virtual HRESULT RelativePathTo(IMoniker* other, IMoniker** relative) = 0;
    // *name receives a task-allocator string that the caller frees with CoTaskMemFree.
    virtual HRESULT GetDisplayName(IBindCtx* bc, IMoniker* left, OLECHAR** name) = 0;
    virtual HRESULT ParseDisplayName(IBindCtx* bc, IMoniker* left, const OLECHAR* name, ULONG* eaten,
                                     IMoniker** out) = 0;
    virtual HRESULT IsSystemMoniker(DWORD* kind) = 0;
};
