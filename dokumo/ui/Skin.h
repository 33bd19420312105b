// The skin engine: a skin is a folder "skin/<name>/" holding a Qt style
// sheet ("style.qss") and pictures named after their skin elements
// ("btnPDFIcon.svg" ...). Anything a skin lacks comes from the default skin
// "English"; without either the windows keep Qt's own look.
//
// UI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class TSkinEngine {
public:
    static TSkinEngine& Instance();

    inline static const QString kDefaultSkin = QStringLiteral("English");

    // Loads "<appDir>skin/<name>/" (falling back to the default skin) and
    // applies its style sheet to the application. False when neither
    // folder holds a style sheet.
    bool Load(const QString& appDir, const QString& name);
    // The folder in use, with a trailing "/"; empty before Load.
    const QString& Folder() const { return m_folder; }
    const QString& FallbackFolder() const { return m_fallback; }

    // The picture of a skin element; a null icon when no skin has it.
    QIcon Icon(const QString& element) const;
    QPixmap Pixmap(const QString& element, const QSize& size, qreal devicePixelRatio = 1.0) const;
    // The file of a skin element ("Guide.png" ...), or empty.
    QString File(const QString& name) const;

private:
    QString Find(const QString& element) const;

    QString m_folder;
    QString m_fallback;
};
