/*
 * Finds tables drawn with ruling lines and moves the text inside them out of the page's flow
 * blocks into their cells. Axis-aligned stroked segments and thin filled bars become horizontal or
 * vertical rules, and larger filled rectangles become possible cell shading. Rules that cross are
 * grouped by union-find into components, and each component with at least two rules each way is
 * snapped into a grid whose cells merge where no rule separates them. A candidate keeps the text
 * only when some text lands in it, its cell lines have no wide gaps and no line stands beside it;
 * otherwise the page's blocks are restored. Paths made only of rules, and fills wholly used by an
 * accepted table, are removed from the page last, after every index into page.paths has been used.
 */
#include "layout/RuledTables.h"

#include "layout/RightToLeft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>

namespace engine {

namespace {

using TRule = TPageRule;

// A filled rectangle too large to be a rule, kept as possible cell shading; `path` is its index in
// page.paths, which holds only until RemovePaths rebuilds that vector.
struct TFill {
    TRawRect box;
    uint32_t rgb = 0;
    int path = -1;
};

// Rules and fills of the page; `pure[i]` tells whether path i is made of
// rules only (and may leave the page when its table takes it).
void CollectRules(const TRawPage& page, const TRuledTableSettings& s, std::vector<TRule>& rules,
                  std::vector<TFill>& fills, std::vector<bool>& pure) {
    pure.assign(page.paths.size(), false);
    for (size_t i = 0; i < page.paths.size(); ++i) {
        const TRawPath& p = page.paths[i];
        // A path without segments, or with any curve or any segment slanted by more than half a
        // point in both axes, yields neither rules nor fills.
        bool axisAligned = !p.segments.empty();
        for (const TRawSegment& seg : p.segments)
            if (seg.curve || (std::fabs(seg.p[0] - seg.p[6]) > 0.5f && std::fabs(seg.p[1] - seg.p[7]) > 0.5f))
                axisAligned = false;
        if (!axisAligned) continue;
        int path = static_cast<int>(i);
        // Fill-only paths are judged by their box alone: a bar no thicker than maxRuleThickness
        // and more than twice as long becomes one rule along its centre line, with its thickness
        // as pen width. A small mark with both sides within maxRuleThickness and neither twice the
        // other is dropped.
        if (p.filled && !p.stroked) {
            float w = p.box.Width(), h = p.box.Height();
            TTablePen pen{true, 0, p.fillRgb, false};
            if (h <= s.maxRuleThickness && w > 2 * h) {
                pen.width = h;
                rules.push_back({true, (p.box.y0 + p.box.y1) / 2, p.box.x0, p.box.x1, pen, path});
                pure[i] = true;
            } else if (w <= s.maxRuleThickness && h > 2 * w) {
                pen.width = w;
                rules.push_back({false, (p.box.x0 + p.box.x1) / 2, p.box.y0, p.box.y1, pen, path});
                pure[i] = true;
            } else if (w > s.maxRuleThickness && h > s.maxRuleThickness) {
                fills.push_back({p.box, p.fillRgb, path});
            }
            continue;
        }
        // A path that is both filled and stroked is taken by its strokes here; its fill is not
        // collected.
        if (!p.stroked) continue;
        TTablePen pen{true, p.lineWidth, p.strokeRgb, p.dashed};
        bool all = true;
        for (const TRawSegment& seg : p.segments) {
            float x0 = seg.p[0], y0 = seg.p[1], x1 = seg.p[6], y1 = seg.p[7];
            // Each segment becomes its own rule when it is level or upright within half a point
            // and longer than snap. Segments up to half a point long are ignored, while a straight
            // piece between that and snap marks the path impure, so it stays on the page even when
            // a table takes its rules.
            if (std::fabs(y1 - y0) <= 0.5f && std::fabs(x1 - x0) > s.snap)
                rules.push_back({true, (y0 + y1) / 2, std::min(x0, x1), std::max(x0, x1), pen, path});
            else if (std::fabs(x1 - x0) <= 0.5f && std::fabs(y1 - y0) > s.snap)
                rules.push_back({false, (x0 + x1) / 2, std::min(y0, y1), std::max(y0, y1), pen, path});
            else if (std::fabs(x1 - x0) > 0.5f || std::fabs(y1 - y0) > 0.5f)
                all = false;
        }
        pure[i] = all;
    }
}

// Union-find root with path halving; a root is always the lowest index of its set, because Unite
// hangs the larger root under the smaller.
int Find(std::vector<int>& parent, int i) {
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

void Unite(std::vector<int>& parent, int a, int b) {
    a = Find(parent, a), b = Find(parent, b);
    if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
}

// Values within `snap` of their neighbours become one (their mean).
std::vector<float> Snap(std::vector<float> v, float snap) {
    // Sorting makes neighbours adjacent; a value joins the current group when it lies within snap
    // of the previous value, so groups chain and may span more than snap. With snap 2, {30, 10,
    // 12.5, 11} sorts to {10, 11, 12.5, 30} and yields {11.17, 30}.
    std::sort(v.begin(), v.end());
    std::vector<float> out;
    float sum = 0;
    int n = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (n > 0 && v[i] - v[i - 1] > snap) {
            out.push_back(sum / n);
            sum = 0, n = 0;
        }
        sum += v[i], ++n;
    }
    if (n > 0) out.push_back(sum / n);
    return out;
}

// Drops grid lines closer than `min` to the previous one.
std::vector<float> Thin(const std::vector<float>& v, float min) {
    // The input must be sorted; each value is compared with the last kept one, not the last seen:
    // with min 4, {0, 3, 5, 20} keeps {0, 5, 20}.
    std::vector<float> out;
    for (float x : v)
        if (out.empty() || x - out.back() >= min) out.push_back(x);
    return out;
}

// Share of [a, b] covered by rules at `at` (within snap), and the pen of
// the rule covering most of it.
float Cover(const std::vector<const TRule*>& rules, float at, float a, float b, float snap, TTablePen* pen) {
    // Each rule within snap of `at` is widened by snap at both ends and clipped to [a, b], and the
    // sorted spans are merged so overlaps count once. With a = 0, b = 100, snap 1 and rules over
    // 0..40 and 30..80, the spans 0..41 and 29..81 cover 81, giving 0.81. `pen` gets the longest
    // clipped span's rule whatever the share.
    if (b <= a) return 0;
    std::vector<std::pair<float, float>> spans;
    float bestLen = 0;
    for (const TRule* r : rules) {
        if (std::fabs(r->at - at) > snap) continue;
        float lo = std::max(a, r->from - snap), hi = std::min(b, r->to + snap);
        if (hi <= lo) continue;
        spans.emplace_back(lo, hi);
        if (pen && hi - lo > bestLen) bestLen = hi - lo, *pen = r->pen;
    }
    std::sort(spans.begin(), spans.end());
    float covered = 0, end = a;
    for (const auto& [lo, hi] : spans) {
        float l = std::max(lo, end);
        if (hi > l) covered += hi - l, end = hi;
    }
    return covered / (b - a);
}

// Cell intervals are half-open: a value on the last grid line, or outside the grid, gives -1, so a
// character centred on the table's far edge belongs to no cell.
int IndexIn(const std::vector<float>& grid, float v) {
    for (size_t i = 0; i + 1 < grid.size(); ++i)
        if (v >= grid[i] && v < grid[i + 1]) return static_cast<int>(i);
    return -1;
}

// Rules of one connected component, as pointers into the rules vector of TakeRuledTables, which
// must outlive it.
struct TComponent {
    std::vector<const TRule*> h, v;
};

bool BuildTable(const TComponent& comp, const std::vector<TFill>& fills, const TRuledTableSettings& s,
                TRuledTable& table) {
    // Column lines come from vertical rules' positions and horizontal rules' ends, and row lines
    // the other way round, so a bare frame supplies both.
    std::vector<float> xs, ys;
    for (const TRule* r : comp.v) xs.push_back(r->at), ys.push_back(r->from), ys.push_back(r->to);
    for (const TRule* r : comp.h) ys.push_back(r->at), xs.push_back(r->from), xs.push_back(r->to);
    xs = Thin(Snap(xs, s.snap), s.minCellSide);
    ys = Thin(Snap(ys, s.snap), s.minCellSide);
    if (xs.size() < 2 || ys.size() < 2) return false;
    int rows = static_cast<int>(ys.size()) - 1, cols = static_cast<int>(xs.size()) - 1;
    // At least two grid lines each way and between 2 and 4000 cells are needed.
    if (rows * cols < 2 || rows * cols > 4000) return false;

    // Grid cells joined where no rule separates them.
    std::vector<int> parent(static_cast<size_t>(rows * cols));
    std::iota(parent.begin(), parent.end(), 0);
    auto id = [cols](int r, int c) { return r * cols + c; };
    // Neighbouring cells merge when the rule on their shared side covers less than sideCover of
    // it, which is how spanned cells arise.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols && Cover(comp.v, xs[c + 1], ys[r], ys[r + 1], s.snap, nullptr) < s.sideCover)
                Unite(parent, id(r, c), id(r, c + 1));
            if (r + 1 < rows && Cover(comp.h, ys[r + 1], xs[c], xs[c + 1], s.snap, nullptr) < s.sideCover)
                Unite(parent, id(r, c), id(r + 1, c));
        }
    // Regions are rectangles: grow each to its bounding rectangle until
    // none overlaps another.
    std::vector<int> owner(parent.size());
    // Merged cells may form an L or another non-rectangle. Each pass unites every cell inside a
    // region's bounding rectangle with it, which can enlarge regions further, so passes repeat
    // until one changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<int, std::array<int, 4>> bounds;  // r0 c0 r1 c1
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int root = Find(parent, id(r, c));
                auto it = bounds.find(root);
                if (it == bounds.end())
                    bounds[root] = {r, c, r, c};
                else
                    it->second = {std::min(it->second[0], r), std::min(it->second[1], c),
                                  std::max(it->second[2], r), std::max(it->second[3], c)};
            }
        for (const auto& [root, b] : bounds)
            for (int r = b[0]; r <= b[2]; ++r)
                for (int c = b[1]; c <= b[3]; ++c)
                    if (Find(parent, id(r, c)) != Find(parent, root)) {
                        Unite(parent, id(r, c), root);
                        changed = true;
                    }
    }
    // Regions are numbered in row-major order of their top-left cell; as each region is a
    // rectangle, its first cell met sets firstRow and firstCol, and later cells only extend the
    // last ones.
    std::map<int, size_t> regionOf;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int root = Find(parent, id(r, c));
            auto it = regionOf.find(root);
            if (it == regionOf.end()) {
                regionOf[root] = table.regions.size();
                TTableRegion region;
                region.firstRow = region.lastRow = r;
                region.firstCol = region.lastCol = c;
                table.regions.push_back(region);
            } else {
                TTableRegion& region = table.regions[it->second];
                region.lastRow = std::max(region.lastRow, r);
                region.lastCol = std::max(region.lastCol, c);
            }
        }
    // A grid that collapses to one region is a plain frame, not a table.
    if (table.regions.size() < 2) return false;
    // A side counts as drawn when rules cover at least sideCover of it; its pen is the longest
    // covering rule's.
    for (TTableRegion& g : table.regions) {
        float x0 = xs[g.firstCol], x1 = xs[g.lastCol + 1], y0 = ys[g.firstRow], y1 = ys[g.lastRow + 1];
        g.left.present = Cover(comp.v, x0, y0, y1, s.snap, &g.left) >= s.sideCover;
        g.right.present = Cover(comp.v, x1, y0, y1, s.snap, &g.right) >= s.sideCover;
        g.top.present = Cover(comp.h, y0, x0, x1, s.snap, &g.top) >= s.sideCover;
        g.bottom.present = Cover(comp.h, y1, x0, x1, s.snap, &g.bottom) >= s.sideCover;
        // The smallest fill inside the table covering the cell: a smaller
        // fill inside it (a field, a mark) is a drawing of its own.
        // Shading may stop short of the rules by up to `snap`.
        float best = 0;
        // A fill qualifies when it lies within the table's outer lines and reaches every side of
        // the region, both within snap. best == 0 means none chosen yet; when none qualifies,
        // background and fill stay unchanged.
        for (size_t i = 0; i < fills.size(); ++i) {
            const TRawRect& b = fills[i].box;
            bool inside = b.x0 >= xs.front() - s.snap && b.x1 <= xs.back() + s.snap && b.y0 >= ys.front() - s.snap &&
                          b.y1 <= ys.back() + s.snap;
            bool covers = b.x0 <= x0 + s.snap && b.x1 >= x1 - s.snap && b.y0 <= y0 + s.snap && b.y1 >= y1 - s.snap;
            if (!inside || !covers) continue;
            float area = b.Width() * b.Height();
            if (best == 0 || area < best) best = area, g.background = fills[i].rgb, g.fill = static_cast<int>(i);
        }
    }
    table.xs = std::move(xs);
    table.ys = std::move(ys);
    return true;
}

// Lines of a cell side by side on one band become one line: a cell is
// written top to bottom, one paragraph below the other.
std::vector<TRawLine> JoinBands(std::vector<TRawLine> lines) {
    // Expects lines sorted top to bottom, then left to right, and compares each only with the last
    // output line.
    std::vector<TRawLine> out;
    for (TRawLine& line : lines) {
        if (!out.empty()) {
            TRawLine& last = out.back();
            float overlap = std::min(last.box.y1, line.box.y1) - std::max(last.box.y0, line.box.y0);
            float smaller = std::min(last.box.Height(), line.box.Height());
            bool horizontal = line.dirY == 0 && last.dirY == 0;
            // Both lines must be level, overlap vertically by at least half the smaller height,
            // and lie beside each other within 1 pt, to be merged into the earlier one.
            if (horizontal && smaller > 0 && overlap >= 0.5f * smaller) {
                bool rtl = IsRightToLeft(last.chars) && IsRightToLeft(line.chars);
                bool right = line.box.x0 >= last.box.x1 - 1, left = line.box.x1 <= last.box.x0 + 1;
                if (right || left) {
                    // In reading order: leftward in a right-to-left line.
                    bool after = rtl ? left : right;
                    // A space where the two met, so their words stay apart.
                    TRawChar space = after ? last.chars.back() : line.chars.back();
                    space.c = U' ';
                    // The space spans the gap from the left line's right edge to the right line's
                    // left edge, whichever order they join in.
                    space.box.x0 = right ? last.box.x1 : line.box.x1;
                    space.box.x1 = right ? line.box.x0 : last.box.x0;
                    // A following line goes after the last one, space first; otherwise it goes in
                    // front, space last. In a left-to-right cell, "Total" with "12" to its right
                    // becomes "Total 12".
                    line.chars.insert(after ? line.chars.begin() : line.chars.end(), space);
                    last.chars.insert(after ? last.chars.end() : last.chars.begin(), line.chars.begin(),
                                      line.chars.end());
                    last.box.Unite(line.box);
                    continue;
                }
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace

void MoveTextIntoTable(TRawPage& page, TRuledTable& table) {
    TRawRect box = table.Box();
    // Each grid cell maps to the region covering it, so all characters of a spanned cell reach one
    // region.
    std::map<std::pair<int, int>, size_t> regionAt;
    for (size_t i = 0; i < table.regions.size(); ++i) {
        const TTableRegion& g = table.regions[i];
        for (int r = g.firstRow; r <= g.lastRow; ++r)
            for (int c = g.firstCol; c <= g.lastCol; ++c) regionAt[{r, c}] = i;
    }
    for (TRawTextBlock& block : page.blocks) {
        for (TRawLine& line : block.lines) {
            std::map<size_t, TRawLine> pieces;
            std::vector<TRawChar> rest;
            for (const TRawChar& ch : line.chars) {
                // Characters are placed by their box centre, strictly inside the table box; one
                // outside every cell stays in its line.
                float cx = (ch.box.x0 + ch.box.x1) / 2, cy = (ch.box.y0 + ch.box.y1) / 2;
                bool inside = cx > box.x0 && cx < box.x1 && cy > box.y0 && cy < box.y1;
                int r = inside ? IndexIn(table.ys, cy) : -1, c = inside ? IndexIn(table.xs, cx) : -1;
                auto it = r >= 0 && c >= 0 ? regionAt.find({r, c}) : regionAt.end();
                if (it == regionAt.end()) {
                    rest.push_back(ch);
                    continue;
                }
                // Pieces are keyed by region index, so a line crossing several cells adds one line
                // to each region, with the original line's vertical extent and the horizontal
                // extent of its characters in that cell.
                TRawLine& piece = pieces[it->second];
                if (piece.chars.empty()) {
                    piece.dirX = line.dirX, piece.dirY = line.dirY;
                    piece.box = TRawRect{ch.box.x0, line.box.y0, ch.box.x1, line.box.y1};
                }
                piece.box.Unite(TRawRect{ch.box.x0, line.box.y0, ch.box.x1, line.box.y1});
                piece.chars.push_back(ch);
            }
            // A line with no character in the table is left as it was, box included.
            if (pieces.empty()) continue;
            for (auto& [index, piece] : pieces) table.regions[index].lines.push_back(std::move(piece));
            // The remaining characters keep the line's vertical extent; its horizontal extent
            // shrinks to theirs.
            line.chars = std::move(rest);
            if (!line.chars.empty()) {
                TRawRect b{line.chars.front().box.x0, line.box.y0, line.chars.front().box.x1, line.box.y1};
                for (const TRawChar& ch : line.chars) b.Unite(TRawRect{ch.box.x0, line.box.y0, ch.box.x1, line.box.y1});
                line.box = b;
            }
        }
        // Lines left empty, and then blocks left empty, are erased.
        std::erase_if(block.lines, [](const TRawLine& l) { return l.chars.empty(); });
    }
    std::erase_if(page.blocks, [](const TRawTextBlock& b) { return b.lines.empty(); });
    for (TTableRegion& g : table.regions) {
        // Region lines arrive in page-draw order; they are put top to bottom by centre, with
        // centres within 1 pt ordered by left edge, the order JoinBands needs.
        std::stable_sort(g.lines.begin(), g.lines.end(), [](const TRawLine& a, const TRawLine& b) {
            float ay = (a.box.y0 + a.box.y1) / 2, by = (b.box.y0 + b.box.y1) / 2;
            return std::fabs(ay - by) > 1 ? ay < by : a.box.x0 < b.box.x0;
        });
        g.lines = JoinBands(std::move(g.lines));
    }
}

// A cell line with a gap of several em is a column whose rule is missing
// (forms draw their boxes that way) or a diagram's boxes: a cell would
// squeeze the two sides together.
bool ReadsAsTable(const TRuledTable& table, const TRuledTableSettings& s) {
    // At least two rows and two columns are needed.
    if (table.xs.size() < 3 || table.ys.size() < 3) return false;
    for (const TTableRegion& g : table.regions) {
        for (const TRawLine& line : g.lines) {
            if (line.dirX < 0.99f) return false;  // turned text keeps its own box
            std::vector<const TRawChar*> chars;
            for (const TRawChar& c : line.chars)
                if (c.c != U' ' && !c.box.Empty()) chars.push_back(&c);
            // Non-space glyphs with a box are sorted by left edge, and each gap after the previous
            // glyph's right edge is compared with maxCellGapEm times the glyph size (at least 1).
            // With size 10 and maxCellGapEm 3, a gap over 30 pt rejects the whole table.
            std::sort(chars.begin(), chars.end(),
                      [](const TRawChar* a, const TRawChar* b) { return a->box.x0 < b->box.x0; });
            for (size_t i = 1; i < chars.size(); ++i) {
                const float size = std::max(chars[i]->size, 1.0f);
                if (chars[i]->box.x0 - chars[i - 1]->box.x1 > s.maxCellGapEm * size) return false;
            }
        }
    }
    return true;
}

// Runs after the text has moved: any line left on the page that shares more than half its height
// with the table's band and lies wholly left or right of the table rejects it.
bool HasTextBeside(const TRawPage& page, const TRuledTable& table) {
    const TRawRect box = table.Box();
    for (const TRawTextBlock& block : page.blocks) {
        for (const TRawLine& line : block.lines) {
            const float overlap = std::min(line.box.y1, box.y1) - std::max(line.box.y0, box.y0);
            if (overlap <= 0.5f * line.box.Height()) continue;
            if (line.box.x1 <= box.x0 || line.box.x0 >= box.x1) return true;
        }
    }
    return false;
}

// `taken` needs one entry per path; kept paths keep their order, but path indices stored in rules
// and fills no longer match afterwards.
void RemovePaths(TRawPage& page, const std::vector<bool>& taken) {
    std::vector<TRawPath> kept;
    for (size_t i = 0; i < page.paths.size(); ++i)
        if (!taken[i]) kept.push_back(std::move(page.paths[i]));
    page.paths = std::move(kept);
}

// The same rules as table finding, without the enabled check; fills are discarded and `pure` is
// filled per path for the caller.
std::vector<TPageRule> FindPageRules(const TRawPage& page, const TRuledTableSettings& s, std::vector<bool>& pure) {
    std::vector<TRule> rules;
    std::vector<TFill> fills;
    CollectRules(page, s, rules, fills, pure);
    return rules;
}

std::vector<TRuledTable> TakeRuledTables(TRawPage& page, const TRuledTableSettings& s) {
    std::vector<TRule> rules;
    std::vector<TFill> fills;
    std::vector<bool> pure;
    CollectRules(page, s, rules, fills, pure);
    std::vector<TRuledTable> tables;
    // Rules are collected before the enabled check, which then returns no tables and leaves the
    // page unchanged; fewer than four rules cannot frame a table.
    if (!s.enabled || rules.size() < 4) return tables;

    // Rules that meet form one component.
    std::vector<int> parent(rules.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Only a horizontal and a vertical rule can meet: each pair whose extents cross within snap
    // joins one component, so parallel rules connect only through a crossing rule. Every pair is
    // tested, quadratic in the rule count.
    for (size_t i = 0; i < rules.size(); ++i) {
        if (!rules[i].horizontal) continue;
        for (size_t j = 0; j < rules.size(); ++j) {
            if (rules[j].horizontal) continue;
            const TRule& h = rules[i];
            const TRule& v = rules[j];
            if (v.at >= h.from - s.snap && v.at <= h.to + s.snap && h.at >= v.from - s.snap && h.at <= v.to + s.snap)
                Unite(parent, static_cast<int>(i), static_cast<int>(j));
        }
    }
    // Components are visited in order of their root, the lowest rule index, which follows rule
    // collection order.
    std::map<int, TComponent> components;
    for (size_t i = 0; i < rules.size(); ++i) {
        TComponent& c = components[Find(parent, static_cast<int>(i))];
        (rules[i].horizontal ? c.h : c.v).push_back(&rules[i]);
    }
    std::vector<bool> taken(page.paths.size(), false);
    for (const auto& [root, comp] : components) {
        // Two rules each way are needed to enclose any cell.
        if (comp.h.size() < 2 || comp.v.size() < 2) continue;
        TRuledTable table;
        if (!BuildTable(comp, fills, s, table)) continue;
        // The whole block list is copied so a rejected candidate can be undone; text moved into an
        // earlier accepted table is no longer on the page for later candidates.
        std::vector<TRawTextBlock> before = page.blocks;
        MoveTextIntoTable(page, table);
        const bool anyText = std::any_of(table.regions.begin(), table.regions.end(),
                                         [](const TTableRegion& g) { return !g.lines.empty(); });
        if (!anyText || !ReadsAsTable(table, s) || HasTextBeside(page, table)) {
            // A frame of drawing without text, or boxes that do not read as
            // a table: the text stays as it was, the rules stay drawing.
            page.blocks = std::move(before);
            continue;
        }
        // The table takes the lowest z among its rules' paths; only paths made of rules alone are
        // taken, so a path that also draws other shapes stays.
        uint32_t z = UINT32_MAX;
        for (const auto* group : {&comp.h, &comp.v})
            for (const TRule* r : *group) {
                z = std::min(z, page.paths[static_cast<size_t>(r->path)].z);
                if (pure[static_cast<size_t>(r->path)]) taken[static_cast<size_t>(r->path)] = true;
            }
        // A fill leaves the drawings when the cells it shows under all took it.
        for (const TTableRegion& g : table.regions) {
            if (g.fill < 0) continue;
            const TRawRect& f = fills[static_cast<size_t>(g.fill)].box;
            bool whole = std::all_of(table.regions.begin(), table.regions.end(), [&](const TTableRegion& o) {
                float w = std::min(f.x1, table.xs[static_cast<size_t>(o.lastCol) + 1]) -
                          std::max(f.x0, table.xs[static_cast<size_t>(o.firstCol)]);
                float h = std::min(f.y1, table.ys[static_cast<size_t>(o.lastRow) + 1]) -
                          std::max(f.y0, table.ys[static_cast<size_t>(o.firstRow)]);
                return w <= s.snap || h <= s.snap || o.fill == g.fill;
            });
            if (whole) taken[static_cast<size_t>(fills[static_cast<size_t>(g.fill)].path)] = true;
        }
        table.z = z;
        tables.push_back(std::move(table));
    }
    // Paths are removed once, after all tables, because every rule and fill path index refers to
    // the order before removal.
    RemovePaths(page, taken);
    return tables;
}

}  // namespace engine
