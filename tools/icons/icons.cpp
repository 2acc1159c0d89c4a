// Renders the program's icon (the phone of the tray's default picture) in the sizes of the
// hicolor icon theme, for the package. Offscreen; no display needed.
// Usage: sdm_icons <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/saldomir.png for each size.
#include "face/tray/TrayPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: sdm_icons <output folder> <size>...\n");
        return 2;
    }
    for (int i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 16) {
            std::fprintf(stderr, "bad size %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QString file = dir + QStringLiteral("/saldomir.png");
        if (!QDir().mkpath(dir) || !sdm::DefaultTrayImage(size).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
