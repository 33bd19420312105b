#include "DocxWriteExtract.h"

#include <sys/stat.h>
#include <unistd.h>

#include "frame/log/RunningLog.h"
#include "frame/package/FileCreator.h"
#include "frame/package/Folders.h"

namespace nsDOCX {

namespace {
constexpr unsigned kOpenFileLogLine = 39;  // source line the log reports

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(NormalisePartPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

CDocxWriteExtract::CDocxWriteExtract() : m_partNames(CPartNames::Instance()) {}

int32_t CDocxWriteExtract::OpenFile(const std::u16string& outputPath) {
    if (outputPath.empty()) return -1;
    m_creator.SetOutputPath(outputPath);
    // A given working folder may hold other files (or be shared by several
    // documents): only a fresh folder inside it is ours to fill and remove.
    const std::string given = m_partNames.workFolder;
    if (given.empty()) {
        m_partNames.workFolder = MakeDefaultWorkFolder();
    } else {
        if (!IsFolder(given) && MakeFolder(NormalisePartPath(given))) m_madeGivenFolder = given;
        m_partNames.workFolder = MakeFreshFolderIn(given);
    }
    if (m_partNames.workFolder.empty()) {
        RemoveMadeGivenFolder();
        LogError("nsDOCX::CDocxWriteExtract::OpenFile", kOpenFileLogLine, "Create tmp directory error.");
        return -1;
    }
    m_creator.SetPartNames();
    m_creator.RegisterFixedRelationships();
    return m_creator.CreateTmpDir() ? 1 : 0;
}

bool CDocxWriteExtract::CloseFile() {
    // The working folder goes on every path out of here.
    struct FolderRemover {
        CDocxWriteExtract& writer;
        ~FolderRemover() {
            RemoveFolder(writer.m_partNames.workFolder);
            writer.RemoveMadeGivenFolder();
        }
    } remover{*this};
    return m_creator.AssembleOnce();
}

void CDocxWriteExtract::RemoveMadeGivenFolder() {
    // rmdir: a folder someone has put files into meanwhile stays.
    if (!m_madeGivenFolder.empty()) rmdir(NormalisePartPath(m_madeGivenFolder).c_str());
    m_madeGivenFolder.clear();
}

}  // namespace nsDOCX
