/*
 * Builds the tabbed settings dialog and moves edits between its pages and the control. The
 * constructor makes a page for each list entry, and pages and kinds grow together, so an index
 * means the same page in both vectors and in the tab bar. Showing a tab loads its page unless it
 * is dirty, and Apply walks the dirty pages in tab order until one refuses. Changes of the dirty
 * state reach UpdateApply, which enables or disables the Apply button.
 */
#include "pages/property_frame.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "pages/prop_page.h"
#include "pages/property_access.h"

CPropertyFrame::CPropertyFrame(CTesselCtrl& control, QWidget* parent)
    : QDialog(parent),
      control(control),
      access(MakePagePropertyAccess(control))
{
    setWindowTitle(QStringLiteral("Tintara Control Properties"));
    reportError = [](QWidget* owner, const QString& message) {
        QMessageBox::warning(owner, QStringLiteral("Tintara Control Properties"), message);
    };
    tabs = new QTabWidget(this);
    for (const CPropPageInfo& info : TesselPropPages()) {
        // The tab widget becomes the page's parent in addTab, so the unique pointer gives up
        // ownership here.
        CTintaraPropPage* page = CreatePropPage(info.page, control, *access).release();
        tabs->addTab(page, page->Caption());
        pages.push_back(page);
        kinds.push_back(info.page);
        connect(page, &CTintaraPropPage::dirtyChanged, this, [this] { UpdateApply(); });
    }
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertyFrame::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertyFrame::reject);
    connect(ApplyButton(), &QPushButton::clicked, this, [this] { Apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    connect(tabs, &QTabWidget::currentChanged, this, &CPropertyFrame::PageShown);
    // addTab made the first page current before the signal was connected, so its first load has to
    // be asked for here.
    PageShown(tabs->currentIndex());
    UpdateApply();
}

CPropertyFrame::~CPropertyFrame() = default;

CTintaraPropPage* CPropertyFrame::Page(int index) const
{
    return index >= 0 && index < PageCount() ? pages[static_cast<std::size_t>(index)] : nullptr;
}

CTintaraPropPage* CPropertyFrame::Page(TesselPage page) const
{
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == page)
            return pages[i];
    return nullptr;
}

QPushButton* CPropertyFrame::ApplyButton() const
{
    return buttons->button(QDialogButtonBox::Apply);
}

void CPropertyFrame::ShowPage(TesselPage page)
{
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == page)
            tabs->setCurrentIndex(static_cast<int>(i));
}

void CPropertyFrame::ShowPropertyPage(DISPID dispid)
{
    // A dispid without a page leaves the current tab alone; in a newly opened frame that is the
    // first one.
    TesselPage page = TesselPage::General;
    if (MapPropertyToPage(dispid, &page) == PageMapResult::Page)
        ShowPage(page);
}

void CPropertyFrame::PageShown(int index)
{
    // Another page's changes show the next time a page is loaded.
    if (CTintaraPropPage* page = Page(index); page != nullptr && !page->IsDirty())
        page->Load();
}

void CPropertyFrame::UpdateApply()
{
    bool any = false;
    for (const CTintaraPropPage* page : pages)
        any = any || page->IsDirty();
    ApplyButton()->setEnabled(any);
}

bool CPropertyFrame::Apply()
{
    // There is no rollback: if pages 0 and 1 are dirty and page 1 refuses, what page 0 wrote stays
    // written.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        CTintaraPropPage* page = pages[i];
        if (!page->IsDirty())
            continue;
        CPageError error;
        if (!page->Apply(&error)) {
            // The refused page comes forward before its field gets the focus. The switch can run
            // PageShown, which does not reload a page that is still dirty.
            tabs->setCurrentIndex(static_cast<int>(i));
            if (reportError)
                reportError(this, error.message);
            if (error.field != nullptr)
                error.field->setFocus();
            UpdateApply();
            return false;
        }
    }
    UpdateApply();
    return true;
}

void CPropertyFrame::accept()
{
    // After a refusal the dialog stays open, with the refusing page in front.
    if (Apply())
        QDialog::accept();
}

bool ShowPropertyFrame(CTesselCtrl& control, QWidget* parent, DISPID dispid)
{
    CPropertyFrame frame(control, parent);
    if (dispid != DISPID_UNKNOWN)
        frame.ShowPropertyPage(dispid);
    return frame.exec() == QDialog::Accepted;
}
