/*
 * Splits the lines of a reflowing paragraph into list marker, body and end hyphen, and writes the
 * paragraph's properties and the runs that join its lines. SplitFlowLine cuts text pieces with
 * Head and Tail. Each makes a copy of a piece and narrows its box, using per-character x positions
 * in twips when every character has one and an even share of the width otherwise.
 * AppendFlowProperties starts from the shared layout context's tab stops and adds a stop for a
 * list marker. NoteHeadingLook records the first look seen for each heading level in the shared
 * document.
 */
#include "body/text/FlowParagraph.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "body/text/ParagraphLayout.h"
#include "body/text/TextCreator.h"
#include "frame/package/Records.h"
#include "frame/xml/ElementOrder.h"
#include "frame/xml/Units.h"

namespace nsDOCX {
namespace {

using nsVHPDF::TFmtDataPtr;
using nsVHPDF::TFmtElemNode;
using nsVHPDF::TFmtText;

// Space, no-break space, ideographic space and tab count as spaces; they bound the marker and are
// trimmed before an end hyphen.
bool IsSpace(char16_t c) { return c == u' ' || c == 0xA0 || c == 0x3000 || c == u'\t'; }
// ASCII hyphen, the Unicode hyphen and the soft hyphen are taken as the hyphen that broke a word.
bool IsHyphen(char16_t c) { return c == u'-' || c == 0x2010 || c == 0xAD; }

// The piece from character `from` on (its box starting at that character).
TFmtDataPtr Tail(const TFmtText& piece, size_t from) {
    // The copy keeps every field of the piece; only its text, box and positions are changed below.
    auto* tail = new TFmtText(piece);
    TFmtDataPtr held(tail);
    tail->text = piece.text.substr(from);
    // Positions are used only when there is one per character. They are in twips, hence the
    // division by 20: positionsX[from] = 1440 puts the tail at x 72, and its width runs to the
    // original right edge.
    if (piece.positionsX.size() == piece.text.size()) {
        const float right = piece.box.right();
        tail->box.x = piece.positionsX[from] / 20.0f;
        tail->box.width = std::max(0.0f, right - tail->box.x);
        tail->positionsX.erase(tail->positionsX.begin(), tail->positionsX.begin() + static_cast<long>(from));
        // The y positions are trimmed only when they also cover every character.
        if (tail->positionsY.size() == piece.text.size())
            tail->positionsY.erase(tail->positionsY.begin(), tail->positionsY.begin() + static_cast<long>(from));
    } else {
        // Without positions the width is shared by character count: cutting 3 of 12 characters
        // moves x right by a quarter of the width and keeps three quarters. Empty text gives a
        // share of 0.
        const float share = piece.text.empty() ? 0 : static_cast<float>(from) / static_cast<float>(piece.text.size());
        tail->box.x += piece.box.width * share;
        tail->box.width *= 1 - share;
        tail->positionsX.clear();
        tail->positionsY.clear();
    }
    return held;
}

// The piece's first `count` characters.
TFmtDataPtr Head(const TFmtText& piece, size_t count) {
    auto* head = new TFmtText(piece);
    TFmtDataPtr held(head);
    head->text = piece.text.substr(0, count);
    // With positions, the head ends where character `count` starts. When count equals the length
    // no such position exists, so that case falls to the branch below, where a factor of 1 leaves
    // the width whole.
    if (piece.positionsX.size() == piece.text.size() && count < piece.text.size()) {
        head->box.width = std::max(0.0f, piece.positionsX[count] / 20.0f - piece.box.x);
        head->positionsX.resize(count);
        if (head->positionsY.size() == piece.text.size()) head->positionsY.resize(count);
    } else if (!piece.text.empty()) {
        // E.g. 4 of 8 characters keep half the width; empty text keeps the box as it is.
        head->box.width *= static_cast<float>(count) / static_cast<float>(piece.text.size());
        head->positionsX.clear();
        head->positionsY.clear();
    }
    return held;
}

// Maps the measured alignment to w:jc values; justified becomes "both", and any unknown value
// becomes "left".
const char* AlignmentValue(int32_t alignment) {
    switch (alignment) {
    case nsVHPDF::kAlignCenter:
        return "center";
    case nsVHPDF::kAlignRight:
        return "right";
    case nsVHPDF::kAlignJustify:
        return "both";
    default:
        return "left";
    }
}

}  // namespace

// Scans from the end, so non-text children after the last text piece are passed over.
const TFmtText* LastPiece(const TFmtElemNode& line) {
    for (auto it = line.children.rbegin(); it != line.children.rend(); ++it)
        if (const TFmtText* piece = AsText(*it)) return piece;
    return nullptr;
}

// `rest` copies every field of the line and is then given the reworked children. `pieces` is a
// working copy of the child list, so replacing its entries never changes `line`.
CFlowLine SplitFlowLine(const TFmtElemNode& line, int markerLength) {
    CFlowLine out;
    out.rest = line;
    out.rest.children.clear();
    std::vector<TFmtDataPtr> pieces = line.children;

    // The marker: from the first character that is no space to the next
    // space or the end of its piece; then the spaces after it.
    if (markerLength > 0) {
        size_t i = 0;
        bool inMarker = false, done = false;
        // Only text pieces are looked at. Example: pieces "1." and "  Text" give the marker "1.";
        // the second piece becomes its Tail from index 2, "Text", and the erase drops the first
        // piece. A single piece "• Item" gives the marker "•" and becomes "Item".
        for (; i < pieces.size() && !done; ++i) {
            const TFmtText* piece = AsText(pieces[i]);
            if (!piece) continue;
            size_t k = 0;
            if (!inMarker) {
                while (k < piece->text.size() && IsSpace(piece->text[k])) ++k;
                if (k == piece->text.size()) continue;
                inMarker = true;
                size_t end = k;
                while (end < piece->text.size() && !IsSpace(piece->text[end])) ++end;
                out.marker.push_back(Head(*piece, end));
                // When the marker fills its piece, the spaces after it are looked for in the next
                // piece; the loop's increment moves past this piece, so the erase below removes
                // it.
                if (end == piece->text.size()) continue;
                k = end;
            }
            while (k < piece->text.size() && IsSpace(piece->text[k])) ++k;
            if (k < piece->text.size()) {
                pieces[i] = Tail(*piece, k);
                done = true;
                // The break keeps i on the piece just cut, so the erase removes only the pieces
                // before it, which hold the marker and its spaces.
                break;
            }
        }
        // If no text follows the marker, the collected marker is dropped and the pieces stay
        // whole.
        if (done) pieces.erase(pieces.begin(), pieces.begin() + static_cast<long>(i));
        else out.marker.clear();  // nothing after the marker: the line as it is
    }

    // The hyphen that broke a word at the line's end.
    if (line.lineEnd == nsVHPDF::kLineHyphenWraps) {
        // Only the last text piece is examined; the loop stops after it whether or not that piece
        // ends in a hyphen.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            const TFmtText* piece = AsText(*it);
            if (!piece) continue;
            size_t n = piece->text.size();
            while (n > 0 && IsSpace(piece->text[n - 1])) --n;
            // n > 1 keeps a piece that is only a hyphen. E.g. "exam-  " trims to n = 5 and ends in
            // '-', so it is cut to "exam" (the trailing spaces go too) and softHyphen is set; a
            // lone "-" stays as it is.
            if (n > 1 && IsHyphen(piece->text[n - 1])) {
                *it = Head(*piece, n - 1);
                out.softHyphen = true;
            }
            break;
        }
    }
    out.rest.children = std::move(pieces);
    return out;
}

TinyXMLNodeW* AppendFlowProperties(TinyXMLNodeW* p, const TFmtElemNode& first, const nsVHPDF::TFmtParaFormat& f,
                                   const CFlowFrame& frame, float before, float lineHeight) {
    TinyXMLNodeW* pPr = p->Add("w:pPr");
    // Levels 1 to 3 use the styles Heading1 to Heading3; any other level gets no paragraph style.
    if (f.headingLevel >= 1 && f.headingLevel <= 3)
        pPr->Add("w:pStyle")->Attr("w:val", "Heading" + std::to_string(f.headingLevel));
    // A list item's tab after its marker goes to where its text starts.
    std::set<CTabStop> tabs = CTextLayoutContext::Instance().tabStops;
    // The marker's tab stop is where the text starts, measured from the frame: left - frame.start,
    // or frame.end - right for right-to-left text. E.g. left 90 and frame start 72 give a stop 18
    // points in. Only the local copy of the context's stops changes.
    if (f.markerLength > 0)
        tabs.insert(CTabStop{0, first.rightToLeft ? frame.end - f.right : f.left - frame.start, 0});
    AppendTabList(pPr, tabs);
    if (first.rightToLeft) pPr->Add("w:bidi");
    // A negative gap above is written as 0.
    pPr->Add("w:spacing")
        ->Attr("w:before", TwipsText(std::max(0.0f, before)))
        ->Attr("w:after", "0")
        ->Attr("w:line", TwipsText(lineHeight))
        ->Attr("w:lineRule", "exact");
    // Indents from the frame's edges; a right-to-left paragraph starts at
    // the right, so its "left" (start) indent is measured from there.
    TinyXMLNodeW* ind = pPr->Add("w:ind");
    float startIndent, endIndent, firstLine;
    // For right-to-left text the start indent is measured from the frame's right edge and the end
    // indent from its left edge.
    if (first.rightToLeft) {
        startIndent = frame.end - f.right;
        endIndent = f.left - frame.start;
        firstLine = f.right - f.firstLeft;
    } else {
        startIndent = f.left - frame.start;
        endIndent = frame.end - f.right;
        firstLine = f.firstLeft - f.left;
    }
    // A paragraph of one line is not to wrap where a reader's fonts set it
    // a little wider: it may run on to the frame's end, and beyond.
    if (f.lineCount <= 1 && f.alignment == nsVHPDF::kAlignLeft) endIndent = std::min(endIndent, 0.0f) - frame.overhang;
    ind->Attr("w:left", TwipsText(startIndent))->Attr("w:right", TwipsText(endIndent));
    // The sign picks w:firstLine or w:hanging.
    SetFirstLineIndent(ind, Twips(firstLine));
    pPr->Add("w:jc")->Attr("w:val", AlignmentValue(f.alignment));
    pPr->Add("w:rPr");
    return pPr;
}

void AppendJoinRun(TinyXMLNodeW* p, const TFmtText* like, bool softHyphen) {
    TinyXMLNodeW* run = p->Add("w:r");
    if (like) {
        TinyXMLNodeW* rPr = run->Add("w:rPr");
        WriteRunFonts(rPr, *like);
        if (like->attr) {
            // Underline and strike are masked off, so the joining space carries neither line.
            WriteStyleElements(rPr, like->attr->style & ~(nsVHPDF::kStyleUnderline | nsVHPDF::kStyleStrike));
            // A size of 0 or less falls back to 12 points.
            rPr->Add("w:sz")->Attr("w:val", std::to_string(HalfPoints(like->attr->size > 0 ? like->attr->size : 12)));
        }
        OrderRunProperties(rPr);
    }
    // A hyphen-broken word is rejoined with a soft hyphen rather than a space.
    if (softHyphen)
        run->Add("w:softHyphen");
    else
        run->Add("w:t")->Attr("xml:space", "preserve")->PlainText(u" ");
}

void NoteHeadingLook(int level, const TFmtElemNode& first) {
    // Levels outside 1 to 3 have no heading style to describe.
    if (level < 1 || level > 3) return;
    auto& look = CSharedDocument::Instance().headings[level - 1];
    // The first heading noted for a level fixes its look; later ones are ignored.
    if (look.seen) return;
    for (const TFmtDataPtr& child : first.children) {
        const TFmtText* piece = AsText(child);
        if (!piece || !piece->attr) continue;
        // Only a text piece with attributes marks the level as seen, so a line without such pieces
        // leaves it open for a later heading.
        look.seen = true;
        look.bold = (piece->attr->style & nsVHPDF::kStyleBold) != 0;
        look.size = piece->attr->size;
        return;
    }
}

}  // namespace nsDOCX
