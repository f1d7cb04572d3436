// Layers and Layer: the layers of the control's open spatial data. Layers follows the
// control at every call; a Layer refers to one layer of the source open when it was
// made and is stale once that source was closed or reopened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "automation/control_object.h"

class CMapLayer;
class CSpatialDataSource;

// A layer of the data open at one moment: valid while the control still shows the same
// opening of the same source (its generation changes with every close).
struct CLayerRef {
    const CSpatialDataSource* source = nullptr;
    std::uint64_t generation = 0;
    std::size_t layerIndex = 0;

    static CLayerRef Current(const CTesselCtrl& control, std::size_t layerIndex);
    bool IsValid(const CTesselCtrl& control) const;
    // The layer; only while IsValid.
    const CMapLayer& Layer(const CTesselCtrl& control) const;
};

// Item lookup by VARIANT over count elements whose names nameAt gives: a number (I2,
// I4, R4, R8, UI1, also by reference) is a position from 1; a string is compared byte
// for byte with each name in order. DISP_E_BADINDEX when nothing matches, E_INVALIDARG
// for an index of another type.
std::size_t LookUpItem(const VARIANT& index, std::size_t count,
                       const std::function<std::string_view(std::size_t)>& nameAt);

class CLayersObject final : public CControlObject {
public:
    explicit CLayersObject(CTesselCtrl& control);

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
};

class CLayerObject final : public CControlObject {
public:
    CLayerObject(CTesselCtrl& control, std::size_t layerIndex);

    bool IsStale() const override;

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
    void Put(const TlMember& member, const VARIANT& value) override;

private:
    CLayerRef ref;
};
