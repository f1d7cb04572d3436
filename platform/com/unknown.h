// Intrusive reference counting in the manner of COM: the IUnknown base of every
// interface, an implementation template that supplies AddRef, Release and
// QueryInterface for a list of interfaces, and the ComPtr smart pointer.
//
// Every interface names its identifier as `static constexpr IID kIid` and, when it
// derives from another interface than IUnknown, that base as `using InterfaceBase`;
// QueryInterface then answers for the interface and all its bases.
#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/com/com_types.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
    static constexpr IID kIid = IID_IUnknown;

    // Stores the interface asked for in *object with a new reference and returns S_OK,
    // or stores null and returns E_NOINTERFACE; E_POINTER when object is null.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Returns the new count.
    virtual ULONG AddRef() = 0;
    // Returns the new count; at 0 the object deletes itself.
    virtual ULONG Release() = 0;

protected:
    IUnknown() = default;
    IUnknown(const IUnknown&) = default;
    IUnknown& operator=(const IUnknown&) = default;
    virtual ~IUnknown() = default;
};

// The identifier of an interface type.
template <class I>
constexpr const IID& IidOf()
{
    return I::kIid;
}

namespace com_detail {
template <class I>
constexpr bool InterfaceMatches(REFIID iid)
{
    if (iid == I::kIid)
        return true;
    if constexpr (requires { typename I::InterfaceBase; })
        return InterfaceMatches<typename I::InterfaceBase>(iid);
    else
        return false;
}

template <class First, class... Rest>
struct FirstOf {
    using type = First;
};
}  // namespace com_detail

// Implements IUnknown for a class deriving from the given interfaces. The count starts
// at 0: the creator takes the first reference (ComPtr, MakeCom or QueryInterface).
// Derived classes may extend QueryInterface and fall back to this one.
//
//     class CThing : public CComObject<IDispatch> { ... };
//     ComPtr<CThing> thing = MakeCom<CThing>(args...);
template <class... Interfaces>
class CComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);
    using Primary = typename com_detail::FirstOf<Interfaces...>::type;

public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<Primary*>(this));
        } else {
            (void)((com_detail::InterfaceMatches<Interfaces>(iid) ? (*object = static_cast<Interfaces*>(this), true)
                                                                  : false) ||
                   ...);
        }
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refCount; }
    ULONG Release() override
    {
        const ULONG count = --refCount;
        if (count == 0)
            delete this;
        return count;
    }

    ULONG RefCount() const { return refCount; }

protected:
    CComObject() = default;
    ~CComObject() override = default;

private:
    ULONG refCount = 0;  // references held; the object deletes itself when it drops to 0
};

// A reference-holding pointer to a COM object (an interface or an implementing class).
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) noexcept : ptr(p)
    {
        if (ptr)
            ptr->AddRef();
    }
    ComPtr(const ComPtr& o) noexcept : ComPtr(o.ptr) {}
    ComPtr(ComPtr&& o) noexcept : ptr(std::exchange(o.ptr, nullptr)) {}
    template <class U>
    requires std::convertible_to<U*, T*> ComPtr(const ComPtr<U>& o)
    noexcept : ComPtr(static_cast<T*>(o.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& o) noexcept
    {
        ComPtr(o).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        ComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    // Wraps p without adding a reference (p's reference passes to the ComPtr).
    static ComPtr Adopt(T* p) noexcept
    {
        ComPtr r;
        r.ptr = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* Detach() noexcept { return std::exchange(ptr, nullptr); }
    void Reset() noexcept
    {
        if (T* p = std::exchange(ptr, nullptr))
            p->Release();
    }
    void Swap(ComPtr& o) noexcept { std::swap(ptr, o.ptr); }

    T* Get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }

    // For out parameters: releases the current object and returns the slot.
    T** ReleaseAndGetAddressOf() noexcept
    {
        Reset();
        return &ptr;
    }
    void** ReleaseAndGetVoidAddress() noexcept { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    // Asks the object for interface U; an empty ComPtr when it has none.
    template <class U>
    ComPtr<U> As() const
    {
        ComPtr<U> r;
        if (ptr)
            ptr->QueryInterface(IidOf<U>(), r.ReleaseAndGetVoidAddress());
        return r;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.ptr == b.ptr; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.ptr == nullptr; }

private:
    T* ptr = nullptr;
};

// Creates a T with `new` and returns it holding the first reference.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}
