// CDocxCreator assembles one DOCX package: the working folder tree made at
// open, word/document.xml streamed by its own document writer, the fixed
// parts written at close and the folder zipped into the output file.
#pragma once

#include <cstdint>
#include <string>

#include "body/document/DocumentFileCreator.h"
#include "frame/package/Records.h"

namespace nsDOCX {

class CDocxCreator {
public:
    CDocxCreator();

    // UTF-16 output path of the package (the path given to Open).
    void SetOutputPath(const std::u16string& path) { m_outputPath = path; }
    const std::u16string& OutputPath() const { return m_outputPath; }

    // Fills the part name record; the working folder is kept.
    void SetPartNames();
    // Registers styles, settings, webSettings, footnotes, endnotes,
    // fontTable and theme (rId1 to rId7 on a fresh registry).
    void RegisterFixedRelationships();
    // Makes the working folder and its subfolders in order, stopping at the
    // first that cannot be made (logged); false then.
    bool CreateTmpDir();
    // Writes word/document.xml and every fixed part in the package order,
    // stopping at the first part that cannot be written.
    bool CreateParts();
    // Zips the working folder into the output path: 0, a system error code
    // or a ZIP error code; -1 when either path is empty. Failures are logged.
    int32_t ZipPackage();

    // CreateParts then ZipPackage, once per package. True when the package
    // is complete at the output path; a document that lost any write on the
    // way (CSharedDocument::WriteFailed) is not packed, so nothing is left.
    bool AssembleOnce();
    bool Done() const { return m_done; }

    CDocumentFileCreator& DocumentWriter() { return m_documentWriter; }

private:
    bool m_done = false;
    bool m_assembled = false;
    std::u16string m_outputPath;
    CDocumentFileCreator m_documentWriter;
    CPartNames& m_partNames;
    CRelationshipRegistry& m_relationships;
};

}  // namespace nsDOCX
