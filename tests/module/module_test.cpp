// The control module through its entry points and the registry directory, as a host
// that loads it with dlopen meets it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/com/class_factory.h"
#include "platform/com/dispatch.h"
#include "platform/com/registry.h"
#include "platform/com/type_info.h"

namespace fs = std::filesystem;

namespace {

// Fixed identities of the module, written out here as a host would know them.
constexpr const char* kControlClsid = "{6C1B7E01-4F0D-4A3C-9E51-2B7A10C43D01}";
constexpr const char* kLibraryId = "{6C1B7E00-4F0D-4A3C-9E51-2B7A10C43D00}";
constexpr const char* kControlIid = "{6C1B7E10-4F0D-4A3C-9E51-2B7A10C43D10}";
constexpr const char* kScriptingCatid = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr const char* kInitializingCatid = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
// The order matters: the registration test pairs these by index with the program ids in
// pageProgIds.
constexpr const char* kPageClsids[] = {
    "{3C488DAE-5B3E-47C0-A763-A34A06008EC9}", "{43965E49-B683-4354-A36B-914D1D5A6707}",
    "{43133674-0FE0-48F7-A552-74E1B77FE356}", "{17B78A74-B849-49B8-B143-25770346DA96}"};

GUID Guid(const char* text)
{
    return GuidFromString(text).value();
}

struct Module {
    // Stays null when loading failed, and then the four function pointers stay null as well.
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
};

// The module, loaded once for the process (as COM keeps a module loaded).
const Module& TheModule()
{
    static const Module module = [] {
        Module m;
        // RTLD_NOW resolves the module's symbols here, so an unresolved one fails the load instead
        // of a later call. RTLD_LOCAL keeps its symbols out of the global scope, which is why each
        // entry point is fetched with dlsym.
        m.handle = ::dlopen(TINTARA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m.handle == nullptr)
            return m;
        // An export that is not found gives a null pointer; SetUp checks each of the four before a
        // test body runs.
        m.getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(m.handle, "DllGetClassObject"));
        m.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(m.handle, "DllCanUnloadNow"));
        m.registerServer = reinterpret_cast<DllRegisterServerFn>(::dlsym(m.handle, "DllRegisterServer"));
        m.unregisterServer = reinterpret_cast<DllUnregisterServerFn>(::dlsym(m.handle, "DllUnregisterServer"));
        return m;
    }();
    return module;
}

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string. A check that some text is absent
    // would therefore pass on a missing file, so such checks need a companion that finds text
    // which must be there.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below root whose name marks it as a temporary (left by a write that did
// not finish).
std::vector<std::string> TemporaryFiles(const fs::path& root)
{
    std::vector<std::string> found;
    // The error code keeps a missing root or an unreadable folder from throwing: the walk ends
    // there and the names found so far are returned.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".tmp.") != std::string::npos)
            found.push_back(it->path().string());
    return found;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handle comes first because the other pointers are null without it. A failed ASSERT
        // here keeps the test body from running.
        ASSERT_NE(TheModule().handle, nullptr) << ::dlerror();
        ASSERT_NE(TheModule().getClassObject, nullptr);
        ASSERT_NE(TheModule().canUnloadNow, nullptr);
        ASSERT_NE(TheModule().registerServer, nullptr);
        ASSERT_NE(TheModule().unregisterServer, nullptr);
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tintara-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        // Only base exists at this point. The registry folder is left for the registration to
        // create, which lets a blocked case put a plain file or a read-only folder there first.
        // The module is directed to it by the environment variable.
        registry = base / "registry";
        ::setenv("TINTARA_REGISTRY", registry.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("TINTARA_REGISTRY");
        std::error_code ec;
        // Write permission has to come back before the removal, because entries cannot be deleted
        // from a folder that lacks it and the read-only cases leave such folders behind. Errors go
        // to ec so that cleaning up does not throw.
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base, ec);
    }

    // Each class is one file named by its id exactly as written, braces and upper case included.
    fs::path ClassFile(const char* clsid) const { return registry / "CLSID" / clsid; }
    fs::path CategoryFile(const char* catid) const { return registry / "Component Categories" / catid; }

    fs::path base;
    fs::path registry;
};

TEST_F(ModuleTest, RegisteringTwiceSucceedsAndWritesTheControlClassOnce)
{
    EXPECT_EQ(TheModule().registerServer(), S_OK);
    EXPECT_EQ(TheModule().registerServer(), S_OK);

    // The registry entries hold the module's absolute path with links resolved, so the expected
    // text is built from the canonical path.
    const std::string module = fs::canonical(TINTARA_MODULE_PATH).string();
    const std::string expected = std::string("# CLSID\\") + kControlClsid +
                                 "\n"
                                 "(default)=Orvel Tintara Control\n"
                                 "ProgID=Tintrix.TintrixCtrl.1\n"
                                 "InprocServer32=" +
                                 module +
                                 "\n"
                                 "InprocServer32\\ThreadingModel=Apartment\n"
                                 "ToolboxBitmap32=" +
                                 module +
                                 ", 1\n"
                                 "MiscStatus=0\n"
                                 "MiscStatus\\1=131473\n"
                                 "TypeLib={6C1B7E00-4F0D-4A3C-9E51-2B7A10C43D00}\n"
                                 "Version=1.1\n"
                                 "Control=\n"
                                 "Programmable=\n"
                                 "Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}=\n"
                                 "Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}=\n";
    // The whole file is compared, so a second registration that appended its values instead of
    // replacing them would fail here, as would a change in their order.
    EXPECT_EQ(ReadText(ClassFile(kControlClsid)), expected);

    const std::string scripting = ReadText(CategoryFile(kScriptingCatid));
    EXPECT_NE(scripting.find("409=Controls that are safely scriptable\n"), std::string::npos) << scripting;
    // Equal first and last positions mean the class is listed no more than once. They are also
    // equal when it is not listed at all, which the next check rules out.
    EXPECT_EQ(scripting.find(std::string("Class\\") + kControlClsid),
              scripting.rfind(std::string("Class\\") + kControlClsid));
    EXPECT_NE(scripting.find(std::string("Class\\") + kControlClsid + "=\n"), std::string::npos);
    EXPECT_NE(
        ReadText(CategoryFile(kInitializingCatid)).find("409=Controls safely initializable from persistent data\n"),
        std::string::npos);

    const std::string typeLib = ReadText(registry / "TypeLib" / kLibraryId);
    EXPECT_NE(typeLib.find("1.1=TintaraLib\n"), std::string::npos) << typeLib;
    // The 409 in the key is the locale in hexadecimal, the same one the loaded library reports as
    // lcid 0x409.
    EXPECT_NE(typeLib.find("1.1\\409\\linux=" + module + "\n"), std::string::npos) << typeLib;

    const char* pageProgIds[] = {"Corvane.SpatialTesselPropPage.1", "Tessel.CLayersPropPage", "Tessel.CAliasPropPage",
                                 "Tintara.ViewerPropPage"};
    for (int i = 0; i < 4; ++i) {
        const std::string page = ReadText(ClassFile(kPageClsids[i]));
        EXPECT_NE(page.find(std::string("ProgID=") + pageProgIds[i] + "\n"), std::string::npos) << page;
        EXPECT_NE(page.find("InprocServer32\\ThreadingModel=Apartment\n"), std::string::npos) << page;
    }
    EXPECT_TRUE(TemporaryFiles(registry).empty());
}

TEST_F(ModuleTest, UnregisteringRemovesTheClassesAndKeepsTheCategories)
{
    ASSERT_EQ(TheModule().registerServer(), S_OK);
    EXPECT_EQ(TheModule().unregisterServer(), S_OK);

    EXPECT_FALSE(fs::exists(ClassFile(kControlClsid)));
    for (const char* page : kPageClsids)
        EXPECT_FALSE(fs::exists(ClassFile(page)));
    EXPECT_FALSE(fs::exists(registry / "TypeLib" / kLibraryId));
    for (const char* catid : {kScriptingCatid, kInitializingCatid}) {
        const std::string category = ReadText(CategoryFile(catid));
        // Finding the description proves that the category file is still there; without it the
        // next check would also pass on a missing file, which reads as empty.
        EXPECT_NE(category.find("409=Controls "), std::string::npos) << category;
        EXPECT_EQ(category.find(kControlClsid), std::string::npos) << category;
    }
    // Unregistering what is not registered changes nothing and succeeds.
    EXPECT_EQ(TheModule().unregisterServer(), S_OK);
}

TEST_F(ModuleTest, CanUnloadOnlyWithoutLiveObjectsAndLocks)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(TheModule().getClassObject(Guid(kControlClsid), IID_IClassFactory, factory.ReleaseAndGetVoidAddress()),
              S_OK);
    // The factory is still held here, yet it does not keep the module loaded; only created objects
    // and server locks do.
    EXPECT_EQ(TheModule().canUnloadNow(), S_OK);

    ComPtr<IDispatch> first, second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, first.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, second.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(TheModule().canUnloadNow(), S_FALSE);
    // With two objects alive, releasing one must not be enough: the module has to count its
    // objects, not just note that one was made.
    first = nullptr;
    EXPECT_EQ(TheModule().canUnloadNow(), S_FALSE);
    second = nullptr;
    EXPECT_EQ(TheModule().canUnloadNow(), S_OK);

    // A lock holds the module with no object alive, so a host can keep a factory for later use.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(TheModule().canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(TheModule().canUnloadNow(), S_OK);

    ComPtr<IUnknown> aggregated;
    ComPtr<IUnknown> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.ReleaseAndGetVoidAddress()), S_OK);
    // A live object serves as the outer one, so the refusal is about aggregation itself and not
    // about a null argument.
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, aggregated.ReleaseAndGetVoidAddress()),
              CLASS_E_NOAGGREGATION);
    ComPtr<IClassFactory> none;
    // A well-formed id that names the type library and no class, so there is no factory to return.
    EXPECT_EQ(TheModule().getClassObject(Guid(kLibraryId), IID_IClassFactory, none.ReleaseAndGetVoidAddress()),
              CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ModuleTest, CreatesTheControlByProgIdAndByClsidThroughTheRegistry)
{
    CLSID clsid;
    // The registry folder is still empty, so both the lookup by name and the creation by id must
    // fail. This shows that the later successes come from the registration.
    EXPECT_EQ(CLSIDFromProgID("Tintrix.TintrixCtrl.1", &clsid), REGDB_E_CLASSNOTREG);
    ComPtr<IDispatch> unregistered;
    EXPECT_EQ(CoCreateInstance(Guid(kControlClsid), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               unregistered.ReleaseAndGetVoidAddress()),
              REGDB_E_CLASSNOTREG);

    ASSERT_EQ(TheModule().registerServer(), S_OK);
    ASSERT_EQ(CLSIDFromProgID("Tintrix.TintrixCtrl.1", &clsid), S_OK);
    EXPECT_EQ(GuidToString(clsid), kControlClsid);

    // Once through the id found by name and once through the id a host has written down; each
    // round makes its own control.
    for (const GUID& id : {clsid, Guid(kControlClsid)}) {
        ComPtr<IDispatch> map;
        ASSERT_EQ(
            CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, Guid(kControlIid), map.ReleaseAndGetVoidAddress()),
            S_OK);
        DISPID dispid = DISPID_UNKNOWN;
        ASSERT_EQ(map->GetIDsOfNames("bincount", &dispid), S_OK);
        // The number is pinned because clients bound early carry it in their own code and do not
        // ask for it by name.
        EXPECT_EQ(dispid, 11);
        VARIANT count;
        DISPPARAMS none;
        ASSERT_EQ(map->Invoke(dispid, DISPATCH_PROPERTYGET, none, &count, nullptr), S_OK);
        EXPECT_EQ(count.vt, VT_I4);
        // The value of a control just made, before anything has been set on it.
        EXPECT_EQ(count.lVal, 5);

        UINT infos = 0;
        ASSERT_EQ(map->GetTypeInfoCount(&infos), S_OK);
        // One type info means that index 0 is the only valid one; index 1 is refused at the end of
        // the round.
        EXPECT_EQ(infos, 1u);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(map->GetTypeInfo(0, 0x409, info.ReleaseAndGetAddressOf()), S_OK);
        TYPEATTR attr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(GuidToString(attr.guid), kControlIid);
        ComPtr<ITypeLib> lib;
        // Starts at a value the call should not give, so that the 0 checked below must have been
        // written by it.
        UINT index = 99;
        ASSERT_EQ(info->GetContainingTypeLib(lib.ReleaseAndGetAddressOf(), &index), S_OK);
        EXPECT_EQ(index, 0u);
        TLIBATTR libAttr;
        ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
        EXPECT_EQ(GuidToString(libAttr.guid), kLibraryId);
        EXPECT_EQ(libAttr.wMajorVerNum, 1);
        EXPECT_EQ(libAttr.wMinorVerNum, 1);
        EXPECT_EQ(libAttr.lcid, 0x409u);
        ComPtr<ITypeInfo> none2;
        EXPECT_EQ(map->GetTypeInfo(1, 0x409, none2.ReleaseAndGetAddressOf()), DISP_E_BADINDEX);
    }

    // The pages are registered but their objects are not made by this module.
    CLSID page;
    ASSERT_EQ(CLSIDFromProgID("Tessel.CLayersPropPage", &page), S_OK);
    ComPtr<IUnknown> pageObject;
    // This code, and not REGDB_E_CLASSNOTREG, shows that the registry entry was found and that the
    // module itself declined the class.
    EXPECT_EQ(
        CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, pageObject.ReleaseAndGetVoidAddress()),
        CLASS_E_CLASSNOTAVAILABLE);
}

// Ways the registry can refuse writes, and the failure each gives: the type library is
// registered first, so a registry that takes nothing fails there.
struct BlockedCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ between cases.
    const char* name;
    const char* blocked;  // path below the test folder made unwritable
    bool asFile;          // blocked by a plain file in place of the folder (works for root too)
    HRESULT expected;
};

class BlockedRegistryTest : public ModuleTest, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedRegistryTest, FailsWithTheOrderedCodeAndWritesNoClass)
{
    const BlockedCase& c = GetParam();
    const fs::path blocked = base / c.blocked;
    if (c.asFile) {
        // For registry/CLSID this makes the registry folder first; for registry the parent is
        // base, which already exists. Opening the stream then creates the plain file that stands
        // in the folder's way.
        fs::create_directories(blocked.parent_path());
        std::ofstream(blocked) << "not a folder\n";
    } else {
        if (::geteuid() == 0)
            GTEST_SKIP() << "permissions do not stop root";
        fs::create_directories(blocked);
        // Replaces the permissions with read and enter only: the folder can still be listed, as
        // the scan for temporaries below needs, but nothing can be created in it.
        fs::permissions(blocked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Blocking the whole registry stops the type library, the first step. Blocking only CLSID lets
    // that step through and fails at the classes, hence the two different codes.
    EXPECT_EQ(TheModule().registerServer(), c.expected);
    EXPECT_FALSE(fs::exists(ClassFile(kControlClsid)));
    // When only CLSID is blocked the category could still be written, so its absence shows that a
    // failed class leaves no category behind.
    EXPECT_FALSE(fs::exists(CategoryFile(kScriptingCatid)));
    // Scans from base because registry is a plain file in one of the cases, and a walk started
    // there would end at once with nothing found.
    EXPECT_TRUE(TemporaryFiles(base).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockedRegistryTest,
    ::testing::Values(BlockedCase{"RegistryIsAFile", "registry", true, SELFREG_E_TYPELIB},
                      BlockedCase{"ClassFolderIsAFile", "registry/CLSID", true, SELFREG_E_CLASS},
                      BlockedCase{"ReadOnlyRegistry", "registry", false, SELFREG_E_TYPELIB},
                      BlockedCase{"ReadOnlyClassFolder", "registry/CLSID", false, SELFREG_E_CLASS}),
    [](const ::testing::TestParamInfo<BlockedCase>& info) { return std::string(info.param.name); });

// Runs body in a child process and returns its exit status (-1 when it did not exit).
template <class Body>
int InChild(Body body)
{
    const pid_t pid = ::fork();
    // _exit leaves without running the exit handlers and static destructors copied from the
    // parent, so the child does not end the test program a second time.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    // After a failed fork there is nothing to wait for, and the test order skips waitpid. A child
    // killed by a signal has no exit status and also gives -1.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    // Only the low eight bits of the body's result survive, so bodies should return small
    // non-negative numbers.
    return WEXITSTATUS(status);
}

TEST_F(ModuleTest, TwoRegistrationsAtOnceLeaveAConsistentRegistry)
{
    // Stops at the first failure and returns 0 or 1, so that the result can also serve as an exit
    // status.
    auto registerMany = [] {
        for (int i = 0; i < 25; ++i)
            if (TheModule().registerServer() != S_OK)
                return 1;
        return 0;
    };
    // InChild would wait for the child before going on, so the fork is made directly here: the
    // child runs its 25 registrations while the parent runs its own 25 on the same folder. SetUp
    // loaded the module beforehand, so both start with it in memory.
    const pid_t first = ::fork();
    if (first == 0)
        ::_exit(registerMany());
    const int second = registerMany();
    int status = 0;
    // The child must have ended before the registry is read, or its writes could still be under
    // way.
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(second, 0);

    const CRegistry reg(registry);
    const auto classes = reg.All(CRegistry::kClasses);
    // The control and its four property pages.
    EXPECT_EQ(classes.size(), 5u);
    const std::optional<CRegKey> control = reg.Get(CRegistry::kClasses, Guid(kControlClsid));
    ASSERT_TRUE(control.has_value());
    EXPECT_EQ(control->NamesWithPrefix("Implemented Categories\\").size(), 2u);
    for (const char* catid : {kScriptingCatid, kInitializingCatid}) {
        const std::optional<CRegKey> category = reg.Get(CRegistry::kCategories, Guid(catid));
        ASSERT_TRUE(category.has_value());
        // Comparing the full list catches both a class lost when one process overwrote the other's
        // file and a class entered twice.
        EXPECT_EQ(category->NamesWithPrefix("Class\\"),
                  std::vector<std::string>{std::string("Class\\") + kControlClsid});
    }
    EXPECT_TRUE(TemporaryFiles(registry).empty());
}

TEST(ModuleHelpPath, IsBesideTheModuleWhateverTheCurrentDirectory)
{
    const fs::path module = fs::canonical(TINTARA_MODULE_PATH);
    const std::string expected = (module.parent_path() / "Tintrix.hlp").string();
    // A fresh process loads the module by a path relative to its folder, then moves
    // elsewhere before asking.
    const int status = InChild([&] {
        if (::chdir(module.parent_path().c_str()) != 0)
            return 2;
        // The leading ./ makes dlopen take the name as a path; a name without a slash would be
        // looked up in the library search path instead.
        void* handle = ::dlopen(("./" + module.filename().string()).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return 3;
        // Moving away after the load exposes a help path worked out from the current directory: it
        // would then point below / and not beside the module.
        if (::chdir("/") != 0)
            return 4;
        auto help = reinterpret_cast<const char* (*)()>(::dlsym(handle, "TintaraHelpFilePath"));
        if (help == nullptr)
            return 5;
        return expected == help() ? 0 : 1;
    });
    // A nonzero status tells which step failed: 2 entering the folder, 3 loading, 4 moving away, 5
    // finding the export, 1 a different path.
    EXPECT_EQ(status, 0);
}

TEST(ModuleVersion, NamesTheVersionResourceFields)
{
    // This test has no fixture to check the handle, so it does so itself before looking up the
    // export.
    ASSERT_NE(TheModule().handle, nullptr);
    auto value = reinterpret_cast<const char* (*)(const char*)>(::dlsym(TheModule().handle, "TintaraVersionValue"));
    ASSERT_NE(value, nullptr);
    const std::pair<const char*, const char*> fields[] = {
        {"FileDescription", "Tintara Control"}, {"FileVersion", "1.1.0.73"}, {"ProductVersion", "1.1.0.73"},
        {"FixedFileVersion", "1,1,0,73"},       {"InternalName", "Tintara"}, {"ProductName", "Tintara"},
        {"OriginalFilename", "Tintrix.OCX"},    {"OLESelfRegister", ""},
    };
    for (const auto& [name, expected] : fields) {
        // Null means that a field does not exist, while OLESelfRegister exists with an empty
        // value; the two must stay distinguishable.
        ASSERT_NE(value(name), nullptr) << name;
        EXPECT_STREQ(value(name), expected) << name;
    }
    // A name without a field gives null, not an empty string.
    EXPECT_EQ(value("CompanyName"), nullptr);
}

}  // namespace
