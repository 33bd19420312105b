/*
 * Locates the skin's files. Load picks the named skin folder, or the default one when it has no
 * style.qss, and applies its style sheet. Find, Icon, Pixmap and File then look in that folder
 * first and in the default one second.
 */
#include "ui/Skin.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "shell/AppInfo.h"

TSkinEngine& TSkinEngine::Instance() {
    static TSkinEngine engine;
    return engine;
}

bool TSkinEngine::Load(const QString& appDir, const QString& name) {
    const QString root = WithTrailingSeparator(appDir) + QStringLiteral("skin/");
    m_fallback = root + kDefaultSkin + u'/';
    m_folder = root + name + u'/';
    // A skin without style.qss falls back whole to the default skin, so both folders may then be
    // the same.
    if (!QFileInfo::exists(m_folder + QStringLiteral("style.qss"))) m_folder = m_fallback;
    QFile sheet(m_folder + QStringLiteral("style.qss"));
    if (!sheet.open(QIODevice::ReadOnly)) {
        // After a failure only the default folder is searched, because Find and File skip an empty
        // folder.
        m_folder.clear();
        return false;
    }
    // Pictures in the sheet are named relative to the skin folder.
    QString text = QString::fromUtf8(sheet.readAll());
    // @SKIN@ becomes the folder without its trailing "/", so "@SKIN@/x.png" keeps a single
    // separator.
    text.replace(QLatin1String("@SKIN@"), m_folder.left(m_folder.size() - 1));
    if (qApp) qApp->setStyleSheet(text);
    return true;
}

QString TSkinEngine::Find(const QString& element) const {
    for (const QString& folder : {m_folder, m_fallback}) {
        if (folder.isEmpty()) continue;
        // Within a folder .svg wins over .png, and the chosen skin wins over the default one.
        for (const char* ext : {".svg", ".png"}) {
            const QString path = folder + element + QLatin1String(ext);
            if (QFileInfo::exists(path)) return path;
        }
    }
    return QString();
}

QIcon TSkinEngine::Icon(const QString& element) const {
    const QString path = Find(element);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QPixmap TSkinEngine::Pixmap(const QString& element, const QSize& size, qreal devicePixelRatio) const {
    const QIcon icon = Icon(element);
    // An element found in neither folder gives a null pixmap.
    if (icon.isNull()) return QPixmap();
    return icon.pixmap(size, devicePixelRatio);
}

QString TSkinEngine::File(const QString& name) const {
    for (const QString& folder : {m_folder, m_fallback}) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + name)) return folder + name;
    }
    return QString();
}
