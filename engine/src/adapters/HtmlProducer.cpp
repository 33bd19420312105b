/*
 * Builds one HTML document from pages pushed through the producer interface. Open checks that the
 * target's parent folder exists and takes that folder's name as the title. Each PutPage appends a
 * page's markup to m_body through WritePageMarkup, saving pictures into the same folder through
 * SaveFile. Close wraps the body with the shared style and background colour and writes the whole
 * file. Any failure sets m_failed, which makes Close write nothing.
 */
#include "adapters/HtmlProducer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "adapters/PageMarkup.h"
#include "com/Log.h"
#include "com/Text.h"
#include "engine/EngineInterfaces.h"
#include "platform/WholeFile.h"

namespace engine {

using namespace nsVHPDF;

namespace {

enum : int32_t {
    kParamImageRatio = 1001,
    kParamHyperLink = 1002,
    kParamGenImage = 1003,
    kParamBackground = 1004,
};

// A platform colour value (0x00BBGGRR); system colours (a high byte) are
// taken as the window colour, white.
std::string PlatformColor(int value) {
    // A nonzero high byte, e.g. 0x80000005, gives white.
    if ((static_cast<unsigned>(value) >> 24) != 0) return "#ffffff";
    // 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    return HexColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

void THtmlProducer::GetInfo(void* descriptor) {
    if (!descriptor) return;
    auto& d = *static_cast<TFormatDescriptor*>(descriptor);
    // copy writes no terminator, so this zeroing supplies it.
    std::memset(&d, 0, sizeof d);
    std::u16string(u"html documents iterator").copy(d.description, 254);
    std::u16string(u".html").copy(d.extension, 126);
    std::u16string(u"html4.0").copy(d.formatName, 255);
    d.modeMask = 2;
    d.kind = 2;
}

int32_t THtmlProducer::Open(const std::u16string* path, int32_t mode) {
    if (m_open) return kErrState;
    // Only mode 2 is accepted, matching modeMask; GetPage refuses every call.
    if (mode != 2) return kErrMode;
    if (!path || path->empty()) return -1;
    m_target = ToUtf8(*path);
    const std::filesystem::path target(m_target);
    m_folder = target.parent_path().string();
    std::error_code ec;
    // A bare file name has an empty parent and is refused.
    if (m_folder.empty() || !std::filesystem::is_directory(m_folder, ec)) {
        LogLine("html: no folder for \"%s\"", m_target.c_str());
        return -1;
    }
    // For "/out/report/index.html" the title is "report".
    m_title = target.parent_path().filename().string();
    m_body.clear();
    m_open = true;
    m_failed = false;
    return 0;
}

int32_t THtmlProducer::GetPage(intptr_t, intptr_t, IErrorSink** sink) {
    if (sink && *sink) (*sink)->Report(kErrMode, 0);
    return kErrMode;
}

std::string THtmlProducer::SaveFile(const std::string& stem, const char* extension, const uint8_t* begin,
                                    const uint8_t* end) {
    // Tries "stem.ext", then "stem-1.ext" up to "stem-99.ext"; O_EXCL never overwrites an existing
    // file and O_NOFOLLOW refuses a symbolic link.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + (attempt ? "-" + std::to_string(attempt) : "") + "." + extension;
        const std::string path = m_folder + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            // Any error other than an existing name stops the search.
            break;
        }
        size_t done = 0, size = static_cast<size_t>(end - begin);
        while (done < size) {
            ssize_t n = ::write(fd, begin + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            // A zero or failed write stops the loop with done short of size.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // The name returned is relative to the folder; a short or unclosed file is removed.
        if (::close(fd) == 0 && done == size) return name;
        ::unlink(path.c_str());
        break;
    }
    LogLine("html: cannot write a file into \"%s\"", m_folder.c_str());
    m_failed = true;
    return {};
}

int32_t THtmlProducer::PutPage(int32_t pageNumber, TFmtPage* page, IErrorSink** sink) {
    if (!m_open) {
        if (sink && *sink) (*sink)->Report(kErrState, 0);
        return kErrState;
    }
    // The closing call with a negative number succeeds without writing.
    if (pageNumber < 0) return 1;  // the final call carries no page
    if (!page) return 0;
    TMarkupOptions options;
    options.links = m_links;
    options.images = !m_ignoreImages;
    options.imageRatio = m_imageRatio;
    // Lets the markup writer store pictures beside the document; a failed save sets m_failed
    // inside SaveFile.
    const TPictureSaver save = [this](const std::string& stem, const char* extension, const uint8_t* begin,
                                      const uint8_t* end) { return SaveFile(stem, extension, begin, end); };
    if (WritePageMarkup(pageNumber, *page, options, save, m_body)) return 1;
    m_failed = true;
    return 0;
}

int32_t THtmlProducer::Close() {
    if (!m_open) return 0;
    // Cleared first, so a second Close returns 0 at once.
    m_open = false;
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeMarkup(m_title) +
                       "</title>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>" +
                       kPageMarkupStyle + "</style>\n</head>\n<body style=\"background-color:" + PlatformColor(m_background) +
                       "\">\n" + m_body + "</body>\n</html>\n";
    // The body is dropped even when nothing is written.
    m_body.clear();
    if (m_failed) {
        LogLine("html: \"%s\" not finished", m_target.c_str());
        return -1;
    }
    if (platform::WriteWholeFile(m_target, html)) return 0;
    LogLine("html: cannot write \"%s\": %s", m_target.c_str(), std::strerror(errno));
    return -1;
}

int32_t THtmlProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:  // a stopped run: the driver removes the folder
            // Marks failure only while open, so Close then writes nothing.
            m_failed = m_open;
            return 0;
        case kParamTexts:
        case kParamWorkFolder:
            return 0;
        case kParamContentMode:
        case kParamPageImage:
            return 0;
        case kParamImageRatio:
            // Out of range values, e.g. 0 or 2000, fall back to 100.
            m_imageRatio = value > 0 && value <= 1000 ? static_cast<unsigned>(value) : 100;
            break;
        case kParamHyperLink:
            m_links = value != 0;
            break;
        case kParamGenImage:  // "Ignore Images"
            m_ignoreImages = value != 0;
            break;
        case kParamBackground:
            m_background = static_cast<int>(value);
            break;
        default:
            break;
    }
    // Option codes are stored even when closed, but then return kErrState; the codes handled above
    // return 0 in any state.
    return m_open ? 0 : kErrState;
}

void THtmlProducer::Release() {
    // An unclosed producer is marked failed, so Close discards the document instead of writing it.
    if (m_open) {
        m_failed = true;
        Close();
    }
    delete this;
}

// The caller frees the producer through Release, which deletes it.
CFileItr* CreateHtmlProducer() { return new THtmlProducer; }

}  // namespace engine
