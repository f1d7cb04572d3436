/*
 * Keeps the advised sinks of one interface, and connects sinks to other objects from outside. The
 * free functions look the point up anew through FindPoint on each call, then hand over to its
 * Advise or Unadvise. To disconnect, a caller must therefore keep the cookie and pass the same
 * source and iid again.
 */
#include "platform/dbcursor/connection_point.h"

HRESULT CConnectionPoint::GetConnectionInterface(IID* piid)
{
    if (piid == nullptr)
        return E_POINTER;
    *piid = iid;
    return S_OK;
}

HRESULT CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (cookie == nullptr)
        return E_POINTER;
    *cookie = 0;
    if (sink == nullptr)
        return E_POINTER;
    ComPtr<IUnknown> asInterface;
    // The pointer this query returns is the one stored, so users of Sinks may treat it as the
    // point's interface. A refused sink leaves cookie 0, while real cookies start at 1.
    if (FAILED(sink->QueryInterface(iid, asInterface.ReleaseAndGetVoidAddress())) || !asInterface)
        return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie++;
    sinks.push_back(Entry{*cookie, std::move(asInterface)});
    return S_OK;
}

HRESULT CConnectionPoint::Unadvise(DWORD cookie)
{
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->cookie != cookie)
            continue;
        // The entry goes before the sink is released: its release may call back.
        ComPtr<IUnknown> sink = std::move(it->sink);
        sinks.erase(it);
        // The erase invalidated the iterator, so the loop must end here.
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

std::vector<ComPtr<IUnknown>> CConnectionPoint::Sinks() const
{
    std::vector<ComPtr<IUnknown>> out;
    out.reserve(sinks.size());
    for (const Entry& e : sinks)
        out.push_back(e.sink);
    return out;
}

namespace {
ComPtr<IConnectionPoint> FindPoint(IUnknown* source, const IID& iid)
{
    if (source == nullptr)
        return nullptr;
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, container.ReleaseAndGetVoidAddress())) ||
        !container)
        return nullptr;
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf())))
        return nullptr;
    return point;
}
}  // namespace

bool ConnectionAdvise(IUnknown* source, const IID& iid, IUnknown* sink, DWORD* cookie)
{
    ComPtr<IConnectionPoint> point = FindPoint(source, iid);
    // Without a point, cookie stays as the caller set it.
    return point && SUCCEEDED(point->Advise(sink, cookie));
}

bool ConnectionUnadvise(IUnknown* source, const IID& iid, DWORD cookie)
{
    ComPtr<IConnectionPoint> point = FindPoint(source, iid);
    return point && SUCCEEDED(point->Unadvise(cookie));
}
