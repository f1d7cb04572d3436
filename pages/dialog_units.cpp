/*
 * Turns a font's metrics into base units, then uses them to place widgets given in dialog units.
 */
#include "pages/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

CDialogUnits::CDialogUnits(const QFont& font)
{
    // The average width of the 52 Latin letters, rounded, and the font's height.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // This rounds letters / 52 to the nearest pixel: 338 gives 13, then 14 / 2 = 7, where plain
    // division would give 6.
    baseX = (letters / 26 + 1) / 2;
    baseY = metrics.height();
    if (baseX < 1)
        baseX = 1;
    if (baseY < 1)
        baseY = 1;
}

void CDialogUnits::Place(QWidget* widget, int x, int y, int width, int height) const
{
    const QSize hint = widget->sizeHint();
    widget->setGeometry(X(x), Y(y), width > 0 ? X(width) : hint.width(), height > 0 ? Y(height) : hint.height());
}
