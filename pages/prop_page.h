// CTintaraPropPage: the base of the control's property pages. A page is a QWidget laid
// out in dialog units of the dialog font; its fields are bound to the control's
// properties by name. Loading reads every bound property into its field; Apply first
// converts and validates every field (a value out of range is refused with a message
// that names the field and its range, and nothing is written), then writes the fields
// the user changed since the last load, in the order the page binds them.
#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "pages/dialog_units.h"
#include "pages/property_access.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class CTesselCtrl;

// Controls carry their dialog control ID in this property.
inline constexpr char kControlIdProperty[] = "controlId";
void SetControlId(QWidget* widget, int id);
int ControlId(const QWidget* widget);
// The child of parent with the given control ID, or null.
QWidget* FindControl(const QWidget* parent, int id);

// Why Apply did not happen.
struct CPageError {
    QString message;
    QWidget* field = nullptr;  // the field to give the focus, when there is one
};

// One pass of the exchange between a page's fields and the control.
class CDataExchange {
public:
    explicit CDataExchange(bool saveAndValidate) : saveAndValidate(saveAndValidate) {}
    const bool saveAndValidate;
    bool Failed() const { return failed; }
    void Fail(QString message, QWidget* field)
    {
        if (failed)
            return;
        failed = true;
        error.message = std::move(message);
        error.field = field;
    }
    CPageError error;
    // The changed properties, in binding order, written when the pass succeeds.
    std::vector<std::pair<std::string, VARIANT>> puts;

private:
    bool failed = false;
};

class CTintaraPropPage : public QWidget {
    Q_OBJECT
public:
    // The page reads and writes the control through access; both must outlive it.
    CTintaraPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QString caption, QWidget* parent = nullptr);
    ~CTintaraPropPage() override;

    QString Caption() const { return caption; }
    CTesselCtrl& Control() const { return control; }
    const CDialogUnits& Units() const { return units; }

    // Fills the fields from the control; the page is clean afterwards.
    void Load();
    // Validates and writes the changed fields. False, writing nothing, when a field is
    // refused (error says which and why), or when the control refuses a value (error
    // carries its message; the values before it were written).
    bool Apply(CPageError* error = nullptr);
    // The user changed a field since the last load or Apply.
    bool IsDirty() const { return dirty; }
    // Marks a field changed (or not) for the exchange, as the user's edit does.
    void SetControlStatus(QWidget* field, bool changed);
    bool IsControlChanged(QWidget* field) const { return changed.contains(field); }

    // The page's size: 250 by 110 dialog units.
    QSize sizeHint() const override;

signals:
    void dirtyChanged(bool dirty);

protected:
    virtual void DoDataExchange(CDataExchange& dx) = 0;
    // Called after Apply wrote the changed properties.
    virtual void AfterApply() {}

    // Creates the usual children, placed in dialog units and (for fields) watched for
    // the user's changes. A label's & marks its mnemonic; buddy gets the focus.
    QLabel* AddLabel(const QString& text, int x, int y, QWidget* buddy = nullptr);
    void Watch(QLineEdit* edit);
    void Watch(QComboBox* combo);
    void Watch(QCheckBox* check);
    void MarkDirty();

    // Bindings, named after the property exchange they stand for. field is the label
    // text (without & and colon) that a refusal names.
    void DdpText(CDataExchange& dx, QLineEdit* edit, const char* property);
    void DdpLong(CDataExchange& dx, QLineEdit* edit, const char* property, long min, long max, const QString& field);
    void DdpDouble(CDataExchange& dx, QLineEdit* edit, const char* property, double min, double max,
                   const QString& field);
    void DdpCBIndex(CDataExchange& dx, QComboBox* combo, const char* property);
    void DdpCBString(CDataExchange& dx, QComboBox* combo, const char* property);
    void DdpCheck(CDataExchange& dx, QCheckBox* check, const char* property);

private:
    VARIANT GetProperty(const char* property, VARTYPE type);

    CTesselCtrl& control;
    IPagePropertyAccess& access;
    QString caption;
    CDialogUnits units;
    QSet<QWidget*> changed;
    bool dirty = false;
    bool loading = false;
};

// Text between the two conversions of the control's strings (ANSI code page) and Qt's.
QString FromAnsi(const std::string& text);
std::string ToAnsi(const QString& text);
