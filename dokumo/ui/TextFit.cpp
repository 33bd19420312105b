/*
 * Shortens texts to a pixel width by cutting out their middle, and turns byte counts into size
 * text. FitMiddle widens a kept head and tail step by step and keeps the last pair that still
 * fits.
 */
#include "ui/TextFit.h"

#include <QFontMetrics>

QString FitMiddle(const QString& text, int width, const QFont& font) {
    const QFontMetrics metrics(font);
    // The reserved margin is twice the point size, or twice the pixel size for pixel-sized fonts,
    // and at least 2. For example, a 9 pt font gives 18, so a width of 100 leaves a room of 82.
    const int margin = 2 * std::max(1, font.pointSize() > 0 ? font.pointSize() : font.pixelSize());
    const QString dots = QStringLiteral("...");
    if (margin >= width) return metrics.horizontalAdvance(text) > margin ? dots : text;
    if (metrics.horizontalAdvance(text) <= width) return text;
    const int dotsWidth = metrics.horizontalAdvance(dots);
    const int room = width - margin;
    // Grow the head, and for each head the tail up to the head's length,
    // until the first size that no longer fits: head and tail stay even.
    int bestHead = 0, bestTail = 0;
    bool fits = true;
    for (int head = 1; fits && head < text.size(); ++head) {
        const int headWidth = metrics.horizontalAdvance(text.left(head));
        for (int tail = 1; tail <= head && head + tail < text.size(); ++tail) {
            if (dotsWidth + headWidth + metrics.horizontalAdvance(text.right(tail)) >= room) {
                fits = false;
                break;
            }
            bestHead = head;
            bestTail = tail;
        }
    }
    // Reached when even one leading character, "..." and one trailing character reach the room, or
    // when the text has two characters or fewer.
    if (bestHead == 0) return dots;
    return text.left(bestHead) + dots + text.right(bestTail);
}

QString SizeText(qint64 bytes) {
    constexpr qint64 kMiB = 1048576;
    constexpr qint64 kGiB = 1073741824;
    // KiB are rounded up, so 1 byte gives "1  KB", 1536 gives "2  KB" and 0 gives "0  KB"; 1572864
    // bytes gives "1.50  MB" below.
    if (bytes < kMiB) return QStringLiteral("%1  KB").arg((bytes + 1023) / 1024);
    if (bytes < kGiB) return QStringLiteral("%1  MB").arg(static_cast<double>(bytes) / kMiB, 0, 'f', 2);
    return QStringLiteral("%1  GB").arg(static_cast<double>(bytes) / kGiB, 0, 'f', 2);
}
