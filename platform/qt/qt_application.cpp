#include "platform/qt/qt_application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>

void EnsureQtApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tintara";
    static char* argv[] = {name, nullptr};
    // Kept for the life of the process: Qt's font and image machinery outlive callers.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}
