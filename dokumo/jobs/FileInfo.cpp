/*
 * Implements the setters of one job file and the parser that turns its page selection into a page
 * list. Every setter calls Changed after storing its value. SetSource fills a default target and
 * the file size only while no target is set, and SetPageScore rebuilds the page list and clears
 * the run state so that a changed selection is converted afresh.
 */
#include "jobs/FileInfo.h"

#include <QFileInfo>

#include <algorithm>

#include "jobs/FileFormatTable.h"
#include "lang/LanguageMgr.h"

namespace {

// Upper bound of one range while the page count is unknown, so that a text
// such as "1-999999999" cannot exhaust memory.
constexpr int kMaxPagesWithoutCount = 100000;

int PageNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : -1;
}

// The extension of `path`'s file name replaced (or appended) by `ext`.
QString WithExtension(const QString& path, const QString& ext) {
    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    // Only '/' counts as a separator: "/a/b.pdf" with ".docx" gives "/a/b.docx", and "/a.d/b"
    // gives "/a.d/b.docx".
    return (dot > slash ? path.left(dot) : path) + ext;
}

}  // namespace

void TFileInfo::SetSource(const QString& value) {
    m_source = value;
    if (m_outFile.isEmpty()) {
        // ExtNameOf(ffWord) depends on the current Office detector, so the default extension is
        // ".docx" or ".doc".
        m_outFile = WithExtension(value, ExtNameOf(ffWord));
        const QFileInfo file(value);
        m_fileSize = file.isFile() ? file.size() : 0;
    }
    Changed();
}

void TFileInfo::SetOutFile(const QString& value) {
    m_outFile = value;
    Changed();
}

void TFileInfo::SetFileSize(qint64 value) {
    m_fileSize = value;
    Changed();
}

void TFileInfo::SetTotalPage(int value) {
    m_totalPage = value;
    if (value == -1) m_pageList.clear();
    Changed();
}

void TFileInfo::SetFileFormat(TFileFormat value) {
    m_fileFormat = value;
    Changed();
}

void TFileInfo::SetPageScore(const QString& value) {
    if (value == m_pageScore) return;
    m_pageScore = value;
    ParsePageScore(value);
    // Clearing OutFile lets a later SetSource or AssignTargets pick a new target.
    m_fileStatus = fsNew;
    m_outFile.clear();
    m_convertTime = 0;
    Changed();
}

void TFileInfo::SetFileStatus(TFileStatus value) {
    m_fileStatus = value;
    Changed();
}

void TFileInfo::SetUserPass(bool value) {
    m_userPass = value;
    Changed();
}

void TFileInfo::SetOwerPasswd(const QString& value) {
    m_owerPasswd = value;
    Changed();
}

void TFileInfo::SetUserPassword(const QString& value) {
    m_userPassword = value;
    Changed();
}

void TFileInfo::SetPasswdRight(bool value) {
    m_passwdRight = value;
    Changed();
}

void TFileInfo::SetConvertTime(double value) {
    m_convertTime = value;
    Changed();
}

void TFileInfo::SetHasPasswd(bool value) {
    m_hasPasswd = value;
    Changed();
}

void TFileInfo::SetOCRFileFlag(bool value) {
    m_ocrFileFlag = value;
    Changed();
}

void TFileInfo::ParsePageScore(const QString& text) {
    m_pageList.clear();
    if (text.trimmed().isEmpty()) return;  // no selection, not page -1
    if (text.compare(LangText(QStringLiteral("sAll")), Qt::CaseInsensitive) == 0) {
        // With TotalPage at 0 or -1, this loop leaves the list empty.
        for (int page = 1; page <= m_totalPage; ++page) m_pageList << QString::number(page);
        return;
    }
    const int rangeCeiling = m_totalPage > 0 ? m_totalPage : kMaxPagesWithoutCount;
    QChar previousSeparator;  // null: none yet
    int previousNumber = 0;
    // Emits the pages the previous separator opened. After ',' that is just the previous number;
    // after '-' it is the previous number up to number - 1, capped at rangeCeiling. Before the
    // first separator it emits nothing.
    auto addFromPrevious = [&](int number) {
        if (previousSeparator == u',') {
            m_pageList << QString::number(previousNumber);
        } else if (previousSeparator == u'-') {
            const int last = std::min(number - 1, rangeCeiling);
            for (int page = previousNumber; page <= last; ++page) m_pageList << QString::number(page);
        }
    };
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u',' && c != u'-') continue;
        const int number = PageNumber(text.mid(start, i - start));
        addFromPrevious(number);
        previousNumber = number;
        previousSeparator = c;
        start = i + 1;
    }
    const int finalNumber = PageNumber(text.mid(start));
    addFromPrevious(finalNumber);
    // The last number is always added, closing the final group. Tracing "1-3,5": '-' emits
    // nothing, ',' emits 1 and 2, and the end emits 3 for the comma and then 5, giving 1, 2, 3, 5.
    m_pageList << QString::number(finalNumber);
}
