// Bins and Bin: the bins of the control's thematic map. Bins follows the control at
// every call; a Bin refers to one bin record and is stale once that record is gone
// (BinCount shrank below its index, or loaded properties replaced the bins).
#pragma once

#include <cstdint>

#include "automation/control_object.h"

class CBinsObject final : public CControlObject {
public:
    explicit CBinsObject(CTesselCtrl& control);

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
};

class CBinObject final : public CControlObject {
public:
    // The bin at index (0-based) of control's bins, which must exist.
    CBinObject(CTesselCtrl& control, std::size_t index);

    bool IsStale() const override;

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
    void Put(const TlMember& member, const VARIANT& value) override;

private:
    std::size_t index;
    std::uint64_t serial;  // BinSerial of the record when the object was made
};
