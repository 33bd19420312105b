/*
 * Turns each page's layout tree into worksheet cells with libxlsxwriter, in a workbook written
 * under a temporary name that Close renames over the target. PutPage gathers the page's paragraph
 * lines, tables and vertical rules through Collect, and derives text columns from lines with
 * several pieces. It then walks lines and tables from the top: tables are written cell by cell
 * from their merge records, lines at one height share a row, and every value passes through
 * ReadCellValue. Formats are shared through m_formats, keyed by TCellStyle::Key. In one-sheet mode
 * every page continues one sheet from m_combinedRow.
 */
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

// Sheet limits; cells outside them are dropped by WriteCell and by the table and row code.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
// The most text Trimmed keeps in one cell.
constexpr size_t kMaxCellChars = 32'767;
constexpr float kColumnSnap = 8.0f;  // segment starts this close share a column

// One piece of text of a line, between gaps wider than a word space.
struct TSegment {
    // x and right are the piece's horizontal extent on the page; firstRun supplies the cell's font
    // and colour.
    float x = 0, right = 0;
    std::string text;
    const TFmtText* firstRun = nullptr;
};

struct TLine {
    // Taken from the paragraph's box; the middle of the two decides which row a line joins.
    float top = 0, bottom = 0;
    std::vector<TSegment> segments;
};

struct TPlacedTable {
    // The table's top, used to place the table among the lines in reading order.
    float top = 0;
    const TFmtTable* table = nullptr;
};

// A vertical rule drawn on the page: forms and statements draw their column
// borders so, and the text between two rules belongs to one column.
struct TVerticalRule {
    float x = 0, top = 0, bottom = 0;
};

// Only straight segments that are nearly vertical count: the x ends must differ by at most 0.5 and
// the height must exceed 3, so a segment from x 100.2 to 100.5 gives a rule at 100.35.
void CollectRules(const TFmtPath& path, std::vector<TVerticalRule>& rules) {
    for (const TFmtDataPtr& segment : path.segments) {
        if (!segment || segment->TypeCode() != kFmtLineTo) continue;
        const auto& line = static_cast<const TFmtLineTo&>(*segment);
        if (std::fabs(line.x1 - line.x0) <= 0.5f && std::fabs(line.y1 - line.y0) > 3.0f)
            rules.push_back({(line.x0 + line.x1) / 2, std::min(line.y0, line.y1), std::max(line.y0, line.y1)});
    }
}

// Lines and tables of a page, outside tables for the lines; the vertical
// rules when `rules` is given.
void Collect(const TFmtData* node, std::vector<TLine>& lines, std::vector<TPlacedTable>& tables,
             std::vector<TVerticalRule>* rules = nullptr) {
    // Tables are recorded whole and not entered, and polylines and polygons give rules. Page and
    // element nodes visit their sub-element first; a paragraph then becomes one line, and any
    // other node passes each child on.
    if (!node) return;
    const uint32_t code = node->TypeCode();
    if (code == kFmtTable) {
        const auto& table = static_cast<const TFmtTable&>(*node);
        tables.push_back({table.box.y, &table});
        return;
    }
    if (code == kFmtPolyline || code == kFmtPolygon) {
        if (rules) CollectRules(static_cast<const TFmtPath&>(*node), *rules);
        return;
    }
    if (code != kFmtElemNode && code != kFmtPage) return;
    const auto& element = static_cast<const TFmtElemNode&>(*node);
    if (element.subElement) Collect(element.subElement.get(), lines, tables, rules);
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
            // A gap wider than 1.5 times the size, and at least 6, splits pieces: 15 for a size-10
            // run, 6 for a size-3 one.
            const float wide = std::max(1.5f * size, 6.0f);
            // The run in pieces at blanks wider than a word space (a run
            // may hold a whole line, its columns joined by blanks).
            struct TPiece {
                float x, right;
                std::u16string text;
            };
            std::vector<TPiece> pieces;
            // Character positions are used only when there is one per character; they are divided
            // by 20 to match the box coordinates they are compared with.
            const bool placed = run.positionsX.size() == run.text.size();
            size_t from = 0;
            for (size_t i = 0; placed && i < run.text.size(); ++i) {
                if (run.text[i] != u' ') continue;
                size_t next = i;
                while (next < run.text.size() && run.text[next] == u' ') ++next;
                // Trailing blanks end the scan, and the rest becomes the last piece.
                if (next == run.text.size() || next == i) break;
                const float gap = (run.positionsX[next] - run.positionsX[i]) / 20.0f;
                // Example, size 10: "Name      12.50" whose blanks span 40 becomes the pieces
                // "Name" and "12.50".
                if (gap > wide && i > from) {
                    pieces.push_back({run.positionsX[from] / 20.0f, run.positionsX[i] / 20.0f, run.text.substr(from, i - from)});
                    from = next;
                }
                // Skips to the last blank of the run, so that the loop's increment lands on the
                // next character.
                i = next - 1;
            }
            // The last piece ends at the run box's right edge unless the extent fix below moves
            // it.
            pieces.push_back({placed && from < run.positionsX.size() ? run.positionsX[from] / 20.0f : run.box.x,
                              run.box.x + run.box.width, run.text.substr(from)});
            // A piece's extent is that of its characters: blanks before or
            // after them would stretch it over the next column.
            if (placed) {
                const size_t lead = run.text.find_first_not_of(u' ');
                const size_t end = run.text.find_last_not_of(u' ') + 1;
                if (lead < run.positionsX.size()) pieces.front().x = run.positionsX[lead] / 20.0f;
                // positionsX[end] is where the first trailing blank starts, that is the right edge
                // of the last character; with no trailing blank the box edge stays.
                if (end < run.positionsX.size()) pieces.back().right = run.positionsX[end] / 20.0f;
            }
            for (size_t k = 0; k < pieces.size(); ++k) {
                const float x = k == 0 ? std::min(pieces[k].x, run.box.x + run.box.width) : pieces[k].x;
                const float gap = x - lastRight;
                // A new segment starts for the line's first piece, for each split-off piece of a
                // run, and after a gap from the previous run wider than wide. A smaller gap joins
                // the previous segment, with a space only when the gap exceeds a quarter of the
                // size and neither side has one. At size 10 a gap of 3 adds a space, and a gap of
                // 2 joins the letters directly.
                if (line.segments.empty() || k > 0 || gap > wide) {
                    line.segments.push_back({x, x, {}, &run});
                } else if (gap > 0.25f * size && !line.segments.back().text.empty() &&
                           line.segments.back().text.back() != ' ' && pieces[k].text.front() != u' ') {
                    line.segments.back().text += ' ';
                }
                line.segments.back().text += ToUtf8(pieces[k].text);
                line.segments.back().right = pieces[k].right;
            }
            // The next run's gap is measured from this run's box edge, not from its last piece.
            lastRight = run.box.x + run.box.width;
        }
        if (!line.segments.empty()) lines.push_back(std::move(line));
        return;
    }
    for (const TFmtDataPtr& child : element.children) Collect(child.get(), lines, tables, rules);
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
    // The limit is counted in bytes. Trailing continuation bytes and then their lead byte are
    // dropped together, so a valid UTF-8 name never ends in part of a character.
    while (name.size() > 31) {
        // Cut at a character boundary.
        name.pop_back();
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    }
    // Names that end up empty, or that start or end with an apostrophe, become "Sheet".
    if (name.empty() || name.front() == '\'' || name.back() == '\'') name = "Sheet";
    return name;
}

// 0xRRGGBB, the colour layout that libxlsxwriter's format setters take.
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

    // Two cells share one lxw_format exactly when their keys match. The key lists the font name,
    // the size in half units rounded, the style bits and the colour, then the fill colour, then
    // the width and colour of each enabled border. A size of 10.25 gives 21.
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
    // The descriptor is filled as in the EPUB producer, here for the .xlsx format.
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
    // The workbook is created at once, under a temporary name made from the process id and a
    // counter shared by all instances; an existing file of that name is refused.
    m_temp = m_target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::error_code ec;
    if (std::filesystem::exists(m_temp, ec)) return -1;
    lxw_workbook_options options{};
    // libxlsxwriter's constant-memory mode takes rows only in ascending order, so it stays off.
    options.constant_memory = LXW_FALSE;
    m_book = workbook_new_opt(m_temp.c_str(), &options);
    if (!m_book) {
        LogLine("xlsx: cannot start \"%s\"", m_target.c_str());
        return -1;
    }
    m_dateFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd");
    // Shared formats for dates and percentages: 0.125 shows as 12.5%.
    m_percentFormat = workbook_add_format(m_book);
    format_set_num_format(m_percentFormat, "0.##%");
    // Style formats of a previous book are dropped, while the sheet settings from SetParam carry
    // over.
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

// In plain values mode no cell gets a format. Otherwise a format is built once per key and then
// reused, and the workbook owns it.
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
        // A size outside (0, 400), or one that is not finite, keeps the default font size.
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
        // Dash-dot pens map to dotted borders and other dashed pens to dashed ones; solid pens
        // give medium from width 2 and thin below it.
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
    // Cells beyond the sheet are dropped silently. Percentages take the shared percent format and
    // dates the date format, in place of the cell's own format.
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
    // Tables nested in the cell are collected but left out. Lines are joined by line breaks and
    // the pieces of a line by spaces, and firstRun receives the first run found.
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
    // Negative page numbers are accepted and ignored; a missing page yields 0.
    if (pageNumber < 0) return 1;
    if (!page) return 0;
    std::vector<TLine> lines;
    std::vector<TPlacedTable> tables;
    std::vector<TVerticalRule> rules;
    Collect(page, lines, tables, &rules);

    // In one-sheet mode the first page creates a sheet named after the file, and later pages
    // continue it at m_combinedRow; otherwise each page gets a sheet named "Page N".
    lxw_worksheet* sheet = m_oneSheet ? m_combined : nullptr;
    if (!sheet) {
        sheet = NewSheet(m_oneSheet ? m_stem : "Page " + std::to_string(pageNumber));
        if (m_oneSheet) m_combined = sheet;
    }
    if (!sheet) {
        // A sheet that cannot be added fails the whole book, so Close discards it.
        m_failed = true;
        return 0;
    }
    int row = m_oneSheet ? m_combinedRow : 0;
    // With tables only, a page without tables gets a note on its own sheet and nothing on the
    // combined sheet, whose next row stays where it was.
    if (m_tablesOnly && tables.empty()) {
        if (!m_oneSheet) worksheet_write_string(sheet, 0, 0, "No table on this page.", nullptr);
        return 1;
    }

    // Text columns of this page, from the pieces of lines with more than
    // one piece. A piece between two vertical rules stands for the space
    // between them (a heading centred over right-aligned figures shares
    // their column); others for their own extent.
    auto spanOf = [&](const TLine& line, const TSegment& segment, bool* ruled = nullptr) {
        // Rules whose height covers the line's middle are split into the nearest rule at or left
        // of the piece's start and the nearest at or right of its end, each with 1 unit of slack.
        if (ruled) *ruled = false;
        const float middle = (line.top + line.bottom) / 2;
        const float left = segment.x, right = std::max(segment.x, segment.right);
        float ruleLeft = -1e9f, ruleRight = 1e9f;
        for (const TVerticalRule& rule : rules) {
            if (rule.top > middle || rule.bottom < middle) continue;
            if (rule.x <= left + 1.0f) ruleLeft = std::max(ruleLeft, rule.x);
            else if (rule.x >= right - 1.0f) ruleRight = std::min(ruleRight, rule.x);
            else return std::pair<float, float>(left, right);  // a rule through the text
        }
        // Only a rule on each side gives the ruled span. Example: rules at 100 and 200 around a
        // piece from 150 to 180, alone between them, give the span 101 to 199.
        if (ruleLeft <= -1e9f || ruleRight >= 1e9f) return std::pair<float, float>(left, right);
        // Rules that hold several pieces of the line frame a group of columns.
        for (const TSegment& other : line.segments) {
            const float otherMiddle = (other.x + std::max(other.x, other.right)) / 2;
            if (&other != &segment && otherMiddle > ruleLeft && otherMiddle < ruleRight)
                return std::pair<float, float>(left, right);
        }
        if (ruled) *ruled = true;
        return std::pair<float, float>(ruleLeft + 1.0f, ruleRight - 1.0f);
    };
    const auto overlaps = [](const std::pair<float, float>& a, const std::pair<float, float>& b) {
        // Spans that touch within 1 unit count as overlapping.
        return a.first <= b.second + 1.0f && b.first <= a.second + 1.0f;
    };
    std::vector<const TLine*> tabular;
    std::vector<std::pair<float, float>> spans;
    std::vector<std::pair<bool, std::pair<float, float>>> order;  // unruled?, span
    // Only lines with two or more pieces shape the columns; in tables-only mode there are none.
    if (!m_tablesOnly)
        for (const TLine& line : lines)
            if (line.segments.size() > 1) {
                tabular.push_back(&line);
                for (const TSegment& s : line.segments) {
                    bool ruled = false;
                    spans.push_back(spanOf(line, s, &ruled));
                    order.push_back({!ruled, spans.back()});
                }
            }
    // Spans between rules first, then the narrowest first: a span joins the
    // one column it overlaps or starts one; a span over several columns
    // joins none yet.
    std::vector<std::pair<float, float>> columns;
    {
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            // Ruled spans sort before unruled ones, since first holds "unruled"; within each group
            // the narrower spans come first.
            if (a.first != b.first) return b.first;
            return a.second.second - a.second.first < b.second.second - b.second.first;
        });
        for (const auto& [unruled, span] : order) {
            size_t hits = 0, hit = 0;
            for (size_t c = 0; c < columns.size(); ++c)
                if (overlaps(span, columns[c])) ++hits, hit = c;
            // Example: the spans 10 to 40, 50 to 90 and then 10 to 90 make two columns; the third
            // span overlaps both and joins neither.
            if (hits == 0) columns.push_back(span);
            if (hits == 1)
                columns[hit] = {std::min(columns[hit].first, span.first), std::max(columns[hit].second, span.second)};
        }
        // Sorted by left edge, so a column's index is its place from the left.
        std::sort(columns.begin(), columns.end());
    }
    auto hitsOf = [&](const std::pair<float, float>& span) {
        std::vector<int> hits;
        for (size_t c = 0; c < columns.size(); ++c)
            if (overlaps(span, columns[c])) hits.push_back(int(c));
        return hits;
    };
    // Two neighbouring columns stay apart when some line has a piece ending
    // in the one and another starting in the other; a span over neighbours
    // that no line holds apart joins them. So a note running across a
    // form's columns leaves them, while a column of names of all lengths
    // becomes one.
    if (columns.size() > 1) {
        std::vector<int> apart(columns.size(), 0);
        // In each line, a piece marks the first column it overlaps as started and the last as
        // ended. Neighbours c and c+1 are held apart by any line that ends a piece in c and starts
        // one in c+1.
        for (const TLine* line : tabular) {
            std::vector<bool> ends(columns.size(), false), starts(columns.size(), false);
            for (const TSegment& segment : line->segments) {
                const std::vector<int> hits = hitsOf(spanOf(*line, segment));
                if (hits.empty()) continue;
                starts[size_t(hits.front())] = true;
                ends[size_t(hits.back())] = true;
            }
            for (size_t c = 0; c + 1 < columns.size(); ++c)
                if (ends[c] && starts[c + 1]) ++apart[c];
        }
        std::vector<bool> join(columns.size(), false);
        for (const auto& span : spans) {
            const std::vector<int> hits = hitsOf(span);
            // A span over neighbours c and c+1 that no line holds apart marks them for joining.
            for (size_t k = 1; k < hits.size(); ++k)
                if (apart[size_t(hits[k - 1])] == 0) join[size_t(hits[k - 1])] = true;
        }
        std::vector<std::pair<float, float>> joined;
        // Marks chain, so columns 0, 1 and 2 with both joins marked become one column.
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0 && join[c - 1])
                joined.back().second = std::max(joined.back().second, columns[c].second);
            else
                joined.push_back(columns[c]);
        }
        columns = std::move(joined);
    }
    // The column of a piece: the one its span overlaps; among several, the
    // one under its start (its end for a number: figures align right).
    auto columnOf = [&](const TLine& line, const TSegment& segment) {
        // Example: with columns at 10 to 40 and 60 to 90, a number from 30 to 80 overlaps both and
        // goes to the second, under its right end 80; text with that extent goes to the first.
        const std::vector<int> hits = hitsOf(spanOf(line, segment));
        if (hits.size() == 1) return hits.front();
        const bool number = ReadCellValue(segment.text).kind == TCellValue::TKind::kNumber;
        const float at = number ? std::max(segment.x, segment.right) : segment.x;
        int before = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].first <= at + kColumnSnap && at <= columns[c].second + kColumnSnap) return int(c);
            if (columns[c].second < at) before = int(c) + 1;
        }
        // Without any match, the piece goes to the column after the last one ending before it,
        // capped at the last column; with no columns at all, every piece gets column 0.
        return std::min(before, std::max(0, int(columns.size()) - 1));
    };

    // Rows in reading order from the top: a table takes its rows, lines at
    // one height share a row.
    std::sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.top < b.top; });
    // Lines or tables with equal tops may come in either order; flushRow orders a row's pieces
    // anyway.
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.top < b.top; });
    // Column widths (about 5.25 pt to a character of the default font),
    // the widest that a table or a text column gives.
    std::vector<double> widths;
    auto widen = [&](size_t column, float points) {
        if (column >= size_t(kMaxColumns) || !(points > 0)) return;
        if (widths.size() <= column) widths.resize(column + 1, 0);
        // Width in character units: 105 page units give 105 / 5.25 + 1.5 = 21.5, kept between 4
        // and 120.
        widths[column] = std::max(widths[column], std::clamp(points / 5.25 + 1.5, 4.0, 120.0));
    };
    size_t nextTable = 0;
    float rowBottom = -1e9f;
    bool rowOpen = false;
    auto writeTable = [&](const TFmtTable& table) {
        if (rowOpen) ++row, rowOpen = false;
        const int first = row;
        int rows = static_cast<int>(table.rows.size());
        // Cells come from the merge records, each written at the table's first sheet row plus its
        // own row; records with negative or reversed ranges are skipped.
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
            // Only a record spanning more than one cell is merged, and the value is then written
            // into its top-left cell.
            if (r1 > r0 || m->lastCol > m->firstCol) {
                worksheet_merge_range(sheet, r0, static_cast<lxw_col_t>(m->firstCol), r1,
                                      static_cast<lxw_col_t>(m->lastCol), "", format);
            }
            WriteCell(sheet, r0, m->firstCol, text, format, m_dateFormat, m_percentFormat);
            // The table takes as many rows as it has, or more if a record reaches further down.
            rows = std::max(rows, m->lastRow + 1);
        }
        if (!m_plainValues) {
            for (size_t r = 0; r < table.rows.size(); ++r) {
                float height = 0;
                for (const TFmtDataPtr& cell : table.rows[r])
                    if (cell) height = std::max(height, static_cast<const TFmtShow&>(*cell).box.height);
                // Each row's height comes from its tallest cell, capped at 409.
                if (height > 0 && first + int(r) < kMaxRows) worksheet_set_row(sheet, first + int(r), std::min(height, 409.0f), nullptr);
            }
            // Column widths come from the first row's cells only, counted from sheet column 0.
            if (!table.rows.empty())
                for (size_t c = 0; c < table.rows.front().size(); ++c)
                    if (const TFmtDataPtr& cell = table.rows.front()[c])
                        widen(c, static_cast<const TFmtShow&>(*cell).box.width);
        }
        row = first + rows + 1;  // a blank row after the table
        // Lines after a table never join a row from before it.
        rowBottom = -1e9f;
    };
    // The pieces of the open row, from every line at its height, written
    // together in their order from the left: lines of one row may come
    // from different paragraphs and must not overwrite each other.
    struct TRowPiece {
        float x;
        int column;
        const TSegment* segment;
    };
    std::vector<TRowPiece> rowPieces;
    // Pieces are sorted by column, then from the left, and each lands at least one column right of
    // the one before it: columns 1, 1 and 3 are written to 1, 2 and 3.
    auto flushRow = [&]() {
        std::stable_sort(rowPieces.begin(), rowPieces.end(), [](const TRowPiece& a, const TRowPiece& b) {
            return a.column != b.column ? a.column < b.column : a.x < b.x;
        });
        int previous = -1;
        for (const TRowPiece& piece : rowPieces) {
            TCellStyle style;
            style.run = piece.segment->firstRun;
            // Pieces of one row never share a cell, and keep their order.
            const int column = std::max(piece.column, previous + 1);
            previous = column;
            WriteCell(sheet, row, column, Trimmed(piece.segment->text), FormatFor(style), m_dateFormat,
                      m_percentFormat);
        }
        rowPieces.clear();
        ++row;
        rowOpen = false;
    };
    for (const TLine& line : lines) {
        // Tables whose top is at or above the line are written before it, after any open row is
        // written.
        while (nextTable < tables.size() && tables[nextTable].top <= line.top) {
            if (rowOpen) flushRow();
            writeTable(*tables[nextTable++].table);
        }
        if (m_tablesOnly) continue;
        const float middle = (line.top + line.bottom) / 2;
        // A line joins the open row when its middle lies above the smallest bottom of the row's
        // lines: a row with bottom 120 takes a line from 112 to 124, whose middle is 118.
        if (rowOpen && middle > rowBottom) flushRow();
        // Lines past the sheet's last row end the page.
        if (row >= kMaxRows) break;
        for (const TSegment& segment : line.segments)
            rowPieces.push_back({segment.x, columnOf(line, segment), &segment});
        rowBottom = rowOpen ? std::min(rowBottom, line.bottom) : line.bottom;
        rowOpen = true;
    }
    // The last row is written, then any tables below every line.
    if (rowOpen) flushRow();
    while (nextTable < tables.size()) writeTable(*tables[nextTable++].table);

    if (!m_plainValues) {
        // Text columns also widen sheet columns, by index, to their span; in plain values mode no
        // widths or heights are set.
        for (size_t c = 0; c < columns.size(); ++c) widen(c, columns[c].second - columns[c].first);
        for (size_t c = 0; c < widths.size(); ++c)
            if (widths[c] > 0)
                worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    }
    // A blank row separates pages on the combined sheet.
    if (m_oneSheet) m_combinedRow = row + 1;
    return 1;
}

// Closing writes the temporary file, which is then removed; m_book is cleared so that nothing
// closes it twice.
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
    // A book that got no page still gets one sheet, named after the file.
    if (m_sheets == 0) NewSheet(m_stem);
    const lxw_error error = workbook_close(m_book);
    // workbook_close frees the workbook whatever it returns.
    m_book = nullptr;
    // The target is replaced only when the workbook closed without error.
    if (error == LXW_NO_ERROR && std::rename(m_temp.c_str(), m_target.c_str()) == 0) return 0;
    LogLine("xlsx: cannot write \"%s\": %s", m_target.c_str(), lxw_strerror(error));
    std::remove(m_temp.c_str());
    return -1;
}

int32_t TExcelProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:
            // Marks an open book as failed, so Close discards it.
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
    // Sheet settings are stored even while closed, and they carry over to the next Open, but the
    // call then reports kErrState.
    return m_open ? 0 : kErrState;
}

void TExcelProducer::Release() {
    if (m_open) {
        // The book is marked failed first, so Close discards the temporary file; the object must
        // not be used after this call.
        m_failed = true;
        Close();
    }
    delete this;
}

// The caller owns the producer and frees it through Release.
CFileItr* CreateExcelProducer() { return new TExcelProducer; }

}  // namespace engine
