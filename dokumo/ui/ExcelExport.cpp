/*
 * Builds the performance workbook with libxlsxwriter. It writes a header row from
 * PerformanceHeader and then one row per TPerformanceRow. The workbook first goes to a ".part"
 * file next to the target, and only a successful close lets that file replace the target by
 * rename, so a failed write leaves no half-written workbook under the target's name.
 */
#include "ui/ExcelExport.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

const QStringList& PerformanceHeader() {
    static const QStringList header = {
        QStringLiteral("文档名称"),     QStringLiteral("原文件页数"),     QStringLiteral("转换时间(S)"),
        QStringLiteral("打开是否成功"), QStringLiteral("大小（未转换）"), QStringLiteral("大小（转换后）"),
    };
    return header;
}

QString KiloText(qint64 bytes) {
    // Sizes are rounded up to whole KiB: 0 bytes gives "0  KB", 1 gives "1  KB", 1024 gives "1
    // KB" and 1025 gives "2  KB".
    return QStringLiteral("%1  KB").arg((bytes + 1023) / 1024);
}

bool WritePerformanceWorkbook(const QString& path, const QList<TPerformanceRow>& rows, QString* error) {
    const QString temporary = path + QStringLiteral(".part");
    // A leftover part file from an earlier run is removed first, so the new workbook never starts
    // from it.
    QFile::remove(temporary);
    lxw_workbook* book = workbook_new(QFile::encodeName(temporary).constData());
    if (!book) {
        if (error) *error = QStringLiteral("Unable to write to %1").arg(path);
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "性能分析");
    static constexpr double kWidths[] = {40, 12, 12, 12, 12, 12};
    // The name column is 40 characters wide and the other five are 12 each.
    for (int c = 0; c < 6; ++c) worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), kWidths[c], nullptr);
    const QStringList& header = PerformanceHeader();
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].toUtf8().constData(), nullptr);
    // Data starts at row 1, under the header in row 0.
    lxw_row_t r = 1;
    for (const TPerformanceRow& row : rows) {
        worksheet_write_string(sheet, r, 0, row.FileName.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 1, row.PageText.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 2, row.Seconds, nullptr);
        worksheet_write_string(sheet, r, 4, KiloText(row.SourceSize).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 5, KiloText(row.ResultSize).toUtf8().constData(), nullptr);
        ++r;
    }
    // The file is only written when the workbook is closed, so this is where most write errors
    // show up.
    const lxw_error status = workbook_close(book);
    if (status != LXW_NO_ERROR) {
        QFile::remove(temporary);
        if (error) *error = QStringLiteral("Unable to write to %1 (%2)").arg(path, QString::fromUtf8(lxw_strerror(status)));
        return false;
    }
    // The target is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        if (error) *error = QStringLiteral("Unable to write to %1").arg(path);
        return false;
    }
    return true;
}
