/*
 * Carries values between a page's fields and the control's properties, in both directions through
 * the page's own DoDataExchange. Load runs it as a reading pass, in which the Ddp bindings fill
 * the fields; Apply runs it as a saving pass, in which they check the fields and queue values in
 * the exchange object, and Apply then sends the queue. The changed set decides which fields are
 * queued, dirty is what the page reports outside, and loading keeps the page's own filling from
 * counting as an edit.
 */
#include "pages/prop_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "control/tessel_ctrl.h"
#include "platform/com/bstr.h"

void SetControlId(QWidget* widget, int id)
{
    widget->setProperty(kControlIdProperty, id);
    widget->setObjectName(QStringLiteral("id%1").arg(id));
}

int ControlId(const QWidget* widget)
{
    // A widget that never got an ID has no such property and yields 0, so 0 cannot serve as a real
    // control ID.
    const QVariant id = widget->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id)
{
    // findChildren searches the whole tree below parent, so nested widgets are found too; with
    // duplicate IDs the first one met wins.
    for (QWidget* child : parent->findChildren<QWidget*>())
        if (ControlId(child) == id)
            return child;
    return nullptr;
}

QString FromAnsi(const std::string& text)
{
    return QString::fromStdString(AnsiToUtf8(text));
}

std::string ToAnsi(const QString& text)
{
    return Utf8ToAnsi(text.toStdString());
}

CTintaraPropPage::CTintaraPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QString caption, QWidget* parent)
    : QWidget(parent),
      control(control),
      access(access),
      caption(std::move(caption)),
      units(DialogFont())
{
    // The font is set before a derived constructor adds its children, because AddLabel copies the
    // page's font to each label.
    setFont(DialogFont());
    setWindowTitle(this->caption);
    setMinimumSize(units.X(250), units.Y(110));
    resize(units.X(250), units.Y(110));
}

CTintaraPropPage::~CTintaraPropPage() = default;

QSize CTintaraPropPage::sizeHint() const
{
    return QSize(units.X(250), units.Y(110));
}

QLabel* CTintaraPropPage::AddLabel(const QString& text, int x, int y, QWidget* buddy)
{
    auto* label = new QLabel(text, this);
    label->setFont(font());
    if (buddy != nullptr)
        label->setBuddy(buddy);
    // No size is passed, so Place uses the label's size hint, which depends on the font; the font
    // therefore has to be set first.
    units.Place(label, x, y);
    return label;
}

void CTintaraPropPage::MarkDirty()
{
    if (loading)
        return;
    // The signal goes out only on the change from clean to dirty, not on each further edit.
    if (!dirty) {
        dirty = true;
        emit dirtyChanged(true);
    }
}

void CTintaraPropPage::SetControlStatus(QWidget* field, bool isChanged)
{
    if (isChanged) {
        changed.insert(field);
        MarkDirty();
    } else {
        changed.remove(field);
    }
}

void CTintaraPropPage::Watch(QLineEdit* edit)
{
    // textChanged also fires when code sets the text, not just on typing. Outside a load, such a
    // change therefore counts as an edit and is written by the next Apply.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
        if (!loading)
            SetControlStatus(edit, true);
    });
}

void CTintaraPropPage::Watch(QComboBox* combo)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
        if (!loading)
            SetControlStatus(combo, true);
    });
}

void CTintaraPropPage::Watch(QCheckBox* check)
{
    connect(check, &QCheckBox::toggled, this, [this, check] {
        if (!loading)
            SetControlStatus(check, true);
    });
}

void CTintaraPropPage::Load()
{
    // The flag has to cover the whole exchange, since filling a field emits its change signal at
    // once; without it each load would mark the page dirty.
    loading = true;
    CDataExchange dx(false);
    DoDataExchange(dx);
    loading = false;
    changed.clear();
    if (dirty) {
        dirty = false;
        emit dirtyChanged(false);
    }
}

bool CTintaraPropPage::Apply(CPageError* error)
{
    CDataExchange dx(true);
    DoDataExchange(dx);
    if (dx.Failed()) {
        if (error != nullptr)
            *error = dx.error;
        return false;
    }
    // Sending starts only after every binding has run without a refusal. If the control throws
    // midway, changed and dirty stay set, so the next Apply queues all the changed fields again,
    // including those already written.
    for (const auto& [name, value] : dx.puts) {
        try {
            access.Put(name, value);
        } catch (const CDispatchException& e) {
            if (error != nullptr) {
                error->message = QString::fromStdString(AnsiToUtf8(e.Description()));
                error->field = nullptr;
            }
            return false;
        }
    }
    // The page is made clean before AfterApply runs, so a watched field that AfterApply alters
    // counts as a new edit.
    changed.clear();
    if (dirty) {
        dirty = false;
        emit dirtyChanged(false);
    }
    AfterApply();
    return true;
}

// A property that cannot be read or converted comes back as a default VARIANT instead of an
// exception. The bindings test vt before using the value, so such a field is shown blank or
// unchecked and the rest of the load goes on.
VARIANT CTintaraPropPage::GetProperty(const char* property, VARTYPE type)
{
    VARIANT value;
    try {
        value = access.Get(property);
    } catch (const CDispatchException&) {
        return VARIANT();
    }
    VARIANT out;
    if (FAILED(VariantChangeType(&out, &value, 0, type)))
        return VARIANT();
    return out;
}

void CTintaraPropPage::DdpText(CDataExchange& dx, QLineEdit* edit, const char* property)
{
    // Once a binding has failed, the later ones do nothing, so the error names the first refused
    // field in binding order.
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate) {
        const VARIANT v = GetProperty(property, VT_BSTR);
        edit->setText(v.vt == VT_BSTR ? FromAnsi(v.bstrVal) : QString());
        return;
    }
    if (changed.contains(edit))
        dx.puts.emplace_back(property, VARIANT(ToAnsi(edit->text())));
}

void CTintaraPropPage::DdpLong(CDataExchange& dx, QLineEdit* edit, const char* property, long min, long max,
                               const QString& field)
{
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate) {
        const VARIANT v = GetProperty(property, VT_I4);
        edit->setText(v.vt == VT_I4 ? QString::number(v.lVal) : QString());
        return;
    }
    bool ok = false;
    const long value = edit->text().trimmed().toLong(&ok);
    // The check comes before the test for a change, so even an untouched field can stop Apply.
    // With a range of 1 to 10, "11", "4.5" and an empty text are all refused.
    if (!ok || value < min || value > max) {
        dx.Fail(QStringLiteral("%1 must be a whole number from %2 to %3.").arg(field).arg(min).arg(max), edit);
        return;
    }
    if (changed.contains(edit))
        dx.puts.emplace_back(property, VARIANT(static_cast<std::int32_t>(value)));
}

void CTintaraPropPage::DdpDouble(CDataExchange& dx, QLineEdit* edit, const char* property, double min, double max,
                                 const QString& field)
{
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate) {
        const VARIANT v = GetProperty(property, VT_R8);
        // Fifteen digits may round the stored value, but an untouched field is not written back,
        // so displaying it loses nothing.
        edit->setText(v.vt == VT_R8 ? QString::number(v.dblVal, 'g', 15) : QString());
        return;
    }
    bool ok = false;
    // The C locale reads a decimal point whatever the user's settings are, matching the text that
    // QString::number writes on load.
    const double value = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    // The range test is written as a negation so that NaN is refused: its comparisons are false,
    // and value < min || value > max would let it through.
    if (!ok || !(value >= min && value <= max)) {
        dx.Fail(QStringLiteral("%1 must be a number from %2 to %3.")
                    .arg(field, QString::number(min, 'g', 15), QString::number(max, 'g', 15)),
                edit);
        return;
    }
    if (changed.contains(edit))
        dx.puts.emplace_back(property, VARIANT(value));
}

void CTintaraPropPage::DdpCBIndex(CDataExchange& dx, QComboBox* combo, const char* property)
{
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate) {
        const VARIANT v = GetProperty(property, VT_I4);
        const int index = v.vt == VT_I4 ? v.lVal : -1;
        // An index the list does not have clears the selection: with three items, 2 is selected
        // but 3 becomes -1.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        return;
    }
    if (changed.contains(combo))
        dx.puts.emplace_back(property, VARIANT::I2(static_cast<std::int16_t>(combo->currentIndex())));
}

void CTintaraPropPage::DdpCBString(CDataExchange& dx, QComboBox* combo, const char* property)
{
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate) {
        // The first item that starts with the text, without regard to case.
        const VARIANT v = GetProperty(property, VT_BSTR);
        const QString text = v.vt == VT_BSTR ? FromAnsi(v.bstrVal) : QString();
        int found = -1;
        // The search stops at the first match, so the order of items matters when one begins with
        // another: "ab" picks "abc" if that stands before "ab". Without a match the selection is
        // cleared.
        for (int i = 0; i < combo->count() && found < 0; ++i)
            if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
                found = i;
        combo->setCurrentIndex(found);
        return;
    }
    if (changed.contains(combo))
        dx.puts.emplace_back(property, VARIANT(ToAnsi(combo->currentText())));
}

void CTintaraPropPage::DdpCheck(CDataExchange& dx, QCheckBox* check, const char* property)
{
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate) {
        const VARIANT v = GetProperty(property, VT_BOOL);
        check->setChecked(v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE);
        return;
    }
    if (changed.contains(check))
        dx.puts.emplace_back(property, VARIANT::Bool(check->isChecked()));
}
