#include "pdf/PdfSource.h"

#include <mupdf/fitz.h>

#include <cstring>
#include <fstream>

#include "com/Log.h"
#include "engine/EngineInterfaces.h"
#include "pdf/PageNotes.h"

namespace engine {
namespace {

// How far into the file the "%PDF-" header may start (bytes of junk before
// it are tolerated by readers).
constexpr size_t kHeaderSearchBytes = 1024;

void QuietWarning(void*, const char*) {}

}  // namespace

int32_t CheckPdfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kOpenFileMissing;
    char head[kHeaderSearchBytes];
    in.read(head, sizeof head);
    std::streamsize got = in.gcount();
    if (got <= 0) return kOpenNotPdf;
    for (std::streamsize i = 0; i + 5 <= got; ++i)
        if (std::memcmp(head + i, "%PDF-", 5) == 0) return 0;
    return kOpenNotPdf;
}

TPdfSource::~TPdfSource() { Close(); }

// MuPDF's errors go to the page being read or to our log, never to stderr.
// Called from inside fz_throw: nothing may leave it by exception.
void TPdfSource::OnError(void* self, const char* message) {
    try {
        auto* source = static_cast<TPdfSource*>(self);
        if (source && source->m_notes)
            AddRaisedError(*source->m_notes, message);
        else
            LogLine("mupdf error: %s", message);
    } catch (...) {
        // Out of memory while noting an error: the error itself still reaches
        // its catcher, only its text is lost.
    }
}

void TPdfSource::Close() {
    if (m_ctx) {
        if (m_doc) fz_drop_document(m_ctx, m_doc);
        fz_drop_context(m_ctx);
    }
    m_doc = nullptr;
    m_ctx = nullptr;
    m_pages = 0;
}

int32_t TPdfSource::Open(const std::string& path, const std::string& ownerPassword,
                         const std::string& userPassword) {
    Close();
    int32_t check = CheckPdfFile(path);
    if (check != 0) return check;

    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!m_ctx) return kOpenFailed;
    fz_set_error_callback(m_ctx, OnError, this);
    fz_set_warning_callback(m_ctx, QuietWarning, nullptr);

    int32_t result = kOpenFailed;
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_var(result);
    fz_try(m_ctx) {
        fz_register_document_handlers(m_ctx);
        doc = fz_open_document(m_ctx, path.c_str());
        bool unlocked = !fz_needs_password(m_ctx, doc);
        if (!unlocked && !userPassword.empty())
            unlocked = fz_authenticate_password(m_ctx, doc, userPassword.c_str()) != 0;
        if (!unlocked && !ownerPassword.empty())
            unlocked = fz_authenticate_password(m_ctx, doc, ownerPassword.c_str()) != 0;
        if (!unlocked) {
            result = kOpenPasswordNeeded;
        } else {
            int n = fz_count_pages(m_ctx, doc);
            result = n > 0 ? n : kOpenDamaged;
        }
    }
    fz_catch(m_ctx) {
        LogLine("open failed: %s", fz_caught_message(m_ctx));
        result = kOpenDamaged;
    }
    if (result > 0) {
        m_doc = doc;
        m_pages = result;
    } else {
        if (doc) fz_drop_document(m_ctx, doc);
        fz_drop_context(m_ctx);
        m_ctx = nullptr;
    }
    return result;
}

}  // namespace engine
