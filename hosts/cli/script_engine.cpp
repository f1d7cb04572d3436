/*
 * Runs scripts in a QJSEngine and carries calls between them and IDispatch objects. A member
 * access reaches the bootstrap proxy, which unwraps the arguments and calls a CJsDispatch; this
 * resolves the name, converts with ToVariant, invokes, and returns the result through ToJs, which
 * wraps further objects in the same way. Events travel the other way, through FireEvent into the
 * handler table inside the bootstrap code. A handler's exception waits in pendingError until the
 * call that fired the event returns. Dispatch and enumerator objects hold a plain reference to the
 * engine, so it must outlive them.
 */
#include "hosts/cli/script_engine.h"

#include <cmath>

#include <QJSValueIterator>

#include "automation/automation_object.h"
#include "automation/ole_point.h"
#include "platform/com/ascii_case.h"
#include "platform/com/bstr.h"
#include "resources/type_library.h"

namespace tintara::cli {

namespace {

// The code every script runs on: the proxies that give automation objects their
// members by name, and the table of event handlers. Evaluated once per engine, before
// the script, under BootstrapName().
constexpr const char kBootstrap[] = R"JS(
(function (eventNames) {
    "use strict";
    const DISP = Symbol("tintara.dispatch");
    const handlers = Object.create(null);
    const canonical = Object.create(null);
    for (const n of eventNames) canonical[n.toLowerCase()] = n;
    // The event an "onName" property stands for, in any letter case.
    function eventOf(name) {
        if (name.length > 2 && name.substring(0, 2).toLowerCase() === "on")
            return canonical[name.substring(2).toLowerCase()];
        return undefined;
    }
    function unwrap(v) {
        if (v !== null && (typeof v === "object" || typeof v === "function")) {
            const d = v[DISP];
            if (d !== undefined) return d;
        }
        return v;
    }
    // Names the JS runtime itself asks objects for; they are not members.
    const quiet = new Set(["toJSON", "then", "constructor", "inspect"]);
    function wrap(d, isControl) {
        const describe = function () { return "[object " + d.interfaceName() + "]"; };
        return new Proxy(function () {}, {
            get(t, name) {
                if (name === DISP) return d;
                if (typeof name === "symbol") {
                    if (name === Symbol.iterator) {
                        return function* () {
                            const e = d.enumerate();
                            for (;;) {
                                const r = e.Next(1);
                                if (r.length === 0) return;
                                yield r[0];
                            }
                        };
                    }
                    if (name === Symbol.toPrimitive) return describe;
                    return undefined;
                }
                if (isControl) {
                    const ev = eventOf(name);
                    if (ev !== undefined) return handlers[ev];
                }
                const kind = d.kind(name);
                if (kind === "method") return function (...a) { return d.call(name, a.map(unwrap)); };
                if (kind === "property") return d.get(name);
                if (name === "toString" || name === "valueOf") return describe;
                if (quiet.has(name)) return undefined;
                return d.get(name);
            },
            set(t, name, value) {
                if (typeof name === "symbol") return false;
                if (isControl) {
                    const ev = eventOf(name);
                    if (ev !== undefined) {
                        handlers[ev] = value;
                        return true;
                    }
                }
                d.put(name, unwrap(value));
                return true;
            },
            apply(t, self, a) { return d.call("", a.map(unwrap)); },
            has(t, name) { return typeof name === "string" && d.kind(name) !== ""; },
        });
    }
    function fire(name, args) {
        const h = handlers[name];
        if (typeof h === "function") h.apply(undefined, args);
    }
    return { wrap: wrap, fire: fire };
})
)JS";

// 2 to the power of 31, the first whole number above the 32-bit signed range; a double holds it
// exactly, so the range test in ToVariant has no rounding.
constexpr double kTwo31 = 2147483648.0;

std::string ToAnsi(const QString& s)
{
    return Utf8ToAnsi(s.toStdString());
}
QString FromAnsi(const std::string& s)
{
    return QString::fromStdString(AnsiToUtf8(s));
}

// Null for an object that is not a CAutomationObject; callers then go on without type information,
// by DISPID alone.
const TlInterface* InterfaceOf(IDispatch* object)
{
    const CAutomationObject* o = CAutomationObject::FromDispatch(object);
    return o != nullptr ? &o->Interface() : nullptr;
}

// A plain JS object's numeric property, whatever the case of its key.
bool NumberProperty(const QJSValue& object, std::string_view key, double& out)
{
    // Visits the object's own properties only, not those of its prototype. The first key that
    // matches decides: if its value is not a number the search ends with false, and out stays
    // untouched.
    QJSValueIterator it(object);
    while (it.hasNext()) {
        it.next();
        if (EqualsAsciiNoCase(it.name().toStdString(), key)) {
            if (!it.value().isNumber())
                return false;
            out = it.value().toNumber();
            return true;
        }
    }
    return false;
}

// Throws a C++ exception, which must not travel through the JS engine: put and call catch it
// around ToVariant and turn it into a JS Error.
[[noreturn]] void ThrowMismatch(const std::string& what)
{
    throw CDispatchException(DISP_E_TYPEMISMATCH, DispatchErrorText(DISP_E_TYPEMISMATCH) + ": " + what);
}

}  // namespace

// --- CJsDispatch -----------------------------------------------------------------------

CJsDispatch::CJsDispatch(CScriptEngine& engine, ComPtr<IDispatch> object) : engine(engine), object(std::move(object)) {}

DISPID CJsDispatch::Resolve(const QString& name, const TlMember** member)
{
    *member = nullptr;
    std::string text = name.toStdString();
    // Interfaces are told apart by the address of their type library entry, here and in Wrap.
    const TlInterface* iface = InterfaceOf(object.Get());
    // Scripts may name the bounds of a rectangle as its sides.
    if (iface == &typelib::OleRectangle()) {
        static constexpr std::pair<std::string_view, std::string_view> kSides[] = {
            {"Left", "MinX"}, {"Top", "MinY"}, {"Right", "MaxX"}, {"Bottom", "MaxY"}};
        // For a rectangle "left" becomes "MinX" before the lookup. The loop may run on after a
        // match, because no bound's name equals a later side's name.
        for (const auto& [side, bound] : kSides)
            if (EqualsAsciiNoCase(text, side))
                text = bound;
    }
    DISPID dispid = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(text, &dispid)))
        return DISPID_UNKNOWN;
    // Looked up by DISPID, not by name, so the letter case the script used does not matter.
    // Without an interface the member stays null even though the DISPID is valid.
    if (iface != nullptr)
        *member = iface->Find(static_cast<std::int32_t>(dispid));
    return dispid;
}

// The proxy asks this on a read before it does anything else with an ordinary name. "method" makes
// it hand out a function that will use call, "property" makes it read the value through get, and
// an empty answer lets it try toString and the runtime's own names before get raises the error.
// The "in" operator uses the same answer.
QString CJsDispatch::kind(const QString& name)
{
    const TlMember* member = nullptr;
    if (Resolve(name, &member) == DISPID_UNKNOWN)
        return QString();
    return member != nullptr && member->IsMethod() ? QStringLiteral("method") : QStringLiteral("property");
}

QString CJsDispatch::interfaceName() const
{
    const TlInterface* iface = InterfaceOf(object.Get());
    return iface != nullptr ? QString::fromUtf8(iface->name.data(), qsizetype(iface->name.size()))
                            : QStringLiteral("Object");
}

QJSValue CJsDispatch::Invoke(DISPID dispid, const TlMember* member, WORD flags, std::vector<VARIANT> args)
{
    DISPPARAMS params{std::move(args)};
    VARIANT result;
    EXCEPINFO info;
    // Handlers of events fired by this call run inside it, before it returns, and may leave an
    // exception in pendingError.
    const HRESULT hr = object->Invoke(dispid, flags, params, &result, &info);
    // A handler's exception comes first: it is what went wrong first.
    if (engine.RaisePendingError())
        return QJSValue();
    if (FAILED(hr)) {
        // DISP_E_EXCEPTION only says that details are in the EXCEPINFO, so the script gets the
        // code from there, with the standard text for that code when the object gave no
        // description.
        if (hr == DISP_E_EXCEPTION)
            engine.ThrowError(info.scode,
                              info.bstrDescription.empty() ? DispatchErrorText(info.scode) : info.bstrDescription);
        else
            engine.ThrowError(hr, DispatchErrorText(hr));
        // ThrowError only marks the error in the JS engine and returns here; the script sees the
        // throw once control is back in JS, and this value is ignored.
        return QJSValue();
    }
    // The member goes along because ToJs needs its declared type to recognise colours.
    return engine.ToJs(result, member);
}

QJSValue CJsDispatch::get(const QString& name)
{
    const TlMember* member = nullptr;
    const DISPID dispid = Resolve(name, &member);
    if (dispid == DISPID_UNKNOWN) {
        engine.ThrowError(DISP_E_MEMBERNOTFOUND,
                          DispatchErrorText(DISP_E_MEMBERNOTFOUND) + ": '" + name.toStdString() + "'");
        return QJSValue();
    }
    return Invoke(dispid, member, DISPATCH_PROPERTYGET, {});
}

void CJsDispatch::put(const QString& name, const QJSValue& value)
{
    const TlMember* member = nullptr;
    const DISPID dispid = Resolve(name, &member);
    if (dispid == DISPID_UNKNOWN) {
        engine.ThrowError(DISP_E_MEMBERNOTFOUND,
                          DispatchErrorText(DISP_E_MEMBERNOTFOUND) + ": '" + name.toStdString() + "'");
        return;
    }
    // Converting the value can throw before anything is invoked, in which case the property keeps
    // its old value.
    try {
        Invoke(dispid, member, DISPATCH_PROPERTYPUT, {engine.ToVariant(value)});
    } catch (const CDispatchException& e) {
        engine.ThrowError(e);
    }
}

QJSValue CJsDispatch::call(const QString& name, const QJSValue& args)
{
    const TlMember* member = nullptr;
    // Defaults for a call on the object itself: list(2) arrives as an empty name with [2]. The
    // default member may be a method or a property with arguments, so both flags are set; a named
    // call narrows them to a method.
    DISPID dispid = DISPID_VALUE;
    WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    if (!name.isEmpty()) {
        dispid = Resolve(name, &member);
        if (dispid == DISPID_UNKNOWN) {
            engine.ThrowError(DISP_E_MEMBERNOTFOUND,
                              DispatchErrorText(DISP_E_MEMBERNOTFOUND) + ": '" + name.toStdString() + "'");
            return QJSValue();
        }
        flags = DISPATCH_METHOD;
    } else if (const TlInterface* iface = InterfaceOf(object.Get())) {
        // Finds the default member's description for the result's type only; the call itself still
        // goes to DISPID_VALUE. An interface may list its default member under another DISPID,
        // hence the second lookup.
        member = iface->Find(DISPID_VALUE);
        if (member == nullptr && iface->defaultDispid != 0)
            member = iface->Find(iface->defaultDispid);
    }
    // All arguments are converted before the call, so one that has no automation type stops it
    // without the object having been touched.
    std::vector<VARIANT> converted;
    try {
        const int n = args.property("length").toInt();
        for (int i = 0; i < n; ++i)
            converted.push_back(engine.ToVariant(args.property(quint32(i))));
    } catch (const CDispatchException& e) {
        engine.ThrowError(e);
        return QJSValue();
    }
    return Invoke(dispid, member, flags, std::move(converted));
}

QJSValue CJsDispatch::enumerate()
{
    VARIANT e;
    // Only a non-null VT_UNKNOWN counts as an enumerator; any other outcome is reported as "not a
    // collection". The script's for...of loop comes here once per loop, so nested loops over one
    // collection do not share a position.
    if (FAILED(DispatchGetProperty(object.Get(), DISPID_NEWENUM, &e)) || e.vt != VT_UNKNOWN || e.punkVal == nullptr) {
        engine.ThrowError(DISP_E_MEMBERNOTFOUND, "Object is not a collection");
        return QJSValue();
    }
    return engine.ToJs(e);
}

// --- CJsEnumerator -----------------------------------------------------------------------

CJsEnumerator::CJsEnumerator(CScriptEngine& engine, ComPtr<IEnumVARIANT> enumerator)
    : engine(engine),
      enumerator(std::move(enumerator))
{}

QJSValue CJsEnumerator::Next(int count)
{
    if (count < 0) {
        engine.ThrowError(E_INVALIDARG, DispatchErrorText(E_INVALIDARG));
        return QJSValue();
    }
    // One slot for each requested element. A count of 0 gives an empty array, which the bootstrap
    // iterator would take for the end, so it asks for 1 at a time.
    std::vector<VARIANT> items(static_cast<std::size_t>(count));
    ULONG fetched = 0;
    const HRESULT hr = enumerator->Next(ULONG(count), items.data(), &fetched);
    // A short fetch is S_FALSE, which is a success code: asking for 5 with 3 left passes this test
    // and returns an array of 3.
    if (FAILED(hr)) {
        engine.ThrowError(hr, DispatchErrorText(hr));
        return QJSValue();
    }
    QJSValue out = engine.Js().newArray(fetched);
    for (ULONG i = 0; i < fetched; ++i)
        out.setProperty(i, engine.ToJs(items[i]));
    return out;
}

bool CJsEnumerator::Skip(int count)
{
    if (count < 0) {
        engine.ThrowError(E_INVALIDARG, DispatchErrorText(E_INVALIDARG));
        return false;
    }
    // S_FALSE means that fewer elements were left than asked for. A failure code also reads as
    // false here, without a JS Error.
    return enumerator->Skip(ULONG(count)) == S_OK;
}

void CJsEnumerator::Reset()
{
    enumerator->Reset();
}

QJSValue CJsEnumerator::Clone()
{
    ComPtr<IEnumVARIANT> clone;
    const HRESULT hr = enumerator->Clone(clone.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        engine.ThrowError(hr, DispatchErrorText(hr));
        return QJSValue();
    }
    // The new object has no parent, so the JS engine owns it and deletes it when it is collected.
    return engine.Js().newQObject(new CJsEnumerator(engine, std::move(clone)));
}

// --- CScriptEngine ---------------------------------------------------------------------

const char* CScriptEngine::BootstrapName()
{
    return "tintara-script-host";
}

CScriptEngine::CScriptEngine()
{
    // Evaluating the text only yields a function; the call below runs it with the event names and
    // returns the wrap and fire functions, which share one handler table.
    QJSValue factory = js.evaluate(QString::fromUtf8(kBootstrap), QString::fromUtf8(BootstrapName()));
    QJSValue names = js.newArray();
    quint32 i = 0;
    // These names give the table its canonical spelling. Setting map.ONCHANGE stores the handler
    // under "Change", the same spelling that FireEvent must later pass, because fire looks names
    // up exactly.
    for (const TlMember& m : typelib::ControlEvents().members)
        names.setProperty(i++, QString::fromUtf8(m.name.data(), qsizetype(m.name.size())));
    QJSValue parts = factory.call({names});
    wrapFn = parts.property("wrap");
    fireFn = parts.property("fire");
}

// Members go in reverse order of declaration, so the stored JS values are released before the
// engine they belong to.
CScriptEngine::~CScriptEngine() = default;

void CScriptEngine::SetControl(ComPtr<IDispatch> control)
{
    QJSValue global = js.globalObject();
    global.setProperty("map", Wrap(std::move(control)));
    // Plain global properties, set before the script runs if they are to be seen by it; a later
    // member of the same name would replace an earlier one.
    for (const TlEnum& e : typelib::Enums())
        for (const TlEnumMember& m : e.members)
            global.setProperty(QString::fromUtf8(m.name.data(), qsizetype(m.name.size())), m.value);
}

QJSValue CScriptEngine::Wrap(ComPtr<IDispatch> object)
{
    if (!object)
        return QJSValue(QJSValue::NullValue);
    // Must be worked out before the object is moved into the CJsDispatch below. Only a control's
    // proxy treats "on" names as event handlers.
    const bool isControl = InterfaceOf(object.Get()) == &typelib::Control();
    QJSValue d = js.newQObject(new CJsDispatch(*this, std::move(object)));
    // Each call builds a new proxy, so two reads of the same automation object do not compare
    // equal with === in a script.
    return wrapFn.call({d, isControl});
}

QJSValue CScriptEngine::ToJs(const VARIANT& value, const TlMember* member)
{
    // Resolves values passed by reference first, so the switch below meets only plain types.
    VARIANT v;
    if (FAILED(VariantCopyInd(&v, &value)))
        return QJSValue();
    switch (v.vt) {
    case VT_EMPTY: return QJSValue();
    case VT_NULL: return QJSValue(QJSValue::NullValue);
    case VT_I2: return QJSValue(int(v.iVal));
    case VT_I4:
        // Colours are OLE_COLOR values: unsigned, so that system colours read 0x8000000n.
        if (member != nullptr && member->type == TlType::Color)
            return QJSValue(double(std::uint32_t(v.lVal)));
        return QJSValue(int(v.lVal));
    case VT_R4: return QJSValue(double(v.fltVal));
    case VT_R8: return QJSValue(v.dblVal);
    case VT_UI1: return QJSValue(int(v.bVal));
    case VT_BOOL: return QJSValue(v.boolVal != VARIANT_FALSE);
    case VT_BSTR: return QJSValue(FromAnsi(v.bstrVal));
    // DISP_E_PARAMNOTFOUND is how automation marks an omitted argument, so it reads as undefined.
    // Other codes become unsigned numbers: E_FAIL, 0x80004005, reads 2147500037.
    case VT_ERROR: return v.scode == DISP_E_PARAMNOTFOUND ? QJSValue() : QJSValue(double(std::uint32_t(v.scode)));
    case VT_DISPATCH: return Wrap(ComPtr<IDispatch>(v.pdispVal));
    case VT_UNKNOWN: {
        if (v.punkVal == nullptr)
            return QJSValue(QJSValue::NullValue);
        // Enumerators are tried first, so an object that offers both interfaces becomes a
        // CJsEnumerator and not a proxy.
        ComPtr<IEnumVARIANT> e;
        if (SUCCEEDED(v.punkVal->QueryInterface(IID_IEnumVARIANT, e.ReleaseAndGetVoidAddress())) && e)
            return js.newQObject(new CJsEnumerator(*this, std::move(e)));
        ComPtr<IDispatch> d;
        if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, d.ReleaseAndGetVoidAddress())) && d)
            return Wrap(d);
        return QJSValue();
    }
    default: return QJSValue();
    }
}

VARIANT CScriptEngine::ToVariant(const QJSValue& value)
{
    if (value.isUndefined())
        return VARIANT();
    if (value.isNull())
        return VARIANT::Null();
    if (value.isBool())
        return VARIANT::Bool(value.toBool());
    if (value.isNumber()) {
        const double d = value.toNumber();
        // Whole numbers in range travel as 32-bit integers, the rest as doubles: 3 and 2147483647
        // are integers, 2.5 and 2147483648 are doubles. The range test also keeps the cast
        // defined, and isfinite keeps NaN and infinities out of it.
        if (std::isfinite(d) && d == std::floor(d) && d >= -kTwo31 && d < kTwo31)
            return VARIANT(std::int32_t(d));
        return VARIANT(d);
    }
    if (value.isString())
        return VARIANT(ToAnsi(value.toString()));
    // Comes before the plain object test, since a QObject wrapper is an object too. Proxies have
    // been unwrapped to their CJsDispatch by the bootstrap code; other QObjects, such as an
    // enumerator, are refused.
    if (value.isQObject()) {
        if (auto* d = qobject_cast<CJsDispatch*>(value.toQObject()))
            return VARIANT::Dispatch(d->Object());
        ThrowMismatch("not an automation object");
    }
    // Arrays and functions skip this block and end in the last mismatch.
    if (value.isObject() && !value.isArray() && !value.isCallable()) {
        double v[4];
        // The point is tried first, so an object with X, Y and bounds as well becomes a point.
        if (NumberProperty(value, "X", v[0]) && NumberProperty(value, "Y", v[1])) {
            ComPtr<COlePoint> p = MakeCom<COlePoint>(v[0], v[1]);
            return VARIANT::Dispatch(p.Get());
        }
        // One naming must be complete: {left: 0, TOP: 0, Right: 10, bottom: 5} gives the rectangle
        // 0, 0, 10, 5, while MinX mixed with Top is refused. Each attempt refills v from the
        // start, so leftovers of a failed one do no harm.
        if ((NumberProperty(value, "MinX", v[0]) && NumberProperty(value, "MinY", v[1]) &&
             NumberProperty(value, "MaxX", v[2]) && NumberProperty(value, "MaxY", v[3])) ||
            (NumberProperty(value, "Left", v[0]) && NumberProperty(value, "Top", v[1]) &&
             NumberProperty(value, "Right", v[2]) && NumberProperty(value, "Bottom", v[3]))) {
            ComPtr<COleRectangle> r = MakeCom<COleRectangle>(v[0], v[1], v[2], v[3]);
            return VARIANT::Dispatch(r.Get());
        }
        ThrowMismatch("an object that is neither {X, Y} nor {MinX, MinY, MaxX, MaxY}");
    }
    ThrowMismatch("a value no automation type holds");
}

void CScriptEngine::ThrowError(HRESULT number, const std::string& description)
{
    const QString text = FromAnsi(description);
    QJSValue error = js.newErrorObject(QJSValue::GenericError, text);
    // Unsigned, so a script can compare with the usual hexadecimal form: DISP_E_TYPEMISMATCH gives
    // 0x80020005 and not a negative number.
    error.setProperty("number", double(std::uint32_t(number)));
    error.setProperty("description", text);
    js.throwError(error);
}

void CScriptEngine::FireEvent(const std::string& name, const std::vector<VARIANT>& args)
{
    QJSValue list = js.newArray(quint32(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i)
        list.setProperty(quint32(i), ToJs(args[i]));
    QJSValue r = fireFn.call({QString::fromStdString(name), list});
    // The bootstrap's fire drops the handler's return value, so an Error here means that something
    // threw. When several handlers fail during one call, the first is kept and the later ones are
    // dropped.
    if (r.isError() && pendingError.isUndefined())
        pendingError = r;
}

bool CScriptEngine::RaisePendingError()
{
    if (pendingError.isUndefined())
        return false;
    QJSValue error = pendingError;
    // Cleared before the throw, so the exception is delivered once and the next call starts clean.
    pendingError = QJSValue();
    js.throwError(error);
    return true;
}

QJSValue CScriptEngine::Run(const QString& program, const QString& fileName, QStringList* stackTrace)
{
    // Counting lines from 1 makes the reported positions match the script file. Qt fills the stack
    // trace only when the script threw, which tells a throw from a script whose last value happens
    // to be an Error.
    return js.evaluate(program, fileName, 1, stackTrace);
}

}  // namespace tintara::cli
