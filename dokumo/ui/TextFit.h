// Fitting texts into list columns, and file sizes as text.
#pragma once

#include <QFont>
#include <QString>

// `text` fitted to `width` pixels in `font` by cutting its middle: the
// beginning, "..." and the end. When twice the font's point size is at
// least `width`, "..." stands for any text wider than that.
QString FitMiddle(const QString& text, int width, const QFont& font);

// "%.0d  KB" (KiB rounded up) below 1 MiB, "%.2f  MB" below 1 GiB, else
// "%.2f  GB"; two blanks before the unit.
QString SizeText(qint64 bytes);
