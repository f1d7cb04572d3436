// CPropertyFrame: the dialog a host opens to edit the control's settings: the control's
// pages as tabs in the order of its page list, with OK, Cancel and Apply. Each page is
// loaded when it is shown (unless it holds edits not yet applied); Apply writes every
// page with edits and stops at the first refusal, showing its message and the refused
// field; OK applies and closes; Cancel closes without writing.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "pages/page_list.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;
class CTintaraPropPage;
struct CPageError;

class CPropertyFrame : public QDialog {
    Q_OBJECT
public:
    // The pages talk to control through its IDispatch.
    explicit CPropertyFrame(CTesselCtrl& control, QWidget* parent = nullptr);
    ~CPropertyFrame() override;

    int PageCount() const { return static_cast<int>(pages.size()); }
    CTintaraPropPage* Page(int index) const;
    CTintaraPropPage* Page(TesselPage page) const;
    // Shows the page that edits dispid (the first page when none does).
    void ShowPropertyPage(DISPID dispid);
    void ShowPage(TesselPage page);
    QTabWidget* Tabs() const { return tabs; }
    QPushButton* ApplyButton() const;

    // Applies every page with edits; false (the frame shows why) at the first refusal.
    bool Apply();

    // How a refusal is shown; a message box by default.
    std::function<void(QWidget* parent, const QString& message)> reportError;

    void accept() override;

private:
    void PageShown(int index);
    void UpdateApply();

    CTesselCtrl& control;
    std::unique_ptr<IPagePropertyAccess> access;
    QTabWidget* tabs;
    QDialogButtonBox* buttons;
    std::vector<CTintaraPropPage*> pages;  // owned by the tabs
    std::vector<TesselPage> kinds;
};

// Opens the frame modally over parent and returns when it closes; true when the user
// closed it with OK.
bool ShowPropertyFrame(CTesselCtrl& control, QWidget* parent, DISPID dispid = DISPID_UNKNOWN);
