/*
 * Turns one formatted page into a slide part and its relationships file. BuildContent either
 * places a single page picture over the whole slide or lets TSlideBuilder walk the page tree. The
 * builder turns each drawable into a closure tagged with its z-order, groups text runs into boxes
 * line by line, splits runs at wide gaps and frames merged table cells; Draw then stable-sorts the
 * closures and runs them against the TShapeTree. Images and hyperlinks become relations numbered
 * from rId2, because rId1 is the layout. WriteSlide saves the slide, then those relations, and
 * only then counts the slide in the deck.
 */
#include "adapters/pptx/SlideFileCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "adapters/pptx/SlideShapes.h"
#include "com/Log.h"
#include "com/Text.h"

namespace engine::pptx {

using namespace nsVHPDF;
using nsDOCX::TinyXMLNodeW;

const char* MediaExtension(uint32_t typeCode) {
    // Returns null for any type that is not an image, which is how Collect tells picture nodes
    // apart. The strings match kMediaTypes in DeckParts.cpp.
    switch (typeCode) {
        case kFmtJpeg: return "jpeg";
        case kFmtPng: return "png";
        case kFmtGif: return "gif";
        case kFmtTiff: return "tiff";
        case kFmtBitmap: return "bmp";
        default: return nullptr;
    }
}

namespace {

bool IsBlank(const std::u16string& text) {
    // Counts only spaces, tabs and no-break spaces as blank; an empty string is blank too.
    return text.find_first_not_of(u" \t\u00a0") == std::u16string::npos;
}

float SizeOf(const TFmtText& run) {
    // Runs without attributes, or with a size that is not a positive finite number, count as 12.
    return run.attr && std::isfinite(run.attr->size) && run.attr->size > 0 ? run.attr->size : 12.0f;
}

bool SameDirection(const TFmtBox& a, const TFmtBox& b) {
    // Compares the first row of the two box matrices exactly; Place keeps runs in one box only
    // when they agree.
    return a.m[0][0] == b.m[0][0] && a.m[0][1] == b.m[0][1];
}

// A URI fit for a relationship target: characters a URI may not hold
// percent-encoded.
std::string UriText(const std::u16string& target) {
    // Works on the UTF-8 bytes, so each byte of a non-ASCII character is encoded: "é" becomes
    // %C3%A9 and a space becomes %20. '%' itself passes through, so an already encoded target is
    // not encoded twice.
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : ToUtf8(target)) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// Collects the page's drawable objects with their z-order, then adds them
// to the shape tree in drawing order.
class TSlideBuilder {
public:
    TSlideBuilder(CSlideFileCreator& slide, TShapeTree& tree) : m_slide(slide), m_tree(tree) {}

    void Collect(const TFmtData* node) {
        if (!node) return;
        const uint32_t code = node->TypeCode();
        // Pages and element nodes visit their sub-element first. A paragraph then goes to
        // Paragraph as a whole, and its children are not walked again here.
        if (code == kFmtElemNode || code == kFmtPage) {
            const auto& element = static_cast<const TFmtElemNode&>(*node);
            Collect(element.subElement.get());
            if (element.elementType == kElemParagraph) {
                Paragraph(element);
                return;
            }
            for (const TFmtDataPtr& child : element.children) Collect(child.get());
            return;
        }
        if (code == kFmtTable) {
            Table(static_cast<const TFmtTable&>(*node));
            return;
        }
        if (code == kFmtPolygon || code == kFmtPolyline) {
            const auto* path = static_cast<const TFmtPath*>(node);
            // The closures keep pointers into the page, so the page must outlive Draw.
            Add(path->box.zorder, [this, path, code] { m_tree.AddPath(*path, code == kFmtPolygon); });
            return;
        }
        if (code == kFmtText) {
            // A run outside any paragraph is a line of its own.
            TTextPiece piece;
            Start(piece, static_cast<const TFmtText&>(*node), false);
            Flush(piece);
            return;
        }
        // The image file and its relation are made here, at collection time, so media numbering
        // follows document order, not z-order.
        if (const char* extension = MediaExtension(code)) {
            const auto* show = static_cast<const TFmtShow*>(node);
            const std::string id = code == kFmtBitmap
                                       ? Media(extension, static_cast<const TFmtBitmap&>(*node).data)
                                       : Media(extension, static_cast<const TFmtImage&>(*node).data);
            // An empty id, from empty data or a failed write, drops the picture.
            if (!id.empty()) Add(show->box.zorder, [this, show, id] { m_tree.AddPicture(show->box, id); });
        }
    }

    void Draw() {
        // stable_sort keeps items of equal z in the order they were collected.
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const TItem& a, const TItem& b) { return a.z < b.z; });
        for (const TItem& item : m_items) item.draw();
    }

private:
    struct TItem {
        uint32_t z;
        std::function<void()> draw;
    };

    void Add(uint32_t z, std::function<void()> draw) { m_items.push_back({z, std::move(draw)}); }

    std::string Media(const char* extension, const std::vector<uint8_t>& data) {
        // No file or relation is made for an image with no bytes.
        if (data.empty()) return {};
        return m_slide.AddMedia(extension, data.data(), data.data() + data.size());
    }

    void Start(TTextPiece& piece, const TFmtText& run, bool rightToLeft) {
        piece = TTextPiece();
        piece.rightToLeft = rightToLeft;
        // The box is seeded with the run's own box before Append adds the run and widens the box
        // with each later run.
        piece.left = run.box.x, piece.top = run.box.y;
        piece.right = run.box.right(), piece.bottom = run.box.bottom();
        Append(piece, run);
    }

    void Append(TTextPiece& piece, const TFmtText& run) {
        piece.runs.push_back(&run);
        // linkIds stays parallel to runs, and a run without a link gets an empty id.
        piece.linkIds.push_back(run.link ? m_slide.AddLink(*run.link) : std::string());
        piece.left = std::min(piece.left, run.box.x), piece.top = std::min(piece.top, run.box.y);
        piece.right = std::max(piece.right, run.box.right()), piece.bottom = std::max(piece.bottom, run.box.bottom());
    }

    void Flush(TTextPiece& piece) {
        // Blanks at the ends of a box only widen it.
        while (!piece.runs.empty() && IsBlank(piece.runs.back()->text)) {
            piece.runs.pop_back();
            piece.linkIds.pop_back();
        }
        if (piece.runs.empty()) return;
        const uint32_t z = piece.runs.front()->box.zorder;
        // The closure takes a copy of the piece, so clearing it below is harmless.
        Add(z, [this, piece] { m_tree.AddText(piece); });
        piece = TTextPiece();
    }

    // A run in pieces at blanks that stand for a wider gap than a few
    // spaces (a run may hold a whole line, its columns joined by blanks);
    // each piece starts where the page has its first character. The run
    // itself when it has no such gap or no character positions.
    std::vector<const TFmtText*> Pieces(const TFmtText& run) {
        const size_t n = run.text.size();
        if (run.positionsX.size() != n) return {&run};
        // Positions are in twentieths of the box unit, hence the /20 below. For a 12 pt run the
        // split width is max(18, 6) = 18. Spaces spanning positions 2000 to 2400 measure 20 and
        // split the run; spaces from 2000 to 2300 measure 15 and do not.
        const float wide = std::max(1.5f * SizeOf(run), 6.0f);
        std::vector<std::pair<size_t, size_t>> spans;
        size_t from = 0;
        for (size_t i = 0; i < n; ++i) {
            if (run.text[i] != u' ') continue;
            size_t next = i;
            while (next < n && run.text[next] == u' ') ++next;
            // Trailing spaces end the scan and stay in the last span.
            if (next == n) break;
            // A gap at the very start of a span does not split it, so no span comes out empty.
            if (i > from && (run.positionsX[next] - run.positionsX[i]) / 20.0f > wide) {
                spans.push_back({from, i});
                from = next;
            }
            // Jumps past the run of spaces, so the loop's ++i lands on next.
            i = next - 1;
        }
        if (spans.empty()) return {&run};
        spans.push_back({from, n});
        std::vector<const TFmtText*> pieces;
        for (size_t k = 0; k < spans.size(); ++k) {
            const auto [begin, end] = spans[k];
            // Each part copies the whole run, attributes and link included, into m_parts. Its
            // deque storage keeps earlier parts at their addresses as more are added.
            TFmtText& part = m_parts.emplace_back(run);
            part.text = run.text.substr(begin, end - begin);
            part.positionsX.assign(run.positionsX.begin() + long(begin), run.positionsX.begin() + long(end));
            if (run.positionsY.size() == n)
                part.positionsY.assign(run.positionsY.begin() + long(begin), run.positionsY.begin() + long(end));
            // Outer edges keep the run's box. Inner edges come from character positions: the
            // span's first character, and the blank that ends the span.
            const float left = k == 0 ? run.box.x : run.positionsX[begin] / 20.0f;
            const float right = k + 1 < spans.size() ? run.positionsX[end] / 20.0f : run.box.right();
            part.box.x = left;
            part.box.width = std::max(right - left, 0.0f);
            pieces.push_back(&part);
        }
        return pieces;
    }

    // The runs of a line, a new box wherever the next run does not follow
    // on closely (a gap wider than about a word space at its size).
    void Paragraph(const TFmtElemNode& line) {
        TTextPiece piece;
        const bool rtl = line.rightToLeft != 0;
        for (const TFmtDataPtr& child : line.children) {
            if (!child || child->TypeCode() != kFmtText) continue;
            const auto& whole = static_cast<const TFmtText&>(*child);
            // Empty runs and non-text children add nothing and do not part boxes.
            if (whole.text.empty()) continue;
            // Right-to-left runs hold their characters in logical order; their
            // positions are not split on.
            for (const TFmtText* part : rtl ? std::vector<const TFmtText*>{&whole} : Pieces(whole))
                Place(piece, *part, rtl);
        }
        Flush(piece);
    }

    void Place(TTextPiece& piece, const TFmtText& run, bool rtl) {
        // A blank run standing for a gap wider than a few spaces parts the
        // boxes on either side of it.
        if (IsBlank(run.text) && run.box.width > std::max(1.5f * SizeOf(run), 6.0f)) {
            Flush(piece);
            return;
        }
        if (piece.runs.empty()) {
            if (!IsBlank(run.text)) Start(piece, run, rtl);
            return;
        }
        const TFmtText& last = *piece.runs.back();
        // Left to right, the gap runs from the last run's right edge to the new run's left edge.
        // Right to left, it runs from the new run's right edge to the last run's left edge.
        const float gap = rtl ? last.box.x - run.box.right() : run.box.x - last.box.right();
        // With both runs at size 10 the threshold is 6, so a gap of 7 starts a new box and a gap
        // of 5 joins. A jump back of more than twice the size also parts them.
        const bool apart = gap > 0.6f * std::max(SizeOf(run), SizeOf(last)) || gap < -2.0f * SizeOf(run) ||
                           !SameDirection(run.box, last.box);
        if (apart) {
            Flush(piece);
            // A blank run that ends a box does not start the next one.
            if (!IsBlank(run.text)) Start(piece, run, rtl);
        } else {
            Append(piece, run);
        }
    }

    void Table(const TFmtTable& table) {
        // Cell fills and borders are all drawn at the table's own z, while the content inside
        // keeps its own z-orders.
        const uint32_t z = table.box.zorder;
        for (const TFmtMergeRecordPtr& merge : table.merges) {
            if (!merge) continue;
            // Returns null for indexes outside the rows or for an empty cell, so a merge pointing
            // past the table draws no frame.
            const auto cell = [&](int row, int col) -> const TFmtShow* {
                if (row < 0 || col < 0 || size_t(row) >= table.rows.size() || size_t(col) >= table.rows[size_t(row)].size())
                    return nullptr;
                const TFmtDataPtr& p = table.rows[size_t(row)][size_t(col)];
                return p ? static_cast<const TFmtShow*>(p.get()) : nullptr;
            };
            const TFmtShow* first = cell(merge->firstRow, merge->firstCol);
            const TFmtShow* last = cell(merge->lastRow, merge->lastCol);
            if (first && last) {
                // The frame spans from the first cell's top-left corner to the last cell's
                // bottom-right corner.
                const float x0 = first->box.x, y0 = first->box.y, x1 = last->box.right(), y1 = last->box.bottom();
                const TFmtRGB bg = merge->background;
                // Pure white backgrounds are not drawn.
                if (bg.r != 255 || bg.g != 255 || bg.b != 255)
                    Add(z, [this, x0, y0, x1, y1, bg] { m_tree.AddRectangle(x0, y0, x1 - x0, y1 - y0, bg); });
                const auto border = [&](const TFmtPenPtr& pen, float ax, float ay, float bx, float by) {
                    if (!pen || !pen->enabled) return;
                    // The pen is copied because the closure runs later, in Draw.
                    const TFmtPen copy = *pen;
                    Add(z, [this, copy, ax, ay, bx, by] { m_tree.AddLine(ax, ay, bx, by, copy); });
                };
                border(merge->top, x0, y0, x1, y0);
                border(merge->bottom, x0, y1, x1, y1);
                border(merge->left, x0, y0, x0, y1);
                border(merge->right, x1, y0, x1, y1);
            }
            // Content is collected even when the frame's cells were not found.
            Collect(merge->content.get());
        }
    }

    CSlideFileCreator& m_slide;
    TShapeTree& m_tree;
    std::vector<TItem> m_items;
    std::deque<TFmtText> m_parts;  // pieces of split runs; the items point at them
};

std::string CSlideFileCreator::AddMedia(const char* extension, const uint8_t* begin, const uint8_t* end) {
    // Names count across the whole deck through mediaCount, so a slide's first image follows the
    // previous slide's last; for example, image4.png comes after image3.jpeg.
    const std::string name = "image" + std::to_string(m_deck.mediaCount + 1) + "." + extension;
    const std::string path = m_root + "/ppt/media/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(begin), end - begin);
    out.close();
    // Checked after close so that a failed flush counts too. The failure sets m_failed, which
    // WriteSlide checks, and the media counter is not advanced.
    if (!out) {
        LogLine("pptx: cannot write \"%s\"", path.c_str());
        m_failed = true;
        return {};
    }
    ++m_deck.mediaCount;
    m_deck.mediaExtensions.insert(extension);
    // Ids start at rId2 and follow the relations in order: the first relation is rId2 and the
    // third is rId4. rId1 is the layout, which WriteSlide adds.
    const std::string id = "rId" + std::to_string(m_relations.size() + 2);
    m_relations.push_back({id, "image", "../media/" + name});
    return id;
}

std::string CSlideFileCreator::AddMediaFile(const std::string& path, const char* extension) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable file and an empty one both end here; the picture is left out, and m_failed
    // stays unchanged.
    if (bytes.empty()) {
        LogLine("pptx: page picture \"%s\" not read", path.c_str());
        return {};
    }
    return AddMedia(extension, bytes.data(), bytes.data() + bytes.size());
}

std::string CSlideFileCreator::AddLink(const TFmtLinkAttr& link) {
    // Bookmark links and empty targets return an empty id and add no relation.
    if (link.linkType == kLinkBookmark || link.target.empty()) return {};
    const std::string target = UriText(link.target);
    // Links to the same encoded target share one relation, so ten runs pointing at one address add
    // a single hyperlink entry.
    for (const TRelation& r : m_relations)
        if (r.external && r.target == target) return r.id;
    const std::string id = "rId" + std::to_string(m_relations.size() + 2);
    m_relations.push_back({id, "hyperlink", target, true});
    return id;
}

void CSlideFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPmlRoot(doc, "p:sld");
    TinyXMLNodeW* spTree = root->Add("p:cSld")->Add("p:spTree");
    AddShapeTreeStart(spTree);
    // Falls back to the page's box when the geometry holds no positive page width.
    const TFmtBox& pageBox = m_page.geometry.pageBox.width > 0 ? m_page.geometry.pageBox : m_page.box;
    const TPagePlacement place(pageBox.width, pageBox.height, m_deck.slideSize);
    TShapeTree tree(spTree, place);
    // A page picture replaces all drawn content, and its file is always stored with the jpeg
    // extension.
    if (!m_pagePicture.empty()) {
        const std::string id = AddMediaFile(m_pagePicture, "jpeg");
        if (!id.empty())
            tree.AddFullPicture(m_deck.slideSize.cx, m_deck.slideSize.cy, id);
    } else {
        TSlideBuilder builder(*this, tree);
        builder.Collect(&m_page);
        builder.Draw();
    }
    m_shapes = tree.ShapeCount();
    root->Add("p:clrMapOvr")->Add("a:masterClrMapping");
}

bool CSlideFileCreator::WriteSlide() {
    // slideCount advances only after both parts are saved, so a failed slide leaves the count
    // unchanged and its number is used again.
    const int number = m_deck.slideCount + 1;
    std::error_code ec;
    for (const char* folder : {"/ppt/slides/_rels", "/ppt/media"})
        std::filesystem::create_directories(m_root + folder, ec);
    const std::string name = "slide" + std::to_string(number) + ".xml";
    // Cleared before Create so that relations gathered for an earlier slide do not reach this one.
    m_relations.clear();
    // AddMedia sets m_failed when an image file cannot be written.
    if (!Create(m_root + "/ppt/slides/" + name) || m_failed) return false;

    TiXmlDocument rels;
    TinyXMLNodeW* list = AddRelationships(rels);
    // rId1 is the layout, which is why media and link ids start at rId2.
    AddRelationship(list, "rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
    for (const TRelation& r : m_relations) AddRelationship(list, r.id, r.type, r.target, r.external);
    if (!Save(&rels, m_root + "/ppt/slides/_rels/" + name + ".rels")) return false;
    m_deck.slideCount = number;
    return true;
}

}  // namespace engine::pptx
