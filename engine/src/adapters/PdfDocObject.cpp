#include "adapters/PdfDocObject.h"

#include <mupdf/fitz.h>

#include "com/Log.h"
#include "com/Text.h"
#include "layout/PageExtract.h"
#include "pdf/PdfProbe.h"

namespace engine {
namespace {

constexpr float kA4Width = 595.0f, kA4Height = 842.0f;
constexpr float kPagePictureDpi = 150.0f;

}  // namespace

HRESULT TPdfDocObject::QueryInterface(const TGuid& iid, void** out) {
    return QueryOne<IDocObject>(this, IID_IDocObject, iid, out);
}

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
    if (!path || !pages) return kE_POINTER;
    if (mode != kOpenSource) return kE_INVALIDARG;
    std::string file = ToUtf8(path);
    const TPasswords passwords = TakePasswords(file);
    std::lock_guard lock(m_mutex);
    m_path = file;
    *pages = m_source.Open(file, passwords.owner, passwords.user);
    if (*pages <= 0) LogLine("open \"%s\": %d", file.c_str(), *pages);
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
            info->result = NeedsOpenPassword(ToUtf8(info->filePath)) ? kEncryptOpenPassword : 0;
            return kS_OK;
        }
        case kParamPassword: {
            auto* info = reinterpret_cast<TPasswdInfo*>(value);
            if (!info) return kE_POINTER;
            std::string file = ToUtf8(info->filePath);
            const TPasswords passwords{ToUtf8(info->OwerPasswd), ToUtf8(info->UserPassword)};
            TPdfSource probe;
            int32_t n = probe.Open(file, passwords.owner, passwords.user);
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
            info->result = LooksScanned(file, TakePasswords(file)) ? 1 : 0;
            return kS_OK;
        }
        case kParamDocInfo: {
            auto* info = reinterpret_cast<TPdfDocInfo*>(value);
            if (!info) return kE_POINTER;
            std::lock_guard lock(m_mutex);
            if (!m_source.IsOpen()) return kE_UNEXPECTED;
            ReadDocInfo(m_source, *info);
            return kS_OK;
        }
        case kParamPageImageMode: {
            std::lock_guard lock(m_mutex);
            m_pageImageMode = value == 0;
            return kS_OK;
        }
        default:
            // Settings meant for other formats' inputs change nothing here.
            return kS_OK;
    }
}

TPdfDocObject::TReadResult TPdfDocObject::ReadPage(int32_t pageNumber, fz_cookie* cookie,
                                                  nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page, std::string& error) {
    TRawPage raw;
    {
        std::lock_guard lock(m_mutex);
        if (!m_source.IsOpen()) return TReadResult::kNotOpen;
        if (pageNumber < 1 || pageNumber > m_source.PageCount()) {
            error = "no page " + std::to_string(pageNumber);
            return TReadResult::kFailed;
        }
        if (!ExtractPage(m_source.Context(), m_source.Document(), pageNumber - 1, cookie, raw, error))
            return cookie && cookie->abort ? TReadResult::kAborted : TReadResult::kFailed;
    }
    try {
        page = LayOutPage(raw, m_settings);
    } catch (const std::exception& e) {
        error = e.what();
        return TReadResult::kFailed;
    }
    return TReadResult::kOk;
}

void TPdfDocObject::PageSize(int32_t pageNumber, float& width, float& height) {
    width = kA4Width, height = kA4Height;
    std::lock_guard lock(m_mutex);
    if (!m_source.IsOpen() || pageNumber < 1 || pageNumber > m_source.PageCount()) return;
    fz_context* ctx = m_source.Context();
    fz_page* page = nullptr;
    fz_var(page);
    fz_try(ctx) {
        page = fz_load_page(ctx, m_source.Document(), pageNumber - 1);
        fz_rect r = fz_bound_page(ctx, page);
        if (r.x1 > r.x0 && r.y1 > r.y0) width = r.x1 - r.x0, height = r.y1 - r.y0;
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) {}
}

bool TPdfDocObject::PageImageMode() {
    std::lock_guard lock(m_mutex);
    return m_pageImageMode;
}

bool TPdfDocObject::RenderPicture(int32_t pageNumber, const std::string& path) {
    std::lock_guard lock(m_mutex);
    if (!m_source.IsOpen() || pageNumber < 1 || pageNumber > m_source.PageCount()) return false;
    return RenderPagePicture(m_source, pageNumber - 1, kPagePictureDpi, path);
}

}  // namespace engine
