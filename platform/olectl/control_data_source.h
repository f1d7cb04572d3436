// CControlDataSource: the data object of a control. It renders through the control's
// OnRenderData and takes data through its OnSetData; once the control is gone (Detach)
// it offers its formats still but renders nothing.
#pragma once

#include "platform/olectl/data_object.h"

class COleControl;

class CControlDataSource : public COleDataSource {
public:
    explicit CControlDataSource(COleControl* owner) : owner(owner) {}
    void Detach() { owner = nullptr; }

protected:
    bool OnRenderData(const FORMATETC& format, STGMEDIUM& medium) override;
    bool OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release) override;

private:
    COleControl* owner;  // not owned; null after the control released it
};
