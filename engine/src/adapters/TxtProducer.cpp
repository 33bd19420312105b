/*
 * Writes the text of each page passed to PutPage into a temporary file named after the target. At
 * Close it flushes and closes that file, then renames it over the target or deletes it. Open must
 * come first, and GetPage is always refused. SetParam with kParamAdapterFlag marks an open run as
 * failed, so Close discards the file. Release closes and then deletes the object.
 */
#include "adapters/TxtProducer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "com/Log.h"
#include "com/Text.h"
#include "layout/PageBuilder.h"
#include "pagemodel/FmtData.h"

namespace engine {
namespace {

void FillDescriptor(TFormatDescriptor& d) {
    // Zeroing first matters because u16string::copy writes no terminator, so every unit after the
    // copied text stays zero.
    std::memset(&d, 0, sizeof d);
    std::u16string description = u"text documents iterator", ext = u".txt", name = u"txt1.0";
    description.copy(d.description, 254);
    ext.copy(d.extension, 126);
    name.copy(d.formatName, 255);
    // This is the same mode value that Open accepts as its only one.
    d.modeMask = 2;
    d.kind = 2;
}

class TTxtProducer final : public CFileItr {
public:
    void GetInfo(void* descriptor) override {
        if (descriptor) FillDescriptor(*static_cast<TFormatDescriptor*>(descriptor));
    }

    int32_t Open(const std::u16string* path, int32_t mode) override {
        if (m_file) return kErrState;
        if (mode != 2) return kErrMode;
        if (!path || path->empty()) return -1;
        m_target = ToUtf8(*path);
        // The process id keeps two processes that write one target apart; for example, "out.txt"
        // becomes "out.txt.part1234".
        m_temp = m_target + ".part" + std::to_string(::getpid());
        m_file = std::fopen(m_temp.c_str(), "wb");
        if (!m_file) {
            LogLine("txt: cannot create \"%s\"", m_temp.c_str());
            return -1;
        }
        m_pages = 0;
        m_failed = false;
        return 0;
    }

    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override {
        if (!m_file) return Refuse(kErrState, sink);
        return Refuse(kErrMode, sink);
    }

    int32_t PutPage(int32_t, nsVHPDF::TFmtPage* page, IErrorSink** sink) override {
        if (!m_file) return Refuse(kErrState, sink);
        // A null page is skipped with 0. A short write also returns 0 and sets m_failed, so Close
        // later drops the whole file.
        if (!page) return 0;
        std::string text = m_pages > 0 ? "\f" : "";
        text += ToUtf8(PageText(*page));
        ++m_pages;
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
            m_failed = true;
            return 0;
        }
        return 1;
    }

    int32_t Close() override {
        if (!m_file) return 0;
        // fclose runs even when the flush failed or a page was lost, so the handle is released
        // either way, and only a run with no failure is renamed.
        bool ok = std::fflush(m_file) == 0 && !m_failed;
        ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
        if (ok && std::rename(m_temp.c_str(), m_target.c_str()) == 0) return 0;
        LogLine("txt: cannot finish \"%s\"", m_target.c_str());
        std::remove(m_temp.c_str());
        return -1;
    }

    int32_t SetParam(int32_t code, intptr_t) override {
        // 105 comes when a run is stopped: the partial text is not kept.
        if (code == kParamAdapterFlag) m_failed = m_file != nullptr;
        // These three codes are accepted before Open too; any other code is accepted only while a
        // file is open.
        if (code == kParamAdapterFlag || code == kParamTexts || code == kParamWorkFolder) return 0;
        return m_file ? 0 : kErrState;
    }

    void Release() override {
        Close();
        delete this;
    }

private:
    static int32_t Refuse(int32_t code, IErrorSink** sink) {
        if (sink && *sink) (*sink)->Report(code, 0);
        return code;
    }

    std::FILE* m_file = nullptr;
    std::string m_target, m_temp;
    int m_pages = 0;
    bool m_failed = false;
};

}  // namespace

CFileItr* CreateTxtProducer() { return new TTxtProducer; }

}  // namespace engine
