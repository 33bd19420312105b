/*
 * Runs Tesseract on a grey page picture and turns its result into words and figure boxes. Load
 * keeps one engine per language string, so pages with the same languages reuse the loaded models.
 * Recognise sets the image and recognises with a cancel callback that polls the caller's abort
 * flag. It then walks the result twice, once by block for picture blocks and once by word. Clear
 * after each page drops the image and results but keeps the models.
 */
#include "ocr/Recogniser.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "com/Log.h"
#include "ocr/OcrSettings.h"

namespace engine {
namespace {

// Serves as Tesseract's cancel callback. The word-count argument is ignored, and a null flag never
// stops recognition.
bool StopAsked(void* abort, int) { return abort && *static_cast<const int*>(abort) != 0; }

bool FigureBlock(tesseract::PolyBlockType type) {
    return type == tesseract::PT_FLOWING_IMAGE || type == tesseract::PT_HEADING_IMAGE ||
           type == tesseract::PT_PULLOUT_IMAGE;
}

}  // namespace

TRecogniser::TRecogniser() = default;

TRecogniser::~TRecogniser() {
    if (m_api) m_api->End();
}

bool TRecogniser::Load(const std::string& languages, std::string& error) {
    // The comparison is exact, so the same languages in another order load the models again.
    if (m_api && m_loaded == languages) return true;
    if (m_api) m_api->End();
    // Cleared before the new engine starts, so a failed Init leaves both m_api and m_loaded empty.
    m_loaded.clear();
    m_api = std::make_unique<tesseract::TessBaseAPI>();
    // Its diagnostics would go to our standard error otherwise.
    m_api->SetVariable("debug_file", "/dev/null");
    const std::string folder = LanguageDataFolder();
    if (m_api->Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        error = std::string("language models \"").append(languages).append("\" not loaded from ").append(folder);
        m_api.reset();
        return false;
    }
    m_api->SetVariable("debug_file", "/dev/null");
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    m_loaded = languages;
    return true;
}

bool TRecogniser::Recognise(const TGreyImage& image, const std::string& languages, const int* abort,
                            TOcrResult& out, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = "empty page picture";
        return false;
    }
    if (!Load(languages, error)) return false;
    // One byte per pixel with rows packed at width bytes: pixels must hold at least width times
    // height samples.
    m_api->SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    // Rounded to the nearest whole dpi, e.g. 299.6 becomes 300.
    m_api->SetSourceResolution(static_cast<int>(image.dpi + 0.5f));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = StopAsked;
    monitor.cancel_this = const_cast<int*>(abort);
    // The flag is also checked after a successful return, so a stop asked at the very end still
    // reports the page as stopped.
    if (m_api->Recognize(&monitor) != 0 || StopAsked(monitor.cancel_this, 0)) {
        error = StopAsked(monitor.cancel_this, 0) ? "page aborted" : "recognition failed";
        m_api->Clear();
        return false;
    }

    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    // No iterator means nothing was found: success with an empty result, which the caller treats
    // as too few words.
    if (!it) {
        m_api->Clear();
        return true;
    }
    // Picture blocks hold no words: a pass over the blocks finds them.
    it->Begin();
    do {
        TPixelBox box;
        if (FigureBlock(it->BlockType()) &&
            it->BoundingBox(tesseract::RIL_BLOCK, &box.x0, &box.y0, &box.x1, &box.y1))
            out.figures.push_back(box);
    } while (it->Next(tesseract::RIL_BLOCK));

    int block = -1, line = -1;
    it->Begin();
    do {
        // In a do-while, continue goes to the condition, so the iterator still advances.
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) ++line;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!text || text[0] == 0) continue;
        TOcrWord word;
        word.text = text.get();
        it->BoundingBox(tesseract::RIL_WORD, &word.box.x0, &word.box.y0, &word.box.x1, &word.box.y1);
        word.hasBaseline = it->Baseline(tesseract::RIL_WORD, &word.baseX0, &word.baseY0, &word.baseX1, &word.baseY1);
        word.confidence = it->Confidence(tesseract::RIL_WORD);
        float ascenders = 0;
        it->RowAttributes(&word.rowHeight, &word.descenders, &ascenders);
        word.block = block;
        word.line = line;
        out.words.push_back(std::move(word));
    } while (it->Next(tesseract::RIL_WORD));
    m_api->Clear();
    return true;
}

}  // namespace engine
