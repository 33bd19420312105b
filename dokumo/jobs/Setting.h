// The job's input and output format; base of the per-format settings.
#pragma once

#include "jobs/FileItr.h"
#include "jobs/ProjObj.h"

class TSetting : public TProjObj {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSetting(QObject* owner = nullptr);

    TFileItr* InFormat() const { return m_inFormat; }
    TFileItr* OutFormat() const { return m_outFormat; }

private:
    TFileItr* m_inFormat;   // owned (child)
    TFileItr* m_outFormat;  // owned (child)
};
