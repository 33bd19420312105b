/*
 * Serves a PDF file as a source of pages. It opens the file with remembered passwords and answers
 * settings and queries. For each page it extracts the content, may recognise text on a grey
 * rendering, and lays the result out into a page model. It also renders whole pages to files or
 * rasters, extracts a page's images and reports page sizes. m_mutex guards the open source and the
 * settings, m_recogniserMutex lets one recognition run at a time, and m_notesMutex guards the page
 * notes. In this code m_notesMutex is never taken while m_mutex is held.
 */
#include "adapters/PdfDocObject.h"

#include <mupdf/fitz.h>

#include <algorithm>

#include "com/Log.h"
#include "com/Text.h"
#include "layout/PageExtract.h"
#include "ocr/GreyRender.h"
#include "ocr/PageRecognition.h"
#include "pdf/FzGuard.h"
#include "pdf/PageNotes.h"
#include "pdf/PdfProbe.h"

namespace engine {
namespace {

// Page size in points, used whenever a page's own size cannot be read.
constexpr float kA4Width = 595.0f, kA4Height = 842.0f;
// Resolution used by RenderPicture.
constexpr float kPagePictureDpi = 150.0f;

}  // namespace

HRESULT TPdfDocObject::QueryInterface(const TGuid& iid, void** out) {
    // Only IDocObject is answered.
    return QueryOne<IDocObject>(this, IID_IDocObject, iid, out);
}

// A null info is accepted and left untouched.
HRESULT TPdfDocObject::Commit(TFileObjectInfo* info) {
    if (info) {
        info->description = u"pdf documents iterator";
        info->extension = u".pdf";
        info->version = u"1.7";
        info->modeMask = 1;
        info->kind = 1;
    }
    return kS_OK;
}

HRESULT TPdfDocObject::Open(const char16_t* path, int32_t mode, int32_t* pages) {
    // Only opening as a source is supported.
    if (!path || !pages) return kE_POINTER;
    if (mode != kOpenSource) return kE_INVALIDARG;
    std::string file = ToUtf8(path);
    // The passwords a successful kParamPassword probe remembered for this file are used here.
    const TPasswords passwords = TakePasswords(file);
    {
        std::lock_guard notesLock(m_notesMutex);
        // The previous file's notes go first, and their lock is released before m_mutex is taken.
        m_notes.clear();
    }
    std::lock_guard lock(m_mutex);
    m_path = file;
    *pages = m_source.Open(file, passwords.owner, passwords.user);
    m_outline.clear();
    // A count of zero or less is the only sign of failure, since the call still returns kS_OK. The
    // outline is read only for a file that opened.
    if (*pages <= 0)
        LogLine("open \"%s\": %d", file.c_str(), *pages);
    else
        ReadOutline(m_source, m_outline);
    return kS_OK;
}

HRESULT TPdfDocObject::Close() {
    std::lock_guard lock(m_mutex);
    m_source.Close();
    return kS_OK;
}

HRESULT TPdfDocObject::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamEncryptInfo: {
            auto* info = reinterpret_cast<TEncrypteInfo*>(value);
            if (!info) return kE_POINTER;
            // Asks the file itself, whether or not a document is open.
            info->result = NeedsOpenPassword(ToUtf8(info->filePath)) ? kEncryptOpenPassword : 0;
            return kS_OK;
        }
        case kParamPassword: {
            auto* info = reinterpret_cast<TPasswdInfo*>(value);
            if (!info) return kE_POINTER;
            std::string file = ToUtf8(info->filePath);
            const TPasswords passwords{ToUtf8(info->OwerPasswd), ToUtf8(info->UserPassword)};
            TPdfSource probe;
            // A separate source is used, so trying passwords never disturbs the open document.
            int32_t n = probe.Open(file, passwords.owner, passwords.user);
            // Any count of zero or less is reported as -1.
            info->pageCount = n > 0 ? n : -1;
            // Kept for the file's next open only, and only when they open it.
            if (n > 0 && !passwords.Empty())
                RememberPasswords(file, passwords);
            else
                ForgetPasswords(file);
            return kS_OK;
        }
        case kParamScanned: {
            auto* info = reinterpret_cast<TOCRFileInfo*>(value);
            if (!info) return kE_POINTER;
            std::string file = ToUtf8(info->filePath);
            // The file is probed with whatever passwords are remembered for it.
            info->result = LooksScanned(file, TakePasswords(file)) ? 1 : 0;
            return kS_OK;
        }
        case kParamDocInfo: {
            auto* info = reinterpret_cast<TPdfDocInfo*>(value);
            if (!info) return kE_POINTER;
            std::lock_guard lock(m_mutex);
            // Needs an open document.
            if (!m_source.IsOpen()) return kE_UNEXPECTED;
            ReadDocInfo(m_source, *info);
            return kS_OK;
        }
        case kParamRecognition: {
            auto* info = reinterpret_cast<TRecognitionInfo*>(value);
            if (!info) return kE_POINTER;
            // Modes outside the range are refused. Every mode inside it other than Off and On maps
            // to automatic.
            if (info->mode < kRecognitionOff || info->mode > kRecognitionOn) return kE_INVALIDARG;
            TOcrSettings ocr;
            ocr.mode = info->mode == kRecognitionOff ? TOcrMode::kOff
                       : info->mode == kRecognitionOn ? TOcrMode::kOn
                                                      : TOcrMode::kAuto;
            std::vector<std::string> missing;
            // Languages without a model are dropped and logged, and the rest are kept.
            ocr.languages = UsableLanguages(ToUtf8(info->languages), LanguageDataFolder(), missing);
            for (const std::string& name : missing)
                LogLine("text recognition: no language model \"%s\", left out", name.c_str());
            std::lock_guard lock(m_mutex);
            // Replaced whole under m_mutex, so later page reads see the new settings.
            m_ocr = ocr;
            return kS_OK;
        }
        case kParamPageImageMode: {
            std::lock_guard lock(m_mutex);
            // Zero turns page-image mode on and any other value turns it off; while it is on, no
            // page is recognised.
            m_pageImageMode = value == 0;
            return kS_OK;
        }
        default:
            // Settings meant for other formats' inputs change nothing here.
            return kS_OK;
    }
}

TPdfDocObject::TReadResult TPdfDocObject::ReadPage(int32_t pageNumber, fz_cookie* cookie,
                                                  nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page, std::string& error,
                                                  std::vector<int32_t>& warnings) {
    TRawPage raw;
    TGreyImage scan;
    std::string languages;
    {
        std::lock_guard lock(m_mutex);
        // Checked under the lock that Close also takes.
        if (!m_source.IsOpen()) return TReadResult::kNotOpen;
        if (pageNumber < 1 || pageNumber > m_source.PageCount()) {
            error = "no page " + std::to_string(pageNumber);
            return TReadResult::kFailed;
        }
        // Notes the source raises while the scope lives go to raw.notes and reach NotePage only
        // after the lock is released.
        TPdfSource::TNoteScope scope(m_source, raw.notes);
        if (!ExtractPage(m_source.Context(), m_source.Document(), pageNumber - 1, cookie, raw, error))
            return cookie && cookie->abort ? TReadResult::kAborted : TReadResult::kFailed;
        // Leaves scan empty when the page needs no recognition.
        ReadyRecognition(pageNumber, raw, scan, languages);
        AddOutlineTitles(m_outline, pageNumber, raw);
    }
    // Recognition runs after m_mutex is released because drawColour locks it again. The callback
    // also checks that the source is still open, since Close may have come in between.
    if (!scan.pixels.empty()) {
        auto drawColour = [&](float dpi, TRaster& colour) {
            std::lock_guard lock(m_mutex);
            std::string drawError, reduced;
            return m_source.IsOpen() && RenderPageRaster(m_source, pageNumber - 1, dpi, colour, drawError, reduced);
        };
        // Recognitions share m_recogniser, so they run one at a time.
        std::lock_guard lock(m_recogniserMutex);
        if (RecognisePage(scan, languages, m_recogniser, cookie ? &cookie->abort : nullptr, drawColour, raw) ==
            TRecognition::kAborted)
            return TReadResult::kAborted;
    }
    for (const std::string& note : raw.notes) NotePage(pageNumber, note);
    try {
        // Layout errors thrown as exceptions become a failed read carrying their message.
        page = LayOutPage(raw, m_settings);
    } catch (const std::exception& e) {
        error = e.what();
        return TReadResult::kFailed;
    }
    // Dropped drawing only warns; the page is still returned as kOk.
    if (raw.droppedPaths > 0 || raw.droppedImages > 0) {
        LogLine("page %d: %u paths and %u images beyond what a page carries were left out", pageNumber,
                raw.droppedPaths, raw.droppedImages);
        warnings.push_back(kWarnDrawingSimplified);
    }
    return TReadResult::kOk;
}

// Runs with m_mutex held by ReadPage, so m_ocr and m_pageImageMode are read under that lock.
void TPdfDocObject::ReadyRecognition(int32_t pageNumber, TRawPage& raw, TGreyImage& scan, std::string& languages) {
    // Pages written as pictures need no text.
    if (m_ocr.mode == TOcrMode::kOff || m_pageImageMode) return;
    fz_context* ctx = m_source.Context();
    TPageInkSummary summary;
    // In automatic mode the page's ink summary decides, and a page that cannot be summarised is
    // not recognised. In the on mode the default summary is passed.
    if (m_ocr.mode == TOcrMode::kAuto && !SummarisePage(ctx, m_source.Document(), pageNumber - 1, summary)) return;
    if (!WantsRecognition(m_ocr.mode, summary)) return;
    std::string error;
    if (!RenderGreyPage(ctx, m_source.Document(), pageNumber - 1, kRecognitionDpi, scan, error)) {
        // The failure becomes a page note and scan is cleared, so ReadPage skips recognition.
        AddPageNote(raw.notes, "text not recognised", error.c_str());
        scan = TGreyImage{};
        return;
    }
    if (m_ocr.mode == TOcrMode::kAuto && MostlyDark(scan)) {
        // A cover or a photo with a few words on it stays the picture it is;
        // nothing of the page is lost, so it is no page note.
        LogLine("page %d: mostly dark, kept as a picture without recognition", pageNumber);
        scan = TGreyImage{};
        return;
    }
    // Languages are set only when a scan is kept.
    languages = m_ocr.languages;
}

void TPdfDocObject::PageSize(int32_t pageNumber, float& width, float& height) {
    // A4 stays for a closed document, a page out of range or a failed load.
    width = kA4Width, height = kA4Height;
    std::lock_guard lock(m_mutex);
    if (!m_source.IsOpen() || pageNumber < 1 || pageNumber > m_source.PageCount()) return;
    fz_context* ctx = m_source.Context();
    fz_document* doc = m_source.Document();
    fz_page* page = nullptr;
    fz_rect r = fz_empty_rect;
    TFzError error;
    // FzCall catches MuPDF errors, so page may stay null. fz_drop_page accepts null, so it runs
    // either way.
    if (!FzCall(ctx, error, [&]() noexcept {
            page = fz_load_page(ctx, doc, pageNumber - 1);
            r = fz_bound_page(ctx, page);
        }))
        LogLine("page %d: size not read, A4 taken: %s", pageNumber, error.message);
    fz_drop_page(ctx, page);
    // An empty or inverted box keeps A4.
    if (r.x1 > r.x0 && r.y1 > r.y0) width = r.x1 - r.x0, height = r.y1 - r.y0;
}

bool TPdfDocObject::PageImageMode() {
    std::lock_guard lock(m_mutex);
    return m_pageImageMode;
}

bool TPdfDocObject::RenderPicture(int32_t pageNumber, const std::string& path) {
    std::vector<std::string> notes;
    std::string error;
    bool ok = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source.IsOpen() || pageNumber < 1 || pageNumber > m_source.PageCount()) return false;
        // Notes are collected here and reported by NotePage once the lock is released.
        TPdfSource::TNoteScope scope(m_source, notes);
        ok = RenderPagePicture(m_source, pageNumber - 1, kPagePictureDpi, path, error);
    }
    // The failure itself also becomes a page note.
    if (!ok) AddPageNote(notes, "page picture not made", error.c_str());
    for (const std::string& note : notes) NotePage(pageNumber, note);
    return ok;
}

bool TPdfDocObject::RenderRaster(int32_t pageNumber, float dpi, TRaster& picture, bool& reduced,
                                 std::string& error) {
    std::vector<std::string> notes;
    std::string note;
    bool ok = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source.IsOpen() || pageNumber < 1 || pageNumber > m_source.PageCount()) {
            error = "no page " + std::to_string(pageNumber);
            return false;
        }
        TPdfSource::TNoteScope scope(m_source, notes);
        ok = RenderPageRaster(m_source, pageNumber - 1, dpi, picture, error, note);
    }
    // A non-empty note from RenderPageRaster marks the raster as reduced. It is logged, not made a
    // page note.
    reduced = !note.empty();
    if (reduced) LogLine("page %d: %s", pageNumber, note.c_str());
    for (const std::string& n : notes) NotePage(pageNumber, n);
    return ok;
}

bool TPdfDocObject::ExtractImages(int32_t pageNumber, std::vector<TPageImage>& images, bool& reduced,
                                  bool& simplified, std::string& error) {
    std::vector<std::string> notes, limits;
    std::string beyondCount;
    bool ok = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source.IsOpen() || pageNumber < 1 || pageNumber > m_source.PageCount()) {
            error = "no page " + std::to_string(pageNumber);
            return false;
        }
        TPdfSource::TNoteScope scope(m_source, notes);
        ok = ExtractPageImages(m_source, pageNumber - 1, images, limits, beyondCount, notes, error);
    }
    // Limits mark the images as reduced and an over-count marks the page as simplified; both are
    // only logged. Only notes become page notes.
    reduced = !limits.empty();
    simplified = !beyondCount.empty();
    if (simplified) LogLine("page %d: %s", pageNumber, beyondCount.c_str());
    for (const std::string& n : limits) LogLine("page %d: %s", pageNumber, n.c_str());
    for (const std::string& n : notes) NotePage(pageNumber, n);
    return ok;
}

void TPdfDocObject::NotePage(int32_t pageNumber, const std::string& reason) {
    // Reading and drawing a page may both report the same reason, so a page and reason pair is
    // kept and logged once, found by a linear search.
    std::lock_guard lock(m_notesMutex);
    // Reading and drawing the same page may meet the same damage.
    for (const TPageNote& n : m_notes)
        if (n.page == pageNumber && n.reason == reason) return;
    m_notes.push_back({pageNumber, reason});
    LogLine("page %d: %s", pageNumber, reason.c_str());
}

std::vector<TPageNote> TPdfDocObject::PageNotes() {
    std::lock_guard lock(m_notesMutex);
    // Returns a copy, so callers read it without holding the lock.
    return m_notes;
}

bool TPdfDocObject::PageHasNotes(int32_t pageNumber) {
    std::lock_guard lock(m_notesMutex);
    return std::any_of(m_notes.begin(), m_notes.end(), [&](const TPageNote& n) { return n.page == pageNumber; });
}

}  // namespace engine
