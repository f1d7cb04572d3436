/*
 * Takes feature names and shading values from the fields of the map's layers. ApplyFieldOptions
 * renames first and then builds a table that pairs the names as they now stand with a field's
 * values, handing it to the control only when that succeeded. Refusals come back as an outcome
 * with a message, lesser gaps as warnings. Field names arrive in UTF-8 and are converted to the
 * code page for lookup, while stored names are converted back for messages.
 */
#include "hosts/cli/field_options.h"

#include <algorithm>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "model/nocase.h"
#include "platform/com/bstr.h"
#include "thematic/user_data_table.h"

namespace tintara::cli {

namespace {

// "a, b, c" of the fields the layers have, each once, in UTF-8; "none" without any.
std::string FieldList(const CSpatialDataSource& source, bool numericOnly)
{
    std::vector<CLayerField> seen;
    std::string list;
    for (const CMapLayer& layer : source.Layers()) {
        for (const CLayerField& f : layer.fields) {
            // Layers with AREA, NAME and then AREA, POP give "AREA, NAME, POP". A field dropped
            // for its type is not added to seen, so a numeric field of the same name in a later
            // layer is still listed.
            if ((numericOnly && !IsNumericFieldType(f.type)) || FindLayerField(seen, f.name) >= 0)
                continue;
            seen.push_back(f);
            list += (list.empty() ? "" : ", ") + AnsiToUtf8(f.name);
        }
    }
    return list.empty() ? std::string("none") : list;
}

FieldOptionResult Refused(FieldOptionResult::Outcome outcome, std::string message)
{
    FieldOptionResult r;
    r.outcome = outcome;
    r.message = std::move(message);
    return r;
}

// Up to five names in quotes, then how many more.
std::string Examples(const std::vector<std::string>& names)
{
    std::string text;
    // Seven names give five in quotes, then ", and 2 more".
    for (std::size_t i = 0; i < names.size() && i < 5; ++i)
        text += (i == 0 ? "\"" : ", \"") + AnsiToUtf8(names[i]) + "\"";
    if (names.size() > 5)
        text += ", and " + std::to_string(names.size() - 5) + " more";
    return text;
}

}  // namespace

FieldOptionResult NameFeaturesByField(CSpatialDataSource& source, const std::string& field)
{
    const std::string name = Utf8ToAnsi(field);
    FieldOptionResult result;
    bool any = false;
    for (std::size_t i = 0; i < source.Layers().size(); ++i) {
        const CMapLayer& layer = source.Layers()[i];
        if (FindLayerField(layer.fields, name) < 0) {
            result.warnings.push_back("layer \"" + AnsiToUtf8(layer.name) + "\" has no field " + field +
                                      "; its features keep their names");
            continue;
        }
        std::string why;
        if (!source.NameFeaturesBy(i, name, why))
            return Refused(FieldOptionResult::Failed, "--feature-names " + field + ": " + why);
        any = true;
        // Looked up again after NameFeaturesBy, which works on the source, so that the count below
        // sees the new names.
        const CMapLayer& named = source.Layers()[i];
        const auto unnamed = std::count_if(named.features.begin(), named.features.end(),
                                           [](const CFeatureEntry& f) { return f.name.empty(); });
        if (unnamed > 0)
            result.warnings.push_back("layer \"" + AnsiToUtf8(named.name) + "\": " + std::to_string(unnamed) +
                                      " features have no value in " + field + " and so no name");
    }
    // A field missing from some layers is only a warning; missing from all of them, it is bad
    // usage. The refusal is a fresh result, so the warnings gathered per layer are not carried
    // along.
    if (!any)
        return Refused(FieldOptionResult::BadUsage, "--feature-names: the spatial data has no field " + field +
                                                        " (its fields: " + FieldList(source, false) + ")");
    return result;
}

FieldOptionResult UserDataFromField(const CSpatialDataSource& source, const std::string& field, CUserDataTable& table)
{
    const std::string name = Utf8ToAnsi(field);
    // Cleared first, so that the emptiness test at the end judges this field's rows alone.
    table.Clear();
    FieldOptionResult result;
    bool any = false;
    std::vector<std::string> withoutValue;
    std::size_t withoutName = 0;
    for (const CMapLayer& layer : source.Layers()) {
        const int index = FindLayerField(layer.fields, name);
        // Layers that cannot be shaded or lack the field are passed over without a warning; any
        // records whether one was left.
        if (!layer.shadable || index < 0)
            continue;
        const CLayerField& f = layer.fields[static_cast<std::size_t>(index)];
        // One shadable layer where the field is not numeric refuses the whole option, even if
        // another layer has it as a number.
        if (!IsNumericFieldType(f.type))
            return Refused(FieldOptionResult::BadUsage,
                           "--value-field: " + field + " is a " + std::string(FieldTypeName(f.type)) +
                               " field, not a number (numeric fields: " + FieldList(source, true) + ")");
        any = true;
        std::vector<std::string> values;
        std::string why;
        if (!layer.ReadFieldValues(name, values, why))
            return Refused(FieldOptionResult::Failed, "--value-field " + field + ": " + why);
        // values[i] belongs to features[i], so there must be no more values than features. With
        // features "A", "B" and an unnamed one and values "12", "" and "7", only A with 12 becomes
        // a row; B is listed as without a value and the third is counted as without a name.
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string featureName = layer.features[i].name.Str();
            // The name is tested first, so a feature lacking both name and value is counted once,
            // as unnamed.
            if (featureName.empty()) {
                ++withoutName;
                continue;
            }
            if (values[i].empty()) {
                withoutValue.push_back(featureName);
                continue;
            }
            table.Append(CUserDataRow({featureName, std::move(values[i])}));
        }
    }
    if (!any)
        return Refused(FieldOptionResult::BadUsage, "--value-field: no shadable layer has a field " + field +
                                                        " (numeric fields: " + FieldList(source, true) + ")");
    // The field exists but gave no row, which is a failure of the data rather than bad usage.
    if (table.IsEmpty())
        return Refused(FieldOptionResult::Failed, "--value-field " + field + ": no feature has a value in it");
    if (!withoutValue.empty())
        result.warnings.push_back(std::to_string(withoutValue.size()) + " features have no value in " + field +
                                  " and stay unshaded: " + Examples(withoutValue));
    if (withoutName > 0)
        result.warnings.push_back(std::to_string(withoutName) + " features without a name cannot be shaded by " +
                                  field);
    return result;
}

FieldOptionResult ApplyFieldOptions(CTesselCtrl& control, const std::optional<std::string>& featureNames,
                                    const std::optional<std::string>& valueField)
{
    FieldOptionResult result;
    if (featureNames) {
        result = NameFeaturesByField(control.CurrentSource(), *featureNames);
        if (result.outcome != FieldOptionResult::Done)
            return result;
    }
    if (valueField) {
        CUserDataTable table;
        FieldOptionResult values = UserDataFromField(control.CurrentSource(), *valueField, table);
        // The renaming's warnings go in front, and before the outcome is tested, so that a refusal
        // carries them too.
        values.warnings.insert(values.warnings.begin(), result.warnings.begin(), result.warnings.end());
        if (values.outcome != FieldOptionResult::Done)
            return values;
        control.SetUserData(std::move(table));
        result = std::move(values);
    }
    return result;
}

}  // namespace tintara::cli
