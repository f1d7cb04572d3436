#include "model/layer.h"

#include "model/draw_surface.h"

CFeatureEntry::CFeatureEntry(const CFeatureEntry& o) : object(o.object ? o.object->Clone() : nullptr), name(o.name) {}

CFeatureEntry& CFeatureEntry::operator=(const CFeatureEntry& o)
{
    if (this != &o) {
        object.reset();
        object = o.object ? o.object->Clone() : nullptr;
        name = o.name;
    }
    return *this;
}
