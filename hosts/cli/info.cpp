// `tintara info`: opens spatial data with the source its type selects and prints what
// was read as one JSON document.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/field_options.h"
#include "hosts/cli/json.h"
#include "hosts/cli/option_table.h"
#include "hosts/cli/output_file.h"
#include "hosts/cli/render_options.h"
#include "hosts/cli/sources.h"
#include "model/data_source.h"
#include "model/map_object.h"
#include "platform/com/bstr.h"

namespace tintara::cli {

namespace {

// Printed on standard output for --help, with exit status 0. The options are listed again in
// InfoOptionTable and their combinations are checked in ParseInfoOptions, so a change to one of
// the three needs a look at the other two.
constexpr const char* kInfoUsage =
    "usage: tintara info [--type TYPE] [--feature-names FIELD] [--summary | --fields] NAME\n"
    "                    [--name-from RULE]\n"
    "\n"
    "Opens the spatial data NAME and prints what was read as JSON: the source, its\n"
    "extent and coordinate system, and each layer with its flags, its attribute fields\n"
    "(name, type, width), styles and features (class, name, bounds, parts and points).\n"
    "Names are converted from Windows-1252 to UTF-8. What could not be read of data\n"
    "that opened (a file cut short, records beyond its end) is listed under \"warnings\"\n"
    "and said on stderr, one line each.\n"
    "\n"
    "NAME is the spatial data name as the control takes it: one or more paths each in\n"
    "double quotes (quote the whole argument for the shell), or one unquoted path.\n"
    "\n"
    "options:\n"
    "  --type TYPE   the spatial data type, without regard to case: MapInfo, AtlasGIS,\n"
    "                AutoCAD (or dxf); by default the extension decides (.tab .mif\n"
    "                MapInfo, .agf .aif AtlasGIS, .dxf .dwg AutoCAD), else the file's\n"
    "                first bytes\n"
    "  --feature-names FIELD\n"
    "                name the features by this attribute field (any case) instead of\n"
    "                the reader's choice, as render does\n"
    "  --name-from RULE\n"
    "                name a drawing's features by their layer, their handle or\n"
    "                their extended data only (layer, handle, xdata), as render does\n"
    "  --summary     leave out the features; layers keep their featureCount\n"
    "  --fields      print each layer's attribute fields as text instead: one line\n"
    "                per field with its name, type and width (Decimal: width,decimals)\n"
    "  -h, --help    show this help\n"
    "\n"
    "exit status: 0 when the data opened, 1 when nothing could be read, 2 on bad usage\n";

constexpr CommandReport kReport{"info"};

// Tries one dynamic_cast after another and returns the first match. A cast to a base class also
// succeeds for the classes derived from it, so a new class has to be tested before its own bases
// or it is printed under a base's name. An object that matches no test is given as CMapObject.
const char* ClassName(const CMapObject& o)
{
    // Most derived classes first.
    if (dynamic_cast<const CMapTaggedText*>(&o))
        return "CMapTaggedText";
    if (dynamic_cast<const CMapText*>(&o))
        return "CMapText";
    if (dynamic_cast<const CMapSymbolText*>(&o))
        return "CMapSymbolText";
    if (dynamic_cast<const CMapRoundRect*>(&o))
        return "CMapRoundRect";
    if (dynamic_cast<const CMapRect*>(&o))
        return "CMapRect";
    if (dynamic_cast<const CMapEllipse*>(&o))
        return "CMapEllipse";
    if (dynamic_cast<const CMapArc*>(&o))
        return "CMapArc";
    if (dynamic_cast<const CMapRegion*>(&o))
        return "CMapRegion";
    if (dynamic_cast<const CMapPolyline*>(&o))
        return "CMapPolyline";
    if (dynamic_cast<const CMapBlockRef*>(&o))
        return "CMapBlockRef";
    if (dynamic_cast<const CMapGroup*>(&o))
        return "CMapGroup";
    if (dynamic_cast<const CMapPoint*>(&o))
        return "CMapPoint";
    return "CMapObject";
}

// The part counts and the number of points of an object; a group sums its children.
void Shape(const CMapObject& o, std::vector<std::int32_t>& parts, std::int64_t& points, int depth = 0)
{
    // Adds one geometry to both results. No part counts means a single part with all the points: 5
    // points without counts add the part 5, while the counts {4, 3} are copied as they stand. The
    // point total comes from the size of the point list, not from the sum of the counts.
    auto counted = [&](std::span<const POINT> pts, std::span<const std::int32_t> counts) {
        if (counts.empty())
            parts.push_back(static_cast<std::int32_t>(pts.size()));
        else
            parts.insert(parts.end(), counts.begin(), counts.end());
        points += static_cast<std::int64_t>(pts.size());
    };
    if (auto* region = dynamic_cast<const CMapRegion*>(&o)) {
        counted(region->Points(), region->PartCounts());
    } else if (auto* line = dynamic_cast<const CMapPolyline*>(&o)) {
        counted(line->Points(), line->PartCounts());
    } else if (auto* group = dynamic_cast<const CMapGroup*>(&o)) {
        // The outermost object has depth 0, so groups at depths 0 to 63 are opened and a group at
        // depth 64 adds nothing. This bounds the recursion however deeply the data nest their
        // groups.
        if (depth < 64) {
            for (const auto& child : group->children) {
                if (child)
                    Shape(*child, parts, points, depth + 1);
            }
        }
    } else if (dynamic_cast<const CMapTextBase*>(&o) || dynamic_cast<const CMapPoint*>(&o)) {
        // A text or a point adds one point but no part, so its "parts" array is written empty.
        // Objects that fit none of these branches leave both results as they were.
        points += 1;
    }
}

// The order is left, top, right, bottom, with the values as stored; nothing is swapped to make top
// smaller than bottom.
void WriteRect(JsonWriter& json, const RECT& r)
{
    json.BeginArray().Int(r.left).Int(r.top).Int(r.right).Int(r.bottom).EndArray();
}

void WriteAttrs(JsonWriter& json, const CAttrList& attrs)
{
    json.BeginArray();
    for (const CAttrEntry& e : attrs.Entries()) {
        json.BeginObject().Key("key").Int(e.key).Key("type").Int(e.value.Type()).Key("values").BeginArray();
        // The value's type decides how many words are written, so "values" differs in length from
        // one entry to the next and Word is asked just for the indices below that count.
        for (int i = 0; i < CAttrValue::WordCount(e.value.Type()); ++i)
            json.Int(e.value.Word(i));
        json.EndArray().EndObject();
    }
    json.EndArray();
}

// The face name is the one text here and has to go through AnsiToUtf8 first: the writer would
// replace a byte such as a lone 0xE9 by U+FFFD.
void WriteFont(JsonWriter& json, const CFontSpec& font)
{
    json.BeginObject()
        .Key("height")
        .Int(font.height)
        .Key("angle")
        .Int(font.angle)
        .Key("vAlign")
        .Int(font.vAlign)
        .Key("hAlign")
        .Int(font.hAlign)
        .Key("color")
        .Int(font.color)
        .Key("faceName")
        .String(AnsiToUtf8(font.faceName))
        .EndObject();
}

// The parameters are written as stored, without a check of whether the projection uses them. One
// that is NaN or infinite still has its key, with null as the value.
void WriteCoordSys(JsonWriter& json, const CCoordSys& c)
{
    json.BeginObject()
        .Key("projectionCode")
        .Int(c.projectionCode)
        .Key("unitCode")
        .Int(c.unitCode)
        .Key("xScale")
        .Double(c.xScale)
        .Key("yScale")
        .Double(c.yScale)
        .Key("xDisplacement")
        .Double(c.xDisplacement)
        .Key("yDisplacement")
        .Double(c.yDisplacement)
        .Key("originLongitude")
        .Double(c.originLongitude)
        .Key("originLatitude")
        .Double(c.originLatitude)
        .Key("standardParallel1")
        .Double(c.standardParallel1)
        .Key("standardParallel2")
        .Double(c.standardParallel2)
        .Key("falseEasting")
        .Double(c.falseEasting)
        .Key("falseNorthing")
        .Double(c.falseNorthing)
        .Key("scaleFactor")
        .Double(c.scaleFactor)
        .Key("azimuth")
        .Double(c.azimuth)
        .Key("semiMajorAxis")
        .Double(c.semiMajorAxis)
        .Key("semiMinorAxis")
        .Double(c.semiMinorAxis)
        .Key("eccentricity")
        .Double(c.eccentricity)
        .Key("eccentricitySquared")
        .Double(c.eccentricitySquared)
        .Key("further")
        .BeginArray()
        .Double(c.further[0])
        .Double(c.further[1])
        .Double(c.further[2])
        .EndArray()
        .EndObject();
}

// Writes one complete object, to be called while the caller's "layers" array is open. `summary`
// drops the "features" array and nothing else; featureCount is taken from the vector's size and so
// is the same with and without it.
void WriteLayer(JsonWriter& json, const CMapLayer& layer, bool summary)
{
    json.BeginObject()
        .Key("name")
        .String(AnsiToUtf8(layer.name))
        .Key("layerType")
        .Int(layer.layerType)
        .Key("visible")
        .Bool(layer.visible != 0)
        .Key("shadable")
        .Bool(layer.shadable != 0)
        .Key("pickable")
        .Bool(layer.pickable != 0)
        .Key("featureCount")
        .Int(static_cast<std::int64_t>(layer.features.size()));
    json.Key("fields").BeginArray();
    for (const CLayerField& f : layer.fields) {
        json.BeginObject()
            .Key("name")
            .String(AnsiToUtf8(f.name))
            .Key("type")
            .String(std::string(FieldTypeName(f.type)))
            .Key("width")
            .Int(f.width);
        // Readers of the JSON find "decimals" on Decimal fields alone; for the other types the key
        // is absent rather than 0.
        if (f.type == FieldType::Decimal)
            json.Key("decimals").Int(f.decimals);
        json.EndObject();
    }
    json.EndArray();
    json.Key("style");
    WriteAttrs(json, layer.style);
    const CMapSymbolText& label = layer.labelStyle;
    json.Key("labelStyle")
        .BeginObject()
        .Key("text")
        .String(AnsiToUtf8(label.text))
        .Key("pointSize")
        .Int(label.pointSize)
        .Key("font");
    WriteFont(json, label.font);
    json.EndObject();
    if (!summary) {
        json.Key("features").BeginArray();
        for (const CFeatureEntry& e : layer.features) {
            json.BeginObject().Key("name").String(AnsiToUtf8(e.name));
            // An entry without an object keeps its name and its place in the array, with a null
            // class and no bounds, parts or points. Its JSON object is closed here because
            // `continue` skips the closing call at the end of the loop.
            if (!e.object) {
                json.Key("class").Null().EndObject();
                continue;
            }
            // Both start afresh for each feature because Shape adds to what it is given and does
            // not reset it.
            std::vector<std::int32_t> parts;
            std::int64_t points = 0;
            Shape(*e.object, parts, points);
            json.Key("class").String(ClassName(*e.object)).Key("bounds");
            WriteRect(json, e.object->GetBounds());
            json.Key("parts").BeginArray();
            // One number per part, in the order Shape met them. A group of a 4-point line without
            // part counts and a text gives the parts [4] and 5 points.
            for (std::int32_t n : parts)
                json.Int(n);
            json.EndArray().Key("points").Int(points).EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
}

// What could not be read: each warning with its reason and, where known, its file,
// line and byte offset (names in UTF-8).
void WriteWarnings(JsonWriter& json, const CSpatialDataSource& source)
{
    // The array is written even when it stays empty, so a reader can rely on the key. The caller
    // must have an object open, as this adds keys to it.
    json.Key("warnings").BeginArray();
    for (const CReadWarning& w : source.Warnings()) {
        json.BeginObject().Key("reason").String(AnsiToUtf8(w.reason));
        if (!w.file.empty())
            json.Key("file").String(AnsiToUtf8(w.file));
        // A negative line or offset stands for "not known" and leaves the key out; 0 is a real
        // position and is written.
        if (w.line >= 0)
            json.Key("line").Int(w.line);
        if (w.offset >= 0)
            json.Key("offset").Int(w.offset);
        json.EndObject();
    }
    json.EndArray();
    // Added beside the array, not inside it, and only when the number is above 0.
    if (source.WarningsLeftOut() > 0)
        json.Key("warningsLeftOut").Int(static_cast<std::int64_t>(source.WarningsLeftOut()));
}

// The fields of every layer as lines of text: the layer, then one line per field with
// its name, type and width (and decimals of a Decimal field).
std::string FieldsText(const CSpatialDataSource& source)
{
    std::string text;
    const std::vector<CMapLayer>& layers = source.Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const CMapLayer& layer = layers[i];
        // Layers are counted from 1 in this text although the index starts at 0: the first layer
        // with two fields reads: layer 1 "roads": 2 fields.
        text += "layer " + std::to_string(i + 1) + " \"" + AnsiToUtf8(layer.name) + "\": ";
        text += layer.fields.empty()
                    ? std::string("no fields\n")
                    : std::to_string(layer.fields.size()) + (layer.fields.size() == 1 ? " field\n" : " fields\n");
        // The name column is as wide as the longest converted name of this layer, and at least 4.
        // With the fields ID and POPULATION it is 10, so ID is followed by 8 padding spaces and
        // the 2 that separate the columns. The resize below therefore pads and never cuts a name.
        std::size_t nameWidth = 4;
        for (const CLayerField& f : layer.fields)
            nameWidth = std::max(nameWidth, AnsiToUtf8(f.name).size());
        for (const CLayerField& f : layer.fields) {
            std::string name = AnsiToUtf8(f.name);
            name.resize(nameWidth, ' ');
            std::string type(FieldTypeName(f.type));
            // The type column is fixed at 9. resize would also shorten a longer type name, so a
            // new field type with a longer name needs a wider column.
            type.resize(9, ' ');
            text += "  " + name + "  " + type + std::to_string(f.width);
            // A Decimal field of width 10 with 2 decimals ends in 10,2 and a field of another type
            // in its width alone.
            if (f.type == FieldType::Decimal)
                text += "," + std::to_string(f.decimals);
            text += "\n";
        }
    }
    return text;
}

// The name as it appears in messages: in quotes unless it brings its own.
std::string Shown(const std::string& name)
{
    if (name.find('"') != std::string::npos)
        return name;
    return "\"" + name + "\"";
}

// Filled while the arguments are parsed, by setters that hold references to these members. An
// empty type means that RunInfo has to guess it, and a null name that no NAME has been seen yet.
struct InfoOptions {
    std::string type;
    bool summary = false;
    bool fieldsOnly = false;
    // Optional so that an empty FIELD can be told from an option that was not given; the first is
    // a usage error, the second keeps the names the reader chose.
    std::optional<std::string> featureNames;
    std::optional<DwgNameRule> nameFrom;
    // Points at the argument's own characters and owns nothing, so the argument list has to
    // outlive it.
    const char* name = nullptr;
};

// The table's setters write into `options` by reference, so the table must not be used after
// `options` is gone. The parsing itself is ParseOptions' work; this says which options exist and
// where their values go.
std::vector<OptionSpec> InfoOptionTable(InfoOptions& options)
{
    // Generic in the field's type so that one lambda serves both the plain string of --type and
    // the optional string of --feature-names. It accepts whatever text comes; the checks follow in
    // ParseInfoOptions and RunInfo.
    auto text = [](auto& field) {
        return [&field](std::string_view v, std::string&) {
            field = std::string(v);
            return true;
        };
    };
    auto flag = [](bool& field) {
        return [&field](std::string_view, std::string&) {
            field = true;
            return true;
        };
    };
    return {
        {"--type", {}, "TYPE", {}, text(options.type)},
        {"--feature-names", {}, "FIELD", {}, text(options.featureNames)},
        NameFromOption(options.nameFrom),
        {"--summary", {}, {}, {}, flag(options.summary)},
        {"--fields", {}, {}, {}, flag(options.fieldsOnly)},
        {"--help", "-h", {}, {}, [](std::string_view, std::string&) { return true; }},
    };
}

// Parses the arguments after the command name. Returns an exit code when the command is
// done (help shown, or a usage error), nullopt to go on.
std::optional<int> ParseInfoOptions(int argc, char** argv, InfoOptions& options)
{
    ParseWording wording;
    auto unknown = [](std::string_view arg) { return "unknown option '" + std::string(arg) + "'"; };
    wording.unknownOption = unknown;
    // A value given to an option that takes none is worded like an unknown option, with the
    // argument quoted as it was passed in.
    wording.unwantedValue = [unknown](const OptionSpec&, std::string_view arg) { return unknown(arg); };
    wording.missingValue = [](const OptionSpec& o) {
        return std::string(o.name) + (o.name == "--feature-names" ? " needs a field name"
                                      : o.name == "--name-from"   ? " needs layer, handle or xdata"
                                                                  : " needs a value");
    };
    // After "--" comes exactly one NAME, and nothing else.
    int endOfOptions = argc;
    const PositionalFn positional = [&](std::string_view arg, std::string& message) {
        // endOfOptions starts at argc and ParseOptions is given its address, so a value below argc
        // is taken as the index of "--". With "--" at index 3 and argc 5, 3 + 2 equals 5 and
        // exactly one argument follows. A NAME already taken before "--" is refused too.
        if (endOfOptions < argc) {
            if (endOfOptions + 2 != argc || options.name) {
                message = "expected exactly one NAME after '--'";
                return false;
            }
        } else if (options.name) {
            message =
                "expected one NAME (quote several paths inside one argument), got another: '" + std::string(arg) + "'";
            return false;
        }
        // Stored without a copy and later used as a C string, so `arg` has to be a whole argument
        // with its terminating zero, not a piece of one.
        options.name = arg.data();
        return true;
    };
    std::string error;
    const std::vector<OptionSpec> table = InfoOptionTable(options);
    // The setters and `positional` write into `options` during this call. After a usage error the
    // options may be half filled, which does no harm because an exit code is returned and RunInfo
    // stops.
    switch (ParseOptions(argc, argv, table, positional, error, nullptr, wording, &endOfOptions)) {
    case ParseResult::Help: std::fputs(kInfoUsage, stdout); return 0;
    case ParseResult::BadUsage: return kReport.BadUsage(error);
    case ParseResult::Ok: break;
    }
    // Needed besides the test in `positional`, which has no argument to run on when "--" comes
    // last: with "--" at index 3 and argc 4, 3 + 2 is not 4. This also refuses a NAME that was
    // given before a closing "--".
    if (endOfOptions < argc && endOfOptions + 2 != argc)
        return kReport.BadUsage("expected exactly one NAME after '--'");
    if (!options.name)
        return kReport.BadUsage("missing NAME");
    if (options.summary && options.fieldsOnly)
        return kReport.BadUsage("--summary and --fields choose different outputs; give one of them");
    // An empty FIELD passes the table's setter, so it is caught here, before any data are opened.
    if (options.featureNames && options.featureNames->empty())
        return kReport.BadUsage("--feature-names needs a field name");
    return std::nullopt;
}

}  // namespace

// Opens the data, reports on stderr, renames the features if asked, then writes one output.
// Diagnostics stay off the standard output so that the JSON or the field list can be piped on.
// Data that opened with parts left out still end in 0; nothing opened gives 1.
int RunInfo(int argc, char** argv)
{
    InfoOptions options;
    const std::optional<int> done = ParseInfoOptions(argc, argv, options);
    if (done)
        return *done;
    std::string& type = options.type;
    const std::optional<std::string>& featureNames = options.featureNames;
    const bool summary = options.summary;
    const bool fieldsOnly = options.fieldsOnly;
    const char* const name = options.name;

    // The type without regard to case; without one, the name's extension or first bytes.
    if (type.empty()) {
        type = GuessSpatialType(name);
    } else if (const std::optional<std::string> canonical = CanonicalSpatialType(type)) {
        // The canonical spelling replaces the user's before ForType sees it, so ForType need not
        // deal with the user's letter case.
        type = *canonical;
    } else {
        return kReport.BadUsage("unknown --type (use MapInfo, AtlasGIS, AutoCAD or dxf): '" + type + "'");
    }
    // `source` below refers to one of the sources in here, so this has to live until the output is
    // built.
    const auto sources = std::make_unique<CSpatialSources>();
    // Set before Open so that the rule is in place while a drawing is read. It goes to the AutoCAD
    // source whichever type was selected.
    if (options.nameFrom)
        sources->autoCad.nameRule = *options.nameFrom;
    CSpatialDataSource* source = &sources->ForType(type);
    const std::string kind(SourceKind(*sources, *source));
    source->Open(name);
    // The text serves two cases: when the source did not open it is the reason for the failure,
    // and when it did open a non-empty text tells what was left out and the command goes on.
    std::string why = DescribeOpenFailure(*source);
    if (!source->IsOpen()) {
        std::fprintf(stderr, "tintara: could not open %s data %s: %s\n", kind.c_str(), Shown(name).c_str(),
                     why.empty() ? "nothing could be read" : why.c_str());
        return 1;
    }
    if (!why.empty())
        std::fprintf(stderr, "tintara: left out of %s data %s: %s\n", kind.c_str(), Shown(name).c_str(), why.c_str());

    for (const CReadWarning& warning : source->Warnings())
        std::fprintf(stderr, "tintara info: warning: %s\n", DescribeReadWarning(warning).c_str());
    if (source->WarningsLeftOut() > 0)
        std::fprintf(stderr, "tintara info: warning: and %zu more things that could not be read\n",
                     source->WarningsLeftOut());

    // Done after opening, as the fields are known only then, and before the JSON is built from the
    // renamed features. With --fields the names are not printed, but a field that no layer has
    // still ends the command with 2.
    if (featureNames) {
        const FieldOptionResult named = NameFeaturesByField(*source, *featureNames);
        for (const std::string& warning : named.warnings)
            std::fprintf(stderr, "tintara info: warning: %s\n", warning.c_str());
        if (named.outcome == FieldOptionResult::BadUsage) {
            std::fprintf(stderr, "tintara info: %s\n", named.message.c_str());
            return 2;
        }
        if (named.outcome == FieldOptionResult::Failed)
            return kReport.Failed(named.message);
    }
    if (fieldsOnly) {
        // `why` is used again for the write's error text; what it held about the opening has been
        // printed by now.
        if (!WriteStandardOutput(FieldsText(*source), why)) {
            return kReport.Failed("cannot write the standard output: " + why);
        }
        return 0;
    }
    JsonWriter json(2);
    // "isOpen" can be a constant because a source that did not open has already returned 1.
    json.BeginObject().Key("type").String(kind).Key("isOpen").Bool(true).Key("extent");
    WriteRect(json, source->extent);
    json.Key("coordSys");
    WriteCoordSys(json, source->coordSys);
    WriteWarnings(json, *source);
    json.Key("layers").BeginArray();
    for (const CMapLayer& layer : source->Layers())
        WriteLayer(json, layer, summary);
    json.EndArray().EndObject();
    std::string text = json.TakeText();
    text.push_back('\n');
    if (!WriteStandardOutput(text, why)) {
        return kReport.Failed("cannot write the standard output: " + why);
    }
    return 0;
}

}  // namespace tintara::cli
