// The shipped language files against the English one: well-formed XML with
// the language's identity and default font, every message key of English
// with a text and the same placeholders in the same order, every window
// element and property of English, and each file loading through the
// language manager with the texts it holds.
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

#include "lang/LanguageFont.h"
#include "lang/LanguageMgr.h"

namespace {

// Language files are read from the source tree, so the test checks the files as stored there.
const QString kFolder = QStringLiteral(DOKUMO_SOURCE_DIR "/languages/");

// An empty Error means Document holds the parsed file. Otherwise Error says why opening or parsing
// failed.
struct TParsed {
    QDomDocument Document;
    QString Error;
};

TParsed Parse(const QString& path) {
    TParsed parsed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        parsed.Error = file.errorString();
        return parsed;
    }
    QString message;
    int line = 0, column = 0;
    if (!parsed.Document.setContent(file.readAll(), &message, &line, &column))
        parsed.Error = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
    return parsed;
}

// Key -> text of the `Strings` element, in file order.
QList<QPair<QString, QString>> Strings(const QDomDocument& document) {
    QList<QPair<QString, QString>> strings;
    const QDomElement parent = document.documentElement().firstChildElement(QStringLiteral("Strings"));
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        strings.append({e.tagName(), e.text()});
    return strings;
}

// Every property a window element sets: "window/component@property" ->
// value (a string list as its lines joined by "\n").
QMap<QString, QString> FormProperties(const QDomDocument& document) {
    QMap<QString, QString> properties;
    // walk is a std::function so the lambda can call itself through the captured reference. Each
    // attribute except "name" becomes a property under the element path. For example, child
    // "Button" of window "Main" with Caption="OK" gives "Main/Button@Caption" -> "OK".
    const std::function<void(const QDomElement&, const QString&)> walk = [&](const QDomElement& e, const QString& path) {
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            if (a.name() != QLatin1String("name")) properties.insert(path + u'@' + a.name(), a.value());
        }
        for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            // A child whose tag ends in ".Strings" becomes one property holding its trimmed text,
            // and its own children are not walked.
            if (child.tagName().endsWith(QLatin1String(".Strings")))
                properties.insert(path + u'@' + child.tagName(), child.text().trimmed());
            else
                walk(child, path + u'/' + child.tagName());
        }
    };
    const QDomElement forms = document.documentElement().firstChildElement(QStringLiteral("Forms"));
    for (QDomElement window = forms.firstChildElement(); !window.isNull(); window = window.nextSiblingElement())
        walk(window, window.tagName());
    return properties;
}

// The placeholders a text is formatted with, in order: %s, %d, %1 ...
QStringList Placeholders(const QString& text) {
    // Matches %s, %d or % followed by digits. For example, "Copy %1 of %2: %s" gives %1, %2, %s,
    // while %f is not counted.
    static const QRegularExpression placeholder(QStringLiteral("%(?:[sd]|[0-9]+)"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
    return found;
}

QStringList Codes() {
    QStringList codes;
    // Each *.dat file is one language, and its code is the file name without ".dat": "DEU.dat"
    // gives "DEU".
    for (const QString& file : QDir(kFolder).entryList({QStringLiteral("*.dat")})) codes << file.chopped(4);
    return codes;
}

}  // namespace

class LanguageFilesTest : public QObject {
    Q_OBJECT

private:
    // English is parsed once in initTestCase and shared by every data row.
    TParsed m_english;

private slots:
    void initTestCase() {
        m_english = Parse(kFolder + QStringLiteral("ENG.dat"));
        QVERIFY2(m_english.Error.isEmpty(), qPrintable(m_english.Error));
        // The lower bounds keep a nearly empty English file from letting every translation pass.
        QVERIFY(Strings(m_english.Document).size() > 50);
        QVERIFY(FormProperties(m_english.Document).size() > 50);
        // The interface languages of the product, all shipped.
        for (const char* code : {"ENG", "DEU", "JPN", "PTG", "ESP", "ESM", "FRA", "CHT", "ZHH", "ITA", "CHS"})
            QVERIFY2(Codes().contains(QLatin1String(code)), code);
    }

    void matchesEnglish_data() {
        QTest::addColumn<QString>("code");
        // There is one row per .dat file, English included, so English is also compared with
        // itself.
        for (const QString& code : Codes()) QTest::newRow(qPrintable(code)) << code;
    }

    void matchesEnglish() {
        QFETCH(QString, code);
        const TParsed parsed = Parse(kFolder + code + QStringLiteral(".dat"));
        QVERIFY2(parsed.Error.isEmpty(), qPrintable(parsed.Error));
        const QDomElement root = parsed.Document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("LanguageResource"));
        // The Id must equal the code taken from the file name.
        QCOMPARE(root.attribute(QStringLiteral("Id")), code);
        QVERIFY(!root.attribute(QStringLiteral("name")).isEmpty());
        QVERIFY(root.attribute(QStringLiteral("LangID")).toInt() > 0);
        QVERIFY(root.attribute(QStringLiteral("CodePage")).toInt() > 0);
        const QDomElement font = root.firstChildElement(QStringLiteral("Default")).firstChildElement(QStringLiteral("Font"));
        QVERIFY(!font.attribute(QStringLiteral("Name")).isEmpty());
        int charset = 0;
        // The charset name must be one CharsetFromName knows. Its number is kept for the manager
        // check below.
        QVERIFY(CharsetFromName(font.attribute(QStringLiteral("Charset")), charset));

        // Problems are collected rather than failed one by one, so a single run lists every
        // mismatch of a file.
        QStringList problems;
        QMap<QString, QString> texts;
        for (const auto& [key, text] : Strings(parsed.Document)) {
            if (texts.contains(key)) problems << key + QStringLiteral(": twice");
            texts.insert(key, text);
        }
        QSet<QString> englishKeys;
        for (const auto& [key, english] : Strings(m_english.Document)) {
            englishKeys.insert(key);
            if (!texts.contains(key)) {
                problems << key + QStringLiteral(": missing");
                continue;
            }
            const QString text = texts.value(key);
            if (text.trimmed().isEmpty()) problems << key + QStringLiteral(": empty");
            // Placeholders are compared as ordered lists, so "%s ... %d" against "%d ... %s" is
            // reported.
            if (Placeholders(text) != Placeholders(english))
                problems << key + QStringLiteral(": placeholders ") + Placeholders(text).join(u' ') +
                                QStringLiteral(" instead of ") + Placeholders(english).join(u' ');
        }
        for (const QString& key : texts.keys())
            if (!englishKeys.contains(key)) problems << key + QStringLiteral(": not an English key");

        const QMap<QString, QString> english = FormProperties(m_english.Document);
        const QMap<QString, QString> translated = FormProperties(parsed.Document);
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (!translated.contains(it.key())) {
                problems << it.key() + QStringLiteral(": missing");
                continue;
            }
            const QString text = translated.value(it.key());
            if (text.trimmed().isEmpty()) problems << it.key() + QStringLiteral(": empty");
            // A string list must have as many lines as in English, because its value is the lines
            // joined by "\n".
            if (text.count(u'\n') != it.value().count(u'\n'))
                problems << it.key() + QStringLiteral(": line count differs");
        }
        for (const QString& key : translated.keys())
            if (!english.contains(key)) problems << key + QStringLiteral(": not in English");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // The manager finds, selects and answers from it.
        TLanguageMgr languages;
        // Scan returns the number of files it loaded. This must equal the number of .dat files, so
        // every shipped file loads.
        QCOMPARE(languages.Scan(kFolder + QStringLiteral("*.dat")), Codes().size());
        // The code is given in lower case, so selection must ignore letter case.
        QVERIFY(languages.Select(code.toLower()));
        QCOMPARE(languages.Current()->Id(), code);
        QCOMPARE(languages.Current()->DefaultFont().Name, font.attribute(QStringLiteral("Name")));
        QCOMPARE(languages.Current()->DefaultFont().Charset, charset);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            QCOMPARE(languages.Lookup(it.key(), QStringLiteral("<none>")), it.value());
    }
};

QTEST_GUILESS_MAIN(LanguageFilesTest)
#include "LanguageFilesTest.moc"
