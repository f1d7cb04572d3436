// The type library: one description of every dispatch interface of the control and of
// its automation objects (members with DISPID, kind, types, parameters, read-only flags
// and help strings), of the enums, and of the event interface. Invoke and
// GetIDsOfNames of every object, the `--set` option of `tintara render` and the script
// host all read their surface from here, so that they cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The type of a property, a parameter or a method's result, as the library declares it.
enum class TlType : std::uint8_t {
    Void,      // a method without result
    Short,     // VT_I2 (an enum when the member names one)
    Long,      // VT_I4
    Double,    // VT_R8
    Bool,      // VARIANT_BOOL
    String,    // BSTR
    Color,     // OLE_COLOR: an unsigned 32-bit value
    Variant,   // any VARIANT
    Dispatch,  // an automation object (the interface named in `typeName` when known)
    Unknown,   // IUnknown (the enumerator of _NewEnum)
    Cursor,    // ICursor*, the data-binding cursor
};

enum class TlKind : std::uint8_t { Property, Method };

// Member flags.
inline constexpr std::uint8_t kTlReadOnly = 0x01;  // shown read-only; a put raises error 383
// Declared read-only for browsers, yet the object accepts a put (Center and
// RegionOfInterest of the control).
inline constexpr std::uint8_t kTlPutAccepted = 0x02;
inline constexpr std::uint8_t kTlHidden = 0x04;  // not offered by browsers (_Item, _NewEnum)

struct TlParam {
    std::string_view name;
    TlType type;
    bool optional = false;
};

struct TlMember {
    std::string_view name;
    std::int32_t dispid;
    TlKind kind;
    TlType type;                // of the property, or of the method's result
    std::string_view typeName;  // the enum of a Short, the interface of a Dispatch, or empty
    std::span<const TlParam> params;
    std::uint8_t flags;
    std::string_view help;
    // The values a put accepts, in words ("1 to 16"); empty where the type says it all
    // (an enum lists its members).
    std::string_view range = {};

    bool IsMethod() const { return kind == TlKind::Method; }
    bool IsReadOnly() const { return (flags & kTlReadOnly) != 0; }
    // Whether Invoke takes a put (a property that is not read-only, or one that
    // accepts a put anyway).
    bool AcceptsPut() const { return kind == TlKind::Property && (!IsReadOnly() || (flags & kTlPutAccepted) != 0); }
    std::size_t RequiredParams() const
    {
        std::size_t n = 0;
        for (const TlParam& p : params)
            if (!p.optional)
                ++n;
        return n;
    }
};

struct TlInterface {
    std::string_view name;
    std::string_view iid;        // registry form of its GUID
    bool isEvents;               // the event interface: members are events (kind Method)
    std::int32_t defaultDispid;  // the member DISPID_VALUE stands for; 0 when it has none
    std::span<const TlMember> members;
    std::string_view help;

    // By name without regard to ASCII case, or by DISPID; null when absent.
    const TlMember* Find(std::string_view memberName) const;
    const TlMember* Find(std::int32_t dispid) const;
};

struct TlEnumMember {
    std::string_view name;
    std::int32_t value;
};

struct TlEnum {
    std::string_view name;
    std::span<const TlEnumMember> members;

    // The value of a member named without regard to case; false when there is none.
    bool ValueOf(std::string_view memberName, std::int32_t& value) const;
    // The name of value; empty when no member has it.
    std::string_view NameOf(std::int32_t value) const;
};

namespace typelib {

// The interfaces, control first, then the events, the collections and item objects,
// and the view values.
std::span<const TlInterface> Interfaces();
std::span<const TlEnum> Enums();

// By name (with case); null when absent.
const TlInterface* FindInterface(std::string_view name);
const TlEnum* FindEnum(std::string_view name);

// The interfaces by role.
const TlInterface& Control();        // _DTessel
const TlInterface& ControlEvents();  // _DTesselEvents
const TlInterface& Bins();
const TlInterface& Bin();
const TlInterface& Layers();
const TlInterface& Layer();
const TlInterface& Features();
const TlInterface& Feature();
const TlInterface& PickedFeatures();
const TlInterface& OlePoint();
const TlInterface& OleRectangle();

// The type as the library's listing writes it ("short", "BSTR", "OLE_COLOR", ...).
std::string_view TypeText(TlType type);

}  // namespace typelib
