/*
 * A list row stores only a number, and the delegate asks the list for the matching bin whenever it
 * paints. The list reads the vector given to SetBins, so that vector must stay alive, or be
 * replaced, for as long as rows can be painted. To refill the list, call Reset and then AddBin
 * once per bin. The header is a separate widget laid over the first visible row, and it draws its
 * columns with the same offsets from the right edge as the rows.
 */
#include "pages/bin_list.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "pages/prop_page.h"
#include "platform/com/variant.h"
#include "platform/olectl/ole_color.h"
#include "resources/string_table.h"
#include "thematic/bin_record.h"

namespace {

constexpr int kBinRole = Qt::UserRole + 1;  // the bin's index + 1; 0 for the header row

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The colour starts as 0, so a failed translation that leaves it untouched gives black.
QColor SystemQColor(int index)
{
    COLORREF c = 0;
    OleTranslateColor(SystemColor(index), nullptr, &c);
    return ToQColor(c);
}

class CBinRowDelegate : public QStyledItemDelegate {
public:
    explicit CBinRowDelegate(CBinListBox* list) : QStyledItemDelegate(list), list(list) {}

    // Both values come from the list and not from the index, as setUniformItemSizes expects rows
    // of one size.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(list->viewport()->width(), list->RowHeight());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CBinRecord* bin = list->BinOfRow(index.row());
        // The header covers the top row; the header row carries no bin.
        if (bin == nullptr || index.row() == list->TopIndex())
            return;
        painter->save();
        // For a row 200 pixels wide starting at 0, the inset row spans 2 to 197, the text 9 to 140
        // and the swatch 154 to 197.
        const QRect row = option.rect.adjusted(2, 2, -2, -2);
        const QRect text(QPoint(row.left() + 7, row.top()), QPoint(row.right() - 57, row.bottom()));
        const QRect swatch(QPoint(row.right() - 43, row.top()), row.bottomRight());
        // The clip keeps a long value from running into the swatch. It has to be lifted before the
        // swatch is filled, because the swatch lies outside it.
        painter->setClipRect(text);
        painter->setPen(SystemQColor(COLOR_WINDOWTEXT));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, CBinListBox::ValueText(*bin));
        painter->setClipping(false);
        painter->fillRect(swatch, list->SwatchColor(*bin));
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = option.palette;
            list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, list);
        }
        painter->restore();
    }

private:
    CBinListBox* list;
};

}  // namespace

CBinListHeader::CBinListHeader(QAbstractScrollArea* list) : QWidget(list)
{
    SetControlId(this, 222);
    // The header is a child of the list and not of the viewport, so it follows changes of the
    // viewport through this filter.
    list->viewport()->installEventFilter(this);
}

bool CBinListHeader::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the header across the top of the list's client area (its viewport), which
    // scrolling does not move.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        if (auto* list = qobject_cast<QAbstractScrollArea*>(parentWidget())) {
            const QRect client = list->viewport()->geometry();
            // Only position and width follow the viewport; the height stays as the list's
            // constructor set it.
            setGeometry(client.left(), client.top(), client.width(), height());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBinListHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, SystemQColor(COLOR_MENU));
    const QColor text = SystemQColor(COLOR_BTNTEXT);
    painter.setPen(QPen(text, 1));
    const int right = r.right();
    const int bottom = r.bottom();
    // With a right edge at 199 the divider is at 149, between the value column, which ends at 142,
    // and the colour column, which starts at 156.
    painter.drawLine(right - 50, r.top(), right - 50, bottom);
    painter.drawLine(r.left(), bottom, right, bottom);
    painter.drawLine(right, r.top(), right, bottom);
    const QRect value(QPoint(r.left() + 7, r.top()), QPoint(right - 57, bottom));
    const QRect color(QPoint(right - 43, r.top()), QPoint(right, bottom));
    painter.setClipRect(value);
    painter.drawText(value, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(LoadResString(IDS_VALUE_HEADER)));
    painter.setClipRect(color);
    painter.drawText(color, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(LoadResString(IDS_COLOR_HEADER)));
}

CBinListBox::CBinListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CBinRowDelegate(this));
    // Scrolling by whole rows keeps a row aligned under the header, and makes the scroll bar's
    // value a row number, which TopIndex falls back on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header = new CBinListHeader(this);
    const QRect client = viewport()->geometry();
    // Placed by hand once, since the event filter acts only on later moves and resizes.
    header->setGeometry(client.left(), client.top(), client.width(), RowHeight());
    header->show();
    Reset();
}

int CBinListBox::RowHeight() const
{
    // The 4 pixels are the 2 above and 2 below by which the delegate insets a row.
    return fontMetrics().height() + 4;
}

void CBinListBox::Reset()
{
    clear();
    auto* item = new QListWidgetItem(this);
    // BinOfRow turns 0 into -1 and so returns null. This row fills the place under the header,
    // which lets the first bin be seen when the list is scrolled to the top.
    item->setData(kBinRole, 0);
    item->setSizeHint(QSize(0, RowHeight()));
}

void CBinListBox::AddBin(int index)
{
    auto* item = new QListWidgetItem(this);
    item->setData(kBinRole, index + 1);
    item->setSizeHint(QSize(0, RowHeight()));
}

const CBinRecord* CBinListBox::BinOfRow(int row) const
{
    const QListWidgetItem* it = item(row);
    if (it == nullptr || bins == nullptr)
        return nullptr;
    // Undoes the offset of AddBin: bin 0 is stored as 1. The upper check covers a vector that has
    // shrunk since the row was added.
    const int index = it->data(kBinRole).toInt() - 1;
    if (index < 0 || index >= static_cast<int>(bins->size()))
        return nullptr;
    // Points into the vector, so use it before the bins are changed.
    return &(*bins)[static_cast<std::size_t>(index)];
}

int CBinListBox::TopIndex() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : verticalScrollBar()->value();
}

QString CBinListBox::ValueText(const CBinRecord& bin)
{
    VARIANT text;
    // A value that cannot be converted to a string is shown as empty text.
    if (FAILED(VariantChangeType(&text, &bin.Value, 0, VT_BSTR)))
        return QString();
    return FromAnsi(text.bstrVal);
}

QColor CBinListBox::SwatchColor(const CBinRecord& bin) const
{
    COLORREF c = 0;
    if (FAILED(OleTranslateColor(bin.Color, palette.get(), &c)))
        c = 0;
    return ToQColor(c);
}
