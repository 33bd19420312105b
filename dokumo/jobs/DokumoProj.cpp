/*
 * Creates the job's four per-format settings objects, owned as children, and recreates them with
 * their defaults on each Init.
 */
#include "jobs/DokumoProj.h"

TDokumoProj::TDokumoProj(TFileFormat inFormat, TFileFormat outFormat, QObject* owner)
    : TPDFProj(inFormat, outFormat, owner) {
    InitFormatSettings();
}

void TDokumoProj::Init() {
    TPDFProj::Init();
    InitFormatSettings();
}

void TDokumoProj::InitFormatSettings() {
    // Deleting first stops a repeated Init from keeping the old objects alive; delete ignores the
    // null pointers present at construction.
    delete m_htmlSetting;
    delete m_excelSetting;
    delete m_epubSetting;
    delete m_imageSetting;
    m_htmlSetting = new TPDFToHtmlSetting(this);
    m_excelSetting = new TPDFToExcelSetting(this);
    m_epubSetting = new TPDFtoEPUBSetting(this);
    m_imageSetting = new TPDFToImageSetting(this);
}
