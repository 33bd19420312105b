// The utilities library (libVHUtilities.so) as the error notice uses it:
// loaded once from the program folder, its exports looked up at each use.
// A missing library or export makes the call do nothing.
#pragma once

#include <QString>

class TUtilitiesLibrary {
public:
    // Loads the library from `programFolder`; IsLoaded() tells whether it
    // was found.
    explicit TUtilitiesLibrary(const QString& programFolder);
    ~TUtilitiesLibrary();
    TUtilitiesLibrary(const TUtilitiesLibrary&) = delete;
    TUtilitiesLibrary& operator=(const TUtilitiesLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }

    // A stored agent value as plain text, trimmed; empty without the
    // library or its "DecryptString".
    QString DecryptString(const QString& stored) const;
    // Opens `url` through "VHOpenURLW"; false when the call was skipped.
    bool OpenUrl(const QString& url) const;

private:
    void* Export(const char* name) const;

    void* m_handle = nullptr;
};

// Output buffer of "DecryptString", in bytes.
inline constexpr int kDecryptBuffer = 10240;
