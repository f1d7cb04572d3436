/*
 * Builds the box in code and draws its icon at run time, so no image resource is loaded.
 * ShowAboutBox keeps the box on its own stack and publishes its address in a file-level pointer
 * while exec runs. That pointer both refuses a second box and is what Current returns, so it must
 * be cleared before the box goes away.
 */
#include "pages/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "pages/dialog_units.h"

namespace {

CAboutBox* current = nullptr;

QPixmap DrawIcon(int size)
{
    // A small choropleth: four regions shaded from light to dark under a frame.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The regions are laid out on a 32-unit grid. For size 16, s is 0.5 and the corner (30, 30)
    // lands at (15, 15).
    const double s = size / 32.0;
    const QColor shades[] = {QColor(224, 255, 255), QColor(128, 224, 224), QColor(0, 160, 160), QColor(0, 96, 96)};
    const QPolygonF regions[] = {
        QPolygonF({{2, 2}, {17, 2}, {14, 14}, {2, 17}}),
        QPolygonF({{17, 2}, {30, 2}, {30, 15}, {14, 14}}),
        QPolygonF({{2, 17}, {14, 14}, {16, 30}, {2, 30}}),
        QPolygonF({{14, 14}, {30, 15}, {30, 30}, {16, 30}}),
    };
    p.scale(s, s);
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(shades[i]);
        p.drawPolygon(regions[i]);
    }
    return pixmap;
}

}  // namespace

QIcon TintaraIcon()
{
    QIcon icon;
    icon.addPixmap(DrawIcon(32));
    icon.addPixmap(DrawIcon(16));
    return icon;
}

CAboutBox::CAboutBox(QWidget* owner) : QDialog(owner ? owner->window() : nullptr)
{
    setWindowTitle(QStringLiteral("About %1 v%2").arg(QLatin1String(kFileDescription), QLatin1String(kFileVersion)));
    setWindowIcon(TintaraIcon());
    setWindowModality(Qt::ApplicationModal);
    setFont(DialogFont());
    const CDialogUnits du(font());
    auto* icon = new QLabel(this);
    icon->setPixmap(TintaraIcon().pixmap(32, 32));
    icon->setGeometry(du.X(7), du.Y(5), 32, 32);
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(du.X(160), du.Y(5), du.X(25), du.Y(12));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* text = new QLabel(
        QStringLiteral("%1\nVersion %2").arg(QLatin1String(kFileDescription), QLatin1String(kFileVersion)), this);
    // Left plus width is X(160) + X(7) - X(14), so the text ends about 7 units short of the button
    // at 160.
    text->setGeometry(du.X(7) + 32 + du.X(7), du.Y(5), du.X(160) - du.X(7) - 32 - du.X(14), 32);
    const int height = std::max(du.Y(5) + 32, du.Y(5) + du.Y(12)) + du.Y(5);
    setFixedSize(du.X(195), height);
    ok->setFocus();
}

CAboutBox::~CAboutBox()
{
    // A box constructed without ShowAboutBox must not clear the pointer to the one being shown.
    if (current == this)
        current = nullptr;
}

CAboutBox* CAboutBox::Current()
{
    return current;
}

bool ShowAboutBox(QWidget* owner)
{
    // exec runs a nested event loop, so another request can arrive before the first call has
    // returned.
    if (current != nullptr)
        return false;
    // A drag in progress gives up the mouse while the box is shown.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    CAboutBox box(owner);
    current = &box;
    if (QScreen* screen = box.screen()) {
        const QRect area = screen->availableGeometry();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.ok->setFocus();
    box.exec();
    current = nullptr;
    return true;
}
