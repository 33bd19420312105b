/*
 * Holds the table of engine format entries and picks the entry each TFileFormat uses. For Word,
 * Excel and PowerPoint the pick asks the process-wide Office detector on every call, so replacing
 * it through SetOfficeDetector changes later results. The detector is created lazily as
 * TNoOfficeDetector and guarded by one mutex.
 */
#include "jobs/FileFormatTable.h"

#include <mutex>

// Each entry's Index equals its position, which is the value FileAttrIndexOf returns.
const TFileAttr kFileAttrs[kFileAttrCount] = {
    {0, ".doc", "word2002"},          {1, ".doc", "word2003"},          {2, ".docx", "word2007"},
    {3, ".docx", "word2010"},         {4, ".ppt", "ppt2002"},           {5, ".ppt", "ppt2003"},
    {6, ".pptx", "ppt2007Com_False"}, {7, ".pptx", "ppt2010Com_False"}, {8, ".txt", "txt1.0"},
    {9, ".html", "html4.0"},          {10, ".pdf", "1.7"},              {11, ".doc", "rtf1.7"},
    {12, ".pdf", "page1.7"},          {13, ".xls", "excel2002"},        {14, ".xls", "excel2003"},
    {15, ".xlsx", "excel2007"},       {16, ".xlsx", "excel2010"},       {17, ".xml", "xml1.0"},
    {18, ".pdf", "V1.0.0.0"},         {19, ".epub", "epub4.0"},         {20, ".pptx", "pptx"},
    {21, ".img", "img1.0"},
};

namespace {

std::mutex g_detectorLock;
std::shared_ptr<const IOfficeDetector> g_detector;

std::shared_ptr<const IOfficeDetector> CurrentDetector() {
    std::lock_guard<std::mutex> g(g_detectorLock);
    // Covers both the first use and a reset through SetOfficeDetector(nullptr).
    if (!g_detector) g_detector = std::make_shared<TNoOfficeDetector>();
    // Returning a copy of the pointer keeps the detector alive for the caller's lookup even if it
    // is replaced concurrently.
    return g_detector;
}

// Only the 2003 version of `app` is installed: the old binary format is the
// one its user can open.
bool OnlyOffice2003(OfficeApp app) {
    auto detector = CurrentDetector();
    return detector->IsInstalled(app, OfficeVersion::V2003) &&
           !detector->IsInstalled(app, OfficeVersion::V2002) &&
           !detector->IsInstalled(app, OfficeVersion::V2007) &&
           !detector->IsInstalled(app, OfficeVersion::V2010);
}

}  // namespace

void SetOfficeDetector(std::shared_ptr<const IOfficeDetector> detector) {
    std::lock_guard<std::mutex> g(g_detectorLock);
    g_detector = std::move(detector);
}

const IOfficeDetector& OfficeDetector() {
    return *CurrentDetector();
}

int FileAttrIndexOf(TFileFormat format) {
    switch (format) {
    // With the default detector nothing is installed, so Word gets entry 2 (".docx", "word2007");
    // only a lone 2003 install gives entry 1 (".doc").
    case ffWord: return OnlyOffice2003(OfficeApp::Word) ? 1 : 2;
    case ffRTF: return 11;
    case ffXml: return 17;
    case ffExcel: return OnlyOffice2003(OfficeApp::Excel) ? 14 : 15;
    // PowerPoint's newer choice is entry 20 ("pptx"), not the 2007 or 2010 entries.
    case ffPPT: return OnlyOffice2003(OfficeApp::PowerPoint) ? 5 : 20;
    case ffTiff: return -1;
    case ffPdf: return 10;
    case ffHtml: return 9;
    case ffTxt: return 8;
    case ffImage: return 21;
    case ffPWSRemove: return 12;
    case ffTest: return 18;
    case ffEpub: return 19;
    }
    return -1;  // a value outside the enumeration (read from a broken setting)
}

QString ExtNameOf(TFileFormat format) {
    const int index = FileAttrIndexOf(format);
    return index < 0 ? QString() : QString::fromLatin1(kFileAttrs[index].ExtName);
}

QString VersionNameOf(TFileFormat format) {
    const int index = FileAttrIndexOf(format);
    return index < 0 ? QString() : QString::fromLatin1(kFileAttrs[index].VersionName);
}
