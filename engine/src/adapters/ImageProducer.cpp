/*
 * Writes a document's pages, or the images each page draws, as picture files into a fresh folder
 * made beside the target path. That folder becomes the target only when the document closes
 * without failure. Open fixes the target, the folder and a default name; SetParam may then change
 * the name, the picture type and whether images are extracted; PutPicture and PutImages write
 * files named by PathFor; Close renames the folder or removes it. m_open guards every write, and
 * m_failed makes Close discard everything. It is set by a failed write, by the adapter flag or by
 * Release without Close.
 */
#include "adapters/ImageProducer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "com/Log.h"
#include "com/Text.h"
#include "engine/EngineInterfaces.h"

namespace engine {
namespace {

// A new folder beside `target`, made exclusively.
bool CreateFolderBeside(const std::string& target, std::string& folder) {
    // Shared by every producer in the process, so two documents open at once in one process still
    // get different names, while the pid keeps processes apart.
    static std::atomic<unsigned> counter{0};
    // A taken name makes mkdir fail with EEXIST and the next counter value is tried, up to 100
    // names. Any other error ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        folder = target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        // The permission bits are still narrowed by the process umask.
        if (::mkdir(folder.c_str(), 0777) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// For "/out/book/" the filename is empty, so the parent "/out/book" gives "book"; "/out/book.img"
// gives "book.img".
std::string BaseName(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

}  // namespace

void TImageProducer::GetInfo(void* descriptor) {
    if (!descriptor) return;
    auto& d = *static_cast<TFormatDescriptor*>(descriptor);
    std::memset(&d, 0, sizeof d);
    std::u16string(u"image documents iterator").copy(d.description, 254);
    std::u16string(u".img").copy(d.extension, 126);
    std::u16string(u"img1.0").copy(d.formatName, 255);
    d.modeMask = 2;
    d.kind = 2;
}

int32_t TImageProducer::Open(const std::u16string* path, int32_t mode) {
    if (m_open) return kErrState;
    // Only mode 2 is accepted, the same value GetInfo puts in modeMask.
    if (mode != 2) return kErrMode;
    if (!path || path->empty()) return -1;
    // Trailing slashes are dropped below, so "/out/book/" becomes "/out/book" and the folder is
    // "/out/book.part…" beside it. A lone "/" is kept.
    m_target = ToUtf8(*path);
    while (m_target.size() > 1 && m_target.back() == '/') m_target.pop_back();
    if (!CreateFolderBeside(m_target, m_folder)) {
        LogLine("img: cannot create a folder beside \"%s\": %s", m_target.c_str(), std::strerror(errno));
        return -1;
    }
    // The default stem of every picture name. It replaces any name set before Open.
    m_name = BaseName(m_target);
    m_open = true;
    // A new document starts clean even after an earlier one failed.
    m_failed = false;
    return 0;
}

// Reading pages back is never supported: the error goes to the sink when one is given and is also
// the result.
int32_t TImageProducer::GetPage(intptr_t, intptr_t, IErrorSink** sink) {
    if (sink && *sink) (*sink)->Report(kErrMode, 0);
    return kErrMode;
}

int32_t TImageProducer::PutPage(int32_t, nsVHPDF::TFmtPage*, IErrorSink** sink) {
    if (sink && *sink) (*sink)->Report(m_open ? kErrMode : kErrState, 0);
    return m_open ? 0 : kErrState;
}

// With name "book" and page 3, index 0 with "jpg" gives "<folder>/book_3.jpg", and index 2 with
// "png" gives "<folder>/book_3_2.png".
std::string TImageProducer::PathFor(int32_t pageNumber, int index, const char* extension) const {
    std::string name = m_name + "_" + std::to_string(pageNumber);
    if (index > 0) name += "_" + std::to_string(index);
    return m_folder + "/" + name + "." + extension;
}

int32_t TImageProducer::PutPicture(int32_t pageNumber, const TRaster& picture) {
    if (!m_open) return kErrState;
    std::string error;
    // A failed page returns 0 to the caller and is also kept in m_failed for Close.
    if (WritePicture(picture, m_type, PathFor(pageNumber, 0, PictureExtension(m_type)), error)) return 1;
    LogLine("img: page %d: %s", pageNumber, error.c_str());
    m_failed = true;
    return 0;
}

int32_t TImageProducer::PutImages(int32_t pageNumber, const std::vector<TPageImage>& images) {
    if (!m_open) return kErrState;
    // Images are numbered from 1, so their names never collide with the page picture's, which
    // carries no index.
    int index = 0;
    for (const TPageImage& image : images) {
        const std::string path = PathFor(pageNumber, ++index, image.extension.c_str());
        std::string error;
        bool ok;
        if (!image.encoded.empty()) {
            // The "x" flag makes fopen fail when the file already exists, so no file is
            // overwritten.
            std::FILE* file = std::fopen(path.c_str(), "wbx");
            // Success needs the open and a full write. A failed close also counts, since buffered
            // bytes are flushed there.
            ok = file && std::fwrite(image.encoded.data(), 1, image.encoded.size(), file) == image.encoded.size();
            if (file && std::fclose(file) != 0) ok = false;
            if (!ok) error = "cannot write " + path;
        } else {
            // Images without encoded bytes are written from their raster as PNG, whatever m_type
            // is.
            ok = WritePicture(image.raster, TPictureType::kPng, path, error);
        }
        if (!ok) {
            LogLine("img: page %d: %s", pageNumber, error.c_str());
            m_failed = true;
            // The first failing image ends the page. Files already written stay until Close
            // removes the folder.
            return 0;
        }
    }
    return 1;
}

void TImageProducer::Discard() {
    std::error_code ec;
    // Errors go into ec, so removal never throws. Whatever cannot be removed stays.
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    m_folder.clear();
}

int32_t TImageProducer::Close() {
    if (!m_open) return 0;
    m_open = false;
    // After a failure nothing is renamed. If the rename itself fails, for instance because the
    // target already exists as a file or a non-empty folder, the folder is removed, so the target
    // never holds part of a document.
    if (!m_failed && std::rename(m_folder.c_str(), m_target.c_str()) == 0) {
        m_folder.clear();
        return 0;
    }
    LogLine("img: cannot finish \"%s\"", m_target.c_str());
    Discard();
    return -1;
}

int32_t TImageProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:  // a stopped run keeps no partial folder
            // m_failed follows m_open, so it is set only while a document is open and stays false
            // otherwise.
            m_failed = m_open;
            return 0;
        case kParamTexts:
        case kParamWorkFolder:
            return 0;
        case kParamPageCount: {
            const auto* page = reinterpret_cast<const TDocumentPage*>(value);
            if (page && page->path && page->path[0]) {
                // Only the last component of the document's path is used, and "." and ".." are
                // refused, so picture names stay inside the folder.
                std::string name = BaseName(ToUtf8(std::u16string(page->path)));
                if (!name.empty() && name != "." && name != "..") m_name = name;
            }
            // The name is stored even when the result reports the state error, but a later Open
            // replaces it.
            return m_open ? 0 : kErrState;
        }
        case kParamImageType:
            m_type = PictureTypeOf(value);
            return m_open ? 0 : kErrState;
        case kParamEachPageImage:
            m_extractImages = value != 0;
            return m_open ? 0 : kErrState;
        default:
            return m_open ? 0 : kErrState;
    }
}

// The object is deleted here and must not be used afterwards. A document still open is discarded,
// not finished.
void TImageProducer::Release() {
    if (m_open) {
        m_failed = true;  // released without Close: nothing is kept
        Close();
    }
    delete this;
}

CFileItr* CreateImageProducer() { return new TImageProducer; }

}  // namespace engine
