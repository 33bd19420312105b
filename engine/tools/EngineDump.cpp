// engine-dump: prints the page model of PDF pages in the canonical dump
// form, and the scan summary of each page. For layout debugging and bug
// reports.
//
//   engine-dump IN.pdf [FIRST [LAST]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "layout/PageBuilder.h"
#include "layout/PageExtract.h"
#include "pdf/PdfSource.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine-dump IN.pdf [FIRST [LAST]]\n");
        return 2;
    }
    engine::TPdfSource source;
    int pages = source.Open(argv[1], "", "");
    if (pages <= 0) {
        std::fprintf(stderr, "not opened: %d\n", pages);
        return 4;
    }
    int first = argc > 2 ? std::atoi(argv[2]) : 1;
    int last = argc > 3 ? std::atoi(argv[3]) : first;
    for (int p = first; p <= last && p <= pages; ++p) {
        engine::TPageInkSummary summary;
        engine::SummarisePage(source.Context(), source.Document(), p - 1, summary);
        std::printf("== page %d: %d visible chars, image cover %.2f\n", p, summary.visibleChars, summary.imageCover);
        engine::TRawPage raw;
        std::string error;
        bool read = false;
        {
            engine::TPdfSource::TNoteScope scope(source, raw.notes);
            read = engine::ExtractPage(source.Context(), source.Document(), p - 1, nullptr, raw, error);
        }
        if (!read) {
            std::printf("not read: %s\n", error.c_str());
            continue;
        }
        for (const std::string& note : raw.notes) std::printf("note: %s\n", note.c_str());
        auto page = engine::LayOutPage(raw);
        std::fputs(engine::DumpPage(*page).c_str(), stdout);
    }
    return 0;
}
