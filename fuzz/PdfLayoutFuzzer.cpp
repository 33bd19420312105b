// A PDF opened by the engine and its first pages laid out into the page
// model: extraction (characters, paths, images, links), every layout stage,
// the page text and the dump. MuPDF itself is not instrumented; the
// coverage is the engine's own code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTemp.h"
#include "layout/PageBuilder.h"
#include "layout/PageExtract.h"
#include "pdf/PdfSource.h"

namespace {
// Enough pages to reach the cross-page code, few enough to stay within the time budget.
constexpr int kMaxPages = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("input.pdf", data, size);
    if (engine::CheckPdfFile(path) != 0) return 0;
    engine::TPdfSource source;
    const int pages = source.Open(path, "", "");
    if (pages <= 0) return 0;
    for (int p = 0; p < pages && p < kMaxPages; ++p) {
        engine::TPageInkSummary summary;
        engine::SummarisePage(source.Context(), source.Document(), p, summary);
        engine::TRawPage raw;
        std::string error;
        bool read = false;
        {
            engine::TPdfSource::TNoteScope scope(source, raw.notes);
            read = engine::ExtractPage(source.Context(), source.Document(), p, nullptr, raw, error);
        }
        if (!read) continue;
        auto page = engine::LayOutPage(raw);
        (void)engine::PageText(*page);
        (void)engine::DumpPage(*page);
    }
    return 0;
}
