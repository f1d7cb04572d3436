// `tintara script FILE.js [ARG...]`: runs a JavaScript file against one control in the
// headless site (see script_engine.h for how automation objects appear in JS, and
// script_host.h for the `host` object). `tintara script --list` prints the automation
// surface from the type library.
#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <QJSValue>
#include <QMessageLogContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "hosts/cli/container_files.h"
#include "hosts/cli/files.h"
#include "hosts/cli/option_table.h"
#include "hosts/cli/script_engine.h"
#include "hosts/cli/script_host.h"
#include "module/contained_control.h"
#include "platform/qt/qt_application.h"
#include "resources/type_library.h"

namespace tintara::cli {

namespace {

constexpr int kExitThrown = kExitFailed;
constexpr CommandReport kReport{"script"};

std::string ScriptUsage()
{
    return "usage: tintara script FILE.js [ARG...]\n"
           "       tintara script --list\n"
           "\n"
           "Runs FILE.js against one map control (640 x 480 pixels until the script\n"
           "resizes it) and exits with status 0 when nothing was thrown, 1 when the script\n"
           "threw (\"tintara script: FILE:LINE: MESSAGE\" on stderr), 2 when it does not\n"
           "parse or cannot be read, or the status given to host.exit(code).\n"
           "\n"
           "  map      the control: every property and method by name, in any letter case\n"
           "  host     the container: loadData, resize, paint, save, pixel, userMode,\n"
           "           modified, saveProperties, loadProperties, events, clearEvents, exit;\n"
           "           mouse, key, contextMenu, cursor, captured, clipRect, clipboard,\n"
           "           drop, setData; bind(db, query, {pollMs}), unbind, pollData,\n"
           "           columns, exec(db, sql)\n"
           "  print    writes its arguments to stdout\n"
           "  args     the arguments after FILE.js\n"
           "\n";
}

// The options before FILE.js.
std::vector<OptionSpec> ScriptOptionTable(bool& list)
{
    // The handler of --list keeps a reference to the caller's flag, so that flag must outlive the
    // table. A handler returns whether it accepted its value; --help has nothing to store, since
    // RunScript acts on ParseResult::Help instead.
    return {
        {"--list",
         {},
         {},
         "print every member of the automation interfaces,\none per line: interface, name, DISPID, kind,\n"
         "type, access, parameters; then the constants of\nthe enums",
         [&list](std::string_view, std::string&) {
             list = true;
             return true;
         }},
        {"--help", "-h", {}, "show this text", [](std::string_view, std::string&) { return true; }},
    };
}

std::string ScriptHelp()
{
    // The table needs a flag to refer to, but this one is never read: the table is built here only
    // for its help texts.
    bool list = false;
    return ScriptUsage() + OptionsHelp(ScriptOptionTable(list));
}

std::string Text(std::string_view s)
{
    return std::string(s);
}

std::string TypeOf(const TlMember& m)
{
    // A named type prints under its own name, and a named dispatch type gets a "*" because the
    // value is an object reference. The second test is therefore reached with a name only for
    // TlType::Dispatch. Members without a type name fall back to the text of their basic type.
    if (!m.typeName.empty() && m.type != TlType::Dispatch)
        return Text(m.typeName);
    if (!m.typeName.empty())
        return Text(m.typeName) + "*";
    return Text(typelib::TypeText(m.type));
}

void PrintList()
{
    // Rows are tab-separated with seven columns, and "-" stands for a column that does not apply,
    // so that a reader can split each line without special cases.
    std::printf("# interface\tname\tdispid\tkind\ttype\taccess\tparameters\n");
    for (const TlInterface& i : typelib::Interfaces()) {
        for (const TlMember& m : i.members) {
            const char* kind = i.isEvents ? "event" : m.IsMethod() ? "method" : "property";
            // Methods are tested first because access has no meaning for them. Among read-only
            // properties, kTlPutAccepted marks those where a put is accepted all the same, and
            // they are listed apart.
            const char* access = m.IsMethod()                      ? "-"
                                 : !m.IsReadOnly()                 ? "read-write"
                                 : (m.flags & kTlPutAccepted) != 0 ? "read-only, put accepted"
                                                                   : "read-only";
            std::string params;
            // Builds "name type, name type (optional)"; the separator goes in before each
            // parameter but the first. An empty result is printed as "-" below.
            for (const TlParam& p : m.params) {
                if (!params.empty())
                    params += ", ";
                params += Text(p.name) + " " + Text(typelib::TypeText(p.type));
                if (p.optional)
                    params += " (optional)";
            }
            std::printf("%s\t%s\t%d\t%s\t%s\t%s\t%s\n", Text(i.name).c_str(), Text(m.name).c_str(), m.dispid, kind,
                        TypeOf(m).c_str(), access, params.empty() ? "-" : params.c_str());
        }
    }
    // Enum constants share the seven columns of the members: the constant's value takes the place
    // of the DISPID, and the type is printed as short for all of them.
    for (const TlEnum& e : typelib::Enums())
        for (const TlEnumMember& m : e.members)
            std::printf("%s\t%s\t%d\tconstant\tshort\t-\t-\n", Text(e.name).c_str(), Text(m.name).c_str(), m.value);
}

// print(...) and the script's arguments.
class CScriptGlobals : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void write(const QString& line)
    {
        // Written by length rather than as a C string, so a NUL inside the script's text does not
        // cut the line short. Output is UTF-8 whatever the locale.
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
    }
};

void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug and info messages and the QStandardPaths notices are dropped, which keeps stderr for
    // the script's own errors and for Qt's warnings and worse.
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "tintara script: %s\n", text.toLocal8Bit().constData());
}

// The line of the script where error arose: the first frame of the stack that belongs
// to the script (frames read "function:line:column:file"), else the error's own line.
int ErrorLine(const QJSValue& error, const QStringList& stack)
{
    for (const QString& frame : stack) {
        const qsizetype fileAt = frame.indexOf(QLatin1String(":file:"));
        const QStringList parts = frame.left(fileAt < 0 ? frame.size() : fileAt).split(QLatin1Char(':'));
        // Frames of code evaluated under the bootstrap name, such as the print wrapper made in
        // RunScript, are passed over so that the line reported is the script's call to them.
        if (fileAt >= 0 && frame.mid(fileAt).contains(QLatin1String(CScriptEngine::BootstrapName())))
            continue;
        if (parts.size() >= 2)
            return parts[1].toInt();
    }
    return error.property("lineNumber").toInt();
}

// A syntax error found while parsing: no function of the script ran (its only frame
// names no function).
bool IsParseError(const QJSValue& error, const QStringList& stack)
{
    // The distinction decides the exit status: 2 for a file that does not parse, 1 for a script
    // that threw. A SyntaxError raised at run time inside a named function has that function in
    // its stack and so counts as thrown.
    return error.property("name").toString() == QLatin1String("SyntaxError") && stack.size() <= 1 &&
           (stack.isEmpty() || stack[0].startsWith(QLatin1Char(':')));
}

}  // namespace

int RunScript(int argc, char** argv)
{
    bool list = false;
    std::string error;
    // Starts at argc, so that a command line without FILE.js is caught by the fileAt >= argc test
    // below.
    int fileAt = argc;
    const std::vector<OptionSpec> table = ScriptOptionTable(list);
    switch (ParseOptions(argc, argv, table, nullptr, error, &fileAt)) {
    case ParseResult::Help: std::fputs(ScriptHelp().c_str(), stdout); return 0;
    case ParseResult::BadUsage: return kReport.BadUsage(error);
    case ParseResult::Ok: break;
    }
    // Handled before FILE.js is looked for, so --list needs no script, and one given with it is
    // not run.
    if (list) {
        PrintList();
        return 0;
    }
    if (fileAt >= argc) {
        // The same text as --help, but on stderr and with the usage status, because here it
        // reports a mistake.
        std::fputs(ScriptHelp().c_str(), stderr);
        return kExitUsage;
    }
    const std::string path = argv[fileAt];
    std::string source;
    if (!ReadWholeFile(path, source, error, kMaxInputBytes)) {
        std::fprintf(stderr, "tintara script: cannot read %s: %s\n", path.c_str(), error.c_str());
        return kExitUsage;
    }

    // Installed before the application object is made, so that messages from Qt's own start-up
    // pass through the filter too.
    qInstallMessageHandler(QtMessage);
    EnsureQtApplication();

    int status = 0;
    CScriptSite site;
    CScriptGlobals globals;
    auto engine = std::make_unique<CScriptEngine>();
    auto contained = std::make_unique<CContainedControl>();
    CTesselCtrl* control = &contained->Get();
    // The control gets its site first, then its size and default state, as a container would do
    // for a new control.
    control->SetClientSite(&site);
    control->SetControlSize(CScriptHost::kDefaultWidth, CScriptHost::kDefaultHeight);
    control->OnResetState();
    // The set-up above may leave records in the site and mark the control modified. Both are
    // cleared so that the script sees only what it causes itself.
    site.ClearRecords();
    control->SetModifiedFlag(false);
    {
        // The host holds references to the engine, the site and the control, so it lives in an
        // inner scope that ends before either of the latter owners is reset.
        CScriptHost host(*engine, site, *control);
        site.engine = engine.get();
        QJSEngine& js = engine->Js();
        // Both objects live on the stack. Without C++ ownership the engine's garbage collector
        // could delete them, as it may any parentless object wrapped by newQObject.
        QJSEngine::setObjectOwnership(&host, QJSEngine::CppOwnership);
        QJSEngine::setObjectOwnership(&globals, QJSEngine::CppOwnership);
        QJSValue global = js.globalObject();
        global.setProperty("host", js.newQObject(&host));
        QJSValue out = js.newQObject(&globals);
        // The outer function keeps the writer in a closure, so scripts see only print. Each
        // argument goes through String and they are joined by spaces: print(1, 'a', null) writes
        // "1 a null".
        global.setProperty("print", js.evaluate(QStringLiteral("(function (out) { return function (...a) { "
                                                               "out.write(a.map(String).join(' ')); }; })"),
                                                QString::fromUtf8(CScriptEngine::BootstrapName()))
                                        .call({out}));
        // With argc 4 and fileAt 1 the array has two elements, and argv[2] becomes args[0].
        QJSValue scriptArgs = js.newArray(quint32(argc - fileAt - 1));
        for (int i = fileAt + 1; i < argc; ++i)
            scriptArgs.setProperty(quint32(i - fileAt - 1), QString::fromLocal8Bit(argv[i]));
        global.setProperty("args", scriptArgs);
        engine->SetControl(MakeTesselDispatch(*control));

        QStringList stack;
        const QJSValue result = engine->Run(QString::fromUtf8(source.data(), qsizetype(source.size())),
                                            QString::fromStdString(path), &stack);
        // Flushed before any error is reported, so that what the script printed comes ahead of the
        // message when both streams go to the same place.
        std::fflush(stdout);
        // A status given to host.exit wins over anything thrown, and no error is printed then.
        if (host.ExitCode()) {
            status = *host.ExitCode();
        } else if (!stack.isEmpty()) {
            // Something was thrown (the stack of the exception is set); an Error that is
            // only the completion value of the last statement was not.
            const bool parse = IsParseError(result, stack);
            // A script may throw any value; one that is not an Error has no message property, so
            // its string form is shown.
            const QString message = result.isError() ? result.property("message").toString() : result.toString();
            std::fprintf(stderr, "tintara script: %s:%d: %s\n", path.c_str(), ErrorLine(result, stack),
                         message.toUtf8().constData());
            status = parse ? kExitUsage : kExitThrown;
        }
        // The site outlives the engine, so its pointer is cleared before the teardown below can
        // use it.
        site.engine = nullptr;
    }
    // The control goes first, while the script's objects still hold references to its
    // automation objects: they must find it gone, not reach it.
    contained.reset();
    engine.reset();
    std::fflush(stdout);
    return status;
}

}  // namespace tintara::cli

#include "script.moc"
