// The per-language customization, read through the utilities library.
#pragma once

#include <QString>
#include <QStringList>

class TCustomization {
public:
    // The customization language set, in its fixed order.
    static const QStringList& LanguageCodes();

    // Asks the utilities library to load `path`; on success reads the values
    // of the current language. On failure every value stays empty.
    bool Load(const QString& path);
    // Upper-cases `code`; when it is in the language set and differs from
    // the current language, reads every value again for it.
    void SelectLanguage(const QString& code);

    const QString& Language() const { return m_language; }
    bool Loaded() const { return m_loaded; }

    // A switch is on only when its text is exactly "1".
    bool EnableUpdate() const { return m_enableUpdate == QLatin1String("1"); }
    QString HomePage, ProductPage, SupportPage, ContactPage, HelpOnlinePage, VHSuite, WriteAReview,
        SocialConnection, C3;

    // One value of the current language; empty when the key is missing.
    QString Read(const QString& key) const;

private:
    void ReadValues();

    bool m_loaded = false;
    QString m_language = QStringLiteral("ENG");
    QString m_enableUpdate;
};
