// The property exchange: one routine of the control (DoPropExchange) saves, loads and
// resets its persisted properties through the PX_ operations, whatever the direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/olectl/property_bag.h"

class CPropExchange {
public:
    enum class Direction { Save, Load, Reset };

    // Saving writes every exchanged value into bag (values equal to their default too,
    // so that a bag reads back exactly).
    static CPropExchange ForSave(CPropertyBag& bag) { return CPropExchange(Direction::Save, &bag, nullptr); }
    // Loading reads from bag; a name that is missing or does not parse gives the default.
    static CPropExchange ForLoad(const CPropertyBag& bag) { return CPropExchange(Direction::Load, nullptr, &bag); }
    // Resetting gives every exchanged value its default.
    static CPropExchange ForReset() { return CPropExchange(Direction::Reset, nullptr, nullptr); }

    Direction GetDirection() const { return direction; }
    // True when loading and when resetting: the exchange writes into the members.
    bool IsLoading() const { return direction != Direction::Save; }
    bool IsResetting() const { return direction == Direction::Reset; }

    // The version of the data: the one loaded by ExchangeVersion, or the current one.
    std::uint32_t GetVersion() const { return version; }
    // Saves currentVersion under "_Version", or loads the stored version into
    // loadedVersion (currentVersion when absent; resetting gives currentVersion).
    // Returns false when loading a different version and convert is false.
    bool ExchangeVersion(std::uint32_t& loadedVersion, std::uint32_t currentVersion, bool convert);

    // The raw exchange of one value as text. Saving stores text under name and returns
    // true; loading copies the stored text into text and returns true, or returns false
    // (text unchanged) when the name is absent; resetting returns false.
    bool ExchangeText(std::string_view name, std::string& text);

    // The number of values the loaded data hold (0 when saving or resetting): an upper
    // bound for counts read from them, so that a hostile count allocates nothing.
    std::size_t StoredCount() const { return loadBag ? loadBag->Size() : 0; }

private:
    CPropExchange(Direction d, CPropertyBag* out, const CPropertyBag* in) : direction(d), saveBag(out), loadBag(in) {}

    Direction direction;
    CPropertyBag* saveBag;
    const CPropertyBag* loadBag;
    std::uint32_t version = 0;
};

// The exchange operations. Each saves value, or loads/resets it (taking def when the
// name is missing or its text does not parse as the type), and returns true when a
// stored value was used (saving always returns true).
bool PX_String(CPropExchange* px, std::string_view name, std::string& value, std::string_view def);
bool PX_Bool(CPropExchange* px, std::string_view name, bool& value, bool def);
bool PX_Short(CPropExchange* px, std::string_view name, std::int16_t& value, std::int16_t def);
bool PX_Long(CPropExchange* px, std::string_view name, std::int32_t& value, std::int32_t def);
bool PX_Double(CPropExchange* px, std::string_view name, double& value, double def);
// OLE_COLOR values, written as 0xXXXXXXXX.
bool PX_Color(CPropExchange* px, std::string_view name, std::uint32_t& value, std::uint32_t def);

// The text forms of the typed values, shared with hosts that put properties as text.
std::string FormatPropBool(bool v);
std::string FormatPropLong(std::int64_t v);
std::string FormatPropDouble(double v);
std::string FormatPropColor(std::uint32_t v);
// Each returns false (out unchanged) when the whole text is not a value of the type.
// Bools accept 1, 0, -1, true, false, yes, no (any case); colours accept 0x/&H hex,
// #RRGGBB and decimal. Doubles must be finite.
bool ParsePropBool(std::string_view text, bool& out);
bool ParsePropLong(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);
bool ParsePropDouble(std::string_view text, double& out);
bool ParsePropColor(std::string_view text, std::uint32_t& out);
