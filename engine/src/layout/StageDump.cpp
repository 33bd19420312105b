/*
 * Turns the layout's intermediate states into plain text. DumpRawPage writes a raw page and the
 * tables taken from it, and DumpOrderedPage writes the ordered page. DumpDocumentLayout opens a
 * PDF, extracts each page in the range and hands LayOutPage a callback that appends each stage's
 * dump under the stage's name. The file-local helpers format boxes as origin plus size to 0.1 pt,
 * turn code points into UTF-8 by way of UTF-16, and write one line per object into the shared
 * output string.
 */
#include "layout/StageDump.h"

#include <algorithm>
#include <cstdio>

#include "com/Text.h"
#include "engine/EngineInterfaces.h"
#include "layout/PageExtract.h"
#include "pdf/PdfProbe.h"
#include "pdf/PdfSource.h"

namespace engine {
namespace {

// Boxes print as origin, width and height, not as two corners: a rect from (10,20) to (110,70)
// prints "(10.0,20.0,100.0,50.0)".
std::string RectText(const TRawRect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f,%.1f,%.1f,%.1f)", r.x0, r.y0, r.Width(), r.Height());
    return buf;
}

// ToUtf8 takes UTF-16, so code points from 0x10000 up are split into a surrogate pair first:
// U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
std::string Utf8(const std::u32string& text) {
    std::u16string wide;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(c);
        }
    }
    return ToUtf8(wide);
}

void DumpRawLine(const TRawLine& line, const TRawPage& page, std::string& out) {
    std::u32string text;
    int underline = 0, strike = 0, highlight = 0;
    float size = 0;
    // The line's size is the largest character size in it, and each decoration is shown as the
    // count of characters carrying it.
    for (const TRawChar& c : line.chars) {
        text += c.c;
        size = std::max(size, c.size);
        if (c.decoration & nsVHPDF::kStyleUnderline) ++underline;
        if (c.decoration & nsVHPDF::kStyleStrike) ++strike;
        // A non-negative background index counts the character as highlighted.
        if (c.background >= 0) ++highlight;
    }
    // The font comes from the first character alone and is named only when its index lies inside
    // page.fonts.
    const int font = line.chars.empty() ? -1 : line.chars.front().font;
    char buf[96];
    std::snprintf(buf, sizeof buf, " %.1f", size);
    out += "    line " + RectText(line.box) + buf;
    if (font >= 0 && font < static_cast<int>(page.fonts.size())) out += " '" + page.fonts[font].name + "'";
    // The direction is written only when its x part drops below 0.999, so ordinary horizontal
    // lines keep short dump lines.
    if (line.dirX < 0.999f) {
        std::snprintf(buf, sizeof buf, " dir(%.2f,%.2f)", line.dirX, line.dirY);
        out += buf;
    }
    if (underline) out += " underline" + std::to_string(underline);
    if (strike) out += " strike" + std::to_string(strike);
    if (highlight) out += " highlight" + std::to_string(highlight);
    out += " \"" + Utf8(text) + "\"\n";
}

void DumpTables(const std::vector<TRuledTable>& tables, std::string& out) {
    for (const TRuledTable& t : tables) {
        char buf[64];
        // Rows and columns are the grid lines less one: ys of 5 values and xs of 4 print as "4x3".
        std::snprintf(buf, sizeof buf, " %zux%zu z%u", t.ys.size() - 1, t.xs.size() - 1, t.z);
        out += "  table " + RectText(t.Box()) + buf + "\n";
        for (const TTableRegion& g : t.regions) {
            // Each region prints its inclusive row and column range, its background as six hex
            // digits, then the text of each of its lines in quotes on the same dump line.
            std::snprintf(buf, sizeof buf, "    cell r%d-%d c%d-%d bg#%06x", g.firstRow, g.lastRow, g.firstCol,
                          g.lastCol, g.background);
            out += buf;
            for (const TRawLine& line : g.lines) {
                std::u32string text;
                for (const TRawChar& c : line.chars) text += c.c;
                out += " \"" + Utf8(text) + "\"";
            }
            out += "\n";
        }
    }
}

void DumpRuns(const TTextLine& line, const char* indent, std::string& out) {
    out += std::string(indent) + "line " + RectText(line.box) + (line.rightToLeft ? " rtl" : "");
    for (const TTextRun& run : line.runs) {
        char buf[48];
        std::snprintf(buf, sizeof buf, " [%.1f #%06x", run.size, run.rgb);
        out += buf;
        out += " \"" + ToUtf8(run.text) + "\"]";
    }
    out += "\n";
}

}  // namespace

// The output order is fixed: blocks with their lines, tables, images, paths, dropped counts, then
// notes.
std::string DumpRawPage(const TRawPage& page, const std::vector<TRuledTable>& tables) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "page %.1fx%.1f\n", page.width, page.height);
    std::string out = buf;
    for (const TRawTextBlock& block : page.blocks) {
        out += "  block " + RectText(block.box) + "\n";
        for (const TRawLine& line : block.lines) DumpRawLine(line, page, out);
    }
    DumpTables(tables, out);
    for (const TRawImage& image : page.images) {
        std::snprintf(buf, sizeof buf, " %ux%u z%u", image.pixelWidth, image.pixelHeight, image.z);
        out += "  image " + RectText(image.box) + buf + "\n";
    }
    for (const TRawPath& path : page.paths) {
        std::snprintf(buf, sizeof buf, " z%u%s%s w%.2f segs=%zu", path.z, path.stroked ? " stroke" : "",
                      path.filled ? " fill" : "", path.lineWidth, path.segments.size());
        out += "  path " + RectText(path.box) + buf + "\n";
    }
    // The dropped counts get a line only when one of them is nonzero.
    if (page.droppedPaths || page.droppedImages)
        out += "  dropped paths=" + std::to_string(page.droppedPaths) + " images=" +
               std::to_string(page.droppedImages) + "\n";
    for (const std::string& note : page.notes) out += "  note " + note + "\n";
    return out;
}

std::string DumpOrderedPage(const TOrderedPage& page) {
    std::string out;
    for (const TTextBlock& block : page.flow) {
        out += "  block " + RectText(block.box);
        if (block.group >= 0)
            out += " group" + std::to_string(block.group) + " column" + std::to_string(block.column);
        out += "\n";
        for (const TTextLine& line : block.lines) {
            // The paragraph shape is written before every line that names a valid paragraph, so
            // each line of a paragraph repeats it.
            if (line.paragraph >= 0 && static_cast<size_t>(line.paragraph) < page.paragraphs.size()) {
                const TParagraphShape& p = page.paragraphs[static_cast<size_t>(line.paragraph)];
                char buf[160];
                std::snprintf(buf, sizeof buf, "    paragraph of %zu lines align %d %.1f-%.1f first %.1f pitch %.1f",
                              p.count, p.alignment, p.left, p.right, p.firstLeft, p.pitch);
                out += buf;
                if (p.headingLevel) out += " heading" + std::to_string(p.headingLevel);
                if (p.markerLength) out += " marker" + std::to_string(p.markerLength);
                out += "\n";
            }
            DumpRuns(line, "    ", out);
        }
    }
    // Floating lines follow the flow and carry their own label in the indent.
    for (const TTextLine& line : page.floating) DumpRuns(line, "  floating ", out);
    DumpTables(page.tables, out);
    return out;
}

bool DumpDocumentLayout(const std::string& path, const std::string& password, int first, int last,
                        std::string& out, std::string& error) {
    TPdfSource source;
    // A result of zero or below is an open error code, mapped to a message below; any code not
    // listed falls to the general message.
    const int32_t pages = source.Open(path, password, password);
    if (pages <= 0) {
        error = pages == kOpenPasswordNeeded ? "the file needs a password"
                : pages == kOpenFileMissing  ? "the file does not exist or cannot be read"
                : pages == kOpenNotPdf       ? "the file is not a PDF"
                : pages == kOpenDamaged      ? "the file is damaged"
                                             : "the file cannot be opened";
        return false;
    }
    // Clamping to the document: first 0 and last 99 on a 12-page file dump pages 1 to 12; when
    // first ends above last, nothing is dumped and the call still returns true.
    first = std::max(first, 1);
    last = std::min(last, pages);
    std::vector<TOutlineEntry> outline;
    // The outline is read once and its titles are added to each page after extraction.
    ReadOutline(source, outline);
    for (int p = first; p <= last; ++p) {
        out += "== page " + std::to_string(p) + "\n";
        TRawPage raw;
        std::string readError;
        bool read = false;
        {
            // The note scope is bound to raw.notes and ends with the braces, before layout runs.
            TPdfSource::TNoteScope scope(source, raw.notes);
            // ExtractPage takes a 0-based index, hence p - 1.
            read = ExtractPage(source.Context(), source.Document(), p - 1, nullptr, raw, readError);
        }
        if (!read) {
            // An unreadable page writes its reason and the loop moves on; the function still
            // returns true.
            out += "not read: " + readError + "\n";
            continue;
        }
        AddOutlineTitles(outline, p, raw);
        // Each stage's dump goes under a "-- stage" header, in the order LayOutPage calls back.
        LayOutPage(raw, TLayoutSettings{}, [&out](const char* stage, const std::string& dump) {
            out += "-- " + std::string(stage) + "\n" + dump;
        });
    }
    return true;
}

}  // namespace engine
