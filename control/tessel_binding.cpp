// The control's side of data binding: the NameField, DataField and DataSource
// properties, ReloadUserData, the IBoundObject through which the container hands over
// the cursor, and the INotifyDBEvents sink through which the cursor reports changes.
#include "control/tessel_ctrl.h"

#include "platform/dbcursor/connection_point.h"

// IBoundObject and INotifyDBEvents of one control. The cursor's connection point holds
// a reference to the sink, so the hooks may outlive their control: the control detaches
// them when it goes, and calls after that do nothing.
class CBindingHooks final : public CComObject<IBoundObject, INotifyDBEvents> {
public:
    explicit CBindingHooks(CTesselCtrl& control) : control(&control) {}
    void Detach() { control = nullptr; }

    // IBoundObject
    HRESULT OnSourceChanged(DISPID dispid, BOOL fBound, BOOL* pfOwnXferOut) override
    {
        if (control == nullptr)
            return E_UNEXPECTED;
        return control->OnSourceChanged(dispid, fBound, pfOwnXferOut);
    }
    HRESULT IsDirty(DISPID) override { return S_FALSE; }

    // INotifyDBEvents: only DidEvent acts.
    HRESULT OKToDo(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT Cancelled(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT SyncBefore(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT AboutToDo(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT FailedToDo(DWORD, ULONG, const DBNOTIFYREASON*, HRESULT) override { return S_OK; }
    HRESULT SyncAfter(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT DidEvent(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) override
    {
        if (control != nullptr)
            control->OnDidEvent(dwEventWhat, cReasons, rgReasons);
        return S_OK;
    }

private:
    CTesselCtrl* control;  // not owned; null once the control is gone
};

ComPtr<IBoundObject> CTesselCtrl::MakeBindingHooks(CTesselCtrl& control)
{
    return ComPtr<IBoundObject>(MakeCom<CBindingHooks>(control));
}

void CTesselCtrl::DetachBindingHooks()
{
    if (bindingHooks)
        static_cast<CBindingHooks*>(bindingHooks.Get())->Detach();
    bindingHooks = nullptr;
}

// --- properties --------------------------------------------------------------------

void CTesselCtrl::SetNameField(const std::string& value)
{
    nameField = value;
    SetModifiedFlag();
    if (AmbientUserMode()) {
        LoadColumns();
        FetchUserData();
    }
    BoundPropertyChanged(dispidNameField);
}

void CTesselCtrl::SetDataField(const std::string& value)
{
    dataField = value;
    SetModifiedFlag();
    if (AmbientUserMode()) {
        LoadColumns();
        FetchUserData();
    }
    BoundPropertyChanged(dispidDataField);
}

void CTesselCtrl::SetDataSource(ICursor*)
{
    SetModifiedFlag();
}

bool CTesselCtrl::ReloadUserData()
{
    if (!AmbientUserMode())
        return false;
    if (!LoadColumns())
        return false;
    return FetchUserData();
}

// --- reading -----------------------------------------------------------------------

ComPtr<ICursor> CTesselCtrl::SiteCursor() const
{
    IControlSite* site = GetClientSite();
    if (site == nullptr)
        return nullptr;
    ComPtr<IBoundObjectSite> boundSite;
    if (FAILED(site->QuerySiteInterface(IID_IBoundObjectSite, boundSite.ReleaseAndGetVoidAddress())) || !boundSite)
        return nullptr;
    ComPtr<ICursor> c;
    if (FAILED(boundSite->GetCursor(dispidDataSource, c.ReleaseAndGetAddressOf(), nullptr)))
        return nullptr;
    return c;
}

bool CTesselCtrl::LoadColumns()
{
    ComPtr<ICursor> c = SiteCursor();
    if (!c)
        return false;
    return LoadColumnList(c.Get(), columnList);
}

bool CTesselCtrl::FetchUserData()
{
    bool recomputed = false;
    return FetchUserData(recomputed);
}

bool CTesselCtrl::FetchUserData(bool& recomputed)
{
    recomputed = false;
    const bool hadRows = !thematic.UserData().IsEmpty();
    // Rows that left the table leave the picture too. An empty table keeps the bins'
    // Values, so recomputing here only drops the old shading.
    auto emptied = [&] {
        if (hadRows) {
            thematic.RecomputeBins();
            pendingChange = ceThematicData;
        }
    };

    CUserDataTable rows;
    thematic.SetUserData(CUserDataTable());
    if (!cursor) {
        emptied();
        return false;
    }
    const CBoundColumn* name = FindBoundColumn(columnList, nameField);
    const CBoundColumn* value = FindBoundColumn(columnList, dataField);
    if (name == nullptr || value == nullptr) {
        emptied();
        return true;
    }
    if (!FetchCursorRows(cursor.Get(), name->id, value->id, rows)) {
        emptied();
        return false;
    }
    thematic.SetUserData(std::move(rows));
    thematic.RecomputeBins();
    pendingChange = ceThematicData;
    recomputed = true;
    return true;
}

// --- binding protocol --------------------------------------------------------------

void CTesselCtrl::ReleaseCursor()
{
    if (advised) {
        ConnectionUnadvise(cursor.Get(), IID_INotifyDBEvents, adviseCookie);
        advised = false;
        adviseCookie = 0;
    }
    cursor = nullptr;
}

HRESULT CTesselCtrl::OnSourceChanged(DISPID dispid, BOOL bound, BOOL* ownXferOut)
{
    if (ownXferOut != nullptr)
        *ownXferOut = TRUE;
    ReleaseCursor();
    if (bound && dispid == dispidDataSource)
        cursor = SiteCursor();
    if (AmbientUserMode()) {
        LoadColumns();
        FetchUserData();
    }
    if (cursor) {
        ComPtr<INotifyDBEvents> sink = bindingHooks.As<INotifyDBEvents>();
        DWORD cookie = 0;
        if (sink && ConnectionAdvise(cursor.Get(), IID_INotifyDBEvents, sink.Get(), &cookie)) {
            adviseCookie = cookie;
            advised = true;
        }
    }
    return S_OK;
}

HRESULT CTesselCtrl::OnDidEvent(DWORD eventWhat, ULONG reasonCount, const DBNOTIFYREASON* reasons)
{
    if ((eventWhat & DBEVENT_CURRENT_ROW_DATA_CHANGED) == 0 || reasons == nullptr)
        return S_OK;
    bool modified = false;
    for (ULONG i = 0; i < reasonCount; ++i)
        if (reasons[i].dwReason == DBREASON_MODIFIED)
            modified = true;
    // Design mode reads nothing from the data.
    if (!modified || !AmbientUserMode())
        return S_OK;
    bool recomputed = false;
    FetchUserData(recomputed);
    if (!recomputed)
        thematic.RecomputeBins();
    return S_OK;
}
