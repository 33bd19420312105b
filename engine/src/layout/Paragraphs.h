// Stage "paragraphs": consecutive lines of a flow block that a reader takes
// for one paragraph (same size and weight, an even pitch, shared edges, and
// a line that ends only because the next word did not fit) are grouped, and
// each group's alignment, indents, pitch, heading level and list marker are
// measured. The lines stay as they are; producers that reflow text join
// them (TFmtParaFormat), the others do not look.
#pragma once

#include <vector>

#include "layout/RawPage.h"

namespace engine {

struct TOrderedPage;

struct TParagraphSettings {
    bool enabled = true;
    // Lines of one paragraph have sizes within this share of each other,
    float sizeTolerance = 0.12f;
    // baselines at most this far apart (em) and no further apart than this
    // share over the block's usual pitch, pitches within `pitchTolerance`,
    float maxPitchEm = 2.6f;
    float pitchOverBlock = 1.25f;
    float pitchTolerance = 0.12f;
    // start edges within this (em) of each other; the first line may be
    // indented, or hang, by up to `maxIndentEm`.
    float edgeToleranceEm = 0.5f;
    float maxIndentEm = 6.0f;
    // A line ends its paragraph when the next line's first word would have
    // fitted after it with this much room to spare (em).
    float wrapSlackEm = 0.3f;
    // A gap wider than this (em) between pieces of a line makes it a row of
    // cells, which is never joined.
    float cellGapEm = 2.0f;
    // Headings: at most this many lines and words, larger than the body text
    // by `headingSizeRatio` (level 1 from `level1Ratio`, 2 from
    // `level2Ratio`), or bold over body text of the same size (level 3).
    int headingMaxLines = 3;
    int headingMaxWords = 16;
    float headingSizeRatio = 1.15f;
    float level1Ratio = 1.7f;
    float level2Ratio = 1.35f;
};

// Fills the flow blocks' paragraphs. `outline` is the page's outline
// entries: a paragraph reading as an entry's title is a heading of its level.
void FindParagraphs(TOrderedPage& page, const std::vector<TRawOutlineTitle>& outline,
                    const TParagraphSettings& settings = {});

// Characters at the start of `text` that make a list marker: a bullet, or a
// number or letter closed by "." or ")", followed by spaces (counted too);
// 0 when the text does not start with one.
int ListMarkerLength(const std::u16string& text);

}  // namespace engine
