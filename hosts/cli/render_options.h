// The command line of `tintara render`: what it asks the container to do, parsed and
// checked for form only. The values of properties are checked by the control itself
// when they are put, so that the command reports the control's own messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/cli/container_files.h"
#include "hosts/cli/legend_options.h"
#include "hosts/cli/option_table.h"
#include "hosts/cli/text_input.h"
#include "readers/autocad/autocad_source.h"

namespace tintara::cli {

// One property put, by automation name, with its value as text.
struct PropertyPut {
    std::string name;
    std::string value;
    bool operator==(const PropertyPut&) const = default;
};

struct RenderOptions {
    std::optional<std::string> spatialDataType;       // --type
    std::optional<std::string> spatialDataName;       // the NAME argument
    std::optional<std::string> dataFile;              // --data: pasted as text
    std::optional<std::string> bindDatabase;          // --bind: an SQLite database bound as DataSource
    std::optional<std::string> query;                 // --query: the data control's query
    std::optional<std::string> nameField;             // --name-field: NameField
    std::optional<std::string> dataField;             // --data-field: DataField
    std::optional<std::string> featureNames;          // --feature-names: the field that names the features
    std::optional<std::string> valueField;            // --value-field: user data from a numeric field
    std::optional<DwgNameRule> nameFrom;              // --name-from: how a drawing's features are named
    std::optional<std::string> loadProperties;        // --properties: loaded first
    std::optional<std::string> saveProperties;        // --save-properties: written last
    std::vector<PropertyPut> puts;                    // --set and its shorthands, in order
    std::optional<std::pair<double, double>> center;  // --center, data units
    int width = 800;
    int height = 600;
    std::string output;  // "-" for standard output
    RenderFormat format = RenderFormat::Png;
    bool listProperties = false;  // --list-properties: print the properties, write nothing
    TextInputOptions textInput;   // how --data is read
    LegendOptions legend;         // --legend, --title
    bool antialias = false;       // --antialias (PNG)
    // --bin-values and --bin-colors: manual bins, one colour (0x00BBGGRR) per value.
    std::vector<std::string> binValues;
    std::vector<std::uint32_t> binColors;
};

// The largest picture side accepted, in pixels.
inline constexpr int kMaxPictureSide = 16384;

// Parses argv (argv[0] is the command's name) through the command's option table. On
// BadUsage, error holds one line that says what is wrong; with --list-properties no
// output is needed.
ParseResult ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);

// --name-from layer|handle|xdata (any case) for every command that opens spatial data:
// how a drawing's features are named. The rule belongs to the drawing source and is
// read when the drawing opens, so the command sets it before anything opens the data.
OptionSpec NameFromOption(std::optional<DwgNameRule>& rule);

// The --help text.
const char* RenderUsage();

// The options of `tintara render`, in the order the usage lists them. Each one fills
// parsed; the shorthands of --set append the put of their property. Other commands that
// paint through the control take their data, bin and colour options from it.
std::vector<OptionSpec> RenderOptionTable(RenderOptions& parsed, bool& haveOutput, std::optional<RenderFormat>& format);

}  // namespace tintara::cli
