#include "adapters/ExcelProducer.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "adapters/CellValue.h"
#include "com/Log.h"
#include "com/Text.h"

namespace engine {

using namespace nsVHPDF;

namespace {

enum : int32_t {
    kParamExcelMode = 3001,
    kParamExcelSheets = 3002,
    kParamExcelOnlyContent = 3003,
};

constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
constexpr size_t kMaxCellChars = 32'767;
constexpr float kColumnSnap = 8.0f;  // segment starts this close share a column

// One piece of text of a line, between gaps wider than a word space.
struct TSegment {
    float x = 0, right = 0;
    std::string text;
    const TFmtText* firstRun = nullptr;
};

struct TLine {
    float top = 0, bottom = 0;
    std::vector<TSegment> segments;
};

struct TPlacedTable {
    float top = 0;
    const TFmtTable* table = nullptr;
};

// Lines and tables of a page, outside tables for the lines.
void Collect(const TFmtData* node, std::vector<TLine>& lines, std::vector<TPlacedTable>& tables) {
    if (!node) return;
    const uint32_t code = node->TypeCode();
    if (code == kFmtTable) {
        const auto& table = static_cast<const TFmtTable&>(*node);
        tables.push_back({table.box.y, &table});
        return;
    }
    if (code != kFmtElemNode && code != kFmtPage) return;
    const auto& element = static_cast<const TFmtElemNode&>(*node);
    if (element.subElement) Collect(element.subElement.get(), lines, tables);
    if (element.elementType == kElemParagraph) {
        TLine line;
        line.top = element.box.y;
        line.bottom = element.box.y + element.box.height;
        float lastRight = -1e9f;
        for (const TFmtDataPtr& child : element.children) {
            if (!child || child->TypeCode() != kFmtText) continue;
            const auto& run = static_cast<const TFmtText&>(*child);
            // Blank runs stand for the gap between pieces; the gap decides.
            if (run.text.find_first_not_of(u' ') == std::u16string::npos) continue;
            const float size = run.attr ? run.attr->size : 10.0f;
            const float wide = std::max(1.5f * size, 6.0f);
            // The run in pieces at blanks wider than a word space (a run
            // may hold a whole line, its columns joined by blanks).
            struct TPiece {
                float x, right;
                std::u16string text;
            };
            std::vector<TPiece> pieces;
            const bool placed = run.positionsX.size() == run.text.size();
            size_t from = 0;
            for (size_t i = 0; placed && i < run.text.size(); ++i) {
                if (run.text[i] != u' ') continue;
                size_t next = i;
                while (next < run.text.size() && run.text[next] == u' ') ++next;
                if (next == run.text.size() || next == i) break;
                const float gap = (run.positionsX[next] - run.positionsX[i]) / 20.0f;
                if (gap > wide && i > from) {
                    pieces.push_back({run.positionsX[from] / 20.0f, run.positionsX[i] / 20.0f, run.text.substr(from, i - from)});
                    from = next;
                }
                i = next - 1;
            }
            pieces.push_back({placed && from < run.positionsX.size() ? run.positionsX[from] / 20.0f : run.box.x,
                              run.box.x + run.box.width, run.text.substr(from)});
            for (size_t k = 0; k < pieces.size(); ++k) {
                const float x = k == 0 ? std::min(pieces[k].x, run.box.x + run.box.width) : pieces[k].x;
                const float gap = x - lastRight;
                if (line.segments.empty() || k > 0 || gap > wide) {
                    line.segments.push_back({x, x, {}, &run});
                } else if (gap > 0.25f * size && !line.segments.back().text.empty() &&
                           line.segments.back().text.back() != ' ' && pieces[k].text.front() != u' ') {
                    line.segments.back().text += ' ';
                }
                line.segments.back().text += ToUtf8(pieces[k].text);
                line.segments.back().right = pieces[k].right;
            }
            lastRight = run.box.x + run.box.width;
        }
        if (!line.segments.empty()) lines.push_back(std::move(line));
        return;
    }
    for (const TFmtDataPtr& child : element.children) Collect(child.get(), lines, tables);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    text = text.substr(start);
    if (text.size() > kMaxCellChars) text.resize(kMaxCellChars);
    return text;
}

// A valid sheet name: at most 31 characters, none of []:*?/\ .
std::string SheetName(const std::string& wanted) {
    std::string name;
    for (char c : wanted)
        if (!std::strchr("[]:*?/\\", c)) name += c;
    while (name.size() > 31) {
        // Cut at a character boundary.
        name.pop_back();
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    }
    if (name.empty() || name.front() == '\'' || name.back() == '\'') name = "Sheet";
    return name;
}

uint32_t Rgb(const TFmtRGB& c) {
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

}  // namespace

// What a cell's format says; its key names the format once per workbook.
struct TExcelProducer::TCellStyle {
    const TFmtText* run = nullptr;
    bool fill = false;
    TFmtRGB background{255, 255, 255};
    const TFmtMergeRecord* borders = nullptr;

    std::string Key() const {
        std::string key;
        if (run && run->attr) {
            const TFmtTextAttr& a = *run->attr;
            key += ToUtf8(a.EffectiveFontName()) + "|" + std::to_string(int(std::lround(a.size * 2))) + "|" +
                   std::to_string(a.style) + "|" + (a.colorSet ? std::to_string(Rgb(a.color)) : "-");
        }
        key += fill ? "|bg" + std::to_string(Rgb(background)) : "|";
        if (borders) {
            for (const TFmtPenPtr* pen : {&borders->left, &borders->top, &borders->right, &borders->bottom})
                key += *pen && (*pen)->enabled ? "|b" + std::to_string((*pen)->width) + std::to_string(Rgb((*pen)->color))
                                               : "|-";
        }
        return key;
    }
};

void TExcelProducer::GetInfo(void* descriptor) {
    if (!descriptor) return;
    auto& d = *static_cast<TFormatDescriptor*>(descriptor);
    std::memset(&d, 0, sizeof d);
    std::u16string(u"excel documents iterator").copy(d.description, 254);
    std::u16string(u".xlsx").copy(d.extension, 126);
    std::u16string(u"excel2007").copy(d.formatName, 255);
    d.modeMask = 2;
    d.kind = 2;
}

int32_t TExcelProducer::Open(const std::u16string* path, int32_t mode) {
    if (m_open) return kErrState;
    if (mode != 2) return kErrMode;
    if (!path || path->empty()) return -1;
    m_target = ToUtf8(*path);
    m_stem = std::filesystem::path(m_target).stem().string();
    static std::atomic<unsigned> counter{0};
    m_temp = m_target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::error_code ec;
    if (std::filesystem::exists(m_temp, ec)) return -1;
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    m_book = workbook_new_opt(m_temp.c_str(), &options);
    if (!m_book) {
        LogLine("xlsx: cannot start \"%s\"", m_target.c_str());
        return -1;
    }
    m_dateFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd");
    m_percentFormat = workbook_add_format(m_book);
    format_set_num_format(m_percentFormat, "0.##%");
    m_formats.clear();
    m_combined = nullptr;
    m_combinedRow = 0;
    m_sheets = 0;
    m_open = true;
    m_failed = false;
    return 0;
}

int32_t TExcelProducer::GetPage(intptr_t, intptr_t, IErrorSink** sink) {
    if (sink && *sink) (*sink)->Report(kErrMode, 0);
    return kErrMode;
}

lxw_worksheet* TExcelProducer::NewSheet(const std::string& wanted) {
    std::string name = SheetName(wanted);
    // Unique without letter case, as Excel compares them.
    for (int n = 2; workbook_get_worksheet_by_name(m_book, name.c_str()); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        name = SheetName(wanted.substr(0, 31 - suffix.size()) + suffix);
    }
    ++m_sheets;
    return workbook_add_worksheet(m_book, name.c_str());
}

lxw_format* TExcelProducer::FormatFor(const TCellStyle& style) {
    if (m_plainValues) return nullptr;
    const std::string key = style.Key();
    auto found = m_formats.find(key);
    if (found != m_formats.end()) return found->second;
    lxw_format* format = workbook_add_format(m_book);
    if (style.run && style.run->attr) {
        const TFmtTextAttr& a = *style.run->attr;
        const std::string font = ToUtf8(a.EffectiveFontName());
        if (!font.empty()) format_set_font_name(format, font.c_str());
        if (std::isfinite(a.size) && a.size > 0 && a.size < 400) format_set_font_size(format, a.size);
        if (a.style & kStyleBold) format_set_bold(format);
        if (a.style & kStyleItalic) format_set_italic(format);
        if (a.style & kStyleUnderline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (a.style & kStyleStrike) format_set_font_strikeout(format);
        if (a.colorSet) format_set_font_color(format, Rgb(a.color));
    }
    if (style.fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, Rgb(style.background));
    }
    if (style.borders) {
        auto side = [](const TFmtPenPtr& pen) -> uint8_t {
            if (!pen || !pen->enabled) return LXW_BORDER_NONE;
            if (pen->dashStyle == kDashDot) return LXW_BORDER_DOTTED;
            if (pen->dashStyle != kDashSolid) return LXW_BORDER_DASHED;
            return pen->width >= 2 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
        };
        format_set_left(format, side(style.borders->left));
        format_set_top(format, side(style.borders->top));
        format_set_right(format, side(style.borders->right));
        format_set_bottom(format, side(style.borders->bottom));
    }
    m_formats[key] = format;
    return format;
}

namespace {

// Writes `text` at (row, col) as the number, date or text it is.
void WriteCell(lxw_worksheet* sheet, int row, int col, const std::string& text, lxw_format* format,
               lxw_format* dateFormat, lxw_format* percentFormat) {
    if (row >= kMaxRows || col >= kMaxColumns) return;
    const TCellValue value = ReadCellValue(text);
    switch (value.kind) {
        case TCellValue::TKind::kNumber:
            worksheet_write_number(sheet, row, static_cast<lxw_col_t>(col), value.number,
                                   value.percent ? percentFormat : format);
            return;
        case TCellValue::TKind::kDate: {
            lxw_datetime date{value.year, value.month, value.day, 0, 0, 0};
            worksheet_write_datetime(sheet, row, static_cast<lxw_col_t>(col), &date, dateFormat);
            return;
        }
        case TCellValue::TKind::kText:
            worksheet_write_string(sheet, row, static_cast<lxw_col_t>(col), text.c_str(), format);
            return;
    }
}

// The text of a table cell's content, its lines joined by line breaks.
std::string CellText(const TFmtDataPtr& content, const TFmtText*& firstRun) {
    std::vector<TLine> lines;
    std::vector<TPlacedTable> nested;
    Collect(content.get(), lines, nested);
    std::string text;
    for (const TLine& line : lines) {
        if (!text.empty()) text += '\n';
        for (size_t i = 0; i < line.segments.size(); ++i) {
            if (i) text += ' ';
            text += line.segments[i].text;
            if (!firstRun) firstRun = line.segments[i].firstRun;
        }
    }
    return Trimmed(text);
}

}  // namespace

int32_t TExcelProducer::PutPage(int32_t pageNumber, TFmtPage* page, IErrorSink** sink) {
    if (!m_open) {
        if (sink && *sink) (*sink)->Report(kErrState, 0);
        return kErrState;
    }
    if (pageNumber < 0) return 1;
    if (!page) return 0;
    std::vector<TLine> lines;
    std::vector<TPlacedTable> tables;
    Collect(page, lines, tables);

    lxw_worksheet* sheet = m_oneSheet ? m_combined : nullptr;
    if (!sheet) {
        sheet = NewSheet(m_oneSheet ? m_stem : "Page " + std::to_string(pageNumber));
        if (m_oneSheet) m_combined = sheet;
    }
    if (!sheet) {
        m_failed = true;
        return 0;
    }
    int row = m_oneSheet ? m_combinedRow : 0;
    if (m_tablesOnly && tables.empty()) {
        if (!m_oneSheet) worksheet_write_string(sheet, 0, 0, "No table on this page.", nullptr);
        return 1;
    }

    // Text columns of this page: the spans of the pieces of lines with more
    // than one piece, overlapping spans joined (right-aligned numbers of a
    // column overlap though their starts differ).
    std::vector<std::pair<float, float>> spans;
    if (!m_tablesOnly)
        for (const TLine& line : lines)
            if (line.segments.size() > 1)
                for (const TSegment& s : line.segments) spans.push_back({s.x, std::max(s.x, s.right)});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<float, float>> columns;
    for (const auto& span : spans) {
        if (!columns.empty() && span.first <= columns.back().second + 1.0f)
            columns.back().second = std::max(columns.back().second, span.second);
        else
            columns.push_back(span);
    }
    auto columnOf = [&](const TSegment& segment) {
        const float middle = (segment.x + std::max(segment.x, segment.right)) / 2;
        int before = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].first <= middle + kColumnSnap && middle <= columns[c].second + kColumnSnap) return int(c);
            if (columns[c].second < segment.x) before = int(c) + 1;
        }
        return std::min(before, std::max(0, int(columns.size()) - 1));
    };

    // Rows in reading order from the top: a table takes its rows, lines at
    // one height share a row.
    std::sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.top < b.top; });
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.top < b.top; });
    size_t nextTable = 0;
    float rowBottom = -1e9f;
    bool rowOpen = false;
    auto writeTable = [&](const TFmtTable& table) {
        if (rowOpen) ++row, rowOpen = false;
        const int first = row;
        int rows = static_cast<int>(table.rows.size());
        for (const TFmtMergeRecordPtr& m : table.merges) {
            if (!m || m->firstRow < 0 || m->firstCol < 0 || m->lastRow < m->firstRow || m->lastCol < m->firstCol) continue;
            const TFmtText* firstRun = nullptr;
            const std::string text = CellText(m->content, firstRun);
            TCellStyle style;
            style.run = firstRun;
            style.fill = m->background.r != 255 || m->background.g != 255 || m->background.b != 255;
            style.background = m->background;
            style.borders = m.get();
            lxw_format* format = FormatFor(style);
            const int r0 = first + m->firstRow, r1 = first + m->lastRow;
            if (r1 >= kMaxRows || m->lastCol >= kMaxColumns) continue;
            if (r1 > r0 || m->lastCol > m->firstCol) {
                worksheet_merge_range(sheet, r0, static_cast<lxw_col_t>(m->firstCol), r1,
                                      static_cast<lxw_col_t>(m->lastCol), "", format);
            }
            WriteCell(sheet, r0, m->firstCol, text, format, m_dateFormat, m_percentFormat);
            rows = std::max(rows, m->lastRow + 1);
        }
        if (!m_plainValues) {
            for (size_t r = 0; r < table.rows.size(); ++r) {
                float height = 0;
                for (const TFmtDataPtr& cell : table.rows[r])
                    if (cell) height = std::max(height, static_cast<const TFmtShow&>(*cell).box.height);
                if (height > 0 && first + int(r) < kMaxRows) worksheet_set_row(sheet, first + int(r), std::min(height, 409.0f), nullptr);
            }
        }
        row = first + rows + 1;  // a blank row after the table
        rowBottom = -1e9f;
    };
    for (const TLine& line : lines) {
        while (nextTable < tables.size() && tables[nextTable].top <= line.top) writeTable(*tables[nextTable++].table);
        if (m_tablesOnly) continue;
        const float middle = (line.top + line.bottom) / 2;
        if (rowOpen && middle > rowBottom) ++row, rowOpen = false;
        if (row >= kMaxRows) break;
        int previous = -1;
        for (const TSegment& segment : line.segments) {
            TCellStyle style;
            style.run = segment.firstRun;
            // Pieces of one line never share a cell, and keep their order.
            const int column = std::max(columnOf(segment), previous + 1);
            previous = column;
            WriteCell(sheet, row, column, Trimmed(segment.text), FormatFor(style), m_dateFormat,
                      m_percentFormat);
        }
        rowBottom = rowOpen ? std::min(rowBottom, line.bottom) : line.bottom;
        rowOpen = true;
    }
    if (rowOpen) ++row;
    while (nextTable < tables.size()) writeTable(*tables[nextTable++].table);

    // Column widths from the columns' spans (about 5.25 pt to a character
    // of the default font).
    if (!m_plainValues) {
        for (size_t c = 0; c < columns.size() && c < size_t(kMaxColumns); ++c)
            worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 std::clamp((columns[c].second - columns[c].first) / 5.25 + 1.5, 4.0, 120.0), nullptr);
    }
    if (m_oneSheet) m_combinedRow = row + 1;
    return 1;
}

void TExcelProducer::Discard() {
    if (m_book) workbook_close(m_book);
    m_book = nullptr;
    std::remove(m_temp.c_str());
}

int32_t TExcelProducer::Close() {
    if (!m_open) return 0;
    m_open = false;
    if (m_failed) {
        Discard();
        LogLine("xlsx: \"%s\" not finished", m_target.c_str());
        return -1;
    }
    if (m_sheets == 0) NewSheet(m_stem);
    const lxw_error error = workbook_close(m_book);
    m_book = nullptr;
    if (error == LXW_NO_ERROR && std::rename(m_temp.c_str(), m_target.c_str()) == 0) return 0;
    LogLine("xlsx: cannot write \"%s\": %s", m_target.c_str(), lxw_strerror(error));
    std::remove(m_temp.c_str());
    return -1;
}

int32_t TExcelProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:
            m_failed = m_open;
            return 0;
        case kParamTexts:
        case kParamWorkFolder:
        case kParamContentMode:
        case kParamPageImage:
            return 0;
        case kParamExcelSheets:
            m_oneSheet = value != 0;
            break;
        case kParamExcelMode:
            m_plainValues = value != 0;
            break;
        case kParamExcelOnlyContent:
            m_tablesOnly = value != 0;
            break;
        default:
            break;
    }
    return m_open ? 0 : kErrState;
}

void TExcelProducer::Release() {
    if (m_open) {
        m_failed = true;
        Close();
    }
    delete this;
}

CFileItr* CreateExcelProducer() { return new TExcelProducer; }

}  // namespace engine
