/*
 * Scans a folder for language files, keeps the valid ones in a list with their documents dropped,
 * and lets one be selected by Id, which reloads its document for lookups. The process-wide
 * instance is a function-local static; LangText forwards to its Lookup.
 */
#include "lang/LanguageMgr.h"

#include <QDir>
#include <QFileInfo>

// Linear scan, so with duplicate Ids the first in scan order (names sorted without letter case)
// wins.
int TLanguageList::IndexOfId(const QString& id) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Id().compare(id, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

TLanguageMgr& TLanguageMgr::Instance() {
    static TLanguageMgr manager;
    return manager;
}

int TLanguageMgr::Scan(const QString& mask) {
    // The current pointer is reset together with the list because clearing destroys the item it
    // points to.
    m_list.Clear();
    m_current = nullptr;
    m_currentIndex = -1;
    const int slash = mask.lastIndexOf(u'/');
    // A mask without '/' is searched in the current directory.
    const QString folder = slash < 0 ? QStringLiteral(".") : mask.left(slash);
    const QString pattern = slash < 0 ? mask : mask.mid(slash + 1);
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(
        {pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        auto item = std::make_unique<TLanguageItem>(file.absoluteFilePath());
        QString error;
        if (!item->Load(&error)) {
            if (m_reportError) m_reportError(file.absoluteFilePath(), error);
            continue;
        }
        // Files that parse but have no name are skipped without a report.
        if (!item->IsValid()) continue;
        // Only identity stays in memory; Select reloads the document when the item is chosen.
        item->DropDocument();
        m_list.Add(std::move(item));
    }
    return m_list.Count();
}

int TLanguageMgr::ScanProgramFolder(const QString& programFolder) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    return Scan(QString::fromLatin1(kLanguageMask).replace(QLatin1String("%s"), folder + QLatin1String(kLanguageFolder)));
}

bool TLanguageMgr::Select(const QString& code) {
    const int index = m_list.IndexOfId(code);
    // The index is stored before the check, so an unknown code leaves it at -1.
    m_currentIndex = index;
    if (index < 0) return false;
    TLanguageItem* item = m_list.Item(index);
    QString error;
    const bool loaded = item->Load(&error);
    if (!loaded && m_reportError) m_reportError(item->Path(), error);
    // The previous document is dropped unless the same item is reselected; the item becomes
    // current even if its load failed, and lookups then return fallbacks.
    if (m_current && m_current != item) m_current->DropDocument();
    m_current = item;
    return loaded && item->IsValid();
}

QString TLanguageMgr::Lookup(const QString& key, const QString& fallback) const {
    if (!m_current) return fallback;
    return m_current->Lookup(key, fallback);
}

QString LangText(const QString& key, const QString& fallback) {
    return TLanguageMgr::Instance().Lookup(key, fallback);
}
