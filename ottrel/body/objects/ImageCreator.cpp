/*
 * Turns an image node of the page model into a media file of the package and a picture run.
 * CreateImageMethodB takes the next number from the shared relationship registry and names the
 * file and relationship id after it. It pulls the encoded bytes out of the node, writes them under
 * the work folder, and registers the relationship. It then appends a VML shape whose image data
 * points at that id. The registry, part names, image kind set and shared document are singletons,
 * so these numbers and files are shared by every creator in the document.
 */
#include "ImageCreator.h"

#include <cstdio>

#include "ObjectLog.h"
#include "VmlText.h"
#include "frame/package/FileCreator.h"

namespace nsDOCX {

using namespace nsVHPDF;

namespace {

// The z-index of pictures and closed shapes sits below the text.
constexpr int64_t kBehindTextZ = -251658240;

// A byte range over the node's own buffer, with no copy; both pointers are null when the node
// holds no image.
struct CImageBytes {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// A bitmap node keeps its bytes in a vector and the other image kinds expose begin and end
// pointers; any other node gives the empty range.
CImageBytes EncodedBytes(const TFmtData& node) {
    if (node.TypeCode() == kFmtBitmap) {
        const auto& bitmap = static_cast<const TFmtBitmap&>(node);
        return {bitmap.data.data(), bitmap.data.data() + bitmap.data.size()};
    }
    if (!IsImageCode(node.TypeCode())) return {};
    const auto& image = static_cast<const TFmtImage&>(node);
    return {image.DataBegin(), image.DataEnd()};
}

// Written under a temporary name and renamed, so a media file is complete
// or absent.
bool WriteMediaFile(const std::string& path, const uint8_t* begin, const uint8_t* end) {
    std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    size_t size = static_cast<size_t>(end - begin);
    bool ok = std::fwrite(begin, 1, size, file) == size;
    // fclose is evaluated first, so the file is closed even when fwrite fell short; with ok on the
    // left, short-circuiting would skip the close.
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    // Reached after a short write, a failed close or a failed rename, so no ".part" file is left
    // behind.
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

}  // namespace

std::string ImageExtension(uint32_t typeCode) {
    switch (typeCode) {
    case kFmtBitmap: return ".bmp";
    case kFmtPng: return ".png";
    case kFmtJpeg: return ".jpeg";
    case kFmtGif: return ".gif";
    case kFmtTiff: return ".tif";
    }
    return "";
}

int32_t ImageKindOf(uint32_t typeCode) {
    switch (typeCode) {
    case kFmtBitmap: return kImageBmp;
    case kFmtPng: return kImagePng;
    case kFmtJpeg: return kImageJpeg;
    case kFmtGif: return kImageGif;
    case kFmtTiff: return kImageTiff;
    }
    return -1;
}

bool IsImageCode(uint32_t typeCode) { return ImageKindOf(typeCode) >= 0; }

CImageCreator::CImageCreator()
    : m_relationships(CRelationshipRegistry::Instance()),
      m_partNames(CPartNames::Instance()),
      m_imageKinds(CImageKindSet::Instance()),
      m_documentState(CDocumentState::Instance()),
      m_sharedDocument(CSharedDocument::Instance()) {}

bool CImageCreator::Create(const TFmtDataPtr& node, int*, TinyXMLNodeW* target) {
    if (!node) return false;
    CreateImageMethodB(node, target);
    return true;
}

bool CImageCreator::CreateImageMethodB(const TFmtDataPtr& node, TinyXMLNodeW* target) {
    if (!node || !target) return false;
    const uint32_t code = node->TypeCode();

    // The counter advances before any check, so a failed image still uses up its number: with the
    // counter at 4, this image is rId5 whether or not it is written.
    const int32_t number = ++m_relationships.counter;
    const std::string id = "rId" + std::to_string(number);
    const std::string extension = ImageExtension(code);
    // For example, number 5 and a PNG give "picture5.png"; a code without an extension gives an
    // empty name, which hasBytes below rejects.
    const std::string fileName = extension.empty() ? std::string() : "picture" + std::to_string(number) + extension;

    if (IsImageCode(code)) m_imageKinds.kinds.insert(ImageKindOf(code));

    CImageBytes bytes = EncodedBytes(*node);
    // Needs a known extension and a non-empty byte range.
    const bool hasBytes = !fileName.empty() && bytes.begin && bytes.end > bytes.begin;
    const std::string path = NormalisePartPath(m_partNames.workFolder + m_partNames.mediaFolder + fileName);
    // An empty work folder counts as a failure, so nothing is written relative to the current
    // directory.
    bool written = hasBytes && !m_partNames.workFolder.empty() && WriteMediaFile(path, bytes.begin, bytes.end);
    if (!written) {
        ObjectLogError("nsDOCX::CImageCreator::CreateImageMethodB", 36, "write image file error");
        // A picture without data is the page's own loss; one that had data
        // and could not be stored is a broken package.
        if (hasBytes) m_sharedDocument.NoteWriteFailure("cannot write the picture " + path);
        return false;
    }

    // The relationship is registered only after the file exists, so every image entry points at a
    // stored file.
    m_relationships.entries[id] = CRelationship{kRelImage, "media/" + fileName};

    // Reached only for the five image codes, whose nodes are read as TFmtShow for their placement
    // box.
    const TFmtBox& box = static_cast<const TFmtShow&>(*node).box;
    // The picture's z-order is offset by the document base and the behind-text constant, the same
    // way closed shapes are.
    const int32_t zIndex = WrapAdd(box.zorder, m_sharedDocument.zOrderBase, kBehindTextZ);

    TinyXMLNodeW* run = target->Add("w:r");
    run->Add("w:rPr")->Add("w:noProof");
    TinyXMLNodeW* shape = run->Add("w:pict")->Add("v:shape");
    shape->Attr("id", "image" + id);
    shape->Attr("type", "#_x0000_t75");
    shape->Attr("style", "position:absolute;margin-left:" + VmlNumber(box.x) + "pt;margin-top:" + VmlNumber(box.y) +
                             "pt;width:" + VmlNumber(box.width) + "pt;height:" + VmlNumber(box.height) +
                             "pt;z-index:" + std::to_string(zIndex) +
                             ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page");
    TinyXMLNodeW* imageData = shape->Add("v:imagedata");
    imageData->Attr("r:id", id);
    imageData->Attr("o:title", "");
    return true;
}

}  // namespace nsDOCX
