/*
 * Keeps the offered output formats with a use count for each, saved as XML through TBaseProj. Open
 * loads the list file, or builds the six defaults and saves them. CountUse adds one use to the
 * selected item, and Arrange reorders the list by use and selects the first item. Close writes the
 * list back to the path Open recorded. SelectIndex is a plain index into the list, so Selected
 * checks its range before using it.
 */
#include "jobs/FormatDataFile.h"

#include <QFileInfo>

#include "lang/LanguageMgr.h"

QString TFormatItem::NameKey(TFFormat format) {
    switch (format) {
    case fWord: return QStringLiteral("sWord");
    case fExcel: return QStringLiteral("sExcel");
    case fPPT: return QStringLiteral("sPPT");
    case fImage: return QStringLiteral("sImage");
    case fHtml: return QStringLiteral("sHtml");
    case fEpub: return QStringLiteral("sEPUB");
    }
    // Values outside the six cases reach here and get an empty key.
    return {};
}

QString TFormatItem::Name() const {
    // The looked-up text goes into the mutable m_name, so a later save writes the name last shown
    // in the current language.
    m_name = LangText(NameKey(m_format));
    return m_name;
}

void TFormatItem::SetFormat(TFFormat value) {
    m_format = value;
    Changed();
}

void TFormatItem::SetIconSkinName(const QString& value) {
    m_iconSkinName = value;
    Changed();
}

void TFormatItem::SetConvertCount(int value) {
    m_convertCount = value;
    Changed();
}

TFileFormat OutputFormatOf(TFFormat format) {
    switch (format) {
    case fWord: return ffWord;
    case fExcel: return ffExcel;
    case fPPT: return ffPPT;
    case fImage: return ffImage;
    case fHtml: return ffHtml;
    case fEpub: return ffEpub;
    }
    // Values outside the six cases map to ffWord.
    return ffWord;
}

TFormatDataFile::TFormatDataFile(QObject* owner)
    : TBaseProj(owner), m_formatList(new TFormatDataList(this)) {}

void TFormatDataFile::SetSelectIndex(int value) {
    m_selectIndex = value;
    Changed();
}

void TFormatDataFile::BuildDefaultList() {
    struct DefaultEntry {
        TFFormat format;
        const char* icon;
    };
    static constexpr DefaultEntry kDefaults[] = {
        {fWord, "ImgWordGlyph"},   {fExcel, "ImgExcelGlyph"}, {fPPT, "ImgPPTGlyph"},
        {fImage, "ImgImageGlyph"}, {fHtml, "ImgHtmlGlyph"},   {fEpub, "ImgEpubGlyph"},
    };
    m_formatList->Clear();
    for (const DefaultEntry& entry : kDefaults) {
        auto* item = static_cast<TFormatItem*>(m_formatList->NewItem());
        item->SetFormat(entry.format);
        // Name is read after SetFormat because it is looked up from the item's format.
        item->SetName(item->Name());
        item->SetIconSkinName(QString::fromLatin1(entry.icon));
        item->SetConvertCount(0);
    }
    // Assigned directly, so the selection itself sends no change notification.
    m_selectIndex = 0;
}

void TFormatDataFile::Open(const QString& fileName) {
    m_listFile = fileName;
    // isFile is false for a missing path and also for a directory; both fall through to building
    // the defaults.
    if (QFileInfo(fileName).isFile()) {
        LoadFromFile(fileName);
        return;
    }
    BuildDefaultList();
    // m_listFile was set before this step, so it stays set even when the save fails.
    try {
        SaveToFile(fileName);
    } catch (const EDokumoError&) {
        // The list works without its file; Close tries to write it again.
    }
}

void TFormatDataFile::Arrange() {
    m_formatList->Sort([](const TProjObj* a, const TProjObj* b) {
        auto* x = static_cast<const TFormatItem*>(a);
        auto* y = static_cast<const TFormatItem*>(b);
        // Example: Word 3, Excel 5, PPT 3 sorts to Excel, Word, PPT; Word comes before PPT because
        // fWord (0) is below fPPT (2).
        if (x->ConvertCount() != y->ConvertCount()) return x->ConvertCount() > y->ConvertCount();
        return x->Format() < y->Format();
    });
    // This runs even on an empty list; Selected then returns null.
    SetSelectIndex(0);
}

void TFormatDataFile::CountUse() {
    // Does nothing when no item is selected.
    if (TFormatItem* item = Selected()) item->SetConvertCount(item->ConvertCount() + 1);
}

int TFormatDataFile::IndexOf(TFFormat format) const {
    // Scans backwards, so when a loaded file repeats a format the last match wins.
    for (int i = m_formatList->Count() - 1; i >= 0; --i)
        if (m_formatList->Item(i)->Format() == format) return i;
    return -1;
}

TFormatItem* TFormatDataFile::Selected() const {
    if (m_selectIndex < 0 || m_selectIndex >= m_formatList->Count()) return nullptr;
    return m_formatList->Item(m_selectIndex);
}

void TFormatDataFile::Close() {
    // Does nothing before Open; a write failure throws out of Close.
    if (!m_listFile.isEmpty()) SaveToFile(m_listFile);
}
