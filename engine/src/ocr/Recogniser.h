// Text recognition of one page picture with the Tesseract library. The
// language models stay loaded between pages while the languages stay the
// same. One thread at a time.
#pragma once

#include <memory>
#include <string>

#include "ocr/OcrResult.h"

namespace tesseract {
class TessBaseAPI;
}

namespace engine {

class TRecogniser {
public:
    TRecogniser();
    ~TRecogniser();
    TRecogniser(const TRecogniser&) = delete;
    TRecogniser& operator=(const TRecogniser&) = delete;

    // `languages` as UsableLanguages gives them. `abort` (may be null) is
    // polled while recognising: non-zero stops the page. False with a
    // message when the models cannot be loaded or the page was stopped.
    bool Recognise(const TGreyImage& image, const std::string& languages, const int* abort, TOcrResult& out,
                   std::string& error);

private:
    bool Load(const std::string& languages, std::string& error);

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::string m_loaded;  // languages of m_api; empty when none
};

}  // namespace engine
