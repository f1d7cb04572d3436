// Shared pieces of the Qt host tests: the widgets application, the samples, and the
// folder the screenshots are written to.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <fstream>
#include <sstream>
#include <string>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"

inline void EnsureWidgetsApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "qt_host_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

inline std::string SamplePath(const char* name)
{
    return std::string(TINTARA_SOURCE_DIR) + "/samples/" + name;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a picture for people to look at: <build>/screenshots/<name>.png.
inline void SaveScreenshot(const QImage& image, const QString& name)
{
    const QString dir = QStringLiteral(TINTARA_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Opens the world sample in control; false when the reader cannot open it here.
inline bool OpenWorld(CTesselCtrl& control)
{
    control.SetSpatialDataType("MapInfo");
    control.SetSpatialDataName(SamplePath("world.tab"));
    return control.CurrentSource().IsOpen() && !control.CurrentSource().Layers().empty();
}
