// The language list and the language lookup used by every window and message.
//
// UI thread only. `TLanguageMgr::Instance()` is the process-wide manager,
// created on first use; tests may create their own.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "lang/LanguageItem.h"

// Mask of the shipped language files below a program folder.
inline constexpr const char* kLanguageMask = "%s/*.dat";
inline constexpr const char* kLanguageFolder = "Languages";

// The valid language files found by the last scan.
class TLanguageList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TLanguageItem* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    // Index of the item whose Id equals `id` without letter case, or -1.
    int IndexOfId(const QString& id) const;
    void Add(std::unique_ptr<TLanguageItem> item) { m_items.push_back(std::move(item)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TLanguageItem>> m_items;
};

class TLanguageMgr {
public:
    static TLanguageMgr& Instance();

    // Reports a language file that could not be loaded (path, reason); the
    // file is skipped either way. Default: nothing.
    using ErrorReporter = std::function<void(const QString& path, const QString& reason)>;
    void SetErrorReporter(ErrorReporter reporter) { m_reportError = std::move(reporter); }

    // Empties the list, forgets the current item and retains every valid
    // file matching `mask` (a folder and a wildcard, e.g. ".../Languages/*.dat";
    // hidden files included). Returns the number retained.
    int Scan(const QString& mask);
    // Scans "<programFolder>/Languages/*.dat".
    int ScanProgramFolder(const QString& programFolder);

    // Makes the item whose Id equals `code` (letter case aside) current and
    // loads its document again. Without such an item the current index
    // becomes -1, the current item stays as it was, and the result is false.
    bool Select(const QString& code);

    // The text of `key` in the current language; `fallback` when there is no
    // current item or document, or no such key.
    QString Lookup(const QString& key, const QString& fallback = QString()) const;

    const TLanguageList& List() const { return m_list; }
    int CurrentIndex() const { return m_currentIndex; }
    // May be null (nothing selected since the last scan).
    TLanguageItem* Current() const { return m_current; }

private:
    TLanguageList m_list;
    int m_currentIndex = -1;
    TLanguageItem* m_current = nullptr;
    ErrorReporter m_reportError;
};

// Shorthand for TLanguageMgr::Instance().Lookup.
QString LangText(const QString& key, const QString& fallback = QString());
