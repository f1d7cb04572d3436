/*
 * Holds the control's automation surface as constant tables and answers lookups into them.
 * Parameter rows feed member rows, member arrays feed the interface table, and enums sit in a
 * table of their own. A caller takes an interface by role or by name, then finds a member in it by
 * name or DISPID. For a member that names an enum or interface, its type name leads back into the
 * same tables through FindEnum or FindInterface. Everything has static storage, so the pointers,
 * references and spans handed out stay valid for the whole run, and nothing here changes state.
 */
#include "resources/type_library.h"

#include <array>

namespace {

using enum TlType;
// Short names keep the member rows below readable. The rows are positional: name, DISPID, kind,
// type, type name, parameters, flags, help and, optionally, range.
constexpr TlKind P = TlKind::Property;
constexpr TlKind M = TlKind::Method;
// RO alone makes AcceptsPut false; the control's Center and RegionOfInterest combine it with
// kTlPutAccepted, which makes it true again.
constexpr std::uint8_t RO = kTlReadOnly;
// Flags are bits and combine with |: RO | HID on a _NewEnum row is 0x01 | 0x04 = 0x05.
constexpr std::uint8_t HID = kTlHidden;

// Stock DISPIDs.
constexpr std::int32_t kBackColor = -501;
constexpr std::int32_t kRefresh = -550;
constexpr std::int32_t kAboutBox = -552;
// DISPID_NEWENUM, the id a For Each loop asks a collection for, so each collection table below has
// to carry it.
constexpr std::int32_t kNewEnum = -4;

// Compares byte by byte and folds only A to Z, so the result does not depend on the locale; bytes
// outside that range must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    // Beyond saving work, this keeps b[i] in range, since the loop below counts by the length of a
    // alone.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Both sides are folded to lower case: 'B' (66) becomes 66 - 65 + 97 = 98, which is 'b'.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Reached also for two empty views, which count as equal.
    return true;
}

// --- parameters ----------------------------------------------------------------------

constexpr TlParam kLongIndex[] = {{"Index", Long}};
// Declared as Variant because these collections take a position or a name. With kLongIndex a text
// that is no number already fails in the conversion of the argument; here it reaches the lookup as
// a name.
constexpr TlParam kVariantIndex[] = {{"Index", Variant}};
constexpr TlParam kMouseArgs[] = {{"Button", Short}, {"Shift", Short}, {"x", Long}, {"y", Long}};
constexpr TlParam kKeyArgs[] = {{"KeyCode", Short}, {"Shift", Short}};
constexpr TlParam kChangeArgs[] = {{"what", Short}};
// The order of the rows is the order of the event's arguments, so a handler that counts on
// positions breaks if they are rearranged.
constexpr TlParam kErrorArgs[] = {{"Number", Short},      {"Description", String}, {"SCode", Long},
                                  {"Source", String},     {"HelpFile", String},    {"HelpContext", Long},
                                  {"CancelDisplay", Bool}};

// --- _DTessel ------------------------------------------------------------------------

constexpr TlMember kControlMembers[] = {
    {"NameField",
     1,
     P,
     String,
     {},
     {},
     0,
     "The column of the bound data that holds the feature names.",
     "a column of the bound data"},
    {"DataField",
     2,
     P,
     String,
     {},
     {},
     0,
     "The column of the bound data that holds the values.",
     "a column of the bound data"},
    {"ReverseColorOrder", 3, P, Bool, {}, {}, 0, "Gives the darkest colour to the lowest bin.", "True or False"},
    {"ScaleFactor",
     4,
     P,
     Double,
     {},
     {},
     0,
     "Magnification about the view centre; 1 shows the whole extent.",
     "any finite number"},
    {"CurDataX", 5, P, Double, {}, {}, RO, "The x of the mouse position in data units."},
    {"CurDataY", 6, P, Double, {}, {}, RO, "The y of the mouse position in data units."},
    {"DataSource",
     7,
     P,
     Cursor,
     {},
     {},
     0,
     "The data control the user data are bound to.",
     "a data control of the container"},
    {"Bins", 8, P, Dispatch, "Bins", {}, RO, "The collection of bins."},
    {"BinAlgorithm", 9, P, Short, "BinAlgorithmConstants", {}, 0, "How the values are divided into bins."},
    {"ColorAlgorithm", 10, P, Short, "ColorAlgorithmConstants", {}, 0, "The colour ramp of the bins."},
    {"BinCount", 11, P, Long, {}, {}, 0, "The number of bins, 1 to 16.", "1 to 16"},
    {"Layers", 12, P, Dispatch, "Layers", {}, RO, "The collection of layers of the open spatial data."},
    {"PickedFeatures", 13, P, Dispatch, "PickedFeatures", {}, RO, "The features picked by the last click."},
    {"ZoomAmount", 14, P, Double, {}, {}, 0, "The factor of Zoom In and Zoom Out, at least 1.", "1.0 or more"},
    {"Center",
     15,
     P,
     Dispatch,
     "OlePoint",
     {},
     RO | kTlPutAccepted,
     "The view centre in data units.",
     "X,Y in data units"},
    {"RegionOfInterest",
     16,
     P,
     Dispatch,
     "OleRectangle",
     {},
     RO | kTlPutAccepted,
     "The region shown, in data units.",
     "MinX,MinY,MaxX,MaxY in data units"},
    {"TotalDataExtent", 17, P, Dispatch, "OleRectangle", {}, RO, "The extent of the open spatial data."},
    {"SpatialDataName",
     18,
     P,
     String,
     {},
     {},
     0,
     "The spatial data: MapInfo tables in quotes, or a file.",
     "MapInfo tables, each in double quotes, or one file"},
    {"SpatialDataType",
     19,
     P,
     String,
     {},
     {},
     0,
     "The kind of spatial data: MapInfo, AtlasGIS or AutoCAD.",
     "MapInfo, AtlasGIS or AutoCAD"},
    {"DataFieldType", 20, P, Short, "DataFieldTypeConstants", {}, RO, "Whether the user data are numbers."},
    {"EnableContextMenu", 21, P, Bool, {}, {}, 0, "Whether the right button opens the context menu.", "True or False"},
    {"KeepAspect", 26, P, Bool, {}, {}, 0, "Keeps the aspect ratio of the data in the picture.", "True or False"},
    {"BackColor",
     kBackColor,
     P,
     Color,
     {},
     {},
     0,
     "The background colour.",
     "#RRGGBB, 0xBBGGRR, &HBBGGRR or a number (OLE_COLOR)"},
    {"Refresh", kRefresh, M, Void, {}, {}, 0, "Repaints the control at once."},
    {"Copy", 22, M, Void, {}, {}, 0, "Copies the map and the user data to the clipboard."},
    {"Paste", 23, M, Bool, {}, {}, 0, "Replaces the user data with the text on the clipboard."},
    {"FlushUserData", 24, M, Void, {}, {}, 0, "Removes all user data."},
    {"ReloadUserData", 25, M, Bool, {}, {}, 0, "Reads the user data from the bound data again."},
    {"AboutBox", kAboutBox, M, Void, {}, {}, 0, "Shows the About box."},
};

// --- _DTesselEvents --------------------------------------------------------------------

constexpr TlMember kEventMembers[] = {
    {"Click", -600, M, Void, {}, {}, 0, "A button was released inside the control."},
    {"DblClick", -601, M, Void, {}, {}, 0, "A button was double-clicked."},
    {"KeyDown", -602, M, Void, {}, kKeyArgs, 0, "A key was pressed."},
    {"MouseDown", -605, M, Void, {}, kMouseArgs, 0, "A mouse button went down."},
    {"MouseMove", -606, M, Void, {}, kMouseArgs, 0, "The mouse moved."},
    {"MouseUp", -607, M, Void, {}, kMouseArgs, 0, "A mouse button went up."},
    {"Error", -608, M, Void, {}, kErrorArgs, 0, "The control reports an error."},
    {"Change", 1, M, Void, "ChangeEventConstants", kChangeArgs, 0,
     "The view or the thematic data changed; fired after the next paint."},
};

// --- collections -------------------------------------------------------------------

constexpr TlMember kBinsMembers[] = {
    {"Count", 1, P, Long, {}, {}, RO, "The number of bins."},
    {"Parent", 2, P, Dispatch, "_DTessel", {}, RO, "The control."},
    {"Item", 3, M, Dispatch, "Bin", kLongIndex, 0, "The bin at Index, 1 to Count."},
    {"_Item", 0, M, Dispatch, "Bin", kLongIndex, HID, "The bin at Index, 1 to Count."},
    {"_NewEnum", kNewEnum, P, Unknown, {}, {}, RO | HID, "An enumerator over the bins."},
};

// Item and _Item describe the same lookup under two ids: 3 for calls by name, 0 so that the
// collection itself can be indexed as its default member. Change the parameters or result of both
// together.
constexpr TlMember kLayersMembers[] = {
    {"Count", 1, P, Long, {}, {}, RO, "The number of layers."},
    {"Parent", 2, P, Dispatch, "_DTessel", {}, RO, "The control."},
    {"Item", 3, M, Dispatch, "Layer", kVariantIndex, 0, "The layer at Index (1 to Count) or of that name."},
    {"_Item", 0, M, Dispatch, "Layer", kVariantIndex, HID, "The layer at Index (1 to Count) or of that name."},
    {"_NewEnum", kNewEnum, P, Unknown, {}, {}, RO | HID, "An enumerator over the layers."},
};

// Unlike the other collections this one has no Parent, so Item has DISPID 2 here and not 3. Code
// that calls Item by number must not assume one id for all collections.
constexpr TlMember kFeaturesMembers[] = {
    {"Count", 1, P, Long, {}, {}, RO, "The number of features of the layer."},
    {"Item", 2, M, Dispatch, "Feature", kVariantIndex, 0, "The feature at Index (1 to Count) or of that name."},
    {"_Item", 0, M, Dispatch, "Feature", kVariantIndex, HID, "The feature at Index (1 to Count) or of that name."},
    {"_NewEnum", kNewEnum, P, Unknown, {}, {}, RO | HID, "An enumerator over the features."},
};

// Takes only a position, as features picked from different layers may share a name.
constexpr TlMember kPickedMembers[] = {
    {"Count", 1, P, Long, {}, {}, RO, "The number of picked features."},
    {"Parent", 2, P, Dispatch, "_DTessel", {}, RO, "The control."},
    {"Item", 3, M, Dispatch, "Feature", kLongIndex, 0, "The picked feature at Index, 1 to Count."},
    {"_Item", 0, M, Dispatch, "Feature", kLongIndex, HID, "The picked feature at Index, 1 to Count."},
    {"_NewEnum", kNewEnum, P, Unknown, {}, {}, RO | HID, "An enumerator over the picked features."},
};

// --- item objects --------------------------------------------------------------------

constexpr TlMember kBinMembers[] = {
    {"Value", 1, P, Variant, {}, {}, 0, "The bin's value; settable under the manual bin algorithms."},
    {"Color", 2, P, Color, {}, {}, 0, "The bin's colour; settable under the manual colour algorithm."},
};

constexpr TlMember kLayerMembers[] = {
    {"Name", 1, P, String, {}, {}, RO, "The layer's name."},
    {"Features", 2, P, Dispatch, "Features", {}, RO, "The features of the layer."},
    {"Shadable", 3, P, Bool, {}, {}, 0, "Whether the layer's features are shaded."},
    {"Pickable", 4, P, Bool, {}, {}, 0, "Whether the layer's features can be picked."},
    {"Visible", 5, P, Bool, {}, {}, 0, "Whether the layer is drawn."},
};

// DISPID 2, the Name, is repeated as the default member in this interface's row of kInterfaces;
// renumbering it here means changing it there too.
constexpr TlMember kFeatureMembers[] = {
    {"LayerName", 1, P, String, {}, {}, RO, "The name of the feature's layer."},
    {"Name", 2, P, String, {}, {}, RO, "The feature's name."},
    {"Alias", 3, P, String, {}, {}, 0, "The name the user data know the feature by."},
};

// --- view values ----------------------------------------------------------------------

constexpr std::string_view kPointHelp = "Used to represent the coordinates of a point.";
// One text serves all four coordinates, so it names none of them.
constexpr std::string_view kRectHelp = "Sets or returns the specified coordinate of an OleRectangle.";

constexpr TlMember kPointMembers[] = {
    {"x", 1, P, Double, {}, {}, 0, kPointHelp},
    {"y", 2, P, Double, {}, {}, 0, kPointHelp},
};

// The DISPIDs run 1 to 4 in the order MinX, MinY, MaxX, MaxY, the same order as the text form
// given in the range of RegionOfInterest.
constexpr TlMember kRectMembers[] = {
    {"MinX", 1, P, Double, {}, {}, 0, kRectHelp},
    {"MinY", 2, P, Double, {}, {}, 0, kRectHelp},
    {"MaxX", 3, P, Double, {}, {}, 0, kRectHelp},
    {"MaxY", 4, P, Double, {}, {}, 0, kRectHelp},
};

// The order is fixed: the accessors by role at the end of the file index this array by number, so
// a new interface belongs at the end. The names must match the type names in the member rows to
// the letter, as FindInterface compares with case. The fourth column is the default member: only
// Feature needs a value other than 0, because the collections list _Item under DISPID 0 itself.
constexpr TlInterface kInterfaces[] = {
    {"_DTessel", "{6C1B7E10-4F0D-4A3C-9E51-2B7A10C43D10}", false, 0, kControlMembers,
     "Dispatch interface of the Tintara control"},
    {"_DTesselEvents", "{6C1B7E11-4F0D-4A3C-9E51-2B7A10C43D11}", true, 0, kEventMembers,
     "Event interface of the Tintara control"},
    {"Bins", "{6C1B7E12-4F0D-4A3C-9E51-2B7A10C43D12}", false, 0, kBinsMembers, "The bins of the thematic map"},
    {"Bin", "{6C1B7E13-4F0D-4A3C-9E51-2B7A10C43D13}", false, 0, kBinMembers, "One bin: a value and a colour"},
    {"Layers", "{6C1B7E14-4F0D-4A3C-9E51-2B7A10C43D14}", false, 0, kLayersMembers,
     "The layers of the open spatial data"},
    {"Layer", "{6C1B7E15-4F0D-4A3C-9E51-2B7A10C43D15}", false, 0, kLayerMembers, "One layer"},
    {"Features", "{6C1B7E16-4F0D-4A3C-9E51-2B7A10C43D16}", false, 0, kFeaturesMembers, "The features of one layer"},
    {"Feature", "{6C1B7E17-4F0D-4A3C-9E51-2B7A10C43D17}", false, 2, kFeatureMembers, "One feature"},
    {"PickedFeatures", "{6C1B7E18-4F0D-4A3C-9E51-2B7A10C43D18}", false, 0, kPickedMembers,
     "The features picked by the last click"},
    {"OlePoint", "{6C1B7E21-4F0D-4A3C-9E51-2B7A10C43D01}", false, 0, kPointMembers, "A point in data units"},
    {"OleRectangle", "{6C1B7E22-4F0D-4A3C-9E51-2B7A10C43D02}", false, 0, kRectMembers, "A rectangle in data units"},
};

// --- enums -------------------------------------------------------------------------

constexpr TlEnumMember kBinAlgorithms[] = {
    {"baDefault", 0},    {"baEqualInterval", 1}, {"baEqualCount", 2},
    {"baExactMatch", 3}, {"baManualRange", 4},   {"baManualExactMatch", 5},
};
// The numbers are what a put of ColorAlgorithm receives, so existing values have to stay as they
// are when a ramp is added.
constexpr TlEnumMember kColorAlgorithms[] = {
    {"caReds", 0},    {"caBlues", 1},    {"caGreens", 2}, {"caGrays", 3},
    {"caYellows", 4}, {"caMagentas", 5}, {"caCyans", 6},  {"caManual", 7},
};
constexpr TlEnumMember kDataFieldTypes[] = {{"dtNone", 0}, {"dtNumeric", 1}, {"dtAlphaNumeric", 2}};
// Centre and scale combine as bits, 1 + 2 = 3, and that sum has its own name. NameOf compares
// whole values, so a sum without a row, such as 1 + 4 = 5, yields an empty name.
constexpr TlEnumMember kChangeEvents[] = {
    {"ceCenter", 1}, {"ceScale", 2}, {"ceCenterAndScale", 3}, {"ceThematicData", 4}};

// These names are the link from a Short member to its values: BinAlgorithm carries the text
// BinAlgorithmConstants, and FindEnum must find exactly that.
constexpr TlEnum kEnums[] = {
    {"BinAlgorithmConstants", kBinAlgorithms},
    {"ColorAlgorithmConstants", kColorAlgorithms},
    {"DataFieldTypeConstants", kDataFieldTypes},
    {"ChangeEventConstants", kChangeEvents},
};

}  // namespace

// Hidden members are found as well, so _Item and _NewEnum can be asked for by name; leaving them
// out of a listing is up to the caller, by the kTlHidden flag.
const TlMember* TlInterface::Find(std::string_view memberName) const
{
    // The loop takes a reference because the address of the table row itself is returned; a copy
    // would leave a dangling pointer.
    for (const TlMember& m : members)
        if (EqualNoCase(m.name, memberName))
            return &m;
    return nullptr;
}

// Looks for the literal number and does not apply defaultDispid. For 0, Bins gives its _Item row,
// but Feature gives null until the caller has replaced 0 by its default, 2.
const TlMember* TlInterface::Find(std::int32_t dispid) const
{
    for (const TlMember& m : members)
        if (m.dispid == dispid)
            return &m;
    return nullptr;
}

// On a miss the output keeps what the caller had in it, so the result must be checked before value
// is used.
bool TlEnum::ValueOf(std::string_view memberName, std::int32_t& value) const
{
    for (const TlEnumMember& m : members) {
        if (EqualNoCase(m.name, memberName)) {
            value = m.value;
            return true;
        }
    }
    return false;
}

// The first row with the value wins; within each enum above the values are distinct, so name and
// number map both ways.
std::string_view TlEnum::NameOf(std::int32_t value) const
{
    for (const TlEnumMember& m : members)
        if (m.value == value)
            return m.name;
    // The empty view is the sign for a number without a name, such as 8 in
    // ColorAlgorithmConstants, which ends at 7.
    return {};
}

namespace typelib {

std::span<const TlInterface> Interfaces()
{
    return kInterfaces;
}
std::span<const TlEnum> Enums()
{
    return kEnums;
}

// Compares with case, unlike the member lookup: Bins is found, bins gives null. Callers pass the
// type name of a member, which may be empty and then also gives null.
const TlInterface* FindInterface(std::string_view name)
{
    for (const TlInterface& i : kInterfaces)
        if (i.name == name)
            return &i;
    return nullptr;
}

// Null is a normal answer for a member that has no enum, since its type name is empty and no row
// here is.
const TlEnum* FindEnum(std::string_view name)
{
    for (const TlEnum& e : kEnums)
        if (e.name == name)
            return &e;
    return nullptr;
}

// This and the accessors that follow rely on the order of kInterfaces; a row inserted in the
// middle would silently shift what they return.
const TlInterface& Control()
{
    return kInterfaces[0];
}
const TlInterface& ControlEvents()
{
    return kInterfaces[1];
}
const TlInterface& Bins()
{
    return kInterfaces[2];
}
// Neighbouring indexes hold a collection and its item, here 2 for Bins and 3 for Bin, so a swap
// would compile and only show up as wrong members.
const TlInterface& Bin()
{
    return kInterfaces[3];
}
const TlInterface& Layers()
{
    return kInterfaces[4];
}
const TlInterface& Layer()
{
    return kInterfaces[5];
}
const TlInterface& Features()
{
    return kInterfaces[6];
}
const TlInterface& Feature()
{
    return kInterfaces[7];
}
const TlInterface& PickedFeatures()
{
    return kInterfaces[8];
}
const TlInterface& OlePoint()
{
    return kInterfaces[9];
}
// Index 10 is the last of the eleven rows, so removing any row puts this out of bounds.
const TlInterface& OleRectangle()
{
    return kInterfaces[10];
}

// Gives the declared type only: an enum property such as BinAlgorithm reads as short, and its enum
// has to be taken from the type name of the member.
std::string_view TypeText(TlType type)
{
    // Without a default case, compilers that check switches over enums can warn when a new TlType
    // has no text here.
    switch (type) {
    case Void: return "void";
    case Short: return "short";
    case Long: return "long";
    case Double: return "double";
    case Bool: return "VARIANT_BOOL";
    case String: return "BSTR";
    case Color: return "OLE_COLOR";
    case Variant: return "VARIANT";
    case Dispatch: return "IDispatch*";
    case Unknown: return "IUnknown*";
    case Cursor: return "ICursor*";
    }
    // Reached only by a value outside the enumerators, such as a number cast to TlType.
    return "?";
}

}  // namespace typelib
