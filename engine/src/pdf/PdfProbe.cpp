#include "pdf/PdfProbe.h"

#include <mupdf/fitz.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "com/Text.h"
#include "layout/JpegWriter.h"
#include "layout/PageExtract.h"

namespace engine {
namespace {

// Scanned-page test: at most this many pages are looked at, spread over the
// document; a page is a scan when it has fewer visible characters than
// kScanMaxChars and images cover at least kScanMinCover of it. (An OCR layer
// hidden under the picture counts as visible text here: a few dozen
// characters on the corpus scans.)
constexpr int kScanSamplePages = 12;
constexpr int kScanMaxChars = 100;
constexpr float kScanMinCover = 0.6f;

std::mutex g_passwordsMutex;
std::map<std::string, TPasswords>& PasswordTable() {
    static std::map<std::string, TPasswords> table;
    return table;
}

}  // namespace

void WipeText(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

TPasswords::~TPasswords() {
    WipeText(owner);
    WipeText(user);
}

void RememberPasswords(const std::string& path, const TPasswords& passwords) {
    std::lock_guard lock(g_passwordsMutex);
    PasswordTable()[path] = passwords;
}

void ForgetPasswords(const std::string& path) {
    std::lock_guard lock(g_passwordsMutex);
    PasswordTable().erase(path);
}

TPasswords TakePasswords(const std::string& path) {
    std::lock_guard lock(g_passwordsMutex);
    auto it = PasswordTable().find(path);
    if (it == PasswordTable().end()) return TPasswords{};
    TPasswords passwords = it->second;
    PasswordTable().erase(it);
    return passwords;
}

bool NeedsOpenPassword(const std::string& path) {
    TPdfSource source;
    return source.Open(path, "", "") == kOpenPasswordNeeded;
}

bool LooksScanned(const std::string& path, const TPasswords& passwords) {
    TPdfSource source;
    int32_t pages = source.Open(path, passwords.owner, passwords.user);
    if (pages <= 0) return false;
    int samples = std::min(pages, kScanSamplePages);
    int scanned = 0, looked = 0;
    for (int i = 0; i < samples; ++i) {
        int index = static_cast<int>(static_cast<long long>(i) * pages / samples);
        TPageInkSummary summary;
        if (!SummarisePage(source.Context(), source.Document(), index, summary)) continue;
        ++looked;
        if (summary.visibleChars < kScanMaxChars && summary.imageCover >= kScanMinCover) ++scanned;
    }
    return looked > 0 && scanned * 2 > looked;
}

void ReadDocInfo(const TPdfSource& source, TPdfDocInfo& info) {
    fz_context* ctx = source.Context();
    auto field = [&](const char* key) {
        char buf[1024] = {};
        int n = -1;
        fz_var(n);
        fz_try(ctx) { n = fz_lookup_metadata(ctx, source.Document(), key, buf, sizeof buf); }
        fz_catch(ctx) { n = -1; }
        return n > 0 ? ToUtf16(buf) : std::u16string();
    };
    info.title = field(FZ_META_INFO_TITLE);
    info.author = field(FZ_META_INFO_AUTHOR);
    info.subject = field(FZ_META_INFO_SUBJECT);
    info.keywords = field(FZ_META_INFO_KEYWORDS);
    info.creator = field(FZ_META_INFO_CREATOR);
    info.producer = field(FZ_META_INFO_PRODUCER);
    info.creationDate = field(FZ_META_INFO_CREATIONDATE);
    info.modDate = field(FZ_META_INFO_MODIFICATIONDATE);
    info.pageCount = source.PageCount();
}

bool RenderPagePicture(const TPdfSource& source, int pageIndex, float dpi, const std::string& path) {
    fz_context* ctx = source.Context();
    fz_pixmap* pix = nullptr;
    fz_var(pix);
    fz_try(ctx) {
        pix = fz_new_pixmap_from_page_number(ctx, source.Document(), pageIndex, fz_scale(dpi / 72, dpi / 72),
                                             fz_device_rgb(ctx), 0);
    }
    fz_catch(ctx) {
        pix = nullptr;
    }
    if (!pix) return false;
    std::vector<uint8_t> jpeg;
    bool ok = EncodeJpeg(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix), 3,
                         fz_pixmap_stride(ctx, pix), 85, jpeg);
    fz_drop_pixmap(ctx, pix);
    if (!ok) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    ok = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace engine
