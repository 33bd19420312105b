/*
 * Writes the program's windows as XML for a language resource. WriteObject turns each form's
 * object tree into nested elements, reading texts through FormTranslator's layout-name accessors.
 * Language mode keeps named components and their non-empty texts. Full mode adds the Name and
 * every readable, stored, writable simple property. ParseFormTemplateSwitch picks the mode and
 * target file from the command line, and RegisterBuiltInForm keeps a process-wide list of
 * factories by class name. WriteFormTemplate wraps the forms in LanguageResource/Forms and saves
 * them through QSaveFile, so the target is replaced only on commit.
 */
#include "lang/FormTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWidget>

#include "lang/FormTranslator.h"

namespace {

// A function-local static, so the list exists at the first registration whatever order other
// static initialisers run in.
QList<QPair<QString, TFormFactory>>& Registry() {
    static QList<QPair<QString, TFormFactory>> forms;
    return forms;
}

// Escapes text for a double-quoted attribute or element text. Line breaks and tab become character
// references so an XML reader keeps them instead of normalising them to spaces, and other control
// characters below 0x20 are dropped. Example: "a<b\n" becomes "a&lt;b&#xA;".
QString Escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&': out += QLatin1String("&amp;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            case '\n': out += QLatin1String("&#xA;"); break;
            case '\r': out += QLatin1String("&#xD;"); break;
            case '\t': out += QLatin1String("&#x9;"); break;
            default:
                if (c.unicode() < 0x20) continue;  // not allowed in XML 1.0
                out += c;
        }
    }
    return out;
}

// Empty names and names starting with qt_ count as unnamed everywhere in this file.
bool IsOwnName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Named objects directly below `object`, looking through unnamed ones.
QList<const QObject*> NamedChildren(const QObject* object) {
    QList<const QObject*> result;
    // An unnamed object is descended into only when it is a widget or has children. Named objects
    // under it are then written as direct children of `object`, one level up from where they sit
    // in the object tree.
    for (const QObject* child : object->children()) {
        if (IsOwnName(child->objectName()))
            result << child;
        else if (qobject_cast<const QWidget*>(child) || child->children().size())
            result << NamedChildren(child);
    }
    return result;
}

// The translatable texts: layout name -> value.
const char* const kTextProperties[] = {"Caption", "Hint", "Text", "TextHint"};

// Formats a value the way the layout file writes it; ok is false for any other type, and the
// caller then leaves the property out. Flags become "[a, b]" from the '|' list valueToKeys gives,
// and enumerations become their key. Doubles get 18 decimals and then lose their trailing zeros
// and point: 2.5 gives "2.500000000000000000" and then "2.5", 3.0 gives "3". Floats also get an
// 's' suffix.
QString SimpleValue(const QMetaProperty& property, const QVariant& value, bool& ok) {
    ok = true;
    if (property.isEnumType()) {
        const QMetaEnum e = property.enumerator();
        if (property.isFlagType()) return QStringLiteral("[") + QString::fromLatin1(e.valueToKeys(value.toInt())).replace(u'|', QLatin1String(", ")) + u']';
        return QString::fromLatin1(e.valueToKey(value.toInt()));
    }
    switch (property.metaType().id()) {
        case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: return value.toString();
        case QMetaType::Double: return QString::number(value.toDouble(), 'f', 18).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        case QMetaType::Float: return QString::number(value.toDouble(), 'f', 18).remove(QRegularExpression(QStringLiteral("\\.?0+$"))) + u's';
        case QMetaType::QString: return value.toString();
        default: ok = false; return QString();
    }
}

// Appends one element for `object`, indented two spaces per depth, with its Items.Strings and
// named children inside. Children are written into body first so an element with nothing inside
// can be closed with "/>". In Language mode a named object's tag is its name; otherwise it is the
// class name.
void WriteObject(const QObject* object, TFormTemplateMode mode, int depth, QString& out) {
    const QString indent(depth * 2, u' ');
    const QString className = QString::fromLatin1(object->metaObject()->className());
    const QString name = object->objectName();
    const QString tag = mode == TFormTemplateMode::Language ? (IsOwnName(name) ? name : className) : className;
    QString attributes;
    QStringList seen;
    if (mode == TFormTemplateMode::Full && IsOwnName(name)) attributes += QStringLiteral(" Name=\"%1\"").arg(Escape(name));
    // Several layout names can map to one Qt property; on most widgets Caption and Text both give
    // text. Only the first entry of kTextProperties that reaches a property writes it, and
    // GetLayoutString accepts only writable QString properties.
    QStringList written;  // Qt properties already written under a layout name
    for (const char* layoutName : kTextProperties) {
        QString value;
        const QString qtName = QtPropertyOf(object, QLatin1String(layoutName));
        if (written.contains(qtName) || !GetLayoutString(object, QLatin1String(layoutName), value)) continue;
        written << qtName;
        // An empty text in Language mode is still recorded as written, so a later layout name for
        // the same property stays out as well.
        if (mode == TFormTemplateMode::Language && value.isEmpty()) continue;
        attributes += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(layoutName), Escape(value));
    }
    if (mode == TFormTemplateMode::Full) {
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Only properties a layout file could set back are written. objectName is skipped
            // because the Name attribute above carries it.
            if (!property.isReadable() || !property.isStored() || !property.isWritable()) continue;
            const QString propertyName = QString::fromLatin1(property.name());
            if (propertyName == QLatin1String("objectName")) continue;
            bool ok = false;
            const QString value = SimpleValue(property, property.read(object), ok);
            if (ok) attributes += QStringLiteral(" %1=\"%2\"").arg(propertyName, Escape(value));
        }
    }
    QString body;
    QStringList lines;
    // Rows are written as one element text with CR LF after each row, escaped as references.
    // SetSubObject in the translator splits this text back into the same rows.
    if (GetLayoutStrings(object, QStringLiteral("Items.Strings"), lines) && !lines.isEmpty()) {
        body += indent + QStringLiteral("  <Items.Strings>");
        for (const QString& line : lines) body += Escape(line) + QLatin1String("&#xD;&#xA;");
        body += QStringLiteral("</Items.Strings>\n");
    }
    for (const QObject* child : NamedChildren(object)) WriteObject(child, mode, depth + 1, body);
    out += indent + u'<' + tag + attributes;
    if (body.isEmpty()) {
        out += QLatin1String("/>\n");
    } else {
        out += QLatin1String(">\n") + body + indent + QStringLiteral("</%1>\n").arg(tag);
    }
}

}  // namespace

bool ParseFormTemplateSwitch(const QStringList& arguments, TFormTemplateMode& mode, QString& path) {
    for (const QString& argument : arguments) {
        // Arguments are scanned in order and the first recognised switch wins. Example:
        // "/makelangres:fr.dat" gives Language mode and fr.dat; "-MakeFormRes" gives Full mode and
        // MakeForms.xml.
        if (argument.size() < 2 || (argument[0] != u'-' && argument[0] != u'/')) continue;
        const QString rest = argument.mid(1);
        const int colon = rest.indexOf(u':');
        const QString name = colon < 0 ? rest : rest.left(colon);
        const QString given = colon < 0 ? QString() : rest.mid(colon + 1);
        if (name.compare(QLatin1String("MakeLangRes"), Qt::CaseInsensitive) == 0) {
            mode = TFormTemplateMode::Language;
            path = given.isEmpty() ? QStringLiteral("MakeNewLang.dat") : given;
            return true;
        }
        if (name.compare(QLatin1String("MakeFormRes"), Qt::CaseInsensitive) == 0) {
            mode = TFormTemplateMode::Full;
            path = given.isEmpty() ? QStringLiteral("MakeForms.xml") : given;
            return true;
        }
    }
    return false;
}

// Registering a class name again replaces its factory in place, and the entry keeps its original
// position in the list.
void RegisterBuiltInForm(const QString& className, TFormFactory factory) {
    for (auto& entry : Registry())
        if (entry.first == className) {
            entry.second = std::move(factory);
            return;
        }
    Registry().append({className, std::move(factory)});
}

const QList<QPair<QString, TFormFactory>>& BuiltInForms() {
    return Registry();
}

QString FormToXml(const QWidget* form, TFormTemplateMode mode) {
    QString out;
    // Depth 2 indents each form by four spaces, below LanguageResource and Forms.
    WriteObject(form, mode, 2, out);
    return out;
}

bool WriteFormTemplate(const QString& path, TFormTemplateMode mode, const QList<const QWidget*>& forms,
                       QString* error) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LanguageResource>\n  <Forms>\n");
    for (const QWidget* form : forms) text += FormToXml(form, mode);
    text += QStringLiteral("  </Forms>\n</LanguageResource>\n");
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Creates the target folder and its parents first. If that fails, the open or commit below
    // fails and the error text is set.
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    QSaveFile file(absolute);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error) *error = QStringLiteral("Unable to write to %1").arg(absolute);
        return false;
    }
    return true;
}

QString FormTemplateDoneText(const QString& path) {
    // The absolute path shows where the file went; CR LF puts it on its own line under the
    // message.
    return QStringLiteral("Make language resource file successfully complete.\r\n") + QFileInfo(path).absoluteFilePath();
}
