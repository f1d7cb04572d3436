// The stock colour page: the control's colour property and the standard colours.
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "control/tessel_ctrl.h"
#include "pages/prop_pages.h"

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QIcon SwatchIcon(OLE_COLOR color, int size)
{
    QPixmap pixmap(size, size);
    COLORREF c = 0;
    OleTranslateColor(color, nullptr, &c);
    pixmap.fill(ToQColor(c));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

}  // namespace

const std::vector<OLE_COLOR>& CColorPropPage::StandardColors()
{
    // The sixteen colours of the standard colour page.
    static const std::vector<OLE_COLOR> colors = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
    };
    return colors;
}

CColorPropPage::CColorPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent)
    : CTintaraPropPage(control, access, QStringLiteral("Color"), parent)
{
    const CDialogUnits& du = Units();
    property = new QComboBox(this);
    property->addItem(QStringLiteral("BackColor"));
    AddLabel(QStringLiteral("&Property Name:"), 7, 7, property);
    du.Place(property, 7, 18, 90, 12);
    value = new QLineEdit(this);
    value->setReadOnly(true);
    AddLabel(QStringLiteral("Color:"), 7, 36, value);
    du.Place(value, 7, 47, 90, 12);
    AddLabel(QStringLiteral("&Color Set:"), 110, 7);
    const std::vector<OLE_COLOR>& colors = StandardColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto* swatch = new QToolButton(this);
        swatch->setCheckable(true);
        swatch->setAutoRaise(false);
        const int col = static_cast<int>(i % 4);
        const int row = static_cast<int>(i / 4);
        du.Place(swatch, 110 + col * 22, 18 + row * 20, 20, 18);
        swatch->setIconSize(QSize(swatch->width() - 6, swatch->height() - 6));
        swatch->setIcon(SwatchIcon(colors[i], swatch->width() - 6));
        swatch->setToolTip(QStringLiteral("#%1").arg(colors[i], 6, 16, QLatin1Char('0')));
        const OLE_COLOR color = colors[i];
        connect(swatch, &QToolButton::clicked, this, [this, color] { ChooseColor(color); });
        swatches.push_back(swatch);
    }
}

QWidget* CColorPropPage::Swatch(int index) const
{
    return index >= 0 && index < static_cast<int>(swatches.size()) ? swatches[static_cast<std::size_t>(index)]
                                                                    : nullptr;
}

void CColorPropPage::ChooseColor(OLE_COLOR color)
{
    chosen = color;
    ShowChosen();
    SetControlStatus(property, true);
}

void CColorPropPage::ShowChosen()
{
    COLORREF c = 0;
    OleTranslateColor(chosen, nullptr, &c);
    value->setText(QStringLiteral("0x%1").arg(chosen, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"));
    const std::vector<OLE_COLOR>& colors = StandardColors();
    for (std::size_t i = 0; i < swatches.size(); ++i) swatches[i]->setChecked(colors[i] == c && (chosen >> 24) == 0);
}

void CColorPropPage::DoDataExchange(CDataExchange& dx)
{
    if (!dx.saveAndValidate) {
        chosen = Control().GetBackColor();
        ShowChosen();
        return;
    }
    if (IsControlChanged(property)) dx.puts.emplace_back("BackColor", VARIANT(static_cast<std::int32_t>(chosen)));
}
