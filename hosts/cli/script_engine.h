// The JavaScript side of `tintara script`: a QJSEngine in which every automation object
// appears as a JS object whose members are reached by name in any letter case
// (`map.BinCount`, `map.bincount`), collections are callable through their default
// member and iterable through _NewEnum, failed calls throw a JS Error carrying the
// HRESULT, and the control's events call the handlers the script set (`map.onChange`).
#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "platform/com/dispatch.h"

struct TlMember;

namespace tintara::cli {

class CScriptEngine;

// One automation object as the bootstrap code sees it; the JS proxy around it gives the
// script its members by name.
class CJsDispatch : public QObject {
    Q_OBJECT
public:
    CJsDispatch(CScriptEngine& engine, ComPtr<IDispatch> object);

    IDispatch* Object() const { return object.Get(); }

    // "property", "method", or "" when the object has no member of that name.
    Q_INVOKABLE QString kind(const QString& name);
    Q_INVOKABLE QJSValue get(const QString& name);
    Q_INVOKABLE void put(const QString& name, const QJSValue& value);
    // A method call, or with an empty name the default member.
    Q_INVOKABLE QJSValue call(const QString& name, const QJSValue& args);
    // A new enumerator of the collection (its _NewEnum).
    Q_INVOKABLE QJSValue enumerate();
    Q_INVOKABLE QString interfaceName() const;

private:
    // The DISPID of name, or DISPID_UNKNOWN; the member of the type library when known.
    DISPID Resolve(const QString& name, const TlMember** member);
    QJSValue Invoke(DISPID dispid, const TlMember* member, WORD flags, std::vector<VARIANT> args);

    CScriptEngine& engine;
    ComPtr<IDispatch> object;
};

// An IEnumVARIANT as scripts see it: Next(count) returns an array of at most count
// elements (fewer at the end), Skip(count) returns false when it reached the end first,
// Reset(), Clone().
class CJsEnumerator : public QObject {
    Q_OBJECT
public:
    CJsEnumerator(CScriptEngine& engine, ComPtr<IEnumVARIANT> enumerator);

    Q_INVOKABLE QJSValue Next(int count = 1);
    Q_INVOKABLE bool Skip(int count = 1);
    Q_INVOKABLE void Reset();
    Q_INVOKABLE QJSValue Clone();

private:
    CScriptEngine& engine;
    ComPtr<IEnumVARIANT> enumerator;
};

class CScriptEngine {
public:
    CScriptEngine();
    ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    QJSEngine& Js() { return js; }

    // Makes `map` the control's dispatch, and the constants of the type library's enums
    // global names (baEqualCount, caManual, ...).
    void SetControl(ComPtr<IDispatch> control);

    // Conversions between the two worlds. Strings cross as UTF-8 on the JS side and the
    // ANSI code page on ours. ToVariant refuses (by throwing CDispatchException with
    // DISP_E_TYPEMISMATCH) what no automation type holds; a plain object {X, Y} becomes
    // an OlePoint and {MinX, MinY, MaxX, MaxY} (or Left, Top, Right, Bottom) an
    // OleRectangle.
    QJSValue ToJs(const VARIANT& value, const TlMember* member = nullptr);
    VARIANT ToVariant(const QJSValue& value);
    QJSValue Wrap(ComPtr<IDispatch> object);

    // Throws a JS Error into the running script: `number` the HRESULT as an unsigned
    // number, `message` and `description` the text.
    void ThrowError(HRESULT number, const std::string& description);
    void ThrowError(const CDispatchException& e) { ThrowError(e.Scode(), e.Description()); }

    // Calls the script's handler of the control's event (the event interface's name),
    // when it set one. An exception of the handler is kept and thrown into the script
    // when the call that fired the event returns (RaisePendingError).
    void FireEvent(const std::string& name, const std::vector<VARIANT>& args);
    // Throws the kept handler exception into the script; false when there is none.
    bool RaisePendingError();

    // Evaluates a script file's text (as fileName). Returns the completion value, an
    // Error object when the script threw or did not parse.
    QJSValue Run(const QString& program, const QString& fileName, QStringList* stackTrace);

    // The name the bootstrap code is evaluated under (frames of it are not the user's).
    static const char* BootstrapName();

private:
    QJSEngine js;
    QJSValue wrapFn;        // (CJsDispatch) -> the JS proxy of the object
    QJSValue fireFn;        // (name, args) -> runs the handler
    QJSValue pendingError;  // the first handler exception not yet thrown into the script
};

}  // namespace tintara::cli
