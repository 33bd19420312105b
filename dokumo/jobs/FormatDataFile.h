// The output format list ("FormatDates.xml"): the six offered output formats
// with how often each was used.
#pragma once

#include "jobs/JobTypes.h"
#include "jobs/ProjObj.h"

class TFormatItem : public TProjObj {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(JobEnums::TFFormat Format READ Format WRITE SetFormat)
    Q_PROPERTY(QString IconSkinName READ IconSkinName WRITE SetIconSkinName)
    Q_PROPERTY(int ConvertCount READ ConvertCount WRITE SetConvertCount)
public:
    Q_INVOKABLE explicit TFormatItem(QObject* owner = nullptr) : TProjObj(owner) {}

    // The interface text of the format's key ("sWord" ...) in the current
    // language; reading stores it, so the file keeps the last shown name.
    QString Name() const;
    void SetName(const QString& value) { m_name = value; }
    TFFormat Format() const { return m_format; }
    void SetFormat(TFFormat value);
    const QString& IconSkinName() const { return m_iconSkinName; }
    void SetIconSkinName(const QString& value);
    int ConvertCount() const { return m_convertCount; }
    void SetConvertCount(int value);

    // The language key of a format's name.
    static QString NameKey(TFFormat format);

private:
    mutable QString m_name;
    TFFormat m_format = fWord;
    QString m_iconSkinName;
    int m_convertCount = 0;
};

class TFormatDataList : public TProjObjList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFormatDataList(QObject* owner = nullptr)
        : TProjObjList(&TFormatItem::staticMetaObject, owner) {}
    TFormatItem* Item(int index) const { return static_cast<TFormatItem*>(At(index)); }
};

class TFormatDataFile : public TBaseProj {
    Q_OBJECT
    Q_PROPERTY(TFormatDataList* FormatList READ FormatList)
    Q_PROPERTY(int SelectIndex READ SelectIndex WRITE SetSelectIndex)
public:
    explicit TFormatDataFile(QObject* owner = nullptr);

    TFormatDataList* FormatList() const { return m_formatList; }
    int SelectIndex() const { return m_selectIndex; }
    void SetSelectIndex(int value);

    // Loads `fileName` when it exists; otherwise builds the default list and
    // saves it there at once (a failed save is retried by Close). Raises
    // EDokumoError naming the file when it cannot be parsed or names an
    // unknown format; the file is then left as it is.
    void Open(const QString& fileName);
    // Sorts by ConvertCount, highest first, equal counts by Format; selects
    // the first item.
    void Arrange();
    // Adds one use to the selected item.
    void CountUse();
    void Select(int index) { SetSelectIndex(index); }
    // Index of the last item of `format`, or -1.
    int IndexOf(TFFormat format) const;
    // The selected item, or null when SelectIndex is out of range.
    TFormatItem* Selected() const;
    // Saves the list to the file it was opened from (EDokumoError "Unable to
    // write to %s" on failure).
    void Close();

    void BuildDefaultList();

private:
    TFormatDataList* m_formatList;  // owned (child)
    int m_selectIndex = 0;
    QString m_listFile;
};

// The output format of a list entry.
TFileFormat OutputFormatOf(TFFormat format);
