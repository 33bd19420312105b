#include "layout/Paragraphs.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <map>
#include <string_view>

#include "com/CharClass.h"
#include "layout/PageBuilder.h"
#include "pagemodel/FmtData.h"

namespace engine {

namespace {

// What the grouping needs of one line. Edges are mirrored for right-to-left
// lines (start = -x1), so one set of rules serves both directions.
struct TLineFacts {
    float start = 0, end = 0;
    float baseline = 0, height = 0;
    float size = 0;
    bool bold = false;
    bool cells = false;  // a row of cells, or text of unknown widths: never joined
    bool rightToLeft = false;
    float firstWord = 0;  // width of the first word
    std::u16string text;  // runs joined, a space where runs stand apart
    std::vector<std::string> families;  // of the runs holding more than spaces
    int marker = 0;
    int words = 0;
};

// Letters and digits of any script: ASCII ones, and every character from
// U+00C0 on that is no punctuation, symbol of the common blocks, private
// use or replacement character.
bool IsWordChar(char16_t c) {
    if (c < 0x80) return std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xD800 && c <= 0xF8FF)) return false;
    if ((c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
        (c >= 0xFF5B && c <= 0xFF65) || c >= 0xFFF0)
        return false;
    return true;
}
bool IsLetter(char16_t c) { return IsWordChar(c) && !IsDigit(c); }

char16_t Folded(char16_t c) {
    if (c < 0x80) return static_cast<char16_t>(std::tolower(c));
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    if (c >= 0x100 && c <= 0x17F && c % 2 == 0) return static_cast<char16_t>(c + 1);
    return c;
}

bool IsBullet(char16_t c) {
    switch (c) {
        case 0x2022: case 0x2023: case 0x25E6: case 0x2043: case 0x2219: case 0x25AA: case 0x25AB:
        case 0x25CF: case 0x25CB: case 0x25A0: case 0x25A1: case 0x2013: case 0x2014: case u'-':
        case u'*': case 0xB7: case 0x27A2: case 0x2713: case 0x2714: case 0x25BA: case 0x25B6:
        case 0xF0B7: case 0xF0A7: case 0xF0D8: case 0xF076: case 0xF0FC:
            return true;
        default:
            return false;
    }
}

float DominantSize(const TTextLine& line) {
    std::map<int, size_t> bySize;
    for (const TTextRun& run : line.runs) {
        size_t n = 0;
        for (char16_t c : run.text) n += IsSpace(c) ? 0 : 1;
        bySize[static_cast<int>(std::lround(run.size * 2))] += n;
    }
    int best = 0;
    size_t most = 0;
    for (const auto& [half, n] : bySize)
        if (n > most) most = n, best = half;
    return most ? best / 2.0f : (line.runs.empty() ? 0 : line.runs.front().size);
}

TLineFacts LineFacts(const TTextLine& line, const TParagraphSettings& s) {
    TLineFacts f;
    f.rightToLeft = line.rightToLeft;
    f.start = f.rightToLeft ? -line.box.x1 : line.box.x0;
    f.end = f.rightToLeft ? -line.box.x0 : line.box.x1;
    f.baseline = line.baseline;
    f.height = line.box.Height();
    f.size = DominantSize(line);
    const float em = std::max(f.size, 1.0f);

    // Gaps between words: one wider than `cellGapEm`, or several wider than
    // an em, make the line a row of cells (a table's, a form's).
    int wideGaps = 0;
    auto gap = [&](float width) {
        if (width > s.cellGapEm * em) f.cells = true;
        if (width > em) ++wideGaps;
    };
    bool anyLetters = false, allBold = true;
    for (size_t i = 0; i < line.runs.size(); ++i) {
        const TTextRun& run = line.runs[i];
        const bool letters = std::any_of(run.text.begin(), run.text.end(), IsLetter);
        if (!run.text.empty() && !std::all_of(run.text.begin(), run.text.end(), IsSpace) &&
            std::find(f.families.begin(), f.families.end(), run.family) == f.families.end())
            f.families.push_back(run.family);
        if (letters) {
            anyLetters = true;
            allBold = allBold && (run.style & nsVHPDF::kStyleBold);
        }
        if (i > 0) {
            const TTextRun& prev = line.runs[i - 1];
            const float between = f.rightToLeft ? prev.box.x0 - run.box.x1 : run.box.x0 - prev.box.x1;
            gap(between);
            if (between > 0.15f * em && !f.text.empty() && !IsSpace(f.text.back()) && !run.text.empty() &&
                !IsSpace(run.text.front()))
                f.text += u' ';
        }
        // A piece of spaces spans a gap between pieces; spaces inside a run
        // span the gap from the first space to the next word.
        if (!run.text.empty() && std::all_of(run.text.begin(), run.text.end(), IsSpace)) gap(run.box.Width());
        if (!f.rightToLeft && run.charLeft.size() == run.text.size()) {
            for (size_t k = 1; k < run.charLeft.size(); ++k) {
                if (IsSpace(run.text[k - 1]) && !IsSpace(run.text[k])) {
                    size_t j = k - 1;
                    while (j > 0 && IsSpace(run.text[j - 1])) --j;
                    if (j > 0) gap((run.charLeft[k] - run.charLeft[j]) / 20.0f);
                }
            }
        }
        f.text += run.text;
    }
    f.bold = anyLetters && allBold;
    if (wideGaps >= 2) f.cells = true;
    // Past a gap of more than an em, text in another face and size is a
    // piece of its own beside the line (a caption, a sidebar), not its end.
    const TTextRun* before = nullptr;
    for (const TTextRun& run : line.runs) {
        if (run.text.empty() || std::all_of(run.text.begin(), run.text.end(), IsSpace)) continue;
        if (before) {
            const float between = f.rightToLeft ? before->box.x0 - run.box.x1 : run.box.x0 - before->box.x1;
            if (between > em && run.family != before->family && std::fabs(run.size - before->size) > 0.5f)
                f.cells = true;
        }
        before = &run;
    }
    // Characters the PDF does not name (or names privately) are drawn by a
    // reader in some other font and width: such a line is kept as it is.
    if (std::any_of(f.text.begin(), f.text.end(), [](char16_t c) { return c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF); }))
        f.cells = true;

    // Words, and the width of the first: from the character positions when
    // the first run has them, else in proportion to the characters.
    size_t begin = 0;
    while (begin < f.text.size() && IsSpace(f.text[begin])) ++begin;
    size_t wordEnd = begin;
    while (wordEnd < f.text.size() && !IsSpace(f.text[wordEnd])) ++wordEnd;
    bool inWord = false;
    for (char16_t c : f.text) {
        if (!IsSpace(c) && !inWord) ++f.words;
        inWord = !IsSpace(c);
    }
    const TTextRun* first = line.runs.empty() ? nullptr : &line.runs.front();
    if (first && !f.rightToLeft && first->charLeft.size() == first->text.size() && wordEnd < first->text.size() &&
        begin < wordEnd)
        f.firstWord = (first->charLeft[wordEnd] - first->charLeft[begin]) / 20.0f;
    else if (!f.text.empty())
        f.firstWord = line.box.Width() * static_cast<float>(wordEnd - begin) / static_cast<float>(f.text.size());
    f.marker = ListMarkerLength(f.text);
    return f;
}

bool EndsInWordHyphen(const std::u16string& text) {
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    return n >= 2 && IsHyphen(text[n - 1]) && IsLetter(text[n - 2]);
}

bool StartsLower(const std::u16string& text) {
    for (char16_t c : text)
        if (!IsSpace(c)) return IsLower(c);
    return false;
}

bool EndsSentence(const std::u16string& text) {
    size_t n = text.size();
    while (n > 0 && (IsSpace(text[n - 1]) || text[n - 1] == u'"' || text[n - 1] == u')' || text[n - 1] == 0x201D))
        --n;
    if (n == 0) return false;
    const char16_t c = text[n - 1];
    return c == u'.' || c == u'!' || c == u'?' || c == u':' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
}

bool StartsCapital(const std::u16string& text) {
    for (char16_t c : text) {
        if (IsSpace(c) || c == u'"' || c == u'(' || c == 0x201C) continue;
        return IsUpper(c) || IsDigit(c);
    }
    return false;
}

float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

float SpaceWidth(float size) { return 0.28f * size; }

// Letters and digits, lower case: titles and text compared without
// punctuation, spacing or case.
std::u16string Normalised(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text)
        if (IsWordChar(c)) out += Folded(c);
    return out;
}

// A table of contents line: a leader of dots (". . ." or "....").
bool HasDotLeader(const std::u16string& text) {
    int dots = 0;
    for (char16_t c : text) {
        if (c == u'.' || c == 0x2026)
            dots += c == 0x2026 ? 3 : 1;
        else if (!IsSpace(c))
            dots = 0;
        if (dots >= 4) return true;
    }
    return false;
}

// Whether paragraph text reads as an outline title: the same letters and
// digits, maybe after a section number the outline leaves out, or the
// title with a little more (a page number).
bool ReadsAsTitle(const std::u16string& text, const std::u16string& title) {
    if (title.size() < 3) return text == title && !text.empty();
    size_t number = 0;
    while (number < text.size() && IsDigit(text[number])) ++number;
    const std::u16string bare = text.substr(number);
    for (const std::u16string* candidate : {&text, &bare}) {
        if (*candidate == title) return true;
        if (title.size() >= 8 && candidate->size() >= title.size() && candidate->size() <= title.size() + 4 &&
            candidate->compare(0, title.size(), title) == 0)
            return true;
    }
    return false;
}

// Where the lines of a block start and end, and how many reach its end.
struct TEdges {
    float start = 0, end = 0;
    int marginLines = 0;
};

struct TGroup {
    size_t first = 0, count = 1;
    float pitch = 0;  // 0 until a second line joins
    float left = 0;   // start of the lines after the first
    bool centred = false;
};

class TBlockParagraphs {
public:
    // `lines`: the lines of consecutive blocks of one column, top to bottom;
    // `blocks`: the block of each.
    TBlockParagraphs(std::vector<TTextLine*> lines, const std::vector<size_t>& blocks, const TParagraphSettings& s)
        : m_lines(std::move(lines)), m_s(s) {
        for (const TTextLine* line : m_lines) m_facts.push_back(LineFacts(*line, s));
        for (size_t i = 1; i < m_facts.size(); ++i) {
            const TLineFacts &a = m_facts[i - 1], &b = m_facts[i];
            const float dy = b.baseline - a.baseline;
            if (dy > 0 && std::fabs(a.size - b.size) <= s.sizeTolerance * std::max(a.size, b.size))
                m_pitches.emplace_back(a.size, dy);
        }
        // The edges a line is measured against: its block's, or all the
        // blocks' for a line that stands alone in its block.
        TEdges all = Edges(0, m_facts.size());
        m_edges.resize(m_facts.size());
        for (size_t i = 0; i < m_facts.size();) {
            size_t e = i + 1;
            while (e < m_facts.size() && blocks[e] == blocks[i]) ++e;
            const TEdges own = e - i >= 2 ? Edges(i, e) : all;
            for (size_t k = i; k < e; ++k) m_edges[k] = own;
            i = e;
        }
    }

    std::vector<TGroup> Group() const {
        std::vector<TGroup> groups;
        for (size_t i = 0; i < m_facts.size(); ++i) {
            if (!groups.empty() && Joins(groups.back(), i)) {
                TGroup& g = groups.back();
                const float dy = m_facts[i].baseline - m_facts[i - 1].baseline;
                g.pitch = g.count == 1 ? dy : (g.pitch * static_cast<float>(g.count - 1) + dy) / static_cast<float>(g.count);
                if (g.count == 1) {
                    g.left = m_facts[i].start;
                    g.centred = !SameStart(m_facts[g.first], m_facts[i].start) && Centred(m_facts[g.first], m_facts[i]);
                }
                ++g.count;
                continue;
            }
            TGroup g;
            g.first = i;
            g.left = m_facts[i].start;
            groups.push_back(g);
        }
        return groups;
    }

    TParagraphShape Shape(const TGroup& g) const {
        TParagraphShape p;
        p.count = g.count;
        const TLineFacts& head = m_facts[g.first];
        const TLineFacts& tail = m_facts[g.first + g.count - 1];
        const bool rtl = head.rightToLeft;
        float lastEnd = head.end, wrapLimit = 1e9f, startMin = head.start;
        for (size_t i = g.first; i < g.first + g.count; ++i) {
            const TLineFacts& f = m_facts[i];
            startMin = std::min(startMin, f.start);
            if (i + 1 < g.first + g.count) {
                lastEnd = std::max(lastEnd, f.end);
                const TLineFacts& next = m_facts[i + 1];
                wrapLimit = std::min(wrapLimit, f.end + SpaceWidth(f.size) + next.firstWord);
            }
        }
        const float em = std::max(head.size, 1.0f);
        const float tol = m_s.edgeToleranceEm * em;
        float start = g.count > 1 ? g.left : head.start;
        float first = head.start;
        float end;
        if (g.count == 1) {
            // One line: it must not wrap, and may take the block's width.
            end = std::max(head.end + 0.5f * em, m_edges[g.first].end);
            p.alignment = nsVHPDF::kAlignLeft;
            p.pitch = head.height;
        } else {
            p.pitch = g.pitch;
            const bool full = std::all_of(m_facts.begin() + static_cast<long>(g.first),
                                          m_facts.begin() + static_cast<long>(g.first + g.count - 1),
                                          [&](const TLineFacts& f) { return f.end >= lastEnd - tol; });
            if (g.centred) {
                // Centred: an em of room on both sides, so the widest line
                // never wraps where a reader's fonts set it wider.
                p.alignment = nsVHPDF::kAlignCenter;
                start = first = startMin - em;
                end = std::max(lastEnd, tail.end) + em;
            } else {
                p.alignment = full ? nsVHPDF::kAlignJustify : nsVHPDF::kAlignLeft;
                // Wrap between the longest line and the first width at which
                // a following word would have come up: the same breaks. A
                // justified paragraph is stretched to that edge, so it stays
                // within a quarter em of its lines' end.
                const float room = p.alignment == nsVHPDF::kAlignJustify ? 0.25f * em : em;
                end = wrapLimit > lastEnd ? lastEnd + std::min(0.5f * (wrapLimit - lastEnd), room) : lastEnd + 0.1f;
            }
        }
        // Back to page x; a right-to-left paragraph's first line starts at
        // its right edge.
        p.left = rtl ? -end : start;
        p.right = rtl ? -start : end;
        p.firstLeft = rtl ? -first : first;
        if (head.marker > 0) {
            p.markerLength = head.marker;
            // A one-line item's text starts where its marker ends.
            if (g.count == 1 && !rtl) p.left = TextStartAfterMarker(*m_lines[g.first], head.marker, p.left);
        }
        return p;
    }

    const std::vector<TLineFacts>& Facts() const { return m_facts; }
    TTextLine& Line(size_t i) const { return *m_lines[i]; }

private:
    TEdges Edges(size_t from, size_t to) const {
        TEdges e{1e9f, -1e9f, 0};
        for (size_t i = from; i < to; ++i) e.start = std::min(e.start, m_facts[i].start), e.end = std::max(e.end, m_facts[i].end);
        for (size_t i = from; i < to; ++i)
            if (m_facts[i].end >= e.end - m_s.edgeToleranceEm * std::max(m_facts[i].size, 1.0f)) ++e.marginLines;
        return e;
    }
    // The median pitch between lines of about `size`.
    float UsualPitch(float size) const {
        std::vector<float> pitches;
        for (const auto& [s, dy] : m_pitches)
            if (std::fabs(s - size) <= m_s.sizeTolerance * std::max(s, size)) pitches.push_back(dy);
        return Median(std::move(pitches));
    }
    const TEdges& EdgesOf(const TLineFacts& f) const { return m_edges[static_cast<size_t>(&f - m_facts.data())]; }

    bool SameStart(const TLineFacts& a, float start) const {
        return std::fabs(a.start - start) <= m_s.edgeToleranceEm * std::max(a.size, 1.0f);
    }

    bool Centred(const TLineFacts& a, const TLineFacts& b) const {
        const float tol = m_s.edgeToleranceEm * std::max(a.size, 1.0f);
        const float ca = (a.start + a.end) / 2, cb = (b.start + b.end) / 2;
        const float start = std::min(EdgesOf(a).start, EdgesOf(b).start);
        return std::fabs(ca - cb) <= tol && a.start > start + tol && b.start > start + tol;
    }

    bool Joins(const TGroup& g, size_t i) const {
        if (!m_s.enabled) return false;
        const TLineFacts& a = m_facts[i - 1];
        const TLineFacts& b = m_facts[i];
        const TTextLine& la = *m_lines[i - 1];
        const TTextLine& lb = *m_lines[i];
        if (la.dirX != 1 || la.dirY != 0 || lb.dirX != 1 || lb.dirY != 0) return false;
        if (a.cells || b.cells || a.rightToLeft != b.rightToLeft || b.marker > 0) return false;
        if (a.text.empty() || b.text.empty() || a.bold != b.bold) return false;
        // Lines of one paragraph share a typeface (a line of code under a
        // line of text does not).
        if (std::none_of(a.families.begin(), a.families.end(), [&](const std::string& family) {
                return std::find(b.families.begin(), b.families.end(), family) != b.families.end();
            }))
            return false;
        const float size = std::max(a.size, b.size);
        if (std::fabs(a.size - b.size) > m_s.sizeTolerance * size) return false;
        const float em = std::max(size, 1.0f);

        // Vertical: the next baseline, at the paragraph's pitch.
        const float dy = b.baseline - a.baseline;
        if (dy < 0.5f * std::min(a.height, b.height) || dy > m_s.maxPitchEm * em) return false;
        if (g.count >= 2) {
            if (std::fabs(dy - g.pitch) > std::max(1.0f, m_s.pitchTolerance * g.pitch)) return false;
        } else if (const float usual = UsualPitch(size); usual > 0 && dy > m_s.pitchOverBlock * usual + 0.5f) {
            return false;
        }

        // Horizontal: shared start edges (the first line may be indented or
        // hang), or shared centres.
        const float tol = m_s.edgeToleranceEm * em;
        bool centred;
        if (g.count == 1) {
            const bool startsNear = std::fabs(b.start - a.start) <= m_s.maxIndentEm * em;
            // A hanging first line is a list item's or a marked paragraph's.
            centred = Centred(a, b) && !SameStart(a, b.start);
            if (!startsNear && !centred) return false;
            // A first line indented by more than its own length is a label
            // placed there, not a paragraph's opening line.
            if (!centred && a.start - b.start > tol && a.start - b.start >= a.end - a.start) return false;
            if (b.start > a.start + tol && a.marker == 0 && !centred) {
                // Hanging without a marker: only when the line below fills
                // to the same end, as a bibliography entry does.
                if (b.end < a.end - tol) return false;
            }
        } else {
            centred = g.centred;
            if (centred ? !Centred(a, b) : std::fabs(b.start - g.left) > tol) return false;
        }

        // A sentence that ends where the next one starts with a capital is
        // a paragraph's end unless the line reaches a right edge that other
        // lines of the block reach too (a justified or full column).
        const TEdges& edges = m_edges[i - 1];
        if (EndsSentence(a.text) && StartsCapital(b.text) && !(edges.marginLines >= 2 && a.end >= edges.end - tol))
            return false;

        // Where no two lines establish the right edge, a line that the next
        // one outreaches did not end for want of room.
        if (edges.marginLines < 2 && b.end > a.end + tol && !centred) return false;

        // The line ended because the next word did not fit.
        const float slack = m_s.wrapSlackEm * em;
        const float room = centred ? (edges.end - edges.start) - (a.end - a.start) : edges.end - a.end;
        if (SpaceWidth(a.size) + b.firstWord < room - slack) return false;
        return true;
    }

    // Page x where the text after a list marker starts (first character
    // after the marker's spaces), or `fallback`.
    static float TextStartAfterMarker(const TTextLine& line, int marker, float fallback) {
        int left = marker;
        for (const TTextRun& run : line.runs) {
            const int n = static_cast<int>(run.text.size());
            if (left < n) {
                if (run.charLeft.size() == run.text.size()) return run.charLeft[static_cast<size_t>(left)] / 20.0f;
                return run.box.x0;
            }
            left -= n;
            // The joined text put a space between runs set apart.
            if (left > 0) --left;
        }
        return fallback;
    }

    std::vector<TTextLine*> m_lines;
    const TParagraphSettings& m_s;
    std::vector<TLineFacts> m_facts;
    std::vector<std::pair<float, float>> m_pitches;  // size and pitch of lines following one of their size
    std::vector<TEdges> m_edges;  // of each line
};

struct TPlaced {
    size_t paragraph;
    float size;
    bool bold;
    int words;
    size_t lines;
    std::u16string text;
    bool ends;  // ends with a full stop or a comma
};

}  // namespace

int ListMarkerLength(const std::u16string& text) {
    auto isRoman = [](char16_t c) { return std::u16string_view(u"ivxlcIVXLC").find(c) != std::u16string_view::npos; };
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size()) return 0;
    if (IsBullet(text[i])) {
        ++i;
    } else {
        // "1." "12)" "(3)" "iv." "(b)" "c)": a number or roman numeral closed
        // by "." or ")", a single letter by ")".
        const bool open = text[i] == u'(';
        if (open) ++i;
        const size_t from = i;
        while (i < text.size() && i - from < 3 && text[i] >= u'0' && text[i] <= u'9') ++i;
        bool dotAllowed = true;
        if (i == from) {
            while (i < text.size() && i - from < 5 && isRoman(text[i])) ++i;
            if (i == from && i < text.size() && text[i] < 0x80 && IsLetter(text[i])) {
                ++i;
                dotAllowed = false;
            }
        }
        if (i == from || i >= text.size()) return 0;
        const char16_t close = text[i];
        if (close != u')' && !(close == u'.' && dotAllowed && !open)) return 0;
        ++i;
    }
    if (i >= text.size() || !IsSpace(text[i])) return 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size()) return 0;  // a marker alone is no item
    return static_cast<int>(i);
}

void FindParagraphs(TOrderedPage& page, const std::vector<TRawOutlineTitle>& outline, const TParagraphSettings& s) {
    page.paragraphs.clear();
    for (TTextBlock& block : page.flow)
        for (TTextLine& line : block.lines) line.paragraph = -1, line.lineEnd = nsVHPDF::kLineEndsParagraph;
    if (!s.enabled) return;
    std::vector<TPlaced> placed;
    std::map<int, size_t> bodySizes;
    // Consecutive blocks of one column (or of the full width) are read
    // together: a paragraph may be cut into blocks.
    for (size_t b = 0; b < page.flow.size();) {
        size_t e = b + 1;
        while (e < page.flow.size() && page.flow[e].group == page.flow[b].group &&
               page.flow[e].column == page.flow[b].column)
            ++e;
        std::vector<TTextLine*> lines;
        std::vector<size_t> blocks;
        for (size_t k = b; k < e; ++k)
            for (TTextLine& line : page.flow[k].lines) lines.push_back(&line), blocks.push_back(k);
        b = e;
        if (lines.empty()) continue;
        TBlockParagraphs finder(std::move(lines), blocks, s);
        for (const TGroup& g : finder.Group()) {
            page.paragraphs.push_back(finder.Shape(g));
            finder.Line(g.first).paragraph = static_cast<int>(page.paragraphs.size() - 1);
            const TLineFacts& head = finder.Facts()[g.first];
            TPlaced p{page.paragraphs.size() - 1, head.size, true, 0, g.count, {}, false};
            for (size_t i = g.first; i < g.first + g.count; ++i) {
                const TLineFacts& f = finder.Facts()[i];
                if (i + 1 < g.first + g.count)
                    finder.Line(i).lineEnd = EndsInWordHyphen(f.text) && StartsLower(finder.Facts()[i + 1].text)
                                                 ? nsVHPDF::kLineHyphenWraps
                                                 : nsVHPDF::kLineWraps;
                p.bold = p.bold && f.bold;
                p.words += f.words;
                if (!p.text.empty()) p.text += u' ';
                p.text += f.text;
                bodySizes[static_cast<int>(std::lround(f.size * 2))] += f.text.size();
            }
            size_t n = p.text.size();
            while (n > 0 && IsSpace(p.text[n - 1])) --n;
            p.ends = n > 0 && (p.text[n - 1] == u'.' || p.text[n - 1] == u',' || p.text[n - 1] == u';');
            placed.push_back(std::move(p));
        }
    }
    if (placed.empty()) return;
    int bodyHalf = 0;
    size_t most = 0;
    for (const auto& [half, n] : bodySizes)
        if (n > most) most = n, bodyHalf = half;
    const float body = bodyHalf / 2.0f;

    std::vector<std::u16string> titles;
    for (const TRawOutlineTitle& t : outline) titles.push_back(Normalised(t.title));

    for (size_t k = 0; k < placed.size(); ++k) {
        const TPlaced& p = placed[k];
        TParagraphShape& shape = page.paragraphs[p.paragraph];
        if (!std::any_of(p.text.begin(), p.text.end(), IsLetter) || HasDotLeader(p.text)) continue;
        const std::u16string text = Normalised(p.text);
        const float ratio = body > 0 ? p.size / body : 1;
        const bool looksHeading = static_cast<int>(p.lines) <= s.headingMaxLines && !p.ends && shape.markerLength == 0 &&
                                  (ratio >= s.headingSizeRatio || (p.bold && ratio >= 0.95f));
        // The outline names the headings: an entry of this page for any
        // short paragraph, an entry of any page (its page may be wrong) for
        // one that looks like a heading.
        bool matched = false;
        for (size_t t = 0; t < titles.size() && !matched; ++t) {
            if (!(outline[t].onPage ? p.lines <= 4 : looksHeading)) continue;
            if (ReadsAsTitle(text, titles[t])) {
                shape.headingLevel = std::min(outline[t].level + 1, 3);
                matched = true;
            }
        }
        if (matched || !looksHeading || p.words > s.headingMaxWords) continue;
        // Followed by body text: the next paragraph is smaller, or plain
        // where this one is bold.
        const TPlaced* next = k + 1 < placed.size() ? &placed[k + 1] : nullptr;
        const bool bodyFollows = next && (next->size < p.size * 0.95f || (p.bold && !next->bold));
        if (!bodyFollows) continue;
        if (ratio >= s.headingSizeRatio)
            shape.headingLevel = ratio >= s.level1Ratio ? 1 : ratio >= s.level2Ratio ? 2 : 3;
        else
            shape.headingLevel = 3;
    }
}

}  // namespace engine
