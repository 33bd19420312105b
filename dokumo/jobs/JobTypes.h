// Enumerations of the job model, stored in XML and INI files by identifier.
#pragma once

#include <QObject>

namespace JobEnums {
Q_NAMESPACE

enum TFileFormat {
    ffWord = 0,
    ffRTF = 1,
    ffXml = 2,
    ffExcel = 3,
    ffPPT = 4,
    ffTiff = 5,
    ffPdf = 6,
    ffHtml = 7,
    ffTxt = 8,
    ffImage = 9,
    ffPWSRemove = 10,
    ffTest = 11,
    ffEpub = 12,
};
Q_ENUM_NS(TFileFormat)

enum TFileStatus {
    fsNew = 0,
    fsSkip = 1,
    fsCoverting = 2,
    fsFinish = 3,
    fsError = 4,
    fsNotExists = 5,
};
Q_ENUM_NS(TFileStatus)

// The six output formats the user is offered (the output format list).
enum TFFormat {
    fWord = 0,
    fExcel = 1,
    fPPT = 2,
    fImage = 3,
    fHtml = 4,
    fEpub = 5,
};
Q_ENUM_NS(TFFormat)

}  // namespace JobEnums

using JobEnums::TFFormat;
using JobEnums::TFileFormat;
using JobEnums::TFileStatus;
using enum JobEnums::TFileFormat;
using enum JobEnums::TFileStatus;
using enum JobEnums::TFFormat;

// Identifier <-> value ("ffPdf" <-> ffPdf). FileFormatFromName gives false
// for a text that names no TFileFormat (exact letter case, as stored).
QString FileFormatName(TFileFormat format);
bool FileFormatFromName(const QString& name, TFileFormat& format);
QString FileStatusName(TFileStatus status);
