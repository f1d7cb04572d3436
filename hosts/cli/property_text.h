// Properties of the control given as text on the command line (`tintara render --set`),
// read through the type library: the value a put takes, the names close to a misspelt
// one, and the listing of every property with its type, range and default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

struct TlMember;
class CTesselCtrl;

namespace tintara::cli {

// The property of the control named name (any letter case), or null when there is none.
const TlMember* FindControlProperty(std::string_view name);

// The value of a put of member from text, as an automation caller passes it: a member
// name of the property's enum (baEqualCount) gives its value; Center takes "X,Y" and
// RegionOfInterest "MinX,MinY,MaxX,MaxY" as a point or rectangle object; anything else
// stays text, which the dispatch converts to the property's type (colours as #RRGGBB,
// 0xBBGGRR, &HBBGGRR or a number).
VARIANT PropertyValueFromText(const TlMember& member, std::string_view text);

// The control's properties whose names are close to name, without regard to case:
// those that start with it, then those that contain it, then those a few letters
// apart, closest first.
std::vector<std::string> ClosePropertyNames(std::string_view name);

// One line per property of the control: name, type, what a put accepts, and its value
// on control (a new control gives the defaults), tab-separated under a header line.
std::string PropertyListing(CTesselCtrl& control);

}  // namespace tintara::cli
