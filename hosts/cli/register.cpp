// `tintara register`, `tintara unregister` and `tintara registry`: load the control
// module with dlopen and call its DllRegisterServer or DllUnregisterServer, or list
// what the registry directory holds.
#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/cli/option_table.h"
#include "platform/com/class_factory.h"
#include "platform/com/registry.h"

namespace fs = std::filesystem;

namespace tintara::cli {

namespace {

// A bare file name: DefaultModule joins it to each folder it tries.
constexpr const char* kModuleName = "libtintara-control.so";

// An unset registry leaves the environment as it is; an unset module makes CallModule ask
// DefaultModule.
struct RegistryOptions {
    std::optional<std::string> registry;
    std::optional<std::string> module;
};

// The --registry handler keeps a reference to options and writes to it during parsing, so the
// returned table must not be used after options is gone.
std::vector<OptionSpec> OptionTable(RegistryOptions& options)
{
    return {
        {"--registry",
         {},
         "DIR",
         "the registry directory (default $TINTARA_REGISTRY,\nelse $XDG_DATA_HOME/tintara/registry, else\n"
         "~/.local/share/tintara/registry)",
         [&options](std::string_view value, std::string& error) {
             // An empty directory is refused here, before it could be put into TINTARA_REGISTRY.
             if (value.empty()) {
                 error = "--registry needs a directory";
                 return false;
             }
             options.registry = std::string(value);
             return true;
         }},
        {"--help", "-h", {}, "show this text", [](std::string_view, std::string&) { return true; }},
    };
}

std::string Usage(std::string_view command, bool takesModule)
{
    // The command name selects the description, with the registry listing as the fallback, while
    // takesModule only adds MODULE to the usage line.
    std::string text =
        "usage: tintara " + std::string(command) + " [--registry DIR]" + (takesModule ? " [MODULE]" : "") + "\n\n";
    if (command == "register")
        text += "Loads the control module (MODULE, else " + std::string(kModuleName) +
                " found beside\nthe tintara command) and calls its DllRegisterServer: the type library,\n"
                "the control, its property pages and the component categories are\nwritten to the registry "
                "directory.\n\n";
    else if (command == "unregister")
        text += "Loads the control module and calls its DllUnregisterServer: the type\nlibrary and the classes are "
                "removed; the component categories stay.\n\n";
    else
        text += "Lists the classes, type libraries and component categories of the\nregistry directory.\n\n";
    // OptionTable needs an object for its handlers to refer to; only the help texts are read here,
    // so nothing is stored in it.
    RegistryOptions unused;
    return text + "options:\n" + OptionsHelp(OptionTable(unused));
}

// The module beside the command: in the build tree (module/ beside hosts/) or
// installed (lib/ or lib/tintara/ beside bin/).
std::optional<std::string> DefaultModule()
{
    std::error_code ec;
    // On Linux this link names the running executable, so the search does not depend on the
    // current directory or on PATH.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    const fs::path dir = exe.parent_path();
    // The first regular file in this order wins. For /usr/bin/tintara the third candidate is
    // /usr/bin/../lib/libtintara-control.so, which is returned as /usr/lib/libtintara-control.so
    // when no links are involved.
    for (const fs::path& candidate : {dir / kModuleName, dir / ".." / ".." / "module" / kModuleName,
                                      dir / ".." / "lib" / kModuleName, dir / ".." / "lib" / "tintara" / kModuleName}) {
        // With the error_code overload a missing candidate counts as false instead of throwing,
        // and the loop goes on to the next place.
        if (fs::is_regular_file(candidate, ec))
            return fs::weakly_canonical(candidate, ec).string();
    }
    return std::nullopt;
}

std::string HresultText(HRESULT hr)
{
    char text[64];
    // The cast to unsigned prints a negative failure code as its usual eight hex digits, such as
    // 0x80004005 for E_FAIL.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    std::string out = text;
    if (hr == SELFREG_E_TYPELIB)
        out += " (SELFREG_E_TYPELIB: the type library could not be registered)";
    if (hr == SELFREG_E_CLASS)
        out += " (SELFREG_E_CLASS: the classes could not be registered)";
    return out;
}

// Returns -1 when the command should go on, otherwise the exit status to end with, which is why
// callers test for a status of 0 or more. Options are filled in through the table's handlers and
// the positional callback.
int ParseCommon(int argc, char** argv, std::string_view command, bool takesModule, RegistryOptions& options)
{
    const std::string name(command);
    std::string error;
    const std::vector<OptionSpec> table = OptionTable(options);
    const PositionalFn positional = [&](std::string_view argument, std::string& message) {
        // The first positional argument becomes the module; a second one, or any for a command
        // that takes no module, is an error.
        if (!takesModule || options.module) {
            message = "unexpected argument '" + std::string(argument) + "'";
            return false;
        }
        options.module = std::string(argument);
        return true;
    };
    switch (ParseOptions(argc, argv, table, positional, error)) {
    case ParseResult::Help: std::fputs(Usage(command, takesModule).c_str(), stdout); return 0;
    case ParseResult::BadUsage: return CommandReport{name.c_str()}.BadUsage(error);
    case ParseResult::Ok: break;
    }
    // The module reads the registry's place from the environment.
    if (options.registry)
        ::setenv("TINTARA_REGISTRY", options.registry->c_str(), 1);
    // By now the environment names the chosen registry, so callers must ask for RegistryDirectory
    // only after this function returns.
    return -1;
}

// Shared body of register and unregister, which differ in the entry point called and in the
// wording of messages. It settles the module's path and checks for a registry directory before
// loading the module, so these errors are reported without running its code.
int CallModule(int argc, char** argv, std::string_view command, const char* entry)
{
    RegistryOptions options;
    if (const int status = ParseCommon(argc, argv, command, true, options); status >= 0)
        return status;
    const std::string name(command);
    const CommandReport report{name.c_str()};
    std::string module;
    if (options.module) {
        // A bare file name would make dlopen search the library path; a path is meant.
        std::error_code ec;
        // With /home/a as the current directory, libx.so becomes /home/a/libx.so. Whether the file
        // exists is left for dlopen to report.
        module = fs::absolute(*options.module, ec).string();
    } else if (std::optional<std::string> found = DefaultModule()) {
        module = *found;
    } else {
        std::fprintf(stderr, "tintara %s: no %s beside the tintara command; give MODULE\n", name.c_str(), kModuleName);
        return kExitUsage;
    }
    if (RegistryDirectory().empty()) {
        return report.Failed("no registry directory: set HOME or TINTARA_REGISTRY, or give --registry");
    }
    // RTLD_NOW binds all undefined functions at once, so a missing one makes the load fail here
    // rather than during a later call. RTLD_LOCAL keeps the module's symbols from being used to
    // resolve those of libraries loaded later.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return report.Failed("cannot load " + module + ": " + ::dlerror());
    }
    // Both entry points are called through the same function type, without arguments and with an
    // HRESULT as the result.
    auto function = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entry));
    if (function == nullptr) {
        return report.Failed(module + " has no " + entry);
    }
    const HRESULT hr = function();
    // FAILED is true for negative codes only, so a success code other than S_OK, such as S_FALSE,
    // is also reported as done.
    if (FAILED(hr)) {
        return report.Failed(std::string(entry) + " of " + module + " failed in " + RegistryDirectory().string() +
                             ": " + HresultText(hr));
    }
    std::printf("%s: %s in %s\n", module.c_str(), command == "register" ? "registered" : "unregistered",
                RegistryDirectory().c_str());
    return 0;
}

std::string ValueOr(const CRegKey& key, std::string_view name)
{
    // A missing value becomes an empty field, which keeps the tab-separated columns of a row in
    // place.
    return key.Value(name).value_or("");
}

}  // namespace

int RunRegister(int argc, char** argv)
{
    return CallModule(argc, argv, "register", "DllRegisterServer");
}
int RunUnregister(int argc, char** argv)
{
    return CallModule(argc, argv, "unregister", "DllUnregisterServer");
}

// Prints three tab-separated tables, each under a header line beginning with '#': classes, type
// libraries and component categories. The order of the arguments in each row must match its
// header.
int RunRegistry(int argc, char** argv)
{
    RegistryOptions options;
    if (const int status = ParseCommon(argc, argv, "registry", false, options); status >= 0)
        return status;
    const CRegistry registry(RegistryDirectory());
    std::printf("# registry %s\n", registry.Root().c_str());
    std::printf("# classes: CLSID\tProgID\ttype name\tmodule\tcreation\n");
    for (const auto& [clsid, key] : registry.All(CRegistry::kClasses)) {
        // Each class is created once through its module, as a host would create it.
        ComPtr<IUnknown> object;
        const HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.ReleaseAndGetVoidAddress());
        // A failed creation is part of the listing, not an error of the command: known codes get a
        // phrase, others their hex value, and the loop goes on to the next class.
        const std::string creation = SUCCEEDED(hr)                     ? "creatable"
                                     : hr == CO_E_DLLNOTFOUND          ? "module not loadable"
                                     : hr == CLASS_E_CLASSNOTAVAILABLE ? "not creatable by this module"
                                                                       : "failed " + HresultText(hr);
        std::printf("%s\t%s\t%s\t%s\t%s\n", GuidToString(clsid).c_str(), ValueOr(key, regkey::kProgId).c_str(),
                    ValueOr(key, regkey::kDefault).c_str(), ValueOr(key, regkey::kInprocServer).c_str(),
                    creation.c_str());
    }
    std::printf("# type libraries: LIBID\tversion\tname\n");
    for (const auto& [libid, key] : registry.All(CRegistry::kTypeLibs)) {
        // Entry names holding a backslash are skipped; each remaining name is printed as a version
        // with its value as the library's name.
        for (const auto& [name, value] : key.Entries())
            if (name.find('\\') == std::string::npos)
                std::printf("%s\t%s\t%s\n", GuidToString(libid).c_str(), name.c_str(), value.c_str());
    }
    std::printf("# component categories: CATID\tdescription\tclasses\n");
    for (const auto& [catid, key] : registry.All(CRegistry::kCategories)) {
        std::string classes;
        // The prefix that marks a class entry is cut off, leaving the rest of its name; several
        // are joined by spaces, and a category without any shows "-".
        for (const std::string& name : key.NamesWithPrefix(regkey::kCategoryClass))
            classes += (classes.empty() ? "" : " ") + name.substr(regkey::kCategoryClass.size());
        std::printf("%s\t%s\t%s\n", GuidToString(catid).c_str(), ValueOr(key, "409").c_str(),
                    classes.empty() ? "-" : classes.c_str());
    }
    return 0;
}

}  // namespace tintara::cli
