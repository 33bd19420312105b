// Excel output through the driver and the real engine, the workbooks read
// back with openpyxl: numbers as numbers in their columns, the sheet
// layouts of the options, text that only looks like a formula or a number.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DriverTestSupport.h"
#include "TestPdf.h"

namespace {

// Every sheet as "== NAME" followed by its rows, cells as Python reprs
// joined by tabs (numbers bare, text quoted).
QStringList ReadWorkbook(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import sys, openpyxl\n"
                  "book = openpyxl.load_workbook(sys.argv[1])\n"
                  "for sheet in book:\n"
                  "    print('== ' + sheet.title)\n"
                  "    for row in sheet.iter_rows(values_only=True):\n"
                  "        print('\\t'.join('' if v is None else repr(v) for v in row).rstrip('\\t'))\n",
                  path});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class ExcelOutputTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareDriverTests(); }

    QString Convert(const QString& source, const std::function<void(TPDFToExcelSetting&)>& adjust) {
        TTestJob test = MakeJob(ffExcel, {source}, m_out.path());
        adjust(*test.job->ExcelSetting());
        EXPECT_TRUE(RunToEnd(test));
        TFileInfo* file = test.job->Files()->Item(0);
        EXPECT_EQ(file->FileStatus(), fsFinish);
        return file->OutFile();
    }

    QTemporaryDir m_out;
};

// An unruled budget statement: each row's figures in their own columns as
// numbers, which add up as the statement says.
TEST_F(ExcelOutputTest, StatementFiguresAreNumbersInColumns) {
    const QStringList rows =
        ReadWorkbook(Convert(CorpusFile("table-unruled-financial-budget-landscape.pdf"), [](TPDFToExcelSetting&) {}));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("== Page 1"));
    QStringList agriculture;
    for (const QString& row : rows)
        if (row.startsWith("'MINISTRY OF AGRICULTURE'")) agriculture = row.split(u'\t');
    ASSERT_EQ(agriculture.size(), 8) << rows.join(u'\n').toStdString();
    // Revenue + Capital = Total, for Plan and for Non-Plan; both totals make the sum.
    const auto at = [&](int i) { return agriculture[i].toDouble(); };
    EXPECT_DOUBLE_EQ(at(1), 28130.48);
    EXPECT_NEAR(at(1) + at(2), at(3), 0.005);
    EXPECT_NEAR(at(4) + at(5), at(6), 0.005);
    EXPECT_NEAR(at(3) + at(6), at(7), 0.005);
}

// Each page on a sheet, all pages on one, tables only on a page without
// any: the sheet layouts of the options, none of them a failure.
TEST_F(ExcelOutputTest, SheetLayoutsOfTheOptions) {
    const QString source = CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf");
    EXPECT_EQ(ReadWorkbook(Convert(source, [](TPDFToExcelSetting&) {})).filter(QRegularExpression("^== ")),
              QStringList({"== Page 1", "== Page 2", "== Page 3"}));
    const QStringList combined = ReadWorkbook(Convert(source, [](TPDFToExcelSetting& s) {
        s.SetEachPageToSingle(false);
    }));
    EXPECT_EQ(combined.filter(QRegularExpression("^== ")).size(), 1);
    EXPECT_GT(combined.size(), 3);
    const QStringList tablesOnly = ReadWorkbook(Convert(source, [](TPDFToExcelSetting& s) {
        s.SetEachPageToSingle(false);
        s.SetOnlyRetainContent(true);
    }));
    EXPECT_EQ(tablesOnly.size(), 1) << "one empty sheet: " << tablesOnly.join(u'\n').toStdString();
}

// Text that looks like a formula or a number too long to keep stays text.
TEST_F(ExcelOutputTest, FormulasAndLongNumbersStayText) {
    const std::string pdf = enginetest::WritePdf(m_out.filePath("cells.pdf").toStdString(),
                                                 {enginetest::Text("=1+1", 720) + "\n" + enginetest::Text("42", 700) + "\n" +
                                                  enginetest::Text("123456789012345678901234567890", 680)});
    const QStringList rows = ReadWorkbook(Convert(QString::fromStdString(pdf), [](TPDFToExcelSetting&) {}));
    EXPECT_EQ(rows, QStringList({"== Page 1", "'=1+1'", "42", "'123456789012345678901234567890'"}));
}

}  // namespace
