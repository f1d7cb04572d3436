// What the attribute fields of the spatial data give the commands: --feature-names
// names the features by a field, --value-field makes the user data from a numeric field.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CSpatialDataSource;
class CTesselCtrl;
class CUserDataTable;

namespace tintara::cli {

// The result of applying a field option: Done, a field the data cannot give
// (BadUsage: no such field, not numeric) or values that cannot be read (Failed).
struct FieldOptionResult {
    enum Outcome { Done, BadUsage, Failed } outcome = Done;
    std::string message;                // one line, for BadUsage and Failed
    std::vector<std::string> warnings;  // lines for a Done that left something out
};

// Names the features of every layer that has the field `field` (UTF-8, any case) by its
// values. BadUsage when no layer has it (the message lists the fields there are).
FieldOptionResult NameFeaturesByField(CSpatialDataSource& source, const std::string& field);

// The user data from the numeric field `field` of every shadable layer that has it: one
// row per feature with a name and a value, (feature name, value text), in the layers'
// feature order. BadUsage when no shadable layer has the field or it is not numeric;
// Failed when its values cannot be read or no feature has one; a warning for the
// features without a value or without a name.
FieldOptionResult UserDataFromField(const CSpatialDataSource& source, const std::string& field, CUserDataTable& table);

// Both on the control's open spatial data: the features are named by `featureNames`,
// then the user data are replaced by those of `valueField` (recomputing the bins as a
// paste does). Stops at the first result that is not Done; warnings of both are kept.
FieldOptionResult ApplyFieldOptions(CTesselCtrl& control, const std::optional<std::string>& featureNames,
                                    const std::optional<std::string>& valueField);

}  // namespace tintara::cli
