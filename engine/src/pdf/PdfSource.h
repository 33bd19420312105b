// One open PDF with a MuPDF context of its own. Not thread-safe: the owner
// serialises every call (each input document holds one behind a mutex).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_document fz_document;
}

namespace engine {

class TPdfSource {
public:
    TPdfSource() = default;
    TPdfSource(const TPdfSource&) = delete;
    TPdfSource& operator=(const TPdfSource&) = delete;
    ~TPdfSource();

    // Opens the file (UTF-8 path) and unlocks it with the user password, then
    // the owner password, when it needs one. Returns the page count (> 0),
    // kOpenPasswordNeeded, or kOpenFileMissing / kOpenNotPdf / kOpenDamaged /
    // kOpenFailed. A damaged file that can be repaired opens.
    int32_t Open(const std::string& path, const std::string& ownerPassword, const std::string& userPassword);
    void Close();

    bool IsOpen() const { return m_doc != nullptr; }
    int32_t PageCount() const { return m_pages; }
    fz_context* Context() const { return m_ctx; }
    fz_document* Document() const { return m_doc; }

    // While alive, the errors MuPDF raises go to `notes` (those of the page
    // being read) instead of the log.
    class TNoteScope {
    public:
        TNoteScope(TPdfSource& source, std::vector<std::string>& notes) : m_source(source) {
            m_source.m_notes = &notes;
        }
        ~TNoteScope() { m_source.m_notes = nullptr; }
        TNoteScope(const TNoteScope&) = delete;
        TNoteScope& operator=(const TNoteScope&) = delete;

    private:
        TPdfSource& m_source;
    };

private:
    static void OnError(void* self, const char* message);

    fz_context* m_ctx = nullptr;
    fz_document* m_doc = nullptr;
    int32_t m_pages = 0;
    std::vector<std::string>* m_notes = nullptr;
};

// What a look at the file itself says before parsing: 0 when it may be a
// PDF, kOpenFileMissing or kOpenNotPdf otherwise.
int32_t CheckPdfFile(const std::string& path);

}  // namespace engine
