// A format of the job's input or output, with its engine pair.
#pragma once

#include "jobs/FileFormatTable.h"
#include "jobs/ProjObj.h"

class TFileItr : public TProjObj {
    Q_OBJECT
    Q_PROPERTY(JobEnums::TFileFormat Format READ Format WRITE SetFormat)
    Q_PROPERTY(QString ExtName READ ExtName)
    Q_PROPERTY(QString VersionName READ VersionName)
public:
    Q_INVOKABLE explicit TFileItr(QObject* owner = nullptr) : TProjObj(owner) {}

    TFileFormat Format() const { return m_format; }
    void SetFormat(TFileFormat format);
    // Looked up in the format table on every read (Office may come and go).
    QString ExtName() const { return ExtNameOf(m_format); }
    QString VersionName() const { return VersionNameOf(m_format); }

private:
    TFileFormat m_format = ffPdf;
};
