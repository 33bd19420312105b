// The input document of the built-in ".pdf" adapter: a PDF read by MuPDF.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "com/RefCounted.h"
#include "layout/PageBuilder.h"
#include "ocr/OcrSettings.h"
#include "ocr/Recogniser.h"
#include "pdf/PagePictures.h"
#include "pdf/PdfSource.h"

#include <mupdf/fitz.h>

namespace engine {

// Something of a page that could not be read ("image not drawn: ..."): the
// page was converted without it.
struct TPageNote {
    int32_t page = 0;  // 1-based
    std::string reason;
};

class TPdfDocObject final : public IDocObject, public TRefCounted {
public:
    // IUnknown
    HRESULT QueryInterface(const TGuid& iid, void** out) override;
    ENGINE_REFCOUNTED_METHODS

    // IDocObject. Open mode 1 only. SetParam: 101, 103, 113 (any file, by
    // path), 105 (ignored), 108 (page pictures), 114 (text recognition),
    // 2005 (this document).
    HRESULT Commit(TFileObjectInfo* info) override;
    HRESULT Open(const char16_t* path, int32_t mode, int32_t* pages) override;
    HRESULT Close() override;
    HRESULT SetParam(int32_t code, intptr_t value) override;

    // For the operation thread. pageNumber is 1-based.
    enum class TReadResult { kOk, kNotOpen, kFailed, kAborted };
    // `warnings` receives the kWarn... codes of what the page lost on the way.
    TReadResult ReadPage(int32_t pageNumber, fz_cookie* cookie, nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page,
                         std::string& error, std::vector<int32_t>& warnings);
    // Size of a page in points; A4 when it cannot be read.
    void PageSize(int32_t pageNumber, float& width, float& height);
    bool PageImageMode();
    // Writes the page's picture to `path`, a new file (never an existing one).
    // A failure is a note on the page.
    bool RenderPicture(int32_t pageNumber, const std::string& path);
    // Image output: the page's picture at `dpi`, or the images the page
    // draws. False when the page cannot be drawn; damage is a note, and
    // `reduced` says a picture was bounded in size (also a line of the log).
    bool RenderRaster(int32_t pageNumber, float dpi, TRaster& picture, bool& reduced, std::string& error);
    // `reduced`: an image too large was left out; `simplified`: images
    // beyond what a page carries were.
    bool ExtractImages(int32_t pageNumber, std::vector<TPageImage>& images, bool& reduced, bool& simplified,
                       std::string& error);

    // The notes on the pages converted since Open, in the order they came;
    // each is also a line of the log. A page that could not be read at all
    // is not here: ReadPage fails for it.
    std::vector<TPageNote> PageNotes();
    bool PageHasNotes(int32_t pageNumber);
    void NotePage(int32_t pageNumber, const std::string& reason);

private:
    ~TPdfDocObject() override = default;
    // Under m_mutex: when the settings ask for page pageNumber to be
    // recognised, its picture and the languages to read it with.
    void ReadyRecognition(int32_t pageNumber, TRawPage& raw, TGreyImage& scan, std::string& languages);

    std::mutex m_mutex;  // guards m_source and the MuPDF context inside it
    TPdfSource m_source;
    std::string m_path;
    bool m_pageImageMode = false;
    TLayoutSettings m_settings;
    std::vector<TOutlineEntry> m_outline;  // under m_mutex
    TOcrSettings m_ocr;           // under m_mutex
    std::mutex m_recogniserMutex;  // the models are loaded once, used by one page at a time
    TRecogniser m_recogniser;

    std::mutex m_notesMutex;  // the operation thread notes, the driver reads
    std::vector<TPageNote> m_notes;
};

}  // namespace engine
