// The stock colour page: the control's colour property, the standard colours and the
// system colours.
#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include "control/tessel_ctrl.h"
#include "pages/prop_pages.h"

namespace {

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Makes a square of the colour with a black border. A one-pixel pen outlines a rectangle one pixel
// beyond its given width and height, hence size - 1.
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

// The order matters: entry i belongs to swatch i, both in the constructor's grid and in
// ShowChosen's comparison.
const std::vector<OLE_COLOR>& CColorPropPage::StandardColors()
{
    // The sixteen colours of the standard colour page.
    static const std::vector<OLE_COLOR> colors = {
        RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128),
        RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0), RGB(255, 255, 0),
        RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
    };
    return colors;
}

// The entries keep the system colour value and not the RGB it stands for at the moment, so picking
// one passes on the reference itself.
const std::vector<CColorPropPage::NamedColor>& CColorPropPage::SystemColors()
{
    static const std::vector<NamedColor> colors = {
        {"Scroll Bars", SystemColor(COLOR_SCROLLBAR)},
        {"Desktop", SystemColor(COLOR_BACKGROUND)},
        {"Active Title Bar", SystemColor(COLOR_ACTIVECAPTION)},
        {"Inactive Title Bar", SystemColor(COLOR_INACTIVECAPTION)},
        {"Menu Bar", SystemColor(COLOR_MENU)},
        {"Window Background", SystemColor(COLOR_WINDOW)},
        {"Window Frame", SystemColor(COLOR_WINDOWFRAME)},
        {"Menu Text", SystemColor(COLOR_MENUTEXT)},
        {"Window Text", SystemColor(COLOR_WINDOWTEXT)},
        {"Active Title Bar Text", SystemColor(COLOR_CAPTIONTEXT)},
        {"Active Border", SystemColor(COLOR_ACTIVEBORDER)},
        {"Inactive Border", SystemColor(COLOR_INACTIVEBORDER)},
        {"Application Workspace", SystemColor(COLOR_APPWORKSPACE)},
        {"Highlight", SystemColor(COLOR_HIGHLIGHT)},
        {"Highlighted Text", SystemColor(COLOR_HIGHLIGHTTEXT)},
        {"Button Face", SystemColor(COLOR_BTNFACE)},
        {"Button Shadow", SystemColor(COLOR_BTNSHADOW)},
        {"Disabled Text", SystemColor(COLOR_GRAYTEXT)},
        {"Button Text", SystemColor(COLOR_BTNTEXT)},
        {"Inactive Title Bar Text", SystemColor(COLOR_INACTIVECAPTIONTEXT)},
        {"Button Highlight", SystemColor(COLOR_BTNHIGHLIGHT)},
        {"Button Dark Shadow", SystemColor(COLOR_3DDKSHADOW)},
        {"Button Light Shadow", SystemColor(COLOR_3DLIGHT)},
        {"ToolTip Text", SystemColor(COLOR_INFOTEXT)},
        {"ToolTip", SystemColor(COLOR_INFOBK)},
    };
    return colors;
}

// Builds the swatches and the system list over the same area; ShowColorSet then decides which of
// them is visible. The control's colour is not read here but in DoDataExchange.
CColorPropPage::CColorPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent)
    : CTintaraPropPage(control, access, QStringLiteral("Color"), parent)
{
    const CDialogUnits& du = Units();
    property = new QComboBox(this);
    property->addItem(QStringLiteral("BackColor"));
    AddLabel(QStringLiteral("&Property Name:"), 7, 7, property);
    du.Place(property, 7, 18, 90, 12);
    colorSet = new QComboBox(this);
    colorSet->addItem(QStringLiteral("Standard Colors"));
    colorSet->addItem(QStringLiteral("Windows System Colors"));
    AddLabel(QStringLiteral("&Color Set:"), 7, 36, colorSet);
    du.Place(colorSet, 7, 47, 90, 12);
    value = new QLineEdit(this);
    value->setReadOnly(true);
    AddLabel(QStringLiteral("Color:"), 7, 65, value);
    du.Place(value, 7, 76, 90, 12);
    QLabel* palette = AddLabel(QStringLiteral("Color &Palette:"), 110, 7);
    const std::vector<OLE_COLOR>& colors = StandardColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto* swatch = new QToolButton(this);
        swatch->setCheckable(true);
        swatch->setAutoRaise(false);
        // Four swatches to a row: i = 6 gives column 2 and row 1, which places it at 110 + 44 =
        // 154 across and 18 + 20 = 38 down.
        const int col = static_cast<int>(i % 4);
        const int row = static_cast<int>(i / 4);
        du.Place(swatch, 110 + col * 22, 18 + row * 20, 20, 18);
        // The icon is sized from the swatch's width, so the swatch has to be placed first.
        swatch->setIconSize(QSize(swatch->width() - 6, swatch->height() - 6));
        swatch->setIcon(SwatchIcon(colors[i], swatch->width() - 6));
        swatch->setToolTip(QStringLiteral("#%1").arg(colors[i], 6, 16, QLatin1Char('0')));
        const OLE_COLOR color = colors[i];
        connect(swatch, &QToolButton::clicked, this, [this, color] { ChooseColor(color); });
        swatches.push_back(swatch);
    }
    systemList = new QListWidget(this);
    du.Place(systemList, 110, 18, 133, 84);
    const int iconSize = std::max(systemList->fontMetrics().height() - 2, 8);
    systemList->setIconSize(QSize(iconSize, iconSize));
    for (const NamedColor& c : SystemColors()) {
        auto* item = new QListWidgetItem(SwatchIcon(c.color, iconSize), QString::fromLatin1(c.name), systemList);
        item->setData(Qt::UserRole, static_cast<uint>(c.color));
    }
    // This also fires when the keyboard moves the current row. The item is null when the list
    // loses its current row, and the chosen colour then stays as it is.
    connect(systemList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr)
            ChooseColor(item->data(Qt::UserRole).toUInt());
    });
    // The label's buddy changes with the set, so its mnemonic leads to a widget that is visible.
    connect(colorSet, &QComboBox::currentIndexChanged, this, [this, palette](int set) {
        ShowColorSet(set);
        palette->setBuddy(set == SystemSet ? static_cast<QWidget*>(systemList) : swatches.front());
    });
    palette->setBuddy(swatches.front());
    // The combo box took its first index when its items were added, before the handler was
    // connected, so the starting state has to be set here.
    ShowColorSet(StandardSet);
}

void CColorPropPage::ShowColorSet(int set)
{
    for (QToolButton* swatch : swatches)
        swatch->setVisible(set == StandardSet);
    systemList->setVisible(set == SystemSet);
}

QWidget* CColorPropPage::Swatch(int index) const
{
    return index >= 0 && index < static_cast<int>(swatches.size()) ? swatches[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

// Swatches and system list both end here. The change is recorded on the property box, which is the
// control DoDataExchange checks when saving.
void CColorPropPage::ChooseColor(OLE_COLOR color)
{
    chosen = color;
    ShowChosen();
    SetControlStatus(property, true);
}

// Brings the value text, the swatches and the system list into line with the chosen colour. It
// leaves the changed status alone, so loading can use it too.
void CColorPropPage::ShowChosen()
{
    COLORREF c = 0;
    OleTranslateColor(chosen, nullptr, &c);
    // toUpper raises the x of the prefix as well, and the replace puts it back: 0x800000ff is
    // shown as 0x800000FF.
    value->setText(QStringLiteral("0x%1").arg(chosen, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"));
    const std::vector<OLE_COLOR>& colors = StandardColors();
    // The high byte must be 0, so a system colour that happens to resolve to white does not check
    // the white swatch. Setting the state of each swatch also rechecks one that a second click has
    // just toggled off.
    for (std::size_t i = 0; i < swatches.size(); ++i)
        swatches[i]->setChecked(colors[i] == c && (chosen >> 24) == 0);
    // A system colour shows its row in the system set.
    const QSignalBlocker blockList(systemList);
    // With signals on, selecting a row would call ChooseColor, which would come back here and mark
    // a colour that was only loaded as changed. Clearing the current row first leaves none for a
    // plain colour, so a later click on the same row counts as a change again.
    systemList->setCurrentItem(nullptr);
    // A high byte of 0x80 marks a system colour. If no row holds the value, the list is left
    // without a current row.
    const bool system = (chosen >> 24) == 0x80;
    if (system)
        for (int i = 0; i < systemList->count(); ++i)
            if (systemList->item(i)->data(Qt::UserRole).toUInt() == chosen)
                systemList->setCurrentRow(i);
}

// Loading takes the control's BackColor as the chosen colour; saving queues it in dx.puts and does
// not set it here.
void CColorPropPage::DoDataExchange(CDataExchange& dx)
{
    if (!dx.saveAndValidate) {
        chosen = Control().GetBackColor();
        // The set that holds the colour: the system colours for a system colour.
        colorSet->setCurrentIndex((chosen >> 24) == 0x80 ? SystemSet : StandardSet);
        ShowChosen();
        return;
    }
    // Nothing is queued unless a colour was picked. The cast keeps the bits, so the system colour
    // 0x80000005 travels as -2147483643.
    if (IsControlChanged(property))
        dx.puts.emplace_back("BackColor", VARIANT(static_cast<std::int32_t>(chosen)));
}
