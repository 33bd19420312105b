/*
 * Builds an EPUB book in memory from the pages it is given and writes it as one zip file when
 * closed. Open resets the book, and SetParam takes the settings, the document information and a
 * cover. Each PutPage appends a page's XHTML, or only its picture in image-only mode, to the
 * chapter ChapterFor picks, and keeps pictures by name in m_resources. Close writes everything
 * through WriteBook under a temporary name beside the target and renames it over the target only
 * when every entry was written. Release closes an open book as failed, so nothing is written, and
 * deletes the object.
 */
#include "adapters/EpubProducer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "adapters/PageMarkup.h"
#include "com/Log.h"
#include "com/Text.h"
#include "pdf/FzGuard.h"

namespace engine {

using namespace nsVHPDF;

namespace {

// Setting codes this producer reads in SetParam, besides the shared ones it also handles.
enum : int32_t {
    kParamHyperLink = 1002,
    kParamGenImage = 1003,
    kParamBackground = 1004,
    kParamTextColorFlag = 1006,
    kParamTextColor = 1007,
    kParamEpubImageOnly = 2009,
    kParamBookCover = 5010,
};

constexpr int32_t kPagesPerChapter = 10;
// Largest cover file read, 32 MiB; a larger file reads as empty and is not taken.
constexpr size_t kMaxCoverBytes = 32u << 20;

// A platform colour value (0x00BBGGRR) as "#rrggbb".
std::string ColorText(int value) {
    // Example: 0x00336699 passes red 0x99, green 0x66 and blue 0x33 to HexColor.
    return HexColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The media type of picture bytes EPUB readers must show; empty for others.
std::string PictureMediaType(const std::vector<uint8_t>& bytes) {
    // Only the leading signature bytes are checked, and each test needs more bytes than the
    // signature, so a file holding just a signature is not a picture.
    if (bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
    if (bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return "image/png";
    if (bytes.size() > 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0))
        return "image/gif";
    return {};
}

// Anything other than PNG or GIF, empty included, maps to "jpg"; callers test the media type for
// emptiness first.
const char* ExtensionOf(const std::string& mediaType) {
    if (mediaType == "image/png") return "png";
    if (mediaType == "image/gif") return "gif";
    return "jpg";
}

// Reads in 64 KiB chunks until end of file or until more than limit bytes are held. A missing file
// and one over the limit both give an empty vector, which PictureMediaType then rejects.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (in && bytes.size() <= limit) {
        in.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (bytes.size() > limit) return {};
    return bytes;
}

// "D:20210405..." (a PDF date) as "2021-04-05"; empty when it is not one.
std::string W3cDate(const std::u16string& pdfDate) {
    std::string text = ToUtf8(pdfDate);
    if (text.rfind("D:", 0) == 0) text = text.substr(2);
    // The all_of test guarantees that std::stoi sees two digits each; only the ranges 1 to 12 and
    // 1 to 31 are checked.
    if (text.size() < 8 || !std::all_of(text.begin(), text.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int month = std::stoi(text.substr(4, 2)), day = std::stoi(text.substr(6, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

std::string NewBookId() {
    std::random_device random;
    uint8_t b[16];
    for (uint8_t& x : b) x = static_cast<uint8_t>(random());
    // Setting the version nibble to 4 and the two top variant bits to 10 makes the random bytes a
    // version 4 UUID.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return std::string("urn:uuid:") + text;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // The UTC timestamp with seconds and a trailing Z that dcterms:modified takes.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The title is escaped here, but the body is inserted as it is and must already be markup;
// style.css is referenced relative to the page, which sits beside it under OEBPS/.
std::string XhtmlPage(const std::string& title, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n<head>\n"
           "<meta charset=\"utf-8\"/>\n<title>" +
           EscapeMarkup(title) + "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

}  // namespace

void TEpubProducer::GetInfo(void* descriptor) {
    if (!descriptor) return;
    auto& d = *static_cast<TFormatDescriptor*>(descriptor);
    // Zeroing first leaves the copied UTF-16 strings terminated, since copy writes no terminator;
    // 2 is also the only mode Open accepts.
    std::memset(&d, 0, sizeof d);
    std::u16string(u"epub documents iterator").copy(d.description, 254);
    std::u16string(u".epub").copy(d.extension, 126);
    std::u16string(u"epub4.0").copy(d.formatName, 255);
    d.modeMask = 2;
    d.kind = 2;
}

int32_t TEpubProducer::Open(const std::u16string* path, int32_t mode) {
    // Reopening an open producer is refused. Settings given through SetParam, the page picture
    // path included, are not reset here and carry over.
    if (m_open) return kErrState;
    if (mode != 2) return kErrMode;
    if (!path || path->empty()) return -1;
    m_target = ToUtf8(*path);
    // The file name without its extension titles the book when the document information has none,
    // and names the single chapter of an empty book.
    m_title = std::filesystem::path(m_target).stem().string();
    m_info = TPdfDocInfo{};
    m_chapters.clear();
    m_resources.clear();
    m_cover.clear();
    m_pagesWritten = 0;
    m_open = true;
    m_failed = false;
    return 0;
}

int32_t TEpubProducer::GetPage(intptr_t, intptr_t, IErrorSink** sink) {
    // This producer only writes, so reading a page always fails.
    if (sink && *sink) (*sink)->Report(kErrMode, 0);
    return kErrMode;
}

bool TEpubProducer::WantsPagePictures() const {
    // Before the first page, and with no cover set, the first page's picture is wanted so PutPage
    // can make it the cover.
    return m_imageOnly || (m_cover.empty() && m_pagesWritten == 0);
}

TEpubProducer::TChapter& TEpubProducer::ChapterFor(int32_t pageNumber) {
    // The chapter starts at the last top-level outline entry at or before
    // the page; without entries, every ten pages.
    std::string title;
    int32_t start = 0;
    for (const TOutlineEntry& entry : m_info.outline) {
        // Entries are scanned in any order. An entry at or before the page and at or after the
        // best start so far wins, and among entries at one page the first non-empty title is kept.
        // With entries at pages 1, 5 and 12, page 7 gets the chapter starting at 5.
        if (entry.level != 0 || entry.page <= 0 || entry.page > pageNumber || entry.page < start) continue;
        if (entry.page > start || title.empty()) title = ToUtf8(entry.title);
        start = entry.page;
    }
    bool ranged = false;
    if (start == 0) {
        const bool outlined = std::any_of(m_info.outline.begin(), m_info.outline.end(),
                                          [](const TOutlineEntry& e) { return e.level == 0 && e.page > 0; });
        // No entry reaches back to this page. With later top-level entries, the pages before the
        // first entry form a chapter from page 1 named after the file. Without any, page 23 falls
        // in the range starting at (23 - 1) / 10 * 10 + 1 = 21.
        start = outlined ? 1 : (pageNumber - 1) / kPagesPerChapter * kPagesPerChapter + 1;
        title = outlined ? m_title : std::string();
        ranged = !outlined;
    }
    if (title.empty()) title = "Page " + std::to_string(start);
    // Only the last chapter is compared, so pages are expected in ascending order. A start that
    // differs from the last chapter's opens a new chapter, even when an earlier chapter has that
    // start.
    if (m_chapters.empty() || m_chapters.back().firstPage != start) m_chapters.push_back(TChapter{title, {}, start});
    // A chapter of ten pages is named by the pages it holds so far: a
    // shorter book's last chapter ends where the book does.
    if (ranged && pageNumber > start)
        m_chapters.back().title = "Pages " + std::to_string(start) + "-" + std::to_string(pageNumber);
    return m_chapters.back();
}

std::string TEpubProducer::AddResource(const std::string& stem, const char* extension, const uint8_t* begin,
                                       const uint8_t* end) {
    std::vector<uint8_t> bytes(begin, end);
    const std::string mediaType = PictureMediaType(bytes);
    // The bytes must be a picture of the asked-for kind: a PNG offered as "jpg" is refused with an
    // empty name, which callers take as no picture.
    if (mediaType.empty() || std::strcmp(extension, ExtensionOf(mediaType)) != 0) return {};
    std::string name = stem + "." + extension;
    // Clashing names get a counter: a second "page-3.jpg" becomes "page-3-1.jpg".
    for (int n = 1; m_resources.count(name); ++n) name = stem + "-" + std::to_string(n) + "." + extension;
    m_resources[name] = TResource{mediaType, std::move(bytes)};
    // The returned path is relative to the chapter files under OEBPS/.
    return "images/" + name;
}

void TEpubProducer::TakeCover(const std::vector<uint8_t>& bytes) {
    const std::string mediaType = PictureMediaType(bytes);
    if (mediaType.empty()) return;
    // The cover always takes the name cover.<extension>, and m_cover is what WriteBook tests to
    // add the cover page, the metadata entry and the manifest property.
    m_cover = std::string("cover.") + ExtensionOf(mediaType);
    m_resources[m_cover] = TResource{mediaType, bytes};
}

int32_t TEpubProducer::PutPage(int32_t pageNumber, TFmtPage* page, IErrorSink** sink) {
    if (!m_open) {
        if (sink && *sink) (*sink)->Report(kErrState, 0);
        return kErrState;
    }
    // Negative page numbers are accepted and ignored.
    if (pageNumber < 0) return 1;
    std::vector<uint8_t> picture;
    // The page picture is read only outside content mode and only when a picture path was set, up
    // to 256 MiB.
    if (!m_contentMode && !m_pagePicture.empty()) picture = ReadFileBytes(m_pagePicture, 256u << 20);
    // Only the very first page can supply the cover, and only before m_pagesWritten is raised; an
    // empty or non-picture file gives no cover from the pages.
    if (m_cover.empty() && m_pagesWritten == 0) TakeCover(picture);
    ++m_pagesWritten;
    // The chapter is chosen before the page content is known to be usable, so a page that then
    // fails still opens or extends a chapter.
    TChapter& chapter = ChapterFor(pageNumber);
    const std::string anchor = "<section class=\"page\" id=\"page-" + std::to_string(pageNumber) + "\">\n";
    if (m_imageOnly) {
        const std::string name = AddResource("page-" + std::to_string(pageNumber), "jpg", picture.data(),
                                             picture.data() + picture.size());
        // In image-only mode a page needs a JPEG picture; without one it yields 0 and adds no
        // section.
        if (name.empty()) return 0;
        chapter.body += anchor + "<img class=\"page\" src=\"" + EscapeMarkup(name) + "\" alt=\"Page " +
                        std::to_string(pageNumber) + "\"/>\n</section>\n";
        return 1;
    }
    if (!page) return 0;
    TMarkupOptions options;
    options.links = m_links;
    options.images = !m_ignoreImages;
    // With one custom text colour, run colours are left out so that the stylesheet colour applies
    // to all text.
    options.runColors = !m_customTextColor;
    options.webImagesOnly = true;
    // Pictures met in the page markup also go through AddResource, so they get unique names and
    // the same type check.
    const TPictureSaver save = [this](const std::string& stem, const char* extension, const uint8_t* begin,
                                      const uint8_t* end) { return AddResource(stem, extension, begin, end); };
    return WritePageMarkup(pageNumber, *page, options, save, chapter.body) ? 1 : 0;
}

bool TEpubProducer::WriteBook(const std::string& path) {
    // An empty book still gets one chapter, named after the file and with no body, so the spine
    // and the table of contents are never empty.
    if (m_chapters.empty()) m_chapters.push_back(TChapter{m_title, "", 1});
    const std::string bookId = NewBookId();
    const std::string title = m_info.title.empty() ? m_title : ToUtf8(m_info.title);

    std::vector<std::pair<std::string, std::string>> texts;  // name under OEBPS/, content
    // The shared page styles come first, then the background and optional text colour from
    // SetParam, then the cover page rules.
    std::string css = std::string(kPageMarkupStyle) + "body{background-color:" + ColorText(m_background) +
                      (m_customTextColor ? ";color:" + ColorText(m_textColor) : std::string()) + "}" +
                      "div.cover{text-align:center}div.cover img{max-width:100%;max-height:100vh;margin:0 auto}";
    texts.emplace_back("style.css", css);
    if (!m_cover.empty())
        texts.emplace_back("cover.xhtml", XhtmlPage(title, "<div class=\"cover\"><img src=\"images/" +
                                                                EscapeMarkup(m_cover) + "\" alt=\"Cover\"/></div>\n"));
    std::string navList, navPoints;
    // One loop builds the chapter files, the navigation list and the NCX points, so all three
    // share the numbering from 1 and the order of the spine.
    for (size_t i = 0; i < m_chapters.size(); ++i) {
        const std::string file = "chapter-" + std::to_string(i + 1) + ".xhtml";
        const std::string heading = EscapeMarkup(m_chapters[i].title);
        texts.emplace_back(file, XhtmlPage(m_chapters[i].title, m_chapters[i].body));
        navList += "<li><a href=\"" + file + "\">" + heading + "</a></li>\n";
        navPoints += "<navPoint id=\"np-" + std::to_string(i + 1) + "\" playOrder=\"" + std::to_string(i + 1) +
                     "\"><navLabel><text>" + heading + "</text></navLabel><content src=\"" + file + "\"/></navPoint>\n";
    }
    texts.emplace_back("nav.xhtml", XhtmlPage(title, "<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n<ol>\n" +
                                                         navList + "</ol>\n</nav>\n"));
    texts.emplace_back("toc.ncx",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n<head>\n"
                       "<meta name=\"dtb:uid\" content=\"" + bookId + "\"/>\n<meta name=\"dtb:depth\" content=\"1\"/>\n"
                       "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
                       "</head>\n<docTitle><text>" + EscapeMarkup(title) + "</text></docTitle>\n<navMap>\n" + navPoints +
                       "</navMap>\n</ncx>\n");

    std::string metadata = "<dc:identifier id=\"bookid\">" + bookId + "</dc:identifier>\n<dc:title>" +
                           EscapeMarkup(title) + "</dc:title>\n<dc:language>und</dc:language>\n"
                           "<meta property=\"dcterms:modified\">" + UtcNow() + "</meta>\n";
    if (!m_info.author.empty()) metadata += "<dc:creator>" + EscapeMarkup(m_info.author) + "</dc:creator>\n";
    if (!m_info.subject.empty()) metadata += "<dc:description>" + EscapeMarkup(m_info.subject) + "</dc:description>\n";
    std::string keywords = ToUtf8(m_info.keywords);
    // Semicolons and commas both separate keywords. Each keyword is trimmed of spaces and empty
    // ones are dropped, so "pdf; epub,," gives two dc:subject entries.
    std::replace(keywords.begin(), keywords.end(), ';', ',');
    for (size_t from = 0; from < keywords.size();) {
        size_t to = keywords.find(',', from);
        if (to == std::string::npos) to = keywords.size();
        std::string word = keywords.substr(from, to - from);
        word.erase(0, word.find_first_not_of(' '));
        word.erase(word.find_last_not_of(' ') + 1);
        if (!word.empty()) metadata += "<dc:subject>" + EscapeMarkup(word) + "</dc:subject>\n";
        from = to + 1;
    }
    const std::string date = W3cDate(m_info.creationDate);
    if (!date.empty()) metadata += "<dc:date>" + date + "</dc:date>\n";
    // This meta names the manifest id cover-image given below, for readers that look for the cover
    // the EPUB 2 way.
    if (!m_cover.empty()) metadata += "<meta name=\"cover\" content=\"cover-image\"/>\n";

    std::string manifest = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
                           "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
                           "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
    std::string spine;
    if (!m_cover.empty()) {
        manifest += "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"cover\"/>\n";
    }
    for (size_t i = 0; i < m_chapters.size(); ++i) {
        const std::string id = "chapter-" + std::to_string(i + 1);
        manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
    }
    int resourceIndex = 0;
    // std::map yields names in sorted order. Every picture but the cover gets the next image-N id,
    // and the cover gets the fixed id cover-image.
    for (const auto& [name, resource] : m_resources) {
        const bool cover = name == m_cover;
        manifest += "<item id=\"" + (cover ? std::string("cover-image") : "image-" + std::to_string(++resourceIndex)) +
                    "\" href=\"images/" + EscapeMarkup(name) + "\" media-type=\"" + resource.mediaType + "\"" +
                    (cover ? " properties=\"cover-image\"" : "") + "/>\n";
    }
    texts.emplace_back("content.opf",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\">\n"
                       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n" + metadata + "</metadata>\n<manifest>\n" +
                       manifest + "</manifest>\n<spine toc=\"ncx\">\n" + spine + "</spine>\n</package>\n");

    // A context of its own for writing the zip; the shared TFzError keeps the message that is
    // logged when a step fails.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return false;
    fz_zip_writer* zip = nullptr;
    TFzError fz;
    bool ok = FzCall(ctx, fz, [&]() noexcept { zip = fz_new_zip_writer(ctx, path.c_str()); });
    // Once a step fails, every later put does nothing, so the logged message is that of the first
    // failure. The buffer is dropped whether or not the entry was written, and the rethrow hands
    // the error to FzCall.
    auto put = [&](const std::string& name, const void* data, size_t size, bool compress) {
        if (!ok) return;
        ok = FzCall(ctx, fz, [&]() noexcept {
            fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, static_cast<const unsigned char*>(data), size);
            fz_try(ctx) fz_write_zip_entry(ctx, zip, name.c_str(), buffer, compress);
            fz_always(ctx) fz_drop_buffer(ctx, buffer);
            fz_catch(ctx) fz_rethrow(ctx);
        });
    };
    // The first entry, stored: readers recognise a book by it.
    put("mimetype", "application/epub+zip", 20, false);
    // container.xml points readers at OEBPS/content.opf, where every other text entry is placed.
    const std::string container =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n<rootfiles>\n"
        "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";
    put("META-INF/container.xml", container.data(), container.size(), true);
    for (const auto& [name, text] : texts) put("OEBPS/" + name, text.data(), text.size(), true);
    // Only GIF pictures are compressed; JPEG and PNG data are stored as they are.
    for (const auto& [name, resource] : m_resources)
        put("OEBPS/images/" + name, resource.bytes.data(), resource.bytes.size(), resource.mediaType == "image/gif");
    // The writer is closed and dropped even after a failed entry, and a failed close also makes
    // the result false.
    if (zip) {
        const bool closed = FzCall(ctx, fz, [&]() noexcept { fz_close_zip_writer(ctx, zip); });
        ok = ok && closed;
        fz_drop_zip_writer(ctx, zip);
    }
    if (!ok) LogLine("epub: cannot write \"%s\": %s", path.c_str(), fz.message);
    fz_drop_context(ctx);
    return ok;
}

int32_t TEpubProducer::Close() {
    if (!m_open) return 0;
    m_open = false;
    // A book marked failed is not written at all, and the target is left untouched.
    if (m_failed) {
        LogLine("epub: \"%s\" not finished", m_target.c_str());
        return -1;
    }
    static std::atomic<unsigned> counter{0};
    // The process id, and a counter shared by all instances, keep two producers in one process
    // from using the same temporary file; an existing file of that name is not overwritten.
    const std::string temp = m_target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::error_code ec;
    if (std::filesystem::exists(temp, ec)) return -1;
    // The target is replaced only by a fully written book; any failure removes the temporary file.
    if (WriteBook(temp) && std::rename(temp.c_str(), m_target.c_str()) == 0) return 0;
    std::remove(temp.c_str());
    LogLine("epub: cannot finish \"%s\"", m_target.c_str());
    return -1;
}

int32_t TEpubProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:
            // The adapter flag marks an open book as failed, so Close discards it; on a closed
            // producer it clears the mark.
            m_failed = m_open;
            return 0;
        case kParamTexts:
        case kParamWorkFolder:
            return 0;
        case kParamContentMode:
            m_contentMode = value != 0;
            return 0;
        case kParamPageImage: {
            // The value is a pointer to a std::u16string; a null pointer clears the picture path.
            const auto* path = reinterpret_cast<const std::u16string*>(value);
            m_pagePicture = path ? ToUtf8(*path) : std::string();
            return 0;
        }
        case kParamEpubImageOnly:
            m_imageOnly = value != 0;
            break;
        case kParamGenImage:  // "Ignore Images"
            m_ignoreImages = value != 0;
            break;
        case kParamHyperLink:
            m_links = value != 0;
            break;
        case kParamTextColorFlag:
            m_customTextColor = value != 0;
            break;
        case kParamTextColor:
            m_textColor = static_cast<int>(value);
            break;
        case kParamBackground:
            m_background = static_cast<int>(value);
            break;
        // A cover needs an open book. Its file is read up to kMaxCoverBytes, and a file that is
        // not a JPEG, PNG or GIF leaves the cover to the first page, if no page has been written
        // yet.
        case kParamBookCover: {
            const auto* path = reinterpret_cast<const char16_t*>(value);
            if (!m_open) return kErrState;
            if (!path || !path[0]) break;
            const std::string file = ToUtf8(std::u16string(path));
            const std::vector<uint8_t> bytes = ReadFileBytes(file, kMaxCoverBytes);
            if (PictureMediaType(bytes).empty())
                LogLine("epub: the cover \"%s\" is not a JPEG, PNG or GIF picture; the first page is the cover",
                        file.c_str());
            else
                TakeCover(bytes);
            break;
        }
        case kParamDocInfoOut: {
            const auto* info = reinterpret_cast<const TPdfDocInfo*>(value);
            // The outline in this information drives ChapterFor, so it must arrive before the
            // pages it is meant to divide; pages put earlier are chaptered by ten.
            if (info) m_info = *info;
            break;
        }
        default:
            break;
    }
    // Settings in the cases that break are stored even while closed, but the call then reports
    // kErrState.
    return m_open ? 0 : kErrState;
}

void TEpubProducer::Release() {
    if (m_open) {
        // The book is marked failed first, so Close logs and discards it instead of writing it;
        // the object must not be used after this call.
        m_failed = true;
        Close();
    }
    delete this;
}

// The caller owns the producer and frees it through Release.
CFileItr* CreateEpubProducer() { return new TEpubProducer; }

}  // namespace engine
