// How a page reads and writes the control's bound properties. The pages name the
// properties as automation does; the access turns a name into a get or a put.
//
// CDispatchPropertyAccess goes through the control's IDispatch (GetIDsOfNames, then
// Invoke with DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT), so that a page meets the
// same conversions and validation as any automation client. CDirectPropertyAccess calls
// the control's C++ members; it serves a host that has no dispatch table linked in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"

class CTesselCtrl;

class IPagePropertyAccess {
public:
    virtual ~IPagePropertyAccess() = default;
    // Both throw CDispatchException when the control refuses (unknown name, bad value).
    virtual VARIANT Get(std::string_view name) = 0;
    virtual void Put(std::string_view name, const VARIANT& value) = 0;
};

class CDispatchPropertyAccess : public IPagePropertyAccess {
public:
    // control must outlive the access.
    explicit CDispatchPropertyAccess(CTesselCtrl& control);
    ~CDispatchPropertyAccess() override;
    VARIANT Get(std::string_view name) override;
    void Put(std::string_view name, const VARIANT& value) override;

private:
    DISPID Lookup(std::string_view name);
    ComPtr<IDispatch> dispatch;
};

class CDirectPropertyAccess : public IPagePropertyAccess {
public:
    explicit CDirectPropertyAccess(CTesselCtrl& control) : control(control) {}
    VARIANT Get(std::string_view name) override;
    void Put(std::string_view name, const VARIANT& value) override;

private:
    CTesselCtrl& control;
};

// The access the pages use by default: through the control's IDispatch.
std::unique_ptr<IPagePropertyAccess> MakePagePropertyAccess(CTesselCtrl& control);
