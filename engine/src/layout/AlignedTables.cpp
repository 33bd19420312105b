#include "layout/AlignedTables.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace engine {

namespace {

// A stretch of a line between gaps wider than a column gap.
struct TPiece {
    TRawRect box;  // x from its characters, y from its line
    float baseline = 0;
    float size = 0;
    int wordSpaces = 0;
    // Code (most characters of a fixed pitch), dot leaders (an index or a
    // table of contents) or characters the PDF does not name.
    bool notCellText = false;
    bool unnamed = false;  // characters the PDF does not name
    bool numeric = false;  // figures: digits with their signs and separators
};

// Pieces on one baseline band, left to right.
struct TBand {
    float y0 = 0, y1 = 0;
    std::vector<TPiece> pieces;
    // Pieces apart from each other and on one baseline: a row can be made
    // of them.
    bool clean = true;
    float Height() const { return y1 - y0; }
};

struct TColumn {
    float x0 = 0, x1 = 0;
};

float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The page's horizontal lines cut at gaps wider than `gapEm` of their text.
std::vector<TPiece> PiecesOf(const TRawPage& page, float gapEm) {
    std::vector<TPiece> pieces;
    for (const TRawTextBlock& block : page.blocks) {
        for (const TRawLine& line : block.lines) {
            if (line.dirX < 0.99f) continue;
            std::vector<const TRawChar*> chars;
            std::vector<float> baselines;
            for (const TRawChar& c : line.chars) {
                if (c.c == U' ' || c.box.Empty()) continue;
                chars.push_back(&c);
                baselines.push_back(c.baselineKnown ? c.originY : line.box.y1);
            }
            if (chars.empty()) continue;
            std::stable_sort(chars.begin(), chars.end(),
                             [](const TRawChar* a, const TRawChar* b) { return a->box.x0 < b->box.x0; });
            const float baseline = Median(std::move(baselines));
            TPiece piece;
            std::vector<float> sizes;
            int fixedPitch = 0, dots = 0, figures = 0;
            bool unnamed = false;
            auto note = [&](const TRawChar& c) {
                figures += (c.c >= U'0' && c.c <= U'9') || std::u32string_view(U".,-+()%$€£¥–—").find(c.c) !=
                                                                std::u32string_view::npos;
                fixedPitch += c.font >= 0 && static_cast<size_t>(c.font) < page.fonts.size() &&
                              page.fonts[static_cast<size_t>(c.font)].monospaced;
                dots += c.c == U'.';
                unnamed = unnamed || c.c == U'\uFFFD' || (c.c >= 0xE000 && c.c <= 0xF8FF);
            };
            auto close = [&] {
                piece.unnamed = unnamed;
                piece.notCellText = 2 * fixedPitch > static_cast<int>(sizes.size()) || dots >= 4 || unnamed;
                piece.numeric = 5 * figures >= 4 * static_cast<int>(sizes.size());
                piece.size = Median(std::move(sizes));
                sizes.clear();
                fixedPitch = 0, dots = 0, figures = 0, unnamed = false;
                pieces.push_back(piece);
            };
            for (size_t i = 0; i < chars.size(); ++i) {
                const TRawChar& c = *chars[i];
                const float em = std::max(c.size, 1.0f);
                if (i > 0) {
                    const float gap = c.box.x0 - piece.box.x1;
                    if (gap > gapEm * em) {
                        close();
                    } else {
                        if (gap > 0.2f * em) ++piece.wordSpaces;
                        piece.box.x1 = std::max(piece.box.x1, c.box.x1);
                        sizes.push_back(c.size);
                        note(c);
                        continue;
                    }
                }
                piece = TPiece{TRawRect{c.box.x0, line.box.y0, c.box.x1, line.box.y1}, baseline, 0, 0, false};
                sizes.push_back(c.size);
                note(c);
            }
            close();
        }
    }
    return pieces;
}

void MarkClean(TBand& band) {
    band.clean = true;
    for (size_t i = 1; i < band.pieces.size(); ++i) {
        const TPiece& a = band.pieces[i - 1];
        const TPiece& b = band.pieces[i];
        const float em = std::max(std::max(a.size, b.size), 1.0f);
        if (b.box.x0 < a.box.x1 - 0.5f || std::fabs(a.baseline - b.baseline) > 0.25f * em) band.clean = false;
    }
}

std::vector<TBand> BandsOf(std::vector<TPiece> pieces) {
    std::sort(pieces.begin(), pieces.end(), [](const TPiece& a, const TPiece& b) {
        return a.box.y0 + a.box.y1 < b.box.y0 + b.box.y1;
    });
    std::vector<TBand> bands;
    for (TPiece& p : pieces) {
        if (!bands.empty()) {
            TBand& band = bands.back();
            const float overlap = std::min(band.y1, p.box.y1) - std::max(band.y0, p.box.y0);
            const float smaller = std::min(band.Height(), p.box.Height());
            if (smaller > 0 && overlap >= 0.5f * smaller) {
                band.y0 = std::min(band.y0, p.box.y0), band.y1 = std::max(band.y1, p.box.y1);
                band.pieces.push_back(p);
                continue;
            }
        }
        bands.push_back(TBand{p.box.y0, p.box.y1, {p}, true});
    }
    for (TBand& band : bands) {
        std::sort(band.pieces.begin(), band.pieces.end(),
                  [](const TPiece& a, const TPiece& b) { return a.box.x0 < b.box.x0; });
        MarkClean(band);
    }
    return bands;
}

float MedianSize(const std::vector<const TBand*>& bands) {
    std::vector<float> sizes;
    for (const TBand* b : bands)
        for (const TPiece& p : b->pieces) sizes.push_back(p.size);
    return std::max(Median(std::move(sizes)), 1.0f);
}

// The x stretches some piece covers, joined across gaps under `gap`.
std::vector<TColumn> ColumnsOf(const std::vector<const TBand*>& bands, float gap) {
    std::vector<TColumn> spans;
    for (const TBand* b : bands)
        for (const TPiece& p : b->pieces) spans.push_back({p.box.x0, p.box.x1});
    std::sort(spans.begin(), spans.end(), [](const TColumn& a, const TColumn& b) { return a.x0 < b.x0; });
    std::vector<TColumn> columns;
    for (const TColumn& s : spans) {
        if (!columns.empty() && s.x0 - columns.back().x1 < gap)
            columns.back().x1 = std::max(columns.back().x1, s.x1);
        else
            columns.push_back(s);
    }
    return columns;
}

// First and last column a piece covers; a piece in a gap between columns
// (a head over a narrower column) belongs to the nearest.
std::pair<int, int> ColumnsCovered(const std::vector<TColumn>& columns, const TPiece& p) {
    int first = -1, last = -1;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (std::min(columns[c].x1, p.box.x1) - std::max(columns[c].x0, p.box.x0) <= 0) continue;
        if (first < 0) first = static_cast<int>(c);
        last = static_cast<int>(c);
    }
    if (first >= 0 || columns.empty()) return {first, last};
    const float centre = (p.box.x0 + p.box.x1) / 2;
    auto distance = [&](const TColumn& c) { return std::max({c.x0 - centre, centre - c.x1, 0.0f}); };
    for (size_t c = 1; c < columns.size(); ++c)
        if (distance(columns[c]) < distance(columns[static_cast<size_t>(std::max(first, 0))])) first = static_cast<int>(c);
    first = std::max(first, 0);
    return {first, first};
}

int ColumnsUsed(const std::vector<TColumn>& columns, const TBand& band) {
    int used = 0, previous = -1;
    for (const TPiece& p : band.pieces) {
        const int c = ColumnsCovered(columns, p).first;
        if (c != previous) ++used, previous = c;
    }
    return used;
}

// Whether most of the values agree within `tolerance` with one of them.
bool MostlyAgree(const std::vector<float>& values, float share, float tolerance) {
    size_t best = 0;
    for (float a : values)
        best = std::max(best, static_cast<size_t>(std::count_if(values.begin(), values.end(), [&](float b) {
                                  return std::fabs(a - b) <= tolerance;
                              })));
    return static_cast<float>(best) >= share * static_cast<float>(values.size());
}

// Not every column is prose, and with `needAligned` each column's pieces
// share an edge or centre.
bool ColumnsReadAsTable(const std::vector<const TBand*>& bands, const std::vector<TColumn>& columns,
                        const TAlignedTableSettings& s, bool needAligned) {
    int proseColumns = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        std::vector<float> lefts, rights, centres;
        int prose = 0;
        for (const TBand* b : bands)
            for (const TPiece& p : b->pieces) {
                auto [first, last] = ColumnsCovered(columns, p);
                if (first != static_cast<int>(c) || last != first) continue;
                lefts.push_back(p.box.x0), rights.push_back(p.box.x1), centres.push_back((p.box.x0 + p.box.x1) / 2);
                if (p.wordSpaces >= s.proseSpaces) ++prose;
            }
        if (2 * prose > static_cast<int>(lefts.size())) ++proseColumns;
        if (needAligned) {
            if (lefts.size() < 2) return false;
            if (!MostlyAgree(lefts, s.alignedShare, s.alignTolerance) &&
                !MostlyAgree(rights, s.alignedShare, s.alignTolerance) &&
                !MostlyAgree(centres, s.alignedShare, s.alignTolerance))
                return false;
        }
    }
    return proseColumns < static_cast<int>(columns.size());
}

// Grid and regions of a table of `bands` in `columns`: the rows' `fixed`
// lines (the rules, with their pens, or the table's top and bottom) and a
// line halfway between neighbouring bands no fixed line parts.
struct TFixedLine {
    float y = 0;
    TTablePen pen;
};

bool BuildGrid(const std::vector<const TBand*>& bands, const std::vector<TColumn>& columns, float left, float right,
               std::vector<TFixedLine> fixed, TRuledTable& table) {
    std::sort(fixed.begin(), fixed.end(), [](const TFixedLine& a, const TFixedLine& b) { return a.y < b.y; });
    std::vector<TFixedLine> rows = fixed;
    for (size_t i = 1; i < bands.size(); ++i) {
        const float a = bands[i - 1]->y1, b = bands[i]->y0;
        const float y = b > a ? (a + b) / 2 : (bands[i - 1]->y0 + bands[i - 1]->y1 + b + bands[i]->y1) / 4;
        const bool split = std::any_of(fixed.begin(), fixed.end(), [&](const TFixedLine& f) {
            return f.y > (bands[i - 1]->y0 + bands[i - 1]->y1) / 2 && f.y < (b + bands[i]->y1) / 2;
        });
        if (!split) rows.push_back({y, {}});
    }
    std::sort(rows.begin(), rows.end(), [](const TFixedLine& a, const TFixedLine& b) { return a.y < b.y; });
    table.ys.clear();
    std::vector<TTablePen> pens;
    for (const TFixedLine& r : rows) {
        if (!table.ys.empty() && r.y - table.ys.back() < 1) {
            if (!pens.back().present) pens.back() = r.pen;
            continue;
        }
        table.ys.push_back(r.y);
        pens.push_back(r.pen);
    }
    // Column edges halfway between the text of neighbouring columns, heads
    // wider than their column's figures included, so each cell has room
    // for its widest text.
    std::vector<TColumn> reach = columns;
    for (const TBand* b : bands)
        for (const TPiece& p : b->pieces) {
            auto [first, last] = ColumnsCovered(columns, p);
            if (first < 0 || first != last) continue;
            TColumn& c = reach[static_cast<size_t>(first)];
            c.x0 = std::min(c.x0, p.box.x0), c.x1 = std::max(c.x1, p.box.x1);
        }
    table.xs = {left};
    for (size_t c = 1; c < columns.size(); ++c) {
        const bool apart = reach[c - 1].x1 < reach[c].x0;
        table.xs.push_back(apart ? (reach[c - 1].x1 + reach[c].x0) / 2 : (columns[c - 1].x1 + columns[c].x0) / 2);
    }
    table.xs.push_back(right);
    if (table.ys.size() < 3 || table.xs.size() < 3) return false;

    // A piece over several columns makes one region of them in its row.
    const int rowCount = static_cast<int>(table.ys.size()) - 1, colCount = static_cast<int>(columns.size());
    std::vector<int> regionAt(static_cast<size_t>(rowCount * colCount), -1);
    auto addRegion = [&](int r, int c0, int c1) {
        for (int c = c0; c <= c1; ++c)
            if (regionAt[static_cast<size_t>(r * colCount + c)] >= 0) return false;
        TTableRegion g;
        g.firstRow = g.lastRow = r, g.firstCol = c0, g.lastCol = c1;
        g.top = pens[static_cast<size_t>(r)], g.bottom = pens[static_cast<size_t>(r) + 1];
        for (int c = c0; c <= c1; ++c) regionAt[static_cast<size_t>(r * colCount + c)] = static_cast<int>(table.regions.size());
        table.regions.push_back(g);
        return true;
    };
    for (const TBand* b : bands) {
        const float mid = (b->y0 + b->y1) / 2;
        int r = -1;
        for (int i = 0; i < rowCount; ++i)
            if (mid >= table.ys[static_cast<size_t>(i)] && mid < table.ys[static_cast<size_t>(i) + 1]) r = i;
        if (r < 0) return false;
        for (const TPiece& p : b->pieces) {
            auto [first, last] = ColumnsCovered(columns, p);
            if (first < 0) return false;
            if (first == last) continue;
            if (!addRegion(r, first, last)) return false;
        }
    }
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < colCount; ++c)
            if (regionAt[static_cast<size_t>(r * colCount + c)] < 0) addRegion(r, c, c);
    return true;
}

// Text beside the table near its rows (a column of the page next to it: the
// reader's columns flow around a placed table otherwise than the page
// did), or a picture under it (labels of a figure or a scan's text layer).
bool StandsApart(const TRawPage& page, const TRuledTable& table) {
    const TRawRect box = table.Box();
    for (const TRawImage& image : page.images)
        if (std::min(image.box.x1, box.x1) > std::max(image.box.x0, box.x0) &&
            std::min(image.box.y1, box.y1) > std::max(image.box.y0, box.y0))
            return false;
    const float reach = std::max(box.Height(), 50.0f);
    for (const TRawTextBlock& block : page.blocks)
        for (const TRawLine& line : block.lines) {
            const bool beside = line.box.x1 <= box.x0 || line.box.x0 >= box.x1;
            if (beside && line.box.y1 > box.y0 - reach && line.box.y0 < box.y1 + reach) return false;
        }
    return true;
}

// Moves the page's text into `table` when it then reads as one; leaves the
// page as it was otherwise.
bool TakeTable(TRawPage& page, TRuledTable& table, const TRuledTableSettings& ruled) {
    std::vector<TRawTextBlock> before = page.blocks;
    MoveTextIntoTable(page, table);
    if (ReadsAsTable(table, ruled) && StandsApart(page, table)) return true;
    page.blocks = std::move(before);
    return false;
}

// A horizontal rule as drawn, perhaps in pieces (one per column).
struct TLongRule {
    float at = 0, from = 0, to = 0;
    TTablePen pen;
    std::vector<int> paths;
};

std::vector<TLongRule> JoinHorizontalRules(const std::vector<TPageRule>& rules, float snap) {
    std::vector<const TPageRule*> horizontal;
    for (const TPageRule& r : rules)
        if (r.horizontal) horizontal.push_back(&r);
    std::sort(horizontal.begin(), horizontal.end(), [](const TPageRule* a, const TPageRule* b) {
        return std::fabs(a->at - b->at) > 1 ? a->at < b->at : a->from < b->from;
    });
    std::vector<TLongRule> joined;
    for (const TPageRule* r : horizontal) {
        if (!joined.empty()) {
            TLongRule& last = joined.back();
            if (std::fabs(r->at - last.at) <= 1 && r->from <= last.to + snap) {
                last.to = std::max(last.to, r->to);
                last.paths.push_back(r->path);
                continue;
            }
        }
        joined.push_back({r->at, r->from, r->to, r->pen, {r->path}});
    }
    return joined;
}

// Horizontal rules of one width, top to bottom, at least two, and no
// vertical rule among them.
std::vector<std::vector<TLongRule>> RuleStacks(const std::vector<TPageRule>& rules, const TAlignedTableSettings& s) {
    std::vector<TLongRule> horizontal = JoinHorizontalRules(rules, s.ruleEndSnap);
    std::sort(horizontal.begin(), horizontal.end(), [](const TLongRule& a, const TLongRule& b) { return a.at < b.at; });
    std::vector<bool> used(horizontal.size(), false);
    std::vector<std::vector<TLongRule>> stacks;
    for (size_t i = 0; i < horizontal.size(); ++i) {
        if (used[i]) continue;
        std::vector<TLongRule> stack;
        for (size_t j = i; j < horizontal.size(); ++j) {
            const TLongRule& a = horizontal[i];
            const TLongRule& b = horizontal[j];
            if (used[j] || std::fabs(a.from - b.from) > s.ruleEndSnap || std::fabs(a.to - b.to) > s.ruleEndSnap)
                continue;
            used[j] = true;
            // A rule drawn twice at one place counts once.
            if (stack.empty() || b.at - stack.back().at > 1) stack.push_back(b);
        }
        if (stack.size() < 2) continue;
        const float x0 = stack.front().from, x1 = stack.front().to;
        const float y0 = stack.front().at, y1 = stack.back().at;
        const bool crossed = std::any_of(rules.begin(), rules.end(), [&](const TPageRule& r) {
            return !r.horizontal && r.at > x0 + s.ruleEndSnap && r.at < x1 - s.ruleEndSnap && r.to > y0 && r.from < y1;
        });
        if (!crossed) stacks.push_back(std::move(stack));
    }
    return stacks;
}

// Rule-only tables: runs of the spaces between stacked rules that hold rows
// of text in columns.
std::vector<TRuledTable> TakeRuleOnlyTables(TRawPage& page, const TRuledTableSettings& ruled,
                                            const TAlignedTableSettings& s, std::vector<bool>& takenPaths) {
    std::vector<TRuledTable> tables;
    std::vector<bool> pure;
    const std::vector<TPageRule> rules = FindPageRules(page, ruled, pure);
    for (const std::vector<TLongRule>& stack : RuleStacks(rules, s)) {
        const float x0 = stack.front().from, x1 = stack.front().to;
        // The bands' pieces between the rules' ends (text beside them keeps
        // the table from being made, once its own text has left the page).
        std::vector<TBand> bands = BandsOf(PiecesOf(page, s.ruleOnlyGapEm));
        for (TBand& band : bands) {
            std::erase_if(band.pieces, [&](const TPiece& p) {
                const float cx = (p.box.x0 + p.box.x1) / 2;
                return cx <= x0 || cx >= x1;
            });
            if (band.pieces.empty()) continue;
            band.y0 = band.pieces.front().box.y0, band.y1 = band.pieces.front().box.y1;
            for (const TPiece& p : band.pieces)
                band.y0 = std::min(band.y0, p.box.y0), band.y1 = std::max(band.y1, p.box.y1);
            MarkClean(band);
        }
        // For each space between two rules: its bands, and whether they can
        // be rows (text there within the rules' ends, on baselines).
        std::vector<std::vector<const TBand*>> spaces(stack.size() - 1);
        std::vector<bool> usable(stack.size() - 1, true);
        for (const TBand& band : bands) {
            if (band.pieces.empty()) continue;
            const float mid = (band.y0 + band.y1) / 2;
            for (size_t i = 0; i + 1 < stack.size(); ++i) {
                if (mid <= stack[i].at || mid >= stack[i + 1].at) continue;
                const bool across = std::any_of(band.pieces.begin(), band.pieces.end(), [&](const TPiece& p) {
                    return p.box.x0 < x0 - 2 || p.box.x1 > x1 + 2;
                });
                if (across || !band.clean) usable[i] = false;
                spaces[i].push_back(&band);
            }
        }
        for (size_t i = 0; i < spaces.size(); ++i) {
            for (size_t k = 1; k < spaces[i].size() && usable[i]; ++k) {
                const float line = std::max(spaces[i][k - 1]->Height(), spaces[i][k]->Height());
                if (spaces[i][k]->y0 - spaces[i][k - 1]->y1 > s.maxRowGapLines * line) usable[i] = false;
            }
        }
        for (size_t a = 0; a < spaces.size();) {
            if (!usable[a] || spaces[a].empty()) {
                ++a;
                continue;
            }
            size_t b = a;
            while (b + 1 < spaces.size() && usable[b + 1]) ++b;
            std::vector<const TBand*> all, body;
            for (size_t i = a; i <= b; ++i) {
                all.insert(all.end(), spaces[i].begin(), spaces[i].end());
                // Columns from the rows below the head, when a rule sets a
                // head apart; the head may span them.
                if (i > a || a == b) body.insert(body.end(), spaces[i].begin(), spaces[i].end());
            }
            const size_t first = a;
            a = b + 1;
            const int multi = static_cast<int>(
                std::count_if(all.begin(), all.end(), [](const TBand* band) { return band->pieces.size() >= 2; }));
            // Characters without names are drawn in other widths by a
            // reader: cells would not hold them.
            const bool unnamed = std::any_of(all.begin(), all.end(), [](const TBand* band) {
                return std::any_of(band->pieces.begin(), band->pieces.end(), [](const TPiece& p) { return p.unnamed; });
            });
            if (multi < 2 || unnamed) continue;
            const std::vector<TColumn> columns = ColumnsOf(body, s.ruleOnlyGapEm * MedianSize(body));
            if (columns.size() < 2 || !ColumnsReadAsTable(body, columns, s, false)) continue;
            std::vector<TFixedLine> fixed;
            for (size_t i = first; i <= b + 1; ++i) fixed.push_back({stack[i].at, stack[i].pen});
            TRuledTable table;
            if (!BuildGrid(all, columns, x0, x1, fixed, table) || !TakeTable(page, table, ruled)) continue;
            table.z = UINT32_MAX;
            for (size_t i = first; i <= b + 1; ++i)
                for (int index : stack[i].paths) {
                    const size_t path = static_cast<size_t>(index);
                    table.z = std::min(table.z, page.paths[path].z);
                    if (pure[path]) takenPaths[path] = true;
                }
            tables.push_back(std::move(table));
        }
    }
    return tables;
}

// Unruled tables: runs of consecutive bands of at least two columns.
std::vector<TRuledTable> TakeUnruledTables(TRawPage& page, const TRuledTableSettings& ruled,
                                           const TAlignedTableSettings& s) {
    std::vector<TRuledTable> tables;
    const std::vector<TBand> bands = BandsOf(PiecesOf(page, s.unruledGapEm));
    std::vector<std::vector<const TBand*>> runs;
    std::vector<const TBand*> run;
    auto flush = [&] {
        if (static_cast<int>(run.size()) >= s.minUnruledRows) runs.push_back(run);
        run.clear();
    };
    auto fits = [&](std::vector<const TBand*> candidate) {
        const std::vector<TColumn> columns = ColumnsOf(candidate, s.unruledGapEm * MedianSize(candidate));
        if (columns.size() < 2) return false;
        return std::all_of(candidate.begin(), candidate.end(),
                           [&](const TBand* b) { return ColumnsUsed(columns, *b) >= 2; });
    };
    for (const TBand& band : bands) {
        if (!band.clean || band.pieces.size() < 2) {
            flush();
            continue;
        }
        if (!run.empty()) {
            const TBand& previous = *run.back();
            const float line = std::max(previous.Height(), band.Height());
            const float sizeA = MedianSize({&previous}), sizeB = MedianSize({&band});
            std::vector<const TBand*> extended = run;
            extended.push_back(&band);
            if (band.y0 - previous.y1 <= s.maxRowGapLines * line && std::max(sizeA, sizeB) <= 1.25f * std::min(sizeA, sizeB) &&
                fits(extended)) {
                run = std::move(extended);
                continue;
            }
            flush();
        }
        run.push_back(&band);
    }
    flush();

    for (const std::vector<const TBand*>& rows : runs) {
        const std::vector<TColumn> columns = ColumnsOf(rows, s.unruledGapEm * MedianSize(rows));
        // Without rules, code (its comments aligned) and an index are no
        // table, however they line up; nor are sentences, unless two
        // columns of figures make it one (a statement's descriptions).
        int figureColumns = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            int pieces = 0, figures = 0;
            for (const TBand* b : rows)
                for (const TPiece& p : b->pieces)
                    if (ColumnsCovered(columns, p).first == static_cast<int>(c)) ++pieces, figures += p.numeric;
            if (pieces > 0 && 3 * figures >= 2 * pieces) ++figureColumns;
        }
        const bool text = std::any_of(rows.begin(), rows.end(), [&](const TBand* b) {
            return std::any_of(b->pieces.begin(), b->pieces.end(), [&](const TPiece& p) {
                return p.notCellText || (p.wordSpaces >= s.proseSpaces && figureColumns < 2);
            });
        });
        if (text || !ColumnsReadAsTable(rows, columns, s, true)) continue;
        const float pad = 1;
        std::vector<TFixedLine> fixed = {{rows.front()->y0 - pad, {}}, {rows.back()->y1 + pad, {}}};
        TRuledTable table;
        if (!BuildGrid(rows, columns, columns.front().x0 - pad, columns.back().x1 + pad, fixed, table)) continue;
        if (!TakeTable(page, table, ruled)) continue;
        table.z = page.nextZ++;
        tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace

std::vector<TRuledTable> TakeAlignedTables(TRawPage& page, const TRuledTableSettings& ruled,
                                           const TAlignedTableSettings& s) {
    std::vector<TRuledTable> tables;
    if (!ruled.enabled) return tables;
    std::vector<bool> takenPaths(page.paths.size(), false);
    if (s.ruleOnly) tables = TakeRuleOnlyTables(page, ruled, s, takenPaths);
    if (s.unruled) {
        std::vector<TRuledTable> unruled = TakeUnruledTables(page, ruled, s);
        for (TRuledTable& t : unruled) tables.push_back(std::move(t));
    }
    RemovePaths(page, takenPaths);
    return tables;
}

}  // namespace engine
