// A container's data binding, shared by `tintara render --bind` and `tintara script`:
// an SQLite data control over the container's query, offered to the control through
// the headless site's IBoundObjectSite, and the control bound to it through its
// IBoundObject as a container binds DataSource.
#pragma once

#include <chrono>
#include <string>

#include "platform/dbcursor/bound_site.h"
#include "platform/dbcursor/sqlite/sqlite_data_control.h"

class CHeadlessSite;
class CTesselCtrl;

namespace tintara::cli {

class CContainerBinding {
public:
    CContainerBinding(CHeadlessSite& site, CTesselCtrl& control);
    ~CContainerBinding();
    CContainerBinding(const CContainerBinding&) = delete;
    CContainerBinding& operator=(const CContainerBinding&) = delete;

    // Opens the database read-only with the query and binds the control's DataSource to
    // its cursor (the control then reads its NameField and DataField columns in user
    // mode). A binding held before is ended first. False with the data control's message
    // (missing database, a query that does not compile, a statement that writes).
    bool Bind(const std::string& database, const std::string& query, std::string& message);
    // Ends the binding (the control unadvises and releases the cursor) and closes the data.
    void Unbind();
    bool IsBound() const { return data.IsOpen(); }

    // One poll now; true when the data changed and the control was told.
    bool Poll() { return data.Poll(); }
    bool PollIfDue() { return data.PollIfDue(std::chrono::steady_clock::now()); }
    void SetPollInterval(std::chrono::milliseconds interval) { data.SetPollInterval(interval); }
    CSqliteDataControl& Data() { return data; }

private:
    CHeadlessSite& site;
    CTesselCtrl& control;
    ComPtr<CCursorSite> cursorSite;
    CSqliteDataControl data;
};

// True when the control's bindable columns hold name (without regard to case); else
// false with a message that names the property and lists the columns.
bool CheckBoundField(const CTesselCtrl& control, const char* property, const std::string& name, std::string& message);

}  // namespace tintara::cli
