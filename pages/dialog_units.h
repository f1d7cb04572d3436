// Dialog units: positions and sizes of the pages are given in dialog units of the dialog
// font and mapped to pixels by that font's base units, as a dialog template is laid out.
// One horizontal unit is a quarter of the font's average character width, one vertical
// unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

// The font the pages are laid out in: "MS Sans Serif" 8 points, or what the system
// substitutes for it.
QFont DialogFont();

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    CDialogUnits(int baseX, int baseY) : baseX(baseX), baseY(baseY) {}

    int BaseX() const { return baseX; }
    int BaseY() const { return baseY; }
    // MulDiv(x, base, 4) and MulDiv(y, base, 8): rounded to the nearest pixel.
    int X(int units) const { return (units * baseX + 2) / 4; }
    int Y(int units) const { return (units * baseY + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }
    // Places widget at (x, y) with the given size in dialog units; a size of 0 keeps the
    // widget's own size hint along that side.
    void Place(QWidget* widget, int x, int y, int width = 0, int height = 0) const;

private:
    int baseX;
    int baseY;
};
