/*
 * Turns one laid-out page of the page model into HTML appended to a caller's string.
 * WritePageMarkup builds a short-lived TMarkupWriter. Its WritePage merges the page's floating
 * layer into the flow by vertical position and hands every item to WriteNode, which sends tables,
 * pictures, loose runs and element nodes to the matching writer. Blocks made only of lines become
 * one paragraph in which wrapped lines reflow, and styled runs become spans, some wrapped in
 * links. Pictures go to the caller's saver, and the markup points to the name it returns.
 * m_contentLeft holds the left edge that indents are measured from; it is set for each page,
 * column and table cell and restored afterwards.
 */
#include "adapters/PageMarkup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "com/CharClass.h"
#include "com/Text.h"

namespace engine {

using namespace nsVHPDF;

namespace {

// One decimal and a "pt" unit: 12.34 gives "12.3pt". NaN or infinity gives "0.0pt", so no invalid
// length reaches a style.
std::string Points(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fpt", std::isfinite(value) ? value : 0.0f);
    return text;
}

std::string Hex(const TFmtRGB& c) {
    return HexColor(c.r, c.g, c.b);
}

// The address a link may point to from a page: web and mail addresses only
// (no scripts, no local files).
std::string LinkTarget(const TFmtLinkAttr& link) {
    std::string target = ToUtf8(link.target);
    auto startsWith = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (target.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(target[i])) != prefix[i]) return false;
        return true;
    };
    if (link.linkType == kLinkMail) return startsWith("mailto:") ? target : "mailto:" + target;
    if (link.linkType == kLinkWeb && (startsWith("http://") || startsWith("https://") || startsWith("ftp://")))
        return target;
    return {};
}

// Null for every type code that is not a picture, which WriteNode and WritePage also use as their
// test for pictures.
const char* ImageExtension(uint32_t code) {
    switch (code) {
        case kFmtJpeg: return "jpg";
        case kFmtPng: return "png";
        case kFmtGif: return "gif";
        case kFmtTiff: return "tiff";
        case kFmtBitmap: return "bmp";
        default: return nullptr;
    }
}

// Letters of the Latin (with its extensions), Greek and Cyrillic
// alphabets, either case.
bool IsAlphabetLetter(char16_t c) {
    // Below 0x80 only ASCII letters count. 0xC0 to 0x24F covers Latin-1 letters and the Latin
    // Extended blocks, minus the multiplication and division signs; then the Greek and basic
    // Cyrillic blocks follow.
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    return (c >= 0x391 && c <= 0x3C9) || (c >= 0x400 && c <= 0x45F);
}

// The text of a line's runs in order.
void AppendLineText(const TFmtNode& line, std::u16string& out) {
    // Null children are skipped, and children that are neither runs nor nodes add nothing.
    for (const TFmtDataPtr& child : line.children) {
        if (!child) continue;
        if (child->TypeCode() == kFmtText)
            out += static_cast<const TFmtText&>(*child).text;
        else if (auto* node = dynamic_cast<const TFmtNode*>(child.get()))
            AppendLineText(*node, out);
    }
}

// Whether a line ending in a letter and a hyphen goes on with a lower-case
// letter on the next: a word broken at the line's end, which a reader
// joins even where the lines were not taken for one paragraph.
bool BreaksWord(const TFmtNode& line, const TFmtNode& next) {
    std::u16string text, following;
    AppendLineText(line, text);
    AppendLineText(next, following);
    // For example, "infor- " followed by " mation" is a broken word. "A-" followed by "Z" is not,
    // and neither is "3-" followed by anything.
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    if (n < 2 || !IsHyphen(text[n - 1]) || !IsAlphabetLetter(text[n - 2])) return false;
    for (char16_t c : following)
        if (!IsSpace(c)) return IsLower(c);
    // A next line with no visible character never joins.
    return false;
}

// Holds references to the options, saver and output, so all three must outlive it. Each writer
// serves one page.
class TMarkupWriter {
public:
    TMarkupWriter(int32_t pageNumber, const TMarkupOptions& options, const TPictureSaver& save, std::string& out)
        : m_page(pageNumber), m_options(options), m_save(save), m_out(out) {}

    bool WritePage(const TFmtPage& page);

private:
    void WriteNode(const TFmtDataPtr& node);
    void WriteBlock(const TFmtElemNode& block);
    void WriteRuns(const TFmtNode& line, const TFmtText* hyphenated = nullptr);
    void WriteTable(const TFmtTable& table);
    void WriteImage(const TFmtShow& image);

    int32_t m_page;
    const TMarkupOptions& m_options;
    const TPictureSaver& m_save;
    std::string& m_out;
    // The x, in points, that paragraph indents are measured from.
    float m_contentLeft = 0;
    // Pictures saved so far on this page; it numbers their stems.
    int m_pictures = 0;
    // Set when the saver returns an empty name. Writing goes on, and WritePage reports it.
    bool m_failed = false;
};

void TMarkupWriter::WriteImage(const TFmtShow& shown) {
    const char* extension = ImageExtension(shown.TypeCode());
    if (!extension || !m_options.images) return;
    // These are left out silently and do not count as a failure.
    if (m_options.webImagesOnly && (shown.TypeCode() == kFmtTiff || shown.TypeCode() == kFmtBitmap)) return;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (shown.TypeCode() == kFmtBitmap) {
        const auto& bitmap = static_cast<const TFmtBitmap&>(shown);
        begin = bitmap.data.data(), end = begin + bitmap.data.size();
    } else {
        const auto& image = static_cast<const TFmtImage&>(shown);
        begin = image.DataBegin(), end = image.DataEnd();
    }
    // A picture without bytes is skipped without failing and without using a number.
    if (begin == end) return;
    // Stems such as "p3-image1" are numbered per page from 1, so no two pictures of a page share a
    // stem. The saver returns the name that is actually used.
    const std::string name = m_save("p" + std::to_string(m_page) + "-image" + std::to_string(++m_pictures), extension,
                                    begin, end);
    if (name.empty()) {
        m_failed = true;
        return;
    }
    // The width is scaled by imageRatio percent: a 200pt picture at 50 gives "100.0pt". It never
    // drops below 1pt, and the style sheet keeps the height in proportion.
    const float width = std::max(1.0f, shown.box.width * static_cast<float>(m_options.imageRatio) / 100.0f);
    m_out += "<img src=\"" + EscapeMarkup(name) + "\" alt=\"\" style=\"width:" + Points(width) + "\"/>\n";
}

// The run holding the last visible character of a line, or null.
const TFmtText* LastVisibleRun(const TFmtNode& line) {
    // Walks children from the end, descending into nested nodes and passing over runs of spaces
    // only, so the hyphen is found even when blank runs follow it.
    for (auto it = line.children.rbegin(); it != line.children.rend(); ++it) {
        if (!*it) continue;
        if ((*it)->TypeCode() != kFmtText) {
            auto* node = dynamic_cast<const TFmtNode*>(it->get());
            if (const TFmtText* run = node ? LastVisibleRun(*node) : nullptr) return run;
            continue;
        }
        const auto& run = static_cast<const TFmtText&>(**it);
        if (std::any_of(run.text.begin(), run.text.end(), [](char16_t c) { return !IsSpace(c); })) return &run;
    }
    return nullptr;
}

// `text` with its last visible character, the hyphen that broke a word at
// the line's end, made a soft hyphen: the word reads whole and shows the
// hyphen only where the reader breaks it again.
std::u16string SoftenLineEndHyphen(std::u16string text) {
    // For example, "infor- " becomes "infor" followed by U+00AD, with the trailing spaces dropped.
    // Text without a trailing hyphen comes back unchanged.
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    if (n > 0 && IsHyphen(text[n - 1])) {
        text.resize(n);
        text.back() = 0xAD;
    }
    return text;
}

// `hyphenated`: the run whose line-end hyphen joins the word to the next line.
void TMarkupWriter::WriteRuns(const TFmtNode& line, const TFmtText* hyphenated) {
    // Nested nodes get the same pointer, so the comparison finds the chosen run wherever it sits
    // in the line.
    for (const TFmtDataPtr& child : line.children) {
        if (!child) continue;
        if (child->TypeCode() != kFmtText) {
            if (auto* node = dynamic_cast<const TFmtNode*>(child.get())) WriteRuns(*node, hyphenated);
            continue;
        }
        const auto& run = static_cast<const TFmtText&>(*child);
        // An empty run would give only an empty span.
        if (run.text.empty()) continue;
        std::string style;
        if (run.attr) {
            const TFmtTextAttr& a = *run.attr;
            // The font name is escaped because it sits inside the style attribute; sans-serif is
            // the fallback when the font is missing.
            if (!a.EffectiveFontName().empty())
                style += "font-family:'" + EscapeMarkup(a.EffectiveFontName()) + "',sans-serif;";
            // Only a finite, positive size is written.
            if (std::isfinite(a.size) && a.size > 0) style += "font-size:" + Points(a.size) + ";";
            if (a.style & kStyleBold) style += "font-weight:bold;";
            if (a.style & kStyleItalic) style += "font-style:italic;";
            // Underline and strike share one property: both together give "text-decoration:
            // underline line-through;".
            if (a.style & (kStyleUnderline | kStyleStrike)) {
                style += "text-decoration:";
                if (a.style & kStyleUnderline) style += " underline";
                if (a.style & kStyleStrike) style += " line-through";
                style += ";";
            }
            if (a.colorSet && m_options.runColors) style += "color:" + Hex(a.color) + ";";
        }
        if (run.brush && run.brush->enabled) style += "background-color:" + Hex(run.brush->color) + ";";
        // Only the run LastVisibleRun picked has its hyphen softened; pointer identity finds that
        // exact run.
        const std::string text = EscapeMarkup(&run == hyphenated ? SoftenLineEndHyphen(run.text) : run.text);
        std::string span = "<span style=\"" + style + "\">" + text + "</span>";
        // A link whose target LinkTarget rejects leaves the span unlinked.
        const std::string href = m_options.links && run.link ? LinkTarget(*run.link) : std::string();
        m_out += href.empty() ? span : "<a href=\"" + EscapeMarkup(href) + "\">" + span + "</a>";
    }
}

void TMarkupWriter::WriteBlock(const TFmtElemNode& block) {
    // Only element-node children count as lines, and other children of the block are not written.
    std::vector<const TFmtElemNode*> lines;
    for (const TFmtDataPtr& child : block.children)
        if (child && child->TypeCode() == kFmtElemNode) lines.push_back(static_cast<const TFmtElemNode*>(child.get()));
    // The whole paragraph takes its direction from the first line.
    const bool rtl = !lines.empty() && lines.front()->rightToLeft;
    // A block at x 90 with a content left of 72 gets "margin-left:18.0pt". Shifts under 1pt are
    // ignored, and a block left of the edge gets none.
    const float indent = std::max(0.0f, block.box.x - m_contentLeft);
    m_out += "<p";
    if (rtl) m_out += " dir=\"rtl\"";
    if (indent >= 1) m_out += " style=\"margin-left:" + Points(indent) + "\"";
    m_out += ">";
    // Lines that wrap inside a paragraph are joined so the text reflows (a
    // word broken by a hyphen made whole again); a paragraph's last line
    // ends with a break.
    for (size_t i = 0; i < lines.size(); ++i) {
        // The last line always counts as a paragraph end, so the hyphen test never looks past the
        // block.
        uint8_t end = i + 1 < lines.size() ? lines[i]->lineEnd : uint8_t{kLineEndsParagraph};
        // A line marked as ending a paragraph is still joined to the next when it ends in a
        // hyphen-broken word. Right-to-left lines are never joined this way.
        if (end == kLineEndsParagraph && i + 1 < lines.size() && !lines[i]->rightToLeft &&
            BreaksWord(*lines[i], *lines[i + 1]))
            end = kLineHyphenWraps;
        WriteRuns(*lines[i], end == kLineHyphenWraps ? LastVisibleRun(*lines[i]) : nullptr);
        if (i + 1 == lines.size()) break;
        // A plain wrap becomes a newline, which the browser shows as a space. A hyphen wrap adds
        // nothing, so the word is whole. Any other end forces a line break, and nothing follows
        // the last line.
        m_out += end == kLineWraps ? "\n" : end == kLineHyphenWraps ? "" : "<br/>\n";
    }
    m_out += "</p>\n";
}

void TMarkupWriter::WriteTable(const TFmtTable& table) {
    const int rows = static_cast<int>(table.rows.size());
    // Cells come only from merge records, so a table without any is left out, and a row that
    // starts none becomes an empty row.
    if (rows == 0 || table.merges.empty()) return;
    // A missing or disabled pen draws no border. Widths below 0.5pt are raised to it, and dash
    // styles other than dot and solid show as dashed.
    auto border = [](const TFmtPenPtr& pen, const char* side) -> std::string {
        if (!pen || !pen->enabled) return {};
        const char* dash = pen->dashStyle == kDashDot ? "dotted" : pen->dashStyle == kDashSolid ? "solid" : "dashed";
        return std::string("border-") + side + ":" + Points(std::max(0.5f, float(pen->width))) + " " + dash + " " +
               Hex(pen->color) + ";";
    };
    m_out += "<table>\n";
    for (int r = 0; r < rows; ++r) {
        std::vector<const TFmtMergeRecord*> cells;
        // A cell is written only in the row where it starts, as rowspan needs. Records whose
        // ranges run backwards are dropped.
        for (const TFmtMergeRecordPtr& m : table.merges)
            if (m && m->firstRow == r && m->lastRow >= m->firstRow && m->lastCol >= m->firstCol) cells.push_back(m.get());
        std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->firstCol < b->firstCol; });
        m_out += "<tr>";
        for (const TFmtMergeRecord* cell : cells) {
            m_out += "<td";
            // Columns 2 to 4, for example, give colspan="3".
            if (cell->lastCol > cell->firstCol) m_out += " colspan=\"" + std::to_string(cell->lastCol - cell->firstCol + 1) + "\"";
            if (cell->lastRow > cell->firstRow) m_out += " rowspan=\"" + std::to_string(cell->lastRow - cell->firstRow + 1) + "\"";
            std::string style = border(cell->left, "left") + border(cell->top, "top") + border(cell->right, "right") +
                                border(cell->bottom, "bottom");
            const TFmtRGB& bg = cell->background;
            // White is the default and writes nothing.
            if (bg.r != 255 || bg.g != 255 || bg.b != 255) style += "background-color:" + Hex(bg) + ";";
            if (!style.empty()) m_out += " style=\"" + style + "\"";
            m_out += ">";
            // The cell's content measures its indents from the cell's own left edge, and the outer
            // value comes back for the rest of the table.
            const float saved = m_contentLeft;
            if (cell->content) {
                m_contentLeft = static_cast<const TFmtShow&>(*cell->content).box.x;
                WriteNode(cell->content);
            }
            m_contentLeft = saved;
            m_out += "</td>";
        }
        m_out += "</tr>\n";
    }
    m_out += "</table>\n";
}

void TMarkupWriter::WriteNode(const TFmtDataPtr& node) {
    if (!node) return;
    const uint32_t code = node->TypeCode();
    // Tables and pictures are picked out by type code before the element-node cast below.
    if (code == kFmtTable) return WriteTable(static_cast<const TFmtTable&>(*node));
    if (ImageExtension(code)) return WriteImage(static_cast<const TFmtShow&>(*node));
    if (code == kFmtText) {
        // A run outside any line: a paragraph of its own.
        TFmtNode line;
        // A temporary line holding just this run lets WriteRuns style it like any other.
        line.children.push_back(node);
        m_out += "<p>";
        WriteRuns(line);
        m_out += "</p>\n";
        return;
    }
    if (code != kFmtElemNode && code != kFmtPage) return;  // drawn paths stay out
    // The page itself is excluded from the subElement step below because WritePage merges the
    // page's subElement as its floating layer.
    const auto& element = static_cast<const TFmtElemNode&>(*node);
    // Floating text a flow block holds reads right before the block.
    if (code != kFmtPage && element.subElement) WriteNode(element.subElement);
    switch (element.elementType) {
        case kElemColumnGroup:
            m_out += "<div class=\"columns\">\n";
            for (const TFmtDataPtr& column : element.children) {
                m_out += "<div class=\"column\">\n";
                const float saved = m_contentLeft;
                // Each column's content is indented from the column's own left edge.
                if (column) m_contentLeft = static_cast<const TFmtShow&>(*column).box.x;
                if (auto* holder = dynamic_cast<const TFmtNode*>(column.get()))
                    for (const TFmtDataPtr& child : holder->children) WriteNode(child);
                m_contentLeft = saved;
                m_out += "</div>\n";
            }
            m_out += "</div>\n";
            return;
        case kElemParagraph:
            m_out += "<p";
            if (element.rightToLeft) m_out += " dir=\"rtl\"";
            m_out += ">";
            WriteRuns(element);
            m_out += "</p>\n";
            return;
        case kElemBlock: {
            // An empty block is not a block of lines, so it falls through to the child loop and
            // writes nothing.
            bool linesOnly = !element.children.empty();
            for (const TFmtDataPtr& child : element.children) {
                const bool line = child && child->TypeCode() == kFmtElemNode &&
                                  static_cast<const TFmtElemNode&>(*child).elementType == kElemParagraph;
                linesOnly = linesOnly && line;
            }
            // Mixed children are written one by one by the loop below.
            if (linesOnly) return WriteBlock(element);
            break;
        }
        default:
            break;
    }
    for (const TFmtDataPtr& child : element.children) WriteNode(child);
}

bool TMarkupWriter::WritePage(const TFmtPage& page) {
    // The page's content box gives the first left edge.
    m_contentLeft = page.geometry.contentBox.x;
    // The floating layer (images, text boxes, tables placed on the page)
    // joins the flow where it stands on the page.
    std::vector<TFmtDataPtr> floating;
    if (auto* layer = dynamic_cast<const TFmtNode*>(page.subElement.get())) {
        for (const TFmtDataPtr& item : layer->children) {
            if (!item) continue;
            // Any other kind of layer item is left out.
            const uint32_t code = item->TypeCode();
            if (code == kFmtTable || ImageExtension(code) || code == kFmtElemNode || code == kFmtText)
                floating.push_back(item);
        }
    }
    auto top = [](const TFmtDataPtr& item) { return static_cast<const TFmtShow&>(*item).box.y; };
    // The stable sort keeps the layer's own order for items at the same height.
    std::stable_sort(floating.begin(), floating.end(), [&](auto& a, auto& b) { return top(a) < top(b); });
    m_out += "<section class=\"page\" id=\"page-" + std::to_string(m_page) + "\">\n";
    size_t next = 0;
    // Floating tops 100 and 500 among flow tops 50 and 300 come out as 50, 100, 300, 500. A
    // floating item level with a flow child goes after it, and the ones below the last child
    // follow at the end.
    for (const TFmtDataPtr& child : page.children) {
        if (!child) continue;
        while (next < floating.size() && top(floating[next]) < top(child)) WriteNode(floating[next++]);
        WriteNode(child);
    }
    while (next < floating.size()) WriteNode(floating[next++]);
    m_out += "</section>\n";
    // The page is written in full even when a picture failed; only the result shows it.
    return !m_failed;
}

}  // namespace

// The five characters are escaped, so the result fits both element text and quoted attribute
// values.
std::string EscapeMarkup(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Newline and carriage return are dropped too. Bytes of 0x80 and above, the parts of
            // multi-byte UTF-8 characters, pass unchanged.
            default:
                // Control characters other than tab have no place in markup.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

std::string EscapeMarkup(const std::u16string& text) {
    return EscapeMarkup(ToUtf8(text));
}

std::string HexColor(uint8_t r, uint8_t g, uint8_t b) {
    char text[8];
    // (255, 128, 0) gives "#ff8000": seven characters plus the terminator fill the buffer.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

const char* const kPageMarkupStyle =
    "body{margin:0;padding:16px;font-family:sans-serif}"
    "section.page{max-width:100%;margin:0 auto 24px auto;padding:24px;box-sizing:border-box}"
    "section.page+section.page{border-top:1px solid #ccc}"
    "p{margin:0 0 0.6em 0;line-height:1.25}"
    "div.columns{display:flex;gap:24px;align-items:flex-start}"
    "div.column{flex:1 1 0;min-width:0}"
    "table{border-collapse:collapse;margin:0 0 0.8em 0}"
    "td{vertical-align:top;padding:2px 4px}"
    "img{max-width:100%;height:auto;display:block;margin:0 0 0.6em 0}"
    "img.page{width:100%}";

bool WritePageMarkup(int32_t pageNumber, const TFmtPage& page, const TMarkupOptions& options, const TPictureSaver& save,
                     std::string& out) {
    // The writer lives only for this call.
    return TMarkupWriter(pageNumber, options, save, out).WritePage(page);
}

}  // namespace engine
