// tintara-viewer [SPATIAL-DATA] [--type T] [--data TSV] [--properties FILE]
#include <QApplication>
#include <cstdio>

#include "hosts/qt/viewer/viewer_window.h"

// QApplication has to exist before the arguments are read or a widget is made. A bad command line
// ends with code 2 before a window opens. The result of apply is unused, so failed files still
// leave the window open.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tintara-viewer"));
    ViewerOptions options;
    QString error;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!ParseViewerOptions(args, options, error)) {
        std::fprintf(stderr,
                     "tintara-viewer: %s\nusage: tintara-viewer [SPATIAL-DATA] [--type T] [--data TSV] "
                     "[--properties FILE]\n",
                     error.toLocal8Bit().constData());
        return 2;
    }
    ViewerWindow window;
    window.apply(options);
    window.show();
    return app.exec();
}
