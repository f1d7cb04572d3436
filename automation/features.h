// Features, Feature and PickedFeatures. Features is the collection of one layer and is
// stale with it; a Feature refers to one feature entry of the data open when it was
// made (stale once they were closed or reopened) and keeps a copy of its layer's name;
// PickedFeatures follows the control's picked features at every call.
#pragma once

#include <string>

#include "automation/layers.h"

class CFeaturesObject final : public CControlObject {
public:
    CFeaturesObject(CTesselCtrl& control, const CLayerRef& layer);

    bool IsStale() const override;

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;

private:
    CLayerRef layer;
};

class CFeatureObject final : public CControlObject {
public:
    // Feature featureIndex of the layer; layerName is the name LayerName reports.
    CFeatureObject(CTesselCtrl& control, const CLayerRef& layer, std::size_t featureIndex, std::string layerName);

    bool IsStale() const override;

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
    void Put(const TlMember& member, const VARIANT& value) override;
    // A null string put into Alias raises E_INVALIDARG.
    void CheckPutValue(const TlMember& member, const VARIANT& value) override;

private:
    std::string Name() const;

    CLayerRef layer;
    std::size_t featureIndex;
    std::string layerName;
};

class CPickedFeaturesObject final : public CControlObject {
public:
    explicit CPickedFeaturesObject(CTesselCtrl& control);

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;

private:
    // A new Feature for entry i of the picked features.
    VARIANT FeatureOf(std::size_t i);
};
