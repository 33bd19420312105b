// Excel output through the driver and the real engine, the workbooks read
// back with openpyxl: numbers as numbers in their columns, the sheet
// layouts of the options, text that only looks like a formula or a number.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

#include "DriverTestSupport.h"
#include "TestPdf.h"

namespace {

// The lines a Python script prints about the workbook at `path` (its
// first argument), openpyxl imported.
QStringList RunOnWorkbook(const char* script, const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", QStringLiteral("import sys, openpyxl\nbook = openpyxl.load_workbook(sys.argv[1])\n") + script, path});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Every sheet as "== NAME" followed by its rows, cells as Python reprs
// joined by tabs (numbers bare, text quoted).
QStringList ReadWorkbook(const QString& path) {
    return RunOnWorkbook("for sheet in book:\n"
                         "    print('== ' + sheet.title)\n"
                         "    for row in sheet.iter_rows(values_only=True):\n"
                         "        print('\\t'.join('' if v is None else repr(v) for v in row).rstrip('\\t'))\n",
                         path);
}

// Per sheet "== NAME" and whether its cells carry the page's look: any
// cell with a border, a font other than the default or a set column width.
QStringList ReadStyling(const QString& path) {
    return RunOnWorkbook("for sheet in book:\n"
                         "    cells = [c for row in sheet.iter_rows() for c in row if c.value is not None]\n"
                         "    borders = any(c.border.left.style or c.border.top.style for c in cells)\n"
                         "    fonts = any(c.font.name != 'Calibri' for c in cells)\n"
                         "    widths = any(d.customWidth for d in sheet.column_dimensions.values())\n"
                         "    print('== %s borders=%d fonts=%d widths=%d' % (sheet.title, borders, fonts, widths))\n",
                         path);
}

// A bank statement as banks print them: a title and account line above a
// table of ISO dates, descriptions and right-aligned debit, credit and net
// amounts (thousands separators, negatives in parentheses) closed by a
// total row. Page 1 draws the table's rules, page 2 shows the same rows
// without any, so both the ruled table and the placed text are read.
struct TStatementRow {
    const char *date, *description, *debit, *credit, *net;
};
const TStatementRow kStatementRows[] = {
    {"2024-03-01", "Salary March", "", "4,250.00", "4,250.00"},
    {"2024-03-04", "Rent", "1,375.50", "", "(1,375.50)"},
    {"2024-03-09", "Grocery store", "86.45", "", "(86.45)"},
    {"2024-03-15", "Refund, online order", "", "129.99", "129.99"},
    {"2024-03-28", "Transfer to savings", "2,000.00", "", "(2,000.00)"},
};
const TStatementRow kStatementTotal = {"", "Total", "3,461.95", "4,379.99", "918.04"};

// Helvetica advance widths (per 1000 em) of what the amounts hold.
float AmountWidth(const std::string& text, float size) {
    float width = 0;
    for (char c : text) width += c == ',' || c == '.' ? 278 : c == '(' || c == ')' ? 333 : 556;
    return width * size / 1000;
}

std::string StatementPage(bool ruled) {
    const float edges[] = {60, 130, 300, 380, 460, 552};  // column rules
    const float top = 700, height = 18, size = 10;
    auto show = [&](float x, float y, std::string text) {
        std::string escaped;
        for (char c : text) escaped += c == '(' || c == ')' ? std::string("\\") + c : std::string(1, c);
        return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" +
               escaped + ") Tj ET\n";
    };
    std::string page = "BT /F1 16 Tf 60 750 Td (Statement of Account) Tj ET\n" +
                       show(60, 728, "Account 12-3456-7, March 2024");
    std::vector<TStatementRow> rows = {{"Date", "Description", "Debit", "Credit", "Net"}};
    rows.insert(rows.end(), std::begin(kStatementRows), std::end(kStatementRows));
    rows.push_back(kStatementTotal);
    for (size_t r = 0; r < rows.size(); ++r) {
        const float baseline = top - height * (r + 1) + 5;
        page += show(edges[0] + 4, baseline, rows[r].date) + show(edges[1] + 4, baseline, rows[r].description);
        const char* amounts[] = {rows[r].debit, rows[r].credit, rows[r].net};
        for (int a = 0; a < 3; ++a) {
            if (!*amounts[a]) continue;
            page += show(edges[a + 3] - 4 - AmountWidth(amounts[a], size), baseline, amounts[a]);
        }
    }
    if (ruled) {
        page += "0.6 w\n";
        for (size_t r = 0; r <= rows.size(); ++r)
            page += "60 " + std::to_string(top - height * r) + " m 552 " + std::to_string(top - height * r) + " l S\n";
        for (float x : edges)
            page += std::to_string(x) + " " + std::to_string(top) + " m " + std::to_string(x) + " " +
                    std::to_string(top - height * rows.size()) + " l S\n";
    }
    return page;
}

double Amount(const char* text) {
    QString t = QString::fromLatin1(text).remove(u',');
    const bool negative = t.startsWith(u'(');
    t.remove(u'(').remove(u')');
    return negative ? -t.toDouble() : t.toDouble();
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

    QString Statement() {
        return QString::fromStdString(enginetest::WritePdf(m_out.filePath("statement.pdf").toStdString(),
                                                           {StatementPage(true), StatementPage(false)}));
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

// The rows of `sheet` ("== NAME" and the rows below it up to the next
// sheet), each split into its cells.
std::vector<QStringList> SheetRows(const QStringList& workbook, const QString& sheet) {
    std::vector<QStringList> rows;
    bool inside = false;
    for (const QString& line : workbook) {
        if (line.startsWith("== ")) inside = line == "== " + sheet;
        else if (inside) rows.push_back(line.split(u'\t'));
    }
    return rows;
}

// Cell checks for the statement's rows: the date a date, the amounts
// numbers in their columns, the total row the sums of the rows above.
void ExpectStatementRows(const std::vector<QStringList>& rows, const QString& sheet) {
    const auto header = std::find(rows.begin(), rows.end(),
                                  QStringList({"'Date'", "'Description'", "'Debit'", "'Credit'", "'Net'"}));
    ASSERT_NE(header, rows.end()) << sheet.toStdString();
    ASSERT_GE(rows.end() - header, 7) << sheet.toStdString();
    const auto number = [&](const QStringList& row, int column, double& value) {
        bool ok = false;
        value = column < row.size() ? row[column].toDouble(&ok) : 0;
        return ok;
    };
    double sums[3] = {0, 0, 0};
    for (size_t r = 0; r < std::size(kStatementRows); ++r) {
        const QStringList& row = header[static_cast<long>(r) + 1];
        const TStatementRow& expected = kStatementRows[r];
        const QDate date = QDate::fromString(expected.date, Qt::ISODate);
        EXPECT_EQ(row.value(0), QStringLiteral("datetime.datetime(%1, %2, %3, 0, 0)")
                                    .arg(date.year()).arg(date.month()).arg(date.day())) << sheet.toStdString();
        EXPECT_EQ(row.value(1), "'" + QString::fromLatin1(expected.description) + "'") << sheet.toStdString();
        const char* amounts[] = {expected.debit, expected.credit, expected.net};
        for (int a = 0; a < 3; ++a) {
            double value = 0;
            if (!*amounts[a]) {
                EXPECT_TRUE(row.value(2 + a).isEmpty()) << sheet.toStdString() << " row " << r << ": " << row.join(u'|').toStdString();
                continue;
            }
            ASSERT_TRUE(number(row, 2 + a, value)) << sheet.toStdString() << " row " << r << ": " << row.join(u'|').toStdString();
            EXPECT_DOUBLE_EQ(value, Amount(amounts[a]));
            sums[a] += value;
        }
    }
    const QStringList& total = header[static_cast<long>(std::size(kStatementRows)) + 1];
    EXPECT_EQ(total.value(1), "'Total'") << sheet.toStdString();
    for (int a = 0; a < 3; ++a) {
        double printed = 0;
        ASSERT_TRUE(number(total, 2 + a, printed)) << sheet.toStdString() << ": " << total.join(u'|').toStdString();
        EXPECT_NEAR(sums[a], printed, 0.005) << sheet.toStdString() << " column " << 2 + a;
    }
}

// A statement, ruled and unruled: dates, descriptions and amounts in their
// own columns, the amounts numbers that add up to the total row.
TEST_F(ExcelOutputTest, StatementAmountsAddUpToItsTotal) {
    const QStringList workbook = ReadWorkbook(Convert(Statement(), [](TPDFToExcelSetting&) {}));
    ExpectStatementRows(SheetRows(workbook, "Page 1"), "ruled");
    ExpectStatementRows(SheetRows(workbook, "Page 2"), "unruled");
}

// The invoice's items: quantity, price and amount as numbers in the same
// columns on every item row, the header above them, and the amounts adding
// up to the printed total in that column.
TEST_F(ExcelOutputTest, InvoiceItemsAddUpToItsTotal) {
    const std::vector<QStringList> rows =
        SheetRows(ReadWorkbook(Convert(CorpusFile("cjk-chinese-invoice-ruled.pdf"), [](TPDFToExcelSetting&) {})),
                  "Page 1");
    const auto rowWith = [&](const QString& cell) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const QStringList& row) { return row.contains(cell); });
        return found == rows.end() ? QStringList() : *found;
    };
    std::string all;
    for (const QStringList& row : rows) all += row.join(u'|').toStdString() + "\n";
    const QStringList header = rowWith(QStringLiteral("'金  额'"));
    const QStringList service = rowWith(QStringLiteral("'*电信服务*通信服务费'"));
    const QStringList discount = rowWith(QStringLiteral("'*电信服务*消费折扣'"));
    const QStringList total = rowWith(QStringLiteral("'计'"));  // "合 计", spaced out
    ASSERT_FALSE(header.isEmpty() || service.isEmpty() || discount.isEmpty() || total.isEmpty()) << all;
    const int amount = static_cast<int>(header.indexOf(QStringLiteral("'金  额'")));
    for (const char* title : {"'货物或应税劳务、服务名称'", "'数 量'", "'单 价'", "'税率'", "'税  额'"})
        EXPECT_TRUE(header.contains(QString::fromUtf8(title))) << title << "\n" << all;
    EXPECT_EQ(service.indexOf(QStringLiteral("'*电信服务*通信服务费'")), header.indexOf(QStringLiteral("'货物或应税劳务、服务名称'"))) << all;
    for (const QStringList* row : {&service, &discount}) {
        EXPECT_EQ(row->value(header.indexOf(QStringLiteral("'数 量'"))), "1") << all;
        EXPECT_EQ(row->value(header.indexOf(QStringLiteral("'单 价'"))), row->value(amount)) << all;
    }
    EXPECT_EQ(service.value(amount), "218") << all;
    EXPECT_EQ(discount.value(amount), "-43.4") << all;
    EXPECT_NEAR(service.value(amount).toDouble() + discount.value(amount).toDouble(), total.value(amount).toDouble(), 0.005)
        << all;
    EXPECT_EQ(total.value(amount), "174.6") << all;
}

// Codes 3001 (values with or without the page's look), 3002 (a sheet per
// page or one sheet) and 3003 (tables only) as the options send them: the
// sheets, whether the text outside the table is kept, and the look.
TEST_F(ExcelOutputTest, SheetLayoutOfEachSetting) {
    const struct {
        bool eachPage, plain, tablesOnly;
        QStringList sheets;        // with their look
        bool title;                // the text above the table kept
    } cases[] = {
        {true, true, false, {"== Page 1 borders=0 fonts=0 widths=0", "== Page 2 borders=0 fonts=0 widths=0"}, true},
        {true, false, false, {"== Page 1 borders=1 fonts=1 widths=1", "== Page 2 borders=0 fonts=1 widths=1"}, true},
        {true, true, true, {"== Page 1 borders=0 fonts=0 widths=0", "== Page 2 borders=0 fonts=0 widths=0"}, false},
        // One sheet always keeps the look: the options send "with formatting" then.
        {false, true, false, {"== statement borders=1 fonts=1 widths=1"}, true},
        {false, true, true, {"== statement borders=1 fonts=1 widths=1"}, false},
    };
    const QString source = Statement();
    for (const auto& c : cases) {
        const QString target = Convert(source, [&](TPDFToExcelSetting& s) {
            s.SetEachPageToSingle(c.eachPage);
            s.SetMode(c.plain);
            s.SetOnlyRetainContent(c.tablesOnly);
        });
        const std::string name = QStringLiteral("each page %1, plain %2, tables only %3")
                                     .arg(c.eachPage).arg(c.plain).arg(c.tablesOnly).toStdString();
        EXPECT_EQ(ReadStyling(target), c.sheets) << name;
        const QStringList workbook = ReadWorkbook(target);
        // Both pages' tables, the ruled one and the unruled one, in every mode.
        EXPECT_EQ(workbook.filter("'Description'").size(), 2) << name;
        EXPECT_EQ(workbook.filter("'Statement of Account'").size(), c.title ? 2 : 0) << name;
        QFile::remove(target);
    }
}

}  // namespace
