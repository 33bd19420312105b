/*
 * Builds random page models from fuzz input with one TDecoder that reads every choice from a
 * FuzzedDataProvider. Page() draws the geometry and the top-level objects; Object() picks a kind
 * and recurses through Element(), Table(), Piece(), Image() and Path(), carrying a depth so that
 * from kMaxDepth on only text pieces are made. Two things bound the work: m_objects, raised by
 * each Object() call and tested with the remaining bytes in Room(), and the input itself, since
 * once it is used up the provider returns the low end of each range. DecodePages() asks for pages
 * until it has three or the input is exhausted.
 */
#include "PageModelDecoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace fuzz {

using namespace nsVHPDF;

namespace {

// Bounds that keep one input within the time budget.
constexpr int kMaxDepth = 6;
// Shared by all pages of one input, since m_objects lives in the single decoder and is never
// reset.
constexpr int kMaxObjects = 300;
constexpr size_t kMaxText = 64;
constexpr size_t kMaxImageBytes = 4096;

class TDecoder {
public:
    TDecoder(const uint8_t* data, size_t size) : m_in(data, size) {}

    TSmartPtr<TFmtPage> Page() {
        TSmartPtr<TFmtPage> page(new TFmtPage);
        const float width = m_in.ConsumeBool() ? 612 : Coordinate(0, 5000);
        const float height = m_in.ConsumeBool() ? 792 : Coordinate(0, 5000);
        page->geometry.pageBox = Rect(0, 0, width, height);
        // One inset serves all four margins, so an inset over half a side gives a negative content
        // size: width 100 with inset 60 yields a content width of 100 - 120 = -20.
        const float inset = Coordinate(-10, 200);
        page->geometry.contentBox = Rect(inset, inset, width - 2 * inset, height - 2 * inset);
        page->geometry.left = page->geometry.top = page->geometry.right = page->geometry.bottom = inset;
        page->box = page->geometry.pageBox;
        const int count = m_in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < count && Room(); ++i) page->children.push_back(Object(0));
        if (m_in.ConsumeBool() && Room()) page->subElement = Object(1);
        return page;
    }

    bool Exhausted() { return m_in.remaining_bytes() == 0; }

private:
    // Checked before each child is added in Page, Element and the merge loop of Table, so a count
    // drawn earlier is only an upper bound on the children made.
    bool Room() { return m_objects < kMaxObjects && m_in.remaining_bytes() > 0; }

    float Coordinate(float low, float high) { return m_in.ConsumeFloatingPointInRange(low, high); }

    TFmtBox Rect(float x, float y, float w, float h) {
        TFmtBox b;
        b.x = x, b.y = y, b.width = w, b.height = h;
        return b;
    }

    TFmtBox AnyBox() {
        // Width and height may be negative down to -10; the matrix entries are set only when the
        // bool is true, and otherwise they keep TFmtBox's defaults.
        TFmtBox b = Rect(Coordinate(-100, 2000), Coordinate(-100, 2000), Coordinate(-10, 1500), Coordinate(-10, 1500));
        b.zorder = m_in.ConsumeIntegralInRange<uint32_t>(0, 10);
        if (m_in.ConsumeBool()) {
            // Rotated or mirrored, as text on a slant or a flipped image.
            b.m[0][0] = Coordinate(-1, 1), b.m[0][1] = Coordinate(-1, 1);
            b.m[1][0] = Coordinate(-1, 1), b.m[1][1] = Coordinate(-1, 1);
        }
        return b;
    }

    TFmtRGB Colour() {
        return {m_in.ConsumeIntegral<uint8_t>(), m_in.ConsumeIntegral<uint8_t>(), m_in.ConsumeIntegral<uint8_t>()};
    }

    // The drawn length is an upper bound, because the loop ends once the input runs out; each
    // character costs a selector and a value, and case 0 can produce any 16-bit unit, lone
    // surrogates included.
    std::u16string Text(size_t most) {
        const size_t length = m_in.ConsumeIntegralInRange<size_t>(0, most);
        std::u16string text;
        for (size_t i = 0; i < length && m_in.remaining_bytes() > 0; ++i) {
            // Mostly readable letters; surrogates, controls and marks too.
            switch (m_in.ConsumeIntegralInRange(0, 5)) {
                case 0: text += char16_t(m_in.ConsumeIntegral<uint16_t>()); break;
                case 1: text += char16_t(m_in.ConsumeIntegralInRange<uint16_t>(0, 0x20)); break;
                case 2: text += char16_t(m_in.ConsumeIntegralInRange<uint16_t>(0x0590, 0x06FF)); break;
                case 3: text += char16_t(m_in.ConsumeIntegralInRange<uint16_t>(0x4E00, 0x4E80)); break;
                default: text += char16_t(m_in.ConsumeIntegralInRange<uint16_t>(0x20, 0x7E)); break;
            }
        }
        return text;
    }

    TFmtTextAttrPtr Attr() {
        static const char16_t* const kFonts[] = {u"Carlito", u"Liberation Serif", u"Noto Sans CJK SC", u"DejaVu Sans",
                                                 u"", u"Symbol", u"Times New Roman,Bold", u"ABCDEF+Arial-BoldMT"};
        auto* a = new TFmtTextAttr;
        a->fontName = kFonts[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kFonts) - 1)];
        if (m_in.ConsumeBool()) a->altFontName = m_in.ConsumeBool() ? Text(12) : kFonts[1];
        // Size is either 11 or any float in 0..400, so zero-size text occurs; style takes any of
        // the 16 values 0..15.
        a->size = m_in.ConsumeBool() ? 11 : Coordinate(0, 400);
        a->style = m_in.ConsumeIntegralInRange(0, 15);
        a->colorSet = m_in.ConsumeBool();
        a->color = Colour();
        a->rightToLeft = m_in.ConsumeBool();
        return TFmtTextAttrPtr(a);
    }

    TFmtLinkAttrPtr Link() {
        auto* link = new TFmtLinkAttr;
        link->linkType = m_in.ConsumeIntegralInRange<uint32_t>(0, 5);
        link->target = Text(40);
        return TFmtLinkAttrPtr(link);
    }

    TFmtPenPtr Pen() {
        if (!m_in.ConsumeBool()) return {};
        auto* pen = new TFmtPen;
        pen->enabled = m_in.ConsumeBool();
        pen->dashStyle = m_in.ConsumeIntegralInRange<uint32_t>(0, 6);
        pen->width = m_in.ConsumeIntegralInRange<uint32_t>(0, 100);
        pen->color = Colour();
        return TFmtPenPtr(pen);
    }

    TFmtDataPtr Piece() {
        TSmartPtr<TFmtText> t(new TFmtText);
        t->box = AnyBox();
        // Pieces of one paragraph often share their attribute record.
        if (!m_lastAttr || m_in.ConsumeIntegralInRange(0, 3) == 0) m_lastAttr = Attr();
        // m_lastAttr persists across the pieces, elements and pages of one input, so sharing
        // reaches beyond a single paragraph; selector 0 of 0..30 still leaves this piece with a
        // null attribute while m_lastAttr is set.
        t->attr = m_in.ConsumeIntegralInRange(0, 30) == 0 ? TFmtTextAttrPtr() : m_lastAttr;
        t->text = Text(kMaxText);
        t->textKind = m_in.ConsumeIntegralInRange<uint32_t>(0, 5);
        if (m_in.ConsumeIntegralInRange(0, 4) == 0) t->link = Link();
        if (m_in.ConsumeIntegralInRange(0, 4) == 0) {
            auto* brush = new TFmtBrush;
            brush->enabled = m_in.ConsumeBool();
            brush->color = Colour();
            t->brush = TFmtBrushPtr(brush);
        }
        return t;
    }

    TFmtDataPtr Element(int depth, int32_t elementType) {
        TSmartPtr<TFmtElemNode> e(new TFmtElemNode);
        e->elementType = elementType;
        e->box = AnyBox();
        e->rightToLeft = m_in.ConsumeBool();
        // Paragraphs take up to eight children and other elements up to four; in a paragraph, a
        // selector in 1..5 makes a text piece and 0 makes any object, and a column group turns a
        // true bool into a column element one level deeper.
        const int count = m_in.ConsumeIntegralInRange(0, elementType == kElemParagraph ? 8 : 4);
        for (int i = 0; i < count && Room(); ++i) {
            if (elementType == kElemParagraph && m_in.ConsumeIntegralInRange(0, 5) != 0)
                e->children.push_back(Piece());
            else if (elementType == kElemColumnGroup && m_in.ConsumeBool())
                e->children.push_back(Element(depth + 1, kElemColumn));
            else
                e->children.push_back(Object(depth + 1));
        }
        if (m_in.ConsumeIntegralInRange(0, 6) == 0 && Room()) e->subElement = Object(depth + 1);
        return e;
    }

    TFmtDataPtr Table(int depth) {
        TSmartPtr<TFmtTable> table(new TFmtTable);
        table->box = AnyBox();
        table->pagePlaced = m_in.ConsumeBool();
        const int rows = m_in.ConsumeIntegralInRange(0, 6);
        const int columns = m_in.ConsumeIntegralInRange(0, 6);
        float y = table->box.y;
        for (int r = 0; r < rows; ++r) {
            // A row keeps the table's column count unless selector 0 of 0..5 draws its own count
            // of 0..6.
            std::vector<TFmtDataPtr> row;
            // Rows may be ragged; a cell box may be missing.
            const int cells = m_in.ConsumeIntegralInRange(0, 5) == 0 ? m_in.ConsumeIntegralInRange(0, 6) : columns;
            float x = table->box.x;
            const float h = Coordinate(-5, 200);
            for (int c = 0; c < cells; ++c) {
                const float w = Coordinate(-5, 300);
                if (m_in.ConsumeIntegralInRange(0, 10) == 0) {
                    row.push_back({});
                } else {
                    TSmartPtr<TFmtShow> cell(new TFmtShow);
                    cell->box = Rect(x, y, w, h);
                    row.push_back(cell);
                }
                // Cells are laid side by side from the running x, and widths may be negative: x 10
                // with widths 20 then -5 places cells at 10 and 30 and ends at 25; a null cell
                // still advances x.
                x += w;
            }
            y += h;
            table->rows.push_back(std::move(row));
        }
        // Up to rows*columns+2 records; first indices run from -1 to one past the last row or
        // column, and last = first + (-1..3), so last may come before first, e.g. firstRow 2 with
        // offset -1 gives lastRow 1.
        const int merges = m_in.ConsumeIntegralInRange(0, rows * columns + 2);
        for (int i = 0; i < merges && Room(); ++i) {
            auto* m = new TFmtMergeRecord;
            m->firstRow = m_in.ConsumeIntegralInRange(-1, rows);
            m->firstCol = m_in.ConsumeIntegralInRange(-1, columns);
            m->lastRow = m->firstRow + m_in.ConsumeIntegralInRange(-1, 3);
            m->lastCol = m->firstCol + m_in.ConsumeIntegralInRange(-1, 3);
            m->background = Colour();
            m->left = Pen(), m->top = Pen(), m->right = Pen(), m->bottom = Pen();
            if (m_in.ConsumeIntegralInRange(0, 4) != 0 && Room()) m->content = Element(depth + 1, kElemBlock);
            table->merges.push_back(TFmtMergeRecordPtr(m));
        }
        // A null merge record pointer is appended when the selector in 0..20 is 0.
        if (m_in.ConsumeIntegralInRange(0, 20) == 0) table->merges.push_back({});
        return table;
    }

    TFmtDataPtr Image() {
        TSmartPtr<TFmtData> result;
        // The byte count is drawn before the kind; ConsumeBytes returns fewer bytes when the input
        // is shorter, and the same bytes go to whichever record is made.
        const std::vector<uint8_t> bytes = m_in.ConsumeBytes<uint8_t>(m_in.ConsumeIntegralInRange<size_t>(0, kMaxImageBytes));
        const int kind = m_in.ConsumeIntegralInRange(0, 4);
        // Kind 4 makes a bitmap with no pixel size or link; kinds 0 to 3 pick a format, with 3
        // reaching the default branch.
        if (kind == 4) {
            auto* bitmap = new TFmtBitmap;
            bitmap->box = AnyBox();
            bitmap->data = bytes;
            return TFmtDataPtr(bitmap);
        }
        TFmtImage* image = nullptr;
        switch (kind) {
            case 0: image = new TFmtPng; break;
            case 1: image = new TFmtJpeg; break;
            case 2: image = new TFmtGif; break;
            default: image = new TFmtTiff; break;
        }
        image->box = AnyBox();
        image->pixelWidth = m_in.ConsumeIntegralInRange<uint32_t>(0, 5000);
        image->pixelHeight = m_in.ConsumeIntegralInRange<uint32_t>(0, 5000);
        image->data = bytes;
        if (m_in.ConsumeIntegralInRange(0, 5) == 0) image->link = Link();
        return TFmtDataPtr(image);
    }

    TFmtDataPtr Path() {
        // Pen and brush are value members filled in place; the segments are up to eight lines or
        // curves, and a null segment may close the list.
        TFmtPath* path = m_in.ConsumeBool() ? static_cast<TFmtPath*>(new TFmtPolygon) : new TFmtPolyline;
        path->box = AnyBox();
        path->style.pen.enabled = m_in.ConsumeBool();
        path->style.pen.dashStyle = m_in.ConsumeIntegralInRange<uint32_t>(0, 6);
        path->style.pen.width = m_in.ConsumeIntegralInRange<uint32_t>(0, 50);
        path->style.pen.color = Colour();
        path->style.brush.enabled = m_in.ConsumeBool();
        path->style.brush.color = Colour();
        const int segments = m_in.ConsumeIntegralInRange(0, 8);
        for (int i = 0; i < segments; ++i) {
            if (m_in.ConsumeBool()) {
                auto* line = new TFmtLineTo;
                line->x0 = Coordinate(-100, 2000), line->y0 = Coordinate(-100, 2000);
                line->x1 = Coordinate(-100, 2000), line->y1 = Coordinate(-100, 2000);
                path->segments.push_back(TFmtDataPtr(line));
            } else {
                auto* curve = new TFmtCurveTo;
                curve->x0 = Coordinate(-100, 2000), curve->y0 = Coordinate(-100, 2000);
                curve->cx1 = Coordinate(-100, 2000), curve->cy1 = Coordinate(-100, 2000);
                curve->cx2 = Coordinate(-100, 2000), curve->cy2 = Coordinate(-100, 2000);
                curve->x1 = Coordinate(-100, 2000), curve->y1 = Coordinate(-100, 2000);
                path->segments.push_back(TFmtDataPtr(curve));
            }
        }
        if (m_in.ConsumeIntegralInRange(0, 10) == 0) path->segments.push_back({});
        return TFmtDataPtr(path);
    }

    TFmtDataPtr Object(int depth) {
        ++m_objects;
        // From kMaxDepth on, the kind is 0 without reading any input, so nesting ends in text
        // pieces.
        const int kind = depth >= kMaxDepth ? 0 : m_in.ConsumeIntegralInRange(0, 9);
        switch (kind) {
            case 0: return Piece();
            case 1: return Element(depth, kElemParagraph);
            case 2: return Element(depth, kElemColumnGroup);
            case 3: return Element(depth, kElemColumn);
            case 4: return Element(depth, kElemBlock);
            // Any type number in -2..9 is passed through, not only the named element kinds.
            case 5: return Element(depth, m_in.ConsumeIntegralInRange(-2, 9));
            case 6: return Table(depth);
            case 7: return Image();
            case 8: return Path();
            // Selector 9 yields either a null child pointer or a paragraph.
            default: return m_in.ConsumeBool() ? TFmtDataPtr() : Element(depth, kElemParagraph);
        }
    }

    FuzzedDataProvider m_in;
    int m_objects = 0;
    TFmtTextAttrPtr m_lastAttr;
};

}  // namespace

std::vector<TSmartPtr<TFmtPage>> DecodePages(const uint8_t* data, size_t size) {
    TDecoder decoder(data, size);
    std::vector<TSmartPtr<TFmtPage>> pages;
    // The do-while always yields at least one page. Empty input gives a single page of size 0 by 0
    // with inset -10, a content box of (-10, -10, 20, 20) and no children, since every draw
    // returns the low end of its range.
    do {
        pages.push_back(decoder.Page());
    } while (pages.size() < 3 && !decoder.Exhausted());
    return pages;
}

}  // namespace fuzz
