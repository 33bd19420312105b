/*
 * Answers questions about a PDF outside its conversion: whether it needs a password to open,
 * whether its sampled pages look like scans, its document information and outline, and a JPEG
 * picture of one page. Passwords that unlocked a file sit in one process-wide table keyed by path,
 * guarded by one mutex; TakePasswords hands them out once and erases them, and each TPasswords
 * wipes its strings when destroyed. NeedsOpenPassword and LooksScanned open a TPdfSource of their
 * own, while ReadDocInfo, ReadOutline and RenderPagePicture work on a source that is already open.
 * MuPDF calls go through FzCall so its errors come back as return values, and every MuPDF object
 * allocated here is dropped on both the normal and the exception path.
 */
#include "pdf/PdfProbe.h"

#include <fcntl.h>
#include <mupdf/fitz.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "com/Log.h"
#include "com/Text.h"
#include "layout/JpegWriter.h"
#include "layout/PageExtract.h"
#include "pdf/FzGuard.h"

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

// Guards every access to the table below. The table is a function-local static, so it is built on
// first use.
std::mutex g_passwordsMutex;
std::map<std::string, TPasswords>& PasswordTable() {
    static std::map<std::string, TPasswords> table;
    return table;
}

}  // namespace

// The bytes up to size() are zeroed with explicit_bzero, which the compiler may not drop the way
// it may drop a memset before release.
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
    // Storing again for the same path replaces the earlier entry.
    PasswordTable()[path] = passwords;
}

void ForgetPasswords(const std::string& path) {
    std::lock_guard lock(g_passwordsMutex);
    PasswordTable().erase(path);
}

TPasswords TakePasswords(const std::string& path) {
    std::lock_guard lock(g_passwordsMutex);
    auto it = PasswordTable().find(path);
    // An unknown path, or one whose passwords were already taken, yields empty passwords, which
    // Open treats as none given.
    if (it == PasswordTable().end()) return TPasswords{};
    TPasswords passwords = it->second;
    PasswordTable().erase(it);
    return passwords;
}

bool NeedsOpenPassword(const std::string& path) {
    TPdfSource source;
    // Opens with no passwords. Only the password-needed code counts, so a missing, non-PDF or
    // damaged file gives false.
    return source.Open(path, "", "") == kOpenPasswordNeeded;
}

bool PageLooksScanned(const TPageInkSummary& summary) {
    return summary.visibleChars < kScanMaxChars && summary.imageCover >= kScanMinCover;
}

bool LooksScanned(const std::string& path, const TPasswords& passwords) {
    TPdfSource source;
    int32_t pages = source.Open(path, passwords.owner, passwords.user);
    if (pages <= 0) return false;
    // Files with fewer pages than the sample size have every page looked at.
    int samples = std::min(pages, kScanSamplePages);
    int scanned = 0, looked = 0;
    for (int i = 0; i < samples; ++i) {
        // Spreads the samples evenly. With 30 pages and 12 samples the indices are 0, 2, 5, 7, 10,
        // 12, 15, 17, 20, 22, 25, 27; the 64-bit product keeps i * pages from overflowing.
        int index = static_cast<int>(static_cast<long long>(i) * pages / samples);
        TPageInkSummary summary;
        // A page that cannot be summarised counts neither as scanned nor as looked at.
        if (!SummarisePage(source.Context(), source.Document(), index, summary)) continue;
        ++looked;
        if (PageLooksScanned(summary)) ++scanned;
    }
    // A strict majority of the pages looked at must be scans. If 12 are looked at, 7 are needed,
    // and 6 is not enough.
    return looked > 0 && scanned * 2 > looked;
}

namespace {

constexpr int kMaxOutlineDepth = 8;
constexpr size_t kMaxOutlineEntries = 5000;

// MuPDF gives the outline as a tree it has already cut at loops; its
// depth and size are bounded here all the same.
void CollectOutline(fz_context* ctx, fz_document* doc, fz_outline* node, int level,
                    std::vector<TOutlineEntry>& out) {
    // Siblings are walked in a loop and children by recursion. Both stop once kMaxOutlineEntries
    // entries are collected, even in the middle of a subtree.
    for (; node && out.size() < kMaxOutlineEntries; node = node->next) {
        TOutlineEntry entry;
        entry.title = ToUtf16(node->title ? node->title : "");
        entry.level = level;
        int page = -1;
        TFzError error;
        // MuPDF's page number is 0-based, and a negative value means the entry has no page. The
        // entry stores 1-based numbers with 0 for no page, so index 4 becomes 5. When the call
        // fails, entry.page keeps its default.
        if (FzCall(ctx, error, [&]() noexcept { page = fz_page_number_from_location(ctx, doc, node->page); }))
            entry.page = page >= 0 ? page + 1 : 0;
        out.push_back(std::move(entry));
        // Levels run from 0 to kMaxOutlineDepth - 1. Children of an entry at level 7 are skipped.
        if (level + 1 < kMaxOutlineDepth) CollectOutline(ctx, doc, node->down, level + 1, out);
    }
}

}  // namespace

void ReadDocInfo(const TPdfSource& source, TPdfDocInfo& info) {
    fz_context* ctx = source.Context();
    fz_document* doc = source.Document();
    auto field = [&](const char* key) {
        char buf[1024] = {};
        int n = -1;
        TFzError error;
        // A key that is missing or fails to read gives an empty string. Only the failure is
        // logged.
        if (!FzCall(ctx, error, [&]() noexcept { n = fz_lookup_metadata(ctx, doc, key, buf, sizeof buf); })) {
            LogLine("document information %s not read: %s", key, error.message);
            n = -1;
        }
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
    ReadOutline(source, info.outline);
}

void ReadOutline(const TPdfSource& source, std::vector<TOutlineEntry>& out) {
    fz_context* ctx = source.Context();
    fz_document* doc = source.Document();
    // Cleared first, so a failed load leaves an empty outline rather than stale entries.
    out.clear();
    fz_outline* outline = nullptr;
    TFzError error;
    if (!FzCall(ctx, error, [&]() noexcept { outline = fz_load_outline(ctx, doc); })) {
        LogLine("outline not read: %s", error.message);
        return;
    }
    // CollectOutline can throw from allocation, so the outline is dropped before the exception
    // travels on.
    try {
        CollectOutline(ctx, doc, outline, 0, out);
    } catch (...) {
        fz_drop_outline(ctx, outline);
        throw;
    }
    fz_drop_outline(ctx, outline);
}

void AddOutlineTitles(const std::vector<TOutlineEntry>& outline, int pageNumber, TRawPage& raw) {
    for (const TOutlineEntry& entry : outline)
        raw.outline.push_back(TRawOutlineTitle{entry.title, entry.level, entry.page == pageNumber});
}

namespace {

// Writes `bytes` as the new file `path`: O_EXCL, so neither an existing file
// nor a planted link is ever written through.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // The file is created with mode 0600. If the file exists, or the path is a symbolic link, open
    // fails.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // Retries after EINTR and continues after partial writes. A zero return or any other error
    // ends the loop, and the size check below catches the shortfall.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // A failed close counts as a failed write. A short or failed file is removed, so no truncated
    // JPEG is left at `path`.
    bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok) {
        error = "cannot write " + path;
        ::unlink(path.c_str());
    }
    return ok;
}

}  // namespace

bool RenderPagePicture(const TPdfSource& source, int pageIndex, float dpi, const std::string& path,
                       std::string& error) {
    fz_context* ctx = source.Context();
    fz_document* doc = source.Document();
    fz_pixmap* pix = nullptr;
    TFzError fz;
    if (!FzCall(ctx, fz, [&]() noexcept {
            // PDF units are 1/72 inch, so 150 dpi scales by about 2.08. Alpha 0 gives three RGB
            // components, which matches the 3 passed to EncodeJpeg.
            pix = fz_new_pixmap_from_page_number(ctx, doc, pageIndex, fz_scale(dpi / 72, dpi / 72),
                                                 fz_device_rgb(ctx), 0);
        })) {
        error = fz.message;
        return false;
    }
    std::vector<uint8_t> jpeg;
    bool ok = false;
    try {
        // The JPEG is encoded at quality 85 straight from the pixmap's rows, using its own stride.
        ok = EncodeJpeg(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix), 3,
                        fz_pixmap_stride(ctx, pix), 85, jpeg);
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    if (!ok) {
        error = "JPEG encoder failed";
        return false;
    }
    return WriteNewFile(path, jpeg, error);
}

}  // namespace engine
