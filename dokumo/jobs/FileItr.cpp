/*
 * Holds one job format, notifying owners only on a real change; each TSetting owns an input and an
 * output one.
 */
#include "jobs/FileItr.h"

#include "jobs/Setting.h"

void TFileItr::SetFormat(TFileFormat format) {
    if (format == m_format) return;
    m_format = format;
    Changed();
}

TSetting::TSetting(QObject* owner)
    : TProjObj(owner), m_inFormat(new TFileItr(this)), m_outFormat(new TFileItr(this)) {}
