/*
 * Builds a DOCX package in three phases tied to the writer's open and close. At open, part names
 * and fixed relationships are set and the folder tree is made. While pages arrive, the main
 * document writer receives them. At close, AssembleOnce writes every part and zips the working
 * folder to the output path. Part names and relationships are process-wide records held by
 * reference, so the creator works on whatever document those records currently describe.
 */
#include "DocxCreator.h"

#include <functional>
#include <memory>
#include <vector>

#include "frame/log/RunningLog.h"
#include "frame/package/Folders.h"
#include "frame/package/ZipFolder.h"
#include "frame/parts/AppFileCreator.h"
#include "frame/parts/ContentTypesFileCreator.h"
#include "frame/parts/CoreFileCreator.h"
#include "frame/parts/DocumentXmlRelsFileCreator.h"
#include "frame/parts/FontTableFileCreator.h"
#include "frame/parts/NotesFileCreator.h"
#include "frame/parts/RelsFileCreator.h"
#include "frame/parts/SettingsFileCreator.h"
#include "frame/parts/StylesFileCreator.h"
#include "frame/parts/ThemeFileCreator.h"
#include "frame/parts/WebSettingFileCreator.h"
#include "frame/xml/TinyXml.h"

namespace nsDOCX {

namespace {
// Source lines the log reports for these failures.
constexpr unsigned kCreateTmpDirLogLine = 133;
}  // namespace

CDocxCreator::CDocxCreator()
    : m_partNames(CPartNames::Instance()), m_relationships(CRelationshipRegistry::Instance()) {}

void CDocxCreator::SetPartNames() { m_partNames.SetNames(); }

void CDocxCreator::RegisterFixedRelationships() {
    const CPartNames& n = m_partNames;
    m_relationships.Add(kRelStyles, n.stylesPart);
    m_relationships.Add(kRelSettings, n.settingsPart);
    m_relationships.Add(kRelWebSettings, n.webSettingsPart);
    m_relationships.Add(kRelFootnotes, n.footnotesPart);
    m_relationships.Add(kRelEndnotes, n.endnotesPart);
    m_relationships.Add(kRelFontTable, n.fontTablePart);
    m_relationships.Add(kRelTheme, n.themePart);
}

bool CDocxCreator::CreateTmpDir() {
    const CPartNames& n = m_partNames;
    const std::string& work = n.workFolder;
    // The working folder itself is made first; a failure on any entry stops the loop and leaves
    // the later folders unmade.
    const std::string folders[] = {
        work,
        work + n.relsFolder,
        work + n.propsFolder,
        work + n.wordFolder,
        work + n.wordRelsFolder,
        work + n.mediaFolder,
        work + n.themeFolder,
    };
    for (const auto& folder : folders) {
        if (!MakeFolder(NormalisePartPath(folder))) {
            LogInformation("nsDOCX::CDocxCreator::CreateTmpDir", kCreateTmpDirLogLine, "Create tmp directory error");
            return false;
        }
    }
    return true;
}

bool CDocxCreator::CreateParts() {
    const CPartNames& n = m_partNames;
    const std::string& work = n.workFolder;
    // Without a working folder every part path would start at the root.
    if (work.empty()) return false;
    const std::string word = work + n.wordFolder;
    // The package order: the main document first, then every fixed part.
    struct Part {
        std::function<bool(const std::string&)> create;
        std::string path;
    };
    // Each fixed creator is captured by value in a mutable lambda, so its Create may change its
    // own copy.
    auto fixed = [](auto writer) {
        return [writer](const std::string& path) mutable { return writer.Create(path); };
    };
    // The main document uses the member writer, which already holds the pages streamed before
    // close; the fixed parts use fresh creators.
    const Part parts[] = {
        {[this](const std::string& path) { return m_documentWriter.Create(path); }, word + n.documentPart},
        {fixed(CDocument_xml_relsFileCreator()), work + n.wordRelsFolder + n.documentRelsPart},
        {fixed(CContent_typesFileCreator()), work + "/" + n.contentTypesPart},
        {fixed(CRelsFileCreator()), work + n.packageRelsPart},
        {fixed(CAppFileCreator()), work + n.appPart},
        {fixed(CCoreFileCreator()), work + n.corePart},
        {fixed(CWebSettingFileCreator()), word + n.webSettingsPart},
        {fixed(CStylesFileCreator()), word + n.stylesPart},
        {fixed(CSettingsFileCreator()), word + n.settingsPart},
        {fixed(CThemeFileCreator()), word + n.themePart},
        {fixed(CFontTableFileCreator()), word + n.fontTablePart},
        // Declared in the content types and related from the main document,
        // so written too, as empty lists.
        {fixed(CFootnotesFileCreator()), word + n.footnotesPart},
        {fixed(CEndnotesFileCreator()), word + n.endnotesPart},
    };
    for (const auto& part : parts) {
        // The first part that fails is logged with its normalised path and ends the loop, so later
        // parts are not written and AssembleOnce makes no zip.
        if (!part.create(part.path)) {
            LogError("nsDOCX::CDocxCreator::CreateParts", __LINE__,
                     "Create part error: " + NormalisePartPath(part.path));
            return false;
        }
    }
    return true;
}

int32_t CDocxCreator::ZipPackage() {
    std::string output = NormalisePartPath(Utf16ToUtf8(m_outputPath));
    // Both paths are normalised before zipping; any non-zero code is logged with the output path
    // and returned unchanged.
    int32_t rc = ZipFolder(NormalisePartPath(m_partNames.workFolder), output);
    if (rc != 0)
        LogError("nsDOCX::CDocxCreator::ZipPackage", __LINE__,
                 "Zip package error " + std::to_string(rc) + ": " + output);
    return rc;
}

bool CDocxCreator::AssembleOnce() {
    // A second call returns the first result without writing again, e.g. a repeated CloseWriter
    // after a failed close still answers false.
    if (m_done) return m_assembled;
    m_done = true;
    // A failed open leaves no working folder and nothing to assemble.
    if (m_partNames.workFolder.empty()) return false;
    const CSharedDocument& shared = CSharedDocument::Instance();
    // A lost write anywhere in the document stops assembly before any part or zip is written, so
    // no output file appears.
    if (shared.WriteFailed()) {
        LogError("nsDOCX::CDocxCreator::AssembleOnce", __LINE__,
                 "Package not written, a part of it was lost: " + shared.writeError);
        return false;
    }
    // Because of &&, ZipPackage runs only when every part was written.
    m_assembled = CreateParts() && ZipPackage() == 0;
    return m_assembled;
}

}  // namespace nsDOCX
