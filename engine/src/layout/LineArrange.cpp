#include "layout/LineArrange.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace engine {

namespace {

float FontSize(const TTextLine& line) {
    float size = 0;
    for (const TTextRun& r : line.runs) size = std::max(size, r.size);
    return size > 0 ? size : std::max(line.box.Height(), 1.0f);
}

float CenterX(const TRawRect& r) { return (r.x0 + r.x1) / 2; }
float CenterY(const TRawRect& r) { return (r.y0 + r.y1) / 2; }

struct TBlockInfo {
    TRawRect box{0, 0, 0, 0};
    int lines = 0;
    int fullLines = 0;
    float size = 0;  // largest font size seen
};

// One gutter: a vertical strip free of column text between two column blocks.
struct TGutter {
    float x0, x1, y0, y1;
};

std::map<int, TBlockInfo> DescribeBlocks(const std::vector<TSourceLine>& lines) {
    std::map<int, TBlockInfo> blocks;
    for (const TSourceLine& l : lines) {
        TBlockInfo& b = blocks[l.block];
        b.box.Unite(l.line.box);
        ++b.lines;
        b.size = std::max(b.size, FontSize(l.line));
    }
    return blocks;
}

bool IsColumnBlock(const TBlockInfo& b, float pageWidth, const TLayoutSettings& s) {
    return b.lines >= s.columnMinLines && b.box.Width() >= s.columnMinWidthShare * pageWidth &&
           b.fullLines >= s.columnFillShare * b.lines;
}

// Vertically stacked lines of one flow into lines sharing a baseline.
std::vector<std::vector<const TSourceLine*>> Bands(std::vector<const TSourceLine*> lines, const TLayoutSettings& s) {
    std::stable_sort(lines.begin(), lines.end(), [](const TSourceLine* a, const TSourceLine* b) {
        return CenterY(a->line.box) < CenterY(b->line.box);
    });
    std::vector<std::vector<const TSourceLine*>> bands;
    for (const TSourceLine* l : lines) {
        const TRawRect& box = l->line.box;
        bool joined = false;
        // The latest bands still on this baseline: a line drawn over
        // another one may have started a band of its own between two
        // pieces of one line.
        for (size_t k = bands.size(); k-- > 0 && !joined;) {
            std::vector<const TSourceLine*>& band = bands[k];
            const TRawRect& first = band.front()->line.box;
            float overlap = std::min(first.y1, box.y1) - std::max(first.y0, box.y0);
            float minHeight = std::min(first.Height(), box.Height());
            bool sameBaseline = minHeight > 0 ? overlap >= s.sameLineOverlap * minHeight : overlap >= 0;
            if (!sameBaseline) break;
            float slack = s.sameLineXSlackEm * FontSize(l->line);
            joined = std::none_of(band.begin(), band.end(), [&](const TSourceLine* o) {
                return std::min(o->line.box.x1, box.x1) - std::max(o->line.box.x0, box.x0) > slack;
            });
            if (joined) band.push_back(l);
        }
        if (!joined) bands.push_back({l});
    }
    return bands;
}

TTextLine MergeBand(std::vector<const TSourceLine*> band, const TLayoutSettings& s) {
    if (band.size() == 1) return band.front()->line;
    std::stable_sort(band.begin(), band.end(), [](const TSourceLine* a, const TSourceLine* b) {
        return a->line.box.x0 < b->line.box.x0;
    });
    TTextLine merged;
    merged.box = band.front()->line.box;
    merged.baseline = band.front()->line.baseline;
    for (const TSourceLine* l : band) {
        merged.box.Unite(l->line.box);
        if (!merged.runs.empty()) {
            // Keep words apart in plain text; the space spans the gap so a
            // producer still sees where the next piece starts.
            const TTextRun& prev = merged.runs.back();
            float gapStart = prev.box.x1, gapEnd = l->line.box.x0;
            bool spaced = (!prev.text.empty() && prev.text.back() == u' ') ||
                          (!l->line.runs.front().text.empty() && l->line.runs.front().text.front() == u' ');
            if (!spaced && gapEnd - gapStart > s.pieceSpaceEm * prev.size) {
                TTextRun space;
                space.family = prev.family;
                space.size = prev.size;
                space.style = prev.style;
                space.rgb = prev.rgb;
                space.box = {gapStart, prev.box.y0, gapEnd, prev.box.y1};
                space.text.push_back(u' ');
                space.charLeft.push_back(static_cast<int32_t>(gapStart * 20 + 0.5f));
                space.charTop.push_back(prev.charTop.empty() ? static_cast<int32_t>(prev.box.y0 * 20 + 0.5f)
                                                             : prev.charTop.back());
                merged.runs.push_back(std::move(space));
            }
        }
        for (const TTextRun& r : l->line.runs) merged.runs.push_back(r);
    }
    return merged;
}

// One flow (the full-width text or one column) into blocks: a new block
// starts where the set of source blocks changes.
void AppendFlow(const std::vector<const TSourceLine*>& flow, int group, int column, const TLayoutSettings& s,
                std::vector<TTextBlock>& out) {
    std::set<int> previous;
    for (const auto& band : Bands(flow, s)) {
        std::set<int> sources;
        for (const TSourceLine* l : band) sources.insert(l->block);
        if (previous.empty() || sources != previous) {
            out.emplace_back();
            out.back().group = group, out.back().column = column;
        }
        previous = sources;
        TTextLine line = MergeBand(band, s);
        out.back().box.Unite(line.box);
        out.back().lines.push_back(std::move(line));
    }
}

}  // namespace

std::vector<TColumnGroup> FindColumnGroups(const std::vector<TSourceLine>& lines, float pageWidth,
                                           const TLayoutSettings& settings) {
    std::map<int, TBlockInfo> blocks = DescribeBlocks(lines);
    for (const TSourceLine& l : lines) {
        TBlockInfo& b = blocks[l.block];
        if (l.line.box.Width() >= settings.columnFullLine * b.box.Width()) ++b.fullLines;
    }
    std::vector<const TBlockInfo*> columns;
    for (const auto& [index, info] : blocks)
        if (IsColumnBlock(info, pageWidth, settings)) columns.push_back(&info);

    // Gutters between side-by-side column blocks, united where they overlap.
    std::vector<TGutter> gutters;
    for (const TBlockInfo* a : columns)
        for (const TBlockInfo* b : columns) {
            float gap = b->box.x0 - a->box.x1;
            bool sideBySide = std::min(a->box.y1, b->box.y1) > std::max(a->box.y0, b->box.y0);
            if (!sideBySide || gap < settings.gutterMinEm * std::max(a->size, b->size)) continue;
            TGutter g{a->box.x1, b->box.x0, std::min(a->box.y0, b->box.y0), std::max(a->box.y1, b->box.y1)};
            bool merged = false;
            for (TGutter& o : gutters) {
                bool xMeet = std::min(o.x1, g.x1) > std::max(o.x0, g.x0);
                bool yMeet = std::min(o.y1, g.y1) > std::max(o.y0, g.y0);
                if (xMeet && yMeet) {
                    o = {std::max(o.x0, g.x0), std::min(o.x1, g.x1), std::min(o.y0, g.y0), std::max(o.y1, g.y1)};
                    merged = true;
                    break;
                }
            }
            if (!merged) gutters.push_back(g);
        }
    // Column text must not run across a gutter: a gutter some line crosses
    // inside its height is a gap in a table or form, not between columns.
    std::erase_if(gutters, [&](const TGutter& g) {
        return std::any_of(lines.begin(), lines.end(), [&](const TSourceLine& l) {
            const TRawRect& r = l.line.box;
            return CenterY(r) > g.y0 && CenterY(r) < g.y1 && r.x0 < g.x0 && r.x1 > g.x1;
        });
    });

    // A gutter reaches up and down to the nearest line running across it,
    // so headings and short lines above and below the column blocks that
    // found it still belong to their column.
    for (TGutter& g : gutters) {
        float mid = (g.x0 + g.x1) / 2, top = 0, bottom = std::numeric_limits<float>::max();
        for (const TSourceLine& l : lines) {
            const TRawRect& r = l.line.box;
            if (r.x0 >= mid || r.x1 <= mid) continue;
            if (CenterY(r) <= g.y0) top = std::max(top, r.y1);
            if (CenterY(r) >= g.y1) bottom = std::min(bottom, r.y0);
        }
        g.y0 = std::min(g.y0, top);
        for (const TSourceLine& l : lines)
            if (l.line.box.y1 <= bottom) g.y1 = std::max(g.y1, l.line.box.y1);
    }

    // Gutters at overlapping heights form one group of columns.
    std::sort(gutters.begin(), gutters.end(), [](const TGutter& a, const TGutter& b) { return a.y0 < b.y0; });
    std::vector<TColumnGroup> groups;
    for (const TGutter& g : gutters) {
        float mid = (g.x0 + g.x1) / 2;
        if (!groups.empty() && g.y0 < groups.back().y1) {
            TColumnGroup& last = groups.back();
            last.y1 = std::max(last.y1, g.y1);
            bool known = std::any_of(last.gutters.begin(), last.gutters.end(),
                                     [&](float x) { return x > g.x0 && x < g.x1; });
            if (!known) last.gutters.push_back(mid);
        } else {
            groups.push_back({g.y0, g.y1, {mid}});
        }
    }
    for (TColumnGroup& group : groups) std::sort(group.gutters.begin(), group.gutters.end());
    return groups;
}

std::vector<TTextBlock> ArrangeLines(std::vector<TSourceLine> lines, float pageWidth,
                                     const TLayoutSettings& settings) {
    std::vector<TColumnGroup> groups = FindColumnGroups(lines, pageWidth, settings);

    // Each line to a group's column, or to the full-width flow when it lies
    // outside every group or runs across a gutter.
    std::vector<const TSourceLine*> wide;
    std::vector<std::vector<std::vector<const TSourceLine*>>> columns(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) columns[g].resize(groups[g].gutters.size() + 1);
    for (const TSourceLine& l : lines) {
        const TRawRect& r = l.line.box;
        float cy = CenterY(r), cx = CenterX(r);
        bool placed = false;
        for (size_t g = 0; g < groups.size() && !placed; ++g) {
            const TColumnGroup& group = groups[g];
            if (cy < group.y0 || cy > group.y1) continue;
            bool crosses = std::any_of(group.gutters.begin(), group.gutters.end(),
                                       [&](float x) { return r.x0 < x && r.x1 > x; });
            if (crosses) break;
            size_t column = static_cast<size_t>(
                std::count_if(group.gutters.begin(), group.gutters.end(), [&](float x) { return x < cx; }));
            columns[g][column].push_back(&l);
            placed = true;
        }
        if (!placed) wide.push_back(&l);
    }

    // Full-width lines and column groups top to bottom; a group's columns
    // one after the other. Full-width lines between two groups form one
    // stretch of flow.
    std::vector<std::vector<const TSourceLine*>> stretches(groups.size() + 1);
    for (const TSourceLine* l : wide) {
        float cy = CenterY(l->line.box);
        size_t before = static_cast<size_t>(
            std::count_if(groups.begin(), groups.end(), [&](const TColumnGroup& g) { return g.y0 <= cy; }));
        stretches[before].push_back(l);
    }
    std::vector<TTextBlock> out;
    for (size_t g = 0; g <= groups.size(); ++g) {
        AppendFlow(stretches[g], -1, 0, settings, out);
        if (g >= groups.size()) continue;
        // Columns left empty (all their lines ran across) are dropped.
        size_t filled = static_cast<size_t>(std::count_if(columns[g].begin(), columns[g].end(),
                                                          [](const auto& c) { return !c.empty(); }));
        int group = filled > 1 ? static_cast<int>(g) : -1;
        int index = 0;
        for (const auto& column : columns[g])
            if (!column.empty()) AppendFlow(column, group, group < 0 ? 0 : index++, settings, out);
    }
    return out;
}

}  // namespace engine
