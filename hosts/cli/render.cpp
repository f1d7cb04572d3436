// `tintara render`: a container around one control in the headless site. It loads a
// saved property bag or resets the control, puts the properties of the command line by
// their automation names, pastes the user data through the site's clipboard, paints
// once at the requested size and writes the picture: PNG from the control's cached
// bitmap (OnDraw), SVG and PDF as vector output (OnDrawMetafile).
#include "hosts/cli/commands.h"
#include "hosts/cli/container_binding.h"
#include "hosts/cli/container_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QImage>
#include <QMessageLogContext>
#include <QString>

#include "automation/ole_point.h"
#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "hosts/cli/output_file.h"
#include "hosts/cli/property_text.h"
#include "hosts/cli/render_options.h"
#include "model/data_source.h"
#include "platform/olectl/dispatch_map.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "platform/qt/qt_vector_dc.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: fontconfig (under Qt's text drawing) keeps its configuration and
// pattern caches for the life of the process; they are not leaks of ours.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace tintara::cli {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Failed(const std::string& message)
{
    std::fprintf(stderr, "tintara render: %s\n", message.c_str());
    return kExitFailed;
}

int BadUsage(const std::string& message)
{
    std::fprintf(stderr, "tintara render: %s\nRun 'tintara render --help' for the options.\n", message.c_str());
    return kExitUsage;
}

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
    if (!close.empty()) message += "?";
    return message + " ('tintara render --list-properties' lists them all)";
}

// Puts one property, its value read from text by the property's type in the type
// library; on failure message holds the control's (or the conversion's) text.
PutOutcome Put(CTesselCtrl& control, const PropertyPut& put, std::string& message)
{
    const TlMember* member = FindControlProperty(put.name);
    if (member == nullptr) return PutOutcome::UnknownName;
    try {
        PutTesselProperty(control, put.name, PropertyValueFromText(*member, put.value));
        return PutOutcome::Done;
    } catch (const CDispatchException& e) {
        message = e.Description();
        return e.Scode() == DISP_E_MEMBERNOTFOUND ? PutOutcome::UnknownName : PutOutcome::Refused;
    }
}

// Qt's notes about the session it runs in (no runtime directory on a server) are noise
// for a command; everything else goes to stderr as Qt would print it.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "tintara render: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

int RunRender(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    switch (ParseRenderOptions(argc, argv, options, error)) {
    case ParseResult::Help:
        std::fputs(RenderUsage(), stdout);
        return 0;
    case ParseResult::BadUsage:
        return BadUsage(error);
    case ParseResult::Ok:
        break;
    }

    qInstallMessageHandler(QtMessage);
    EnsureQtApplication();
    CHeadlessSite site;
    CTesselCtrl control;
    control.SetClientSite(&site);
    control.SetControlSize(options.width, options.height);

    if (options.listProperties) {
        control.OnResetState();
        if (!WriteStandardOutput(PropertyListing(control), error)) return Failed("cannot write the list: " + error);
        return 0;
    }

    // The stored state first, or the defaults of a new control.
    if (options.loadProperties) {
        if (!LoadPropertyFile(control, *options.loadProperties, error)) return Failed(error);
    } else {
        control.OnResetState();
    }

    // The spatial data: the type before the name, so that the name opens with it.
    std::vector<PropertyPut> dataPuts;
    if (options.spatialDataType)
        dataPuts.push_back({"SpatialDataType", *options.spatialDataType});
    if (options.spatialDataName)
        dataPuts.push_back({"SpatialDataName", *options.spatialDataName});
    for (const PropertyPut& put : dataPuts) {
        if (Put(control, put, error) != PutOutcome::Done)
            return Failed(put.name + ": " + error);
    }
    if (control.GetSpatialDataName().empty())
        return BadUsage("no spatial data: give NAME, or --properties that name it");
    if (!control.CurrentSource().IsOpen()) {
        const std::string& name = control.GetSpatialDataName();
        const std::string& type = control.GetSpatialDataType();
        std::error_code ec;
        // A single path (not a quoted list of tables) that names nothing says why.
        const bool missing = name.find('"') == std::string::npos && !std::filesystem::exists(name, ec);
        return Failed("cannot open the spatial data " + name + " (as " + (type.empty() ? std::string("MapInfo") : type) +
                      (missing ? "): no such file" : ")"));
    }

    // The user data, pasted through the container's clipboard as Paste takes them.
    if (options.dataFile) {
        bool empty = false;
        if (!PasteUserDataFile(site, control, *options.dataFile, error, empty)) return Failed(error);
        if (empty)
            std::fprintf(stderr, "tintara render: warning: %s holds no rows of a name, a TAB and a value\n",
                         options.dataFile->c_str());
    }

    // Or bound from a database: the fields first, so that binding reads them once.
    std::unique_ptr<CContainerBinding> binding;
    if (options.bindDatabase) {
        if (options.nameField && Put(control, {"NameField", *options.nameField}, error) != PutOutcome::Done)
            return Failed("NameField: " + error);
        if (options.dataField && Put(control, {"DataField", *options.dataField}, error) != PutOutcome::Done)
            return Failed("DataField: " + error);
        if (control.GetNameField().empty() || control.GetDataField().empty())
            return BadUsage("--bind needs --name-field and --data-field (or --properties that name them)");
        binding = std::make_unique<CContainerBinding>(site, control);
        if (!binding->Bind(*options.bindDatabase, *options.query, error)) return Failed(error);
        if (!CheckBoundField(control, "NameField", control.GetNameField(), error) ||
            !CheckBoundField(control, "DataField", control.GetDataField(), error))
            return Failed(error);
        if (control.Thematic().UserData().IsEmpty())
            std::fprintf(stderr, "tintara render: warning: the query gave no rows with both a name and a value\n");
    }

    std::vector<PropertyPut> puts = options.puts;
    if (options.center)
        puts.push_back({"Center", FormatPropDouble(options.center->first) + "," +
                                      FormatPropDouble(options.center->second)});
    for (const PropertyPut& put : puts) {
        if (IsViewProperty(put.name))
            PaintScratch(control, options);
        switch (Put(control, put, error)) {
        case PutOutcome::Done:
            break;
        case PutOutcome::UnknownName:
            return BadUsage(UnknownProperty(put.name));
        case PutOutcome::Refused:
            return Failed(put.name + " = " + put.value + ": " + error);
        }
    }

    if (!WritePicture(control, options.width, options.height, options.output, options.format, error))
        return Failed("cannot write " + options.output + ": " + error);

    if (options.saveProperties && !SavePropertyFile(control, *options.saveProperties, error)) return Failed(error);
    return 0;
}

}  // namespace tintara::cli
