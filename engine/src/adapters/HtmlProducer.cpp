#include "adapters/HtmlProducer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "com/Log.h"
#include "com/Text.h"
#include "engine/EngineInterfaces.h"

namespace engine {

using namespace nsVHPDF;

namespace {

enum : int32_t {
    kParamImageRatio = 1001,
    kParamHyperLink = 1002,
    kParamGenImage = 1003,
    kParamBackground = 1004,
};

std::string Escape(const std::u16string& text) {
    std::string out;
    for (char c : ToUtf8(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters other than tab have no place in HTML.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

std::string Hex(const TFmtRGB& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string Points(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fpt", std::isfinite(value) ? value : 0.0f);
    return text;
}

// A platform colour value (0x00BBGGRR); system colours (a high byte) are
// taken as the window colour, white.
std::string PlatformColor(int value) {
    if ((static_cast<unsigned>(value) >> 24) != 0) return "#ffffff";
    TFmtRGB c;
    c.r = value & 0xFF, c.g = (value >> 8) & 0xFF, c.b = (value >> 16) & 0xFF;
    return Hex(c);
}

// The address a link may point to from a page: web and mail addresses only
// (no scripts, no local files).
std::string LinkTarget(const TFmtLinkAttr& link) {
    std::string target = ToUtf8(link.target);
    auto startsWith = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (target.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(target[i])) != prefix[i]) return false;
        return true;
    };
    if (link.linkType == kLinkMail) return startsWith("mailto:") ? target : "mailto:" + target;
    if (link.linkType == kLinkWeb && (startsWith("http://") || startsWith("https://") || startsWith("ftp://")))
        return target;
    return {};
}

std::string AttributeText(const std::string& utf8) {
    return Escape(ToUtf16(utf8));
}

const char* ImageExtension(uint32_t code) {
    switch (code) {
        case kFmtJpeg: return "jpg";
        case kFmtPng: return "png";
        case kFmtGif: return "gif";
        case kFmtTiff: return "tiff";
        case kFmtBitmap: return "bmp";
        default: return nullptr;
    }
}

const char* const kStyle =
    "body{margin:0;padding:16px;font-family:sans-serif}"
    "section.page{max-width:100%;margin:0 auto 24px auto;padding:24px;box-sizing:border-box}"
    "section.page+section.page{border-top:1px solid #ccc}"
    "p{margin:0 0 0.6em 0;line-height:1.25}"
    "div.columns{display:flex;gap:24px;align-items:flex-start}"
    "div.column{flex:1 1 0;min-width:0}"
    "table{border-collapse:collapse;margin:0 0 0.8em 0}"
    "td{vertical-align:top;padding:2px 4px}"
    "img{max-width:100%;height:auto;display:block;margin:0 0 0.6em 0}"
    "img.page{width:100%}";

}  // namespace

void THtmlProducer::GetInfo(void* descriptor) {
    if (!descriptor) return;
    auto& d = *static_cast<TFormatDescriptor*>(descriptor);
    std::memset(&d, 0, sizeof d);
    std::u16string(u"html documents iterator").copy(d.description, 254);
    std::u16string(u".html").copy(d.extension, 126);
    std::u16string(u"html4.0").copy(d.formatName, 255);
    d.modeMask = 2;
    d.kind = 2;
}

int32_t THtmlProducer::Open(const std::u16string* path, int32_t mode) {
    if (m_open) return kErrState;
    if (mode != 2) return kErrMode;
    if (!path || path->empty()) return -1;
    m_target = ToUtf8(*path);
    const std::filesystem::path target(m_target);
    m_folder = target.parent_path().string();
    std::error_code ec;
    if (m_folder.empty() || !std::filesystem::is_directory(m_folder, ec)) {
        LogLine("html: no folder for \"%s\"", m_target.c_str());
        return -1;
    }
    m_title = target.parent_path().filename().string();
    m_body.clear();
    m_page = 0;
    m_files = 0;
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + (attempt ? "-" + std::to_string(attempt) : "") + "." + extension;
        const std::string path = m_folder + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        size_t done = 0, size = static_cast<size_t>(end - begin);
        while (done < size) {
            ssize_t n = ::write(fd, begin + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (::close(fd) == 0 && done == size) return name;
        ::unlink(path.c_str());
        break;
    }
    LogLine("html: cannot write a file into \"%s\"", m_folder.c_str());
    m_failed = true;
    return {};
}

void THtmlProducer::WriteImage(const TFmtShow& shown) {
    const char* extension = ImageExtension(shown.TypeCode());
    if (!extension) return;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (shown.TypeCode() == kFmtBitmap) {
        const auto& bitmap = static_cast<const TFmtBitmap&>(shown);
        begin = bitmap.data.data(), end = begin + bitmap.data.size();
    } else {
        const auto& image = static_cast<const TFmtImage&>(shown);
        begin = image.DataBegin(), end = image.DataEnd();
    }
    if (begin == end) return;
    const std::string name = SaveFile("p" + std::to_string(m_page) + "-image" + std::to_string(++m_files), extension,
                                      begin, end);
    if (name.empty()) return;
    const float width = std::max(1.0f, shown.box.width * static_cast<float>(m_imageRatio) / 100.0f);
    m_body += "<img src=\"" + AttributeText(name) + "\" alt=\"\" style=\"width:" + Points(width) + "\">\n";
}

void THtmlProducer::WriteRuns(const TFmtNode& line) {
    for (const TFmtDataPtr& child : line.children) {
        if (!child) continue;
        if (child->TypeCode() != kFmtText) {
            if (auto* node = dynamic_cast<const TFmtNode*>(child.get())) WriteRuns(*node);
            continue;
        }
        const auto& run = static_cast<const TFmtText&>(*child);
        if (run.text.empty()) continue;
        std::string style;
        if (run.attr) {
            const TFmtTextAttr& a = *run.attr;
            if (!a.EffectiveFontName().empty())
                style += "font-family:'" + Escape(a.EffectiveFontName()) + "',sans-serif;";
            if (std::isfinite(a.size) && a.size > 0) style += "font-size:" + Points(a.size) + ";";
            if (a.style & kStyleBold) style += "font-weight:bold;";
            if (a.style & kStyleItalic) style += "font-style:italic;";
            if (a.style & (kStyleUnderline | kStyleStrike)) {
                style += "text-decoration:";
                if (a.style & kStyleUnderline) style += " underline";
                if (a.style & kStyleStrike) style += " line-through";
                style += ";";
            }
            if (a.colorSet) style += "color:" + Hex(a.color) + ";";
        }
        if (run.brush && run.brush->enabled) style += "background-color:" + Hex(run.brush->color) + ";";
        std::string span = "<span style=\"" + style + "\">" + Escape(run.text) + "</span>";
        const std::string href = m_links && run.link ? LinkTarget(*run.link) : std::string();
        m_body += href.empty() ? span : "<a href=\"" + AttributeText(href) + "\">" + span + "</a>";
    }
}

void THtmlProducer::WriteBlock(const TFmtElemNode& block) {
    std::vector<const TFmtElemNode*> lines;
    for (const TFmtDataPtr& child : block.children)
        if (child && child->TypeCode() == kFmtElemNode) lines.push_back(static_cast<const TFmtElemNode*>(child.get()));
    const bool rtl = !lines.empty() && lines.front()->rightToLeft;
    const float indent = std::max(0.0f, block.box.x - m_contentLeft);
    m_body += "<p";
    if (rtl) m_body += " dir=\"rtl\"";
    if (indent >= 1) m_body += " style=\"margin-left:" + Points(indent) + "\"";
    m_body += ">";
    bool first = true;
    for (const TFmtElemNode* line : lines) {
        if (!first) m_body += "<br>\n";
        first = false;
        WriteRuns(*line);
    }
    m_body += "</p>\n";
}

void THtmlProducer::WriteTable(const TFmtTable& table) {
    const int rows = static_cast<int>(table.rows.size());
    if (rows == 0 || table.merges.empty()) return;
    auto border = [](const TFmtPenPtr& pen, const char* side) -> std::string {
        if (!pen || !pen->enabled) return {};
        const char* dash = pen->dashStyle == kDashDot ? "dotted" : pen->dashStyle == kDashSolid ? "solid" : "dashed";
        return std::string("border-") + side + ":" + Points(std::max(0.5f, float(pen->width))) + " " + dash + " " +
               Hex(pen->color) + ";";
    };
    m_body += "<table>\n";
    for (int r = 0; r < rows; ++r) {
        std::vector<const TFmtMergeRecord*> cells;
        for (const TFmtMergeRecordPtr& m : table.merges)
            if (m && m->firstRow == r && m->lastRow >= m->firstRow && m->lastCol >= m->firstCol) cells.push_back(m.get());
        std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->firstCol < b->firstCol; });
        m_body += "<tr>";
        for (const TFmtMergeRecord* cell : cells) {
            m_body += "<td";
            if (cell->lastCol > cell->firstCol) m_body += " colspan=\"" + std::to_string(cell->lastCol - cell->firstCol + 1) + "\"";
            if (cell->lastRow > cell->firstRow) m_body += " rowspan=\"" + std::to_string(cell->lastRow - cell->firstRow + 1) + "\"";
            std::string style = border(cell->left, "left") + border(cell->top, "top") + border(cell->right, "right") +
                                border(cell->bottom, "bottom");
            const TFmtRGB& bg = cell->background;
            if (bg.r != 255 || bg.g != 255 || bg.b != 255) style += "background-color:" + Hex(bg) + ";";
            if (!style.empty()) m_body += " style=\"" + style + "\"";
            m_body += ">";
            const float saved = m_contentLeft;
            if (cell->content) {
                m_contentLeft = static_cast<const TFmtShow&>(*cell->content).box.x;
                WriteNode(cell->content);
            }
            m_contentLeft = saved;
            m_body += "</td>";
        }
        m_body += "</tr>\n";
    }
    m_body += "</table>\n";
}

void THtmlProducer::WriteNode(const TFmtDataPtr& node) {
    if (!node) return;
    const uint32_t code = node->TypeCode();
    if (code == kFmtTable) return WriteTable(static_cast<const TFmtTable&>(*node));
    if (ImageExtension(code)) return WriteImage(static_cast<const TFmtShow&>(*node));
    if (code == kFmtText) {
        // A run outside any line: a paragraph of its own.
        TFmtNode line;
        line.children.push_back(node);
        m_body += "<p>";
        WriteRuns(line);
        m_body += "</p>\n";
        return;
    }
    if (code != kFmtElemNode && code != kFmtPage) return;  // drawn paths stay out
    const auto& element = static_cast<const TFmtElemNode&>(*node);
    // Floating text a flow block holds reads right before the block.
    if (code != kFmtPage && element.subElement) WriteNode(element.subElement);
    switch (element.elementType) {
        case kElemColumnGroup:
            m_body += "<div class=\"columns\">\n";
            for (const TFmtDataPtr& column : element.children) {
                m_body += "<div class=\"column\">\n";
                const float saved = m_contentLeft;
                if (column) m_contentLeft = static_cast<const TFmtShow&>(*column).box.x;
                if (auto* holder = dynamic_cast<const TFmtNode*>(column.get()))
                    for (const TFmtDataPtr& child : holder->children) WriteNode(child);
                m_contentLeft = saved;
                m_body += "</div>\n";
            }
            m_body += "</div>\n";
            return;
        case kElemParagraph:
            m_body += "<p";
            if (element.rightToLeft) m_body += " dir=\"rtl\"";
            m_body += ">";
            WriteRuns(element);
            m_body += "</p>\n";
            return;
        case kElemBlock: {
            bool linesOnly = !element.children.empty();
            for (const TFmtDataPtr& child : element.children) {
                const bool line = child && child->TypeCode() == kFmtElemNode &&
                                  static_cast<const TFmtElemNode&>(*child).elementType == kElemParagraph;
                linesOnly = linesOnly && line;
            }
            if (linesOnly) return WriteBlock(element);
            break;
        }
        default:
            break;
    }
    for (const TFmtDataPtr& child : element.children) WriteNode(child);
}

void THtmlProducer::WritePage(int32_t pageNumber, const TFmtPage& page) {
    m_contentLeft = page.geometry.contentBox.x;
    // The floating layer (images, text boxes, tables placed on the page)
    // joins the flow where it stands on the page.
    std::vector<TFmtDataPtr> floating;
    if (auto* layer = dynamic_cast<const TFmtNode*>(page.subElement.get())) {
        for (const TFmtDataPtr& item : layer->children) {
            if (!item) continue;
            const uint32_t code = item->TypeCode();
            if (code == kFmtTable || ImageExtension(code) || code == kFmtElemNode || code == kFmtText)
                floating.push_back(item);
        }
    }
    auto top = [](const TFmtDataPtr& item) { return static_cast<const TFmtShow&>(*item).box.y; };
    std::stable_sort(floating.begin(), floating.end(), [&](auto& a, auto& b) { return top(a) < top(b); });
    m_body += "<section class=\"page\" id=\"page-" + std::to_string(pageNumber) + "\">\n";
    size_t next = 0;
    for (const TFmtDataPtr& child : page.children) {
        if (!child) continue;
        while (next < floating.size() && top(floating[next]) < top(child)) WriteNode(floating[next++]);
        WriteNode(child);
    }
    while (next < floating.size()) WriteNode(floating[next++]);
    m_body += "</section>\n";
}

bool THtmlProducer::WritePicturePage(int32_t pageNumber) {
    std::ifstream in(m_pagePicture, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    const std::string name = SaveFile("page-" + std::to_string(pageNumber), "jpg", bytes.data(), bytes.data() + bytes.size());
    if (name.empty()) return false;
    m_body += "<section class=\"page\" id=\"page-" + std::to_string(pageNumber) + "\">\n<img class=\"page\" src=\"" +
              AttributeText(name) + "\" alt=\"Page " + std::to_string(pageNumber) + "\">\n</section>\n";
    return true;
}

int32_t THtmlProducer::PutPage(int32_t pageNumber, TFmtPage* page, IErrorSink** sink) {
    if (!m_open) {
        if (sink && *sink) (*sink)->Report(kErrState, 0);
        return kErrState;
    }
    if (pageNumber < 0) return 1;  // the final call carries no page
    m_page = pageNumber;
    m_files = 0;
    if (!m_contentMode && !m_pagePicture.empty()) return WritePicturePage(pageNumber) ? 1 : 0;
    if (!page) return 0;
    const bool failedBefore = m_failed;
    WritePage(pageNumber, *page);
    return m_failed && !failedBefore ? 0 : 1;
}

int32_t THtmlProducer::Close() {
    if (!m_open) return 0;
    m_open = false;
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + AttributeText(m_title) +
                       "</title>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>" +
                       kStyle + "</style>\n</head>\n<body style=\"background-color:" + PlatformColor(m_background) +
                       "\">\n" + m_body + "</body>\n</html>\n";
    m_body.clear();
    if (m_failed) {
        LogLine("html: \"%s\" not finished", m_target.c_str());
        return -1;
    }
    static std::atomic<unsigned> counter{0};
    const std::string temp = m_target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < html.size()) {
        ssize_t n = ::write(fd, html.data() + done, html.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), m_target.c_str()) == 0) return 0;
    LogLine("html: cannot write \"%s\": %s", m_target.c_str(), std::strerror(errno));
    std::remove(temp.c_str());
    return -1;
}

int32_t THtmlProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:  // a stopped run: the driver removes the folder
            m_failed = m_open;
            return 0;
        case kParamTexts:
        case kParamWorkFolder:
            return 0;
        case kParamContentMode:
            m_contentMode = value != 0;
            return 0;
        case kParamPageImage: {
            const auto* path = reinterpret_cast<const std::u16string*>(value);
            m_pagePicture = path ? ToUtf8(*path) : std::string();
            return 0;
        }
        case kParamImageRatio:
            m_imageRatio = value > 0 && value <= 1000 ? static_cast<unsigned>(value) : 100;
            break;
        case kParamHyperLink:
            m_links = value != 0;
            break;
        case kParamGenImage:
            m_pagePictures = value != 0;
            break;
        case kParamBackground:
            m_background = static_cast<int>(value);
            break;
        default:
            break;
    }
    return m_open ? 0 : kErrState;
}

void THtmlProducer::Release() {
    if (m_open) {
        m_failed = true;
        Close();
    }
    delete this;
}

CFileItr* CreateHtmlProducer() { return new THtmlProducer; }

}  // namespace engine
