// CDocxFileItr: one DOCX document being written. Receives the pages and
// owns the package writer; its destruction resets every per-document record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagemodel/FmtData.h"

namespace nsDOCX {

class CDocxWriteExtract;
struct CDocumentState;
struct CSharedDocument;

class CDocxFileItr {
public:
    explicit CDocxFileItr(const std::u16string& adapterText);
    ~CDocxFileItr();

    // Opens the document. Empty path: -1. Mode 1: 0 (reading is not
    // offered; no writer). Mode 2: the package writer's OpenFile result
    // (-1 no working folder, 0 tree partly made, 1 ready). Other modes: -1.
    int32_t Open(const std::u16string& path, int32_t mode);

    // Writes one page; -1 as page number marks the final call. True when
    // the page reached the package: its XML and every picture written.
    bool PutPage(int32_t pageNumber, const nsVHPDF::TFmtPage* page);

    // Assembles the package (once) and removes the working folder. False
    // when the package could not be completed (no output file then).
    bool CloseWriter();
    bool HasWriter() const { return m_writer != nullptr; }

    void SetPageCount(int32_t count) { m_pagesLeft = count; }
    void SetPageImageMode(bool on) { m_pageImageMode = on; }
    void SetPageImagePath(const std::u16string& path) { m_pageImagePath = path; }

private:
    // A copy of `page` with the page picture added to its floating layer;
    // the page itself when the picture cannot be read.
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> WithPagePicture(const nsVHPDF::TFmtPage& page) const;

    const std::u16string& m_adapterText;  // kept, not read
    std::unique_ptr<CDocxWriteExtract> m_writer;
    CSharedDocument& m_shared;
    CDocumentState& m_state;
    int32_t m_pagesLeft = 0;
    bool m_pageImageMode = false;
    std::u16string m_pageImagePath;
};

// Empties every per-document record of the process (part names, relation-
// ships, image kinds, text layout, shared document, page state).
void ResetDocumentRecords();

}  // namespace nsDOCX
