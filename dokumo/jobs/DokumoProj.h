// Dokumo's job: a TPDFProj with the four per-format settings.
#pragma once

#include "jobs/FormatSettings.h"
#include "jobs/PDFProj.h"

class TDokumoProj : public TPDFProj {
    Q_OBJECT
public:
    explicit TDokumoProj(TFileFormat inFormat = ffPdf, TFileFormat outFormat = ffWord, QObject* owner = nullptr);

    TPDFToHtmlSetting* HtmlSetting() const { return m_htmlSetting; }
    TPDFToExcelSetting* ExcelSetting() const { return m_excelSetting; }
    TPDFtoEPUBSetting* EpubSetting() const { return m_epubSetting; }
    TPDFToImageSetting* ImageSetting() const { return m_imageSetting; }

    // The inherited Init, then the four settings anew with their defaults.
    void Init() override;

private:
    void InitFormatSettings();

    TPDFToHtmlSetting* m_htmlSetting = nullptr;    // owned (child)
    TPDFToExcelSetting* m_excelSetting = nullptr;  // owned (child)
    TPDFtoEPUBSetting* m_epubSetting = nullptr;    // owned (child)
    TPDFToImageSetting* m_imageSetting = nullptr;  // owned (child)
};
