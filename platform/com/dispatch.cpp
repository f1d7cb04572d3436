/*
 * Reports automation errors, reads properties and enumerates VARIANTs. ToExcepInfo turns a caught
 * CDispatchException into what Invoke returns, while DispatchGetProperty is the calling side of
 * Invoke. The enumerator keeps one position into an array that its clones share, so moving one
 * enumerator leaves the others where they are.
 */
#include "platform/com/dispatch.h"

#include <new>

HRESULT CDispatchException::ToExcepInfo(EXCEPINFO* info, const std::string& source) const
{
    if (info != nullptr) {
        *info = EXCEPINFO{};
        info->scode = scode;
        info->bstrDescription = description;
        info->bstrSource = source;
        info->dwHelpContext = helpContext;
    }
    return DISP_E_EXCEPTION;
}

HRESULT DispatchGetProperty(IDispatch* object, DISPID dispid, VARIANT* result)
{
    if (object == nullptr || result == nullptr)
        return E_INVALIDARG;
    DISPPARAMS none;
    VARIANT value;
    // Invoke writes to a local, so *result keeps its old value when the call fails.
    const HRESULT hr = object->Invoke(dispid, DISPATCH_PROPERTYGET, none, &value, nullptr);
    if (FAILED(hr))
        return hr;
    *result = std::move(value);
    return S_OK;
}

CEnumVariant::CEnumVariant(std::vector<VARIANT> items, ULONG position)
    : owned(std::move(items)),
      items(&owned),
      position(position)
{
    // Skip subtracts position from the size in unsigned arithmetic, so a position past the end
    // would wrap.
    if (this->position > owned.size())
        this->position = static_cast<ULONG>(owned.size());
}

CEnumVariant::CEnumVariant(CEnumVariant& from, ULONG position) : source(&from), items(from.items), position(position) {}

HRESULT CEnumVariant::Next(ULONG count, VARIANT* out, ULONG* fetched)
{
    if (out == nullptr && count > 0)
        return E_POINTER;
    ULONG n = 0;
    while (n < count && position < items->size()) {
        VariantCopy(&out[n], &(*items)[position]);
        ++n;
        ++position;
    }
    if (fetched)
        *fetched = n;
    // With 5 values and position 3, Next(4) copies 2 and returns S_FALSE; a count of 0 gives S_OK.
    return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumVariant::Skip(ULONG count)
{
    // Comparing with what is left avoids position + count, which could overflow.
    const ULONG left = static_cast<ULONG>(items->size()) - position;
    if (count > left) {
        position = static_cast<ULONG>(items->size());
        return S_FALSE;
    }
    position += count;
    return S_OK;
}

HRESULT CEnumVariant::Reset()
{
    position = 0;
    return S_OK;
}

HRESULT CEnumVariant::Clone(IEnumVARIANT** clone)
{
    if (clone == nullptr)
        return E_POINTER;
    *clone = nullptr;
    CEnumVariant* copy = new (std::nothrow) CEnumVariant(*this, position);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    copy->AddRef();
    *clone = copy;
    return S_OK;
}
