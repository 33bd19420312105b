#include "body/visitor/PageNodeVisitor.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "body/FloatingLists.h"
#include "body/text/FlowParagraph.h"
#include "body/text/ParagraphLayout.h"
#include "frame/package/Records.h"
#include "frame/xml/Units.h"

namespace nsDOCX {
namespace {

using nsVHPDF::TFmtBox;
using nsVHPDF::TFmtData;
using nsVHPDF::TFmtDataPtr;
using nsVHPDF::TFmtElemNode;
using nsVHPDF::TFmtText;

constexpr float kLineUnit = 12;             // blank lines are this high, points
constexpr float kMinGroupGap = 3;           // a smaller gap above a column group is dropped
constexpr float kTableNear = 30;            // a paragraph this close to a table leaves the flow
constexpr float kSameEdge = 0.00001f;       // positions this close are the same
constexpr float kSameGroupStart = 0.01f;
constexpr int kMaxLines = 264;              // two pages of blank lines; more is a broken box
constexpr int kMaxFloatingDepth = 64;       // nesting beyond this is a broken tree
constexpr float kMinRunOn = 36;             // a line may run this far past its end margin, points
constexpr float kMaxLineSpread = 0.5f;      // share of a pitch that may lie between lines of one paragraph

const TFmtElemNode* AsElement(const TFmtDataPtr& node) {
    if (!node) return nullptr;
    const uint32_t code = node->TypeCode();
    if (code != nsVHPDF::kFmtElemNode && code != nsVHPDF::kFmtPage) return nullptr;
    return static_cast<const TFmtElemNode*>(node.get());
}

// Where block-level content goes when a broken tree nests a paragraph or
// a column group inside a paragraph: after the paragraph, since a
// paragraph cannot hold another.
TinyXMLNodeW* BlockLevel(TinyXMLNodeW* target) {
    TinyXMLNodeW* t = target;
    for (;;) {
        const std::string_view name = t->Value();
        if (name != "w:p" && name != "w:hyperlink" && name != "w:r") return t;
        TiXmlNode* parent = t->Parent();
        if (!parent || !parent->ToElement()) return target;
        t = static_cast<TinyXMLNodeW*>(parent->ToElement());
    }
}

// Whole blank lines of a gap, held in a range that a broken coordinate
// cannot leave (NaN counts as no gap).
int LineCount(float gap) {
    const double n = std::trunc(static_cast<double>(gap) / kLineUnit);
    if (!(n == n)) return 0;
    return static_cast<int>(std::clamp(n, -1.0, static_cast<double>(kMaxLines)));
}

float Finite(float v) { return std::isfinite(v) ? v : 0; }

float Distance(float aLow, float aHigh, float bLow, float bHigh) {
    return std::max(0.0f, std::max(aLow, bLow) - std::min(aHigh, bHigh));
}

bool Overlaps(const TFmtBox& a, const TFmtBox& b) {
    return std::min(a.right(), b.right()) > std::max(a.left(), b.left()) &&
           std::min(a.bottom(), b.bottom()) > std::max(a.top(), b.top());
}

bool SameBox(const TFmtBox& a, const TFmtBox& b) {
    return std::fabs(a.x - b.x) <= kSameEdge && std::fabs(a.y - b.y) <= kSameEdge &&
           std::fabs(a.width - b.width) <= kSameEdge && std::fabs(a.height - b.height) <= kSameEdge;
}

void CollectTables(const TFmtElemNode& element, std::vector<TFmtBox>& boxes, int depth) {
    if (depth > kMaxFloatingDepth) return;
    if (const TFmtElemNode* sub = AsElement(element.subElement)) CollectTables(*sub, boxes, depth + 1);
    for (const TFmtDataPtr& child : element.children) {
        if (!child) continue;
        if (child->TypeCode() == nsVHPDF::kFmtTable) {
            boxes.push_back(static_cast<const nsVHPDF::TFmtShow*>(child.get())->box);
        } else if (const TFmtElemNode* e = AsElement(child)) {
            if (e->elementType != nsVHPDF::kElemParagraph && e->elementType != nsVHPDF::kElemBlock)
                CollectTables(*e, boxes, depth + 1);
        }
    }
}

// The page's positioned tables are written after its paragraphs: the last
// paragraph's line stays its own (CLineBoxKeeper), and its dot leader does
// not narrow the bold runs of the cells.
class CTableContextKeeper {
public:
    explicit CTableContextKeeper(CTextLayoutContext& context)
        : m_lines(context), m_context(context), m_dotLeader(std::exchange(context.dotLeader, false)) {}
    ~CTableContextKeeper() { m_context.dotLeader = m_dotLeader; }
    CTableContextKeeper(const CTableContextKeeper&) = delete;
    CTableContextKeeper& operator=(const CTableContextKeeper&) = delete;

private:
    CLineBoxKeeper m_lines;
    CTextLayoutContext& m_context;
    bool m_dotLeader;
};

}  // namespace

void FillTableBoxes(CDocumentState& state, const nsVHPDF::TFmtPage& page) {
    state.tableBoxes.clear();
    CollectTables(page, state.tableBoxes, 0);
}

CPageNodeVisitorTacticsB::CPageNodeVisitorTacticsB()
    : m_state(CDocumentState::Instance()), m_context(CTextLayoutContext::Instance()),
      m_indentation(std::make_unique<TinyXMLNodeW>("w:ind")) {}

void CPageNodeVisitorTacticsB::Reset() {
    m_seenPageChildren = false;
    m_lastElement = nullptr;
    m_lastText.reset();
    m_lastElementFlag = m_columnStart = m_blockStart = m_firstText = false;
    m_columnEnd = m_blockEnd = m_lastTextFlag = false;
    m_page = nullptr;
    m_columnIndex = -1;
    m_columns.clear();
    m_extraWidth0 = 0;
    m_verticalPosition = 0;
    m_groupMarker = 0;
    // Before a group sets them: the top margin and no previous paragraph.
    m_groupStart = m_groupTop = m_previousGroupStart = m_state.geometry.top;
    m_previousColumn = -1;
    m_previousGroupMarker = -1;
    m_columnBreakDone = false;
    m_paragraphBuilt = false;
    m_singleColumnOpen = false;
    m_sectionOpening = true;
    // The first page keeps its first section continuous: a reader may push
    // a document that opens with a new-page section down the page.
    m_sectionClosed = ++m_context.pagesStarted <= 1;
    m_indentation = std::make_unique<TinyXMLNodeW>("w:ind");
    m_groupColumnXs.clear();
    m_flowParagraph = nullptr;
    m_flowColumn = -1;
    m_flowLastPiece.reset();
    m_flowNeedsSpace = false;
    m_sectionTail = nullptr;
}

bool CPageNodeVisitorTacticsB::Visit(const TFmtDataPtr& node, int level, TinyXMLNodeW* target) {
    if (!node || !target) return false;
    switch (node->TypeCode()) {
    case nsVHPDF::kFmtText:
        return VisitText(node, level, target);
    case nsVHPDF::kFmtPage:
        if (!m_page) m_page = static_cast<const TFmtElemNode*>(node.get());
        [[fallthrough]];
    case nsVHPDF::kFmtElemNode:
        return VisitElement(*static_cast<const TFmtElemNode*>(node.get()), level, target);
    default:
        return true;
    }
}

void CPageNodeVisitorTacticsB::NoteLastElement(const TFmtDataPtr& child, int parentType) {
    const TFmtElemNode* element = AsElement(child);
    if ((element && element->elementType == nsVHPDF::kElemColumnGroup) || parentType == nsVHPDF::kElemColumnGroup)
        m_state.columnGroup = true;
    TFmtDataPtr node = child;
    for (int depth = 0; depth <= kMaxFloatingDepth; ++depth) {
        if (AsText(node)) {
            m_lastText = node;
            break;
        }
        const TFmtElemNode* e = AsElement(node);
        if (!e) break;
        if (e->elementType == nsVHPDF::kElemColumnGroup) m_state.columnGroup = true;
        if (e->children.empty()) break;
        node = e->children.back();
    }
    m_lastElementFlag = true;
}

bool CPageNodeVisitorTacticsB::VisitChildren(const std::vector<TFmtDataPtr>& children, int parentType, int level,
                                             TinyXMLNodeW* target) {
    if (!m_seenPageChildren) {
        m_seenPageChildren = true;
        m_lastElement = children.empty() ? nullptr : children.back().get();
    }
    if (children.empty()) return false;
    for (size_t i = 0; i < children.size(); ++i) {
        const TFmtDataPtr& child = children[i];
        const bool isText = AsText(child) != nullptr;
        if (child && child.get() == m_lastElement) NoteLastElement(child, parentType);
        if (i + 1 == children.size()) {
            if (parentType == nsVHPDF::kElemColumn) m_columnEnd = true;
            if (parentType == nsVHPDF::kElemBlock) m_blockEnd = true;
            if (isText) m_lastTextFlag = true;
        }
        if (i == 0) {
            if (parentType == nsVHPDF::kElemColumn) m_columnStart = true;
            if (parentType == nsVHPDF::kElemBlock) m_blockStart = true;
            if (isText) m_firstText = true;
        }
        m_visitedListSize = children.size();
        Visit(child, level, target);
    }
    return true;
}

bool CPageNodeVisitorTacticsB::VisitElement(const TFmtElemNode& element, int level, TinyXMLNodeW* target) {
    const CSectionGeometry& g = m_state.geometry;
    switch (element.elementType) {
    case nsVHPDF::kElemColumn: {
        m_columnBreakDone = false;
        if (IsPage(element)) m_verticalPosition = m_groupStart = g.top;
        if (level != 0) {
            ++m_columnIndex;
            if (m_columnIndex == 0) m_groupMarker = static_cast<uint16_t>(m_visitedListSize % 65536);
        }
        m_columns[m_columnIndex] = element.box;
        const bool ok = VisitContent(element, level, target);
        m_columnEnd = false;
        return ok;
    }
    case nsVHPDF::kElemColumnGroup: {
        m_groupMarker = 0;
        if (IsPage(element)) m_verticalPosition = m_groupStart = g.top;
        // Single-column text written since the last group already took its
        // room; the group's blank lines start below it, not above it.
        if (m_verticalPosition > m_groupStart) m_groupStart = m_verticalPosition;
        m_groupTop = element.box.top();
        m_groupColumnXs.clear();
        for (const TFmtDataPtr& child : element.children)
            if (const TFmtElemNode* column = AsElement(child)) m_groupColumnXs.push_back(column->box.x);
        m_state.columnSectionWritten = true;
        const bool ok = VisitContent(element, level + 1, target);
        const bool bare = m_state.lastPage && m_state.columnGroup;
        TinyXMLNodeW* holder = bare ? nullptr : TakeSectionTail();
        AppendColumnGroupSection(BlockLevel(target), g, m_columns, m_extraWidth0, bare,
                                 !std::exchange(m_sectionClosed, true), holder);
        m_sectionOpening = true;
        m_columns.clear();
        m_extraWidth0 = 0;
        m_groupStart = element.box.bottom();
        m_columnIndex = -1;
        return ok;
    }
    case nsVHPDF::kElemParagraph:
        return VisitParagraph(element, level, target);
    case nsVHPDF::kElemBlock: {
        const bool ok = VisitContent(element, level + 1, target);
        m_blockEnd = false;
        return ok;
    }
    default:
        return VisitContent(element, level, target);
    }
}

TFmtBox CPageNodeVisitorTacticsB::TextArea() const {
    const CSectionGeometry& g = m_state.geometry;
    TFmtBox area = g.pageBox;
    area.x = g.left;
    area.width = g.pageBox.width - g.left - g.right;
    return area;
}

TFmtBox CPageNodeVisitorTacticsB::ColumnBox(int column) const {
    auto it = m_columns.find(column);
    return it == m_columns.end() ? TextArea() : it->second;
}

void CPageNodeVisitorTacticsB::WriteBlankLines(TinyXMLNodeW* target, float rem, int count) {
    TinyXMLNodeW* first =
        AppendBlankLines(target, kLineUnit, rem, count, m_paragraphBuilt ? m_indentation.get() : nullptr);
    if (first && m_columnIndex > 0 && m_columnStart && m_blockStart) {
        AppendColumnBreakRun(first);
        m_columnBreakDone = true;
    }
}

bool CPageNodeVisitorTacticsB::VisitParagraph(const TFmtElemNode& paragraph, int level, TinyXMLNodeW* target) {
    target = BlockLevel(target);
    const CSectionGeometry& g = m_state.geometry;
    const int c = m_columnIndex;
    const TFmtBox& P = paragraph.box;
    const bool flow = CSharedDocument::Instance().flowParagraphs;
    if (m_flowParagraph) {
        if (flow && !paragraph.paraFormat && m_flowColumn == c) return ContinueFlowParagraph(paragraph, level);
        m_flowParagraph = nullptr;
    }
    const nsVHPDF::TFmtParaFormat* format = flow ? paragraph.paraFormat.get() : nullptr;
    bool reflows = format && format->lineCount > 1;
    bool lineByLine = false;

    // 1-2: where tab stops are measured from, then the scan for them. A
    // paragraph of several lines has no tab stops: its gaps are spaces.
    m_context.inColumn = c > 0 || reflows ? 1 : 0;
    m_context.leftReference = c > 0 ? P.x : g.left;
    m_context.dotLeader = false;
    ScanParagraph(paragraph, m_context);

    // 3: room that floating tables across the column take above the paragraph.
    const float start = c != m_previousColumn ? m_groupStart : m_verticalPosition;
    const TFmtBox column = (m_groupMarker == 1 && c == 0) ? TextArea() : ColumnBox(c);
    float reserve = TableReserve(m_state.tableBoxes, column, start, P);

    // 4: the first paragraph of a column starts at the group's top.
    if (c >= 0 && m_columnStart && m_blockStart &&
        (c != m_previousColumn || m_previousGroupMarker != m_groupMarker)) {
        if (c != m_previousColumn || std::fabs(m_groupStart - m_previousGroupStart) >= kSameGroupStart)
            m_verticalPosition = m_groupStart;
        if (c == 0) {
            m_groupReached = false;
            const float gap = Finite(m_groupTop - m_verticalPosition - reserve);
            const int n = LineCount(gap);
            const float rem = gap - kLineUnit * n;
            // Full-width text right above the group still needs its own
            // section, or the group's columns take it in too.
            if (n >= 1 || rem > kMinGroupGap || m_singleColumnOpen) {
                // Reflowing, the paragraph that ends the part above keeps
                // the gap as spacing after (readers start every column of
                // the group below it); blank lines only without one.
                TinyXMLNodeW* tail = flow ? TakeSectionTail() : nullptr;
                if (tail) {
                    if (auto* spacing = static_cast<TinyXMLNodeW*>(tail->FirstChildElement("w:spacing")))
                        spacing->Attr("w:after", TwipsText(std::max(0.0f, gap)));
                } else {
                    WriteBlankLines(target, rem, std::max(n, 0));
                }
                AppendSingleColumnBreakParagraph(target, g, !std::exchange(m_sectionClosed, true), tail);
                m_sectionOpening = true;
                m_singleColumnOpen = false;
                m_verticalPosition = m_groupTop;
                m_groupReached = true;
                reserve = 0;
            }
        }
        if (m_groupReached) m_verticalPosition = m_groupTop;
    }

    // 5-6: blank lines down to the paragraph, and its exact line height.
    m_context.lineBox = P;
    const float h = Finite(P.height);
    const float lead = Finite(P.top() - m_verticalPosition - reserve);
    int n = LineCount(lead);
    float rem = lead - kLineUnit * n;
    m_lineHeight = h;
    float before = 0;
    if (flow) {
        // No blank lines: the gap is spacing before. Lines of the pitch
        // stand at the bottom of their line height, so the first line's
        // extra height is part of the gap.
        const float pitch = reflows ? Finite(format->pitch) : h;
        m_lineHeight = pitch > 0 ? pitch : kLineUnit;
        before = lead - std::max(0.0f, m_lineHeight - h);
        // Lines further apart than they are high (rows of a table without
        // rules) with the first one close under the text above: at the
        // paragraph's pitch it would stand lower, and all below it, so the
        // lines stay lines.
        if (reflows && before < 0 && m_lineHeight - h > kMaxLineSpread * m_lineHeight) {
            lineByLine = true;
            reflows = false;
            format = nullptr;
            m_lineHeight = h;
            before = lead;
            m_context.tabStops.clear();
            m_context.inColumn = c > 0 ? 1 : 0;
            ScanParagraph(paragraph, m_context);
        }
        // A line whose box reaches into the one above (boxes taller than the
        // pitch) is that much lower, as blank lines would make it.
        if (!reflows && before < 0) {
            m_lineHeight = std::max(m_lineHeight + before, 0.5f * m_lineHeight);
            before = 0;
        }
    } else if (n >= 0) {
        if (h * 0.5f >= rem || rem + h < 2 * kLineUnit) {
            m_lineHeight = rem + h > 0 ? rem + h : kLineUnit;
            rem = 0;
        }
        const TFmtText* firstPiece = nullptr;
        for (const TFmtDataPtr& child : paragraph.children)
            if ((firstPiece = AsText(child))) break;
        const float size = firstPiece && firstPiece->attr ? Finite(firstPiece->attr->size) : 0;
        if (!paragraph.children.empty() && size * 0.5f > m_lineHeight) {
            const int steps = static_cast<int>(std::clamp(std::trunc(size / kLineUnit), 0.0f, float(kMaxLines)));
            if (steps > 0) {
                if (steps < n) {
                    n -= steps;
                    m_lineHeight += rem + kLineUnit * steps;
                } else {
                    m_lineHeight += rem + kLineUnit * n;
                    n = 0;
                }
                rem = 0;
            } else if (n > 0) {
                m_lineHeight += rem + kLineUnit;
                --n;
                rem = 0;
            }
        }
        WriteBlankLines(target, rem, n);
    }

    // Readers set the spacing before a section's first paragraph above all
    // of its columns, so in a column group that gap is a line of its own.
    if (flow && std::exchange(m_sectionOpening, false) && c == 0 && m_groupColumnXs.size() > 1 && before > 0) {
        AppendBlankLines(target, before, 0, 1, nullptr);
        before = 0;
    }

    // 7: the paragraph and its properties.
    TinyXMLNodeW* p = AppendFlowParagraph(target);
    if (c < 0) m_singleColumnOpen = true;
    TinyXMLNodeW* pPr = flow ? BuildFlowProperties(paragraph, format, p, before) : BuildParagraphProperties(paragraph, p);
    m_previousColumn = c;
    m_previousGroupStart = m_groupStart;

    bool ok = true;
    bool nearTable = false, besideTable = false;
    for (const TFmtBox& table : m_state.tableBoxes) {
        const float dv = Distance(P.top(), P.bottom(), table.top(), table.bottom());
        const float dh = Distance(P.left(), P.right(), table.left(), table.right());
        if (Overlaps(P, table) || (dv < kTableNear && dv < P.height && dh < kTableNear && dh < 1.5f * P.height))
            nearTable = true;
        if (std::min(P.bottom(), table.bottom()) > std::max(P.top(), table.top()) && P.left() >= table.right())
            besideTable = true;
    }
    if (nearTable) {
        // 8: out of the flow; the empty paragraph keeps its place.
        m_textBoxes.push_back(TFmtDataPtr(const_cast<TFmtElemNode*>(&paragraph)));
        m_verticalPosition = P.bottom();
        if (c > 0 && !m_columnBreakDone) {
            AppendColumnBreakRun(p);
            m_columnBreakDone = true;
        }
        m_previousGroupMarker = m_groupMarker;
    } else {
        // 9: in the flow.
        if (besideTable) {
            if (auto* ind = static_cast<TinyXMLNodeW*>(pPr->FirstChildElement("w:ind"))) {
                int left = 0;
                ind->Attribute("w:left", &left);
                ind->Attr("w:left", std::to_string(int64_t(left) + FirstLineIndent(*ind)));
                SetFirstLineIndent(ind, 0);
            }
        }
        if (c > 0 && !m_columnBreakDone) {
            AppendColumnBreakRun(p);
            m_columnBreakDone = true;
        }
        int mode = kModeFlowing;
        Flush(p, &mode);
        if (flow) {
            m_flowColumn = c;
            ok = WriteFlowLine(paragraph, format ? format->markerLength : 0, level, p);
            if (lineByLine) m_flowParagraph = nullptr;
        } else {
            ok = VisitContent(paragraph, level + 1, p);
        }
        m_verticalPosition = Finite(P.bottom());
    }
    m_context.tabStops.clear();
    m_lastTextFlag = false;
    return ok;
}

TinyXMLNodeW* CPageNodeVisitorTacticsB::BuildParagraphProperties(const TFmtElemNode& paragraph, TinyXMLNodeW* p) {
    const CSectionGeometry& g = m_state.geometry;
    const int c = m_columnIndex;
    const TFmtBox& P = paragraph.box;
    const TFmtBox C = ColumnBox(c);

    TinyXMLNodeW* pPr = p->Add("w:pPr");
    AppendTabList(pPr, m_context.tabStops);
    if (paragraph.rightToLeft) pPr->Add("w:bidi");
    pPr->Add("w:spacing")
        ->Attr("w:before", "0")
        ->Attr("w:after", "0")
        ->Attr("w:line", TwipsText(m_lineHeight))
        ->Attr("w:lineRule", "exact");

    m_indentation = std::make_unique<TinyXMLNodeW>("w:ind");
    if (paragraph.rightToLeft) {
        // A right-to-left paragraph starts at its right edge: "left" and the
        // first-line indent are measured from the right margin, and "left"
        // alignment is the start side.
        const float rightEdge = g.pageBox.width - g.right;
        if (c <= 0) m_indentation->Attr("w:left", TwipsText(rightEdge - C.right()));
        float first = C.right() - P.right();
        if (C.width < P.width + first) first = C.width - P.width;
        SetFirstLineIndent(m_indentation.get(), Twips(first));
    } else {
        if (c <= 0) m_indentation->Attr("w:left", TwipsText(C.x - g.left));
        if (c == 0) {
            const float overflow = P.right() + (C.x - g.left) - C.right();
            if (overflow > 0) m_extraWidth0 = std::max(m_extraWidth0, overflow);
        }
        float first = P.x - C.x;
        if (C.width < P.width + first) first = C.width - P.width;
        SetFirstLineIndent(m_indentation.get(), Twips(first));
    }
    // Each paragraph is one line of the page: a reader whose substitute
    // fonts set it a little wider must not wrap it onto a second line and
    // push the rest of the page down. It may run on into the margin at its
    // end instead, and past the paper's edge when there is no margin.
    const float endMargin = paragraph.rightToLeft ? g.left : g.right;
    m_indentation->Attr("w:right", TwipsText(-std::max(endMargin, kMinRunOn)));
    m_paragraphBuilt = true;
    pPr->LinkEndChild(m_indentation->Clone());

    pPr->Add("w:jc")->Attr("w:val", "left");
    pPr->Add("w:rPr");
    CloseSectionIfLast(pPr);
    return pPr;
}

TinyXMLNodeW* CPageNodeVisitorTacticsB::TakeSectionTail() {
    TinyXMLNodeW* tail = std::exchange(m_sectionTail, nullptr);
    // The paragraph that ends a section takes no further lines.
    if (tail && m_flowParagraph && m_flowParagraph->FirstChildElement("w:pPr") == tail) m_flowParagraph = nullptr;
    return tail;
}

void CPageNodeVisitorTacticsB::CloseSectionIfLast(TinyXMLNodeW* pPr) {
    // The section that ends here follows the paragraph mark's properties,
    // as the schema orders them.
    if (pPr->FirstChildElement("w:sectPr")) return;
    if (!m_state.lastPage && !m_state.columnGroup && m_lastElementFlag && m_columnEnd && m_blockEnd) {
        m_sectionTail = nullptr;
        AppendSectionOnlyBlock(pPr, m_state.geometry, !std::exchange(m_sectionClosed, true));
        m_sectionOpening = true;
        m_state.columnSectionWritten = true;
        m_singleColumnOpen = false;
    }
}

TinyXMLNodeW* CPageNodeVisitorTacticsB::BuildFlowProperties(const TFmtElemNode& paragraph,
                                                            const nsVHPDF::TFmtParaFormat* format, TinyXMLNodeW* p,
                                                            float before) {
    const CSectionGeometry& g = m_state.geometry;
    const int c = m_columnIndex;
    const TFmtBox& P = paragraph.box;
    // The frame the indents are measured from: the text area, or the
    // section column the paragraph stands in. Section column 0 starts at the
    // left margin and is as wide as from its column to the next; a later one
    // starts at its column. A paragraph wider than its frame gets a negative
    // end indent (into the gutter) rather than a wider column, which would
    // move the next columns.
    CFlowFrame frame{g.left, g.pageBox.width - g.right, paragraph.rightToLeft ? g.left : g.right};
    if (c >= 0) {
        if (c > 0) frame.start = ColumnBox(c).x;
        const size_t next = static_cast<size_t>(c) + 1;
        if (next < m_groupColumnXs.size()) {
            frame.end = c == 0 ? g.left + (m_groupColumnXs[1] - m_groupColumnXs[0]) + m_extraWidth0 : m_groupColumnXs[next];
            frame.overhang = 0;
        }
    }
    nsVHPDF::TFmtParaFormat single;
    if (!format) {
        // A line of its own: placed where it stands, with room to its end.
        const float size = P.height > 0 ? P.height : kLineUnit;
        single.left = paragraph.rightToLeft ? std::min(P.left() - 0.5f * size, frame.start) : P.left();
        single.right = paragraph.rightToLeft ? P.right() : std::max(P.right() + 0.5f * size, frame.end);
        single.firstLeft = paragraph.rightToLeft ? P.right() : P.left();
        format = &single;
    }
    TinyXMLNodeW* pPr = AppendFlowProperties(p, paragraph, *format, frame, before, m_lineHeight);
    NoteHeadingLook(format->headingLevel, paragraph);
    if (const TiXmlElement* ind = pPr->FirstChildElement("w:ind")) {
        m_indentation.reset(static_cast<TinyXMLNodeW*>(ind->Clone()));
        m_paragraphBuilt = true;
    }
    CloseSectionIfLast(pPr);
    m_sectionTail = pPr->FirstChildElement("w:sectPr") ? nullptr : pPr;
    return pPr;
}

bool CPageNodeVisitorTacticsB::WriteFlowLine(const TFmtElemNode& line, int markerLength, int level, TinyXMLNodeW* p) {
    const CFlowLine split = SplitFlowLine(line, markerLength);
    const bool spaces = std::exchange(m_context.realSpaces, true);
    const TiXmlElement* pPr = p->FirstChildElement("w:pPr");
    const bool heading = pPr && pPr->FirstChildElement("w:pStyle");
    const bool boldStyled = std::exchange(m_context.boldStyled, heading);
    int mode = kModeFlowing;
    for (const TFmtDataPtr& piece : split.marker) CreateObject(piece, &mode, p);
    if (!split.marker.empty()) AppendTabRun(p, AsText(split.marker.front()));
    const bool ok = VisitContent(split.rest, level + 1, p);
    if (split.softHyphen) AppendJoinRun(p, LastPiece(split.rest), true);
    m_context.realSpaces = spaces;
    m_context.boldStyled = boldStyled;

    m_flowParagraph = line.lineEnd != nsVHPDF::kLineEndsParagraph ? p : nullptr;
    m_flowNeedsSpace = line.lineEnd == nsVHPDF::kLineWraps;
    m_flowLastPiece.reset();
    for (auto it = line.children.rbegin(); it != line.children.rend() && !m_flowLastPiece; ++it)
        if (AsText(*it)) m_flowLastPiece = *it;
    return ok;
}

bool CPageNodeVisitorTacticsB::ContinueFlowParagraph(const TFmtElemNode& line, int level) {
    TinyXMLNodeW* p = m_flowParagraph;
    if (auto* pPr = static_cast<TinyXMLNodeW*>(p->FirstChildElement("w:pPr"))) CloseSectionIfLast(pPr);
    if (m_flowNeedsSpace) AppendJoinRun(p, AsText(m_flowLastPiece), false);
    m_context.lineBox = line.box;
    m_context.inColumn = 1;
    const bool ok = WriteFlowLine(line, 0, level, p);
    m_verticalPosition = Finite(line.box.bottom());
    m_context.tabStops.clear();
    m_lastTextFlag = false;
    return ok;
}

bool CPageNodeVisitorTacticsB::IsRememberedLastText(const TFmtText& piece) const {
    const TFmtText* last = AsText(m_lastText);
    return last && last->text == piece.text && SameBox(last->box, piece.box);
}

bool CPageNodeVisitorTacticsB::VisitText(const TFmtDataPtr& node, int /*level*/, TinyXMLNodeW* target) {
    const TFmtText& piece = *AsText(node);
    // A piece outside any paragraph still needs one around its runs.
    const std::string targetName = target->Value();
    if (targetName != "w:p" && targetName != "w:hyperlink") target = AppendFlowParagraph(target);

    if (piece.text.empty()) {
        m_context.previousRightEdge = piece.box.right();
        return true;
    }
    const float size = piece.attr ? piece.attr->size : 12.0f;
    const int c = m_columnIndex;
    int mode = kModeFlowing;

    // 1: a space piece is either a wide gap (tab) or a plain narrow space.
    bool wideGap = false;
    if (IsAllSpaces(piece.text)) {
        if (m_context.inColumn || SpacesThatFit(kGapFace, size, piece.box.width) < kTabMinSpaces) {
            if (piece.attr) piece.attr->fontName.clear();
        } else {
            wideGap = true;
        }
    }
    // 2: a narrow gap before the piece becomes a stretched one-space filler.
    if (!m_firstText) {
        const float gap = piece.box.x - m_context.previousRightEdge;
        if (gap > 1 && (m_context.inColumn || SpacesThatFit(kGapFace, size, gap) < kTabMinSpaces)) {
            TFmtDataPtr filler(MakeFillerText(piece, 1, m_context.previousRightEdge, gap));
            CreateObject(filler, &mode, target);
        }
    }
    // 3: the tab stop that the scan put at this piece.
    if (!m_context.tabStops.empty()) {
        const float at = wideGap ? piece.box.right() : piece.box.x;
        auto firstStop = m_context.tabStops.begin();
        if (std::fabs(firstStop->position - at) < kSameEdge) {
            AppendTabRun(target, wideGap ? &piece : nullptr);
            m_context.tabStops.erase(firstStop);
        }
    }
    m_columnStart = m_blockStart = m_firstText = false;
    // 4-5: the piece itself.
    if (c >= 1) {
        AppendColumnMarkerRun(target, !m_columnBreakDone);
        m_columnBreakDone = true;
    }
    if (c >= 1 || !wideGap) {
        CreateObject(node, &mode, target);
        if (m_lastTextFlag && !m_state.lastPage && IsRememberedLastText(piece)) m_lastElementFlag = false;
    }
    m_context.previousRightEdge = piece.box.right();
    return true;
}

bool CPageNodeVisitorTacticsB::CollectFloating(const TFmtDataPtr& subElement, int /*level*/,
                                               TinyXMLNodeW* /*target*/) {
    if (!subElement || subElement->TypeCode() != nsVHPDF::kFmtElemNode) return false;
    CollectFrom(*static_cast<const TFmtElemNode*>(subElement.get()), 0);
    return true;
}

void CPageNodeVisitorTacticsB::CollectFrom(const TFmtElemNode& element, int depth) {
    if (depth > kMaxFloatingDepth) return;
    if (const TFmtElemNode* sub = AsElement(element.subElement)) CollectFrom(*sub, depth + 1);
    for (const TFmtDataPtr& child : element.children) {
        if (!child) continue;
        switch (child->TypeCode()) {
        case nsVHPDF::kFmtPolyline:
        case nsVHPDF::kFmtPolygon:
            m_shapes.push_back(child);
            break;
        case nsVHPDF::kFmtJpeg:
            PageImageList().push_back(child);
            break;
        case nsVHPDF::kFmtTable:
            m_tables.push_back(child);
            break;
        case nsVHPDF::kFmtElemNode: {
            const auto* e = static_cast<const TFmtElemNode*>(child.get());
            if (e->elementType == nsVHPDF::kElemParagraph || e->elementType == nsVHPDF::kElemBlock)
                m_textBoxes.push_back(child);
            else
                CollectFrom(*e, depth + 1);
            break;
        }
        default:
            break;
        }
    }
}

bool CPageNodeVisitorTacticsB::CreateObject(const TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) {
    if (!node) return false;
    CObjectCreator* creator = CreatorFor(node->TypeCode());
    return creator ? creator->Create(node, mode, target) : false;
}

namespace {

// An empty paragraph of exact height `lineTwips` that anchors floating
// objects.
std::unique_ptr<TinyXMLNodeW> AnchorParagraph(const char* lineTwips) {
    auto p = std::make_unique<TinyXMLNodeW>("w:p");
    p->Attr("w:rsidR", kParagraphRsid)->Attr("w:rsidRDefault", kParagraphRsid)->Attr("w:rsidP", kParagraphRsid);
    p->Add("w:pPr")->Add("w:spacing")->Attr("w:after", "0")->Attr("w:line", lineTwips)->Attr("w:lineRule", "exact");
    return p;
}

}  // namespace

bool CPageNodeVisitorTacticsB::Flush(TinyXMLNodeW* target, int* mode) {
    const CLineBoxKeeper keepAnchorLine(m_context);
    const int m = mode ? *mode : kModeFlowing;
    if (m == kModeFlowing) {
        int tableMode = m;
        for (auto it = m_tables.begin(); it != m_tables.end();) {
            const bool created = CreateObject(*it, &tableMode, target);
            it = created ? m_tables.erase(it) : it + 1;
        }
    }

    std::vector<TFmtDataPtr>& images = PageImageList();
    const bool objects = !images.empty() || !m_shapes.empty() || !m_textBoxes.empty();
    const bool pageTables = m != kModeFlowing && !m_tables.empty();
    if (!objects && !pageTables) return true;

    TinyXMLNodeW* anchor = target;
    std::unique_ptr<TinyXMLNodeW> anchorParagraph;
    if (m != kModeFlowing) {
        // Positioned tables need a paragraph of their page before them:
        // right after the previous page's section break, readers place them
        // on that page. Holding no object, it is a tenth of a point high,
        // so the flow below keeps its place.
        anchorParagraph = AnchorParagraph(objects ? "20" : "2");
        anchor = anchorParagraph.get();
    }
    bool result = true;
    int floating = kModeFloating;
    for (const TFmtDataPtr& box : m_textBoxes) result = CreateObject(box, &floating, anchor);
    for (const TFmtDataPtr& image : images) result = CreateObject(image, &floating, anchor);
    for (const TFmtDataPtr& shape : m_shapes) result = CreateObject(shape, &floating, anchor);
    if (anchorParagraph) target->LinkEndChild(anchorParagraph.release());
    if (pageTables) {
        const CTableContextKeeper keep(m_context);
        int tableMode = m;
        for (const TFmtDataPtr& table : m_tables) CreateObject(table, &tableMode, target);
        m_tables.clear();
    }
    m_textBoxes.clear();
    images.clear();
    m_shapes.clear();
    return result;
}

}  // namespace nsDOCX
