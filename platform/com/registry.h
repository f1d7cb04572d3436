// The registry of classes on a system without the Windows registry: a directory of
// plain text files that a person can read, one file per key, with the names Windows
// gives them:
//
//   CLSID/{clsid}                  a class: ProgID, InprocServer32, ThreadingModel, ...
//   TypeLib/{libid}                a type library: version, locale, module, help folder
//   Component Categories/{catid}   a category: its description per locale and the
//                                  classes that implement it
//
// Each file holds one value a line, "Name=Value", names relative to the key
// ("InprocServer32\ThreadingModel=Apartment"); lines starting with '#' are comments.
// A file is replaced whole: written to a temporary file beside it, flushed, then
// renamed over it, so that a reader sees the old or the new file and never a part.
// Writers hold the lock file ".lock" (flock) for the whole of a registration, so two
// registrations at once run one after the other.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

// One key's values, in file order.
class CRegKey {
public:
    using Entry = std::pair<std::string, std::string>;

    const std::vector<Entry>& Entries() const { return entries; }
    // The value of name; nullopt when absent.
    std::optional<std::string> Value(std::string_view name) const;
    // Sets name (replacing its value, keeping its place) or appends it.
    void Set(std::string_view name, std::string_view value);
    // Removes name; false when it was absent.
    bool Remove(std::string_view name);
    // The names that start with prefix, in order.
    std::vector<std::string> NamesWithPrefix(std::string_view prefix) const;

    // The text form; names or values with a line break or a NUL are refused (false).
    bool ToText(std::string_view title, std::string& text) const;
    // Parses the text form; lines without '=' and comments are skipped.
    static CRegKey FromText(std::string_view text);

private:
    std::vector<Entry> entries;
};

// The registry directory: $TINTARA_REGISTRY, else $XDG_DATA_HOME/tintara/registry, else
// $HOME/.local/share/tintara/registry (empty when none of them is set).
std::filesystem::path RegistryDirectory();

class CRegistry {
public:
    static constexpr std::string_view kClasses = "CLSID";
    static constexpr std::string_view kTypeLibs = "TypeLib";
    static constexpr std::string_view kCategories = "Component Categories";

    explicit CRegistry(std::filesystem::path root) : root(std::move(root)) {}
    const std::filesystem::path& Root() const { return root; }

    // Holds the registry's lock file while it lives.
    class Lock {
    public:
        Lock() = default;
        Lock(Lock&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
        Lock& operator=(Lock&& o) noexcept;
        ~Lock();
        bool Held() const { return fd >= 0; }

    private:
        friend class CRegistry;
        explicit Lock(int fd) : fd(fd) {}
        int fd = -1;
    };
    // Creates the directory when needed and waits for the lock. An unheld Lock and
    // hr set (E_ACCESSDENIED, STG_E_WRITEFAULT) when the directory or the lock file
    // cannot be made.
    Lock Acquire(HRESULT& hr) const;

    // The key of id under hive; nullopt when there is none or it cannot be read.
    std::optional<CRegKey> Get(std::string_view hive, const GUID& id) const;
    // Every key under hive, ordered by GUID text.
    std::vector<std::pair<GUID, CRegKey>> All(std::string_view hive) const;
    // Replaces the key's file whole (see above). S_OK, or E_ACCESSDENIED / STG_E_WRITEFAULT
    // with nothing changed (no temporary file is left).
    HRESULT Put(std::string_view hive, const GUID& id, const CRegKey& key) const;
    // Removes the key; S_OK also when it was absent, E_ACCESSDENIED when it stays.
    HRESULT Remove(std::string_view hive, const GUID& id) const;

    // The category with its description in locale (cut to 127 characters); an
    // existing category keeps its classes.
    HRESULT RegisterCategory(const GUID& catid, std::uint32_t locale, std::string_view description) const;
    // Lists the class under each category and each category under the class's
    // "Implemented Categories". The class must be registered (REGDB_E_CLASSNOTREG).
    HRESULT RegisterClassImplCategories(const GUID& clsid, const std::vector<GUID>& catids) const;
    // Takes the class out of each category; the categories stay.
    HRESULT UnRegisterClassImplCategories(const GUID& clsid, const std::vector<GUID>& catids) const;

    // The class whose ProgID value is progId; nullopt when none.
    std::optional<GUID> FindProgId(std::string_view progId) const;

private:
    std::filesystem::path KeyPath(std::string_view hive, const GUID& id) const;

    std::filesystem::path root;
};

// The value names of the class key and of a category key that others read.
namespace regkey {
inline constexpr std::string_view kDefault = "(default)";
inline constexpr std::string_view kProgId = "ProgID";
inline constexpr std::string_view kInprocServer = "InprocServer32";
inline constexpr std::string_view kThreadingModel = "InprocServer32\\ThreadingModel";
inline constexpr std::string_view kImplementedCategories = "Implemented Categories\\";
inline constexpr std::string_view kCategoryClass = "Class\\";
}  // namespace regkey
