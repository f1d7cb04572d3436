/*
 * Turns a string of bytes into a host's dealings with one CTesselCtrl: automation calls, painting,
 * window messages, clipboard and drag traffic, and data binding. RunDispatchScript wraps the bytes
 * in a CInput and hands it to a CSession, whose Run calls Step until the bytes or the allowed
 * operations run out. Step takes one byte as the operation and its helpers read their operands
 * from the same input, so the order of reads is the script's format. Objects and enumerators that
 * calls return are kept as targets or arguments for later operations. Events the control fires
 * come back through CHostSite into OnEvent, which runs a stored second script through the same
 * Step.
 */
#include "fuzz/dispatch_script.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "automation/automation_object.h"
#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "platform/dbcursor/bound_site.h"
#include "platform/dbcursor/rowset_cursor.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/data_object.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_memory_dc.h"
#include "resources/menu_resources.h"

namespace {

// Bounds `held`. Slot 0 is the current control's own object and is spared when a full list has to
// give up an entry.
constexpr std::size_t kMaxObjects = 32;
constexpr std::size_t kMaxEnumerators = 8;
// Bounds how far a by-reference VARIANT may point at another one. Without it a run of bytes that
// each choose that kind would recurse once per byte.
constexpr int kMaxArgDepth = 3;
constexpr int kMaxHandlerOps = 8;

// The container: it runs the host's handler when the control fires an event or tells of
// a property change.
class CHostSite : public CHeadlessSite {
public:
    // The base class handles the event first, then the handler runs. `onEvent` may be empty, as it
    // is once the session is being torn down.
    void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) override
    {
        CHeadlessSite::FireEvent(dispid, args);
        if (onEvent)
            onEvent(dispid, false);
    }
    void OnPropertyChanged(DISPID dispid) override
    {
        CHeadlessSite::OnPropertyChanged(dispid);
        if (onEvent)
            onEvent(dispid, true);
    }

    // The flag is true for a property change and false for an event, since both carry a plain
    // DISPID.
    std::function<void(DISPID, bool)> onEvent;
};

// The bytes of one input, read from the front; 0 past the end.
class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool AtEnd() const { return at >= size; }
    std::uint8_t Peek() const { return at < size ? data[at] : 0; }
    // Past the end this gives 0 and leaves `at` alone, so an operation cut short still completes,
    // with zeros for its remaining operands.
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::uint16_t U16()
    {
        // The low byte is read in a statement of its own because C++ doesn't fix which operand of
        // `|` is evaluated first. Bytes 0x34 0x12 give 0x1234.
        const std::uint16_t lo = Byte();
        return static_cast<std::uint16_t>(lo | (Byte() << 8));
    }
    std::uint32_t U32()
    {
        const std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    double F64()
    {
        std::uint64_t bits = U32();
        bits |= static_cast<std::uint64_t>(U32()) << 32;
        double d;
        // Copies the bit pattern, so the script can form any double, NaNs and denormals included.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string Bytes(std::size_t n)
    {
        // Cuts the request to what is left. The inner min keeps the unsigned subtraction from
        // wrapping: with 3 bytes left, a request for 10 yields 3, and at the end it yields an
        // empty string.
        n = std::min(n, size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Edge values that a single byte can pick: signed zero, infinities, numbers near the limits of
// double, and 2147483648, one more than a 32-bit signed integer holds. Double uses the position as
// the code, so reordering changes what existing scripts mean.
constexpr double kDoubles[] = {0,    1,        -1,     0.5,   2,       3,        10,           100,
                               1e6,  -1e6,     1e-300, 1e300, 1.7e308, -1.7e308, kInf,         -kInf,
                               -0.0, 2.2e-308, 5e-324, 0.25,  1.5,     45,       180,          -180,
                               90,   -90,      16,     17,    1e15,    -1e15,    2147483648.0, 4294967295.0};

class CSession {
public:
    // Wires the site fully before the first control is made, since the control gets the site's
    // address in NewControl. The event callback captures `this`, so a session has to stay at one
    // address for its whole life.
    CSession(std::string sourceDir, std::FILE* trace) : dir(std::move(sourceDir)), trace(trace)
    {
        site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
        site.onEvent = [this](DISPID dispid, bool propertyChange) { OnEvent(dispid, propertyChange); };
        cursorSite = MakeCom<CCursorSite>();
        // The cast names the interface through which the IUnknown is reached.
        site.boundObjectSite = ComPtr<IUnknown>(static_cast<IBoundObjectSite*>(cursorSite.Get()));
        // Text picks an entry by its position. Inserting in the middle shifts the meaning of
        // existing scripts; appending keeps the direct positions but still shifts the bytes that
        // wrap round the table.
        texts = {
            "",
            "MapInfo",
            "AtlasGIS",
            "AutoCAD",
            "autocad",
            '"' + dir + "/samples/world.tab\"",
            '"' + dir + "/tests/fixtures/mapinfo/gdal/points.tab\"",
            '"' + dir + "/tests/fixtures/mapinfo/gdal/polygons.tab\" \"" + dir +
                "/tests/fixtures/mapinfo/gdal/lines.tab\"",
            dir + "/tests/fixtures/mapinfo/gdal/polygons.tab",
            dir + "/tests/fixtures/atlasgis/states.agf",
            dir + "/tests/fixtures/atlasgis/counties.agf",
            dir + "/tests/fixtures/autocad/states-r12.dxf",
            dir + "/tests/fixtures/autocad/entities-r2000.dxf",
            dir + "/tests/fixtures/autocad/inserts-r12.dxf",
            dir + "/tests/fixtures/nothing-here.tab",
            dir + "/tests/fixtures",
            "Name",
            "Value",
            "pop",
            "NAME",
            "Ohio",
            "Indiana",
            "Fiji",
            "Canada",
            "Ohio\t11.8\nIndiana\t6.8\nIowa\t3.2\n",
            "Name\tValue\nOhio\tx\n",
            "Fiji\t889953\r\nCanada\t37589262\r\n",
            "12.5",
            "-3",
            "1e308",
            "nan",
            "True",
            "#FF8000",
            "0x0080FF",
            "&H80000005",
            "4294967295",
            "0",
            "1",
            "16",
            "17",
            "2",
            " 9 ",
            "0",
            "States",
            "Areas",
            "x",
            '"' + dir + "/tests/fixtures/mapinfo/gdal/grid.tab\"",
            '"' + dir + "/tests/fixtures/mapinfo/gdal/neutral.tab\"",
            '"' + dir + "/tests/fixtures/mapinfo/gdal/nogeom.tab\"",
            dir + "/tests/fixtures/atlasgis/world.agf",
            dir + "/tests/fixtures/autocad/sample-r12.dxf",
            dir + "/tests/fixtures/autocad/gdal-hatch-r2004.dxf",
            dir + "/tests/fixtures/autocad/unicode-r2018.dxf",
            dir + "/tests/fixtures/autocad/entities-r12-binary.dxf",
        };
        NewControl();
    }
    ~CSession()
    {
        // Releasing objects or the control could fire an event, and its handler would run Step on
        // a session already half taken down.
        site.onEvent = nullptr;
        // The objects first (some hold a control's records), then the control.
        held.clear();
        enumerators.clear();
        control.reset();
    }

    void Run(CInput& in)
    {
        // The end is checked between operations only; one that runs dry midway goes on with zeros.
        for (int op = 0; op < kMaxDispatchOps && !in.AtEnd(); ++op) {
            if (trace)
                std::fprintf(trace, "op %d: %d\n", op, in.Peek() % kOperations);
            Step(in);
            // By-reference arguments live until the operation is over (the calls of a
            // handler run inside it).
            refs.clear();
            site.ClearRecords();
        }
    }

private:
    // Must equal the number of cases in Step, counting its default. A byte of 17 wraps round to
    // operation 0.
    static constexpr int kOperations = 17;

    // The handler's operations, run once for an event it listens to; not while a handler
    // runs already.
    void OnEvent(DISPID dispid, bool propertyChange)
    {
        // Indexed by handlerFilter 1 to 5. Entry 0 is a placeholder, because filter 0 accepts
        // every event and skips the comparison.
        static constexpr DISPID kEvents[] = {0, 1, DISPID_MOUSEDOWN, DISPID_MOUSEUP, DISPID_CLICK, DISPID_MOUSEMOVE};
        if (inHandler || handler.empty() || handlerFilter == 7)
            return;
        // Filter 6 lets property changes through and nothing else; filters 0 to 5 let events
        // through and no property changes. With filter 4, for example, only DISPID_CLICK runs the
        // handler.
        if (handlerFilter == 6 ? !propertyChange
                               : propertyChange || (handlerFilter != 0 && dispid != kEvents[handlerFilter]))
            return;
        if (trace)
            std::fprintf(trace, "handler of %s %d\n", propertyChange ? "property" : "event", dispid);
        // Operations of the handler can make the control fire again; this flag makes such nested
        // events return at once instead of recursing.
        inHandler = true;
        const std::string bytes = handler;  // the handler may replace itself
        // The handler reads from its own input, so the position in the main script doesn't move
        // while it runs.
        CInput in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        for (int op = 0; op < kMaxHandlerOps && !in.AtEnd(); ++op)
            Step(in);
        inHandler = false;
    }

    // Sets up a complete new control before the old one goes. Until the last line `control` is
    // still the previous one, so a handler set off by the new control's setup works on the old
    // control. Enumerators are left as they are.
    void NewControl()
    {
        auto fresh = std::make_unique<CTesselCtrl>();
        fresh->SetClientSite(&site);
        fresh->OnResetState();
        fresh->SetControlSize(48, 32);
        fresh->CreateControlWindow();
        ComPtr<IDispatch> map = MakeTesselDispatch(*fresh);
        // The new control's object takes slot 0 and the old list follows, its own former slot 0
        // included. From a full list of 32 the first 31 move over and the last is dropped; it is
        // released when `old` leaves scope, after the old control is gone.
        const std::vector<ComPtr<IDispatch>> old = std::move(held);
        held.clear();
        held.push_back(map);
        for (const auto& o : old)
            if (held.size() < kMaxObjects)
                held.push_back(o);
        control = std::move(fresh);  // the old control goes here; its objects turn stale
    }

    // Makes a result usable by later operations. Objects go to `held`, unknowns that offer
    // IEnumVARIANT go to `enumerators`, and other values are ignored.
    void Keep(const VARIANT& v)
    {
        if (v.vt == VT_DISPATCH && v.pdispVal != nullptr) {
            if (held.size() < kMaxObjects)
                held.emplace_back(v.pdispVal);
            else
                held[1 + (replaced++ % (kMaxObjects - 1))] = ComPtr<IDispatch>(v.pdispVal);
        } else if (v.vt == VT_UNKNOWN && v.punkVal != nullptr) {
            ComPtr<IEnumVARIANT> e;
            if (SUCCEEDED(v.punkVal->QueryInterface(IID_IEnumVARIANT, e.ReleaseAndGetVoidAddress())) && e) {
                if (enumerators.size() < kMaxEnumerators)
                    enumerators.push_back(e);
                else
                    enumerators[replaced++ % kMaxEnumerators] = e;
            }
        }
    }

    // Relies on `held` having at least one entry, as the modulus would otherwise be by zero.
    // NewControl puts one in and the removal operation in Step leaves slot 0 alone.
    IDispatch* Object(std::uint8_t b) const { return held[b % held.size()].Get(); }

    // Low bytes pick from the table, bytes up to 223 wrap round it, and from 224 on a length byte
    // and that many literal bytes follow, so a script can also spell out up to 255 bytes of its
    // own.
    std::string Text(CInput& in)
    {
        const std::uint8_t t = in.Byte();
        if (t < texts.size())
            return texts[t];
        if (t < 224)
            return texts[t % texts.size()];
        return in.Bytes(in.Byte());
    }

    // One byte covers the small numbers -8 to 231: 0 gives -8, 8 gives 0 and 239 gives 231. From
    // 240 on, four more bytes give any 32-bit value.
    std::int32_t Long(CInput& in)
    {
        const std::uint8_t b = in.Byte();
        return b < 240 ? b - 8 : static_cast<std::int32_t>(in.U32());
    }

    // Bytes 0 to 31 pick from kDoubles and 32 to 253 give quarter steps from -24 to 31.25. 254 is
    // a NaN and 255 takes the next eight bytes as the bits.
    double Double(CInput& in)
    {
        const std::uint8_t b = in.Byte();
        if (b < std::size(kDoubles))
            return kDoubles[b];
        if (b == 255)
            return in.F64();
        if (b == 254)
            return std::nan("");
        return (b - 128) / 4.0;
    }

    // Null until the first Bind. Unbind doesn't clear it, so the last cursor can still be passed
    // as an argument afterwards.
    ComPtr<IUnknown> Cursor()
    {
        if (!cursor)
            return nullptr;
        return ComPtr<IUnknown>(static_cast<ICursor*>(cursor.Get()));
    }

    // A value of the declared type.
    VARIANT Typed(CInput& in, TlType type, int depth)
    {
        // The declared type decides how many bytes are read; Void reads none.
        switch (type) {
        case TlType::Void: return VARIANT();
        case TlType::Short: return VARIANT::I2(static_cast<std::int16_t>(Long(in)));
        case TlType::Long: return VARIANT(Long(in));
        case TlType::Double: return VARIANT(Double(in));
        case TlType::Bool: return VARIANT::Bool((in.Byte() & 1) != 0);
        case TlType::String: return VARIANT(Text(in));
        case TlType::Color: {
            // A colour argument comes as a raw 32-bit number or as text; the low bit chooses, so
            // both forms reach the conversion.
            const std::uint8_t b = in.Byte();
            if (b & 1)
                return VARIANT(static_cast<std::int32_t>(in.U32()));
            return VARIANT(Text(in));
        }
        case TlType::Variant: return Any(in, depth);
        case TlType::Dispatch: return VARIANT::Dispatch(Object(in.Byte()));
        case TlType::Unknown:
        case TlType::Cursor: {
            // The low bit chooses between cursor and enumerator and the other bits index the
            // latter: with two held, 5 gives 5 >> 1 = 2, hence entry 0. With none held the cursor
            // is passed, which may be null.
            const std::uint8_t b = in.Byte();
            if ((b & 1) == 0 || enumerators.empty())
                return VARIANT::Unknown(Cursor().Get());
            return VARIANT::Unknown(enumerators[(b >> 1) % enumerators.size()].Get());
        }
        }
        return VARIANT();
    }

    // A value of any type the automation layer knows, by reference ones too (their
    // storage lives in `refs` until the operation is over).
    VARIANT Any(CInput& in, int depth) { return AnyOfKind(in, in.Byte(), depth); }

    // The kind is a parameter so that Arg can supply it from spare bits of its own byte, while Any
    // reads a fresh one.
    VARIANT AnyOfKind(CInput& in, std::uint8_t kind, int depth)
    {
        switch (kind % 20) {
        case 0: return VARIANT();
        case 1: return VARIANT::Null();
        case 2: return VARIANT::I2(static_cast<std::int16_t>(Long(in)));
        case 3: return VARIANT(Long(in));
        case 4: return VARIANT::R4(static_cast<float>(Double(in)));
        case 5: return VARIANT(Double(in));
        case 6: return VARIANT(Text(in));
        case 7: return VARIANT::Bool((in.Byte() & 1) != 0);
        case 8: return VARIANT::UI1(in.Byte());
        case 9: return VARIANT::Error(static_cast<SCODE>(in.U32()));
        case 10: return VARIANT::Dispatch(Object(in.Byte()));
        case 11: return Typed(in, TlType::Unknown, depth);
        // The VARIANT gets the address of a field inside `refs`. That address has to hold while
        // further arguments are added, which a deque guarantees for growth at its ends and a
        // vector would not.
        case 12: return VARIANT::ByRef(&(refs.emplace_back().l = Long(in)));
        case 13: return VARIANT::ByRef(&(refs.emplace_back().d = Double(in)));
        case 14: return VARIANT::ByRef(&(refs.emplace_back().s = Text(in)));
        case 15: {
            if (depth >= kMaxArgDepth)
                return VARIANT();
            // `r` stays valid although the nested call may add more entries to `refs`. At depth 3
            // the nesting ends in an empty VARIANT instead.
            Ref& r = refs.emplace_back();
            r.v = Any(in, depth + 1);
            return VARIANT::ByRef(&r.v);
        }
        case 16: return VARIANT::ByRefBool(&(refs.emplace_back().b = (in.Byte() & 1) ? VARIANT_TRUE : VARIANT_FALSE));
        case 17: {
            Ref& r = refs.emplace_back();
            // `object` owns the reference while `p` is the slot the callee may write to, so a new
            // pointer stored in `p` doesn't disturb the reference held here.
            r.object = ComPtr<IDispatch>(Object(in.Byte()));
            r.p = r.object.Get();
            return VARIANT::ByRefDispatch(&r.p);
        }
        case 18: return VARIANT::Dispatch(nullptr);
        default: return VARIANT::ByRef(&(refs.emplace_back().i = static_cast<std::int16_t>(Long(in))));
        }
    }

    // Six of eight byte values give the declared type, so most calls get past type checks; one
    // leaves the argument out and one gives a mismatched kind. For example 47 % 8 is 7 and 47 / 8
    // is 5, a double whatever was declared.
    VARIANT Arg(CInput& in, TlType declared)
    {
        const std::uint8_t k = in.Byte();
        if (k % 8 < 6)
            return Typed(in, declared, 0);
        if (k % 8 == 6)
            return VARIANT::Missing();
        return AnyOfKind(in, k / 8, 0);
    }

    void Invoke(IDispatch* object, DISPID dispid, WORD flags, std::vector<VARIANT> args)
    {
        // The arguments are printed here because the move into `params` below empties the vector.
        if (trace) {
            const CAutomationObject* a = CAutomationObject::FromDispatch(object);
            const TlMember* m = a ? a->Interface().Find(dispid) : nullptr;
            std::fprintf(trace, "%s.%s (%d) flags %u args", a ? std::string(a->Interface().name).c_str() : "?",
                         m ? std::string(m->name).c_str() : "?", dispid, flags);
            for (const VARIANT& v : args)
                std::fprintf(trace, " vt %u", v.vt);
        }
        DISPPARAMS params{std::move(args)};
        VARIANT result;
        EXCEPINFO info;
        const HRESULT hr = object->Invoke(dispid, flags, params, &result, &info);
        // A host shows what it got: text of the value (objects through their default
        // member).
        VARIANT text;
        // Done with or without a trace, and also after a failed call, so tracing doesn't change
        // which calls the control sees. If the conversion fails, the trace shows an empty text.
        VariantChangeType(&text, &result, 0, VT_BSTR);
        if (trace)
            std::fprintf(trace, ": 0x%08X %s, vt %u \"%s\"\n", static_cast<unsigned>(hr),
                         hr == DISP_E_EXCEPTION ? info.bstrDescription.c_str() : "", result.vt,
                         text.vt == VT_BSTR ? text.bstrVal.c_str() : "");
        Keep(result);
        if (trace && result.vt == VT_DISPATCH)
            std::fprintf(trace, "  objects: %zu\n", held.size());
    }

    // Calls member of object as ACCESS says, with arguments of the declared types.
    void CallMember(CInput& in, IDispatch* object, const TlMember* member, DISPID dispid, std::uint8_t access)
    {
        // Flag combinations outside the plain get, put and method call, picked by bits 2 and 3 of
        // `access`. For example 0x0F selects this table and then its entry 3, 0xFFFF.
        static constexpr WORD kOdd[] = {0, DISPATCH_PROPERTYPUTREF, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT,
                                        0xFFFF};
        WORD flags = 0;
        bool put = false;
        switch (access & 3) {
        case 0: flags = member && member->IsMethod() ? DISPATCH_METHOD : DISPATCH_PROPERTYGET; break;
        case 1:
            flags = DISPATCH_PROPERTYPUT;
            put = true;
            break;
        case 2: flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET; break;
        default: flags = kOdd[(access >> 2) & 3]; break;
        }
        std::vector<TlType> types;
        if (member != nullptr)
            for (const TlParam& p : member->params)
                types.push_back(p.type);
        // The new value of a property follows the property's own parameters. Without a known
        // member it is the sole argument and may be of any type.
        if (put)
            types.push_back(member ? member->type : TlType::Variant);
        // Bit 4 spoils the argument count: 0x20 with it adds one argument, otherwise the last is
        // dropped. An access of 0x11 is thus a property put without its value.
        if (access & 0x10) {
            if (access & 0x20)
                types.push_back(TlType::Variant);
            else if (!types.empty())
                types.pop_back();
        }
        std::vector<VARIANT> args;
        for (TlType t : types)
            args.push_back(Arg(in, t));
        Invoke(object, dispid, flags, std::move(args));
    }

    std::shared_ptr<CRowset> Rowset(CInput& in)
    {
        // Up to four columns. With none there are no cells to fill, so the function returns before
        // the byte for the row count is read.
        std::vector<CRowsetColumn> columns(in.Byte() % 5);
        for (CRowsetColumn& c : columns) {
            c.name = Text(in);
            // Widens the name byte by byte, without decoding it.
            c.id = DBCOLUMNID::FromName(std::wstring(c.name.begin(), c.name.end()));
            c.bindable = (in.Byte() & 1) == 0;
        }
        auto rowset = std::make_shared<CRowset>(std::move(columns));
        if (rowset->ColumnCount() == 0)
            return rowset;
        // Up to 16 rows. Cells are appended row by row, so each row has to supply exactly one
        // value per column or the later ones would slide into the wrong place.
        const std::size_t rows = in.Byte() % 17;
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < rowset->ColumnCount(); ++c) {
                const std::uint8_t kind = in.Byte();
                if (kind == 0)
                    rowset->AppendNull();
                else if (kind == 1)
                    rowset->AppendBool(in.Byte() & 1);
                else
                    rowset->AppendText(Text(in));
            }
        }
        return rowset;
    }

    // The site gets the new cursor before the control is told of the change, so a control that
    // asks the site in answer finds the new one. `source` is kept for Notify.
    void Bind(CInput& in)
    {
        source = std::make_shared<CRowsetSource>(Rowset(in));
        cursor = MakeCom<CRowsetCursor>(source);
        cursorSite->SetCursor(dispidDataSource, cursor.Get());
        if (IBoundObject* bound = control->BoundObject()) {
            BOOL own = FALSE;
            bound->OnSourceChanged(dispidDataSource, TRUE, &own);
        }
    }

    // Takes the cursor from the site and then tells the control. `source` stays, so a later Notify
    // can still announce changes from a source that is no longer bound.
    void Unbind()
    {
        cursorSite->SetCursor(dispidDataSource, nullptr);
        if (IBoundObject* bound = control->BoundObject()) {
            BOOL own = FALSE;
            bound->OnSourceChanged(dispidDataSource, FALSE, &own);
        }
    }

    void Notify(CInput& in)
    {
        static constexpr DWORD kEvents[] = {DBEVENT_CURRENT_ROW_CHANGED, DBEVENT_CURRENT_ROW_DATA_CHANGED,
                                            DBEVENT_NONCURRENT_ROW_DATA_CHANGED, DBEVENT_SET_OF_COLUMNS_CHANGED,
                                            DBEVENT_SET_OF_ROWS_CHANGED};
        static constexpr DWORD kReasons[] = {DBREASON_DELETED, DBREASON_INSERTED, DBREASON_MODIFIED, DBREASON_REFRESH};
        // One byte carries it all. For example 0x8A (138) first replaces the rowset, then sends
        // event 138 % 5 = 3, DBEVENT_SET_OF_COLUMNS_CHANGED, with reason 17 % 4 = 1,
        // DBREASON_INSERTED.
        const std::uint8_t b = in.Byte();
        const std::shared_ptr<CRowsetSource> notifying = source;  // a handler may bind another
        if (!notifying)
            return;
        if (b & 0x80)
            notifying->Replace(Rowset(in));
        notifying->NotifyDidEvent(kEvents[b % std::size(kEvents)], kReasons[(b >> 3) % std::size(kReasons)]);
    }

    void Paint(CInput& in)
    {
        // The added 1 rules out an empty area: widths run from 1 to 64 and heights from 1 to 48.
        const int width = 1 + in.Byte() % 64;
        const int height = 1 + in.Byte() % 48;
        const RECT bounds{0, 0, width, height};
        const int kind = in.Byte() % 3;
        // Inside a handler the kind that resizes the control and paints through the site becomes a
        // plain draw into a bitmap, so the control isn't resized in the middle of firing an event.
        switch (kind == 1 && inHandler ? 0 : kind) {
        case 0: {
            CQtBitmapDC dc(width, height);
            control->OnDraw(&dc, bounds, bounds);
            break;
        }
        case 1:
            control->SetControlSize(width, height);
            site.Paint(*control);
            break;
        default: {
            CMetaFileDC dc(SIZE{width, height});
            control->OnDrawMetafile(&dc, bounds);
            break;
        }
        }
    }

    void PutText(CInput& in)
    {
        // The low two bits choose the way in: 0 the clipboard, 1 and 3 SetData on the control's
        // data object as text or as its property set, 2 a drop. The length is at most 8191 bytes.
        const std::uint8_t mode = in.Byte();
        std::string text = in.Bytes(in.U16() % 8192);
        switch (mode % 4) {
        case 0: site.clipboard.SetText(std::move(text)); break;
        case 1:
        case 3: {
            FORMATETC f;
            f.cfFormat = mode % 4 == 1 ? CF_TEXT : PersistPropsetFormat();
            STGMEDIUM m;
            m.tymed = TYMED_HGLOBAL;
            // Text in CF_TEXT ends at a zero byte, so one is added to the script's bytes.
            m.hGlobal = std::move(text) + '\0';
            if (IDataObject* data = control->GetDataObject())
                data->SetData(f, m, (mode & 4) != 0);
            break;
        }
        default: {
            ComPtr<COleDataSource> data = MakeCom<COleDataSource>();
            data->CacheGlobalData(CF_TEXT, std::move(text) + '\0');
            // Bits 4 and 5 of `mode` land on MK_SHIFT and MK_CONTROL: 0x12 >> 2 is 4, a drop with
            // Shift down. The braces of POINT fix that x is read before y.
            site.DragAndDrop(data.Get(), MK_LBUTTON | ((mode >> 2) & 0x0C), POINT{in.Byte() % 64, in.Byte() % 48});
            break;
        }
        }
    }

    void Copy(CInput& in)
    {
        const std::uint8_t which = in.Byte();
        control->Copy();
        struct Format {
            CLIPFORMAT cf;
            DWORD tymed;
        };
        const Format formats[] = {{CF_TEXT, TYMED_HGLOBAL},
                                  {CF_BITMAP, TYMED_GDI},
                                  {CF_PALETTE, TYMED_GDI},
                                  {CF_METAFILEPICT, TYMED_MFPICT},
                                  {PersistPropsetFormat(), TYMED_HGLOBAL}};
        // Bits 0 to 4 of `which` each ask for one format, so 0x09 fetches text and metafile. With
        // 0 the copy is made and nothing is read back.
        for (std::size_t i = 0; i < std::size(formats); ++i) {
            if ((which & (1u << i)) == 0)
                continue;
            FORMATETC f;
            f.cfFormat = formats[i].cf;
            f.tymed = formats[i].tymed;
            STGMEDIUM m;
            site.clipboard.GetData(f, m);
        }
    }

    void Enumerate(CInput& in)
    {
        // The three operands are read before the check for an empty list, so the operation takes
        // the same number of bytes either way.
        const std::uint8_t which = in.Byte();
        const std::uint8_t action = in.Byte();
        const std::uint8_t count = in.Byte();
        if (enumerators.empty())
            return;
        // Holds a reference of its own, because Keep below may overwrite the very slot this
        // enumerator came from.
        ComPtr<IEnumVARIANT> e = enumerators[which % enumerators.size()];
        switch (action % 4) {
        case 0: {
            const ULONG n = count % 5;
            std::vector<VARIANT> items(n);
            ULONG fetched = 0;
            // Asks for 0 to 4 items, with no place for the count when bit 2 of `action` is set.
            // Items left unfilled stay empty and Keep passes over them.
            e->Next(n, items.data(), (action & 4) ? nullptr : &fetched);
            for (const VARIANT& v : items)
                Keep(v);
            break;
        }
        case 1: e->Skip(count); break;
        case 2: e->Reset(); break;
        default: {
            ComPtr<IEnumVARIANT> clone;
            if (SUCCEEDED(e->Clone(clone.ReleaseAndGetAddressOf())) && clone)
                Keep(VARIANT::Unknown(clone.Get()));
            break;
        }
        }
    }

    // A mouse message as the window system delivers it (WindowProc, the point packed in
    // LPARAM): KIND % 16 picks the message; from 16 on the point is two full 16-bit
    // numbers.
    void Mouse(CInput& in)
    {
        static constexpr UINT kMessages[] = {WM_LBUTTONDOWN,   WM_LBUTTONUP,   WM_MOUSEMOVE,     0,
                                             WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,     WM_RBUTTONDBLCLK,
                                             WM_MBUTTONDOWN,   WM_MBUTTONUP,   WM_MBUTTONDBLCLK, WM_MOUSEMOVE,
                                             WM_LBUTTONDOWN,   WM_LBUTTONUP,   WM_RBUTTONUP,     WM_MOUSEMOVE};
        const std::uint8_t kind = in.Byte();
        // Gives -8 to 71 across and -8 to 55 down, so points fall outside a 48 by 32 control on
        // all sides as well as inside it.
        int x = in.Byte() % 80 - 8;
        int y = in.Byte() % 64 - 8;
        if (kind & 0x10) {
            // Adding 8 undoes the offset, then the next byte becomes the high half and the cast
            // wraps to a signed number: low part 5 and high byte 0xFF give 0xFF05, which is -251.
            x = static_cast<std::int16_t>(x + 8 + (in.Byte() << 8));
            y = static_cast<std::int16_t>(y + 8 + (in.Byte() << 8));
        }
        const UINT flags = in.Byte() & 0x1F;
        const LPARAM point = MakePointLParam(x, y);
        const UINT message = kMessages[kind % std::size(kMessages)];
        if (message == 0) {  // a click
            control->WindowProc(WM_LBUTTONDOWN, flags | MK_LBUTTON, point);
            control->WindowProc(WM_LBUTTONUP, flags, point);
            return;
        }
        // Windows reports the left button as down in the flags of its own press message, so the
        // bit is added there whatever the script chose.
        control->WindowProc(message, message == WM_LBUTTONDOWN ? flags | MK_LBUTTON : flags, point);
    }

    // Bytes below 0xF0 wrap round the menu's entries. The rest, or any byte if the template is
    // empty, are used as the command number itself, so commands outside the menu occur too.
    UINT MenuCommand(std::uint8_t b) const
    {
        const auto items = LoadMenuTemplate(IDR_MAP_CONTEXT_MENU);
        if (b < 0xF0 && !items.empty())
            return items[b % items.size()].id;
        return b;
    }

    void Step(CInput& in)
    {
        // Both Run and OnEvent come through here. The numbering of the cases is part of the script
        // format, so a new operation changes how existing bytes are read.
        const std::uint8_t op = in.Byte();
        switch (op % kOperations) {
        case 0: {
            IDispatch* object = Object(in.Byte());
            const std::uint8_t m = in.Byte();
            const std::uint8_t access = in.Byte();
            const CAutomationObject* a = CAutomationObject::FromDispatch(object);
            const TlMember* member = a && !a->Interface().members.empty()
                                         ? &a->Interface().members[m % a->Interface().members.size()]
                                         : nullptr;
            CallMember(in, object, member, member ? member->dispid : DISPID_UNKNOWN, access);
            break;
        }
        case 1: {
            IDispatch* object = Object(in.Byte());
            const std::uint8_t access = in.Byte();
            // The result of the lookup isn't checked: an unknown name still leads to a call, with
            // whatever DISPID is left here.
            DISPID dispid = DISPID_UNKNOWN;
            object->GetIDsOfNames(Text(in), &dispid);
            const CAutomationObject* a = CAutomationObject::FromDispatch(object);
            CallMember(in, object, a ? a->Interface().Find(dispid) : nullptr, dispid, access);
            break;
        }
        // Bypasses the interface tables: any DISPID, any flags from 0 to 255 and up to three
        // arguments of any kind.
        case 2: {
            IDispatch* object = Object(in.Byte());
            const DISPID dispid = static_cast<DISPID>(in.U32());
            const WORD flags = in.Byte();
            std::vector<VARIANT> args(in.Byte() % 4);
            for (VARIANT& v : args)
                v = Any(in, 0);
            Invoke(object, dispid, flags, std::move(args));
            break;
        }
        case 3: Paint(in); break;
        case 4: PutText(in); break;
        case 5: Bind(in); break;
        case 6: Notify(in); break;
        case 7: Enumerate(in); break;
        case 8: Mouse(in); break;
        case 9: control->WindowProc(WM_COMMAND, MenuCommand(in.Byte()), 0); break;
        case 10: Copy(in); break;
        case 11: {
            const std::uint8_t b = in.Byte();
            // Spares slot 0. With four objects held, 5 removes slot 1 + 5 % 3 = 3.
            if (held.size() > 1)
                held.erase(held.begin() + 1 + b % (held.size() - 1));
            break;
        }
        case 12:
            // The container keeps the control while it fires an event.
            if (!inHandler)
                NewControl();
            break;
        case 13: Unbind(); break;
        case 14: {
            static constexpr UINT kKeys[] = {VK_ESCAPE, VK_SHIFT, VK_CONTROL, 0x25, 0x26, 0x27, 0x28, 0x6B, 0x6D};
            const std::uint8_t b = in.Byte();
            // Below 0x80 the byte picks from the table and bit 6 means release: 0x41 is 65 % 9 =
            // 2, VK_CONTROL going up. From 0x80 on the byte is the key code itself.
            control->WindowProc((b & 0x40) ? WM_KEYUP : WM_KEYDOWN, b < 0x80 ? kKeys[b % std::size(kKeys)] : b, 1);
            break;
        }
        case 15: {
            const POINT p{in.Byte() % 64, in.Byte() % 48};
            const UINT chosen = MenuCommand(in.Byte());
            // The choice has to be in place before the message, which opens the menu, and is
            // cleared afterwards so that a later menu doesn't reuse it.
            site.chooseMenuCommand = [chosen](const CMenu&) { return chosen; };
            // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages above.
            const POINT screen = site.ClientToScreen(p);
            control->WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(screen.x, screen.y));
            site.chooseMenuCommand = nullptr;
            break;
        }
        default:
            // Replaces the earlier handler. A length of 0 leaves it empty, which switches it off,
            // as does filter 7.
            handlerFilter = in.Byte() % 8;
            handler = in.Bytes(in.Byte());
            break;
        }
    }

    struct Ref {
        std::int16_t i = 0;
        std::int32_t l = 0;
        double d = 0;
        VARIANT_BOOL b = 0;
        BSTR s;
        VARIANT v;
        ComPtr<IDispatch> object;
        IDispatch* p = nullptr;
    };

    std::string dir;
    std::FILE* trace;
    std::vector<std::string> texts;
    CHostSite site;
    ComPtr<CCursorSite> cursorSite;
    std::shared_ptr<CRowsetSource> source;
    ComPtr<CRowsetCursor> cursor;
    std::unique_ptr<CTesselCtrl> control;
    std::vector<ComPtr<IDispatch>> held;  // the objects a host holds; the control's first
    std::vector<ComPtr<IEnumVARIANT>> enumerators;
    std::deque<Ref> refs;  // storage of by-reference arguments during one call
    std::string handler;   // operations run on an event
    int handlerFilter = 0;
    bool inHandler = false;
    // Shared by both lists in Keep, so a replacement in one also moves the next slot chosen in the
    // other.
    std::size_t replaced = 0;
};

}  // namespace

// Each call builds its own session, so no control or object carries over to the next. `data` isn't
// copied and has to stay valid until the return; `trace` may be null, which turns the log off.
void RunDispatchScript(const std::uint8_t* data, std::size_t size, const std::string& sourceDir, std::FILE* trace)
{
    CInput in(data, size);
    CSession session(sourceDir, trace);
    session.Run(in);
}
