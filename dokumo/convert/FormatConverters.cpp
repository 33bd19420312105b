/*
 * Supplies one driver subclass per output format. The driver calls each ApplySettings after both
 * engine documents of a file are open; it reads the job's current format settings and hands them
 * to the engine with SetParam, where a failure raises EConvertError. RemoveOutput clears a partial
 * target after a stop, moving it to the trash or deleting it. Strings passed to the engine by
 * pointer live in members, so their buffers stay valid after ApplySettings returns, until the next
 * file replaces them. CreateConverter picks the subclass from the job's output format.
 */
#include "convert/FormatConverters.h"

#include <QFileInfo>

#include "convert/Trash.h"
#include "jobs/DokumoProj.h"
#include "lang/LanguageMgr.h"

namespace {

// qobject_cast yields null for a job that is not a TDokumoProj. The converters dereference the
// result, so they need a TDokumoProj job, and CreateConverter only builds them from one.
TDokumoProj* DokumoJob(TPDFProj* job) {
    return qobject_cast<TDokumoProj*>(job);
}

intptr_t Flag(bool value) {
    return value ? 1 : 0;
}

// Only a regular file is moved. A missing path or a folder is left alone, so a stop before the
// target exists moves nothing.
void MoveFileToTrash(const QString& path) {
    if (QFileInfo(path).isFile()) MoveToTrash(path);
}

}  // namespace

// Only the high byte decides whether this is a system colour, and then only the low byte picks the
// value. For example, 0x00336699 gives 0x336699 and 0xFF000005 gives 0xFFFFFF. 0x80000005 is not a
// system colour and gives 0x000005. An unknown index gives black.
int ColorToRGB(int color) {
    const uint32_t value = static_cast<uint32_t>(color);
    if ((value & 0xFF000000u) != 0xFF000000u) return static_cast<int>(value & 0xFFFFFFu);
    // The usual values of the system colours a setting can name.
    switch (value & 0xFFu) {
        case 5:   // window background
        case 14:  // highlight text
            return 0xFFFFFF;
        case 8:  // window text
        case 7:  // menu text
        case 18: // button text
            return 0x000000;
        case 15:  // button face
            return 0xF0F0F0;
        case 13:  // highlight
            return 0xD77800;
        case 17:  // grey text
            return 0x6D6D6D;
        default:
            return 0x000000;
    }
}

// ---- Word ----

void TDokwordConvert::ApplySettings(TFileInfo& file) {
    // Kept in a member because the engine receives a pointer into this string.
    m_target = file.OutFile().toStdU16String();
    TDocumentPage page;
    // The page count here is the size of the file's page list, not TotalPage as the image
    // converter uses.
    page.pageCount = static_cast<int32_t>(file.PageList().size());
    page.path = m_target.c_str();
    SetParam(OutDoc(), kParamDocumentPage, reinterpret_cast<intptr_t>(&page));
    // Read when this file's settings are applied, so a change during a run takes effect from the
    // next file.
    SetParam(OutDoc(), kParamWordParagraphs, m_flowParagraphs ? 1 : 0);
}

void TDokwordConvert::RemoveOutput(const QString& path) {
    MoveFileToTrash(path);
}

// ---- Excel ----

void TPDFToExcelConvert::ApplySettings(TFileInfo& file) {
    const TPDFToExcelSetting* setting = DokumoJob(Job())->ExcelSetting();
    SetParam(OutDoc(), kParamExcelOnlyContent, Flag(setting->OnlyRetainContent()));
    // With EachPageToSingle, the sheet value is 0 and Mode goes to both documents. Otherwise the
    // sheet value is 1 and both documents get mode 0, whatever Mode holds.
    if (setting->EachPageToSingle()) {
        SetParam(OutDoc(), kParamExcelSheets, 0);
        SetParam(InDoc(), kParamExcelMode, Flag(setting->Mode()));
        SetParam(OutDoc(), kParamExcelMode, Flag(setting->Mode()));
    } else {
        SetParam(OutDoc(), kParamExcelSheets, 1);
        SetParam(InDoc(), kParamExcelMode, 0);
        SetParam(OutDoc(), kParamExcelMode, 0);
    }
    m_target = file.OutFile().toStdU16String();
    TDocumentPage page;
    page.pageCount = static_cast<int32_t>(file.PageList().size());
    page.path = m_target.c_str();
    SetParam(OutDoc(), kParamDocumentPage, reinterpret_cast<intptr_t>(&page));
}

// Only this format overrides StartFailed; for the others a failed Start shows no message.
void TPDFToExcelConvert::StartFailed() {
    ShowMessage(LangText(QStringLiteral("sFileAdpaderFaild"),
                         QStringLiteral("No converter for this output format was found.")),
                TMessageButtons::Ok, TMessageIcon::Error);
}

void TPDFToExcelConvert::RemoveOutput(const QString& path) {
    // The partial target is deleted through DeleteFileQuietly rather than moved to the trash as
    // for Word, PowerPoint, text and EPUB.
    DeleteFileQuietly(path);
}

// ---- PowerPoint ----

void TPDFToPPTConvert::ApplySettings(TFileInfo&) {
    // Sets the same fixed value on both documents; no job setting or file detail is read.
    SetParam(InDoc(), kParamPowerPoint, 0);
    SetParam(OutDoc(), kParamPowerPoint, 0);
}

void TPDFToPPTConvert::RemoveOutput(const QString& path) {
    MoveFileToTrash(path);
}

// ---- HTML ----

void TPDFToHtmlConvert::ApplySettings(TFileInfo&) {
    const TPDFToHtmlSetting* setting = DokumoJob(Job())->HtmlSetting();
    // Unlike EPUB, these values are not run through ColorToRGB.
    SetParam(OutDoc(), kParamHtmlImageRatio, static_cast<intptr_t>(setting->ImageRatio()));
    SetParam(OutDoc(), kParamHyperLink, Flag(setting->HyperLink()));
    SetParam(OutDoc(), kParamGenImage, Flag(setting->GenImage()));
    SetParam(OutDoc(), kParamBackground, setting->BackGround());  // as stored
}

void TPDFToHtmlConvert::RemoveOutput(const QString& path) {
    // The page folder of "index.html".
    if (!path.isEmpty()) MoveToTrash(QFileInfo(path).absolutePath());
}

// ---- Text ----

void TPDFToTxtConvert::RemoveOutput(const QString& path) {
    MoveFileToTrash(path);
}

// ---- Image ----

void TPDFToImageConvert::ApplySettings(TFileInfo& file) {
    const TPDFToImageSetting* setting = DokumoJob(Job())->ImageSetting();
    // 0 when each page is its own image, else 1. Both documents get the same value.
    const intptr_t mode = setting->EachPageAsAnImage() ? 0 : 1;
    SetParam(InDoc(), kParamEachPageImage, mode);
    SetParam(OutDoc(), kParamEachPageImage, mode);
    SetParam(OutDoc(), kParamImageType, setting->ImageType());
    // The engine names its pictures after the source; the folder is OutFile.
    m_name = QFileInfo(file.Source()).completeBaseName().toStdU16String();
    // The engine gets TotalPage and a base name rather than a full path; for "/in/report.v2.pdf"
    // that name is "report.v2".
    TDocumentPage page;
    page.pageCount = file.TotalPage();
    page.path = m_name.c_str();
    SetParam(OutDoc(), kParamDocumentPage, reinterpret_cast<intptr_t>(&page));
}

void TPDFToImageConvert::RemoveOutput(const QString& path) {
    // Moved with no isFile test, so a folder target goes to the trash as well.
    MoveToTrash(path);
}

// ---- EPUB ----

void TPdfToEPUBConvert::ApplySettings(TFileInfo&) {
    const TPDFtoEPUBSetting* setting = DokumoJob(Job())->EpubSetting();
    const intptr_t both = Flag(setting->BothTextAndImage());
    SetParam(InDoc(), kParamEpubTextAndImage, both);
    SetParam(OutDoc(), kParamEpubTextAndImage, both);
    SetParam(OutDoc(), kParamGenImage, Flag(setting->GenImage()));
    SetParam(OutDoc(), kParamTextColor, ColorToRGB(setting->TextColor()));
    // When text and image are both set, the colour flag is forced to 0 and the background to
    // 0xFFFFFF, so the custom colours are ignored.
    const bool plain = setting->BothTextAndImage();
    SetParam(OutDoc(), kParamTextColorFlag, plain ? 0 : Flag(setting->TextColorIsCustom()));
    SetParam(OutDoc(), kParamHyperLink, Flag(setting->GenLink()));
    SetParam(OutDoc(), kParamBackground, plain ? 0xFFFFFF : ColorToRGB(setting->BackColor()));
    // Without a cover the engine still gets a pointer, to an empty string.
    m_imagePath = setting->BookCover() ? setting->ImagePath().toStdU16String() : std::u16string();
    SetParam(OutDoc(), kParamBookCover, reinterpret_cast<intptr_t>(m_imagePath.c_str()));
    // One TPdfDocInfo goes first to the input document and then to the output document.
    TPdfDocInfo info;
    SetParam(InDoc(), kParamDocInfo, reinterpret_cast<intptr_t>(&info));
    SetParam(OutDoc(), kParamDocInfoOut, reinterpret_cast<intptr_t>(&info));
}

void TPdfToEPUBConvert::RemoveOutput(const QString& path) {
    MoveFileToTrash(path);
}

// ---- by format ----

TConvertOwner CreateConverter(TDokumoProj* job) {
    // An unknown format returns an empty owner, which the caller can test with operator bool. Each
    // new driver starts with the one reference the owner releases.
    switch (job->Setting()->OutFormat()->Format()) {
        case ffWord:
            return TConvertOwner(new TDokwordConvert(job));
        case ffExcel:
            return TConvertOwner(new TPDFToExcelConvert(job));
        case ffPPT:
            return TConvertOwner(new TPDFToPPTConvert(job));
        case ffHtml:
            return TConvertOwner(new TPDFToHtmlConvert(job));
        case ffTxt:
            return TConvertOwner(new TPDFToTxtConvert(job));
        case ffImage:
            return TConvertOwner(new TPDFToImageConvert(job));
        case ffEpub:
            return TConvertOwner(new TPdfToEPUBConvert(job));
        default:
            return TConvertOwner();
    }
}
