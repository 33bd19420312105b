/*
 * Writes one DOCX document page by page through a package writer that exists only in mode 2.
 * PutPage counts pages down to mark the last one in the shared page state. It then streams the
 * page, or a copy carrying the page picture, into the main document writer; failures show through
 * CSharedDocument's write flag. Destroying the iterator drops the writer, then clears every
 * process-wide per-document record.
 */
#include "DocxFileItr.h"

#include <fstream>
#include <iterator>

#include "body/DocumentState.h"
#include "body/FloatingLists.h"
#include "body/document/DocumentFileCreator.h"
#include "frame/package/DocxWriteExtract.h"
#include "frame/package/Records.h"
#include "body/objects/PolygonCreator.h"
#include "body/text/TextLayoutContext.h"
#include "frame/xml/TinyXml.h"

namespace nsDOCX {

using namespace nsVHPDF;

// Clears the singletons every document writes into, so the next document starts from empty records
// and a fresh page state.
void ResetDocumentRecords() {
    CPartNames::Instance().Clear();
    CRelationshipRegistry::Instance().Clear();
    CImageKindSet::Instance().kinds.clear();
    ResetTextLayoutDocument();
    ResetShapeTypeNames();
    CSharedDocument::Instance().Clear();
    CDocumentState::Instance().ResetPage();
    PageImageList().clear();
}

CDocxFileItr::CDocxFileItr(const std::u16string& adapterText)
    : m_adapterText(adapterText), m_shared(CSharedDocument::Instance()), m_state(CDocumentState::Instance()) {}

CDocxFileItr::~CDocxFileItr() {
    // The writer is released before the records it refers to are cleared.
    m_writer.reset();
    ResetDocumentRecords();
}

int32_t CDocxFileItr::Open(const std::u16string& path, int32_t mode) {
    if (path.empty()) return -1;
    int32_t result = -1;
    if (mode == 1) {
        result = 0;
    } else if (mode == 2) {
        m_writer = std::make_unique<CDocxWriteExtract>();
        result = m_writer->OpenFile(path);
    }
    m_state.ResetPage();
    return result;
}

bool CDocxFileItr::CloseWriter() {
    return !m_writer || m_writer->CloseFile();
}

bool CDocxFileItr::PutPage(int32_t pageNumber, const TFmtPage* page) {
    // With a page count of 3, the third call reaches 0 and marks the last page. Without a count,
    // the first call goes to -1, so only page number -1 marks the end. Both flags are set before
    // the null checks, so a final call without a page still ends the document.
    --m_pagesLeft;
    if (m_pagesLeft == 0 || pageNumber == -1) m_state.lastPage = true;
    if (pageNumber == -1) m_state.abort = true;
    if (!m_writer || !page) return false;
    // The page counts as written when nothing of it failed to reach the
    // package; WritePage's own result tells the visitors' flow, not that.
    const bool failedBefore = m_shared.WriteFailed();
    CDocumentFileCreator& doc = m_writer->DocumentWriter();
    if (!m_pageImageMode) {
        doc.WritePage(page);
    } else {
        TSmartPtr<TFmtPage> withPicture = WithPagePicture(*page);
        doc.WritePage(withPicture.get());
    }
    // False only when the write flag was off before this page and on after it.
    return failedBefore || !m_shared.WriteFailed();
}

TSmartPtr<TFmtPage> CDocxFileItr::WithPagePicture(const TFmtPage& page) const {
    TSmartPtr<TFmtPage> copy(page.CopyPage());
    std::ifstream in(Utf16ToUtf8(m_pageImagePath), std::ios::binary);
    if (m_pageImagePath.empty() || !in) return copy;

    TSmartPtr<TFmtJpeg> picture(new TFmtJpeg);
    picture->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const TFmtBox& pageBox = page.geometry.pageBox;
    picture->box.x = 0;
    picture->box.y = 0;
    picture->box.width = pageBox.width;
    picture->box.height = pageBox.height;
    picture->box.zorder = 0;
    // Non-positive, NaN or too-large sizes give 0 pixels; a width of 612.7 gives 612.
    auto pixels = [](float v) { return (v > 0 && v < 4e9f) ? static_cast<uint32_t>(v) : 0u; };
    picture->pixelWidth = pixels(pageBox.width);
    picture->pixelHeight = pixels(pageBox.height);

    // Floating layer: page -> sub-element -> its sub-element, which holds
    // the picture. Elements the engine shares are copied before they change.
    auto ownElement = [](const TFmtDataPtr& sub) -> TSmartPtr<TFmtElemNode> {
        if (!sub) return TSmartPtr<TFmtElemNode>(new TFmtElemNode);
        uint32_t code = sub->TypeCode();
        // A sub-element of any other type leaves the page without a picture.
        if (code != kFmtElemNode && code != kFmtPage) return {};
        return TSmartPtr<TFmtElemNode>(static_cast<TFmtElemNode*>(sub->Clone()));
    };
    TSmartPtr<TFmtElemNode> first = ownElement(copy->subElement);
    if (!first) return copy;
    TSmartPtr<TFmtElemNode> second = ownElement(first->subElement);
    if (!second) return copy;
    second->children.push_back(TFmtDataPtr(picture));
    first->subElement = TFmtDataPtr(second);
    copy->subElement = TFmtDataPtr(first);
    return copy;
}

}  // namespace nsDOCX
