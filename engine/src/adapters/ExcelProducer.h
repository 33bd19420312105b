// The Excel producer (".xlsx", "excel2007"): a workbook of the pages'
// tables and text. Settings: 3002 0 each page on a sheet of its own, 1 all
// pages on one sheet; 3001 1 the values without formatting, 0 with the
// fonts, colours, borders, fills, column widths and row heights of the
// page; 3003 only the tables. Tables keep their rows, columns and merged
// cells; text outside tables fills the rows where it stands, its pieces in
// columns by their place. Numbers and ISO dates become numbers and dates;
// everything else stays text. The workbook is written under a new name
// and renamed when it closes whole.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "pagemodel/FmtData.h"
#include "pagemodel/ProducerPlugin.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace engine {

class TExcelProducer final : public CFileItr {
public:
    void GetInfo(void* descriptor) override;
    int32_t Open(const std::u16string* path, int32_t mode) override;
    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override;
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) override;
    int32_t Close() override;
    int32_t SetParam(int32_t code, intptr_t value) override;
    void Release() override;

    struct TCellStyle;

private:
    lxw_worksheet* NewSheet(const std::string& name);
    lxw_format* FormatFor(const TCellStyle& style);
    void Discard();

    std::string m_target, m_temp, m_stem;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_combined = nullptr;  // all pages on one sheet
    int m_combinedRow = 0;
    int m_sheets = 0;
    std::map<std::string, lxw_format*> m_formats;
    lxw_format* m_dateFormat = nullptr;
    lxw_format* m_percentFormat = nullptr;
    bool m_oneSheet = false;
    bool m_plainValues = true;
    bool m_tablesOnly = false;
    bool m_open = false;
    bool m_failed = false;
};

CFileItr* CreateExcelProducer();

}  // namespace engine
