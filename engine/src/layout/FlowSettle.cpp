#include "layout/FlowSettle.h"

#include <algorithm>

namespace engine {

namespace {

// A full-width block, or all the blocks of one column group.
struct TUnit {
    size_t first = 0, last = 0;  // blocks [first, last)
    TRawRect box{0, 0, 0, 0};
    float firstLine = 0, lastLine = 0;  // heights of its top and bottom lines
    bool group = false;
    double weight = 0;
};

std::vector<TUnit> Units(const std::vector<TTextBlock>& flow) {
    std::vector<TUnit> units;
    for (size_t i = 0; i < flow.size(); ++i) {
        const TTextBlock& b = flow[i];
        bool joins = b.group >= 0 && !units.empty() && units.back().group && flow[i - 1].group == b.group;
        if (!joins) {
            TUnit u;
            u.first = u.last = i;
            u.group = b.group >= 0;
            u.box = b.box;
            units.push_back(u);
        }
        TUnit& u = units.back();
        if (!b.lines.empty()) {
            if (u.last == u.first) u.firstLine = b.lines.front().box.Height();
            u.lastLine = b.lines.back().box.Height();
        }
        u.last = i + 1;
        u.box.Unite(b.box);
        u.weight += static_cast<double>(b.lines.size());
    }
    return units;
}

// How far `below` may start above the bottom of `above`.
float Slack(const TUnit& above, const TUnit& below, const TFlowSettleSettings& s) {
    if (above.group || below.group) return s.tolerance;
    return std::max(s.tolerance, s.lineShare * std::min(above.lastLine, below.firstLine));
}

float VerticalOverlap(const TRawRect& a, const TRawRect& b) { return std::min(a.y1, b.y1) - std::max(a.y0, b.y0); }
float HorizontalOverlap(const TRawRect& a, const TRawRect& b) { return std::min(a.x1, b.x1) - std::max(a.x0, b.x0); }

// Lines of a block drawn over the line before them (text set on the same
// baseline across a neighbour, a label printed over a chart's title): in
// the flow each would take a line of its own below the other.
void LiftOverprinted(TTextBlock& block, std::vector<TTextLine>& floating, uint32_t& nextZ,
                     const TFlowSettleSettings& s) {
    if (block.lines.size() < 2) return;
    std::vector<TTextLine> kept;
    kept.reserve(block.lines.size());
    for (TTextLine& line : block.lines) {
        if (!kept.empty()) {
            const TRawRect& last = kept.back().box;
            float minHeight = std::min(last.Height(), line.box.Height());
            if (minHeight > 0 && VerticalOverlap(last, line.box) > s.overprintShare * minHeight &&
                HorizontalOverlap(last, line.box) > 0) {
                line.z = nextZ++;
                floating.push_back(std::move(line));
                continue;
            }
        }
        kept.push_back(std::move(line));
    }
    const bool lifted = kept.size() != block.lines.size();
    block.lines = std::move(kept);
    if (!lifted || block.lines.empty()) return;
    block.box = block.lines.front().box;
    for (const TTextLine& line : block.lines) block.box.Unite(line.box);
}

}  // namespace

void SettleFlow(TOrderedPage& ordered, uint32_t& nextZ, const TFlowSettleSettings& s) {
    if (!s.enabled) return;
    std::vector<TUnit> units = Units(ordered.flow);
    size_t n = units.size();
    std::vector<bool> keep(n, true);
    // Full-width text inside a column group's band belongs to neither flow.
    for (size_t i = 0; i < n; ++i) {
        if (units[i].group) continue;
        for (const TUnit& g : units)
            if (g.group && VerticalOverlap(units[i].box, g.box) > s.tolerance &&
                HorizontalOverlap(units[i].box, g.box) > 0)
                keep[i] = false;
    }
    // Of the rest, the heaviest sequence in which each unit starts below
    // the previous one's bottom; groups weigh more than any text.
    constexpr double kGroupWeight = 1e6;
    std::vector<double> best(n, -1);
    std::vector<int> from(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        double w = units[i].group ? kGroupWeight : units[i].weight;
        best[i] = w;
        for (size_t j = 0; j < i; ++j)
            if (best[j] >= 0 && units[i].box.y0 >= units[j].box.y1 - Slack(units[j], units[i], s) && best[j] + w > best[i])
                best[i] = best[j] + w, from[i] = static_cast<int>(j);
    }
    std::vector<bool> chosen(n, false);
    int end = -1;
    for (size_t i = 0; i < n; ++i)
        if (best[i] >= 0 && (end < 0 || best[i] > best[static_cast<size_t>(end)])) end = static_cast<int>(i);
    for (int i = end; i >= 0; i = from[static_cast<size_t>(i)]) chosen[static_cast<size_t>(i)] = true;
    // A group left out of the sequence still stays in the flow: its columns
    // cannot float.
    for (size_t i = 0; i < n; ++i)
        if (units[i].group) chosen[i] = true;

    std::vector<TTextBlock> flow;
    for (size_t i = 0; i < n; ++i) {
        for (size_t b = units[i].first; b < units[i].last; ++b) {
            if (chosen[i]) {
                LiftOverprinted(ordered.flow[b], ordered.floating, nextZ, s);
                if (!ordered.flow[b].lines.empty()) flow.push_back(std::move(ordered.flow[b]));
                continue;
            }
            for (TTextLine& line : ordered.flow[b].lines) {
                line.z = nextZ++;
                ordered.floating.push_back(std::move(line));
            }
        }
    }
    ordered.flow = std::move(flow);
}

}  // namespace engine
