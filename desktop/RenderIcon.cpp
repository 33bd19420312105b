// Renders the program's SVG icon as PNG files in the hicolor sizes.
//   dokumo-render-icon ICON.svg OUTDIR SIZE...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    // Set before QGuiApplication exists so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 for wrong usage, 1 for an unreadable SVG or failed save.
    if (argc < 4) {
        std::fprintf(stderr, "usage: dokumo-render-icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) return 1;
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        // The image starts transparent, and the SVG is scaled to fill it.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        // For size 48 the folder is "OUTDIR/48x48", created if missing.
        const QString folder = QStringLiteral("%1/%2x%2").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QDir().mkpath(folder);
        // A failed save stops at once; PNGs of earlier sizes remain.
        if (!image.save(folder + QStringLiteral("/com.varnhold.Dokumo.png"))) return 1;
    }
    return 0;
}
