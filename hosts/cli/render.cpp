// `tintara render`: a container around one control in the headless site. It loads a
// saved property bag or resets the control, puts the properties of the command line by
// their automation names, pastes the user data as Paste takes them, paints
// once at the requested size and writes the picture: PNG from the control's cached
// bitmap (OnDraw), SVG and PDF as vector output (OnDrawMetafile).
#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/container_binding.h"
#include "hosts/cli/container_files.h"
#include "hosts/cli/field_options.h"
#include "hosts/cli/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QMessageLogContext>
#include <QString>

#include "automation/ole_point.h"
#include "automation/tessel_dispatch.h"
#include "control/spatial_sources.h"
#include "control/tessel_ctrl.h"
#include "hosts/cli/legend.h"
#include "hosts/cli/output_file.h"
#include "hosts/cli/property_paths.h"
#include "hosts/cli/property_text.h"
#include "hosts/cli/render_options.h"
#include "hosts/cli/sources.h"
#include "hosts/cli/text_input.h"
#include "model/data_source.h"
#include "model/layer.h"
#include "module/contained_control.h"
#include "platform/com/bstr.h"
#include "platform/olectl/dispatch_map.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "platform/qt/qt_vector_dc.h"
#include "thematic/number_text.h"
#include "thematic/thematic_state.h"

namespace tintara::cli {

namespace {

constexpr int kPngQuality = 50;

constexpr CommandReport kReport{"render"};

// Paints the control once into a scratch bitmap of the picture's size. The view
// properties (Center, RegionOfInterest) map through the view the control last drew.
void PaintScratch(CTesselCtrl& control, const RenderOptions& options)
{
    CQtBitmapDC scratch(options.width, options.height);
    const RECT bounds{0, 0, options.width, options.height};
    control.OnDraw(&scratch, bounds, bounds);
}

bool IsViewProperty(const std::string& name)
{
    return EqualsAsciiNoCase(name, "Center") || EqualsAsciiNoCase(name, "RegionOfInterest");
}

enum class PutOutcome { Done, UnknownName, Refused };

// "unknown property NAME", with the properties of a close name.
std::string UnknownProperty(const std::string& name)
{
    std::string message = "unknown property " + name;
    const std::vector<std::string> close = ClosePropertyNames(name);
    for (std::size_t i = 0; i < close.size(); ++i)
        message += (i == 0 ? "; did you mean " : i + 1 == close.size() ? " or " : ", ") + close[i];
    if (!close.empty())
        message += "?";
    return message + " ('tintara render --list-properties' lists them all)";
}

// Puts one property, its value read from text by the property's type in the type
// library; on failure message holds the control's (or the conversion's) text.
PutOutcome Put(CTesselCtrl& control, const PropertyPut& put, std::string& message)
{
    const TlMember* member = FindControlProperty(put.name);
    if (member == nullptr)
        return PutOutcome::UnknownName;
    try {
        PutTesselProperty(control, put.name, PropertyValueFromText(*member, put.value));
        return PutOutcome::Done;
    } catch (const CDispatchException& e) {
        message = e.Description();
        return e.Scode() == DISP_E_MEMBERNOTFOUND ? PutOutcome::UnknownName : PutOutcome::Refused;
    }
}

// The notes and warnings of a run, one line each on stderr.
struct Messages {
    int warnings = 0;
    void Note(const std::string& line) { std::fprintf(stderr, "tintara render: note: %s\n", line.c_str()); }
    void Warn(const std::string& line)
    {
        ++warnings;
        std::fprintf(stderr, "tintara render: warning: %s\n", line.c_str());
    }
};

// "-" names standard input.

// Qt's notes about the session it runs in (no runtime directory on a server) are noise
// for a command; everything else goes to stderr as Qt would print it.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "tintara render: %s\n", text.toLocal8Bit().constData());
}

// The picture and the properties are written and nothing else is left to do: a map of
// a million features takes a third of a second to free, which the end of the process
// does at once. Sanitized builds free everything, so that their leak check still sees
// what the command itself would leak.
int EndWithoutFreeing(int code)
{
#if defined(__SANITIZE_ADDRESS__)
    return code;
#else
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
#endif
}

}  // namespace

int RunRender(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    switch (ParseRenderOptions(argc, argv, options, error)) {
    case ParseResult::Help: std::fputs(RenderUsage(), stdout); return 0;
    case ParseResult::BadUsage: return kReport.BadUsage(error);
    case ParseResult::Ok: break;
    }
    if (options.dataFile && *options.dataFile == "-" && options.loadProperties && *options.loadProperties == "-")
        return kReport.BadUsage("standard input can feed --data or --properties, not both");

    qInstallMessageHandler(QtMessage);
    EnsureQtApplication();
    // The command reads no pictures and writes PNG with Qt's own encoder, so it has no use
    // for the image-format plugins; without plugin paths QImageWriter opens none of them
    // (it would load every one to ask whether it writes PNG, about a tenth of a small
    // render). The platform plugin is loaded by now.
    QCoreApplication::setLibraryPaths({});
    CHeadlessSite site;
    const CContainedControl contained;
    CTesselCtrl& control = contained.Get();
    control.SetClientSite(&site);
    control.SetControlSize(options.width, options.height);
    Messages messages;

    if (options.listProperties) {
        control.OnResetState();
        if (!WriteStandardOutput(PropertyListing(control), error))
            return kReport.Failed("cannot write the list: " + error);
        return 0;
    }

    // How a drawing's features are named is the drawing source's own setting, read when
    // the drawing opens: set before a property bag or NAME can open it.
    if (options.nameFrom)
        control.Sources().autoCad.nameRule = *options.nameFrom;

    // The stored state first, or the defaults of a new control. Paths in the bag are
    // relative to its folder; names a person edited in UTF-8 are converted.
    if (options.loadProperties) {
        std::size_t unconvertible = 0;
        if (!LoadPropertyFile(control, *options.loadProperties, error, &unconvertible, FormPaths::RelativeToForm))
            return kReport.Failed(error);
        if (unconvertible > 0)
            messages.Warn(std::to_string(unconvertible) + " characters of " + *options.loadProperties +
                          " have no Windows-1252 form and became '?'");
    } else {
        control.OnResetState();
    }

    // The spatial data: the type before the name, so that the name opens with it. A
    // type not given follows the name's extension or first bytes.
    std::vector<PropertyPut> dataPuts;
    if (options.spatialDataType) {
        const std::optional<std::string> type = CanonicalSpatialType(*options.spatialDataType);
        if (!type)
            return kReport.BadUsage("unknown --type '" + *options.spatialDataType +
                                    "' (use MapInfo, AtlasGIS, AutoCAD or dxf)");
        dataPuts.push_back({"SpatialDataType", *type});
    } else if (options.spatialDataName) {
        dataPuts.push_back({"SpatialDataType", GuessSpatialType(*options.spatialDataName)});
    }
    if (options.spatialDataName)
        dataPuts.push_back({"SpatialDataName", *options.spatialDataName});
    for (const PropertyPut& put : dataPuts) {
        if (Put(control, put, error) != PutOutcome::Done)
            return kReport.Failed(put.name + ": " + error);
    }

    // The spatial data's own fields: the names the features go by, and user data from
    // a numeric field. Data that did not open are reported below.
    if ((options.featureNames || options.valueField) && control.CurrentSource().IsOpen()) {
        const FieldOptionResult fields = ApplyFieldOptions(control, options.featureNames, options.valueField);
        for (const std::string& warning : fields.warnings)
            messages.Warn(warning);
        if (fields.outcome == FieldOptionResult::BadUsage)
            return kReport.BadUsage(fields.message);
        if (fields.outcome == FieldOptionResult::Failed)
            return kReport.Failed(fields.message);
    }

    // The user data, adapted and read into rows as Paste reads the adapted text.
    TextInputResult input;
    if (options.dataFile) {
        if (!PasteAdaptedUserData(control, *options.dataFile, options.textInput, input, error))
            return kReport.Failed(error);
        for (const std::string& note : input.notes)
            messages.Note(*options.dataFile + ": " + note);
        for (const std::string& warning : input.warnings)
            messages.Warn(*options.dataFile + ": " + warning);
        if (control.Thematic().UserData().IsEmpty())
            messages.Warn(*options.dataFile + " holds no rows of a name and a value");
    }

    // Or bound from a database: the fields first, so that binding reads them once.
    std::unique_ptr<CContainerBinding> binding;
    if (options.bindDatabase) {
        if (options.nameField && Put(control, {"NameField", *options.nameField}, error) != PutOutcome::Done)
            return kReport.Failed("NameField: " + error);
        if (options.dataField && Put(control, {"DataField", *options.dataField}, error) != PutOutcome::Done)
            return kReport.Failed("DataField: " + error);
        if (control.GetNameField().empty() || control.GetDataField().empty())
            return kReport.BadUsage("--bind needs --name-field and --data-field (or --properties that name them)");
        binding = std::make_unique<CContainerBinding>(site, control);
        if (!binding->Bind(*options.bindDatabase, *options.query, error))
            return kReport.Failed(error);
        if (!CheckBoundField(control, "NameField", control.GetNameField(), error) ||
            !CheckBoundField(control, "DataField", control.GetDataField(), error))
            return kReport.Failed(error);
        if (control.Thematic().UserData().IsEmpty())
            messages.Warn("the query gave no rows with both a name and a value");
    }

    std::vector<PropertyPut> puts = options.puts;
    if (!options.binValues.empty()) {
        // Manual bins: texts that are all numbers are range bounds, else exact values.
        const bool numeric = std::all_of(options.binValues.begin(), options.binValues.end(),
                                         [](const std::string& v) { return ParseUserNumber(v).has_value(); });
        puts.push_back({"BinAlgorithm", std::to_string(numeric ? baManualRange : baManualExactMatch)});
        puts.push_back({"ColorAlgorithm", std::to_string(caManual)});
        puts.push_back({"BinCount", std::to_string(options.binValues.size())});
    }
    if (options.center)
        puts.push_back(
            {"Center", FormatPropDouble(options.center->first) + "," + FormatPropDouble(options.center->second)});
    for (const PropertyPut& put : puts) {
        if (IsViewProperty(put.name))
            PaintScratch(control, options);
        switch (Put(control, put, error)) {
        case PutOutcome::Done: break;
        case PutOutcome::UnknownName: return kReport.BadUsage(UnknownProperty(put.name));
        case PutOutcome::Refused: return kReport.Failed(put.name + " = " + put.value + ": " + error);
        }
    }
    if (!options.binValues.empty()) {
        const bool range = control.GetBinAlgorithm() == baManualRange;
        for (std::size_t i = 0; i < options.binValues.size() && i < control.Thematic().Bins().size(); ++i) {
            const std::optional<double> number = ParseUserNumber(options.binValues[i]);
            control.SetBin(i, CBinRecord(range && number ? VARIANT(*number) : VARIANT(Utf8ToAnsi(options.binValues[i])),
                                         options.binColors[i]));
        }
        // Putting the manual algorithm again recomputes the bins, which keeps manual
        // values and colours, and marks the picture stale.
        if (Put(control, {"BinAlgorithm", std::to_string(control.GetBinAlgorithm())}, error) != PutOutcome::Done)
            return kReport.Failed("BinAlgorithm: " + error);
    }

    // Whatever named the spatial data (NAME, --properties, --set), a map that was asked
    // for and did not open is a failure, with the reader's reason.
    if (control.GetSpatialDataName().empty())
        return kReport.BadUsage("no spatial data: give NAME, or --properties that name it");
    if (!control.CurrentSource().IsOpen()) {
        const std::string& name = control.GetSpatialDataName();
        const std::string& type = control.GetSpatialDataType();
        std::string why = DescribeOpenFailure(control.CurrentSource());
        if (why.empty()) {
            std::error_code ec;
            const bool missing = name.find('"') == std::string::npos && !std::filesystem::exists(name, ec);
            why = missing ? "no such file" : "nothing could be read";
        }
        return kReport.Failed("cannot open the spatial data " + name + " (as " +
                              (type.empty() ? std::string("MapInfo") : type) + "): " + why);
    }

    // What the reader could not read of the map: a warning each, so --strict fails on it.
    for (const CReadWarning& warning : control.CurrentSource().Warnings())
        messages.Warn(control.GetSpatialDataName() + ": " + DescribeReadWarning(warning));
    if (const std::size_t more = control.CurrentSource().WarningsLeftOut(); more > 0)
        messages.Warn(control.GetSpatialDataName() + ": and " + std::to_string(more) +
                      " more things that could not be read");

    // The bins as the map shades them, for the warnings and the legend: the shading that
    // the picture is drawn with is built first, and the counts read it.
    control.UpdateShading();
    const BinFacts facts = ControlBinFacts(control);
    if ((options.dataFile || binding) && !facts.unmatched.empty()) {
        std::string line = std::to_string(facts.unmatched.size()) + " rows name no feature of the map:";
        for (std::size_t i = 0; i < facts.unmatched.size() && i < 10; ++i)
            line += (i == 0 ? " \"" : ", \"") + AnsiToUtf8(facts.unmatched[i]) + "\"";
        if (facts.unmatched.size() > 10)
            line += ", and " + std::to_string(facts.unmatched.size() - 10) + " more";
        messages.Warn(line);
    }
    if (options.textInput.strict && messages.warnings > 0)
        return kReport.Failed(std::to_string(messages.warnings) + " warnings with --strict: no picture written");

    LegendContent legend;
    PictureExtras extras;
    extras.antialias = options.antialias;
    if (options.legend.show) {
        legend.facts = facts;
        if (options.legend.title)
            legend.title = Utf8ToAnsi(*options.legend.title);
        else if (input.valueColumnName)
            legend.title = Utf8ToAnsi(*input.valueColumnName);
        else if (options.valueField)
            legend.title = Utf8ToAnsi(*options.valueField);
        legend.noDataFill = NoDataFill(control);
        if (options.legend.position == LegendPosition::OutsideRight) {
            CQtBitmapDC measure(1, 1);
            extras.stripWidth = MeasureLegend(measure, legend).cx + 20;
            if (options.width + extras.stripWidth > kMaxPictureSide)
                return kReport.Failed("the picture with its legend is wider than " + std::to_string(kMaxPictureSide) +
                                      " pixels");
        }
        const RECT map{0, 0, options.width, options.height};
        const RECT strip{options.width, 0, options.width + extras.stripWidth, options.height};
        const LegendPosition position = options.legend.position;
        extras.draw = [&legend, position, map, strip](CDC& dc) { DrawLegend(dc, legend, position, map, strip); };
    }

    if (!WritePicture(control, options.width, options.height, options.output, options.format, error, nullptr, &extras))
        return kReport.Failed("cannot write " + options.output + ": " + error);

    if (options.saveProperties && !SavePropertyFile(control, *options.saveProperties, error, FormPaths::RelativeToForm))
        return kReport.Failed(error);
    if (messages.warnings > 0)
        std::fprintf(stderr, "tintara render: %d warnings\n", messages.warnings);
    return EndWithoutFreeing(0);
}

}  // namespace tintara::cli
