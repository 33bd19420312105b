// Text dumps of the layout between its stages, for `--dump-layout` and the
// stage tests: what each stage did to the page is the difference of two
// dumps. Boxes to 0.1 pt, one line per object, stable across runs.
#pragma once

#include <string>

#include "layout/PageBuilder.h"
#include "layout/RawPage.h"

namespace engine {

// The raw page as the stages before ordering leave it: size, the text lines
// of each block with their decorations, the ruled tables taken so far,
// pictures, and drawn paths (one line each).
std::string DumpRawPage(const TRawPage& page, const std::vector<TRuledTable>& tables = {});

// The reading order: flow blocks with their column group and column, each
// line's runs; floating lines; tables.
std::string DumpOrderedPage(const TOrderedPage& page);

// The stage dumps of pages first..last (1-based, clamped to the document) of
// the PDF at `path`. Returns false with `error` set when the file does not
// open; a page that cannot be read is dumped as its note.
bool DumpDocumentLayout(const std::string& path, const std::string& password, int first, int last,
                        std::string& out, std::string& error);

}  // namespace engine
