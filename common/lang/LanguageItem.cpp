/*
 * Loads one language file as XML, checks its root, then reads its identity attributes and its
 * Default font and help file. The parsed document is kept only while loaded; Lookup reads the
 * Strings section from it and falls back otherwise. The manager drops documents after scanning and
 * reloads one on selection, so identity values outlive the document.
 */
#include "lang/LanguageItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "lang/LocaleNames.h"
#include "lang/XmlDocument.h"

namespace {

const QString kRootName = QStringLiteral("LanguageResource");

// Decimal only; a missing attribute or a form such as "$409" gives 0.
int IntAttribute(const QDomElement& e, const QString& name) {
    bool ok = false;
    int v = e.attribute(name).trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

TLanguageItem::TLanguageItem(const QString& path)
    : m_path(path), m_folder(QFileInfo(path).absolutePath() + u'/') {}

bool TLanguageItem::Load(QString* error) {
    // Dropping first means a failed reload leaves Lookup returning fallbacks; identity values from
    // an earlier load are not cleared.
    DropDocument();
    m_rootOk = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    QDomDocument doc;
    if (!ParseXmlDocument(file.readAll(), doc, error)) return false;
    QDomElement root = doc.documentElement();
    if (root.tagName().compare(kRootName, Qt::CaseInsensitive) != 0) {
        if (error) *error = QStringLiteral("root element is not %1").arg(kRootName);
        return false;
    }
    m_rootOk = true;
    m_document = doc;
    m_loaded = true;
    ReadIdentity(root);
    ReadDefaults(root);
    return true;
}

void TLanguageItem::ReadIdentity(const QDomElement& root) {
    m_id = root.attribute(QStringLiteral("Id"));
    m_name = root.attribute(QStringLiteral("name"));
    m_localeName = root.attribute(QStringLiteral("LocaleName"));
    m_langId = IntAttribute(root, QStringLiteral("LangID"));
    m_codePage = IntAttribute(root, QStringLiteral("CodePage"));
    // A known LangID overrides the file's own LocaleName attribute, e.g. 1033 (0x0409) gives
    // "en-US"; an unknown one keeps the attribute.
    if (m_langId != 0) {
        const QString systemName = LocaleNameOfLangID(m_langId);
        if (!systemName.isEmpty()) m_localeName = systemName;
    }
}

void TLanguageItem::ReadDefaults(const QDomElement& root) {
    QDomElement defaults = root.firstChildElement(QStringLiteral("Default"));
    ApplyFontElement(defaults.firstChildElement(QStringLiteral("Font")), m_font);
    const QString help = defaults.firstChildElement(QStringLiteral("Help")).attribute(QStringLiteral("file"));
    // The help file is resolved against the language file's own folder; an absent Help element
    // leaves it empty.
    m_helpFile = help.isEmpty() ? QString() : m_folder + help;
}

QString TLanguageItem::Lookup(const QString& key, const QString& fallback) const {
    // An empty key is refused because firstChildElement with an empty name would return any first
    // child.
    if (!m_loaded || key.isEmpty()) return fallback;
    QDomElement text = m_document.documentElement()
                           .firstChildElement(QStringLiteral("Strings"))
                           .firstChildElement(key);
    return text.isNull() ? fallback : text.text();
}
