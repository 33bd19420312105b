/*
 * Builds word/document.xml page by page. On the first call, WritePage creates the declaration and
 * the w:document root. Each page then gets bookmarks, its content and a closing section paragraph,
 * which are printed and appended to the open file; the in-memory body is cleared afterwards, so
 * only one page lives in the tree. The first page prints the whole tree, which ends in the closing
 * lines, and sets the seek offset to -28 so that the next append overwrites them. Once anything is
 * appended the offset is 0, and Save or the destructor writes the closing lines last. Page state
 * flows through CDocumentState (geometry, column and last-page flags) and CSharedDocument (z-order
 * base, largest page size, write failures).
 */
#include "DocumentFileCreator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "SectionWriter.h"
#include "body/DocumentState.h"
#include "body/document/PageContent.h"
#include "frame/log/RunningLog.h"
#include "frame/package/Records.h"

namespace nsDOCX {
namespace {

using nsVHPDF::TFmtDataPtr;
using nsVHPDF::TFmtElemNode;
using nsVHPDF::TFmtNode;

// The closing lines every print of the tree ends with; their length is the
// seek back that lets the next page overwrite them.
constexpr char kClosingLines[] = "    </w:body>\n</w:document>\n";
// sizeof counts the terminating NUL, hence the minus one: the array holds 29 bytes and 28 are
// written.
constexpr long kClosingLength = sizeof(kClosingLines) - 1;  // 28
static_assert(kClosingLength == 28);

// Attributes set on w:document, in this order, when WritePage first creates the root.
const char* const kDocumentNamespaces[][2] = {
    {"xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"xmlns:v", "urn:schemas-microsoft-com:vml"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:w10", "urn:schemas-microsoft-com:office:word"},
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
};

// The node kinds that LargestFloatingZOrder walks as TFmtElemNode; a null pointer gives false and
// ends the walk.
bool IsElement(const TFmtDataPtr& p) {
    return p && (p->TypeCode() == nsVHPDF::kFmtElemNode || p->TypeCode() == nsVHPDF::kFmtPage);
}

// Largest z-order among the drawn objects of the floating layer: the chain
// of sub-elements from the page, looking at each element's direct children.
uint32_t LargestFloatingZOrder(const nsVHPDF::TFmtPage& page) {
    uint32_t largest = 0;
    TFmtDataPtr sub = page.subElement;
    int guard = 0;  // a chain of sub-elements is short; a cyclic one must not hang
    // guard++ < 1000 caps the walk at 1000 elements.
    while (IsElement(sub) && guard++ < 1000) {
        auto* el = static_cast<TFmtElemNode*>(sub.get());
        for (const TFmtDataPtr& child : el->children) {
            if (!child) continue;
            switch (child->TypeCode()) {
            case nsVHPDF::kFmtJpeg:
            case nsVHPDF::kFmtTable:
            case nsVHPDF::kFmtElemNode:
            case nsVHPDF::kFmtPolyline:
            case nsVHPDF::kFmtPolygon:
                // These five kinds are read through the TFmtShow box; other child kinds do not
                // count.
                largest = std::max(largest, static_cast<nsVHPDF::TFmtShow*>(child.get())->box.zorder);
                break;
            default:
                break;
            }
        }
        sub = el->subElement;
    }
    return largest;
}

// Logged under the CreatePageContent name with the fixed number 222; a null reason adds nothing
// after the message.
void LogDocumentError(const char* reason) {
    LogError("nsDOCX::CDocumentFileCreator::CreatePageContent", 222,
             std::string("Create xml file failed. ") + (reason ? reason : ""));
}

// Runs once per page before its content is written. Example: a largest floating z-order of 40 and
// a random share of 7 add 47 to zOrderBase; the 0x7fffffff mask drops the top bit before the cast,
// so the added z-order is never negative.
void UpdateSharedDocument(const nsVHPDF::TFmtPage& page, const CSectionGeometry& g) {
    CSharedDocument& shared = CSharedDocument::Instance();
    // The random share keeps shapes of consecutive pages from sharing a z-index.
    shared.zOrderBase += (std::rand() % 1000) + static_cast<int32_t>(LargestFloatingZOrder(page) & 0x7fffffff);
    shared.maxPageWidth = std::max(shared.maxPageWidth, g.pageBox.width);
    shared.maxPageHeight = std::max(shared.maxPageHeight, g.pageBox.height);
}

}  // namespace

CDocumentFileCreator::CDocumentFileCreator() = default;

// A creator destroyed with the file still open (Save never ran) writes the closing lines and
// closes the file; failures are ignored here.
CDocumentFileCreator::~CDocumentFileCreator() {
    if (m_file) {
        WriteClosingLines();
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// BuildContent must run before Save: it adds the final w:sectPr to the emptied body, and Save then
// streams that body.
bool CDocumentFileCreator::Create(const std::string& path) {
    BuildContent(m_doc);
    return Save(&m_doc, path);
}

// Skipped when the state's columnGroup is set, and when no page has been written (no body yet);
// the geometry is the last page's.
void CDocumentFileCreator::BuildContent(TiXmlDocument&) {
    if (!CDocumentState::Instance().columnGroup && m_body)
        AppendFinalSection(m_body, CDocumentState::Instance().geometry);
}

// Without an open file (no page written, or OpenOutput failed) nothing is written and the result
// is true. Otherwise the body's remaining children, the closing lines and fclose each run even if
// an earlier step failed, and any failure makes the result false.
bool CDocumentFileCreator::Save(TiXmlDocument*, const std::string&) {
    if (!m_file) return true;
    bool ok = m_body ? StreamChildren(*m_body) : true;
    if (m_body) m_body->Clear();
    ok = WriteClosingLines() && ok;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    return ok;
}

// The declaration and root are built on the first call even when page is null, and the counter
// advances for a null page too, so bookmark ids and the odd-page height count every call.
bool CDocumentFileCreator::WritePage(const nsVHPDF::TFmtPage* page) {
    if (!m_document) {
        AddDeclaration(m_doc);
        m_document = new TinyXMLNodeW("w:document");
        for (const auto& ns : kDocumentNamespaces) m_document->Attr(ns[0], ns[1]);
        m_doc.LinkEndChild(m_document);
    }
    ++m_pageCounter;
    if (!page) return false;
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> copy(page->CopyPage());
    return CreatePageContent(copy);
}

bool CDocumentFileCreator::CreatePageContent(const nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& pagePtr) {
    const nsVHPDF::TFmtPage& page = *pagePtr;
    CDocumentState& state = CDocumentState::Instance();
    bool firstPage = false;
    // The body element exists only after the first page; its absence marks that page, whose output
    // also opens the file.
    if (!m_body) {
        m_body = m_document->Add("w:body");
        firstPage = true;
    }

    // Must be set before the content: AppendPageEndSection below, and BuildContent after the last
    // page, read this geometry from the shared state.
    state.geometry = ComputeSectionGeometry(page, m_pageCounter);
    UpdateSharedDocument(page, state.geometry);

    const std::string id = std::to_string(m_pageCounter);
    // Each page starts with a bookmark named by its counter; for example, page 3 gives w:id and
    // w:name "3".
    m_body->Add("w:bookmarkStart")->Attr("w:id", id)->Attr("w:name", id);
    m_body->Add("w:bookmarkEnd")->Attr("w:id", id);

    // The flowing content goes into a detached temp element, while floating objects are flushed
    // into m_body. In the file the body's children (bookmarks, then floating objects) therefore
    // come first, then temp.
    TinyXMLNodeW temp("temp");
    bool result = WritePageContent(pagePtr, m_body, &temp);

    // No page-end section on the last page, whose section comes from BuildContent, nor when a
    // column group already wrote its section.
    if (!state.lastPage && !state.columnSectionWritten) AppendPageEndSection(&temp, state.geometry);

    // On the first page OpenOutput prints the whole tree, body children included, so they are not
    // streamed again; later pages stream only the body's new children, then temp.
    bool written = firstPage ? OpenOutput() : StreamChildren(*m_body);
    if (written) written = !m_file || StreamChildren(temp);
    // The body is emptied whatever the outcome, so the next page streams only its own children.
    m_body->Clear();
    if (!written) {
        // errno from the failing C call gives the reason, which is logged and passed to
        // CSharedDocument with the path.
        const char* reason = std::strerror(errno);
        LogDocumentError(reason);
        CSharedDocument::Instance().NoteWriteFailure("cannot write " + m_path + ": " + reason);
        result = false;
    }
    return result;
}

// The path is work folder + word folder + document part, normalised; "w+b" truncates an existing
// file. After a complete write the offset -28 points at the closing lines the print ends with.
bool CDocumentFileCreator::OpenOutput() {
    const CPartNames& names = CPartNames::Instance();
    m_path = NormalisePartPath(names.workFolder + names.wordFolder + names.documentPart);
    m_file = std::fopen(m_path.c_str(), "w+b");
    if (!m_file) return false;
    std::string text = PrintDocument(m_doc);
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) return false;
    m_seekOffset = -kClosingLength;
    return true;
}

// Each child is printed at indent 2 and followed by a newline. The text overwrites the closing
// lines while they are still there (offset -28) or goes at the end (offset 0); afterwards the
// offset is 0.
bool CDocumentFileCreator::StreamChildren(const TiXmlNode& parent) {
    if (!m_file) return false;
    std::string text;
    for (const TiXmlNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
        PrintNode(*child, 2, text);
        text += "\n";
    }
    if (text.empty()) return true;  // the closing lines stay where they are
    if (std::fseek(m_file, m_seekOffset, SEEK_END) != 0) return false;
    if (!WriteAndCut(text.data(), text.size())) return false;
    m_seekOffset = 0;
    return true;
}

bool CDocumentFileCreator::WriteAndCut(const char* data, size_t size) {
    // Cutting the file at the end of what was written drops any remainder of
    // the overwritten closing lines when the new text is shorter than they are.
    if (std::fwrite(data, 1, size, m_file) != size || std::fflush(m_file) != 0) return false;
    // ftell after fflush gives the byte count so far, and the file is cut there; a negative ftell
    // fails the write.
    long end = std::ftell(m_file);
    return end >= 0 && ftruncate(fileno(m_file), end) == 0;
}

// The offset becomes -28 whether or not the write worked, so a later stream would write over these
// lines again.
bool CDocumentFileCreator::WriteClosingLines() {
    if (std::fseek(m_file, m_seekOffset, SEEK_END) != 0) return false;
    bool ok = WriteAndCut(kClosingLines, kClosingLength);
    m_seekOffset = -kClosingLength;
    return ok;
}

}  // namespace nsDOCX
