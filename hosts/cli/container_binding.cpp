/*
 * Binds a control to a query's rows by offering a cursor site through the headless site, opening
 * the data and telling the control that its source changed. Bind sets the cursor before that
 * notice and Unbind clears it before its own, so the cursor site already matches what the control
 * is told. The headless site and the control are held by reference and must outlive the binding.
 */
#include "hosts/cli/container_binding.h"

#include "control/tessel_ctrl.h"
#include "platform/olectl/headless_site.h"

namespace tintara::cli {

CContainerBinding::CContainerBinding(CHeadlessSite& site, CTesselCtrl& control)
    : site(site),
      control(control),
      cursorSite(MakeCom<CCursorSite>())
{
    site.boundObjectSite = ComPtr<IUnknown>(static_cast<IBoundObjectSite*>(cursorSite.Get()));
}

CContainerBinding::~CContainerBinding()
{
    Unbind();
    site.boundObjectSite = nullptr;
}

bool CContainerBinding::Bind(const std::string& database, const std::string& query, std::string& message)
{
    // The old binding ends before the new data is opened, so a failed Bind does not bring the
    // earlier one back.
    Unbind();
    if (!data.Open(database, query, message))
        return false;
    cursorSite->SetCursor(dispidDataSource, data.Cursor().Get());
    BOOL ownTransfer = FALSE;
    control.BoundObject()->OnSourceChanged(dispidDataSource, TRUE, &ownTransfer);
    return true;
}

void CContainerBinding::Unbind()
{
    // Lets Bind on a fresh object, or the destructor after an explicit Unbind, pass without
    // notifying the control.
    if (!data.IsOpen())
        return;
    cursorSite->SetCursor(dispidDataSource, nullptr);
    BOOL ownTransfer = FALSE;
    control.BoundObject()->OnSourceChanged(dispidDataSource, FALSE, &ownTransfer);
    data.Close();
}

bool CheckBoundField(const CTesselCtrl& control, const char* property, const std::string& name, std::string& message)
{
    if (FindBoundColumn(control.ColumnList(), name) != nullptr)
        return true;
    std::string columns;
    for (const CBoundColumn& c : control.ColumnList())
        columns += (columns.empty() ? "" : ", ") + c.name;
    message = std::string(property) + " '" + name + "' names no column of the query; its columns are: " +
              (columns.empty() ? "(none that can be bound)" : columns);
    return false;
}

}  // namespace tintara::cli
