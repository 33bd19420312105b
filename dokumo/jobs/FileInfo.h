// One PDF file of a job: source, target, page selection, passwords, status.
#pragma once

#include <QStringList>

#include "jobs/JobTypes.h"
#include "jobs/ProjObj.h"

class TFileInfo : public TProjObj {
    Q_OBJECT
    // Passwords stay in memory only; job files keep their elements empty.
    Q_CLASSINFO("SecretProperties", "OwerPasswd,UserPassword")
    Q_PROPERTY(QString Source READ Source WRITE SetSource)
    Q_PROPERTY(QString OutFile READ OutFile WRITE SetOutFile)
    Q_PROPERTY(qint64 FileSize READ FileSize WRITE SetFileSize)
    Q_PROPERTY(int TotalPage READ TotalPage WRITE SetTotalPage)
    Q_PROPERTY(JobEnums::TFileFormat FileFormat READ FileFormat WRITE SetFileFormat)
    Q_PROPERTY(QString PageScore READ PageScore WRITE SetPageScore)
    Q_PROPERTY(JobEnums::TFileStatus FileStatus READ FileStatus WRITE SetFileStatus)
    Q_PROPERTY(bool UserPass READ UserPass WRITE SetUserPass)
    Q_PROPERTY(QString OwerPasswd READ OwerPasswd WRITE SetOwerPasswd)
    Q_PROPERTY(QString UserPassword READ UserPassword WRITE SetUserPassword)
    Q_PROPERTY(bool PasswdRight READ PasswdRight WRITE SetPasswdRight)
    Q_PROPERTY(double ConvertTime READ ConvertTime WRITE SetConvertTime)
    Q_PROPERTY(bool HasPasswd READ HasPasswd WRITE SetHasPasswd)
    Q_PROPERTY(bool OCRFileFlag READ OCRFileFlag WRITE SetOCRFileFlag)
public:
    Q_INVOKABLE explicit TFileInfo(QObject* owner = nullptr) : TProjObj(owner) {}

    const QString& Source() const { return m_source; }
    // Stores the path; only while OutFile is empty also sets OutFile (the
    // source with the Word extension) and FileSize (from the file system,
    // 0 when missing).
    void SetSource(const QString& value);
    const QString& OutFile() const { return m_outFile; }
    void SetOutFile(const QString& value);
    qint64 FileSize() const { return m_fileSize; }
    void SetFileSize(qint64 value);
    int TotalPage() const { return m_totalPage; }
    // -1 (open password needed) also clears PageList.
    void SetTotalPage(int value);
    TFileFormat FileFormat() const { return m_fileFormat; }
    void SetFileFormat(TFileFormat value);
    const QString& PageScore() const { return m_pageScore; }
    // A new selection rebuilds PageList and resets the file for a new run
    // (fsNew, no OutFile, ConvertTime 0); the current value changes nothing.
    void SetPageScore(const QString& value);
    TFileStatus FileStatus() const { return m_fileStatus; }
    void SetFileStatus(TFileStatus value);
    bool UserPass() const { return m_userPass; }
    void SetUserPass(bool value);
    const QString& OwerPasswd() const { return m_owerPasswd; }
    void SetOwerPasswd(const QString& value);
    const QString& UserPassword() const { return m_userPassword; }
    void SetUserPassword(const QString& value);
    bool PasswdRight() const { return m_passwdRight; }
    void SetPasswdRight(bool value);
    double ConvertTime() const { return m_convertTime; }
    void SetConvertTime(double value);
    bool HasPasswd() const { return m_hasPasswd; }
    void SetHasPasswd(bool value);
    bool OCRFileFlag() const { return m_ocrFileFlag; }
    void SetOCRFileFlag(bool value);

    // Selected page numbers as decimal text, in parse order; not persisted.
    const QStringList& PageList() const { return m_pageList; }
    // Fills PageList from a selection text: the "all pages" word (language
    // key "sAll", letter case aside) gives 1..TotalPage; otherwise numbers
    // and ranges joined by "," and "-" ("1-3,5" gives 1, 2, 3, 5). Any text
    // is accepted; a range is cut at TotalPage when that is known.
    void ParsePageScore(const QString& text);
    void RebuildPageList() { ParsePageScore(m_pageScore); }

    // False only for a file that needs an open password not yet given.
    bool CanOpen() const { return !m_userPass || m_passwdRight; }

private:
    QString m_source;
    QString m_outFile;
    qint64 m_fileSize = 0;
    int m_totalPage = 0;
    TFileFormat m_fileFormat = ffPdf;
    QString m_pageScore;
    TFileStatus m_fileStatus = fsNew;
    bool m_userPass = false;
    QString m_owerPasswd;
    QString m_userPassword;
    bool m_passwdRight = false;
    double m_convertTime = 0;
    bool m_hasPasswd = false;
    bool m_ocrFileFlag = false;
    QStringList m_pageList;
};

class TFileList : public TProjObjList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFileList(QObject* owner = nullptr)
        : TProjObjList(&TFileInfo::staticMetaObject, owner) {}
    TFileInfo* Item(int index) const { return static_cast<TFileInfo*>(At(index)); }
    TFileInfo* NewFile() { return static_cast<TFileInfo*>(NewItem()); }
};
