// Connection points: how a sink (INotifyDBEvents) is connected to the object that calls
// it (a cursor). CConnectionPoint keeps the advised sinks of one interface with their
// cookies; ConnectionAdvise and ConnectionUnadvise are the container-independent forms
// of connecting a sink to an object by its IConnectionPointContainer.
#pragma once

#include <vector>

#include "platform/com/unknown.h"

class IConnectionPointContainer;

inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class IConnectionPoint : public IUnknown {
public:
    static constexpr IID kIid = IID_IConnectionPoint;
    virtual HRESULT GetConnectionInterface(IID* piid) = 0;
    // Connects sink (which must offer the point's interface, else CONNECT_E_CANNOTCONNECT)
    // and returns its cookie; the point holds a reference to the sink until Unadvise.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that is not advised.
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr IID kIid = IID_IConnectionPointContainer;
    // The connection point of interface iid; CONNECT_E_NOCONNECTION when there is none.
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MAKE_HRESULT(1, 4, 0x0202);

// The sinks of one interface. Cookies start at 1 and are never reused.
class CConnectionPoint final : public CComObject<IConnectionPoint> {
public:
    explicit CConnectionPoint(const IID& iid) : iid(iid) {}

    HRESULT GetConnectionInterface(IID* piid) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    // The advised sinks as the point's interface, in advise order (a copy, so that a
    // sink may unadvise while it is being called).
    std::vector<ComPtr<IUnknown>> Sinks() const;
    std::size_t SinkCount() const { return sinks.size(); }

private:
    struct Entry {
        DWORD cookie;
        ComPtr<IUnknown> sink;  // queried for the point's interface
    };
    IID iid;
    std::vector<Entry> sinks;
    DWORD nextCookie = 1;
};

// Connects sink to source's connection point of iid (found through its
// IConnectionPointContainer) and stores the cookie. False when source has no such point
// or refuses the sink.
bool ConnectionAdvise(IUnknown* source, const IID& iid, IUnknown* sink, DWORD* cookie);
// Disconnects the sink of cookie from source's connection point of iid.
bool ConnectionUnadvise(IUnknown* source, const IID& iid, DWORD cookie);
