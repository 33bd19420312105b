// CDocumentFileCreator writes word/document.xml: one section per page,
// streamed to the file page by page so only one page is held as XML.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "frame/package/FileCreator.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

class CDocumentFileCreator : public CFileCreator {
public:
    CDocumentFileCreator();
    ~CDocumentFileCreator() override;

    // Closes the document: streams what is left and the closing lines.
    bool Create(const std::string& path) override;
    // Appends the final section properties unless a column group ended the
    // document.
    void BuildContent(TiXmlDocument& doc) override;
    bool Save(TiXmlDocument* doc, const std::string& path) override;

    // Writes one page; true when its XML was written. The path of
    // word/document.xml comes from the part name record.
    bool WritePage(const nsVHPDF::TFmtPage* page);

    int PageCounter() const { return m_pageCounter; }

private:
    bool CreatePageContent(const nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page);
    bool OpenOutput();
    bool StreamChildren(const TiXmlNode& parent);
    bool WriteClosingLines();
    bool WriteAndCut(const char* data, size_t size);

    int m_pageCounter = 0;
    TiXmlDocument m_doc;
    TinyXMLNodeW* m_document = nullptr;  // owned by m_doc
    TinyXMLNodeW* m_body = nullptr;      // owned by m_document
    std::string m_path;
    FILE* m_file = nullptr;
    long m_seekOffset = 0;  // from the end of the file: 0 or -28
};

}  // namespace nsDOCX
