/*
 * Wraps one package in CDocxCreator. OpenFile picks a working folder and lays out names,
 * relationships and folders; CloseFile assembles the package and then removes the folder.
 */
#include "DocxWriteExtract.h"

#include "frame/log/RunningLog.h"
#include "frame/package/Folders.h"

namespace nsDOCX {

namespace {
constexpr unsigned kOpenFileLogLine = 39;  // source line the log reports
}  // namespace

CDocxWriteExtract::CDocxWriteExtract() : m_partNames(CPartNames::Instance()) {}

int32_t CDocxWriteExtract::OpenFile(const std::u16string& outputPath) {
    if (outputPath.empty()) return -1;
    m_creator.SetOutputPath(outputPath);
    // A folder set earlier through the work-folder parameter is kept; only an empty one is
    // replaced by a default.
    if (m_partNames.workFolder.empty()) {
        m_partNames.workFolder = MakeDefaultWorkFolder();
        if (m_partNames.workFolder.empty()) {
            LogError("nsDOCX::CDocxWriteExtract::OpenFile", kOpenFileLogLine, "Create tmp directory error.");
            return -1;
        }
    }
    m_creator.SetPartNames();
    m_creator.RegisterFixedRelationships();
    return m_creator.CreateTmpDir() ? 1 : 0;
}

bool CDocxWriteExtract::CloseFile() {
    // The working folder goes on every path out of here.
    struct FolderRemover {
        const std::string& folder;
        ~FolderRemover() { RemoveFolder(folder); }
    } remover{m_partNames.workFolder};
    // The remover's destructor runs after AssembleOnce returns, so the folder is zipped before it
    // is removed.
    return m_creator.AssembleOnce();
}

}  // namespace nsDOCX
