// The map widget in a Qt program of one's own: a world map shaded by population.
#include <QApplication>

#include "control/tessel_ctrl.h"
#include "hosts/qt/tintara_widget.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TintaraWidget map;
    map.openSpatialData(argc > 1 ? argv[1] : "world.tab");
    QObject::connect(&map, &TintaraWidget::click, [&map] { map.control().RestoreDefaultView(); });
    map.show();
    return app.exec();
}
