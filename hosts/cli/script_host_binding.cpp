// The data-binding members of the script host's `host` object.
#include "hosts/cli/container_binding.h"
#include "hosts/cli/script_host.h"

#include <cmath>

#include "control/tessel_ctrl.h"
#include "platform/dbcursor/sqlite/sqlite_exec.h"

namespace tintara::cli {

// Sets up or replaces the binding in steps that each end the call through Fail: first the pollMs
// check, then Bind. The poll interval is stored only once Bind has succeeded, so a refused call
// leaves the earlier interval alone.
void CScriptHost::bind(const QString& database, const QString& query, const QJSValue& options)
{
    std::chrono::milliseconds interval{1000};
    if (options.isObject() && options.hasProperty(QStringLiteral("pollMs"))) {
        const double ms = options.property(QStringLiteral("pollMs")).toNumber();
        // Written as a negated range test so that NaN, which toNumber gives for a value such as
        // "abc", is refused too. The upper bound is 24 hours; a fraction is floored below, so
        // 250.9 becomes 250.
        if (!(ms >= 0 && ms <= 86400000.0)) {
            Fail("host.bind: pollMs must be a number of milliseconds from 0 to 86400000");
            return;
        }
        interval = std::chrono::milliseconds(static_cast<long long>(std::floor(ms)));
    }
    // Created on the first bind and kept afterwards, even through unbind, so a later bind works on
    // the same object.
    if (!binding)
        binding = std::make_unique<CContainerBinding>(site, control);
    std::string message;
    if (!binding->Bind(database.toStdString(), query.toStdString(), message)) {
        Fail("host.bind: " + message);
        return;
    }
    binding->SetPollInterval(interval);
    Finish();
}

void CScriptHost::unbind()
{
    if (binding)
        binding->Unbind();
    Finish();
}

bool CScriptHost::pollData()
{
    // Both tests are needed: the pointer is null before the first bind, while after unbind the
    // object still exists but is no longer bound.
    if (!binding || !binding->IsBound()) {
        Fail("host.pollData: nothing is bound (call host.bind first)");
        return false;
    }
    const bool changed = binding->Poll();
    Finish();
    return changed;
}

QStringList CScriptHost::columns()
{
    std::vector<std::string> strings;
    std::vector<DWORD> cookies;
    control.OnGetPredefinedStrings(dispidNameField, strings, cookies);
    QStringList out;
    // The control hands out ANSI text; scripts get Unicode, so each name goes through UTF-8. The
    // cookies are required by the call but not used here.
    for (const std::string& s : strings)
        out << QString::fromStdString(AnsiToUtf8(s));
    Finish();
    return out;
}

void CScriptHost::exec(const QString& database, const QString& sql)
{
    std::string message;
    if (!ExecSqlite(database.toStdString(), sql.toStdString(), message))
        Fail("host.exec: " + message);
}

}  // namespace tintara::cli
