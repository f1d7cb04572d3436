/*
 * Supplies the task allocator on top of the C heap, and bind contexts that carry no state. The
 * CoTaskMem functions and the IMalloc object reach the same malloc and free, so a block obtained
 * through one may be released through the other.
 */
#include "platform/com/objidl.h"

#include <cstdlib>
#include <cstring>

void* CoTaskMemAlloc(std::size_t size)
{
    // malloc(0) may return null, which a caller would take for lack of memory.
    return std::malloc(size == 0 ? 1 : size);
}

void* CoTaskMemRealloc(void* block, std::size_t size)
{
    // A size of 0 shrinks the block to one byte instead of freeing it. On failure the result is
    // null and the old block still belongs to the caller.
    return std::realloc(block, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

OLECHAR* CoTaskMemDupString(std::wstring_view text)
{
    auto* p = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (p == nullptr)
        return nullptr;
    // An empty view may have a null data pointer, which memcpy must not be given.
    if (!text.empty())
        std::memcpy(p, text.data(), text.size() * sizeof(OLECHAR));
    p[text.size()] = 0;
    return p;
}

namespace {
// The task allocator: one object for the process, never deleted.
class CTaskMalloc final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IMalloc)
            return E_NOINTERFACE;
        *object = static_cast<IMalloc*>(this);
        return S_OK;
    }
    // The object is static, so nothing is counted and Release never destroys it; the results are
    // fixed.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(std::size_t size) override { return CoTaskMemAlloc(size); }
    void* Realloc(void* block, std::size_t size) override { return CoTaskMemRealloc(block, size); }
    void Free(void* block) override { CoTaskMemFree(block); }
    std::size_t GetSize(void*) override { return static_cast<std::size_t>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

class CBindCtx final : public CComObject<IBindCtx> {};
}  // namespace

HRESULT CoGetMalloc(DWORD memContext, IMalloc** malloc)
{
    if (malloc == nullptr)
        return E_POINTER;
    *malloc = nullptr;
    if (memContext != 1)
        return E_INVALIDARG;
    static CTaskMalloc taskMalloc;
    *malloc = &taskMalloc;
    return S_OK;
}

HRESULT CreateBindCtx(DWORD reserved, IBindCtx** bindCtx)
{
    if (bindCtx == nullptr)
        return E_POINTER;
    *bindCtx = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *bindCtx = MakeCom<CBindCtx>().Detach();
    return S_OK;
}
