/*
 * Turns an extracted raw page into the page model. LayOutPage runs the raw-page stages in a fixed
 * order, calling the observer after each one, and then orders, settles and paragraphs the text.
 * OrderPage groups characters into styled runs with GroupLine. It sends rotated lines and lines
 * over pictures to the floating list and passes the rest to ArrangeLines. BuildPage makes the
 * element tree: flow blocks, nested in column groups and columns, with floating lines either hung
 * on a block or put in a page layer alongside images, paths and tables. PageText and DumpPage read
 * that tree back as plain text and as a debug listing.
 */
#include "layout/PageBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "com/Text.h"
#include "layout/Decorations.h"
#include "layout/FlowSettle.h"
#include "layout/FontSubstitute.h"
#include "layout/LineArrange.h"
#include "layout/StageDump.h"

namespace engine {

using namespace nsVHPDF;

namespace {

// The link is the first one in page order whose box contains the centre of the character box; -1
// means none.
int LinkAt(const TRawPage& page, const TRawRect& box) {
    float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    for (size_t i = 0; i < page.links.size(); ++i) {
        const TRawRect& r = page.links[i].box;
        if (cx >= r.x0 && cx <= r.x1 && cy >= r.y0 && cy <= r.y1) return static_cast<int>(i);
    }
    return -1;
}

// Converts points to twentieths, rounding: 12.34 gives 247.
int32_t Twentieths(float v) { return static_cast<int32_t>(std::lround(v * 20)); }

float Overlap(const TRawRect& a, const TRawRect& b) {
    float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    // Boxes that only touch or do not meet give 0.
    return w > 0 && h > 0 ? w * h : 0;
}

// A line counts as figure text when a single picture covers at least figureTextCover of the line's
// own area; a line with no area never does.
bool IsFigureText(const TTextLine& line, const TRawPage& page, const TLayoutSettings& settings) {
    float area = line.box.Width() * line.box.Height();
    if (area <= 0) return false;
    for (const TRawImage& img : page.images)
        if (Overlap(line.box, img.box) >= settings.figureTextCover * area) return true;
    return false;
}

TFmtBox ToBox(const TRawRect& r, uint32_t z = 0) {
    TFmtBox b;
    b.x = r.x0, b.y = r.y0, b.width = r.Width(), b.height = r.Height();
    b.zorder = z;
    return b;
}

// Unpacks 0xRRGGBB; each cast keeps the low byte, so 0x336699 gives 0x33, 0x66, 0x99.
TFmtRGB ToColor(uint32_t rgb) {
    return TFmtRGB{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

TFmtLinkAttrPtr MakeLink(const TRawLink& raw) {
    TFmtLinkAttrPtr link(new TFmtLinkAttr);
    // A positive target page becomes a bookmark named by its decimal number; every other link is
    // classed by its URI.
    if (raw.targetPage > 0) {
        link->target = ToUtf16(std::to_string(raw.targetPage));
        link->linkType = kLinkBookmark;
        return link;
    }
    link->target = ToUtf16(raw.uri);
    std::string lower;
    // Only the first eight characters are lowercased, which covers both the "mailto:" and "file:"
    // prefixes; a URI with no colon at all counts as a file.
    for (char c : raw.uri.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("mailto:", 0) == 0)
        link->linkType = kLinkMail;
    else if (lower.rfind("file:", 0) == 0 || raw.uri.find(':') == std::string::npos)
        link->linkType = kLinkFile;
    else
        link->linkType = kLinkWeb;
    return link;
}

TFmtDataPtr MakeText(const TTextRun& run, const TTextLine& line, const TRawPage& page) {
    auto* text = new TFmtText;
    TFmtDataPtr holder(text);
    text->box = ToBox(run.box, line.z);
    // A line direction other than (1,0) is written into the box as a rotation matrix.
    if (line.dirX != 1 || line.dirY != 0) {
        text->box.m[0][0] = line.dirX, text->box.m[0][1] = line.dirY;
        text->box.m[1][0] = -line.dirY, text->box.m[1][1] = line.dirX;
    }
    TFmtTextAttrPtr attr(new TFmtTextAttr);
    attr->fontName = ToUtf16(run.family);
    attr->altFontName = ToUtf16(SubstituteFamily(run.family, run.serif, run.monospaced, run.text));
    attr->size = run.size;
    attr->style = run.style;
    attr->colorSet = 1;
    attr->color = ToColor(run.rgb);
    attr->rightToLeft = run.rightToLeft ? 1 : 0;
    text->attr = attr;
    text->text = run.text;
    text->positionsX = run.charLeft;
    text->positionsY = run.charTop;
    // run.link is the page link index that LinkAt chose.
    if (run.link >= 0) text->link = MakeLink(page.links[static_cast<size_t>(run.link)]);
    // A negative background means the run has no highlight.
    if (run.background >= 0) {
        text->brush = TFmtBrushPtr(new TFmtBrush);
        text->brush->enabled = 1;
        text->brush->color = ToColor(static_cast<uint32_t>(run.background));
    }
    return holder;
}

// The paragraph a line starts, as the model carries it.
TFmtParaFormatPtr MakeParaFormat(const TParagraphShape& shape) {
    TFmtParaFormatPtr format(new TFmtParaFormat);
    format->alignment = shape.alignment;
    format->left = shape.left, format->right = shape.right, format->firstLeft = shape.firstLeft;
    format->pitch = shape.pitch;
    format->lineCount = static_cast<int32_t>(shape.count);
    format->headingLevel = shape.headingLevel;
    format->markerLength = shape.markerLength;
    return format;
}

// Flow lines pass the ordered page's paragraph shapes and get a format and line end. Floating and
// table lines pass none, so their lineEnd is left unset.
TFmtDataPtr MakeParagraph(const TTextLine& line, const TRawPage& page,
                          const std::vector<TParagraphShape>* paragraphs = nullptr) {
    auto* para = new TFmtElemNode;
    TFmtDataPtr holder(para);
    para->elementType = kElemParagraph;
    if (paragraphs && line.paragraph >= 0 && static_cast<size_t>(line.paragraph) < paragraphs->size())
        para->paraFormat = MakeParaFormat((*paragraphs)[static_cast<size_t>(line.paragraph)]);
    if (paragraphs) para->lineEnd = line.lineEnd;
    para->rightToLeft = line.rightToLeft ? 1 : 0;
    para->box = ToBox(line.box, line.z);
    for (const TTextRun& run : line.runs) para->children.push_back(MakeText(run, line, page));
    return holder;
}

TFmtDataPtr MakeImage(const TRawImage& raw) {
    auto* img = new TFmtJpeg;
    TFmtDataPtr holder(img);
    img->box = ToBox(raw.box, raw.z);
    img->pixelWidth = raw.pixelWidth;
    img->pixelHeight = raw.pixelHeight;
    img->data = raw.jpeg;
    return holder;
}

TFmtDataPtr MakePath(const TRawPath& raw, const TLayoutSettings& settings) {
    // A closed path becomes a polygon and an open one a polyline.
    TFmtPath* path = raw.closed ? static_cast<TFmtPath*>(new TFmtPolygon) : new TFmtPolyline;
    TFmtDataPtr holder(path);
    TRawRect box = raw.box;
    // Thin boxes are widened to minPathExtent; a horizontal rule of height 0 gets height
    // minPathExtent.
    if (box.Width() < settings.minPathExtent) box.x1 = box.x0 + settings.minPathExtent;
    if (box.Height() < settings.minPathExtent) box.y1 = box.y0 + settings.minPathExtent;
    path->box = ToBox(box, raw.z);
    path->style.pen.enabled = raw.stroked ? 1 : 0;
    // Path pens are at least 1 wide, while table pens (MakePen) may be 0.
    path->style.pen.width = static_cast<uint32_t>(std::max(1L, std::lround(raw.lineWidth)));
    path->style.pen.dashStyle = raw.dashed ? kDashDash : kDashSolid;
    path->style.pen.color = ToColor(raw.strokeRgb);
    path->style.brush.enabled = raw.filled ? 1 : 0;
    path->style.brush.color = ToColor(raw.fillRgb);
    for (const TRawSegment& s : raw.segments) {
        if (s.curve) {
            auto* c = new TFmtCurveTo;
            // p[0..1] is the start, p[2..5] the two control points and p[6..7] the end; a straight
            // segment uses only the start and the end.
            c->x0 = s.p[0], c->y0 = s.p[1], c->cx1 = s.p[2], c->cy1 = s.p[3];
            c->cx2 = s.p[4], c->cy2 = s.p[5], c->x1 = s.p[6], c->y1 = s.p[7];
            path->segments.emplace_back(c);
        } else {
            auto* l = new TFmtLineTo;
            l->x0 = s.p[0], l->y0 = s.p[1], l->x1 = s.p[6], l->y1 = s.p[7];
            path->segments.emplace_back(l);
        }
    }
    return holder;
}

TFmtPenPtr MakePen(const TTablePen& pen) {
    // An absent border side becomes an empty pointer.
    if (!pen.present) return {};
    TFmtPenPtr p(new TFmtPen);
    p->enabled = 1;
    p->width = static_cast<uint32_t>(std::max(0L, std::lround(pen.width)));
    p->dashStyle = pen.dashed ? kDashDash : kDashSolid;
    p->color = ToColor(pen.rgb);
    return p;
}

// A ruled table as the page model's table: the grid's cells, and one merge
// record per region holding a block of its lines.
TFmtDataPtr MakeTable(const TRuledTable& t, const TRawPage& raw, const std::vector<TFontFace>& faces,
                      const TLayoutSettings& settings) {
    auto* table = new TFmtTable;
    TFmtDataPtr holder(table);
    table->box = ToBox(t.Box(), t.z);
    table->pagePlaced = 1;
    // xs and ys are the grid's boundaries, so n boundaries give n-1 cells: 3 ys and 4 xs make 2
    // rows of 3 cells.
    for (size_t r = 0; r + 1 < t.ys.size(); ++r) {
        std::vector<TFmtDataPtr> row;
        for (size_t c = 0; c + 1 < t.xs.size(); ++c) {
            auto* cell = new TFmtShow;
            cell->box = ToBox(TRawRect{t.xs[c], t.ys[r], t.xs[c + 1], t.ys[r + 1]});
            row.emplace_back(cell);
        }
        table->rows.push_back(std::move(row));
    }
    for (const TTableRegion& g : t.regions) {
        TFmtMergeRecordPtr merge(new TFmtMergeRecord);
        merge->firstRow = g.firstRow, merge->lastRow = g.lastRow;
        merge->firstCol = g.firstCol, merge->lastCol = g.lastCol;
        merge->background = ToColor(g.background);
        merge->left = MakePen(g.left), merge->top = MakePen(g.top);
        merge->right = MakePen(g.right), merge->bottom = MakePen(g.bottom);
        auto* content = new TFmtElemNode;
        merge->content = TFmtDataPtr(content);
        content->elementType = kElemBlock;
        // A region covers rows firstRow..lastRow, so its far edges are the boundaries at lastCol+1
        // and lastRow+1.
        TRawRect box{t.xs[static_cast<size_t>(g.firstCol)], t.ys[static_cast<size_t>(g.firstRow)],
                     t.xs[static_cast<size_t>(g.lastCol) + 1], t.ys[static_cast<size_t>(g.lastRow) + 1]};
        content->box = ToBox(box);
        for (const TRawLine& rawLine : g.lines) {
            // Region lines are grouped like page lines, and a line that yields no runs is dropped.
            TTextLine line = GroupLine(rawLine, raw, faces, settings);
            if (!line.runs.empty()) content->children.push_back(MakeParagraph(line, raw));
        }
        table->merges.push_back(merge);
    }
    return holder;
}

// Declared ahead because table and paragraph text recurse through it.
void AppendElementText(const TFmtData* node, std::u16string& out);

// Concatenates the paragraph's text children and ends each paragraph with a newline.
void AppendParagraphText(const TFmtElemNode& para, std::u16string& out) {
    for (const TFmtDataPtr& child : para.children)
        if (child && child->TypeCode() == kFmtText) out += static_cast<const TFmtText*>(child.get())->text;
    out += u'\n';
}

void AppendElementText(const TFmtData* node, std::u16string& out) {
    // A table contributes only its merge contents, in merge order.
    if (node && node->TypeCode() == kFmtTable) {
        for (const TFmtMergeRecordPtr& m : static_cast<const TFmtTable*>(node)->merges)
            if (m) AppendElementText(m->content.get(), out);
        return;
    }
    // Page nodes are read as element nodes here too, and any other node type contributes nothing.
    if (!node || (node->TypeCode() != kFmtElemNode && node->TypeCode() != kFmtPage)) return;
    const auto* elem = static_cast<const TFmtElemNode*>(node);
    if (elem->elementType == kElemParagraph) {
        AppendParagraphText(*elem, out);
        return;
    }
    for (const TFmtDataPtr& child : elem->children) AppendElementText(child.get(), out);
}

std::string BoxText(const TFmtBox& b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f,%.1f,%.1f,%.1f)", b.x, b.y, b.width, b.height);
    return buf;
}

void DumpNode(const TFmtData* node, int depth, std::string& out) {
    if (!node) return;
    // Each depth level indents by two spaces.
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    char buf[160];
    switch (node->TypeCode()) {
        case kFmtPage:
        case kFmtElemNode: {
            const auto* e = static_cast<const TFmtElemNode*>(node);
            const char* kind = e->elementType == kElemBlock          ? "block"
                               : e->elementType == kElemParagraph   ? "para"
                               : e->elementType == kElemColumnGroup ? "columns"
                               : e->elementType == kElemColumn      ? "column"
                                                                    : "group";
            out += pad + kind + " " + BoxText(e->box) + (e->rightToLeft ? " rtl" : "");
            if (const TFmtParaFormat* f = e->paraFormat.get()) {
                static const char* const kAlign[] = {"left", "center", "right", "justify"};
                std::snprintf(buf, sizeof buf, " [%d lines %s %.1f-%.1f first %.1f pitch %.1f", f->lineCount,
                              kAlign[std::clamp(f->alignment, 0, 3)], f->left, f->right, f->firstLeft, f->pitch);
                out += buf;
                if (f->headingLevel) out += " heading" + std::to_string(f->headingLevel);
                if (f->markerLength) out += " marker" + std::to_string(f->markerLength);
                out += "]";
            }
            // Only paragraphs that do not end their paragraph are marked, hyphen wraps as
            // "wraps-".
            if (e->elementType == kElemParagraph && e->lineEnd != kLineEndsParagraph)
                out += e->lineEnd == kLineHyphenWraps ? " wraps-" : " wraps";
            out += "\n";
            // A block's floating sub-element is listed under a "float" line, two levels deeper.
            if (e->subElement) {
                out += pad + "  float\n";
                DumpNode(e->subElement.get(), depth + 2, out);
            }
            for (const TFmtDataPtr& c : e->children) DumpNode(c.get(), depth + 1, out);
            break;
        }
        case kFmtText: {
            const auto* t = static_cast<const TFmtText*>(node);
            std::snprintf(buf, sizeof buf, " %.1f %s%s #%02x%02x%02x", t->attr ? t->attr->size : 0.0f,
                          t->attr && (t->attr->style & kStyleBold) ? "b" : "-",
                          t->attr && (t->attr->style & kStyleItalic) ? "i" : "-", t->attr ? t->attr->color.r : 0,
                          t->attr ? t->attr->color.g : 0, t->attr ? t->attr->color.b : 0);
            out += pad + "text " + BoxText(t->box) + " '" + (t->attr ? ToUtf8(t->attr->fontName) : "") + "'" + buf;
            if (t->attr && (t->attr->style & kStyleUnderline)) out += " underline";
            if (t->attr && (t->attr->style & kStyleStrike)) out += " strike";
            if (t->attr && t->attr->rightToLeft) out += " rtl";
            if (t->brush && t->brush->enabled) {
                std::snprintf(buf, sizeof buf, " highlight#%02x%02x%02x", t->brush->color.r, t->brush->color.g,
                              t->brush->color.b);
                out += buf;
            }
            if (t->link) out += " link" + std::to_string(t->link->linkType) + "=" + ToUtf8(t->link->target);
            out += " \"" + ToUtf8(t->text) + "\"\n";
            break;
        }
        case kFmtJpeg: {
            const auto* j = static_cast<const TFmtJpeg*>(node);
            std::snprintf(buf, sizeof buf, " %ux%u z%u", j->pixelWidth, j->pixelHeight, j->box.zorder);
            out += pad + "jpeg " + BoxText(j->box) + buf + "\n";
            break;
        }
        case kFmtPolyline:
        case kFmtPolygon: {
            const auto* p = static_cast<const TFmtPath*>(node);
            std::snprintf(buf, sizeof buf, " z%u pen%d brush%d segs=%zu", p->box.zorder, p->style.pen.enabled,
                          p->style.brush.enabled, p->segments.size());
            out += pad + (node->TypeCode() == kFmtPolygon ? "polygon " : "polyline ") + BoxText(p->box) + buf + "\n";
            break;
        }
        case kFmtTable: {
            const auto* t = static_cast<const TFmtTable*>(node);
            // The column count is read from the first row.
            std::snprintf(buf, sizeof buf, " %zux%zu%s z%u", t->rows.size(), t->rows.empty() ? 0 : t->rows[0].size(),
                          t->pagePlaced ? " page-placed" : "", t->box.zorder);
            out += pad + "table " + BoxText(t->box) + buf + "\n";
            auto pen = [](const TFmtPenPtr& p) {
                return p ? std::to_string(p->width) + (p->dashStyle == kDashSolid ? "" : "d") : std::string("-");
            };
            for (const TFmtMergeRecordPtr& m : t->merges) {
                if (!m) continue;
                std::snprintf(buf, sizeof buf, "cell r%d-%d c%d-%d bg#%02x%02x%02x pens l%s t%s r%s b%s", m->firstRow,
                              m->lastRow, m->firstCol, m->lastCol, m->background.r, m->background.g, m->background.b,
                              pen(m->left).c_str(), pen(m->top).c_str(), pen(m->right).c_str(),
                              pen(m->bottom).c_str());
                out += pad + "  " + buf + "\n";
                if (m->content) {
                    // Cell content is listed at depth+2 and skips the content block's own line.
                    for (const TFmtDataPtr& c : static_cast<const TFmtElemNode*>(m->content.get())->children)
                        DumpNode(c.get(), depth + 2, out);
                }
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Consecutive characters share a run while family, style, colour, link and background match and
// the size stays within sizeTolerance. Each character appends its code to the run's UTF-16 text
// and its left and top, in twentieths, to the position lists. A run's box is the union of its
// characters' boxes.
TTextLine GroupLine(const TRawLine& raw, const TRawPage& page, const std::vector<TFontFace>& faces,
                    const TLayoutSettings& settings) {
    TTextLine line;
    line.box = raw.box;
    // Without known baselines the box bottom stands in for the baseline; otherwise the median
    // origin is used, so origins {700, 700, 703} give 700.
    line.baseline = raw.box.y1;
    std::vector<float> baselines;
    for (const TRawChar& c : raw.chars)
        if (c.baselineKnown && c.c != U' ') baselines.push_back(c.originY);
    if (!baselines.empty()) {
        // The line's own baseline: the one most of its characters sit on.
        std::nth_element(baselines.begin(), baselines.begin() + static_cast<long>(baselines.size() / 2), baselines.end());
        line.baseline = baselines[baselines.size() / 2];
    }
    line.dirX = raw.dirX, line.dirY = raw.dirY;
    // Near-horizontal lines are snapped to (1,0), so OrderPage treats them as flowing rather than
    // rotated.
    if (std::fabs(line.dirY) <= settings.rotatedLineSine && line.dirX > 0) line.dirX = 1, line.dirY = 0;
    static const TFontFace kNoFace;
    for (const TRawChar& c : raw.chars) {
        // A font index outside the face list falls back to an empty face.
        const TFontFace& face = c.font >= 0 && static_cast<size_t>(c.font) < faces.size() ? faces[c.font] : kNoFace;
        const TRawFont* font = c.font >= 0 ? &page.fonts[static_cast<size_t>(c.font)] : nullptr;
        int32_t style = 0;
        if (face.bold || (font && font->bold)) style |= kStyleBold;
        if (face.italic || (font && font->italic)) style |= kStyleItalic;
        style |= c.decoration;
        int link = LinkAt(page, c.box);
        bool same = !line.runs.empty();
        if (same) {
            const TTextRun& r = line.runs.back();
            same = r.family == face.family && r.style == style && r.rgb == c.rgb && r.link == link &&
                   r.background == c.background && std::fabs(r.size - c.size) <= settings.sizeTolerance;
        }
        if (!same) {
            TTextRun run;
            run.family = face.family;
            run.serif = font && font->serif;
            run.monospaced = font && font->monospaced;
            run.style = style;
            run.rgb = c.rgb;
            run.size = c.size;
            run.link = link;
            run.background = c.background;
            run.box = c.box;
            line.runs.push_back(std::move(run));
        }
        TTextRun& r = line.runs.back();
        r.box.Unite(c.box);
        AppendUtf16(r.text, c.c);
        r.charLeft.push_back(Twentieths(c.box.x0));
        r.charTop.push_back(Twentieths(c.box.y0));
    }
    // A line is right-to-left only when the setting is on and its characters are; then each run
    // containing a right-to-left character is flagged too.
    line.rightToLeft = settings.rightToLeft.enabled && IsRightToLeft(raw.chars);
    if (line.rightToLeft)
        for (TTextRun& r : line.runs)
            r.rightToLeft = std::any_of(r.text.begin(), r.text.end(),
                                        [](char16_t c) { return BidiClassOf(c) == TBidiClass::kRight; });
    return line;
}

TOrderedPage OrderPage(TRawPage& page, const TLayoutSettings& settings) {
    std::vector<TFontFace> faces;
    faces.reserve(page.fonts.size());
    // Faces are built in font order, so a character's font index also selects its face.
    for (const TRawFont& f : page.fonts) faces.push_back(CleanFontName(f.name));

    TOrderedPage ordered;
    std::vector<TSourceLine> flowing;
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        for (const TRawLine& rawLine : page.blocks[b].lines) {
            TTextLine line = GroupLine(rawLine, page, faces, settings);
            // Lines with no characters vanish here.
            if (line.runs.empty()) continue;
            bool rotated = line.dirX != 1 || line.dirY != 0;
            // Rotated lines and lines lying mostly over a picture float, each taking the next z
            // from the page's shared counter.
            if (rotated || IsFigureText(line, page, settings)) {
                line.z = page.nextZ++;
                ordered.floating.push_back(std::move(line));
                continue;
            }
            // The source block index lets ArrangeLines tell lines of different blocks apart.
            flowing.push_back({std::move(line), static_cast<int>(b)});
        }
    }
    ordered.flow = ArrangeLines(std::move(flowing), page.width, settings);
    return ordered;
}

TSmartPtr<TFmtPage> BuildPage(const TRawPage& raw, const TOrderedPage& ordered, const TLayoutSettings& settings) {
    TSmartPtr<TFmtPage> page = EmptyPage(raw.width, raw.height);
    // A column page starts its flow at the top margin.
    page->elementType = kElemColumn;
    TRawRect content{0, 0, 0, 0};
    // Blocks of one column group go into column elements of a group element.
    TFmtElemNode* group = nullptr;
    TFmtElemNode* column = nullptr;
    int groupIndex = -1, columnIndex = -1;
    TRawRect groupBox{0, 0, 0, 0}, columnBox{0, 0, 0, 0};
    // held collects the floating lines anchored to each flow block.
    std::vector<std::vector<const TTextLine*>> held(ordered.flow.size());
    std::vector<const TTextLine*> layerLines;
    for (const TTextLine& line : ordered.floating) {
        if (!settings.anchorFloatingText || ordered.flow.empty()) {
            layerLines.push_back(&line);
            continue;
        }
        // A floating line goes to the first block whose top is at or below its own, else to the
        // last: with block tops 100, 300 and 500, a line at 250 goes to the second block and one
        // at 600 to the third.
        size_t at = 0;
        while (at + 1 < ordered.flow.size() && ordered.flow[at].box.y0 < line.box.y0) ++at;
        held[at].push_back(&line);
    }
    for (size_t b = 0; b < ordered.flow.size(); ++b) {
        const TTextBlock& block = ordered.flow[b];
        auto* elem = new TFmtElemNode;
        TFmtDataPtr holder(elem);
        elem->elementType = kElemBlock;
        elem->box = ToBox(block.box);
        for (const TTextLine& line : block.lines) elem->children.push_back(MakeParagraph(line, raw, &ordered.paragraphs));
        if (!held[b].empty()) {
            auto* floating = new TFmtElemNode;
            elem->subElement = TFmtDataPtr(floating);
            // The holder of anchored lines spans the whole page, since those lines keep their page
            // coordinates.
            floating->box = ToBox(TRawRect{0, 0, raw.width, raw.height});
            for (const TTextLine* line : held[b]) {
                floating->children.push_back(MakeParagraph(*line, raw));
                // content gathers every placed item's box for the page geometry.
                content.Unite(line->box);
            }
        }
        content.Unite(block.box);
        // An ungrouped block goes straight onto the page and closes any open group, so a later
        // grouped block starts a new group element.
        if (block.group < 0) {
            group = column = nullptr;
            groupIndex = -1;
            page->children.push_back(holder);
            continue;
        }
        // A group or column element opens whenever the index changes, so a group index that
        // returns after an interruption gets a fresh element.
        if (!group || block.group != groupIndex) {
            group = new TFmtElemNode;
            group->elementType = kElemColumnGroup;
            page->children.emplace_back(group);
            groupIndex = block.group, columnIndex = -1;
            groupBox = TRawRect{0, 0, 0, 0};
            column = nullptr;
        }
        if (!column || block.column != columnIndex) {
            column = new TFmtElemNode;
            column->elementType = kElemColumn;
            group->children.emplace_back(column);
            columnIndex = block.column;
            columnBox = TRawRect{0, 0, 0, 0};
        }
        column->children.push_back(holder);
        columnBox.Unite(block.box);
        groupBox.Unite(block.box);
        // Boxes are refreshed after every block, ending as the union of the member blocks.
        column->box = ToBox(columnBox);
        group->box = ToBox(groupBox);
    }

    // The page layer takes the images, paths, unanchored floating lines and tables.
    auto* layer = new TFmtElemNode;
    TFmtDataPtr layerHolder(layer);
    for (const TRawImage& img : raw.images) {
        layer->children.push_back(MakeImage(img));
        content.Unite(img.box);
    }
    for (const TRawPath& path : raw.paths) {
        layer->children.push_back(MakePath(path, settings));
        content.Unite(path.box);
    }
    for (const TTextLine* line : layerLines) {
        layer->children.push_back(MakeParagraph(*line, raw));
        content.Unite(line->box);
    }
    if (!ordered.tables.empty()) {
        // Faces are rebuilt here because the list OrderPage built is not kept.
        std::vector<TFontFace> faces;
        for (const TRawFont& f : raw.fonts) faces.push_back(CleanFontName(f.name));
        for (const TRuledTable& t : ordered.tables) {
            layer->children.push_back(MakeTable(t, raw, faces, settings));
            content.Unite(t.Box());
        }
    }
    if (!layer->children.empty()) {
        layer->box = page->box;
        page->subElement = layerHolder;
        // A producer lays the floating layer out while it walks the flow; a
        // page of pictures only gets one empty block so that walk happens.
        if (page->children.empty()) {
            auto* anchor = new TFmtElemNode;
            anchor->elementType = kElemBlock;
            anchor->box = ToBox(TRawRect{0, 0, 0, 0});
            page->children.emplace_back(anchor);
        }
    }

    TRawRect pageRect{0, 0, raw.width, raw.height};
    // The content box is clamped to the page, and an empty result falls back to the whole page.
    content.x0 = std::clamp(content.x0, 0.0f, raw.width), content.x1 = std::clamp(content.x1, 0.0f, raw.width);
    content.y0 = std::clamp(content.y0, 0.0f, raw.height), content.y1 = std::clamp(content.y1, 0.0f, raw.height);
    if (content.Empty()) content = pageRect;
    TFmtPageGeometry& g = page->geometry;
    g.contentBox = ToBox(content);
    // Margins are the distances from the content box to the page edges: width 612 with content
    // from 72 to 540 gives left 72 and right 72.
    g.left = content.x0, g.top = content.y0;
    g.right = raw.width - content.x1, g.bottom = raw.height - content.y1;
    return page;
}

TSmartPtr<TFmtPage> LayOutPage(TRawPage& raw, const TLayoutSettings& settings, const TStageObserver& observer) {
    std::vector<TRuledTable> tables;
    // tables is captured by reference, so each raw dump after the tables stage includes the tables
    // taken by then.
    auto rawStage = [&](const char* stage) {
        if (observer) observer(stage, DumpRawPage(raw, tables));
    };
    rawStage("extract");
    FitOversizePage(raw, settings.pageScale);
    rawStage("scale");
    ApplyLineGeometry(raw, settings.lineGeometry);
    rawStage("line-geometry");
    KeepLinesOnPage(raw, settings.lineGeometry);
    rawStage("keep-on-page");
    ApplyRightToLeft(raw, settings.rightToLeft);
    rawStage("right-to-left");
    tables = TakeRuledTables(raw, settings.ruledTables);
    for (TRuledTable& t : TakeAlignedTables(raw, settings.ruledTables, settings.alignedTables))
        tables.push_back(std::move(t));
    rawStage("tables");
    ApplyDecorations(raw, settings.decorations);
    // Paths past maxShapes are cut off and counted; 1200 paths with a limit of 1000 add 200 to
    // droppedPaths.
    if (raw.paths.size() > settings.maxShapes) {
        raw.droppedPaths += static_cast<uint32_t>(raw.paths.size() - settings.maxShapes);
        raw.paths.resize(settings.maxShapes);
    }
    rawStage("decorations");
    TOrderedPage ordered = OrderPage(raw, settings);
    // Tables join the ordered page only after ordering, so OrderPage never sees them.
    ordered.tables = std::move(tables);
    if (observer) observer("order", DumpOrderedPage(ordered));
    // SettleFlow receives the page's z counter to continue numbering from it.
    SettleFlow(ordered, raw.nextZ, TFlowSettleSettings{settings.flowSettle, settings.flowTolerance});
    if (observer) observer("settle", DumpOrderedPage(ordered));
    FindParagraphs(ordered, raw.outline, settings.paragraphs);
    if (observer) observer("paragraphs", DumpOrderedPage(ordered));
    TSmartPtr<TFmtPage> page = BuildPage(raw, ordered, settings);
    if (observer) observer("model", DumpPage(*page));
    return page;
}

// The content box equals the page box until BuildPage sets it.
TSmartPtr<TFmtPage> EmptyPage(float width, float height) {
    TSmartPtr<TFmtPage> page(new TFmtPage);
    TFmtBox box;
    box.width = width, box.height = height;
    page->box = box;
    page->geometry.pageBox = box;
    page->geometry.contentBox = box;
    return page;
}

namespace {

// Floating text held by the flow's blocks, in flow order.
void AppendHeldText(const TFmtData* node, std::u16string& out) {
    // Walks through groups and columns down to blocks and emits only the text of each block's
    // anchored floating lines.
    if (!node || (node->TypeCode() != kFmtElemNode && node->TypeCode() != kFmtPage)) return;
    const auto* elem = static_cast<const TFmtElemNode*>(node);
    if (elem->elementType == kElemParagraph) return;
    if (elem->elementType == kElemBlock) {
        if (elem->subElement) AppendElementText(elem->subElement.get(), out);
        return;
    }
    for (const TFmtDataPtr& child : elem->children) AppendHeldText(child.get(), out);
}

}  // namespace

// Flow text comes first, then the anchored floating text in flow order, then the page layer, so
// anchored lines follow all flow text rather than sitting among it.
std::u16string PageText(const TFmtPage& page) {
    std::u16string out;
    for (const TFmtDataPtr& child : page.children) AppendElementText(child.get(), out);
    for (const TFmtDataPtr& child : page.children) AppendHeldText(child.get(), out);
    if (page.subElement) AppendElementText(page.subElement.get(), out);
    return out;
}

std::string DumpPage(const TFmtPage& page) {
    // The page layer is listed before the flow.
    std::string out = "page " + BoxText(page.geometry.pageBox) + " content " + BoxText(page.geometry.contentBox) + "\n";
    if (page.subElement) {
        out += "  float\n";
        DumpNode(page.subElement.get(), 2, out);
    }
    for (const TFmtDataPtr& c : page.children) DumpNode(c.get(), 1, out);
    return out;
}

}  // namespace engine
