// CDocxWriteExtract: the package writer of one document. OpenFile makes the
// working folder; the file iterator writes pages through DocumentWriter();
// CloseFile assembles the package once and removes the working folder.
#pragma once

#include <cstdint>
#include <string>

#include "frame/package/DocxCreator.h"

namespace nsDOCX {

class CDocxWriteExtract {
public:
    CDocxWriteExtract();
    ~CDocxWriteExtract() = default;

    CDocxWriteExtract(const CDocxWriteExtract&) = delete;
    CDocxWriteExtract& operator=(const CDocxWriteExtract&) = delete;

    // -1 when `outputPath` is empty or no working folder can be made
    // (logged); otherwise 1 when the whole folder tree exists and 0 when one
    // of its folders could not be made (the document is still open).
    // Without a working folder in the part name record, a fresh private
    // "tpk_" folder in the temporary folder is used.
    int32_t OpenFile(const std::u16string& outputPath);

    // The closing step: assembles and zips the package unless already done,
    // then always removes the working folder with everything in it. True
    // when the package is complete at the output path.
    bool CloseFile();

    // The writer of word/document.xml, for WritePage.
    CDocumentFileCreator& DocumentWriter() { return m_creator.DocumentWriter(); }
    CDocxCreator& Creator() { return m_creator; }

private:
    CDocxCreator m_creator;
    CPartNames& m_partNames;
};

}  // namespace nsDOCX
