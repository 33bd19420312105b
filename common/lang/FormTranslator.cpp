/*
 * Applies a language file's Forms section to live Qt widgets. The element for a form is found by
 * object name, or by class name plus a name attribute. TFormTranslation walks its child elements,
 * matches each to a component by name across the whole form, and sets attributes through
 * SetLayoutProperty. That function maps layout names such as Caption, Left or Color onto Qt
 * properties, geometry, palette or a dynamic property; fonts and string lists are handled as
 * sub-objects. A container can take over an object's attributes by handling
 * TLanguageTranslateEvent. Afterwards TLanguageChangedEvent goes to the form and every widget
 * below it.
 */
#include "lang/FormTranslator.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDomElement>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

#include "lang/LanguageFont.h"
#include "lang/LanguageItem.h"
#include "lang/LanguageMgr.h"

// Each type is registered once, on first use, and the same id is returned afterwards.
// registerEventType uses the hint when it is free and gives another id otherwise.
QEvent::Type TLanguageTranslateEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_LANGUAGE_TRANSLATE));
    return type;
}

QEvent::Type TLanguageChangedEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_LANGUAGE_CHANGED));
    return type;
}

namespace {

// Stop a translation from starting again from inside itself.
int g_translateDepth = 0;
// g_broadcastDepth keeps a TranslateForm called while a broadcast is under way from broadcasting
// again.
int g_broadcastDepth = 0;

// Raises the counter for the guard's lifetime and lowers it on any scope exit, including an
// exception.
struct Guard {
    explicit Guard(int& counter) : m_counter(counter) { ++m_counter; }
    ~Guard() { --m_counter; }
    int& m_counter;
};

bool IsOwnName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// A platform colour value (BGR, or a system colour) as a Qt colour.
QColor ToQColor(int value) {
    // A value with top byte 0xFF gives an invalid QColor, which SetLayoutProperty treats as "keep
    // the current colour". Otherwise the low byte is red: 0x0000FF gives QColor(255, 0, 0).
    if ((static_cast<unsigned>(value) & 0xFF000000u) == 0xFF000000u) return QColor();  // system colour: keep
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Accepts a decimal integer, ignoring surrounding spaces, or a name starting with "cl" that
// ColorFromText resolves. Anything else reads as 0.
int ReadInteger(const QString& value) {
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (ok) return number;
    int color = 0;
    if (value.trimmed().startsWith(QLatin1String("cl")) && ColorFromText(value, color)) return color;
    return 0;
}

// The Qt property a layout name stands for on `object`; empty when none.
QByteArray QtPropertyFor(const QObject* object, const QString& name) {
    // The four text names depend on the widget type. Caption is windowTitle on a window, title on
    // a group box or menu, and text elsewhere. Text is plainText on a text area and currentText on
    // a combo box. Other names go through PropertyMappings, and an unknown name is tried as a Qt
    // property of the same name.
    if (name == QLatin1String("Caption")) {
        if (auto* w = qobject_cast<const QWidget*>(object); w && w->isWindow()) return "windowTitle";
        if (qobject_cast<const QGroupBox*>(object) || qobject_cast<const QMenu*>(object)) return "title";
        return "text";
    }
    if (name == QLatin1String("Hint")) return "toolTip";
    if (name == QLatin1String("Text")) {
        if (qobject_cast<const QPlainTextEdit*>(object)) return "plainText";
        if (qobject_cast<const QComboBox*>(object)) return "currentText";
        return "text";
    }
    if (name == QLatin1String("TextHint")) return "placeholderText";
    for (const TPropertyMapping& m : PropertyMappings())
        if (name == QLatin1String(m.LayoutName)) return m.QtName;
    return name.toLatin1();
}

}  // namespace

// QtPropertyFor reads only LayoutName and QtName, and only for names other than the four text
// names it handles first. The third column is description.
const std::vector<TPropertyMapping>& PropertyMappings() {
    static const std::vector<TPropertyMapping> table = {
        {"Caption", "text", "windowTitle for a window, title for a group box or menu"},
        {"Hint", "toolTip", ""},
        {"Text", "text", "plainText for a text area"},
        {"TextHint", "placeholderText", ""},
        {"Items.Strings", "items", "the rows of a combo box or list box"},
        {"Lines.Strings", "plainText", "the lines of a text area"},
        {"Left", "x", "geometry"},
        {"Top", "y", "geometry"},
        {"Width", "width", "geometry"},
        {"Height", "height", "geometry"},
        {"Color", "palette", "the background colour"},
        {"Tag", "Tag", "a dynamic property"},
    };
    return table;
}

bool SetLayoutProperty(QObject* object, const QString& name, const QString& value) {
    // Name is never set, since it identifies the component. Left and Top move the current
    // rectangle and keep its size. Width and Height are clamped at 0, so Width "-5" sets width 0.
    if (!object || name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (name == QLatin1String("Left") || name == QLatin1String("Top") || name == QLatin1String("Width") ||
        name == QLatin1String("Height")) {
        if (!widget) return false;
        QRect r = widget->geometry();
        const int v = ReadInteger(value);
        if (name == QLatin1String("Left")) r.moveLeft(v);
        else if (name == QLatin1String("Top")) r.moveTop(v);
        else if (name == QLatin1String("Width")) r.setWidth(std::max(0, v));
        else r.setHeight(std::max(0, v));
        widget->setGeometry(r);
        return true;
    }
    if (name == QLatin1String("Color")) {
        if (!widget) return false;
        const QColor color = ToQColor(ReadInteger(value));
        // A system colour counts as applied but leaves the palette alone.
        if (!color.isValid()) return true;
        QPalette p = widget->palette();
        p.setColor(widget->backgroundRole(), color);
        widget->setPalette(p);
        return true;
    }
    if (name == QLatin1String("Tag")) {
        // Tag is stored as an integer dynamic property, which is created on the first set.
        object->setProperty("Tag", ReadInteger(value));
        return true;
    }
    // Any other name is written only to a writable QString property, as is, or to a non-enum int
    // or long long property, through ReadInteger. Other property types return false.
    const QByteArray qtName = QtPropertyFor(object, name);
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(qtName.constData());
    if (index < 0) return false;
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable()) return false;
    switch (property.metaType().id()) {
        case QMetaType::QString:
            return property.write(object, value);
        case QMetaType::Int:
        case QMetaType::LongLong:
            if (property.isEnumType()) return false;
            return property.write(object, ReadInteger(value));
        default:
            return false;  // booleans, enumerations, floating point ...
    }
}

QString QtPropertyOf(const QObject* object, const QString& layoutName) {
    return QString::fromLatin1(QtPropertyFor(object, layoutName));
}

// Only writable QString properties count, so read-only texts are never exported as translatable.
bool GetLayoutString(const QObject* object, const QString& name, QString& value) {
    const QByteArray qtName = QtPropertyFor(object, name);
    const int index = object->metaObject()->indexOfProperty(qtName.constData());
    if (index < 0) return false;
    const QMetaProperty property = object->metaObject()->property(index);
    if (property.metaType().id() != QMetaType::QString || !property.isWritable()) return false;
    value = property.read(object).toString();
    return true;
}

bool SetLayoutStrings(QObject* object, const QString& path, const QStringList& lines) {
    if (path == QLatin1String("Items.Strings") || path == QLatin1String("Items")) {
        if (auto* combo = qobject_cast<QComboBox*>(object)) {
            // Existing rows get new texts so their item data and icons stay; extra lines are
            // appended and surplus rows are removed from the end. Signals are blocked meanwhile.
            // The previous current index is restored, clamped to the new last row, which is -1
            // when the list is empty.
            const int current = combo->currentIndex();
            const QSignalBlocker block(combo);
            // Keep per-row data: only the texts change.
            for (int i = 0; i < lines.size(); ++i) {
                if (i < combo->count()) combo->setItemText(i, lines[i]);
                else combo->addItem(lines[i]);
            }
            while (combo->count() > lines.size()) combo->removeItem(combo->count() - 1);
            combo->setCurrentIndex(std::min(current, combo->count() - 1));
            return true;
        }
        if (auto* list = qobject_cast<QListWidget*>(object)) {
            for (int i = 0; i < lines.size(); ++i) {
                if (i < list->count()) list->item(i)->setText(lines[i]);
                else list->addItem(lines[i]);
            }
            while (list->count() > lines.size()) delete list->takeItem(list->count() - 1);
            return true;
        }
        return false;
    }
    if (path == QLatin1String("Lines.Strings") || path == QLatin1String("Lines")) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(object)) {
            edit->setPlainText(lines.join(u'\n'));
            return true;
        }
    }
    return false;
}

bool GetLayoutStrings(const QObject* object, const QString& path, QStringList& lines) {
    // Only Items.Strings (combo or list box) and Lines.Strings (text area) are read back. The
    // short forms Items and Lines that SetLayoutStrings accepts are not recognised here.
    if (path != QLatin1String("Items.Strings")) {
        if (path == QLatin1String("Lines.Strings"))
            if (auto* edit = qobject_cast<const QPlainTextEdit*>(object)) {
                lines = edit->toPlainText().split(u'\n');
                return true;
            }
        return false;
    }
    lines.clear();
    if (auto* combo = qobject_cast<const QComboBox*>(object)) {
        for (int i = 0; i < combo->count(); ++i) lines << combo->itemText(i);
        return true;
    }
    if (auto* list = qobject_cast<const QListWidget*>(object)) {
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return true;
    }
    return false;
}

QObject* FindComponent(QWidget* form, const QString& name) {
    // Unnamed and qt_ names never match. The form itself is checked first, then its descendants at
    // any depth.
    if (!form || !IsOwnName(name)) return nullptr;
    if (form->objectName() == name) return form;
    return form->findChild<QObject*>(name, Qt::FindChildrenRecursively);
}

namespace {

class TFormTranslation {
public:
    TFormTranslation(QWidget* form, const TLanguageItem* item, bool byNameAttribute)
        : m_form(form), m_item(item), m_byName(byNameAttribute) {}

    void SetWindow(const QDomElement& element) {
        // The window element's attributes go to the form itself. A child element whose name
        // matches a component anywhere on the form is applied to that component; otherwise it is
        // tried as a sub-object of the form. So the nesting in the file need not follow the object
        // tree.
        SetAttributes(m_form, element);
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString name = ChildName(child);
            if (QObject* component = FindComponent(m_form, name); component && component != m_form)
                SetObject(component, child);
            else
                SetSubObject(m_form, child);
        }
    }

private:
    QString ChildName(const QDomElement& child) const {
        // When the form was found by class name and name attribute, each child element may name
        // its component with a lower-case name attribute instead of its tag.
        if (m_byName && child.hasAttribute(QStringLiteral("name"))) return child.attribute(QStringLiteral("name"));
        return child.tagName();
    }

    // The scroll area or window that holds `object`.
    QWidget* Container(QObject* object) const {
        for (QObject* p = object->parent(); p; p = p->parent()) {
            auto* w = qobject_cast<QWidget*>(p);
            if (!w) continue;
            // A widget with the dynamic property LanguageContainer set to true also counts, so a
            // plain panel can act as a container.
            if (qobject_cast<QAbstractScrollArea*>(w) || w->isWindow() || w->property("LanguageContainer").toBool())
                return w;
        }
        return nullptr;
    }

    bool ContainerTranslates(QObject* object) {
        // When the nearest container handles the event, the element's own attributes are not
        // applied. g_translateDepth limits this to two events deep: a handler that translates
        // again can send one more event, but a third-level request is refused.
        if (g_translateDepth > 1) return false;
        QWidget* container = Container(object);
        if (!container) return false;
        const Guard guard(g_translateDepth);
        TLanguageTranslateEvent event(object, m_item);
        QCoreApplication::sendEvent(container, &event);
        return event.Handled();
    }

    void SetAttributes(QObject* object, const QDomElement& element) {
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            const QString name = attribute.name();
            if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) continue;
            SetLayoutProperty(object, name, attribute.value());
        }
    }

    void SetObject(QObject* object, const QDomElement& element) {
        if (!ContainerTranslates(object)) SetAttributes(object, element);
        // For each child element, sub-object paths are tried first, then a component of that name
        // anywhere on the form, then an object of that name below `object`. An element matching
        // none of these is ignored.
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString name = ChildName(child);
            if (SetSubObject(object, child)) continue;
            if (QObject* component = FindComponent(m_form, name)) {
                SetObject(component, child);
                continue;
            }
            if (QObject* owned = object->findChild<QObject*>(name)) SetObject(owned, child);
        }
    }

    // A property path of `object`: a font, a string list. False when the
    // element names none.
    bool SetSubObject(QObject* object, const QDomElement& element) {
        const QString path = element.tagName();
        // Only attributes present in the element change the font. A family that is not installed
        // is ignored, and a Size of 0 or less keeps the size. A Style sets all four style flags
        // together. A Font element on a non-widget is still consumed.
        if (path == QLatin1String("Font")) {
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                TLanguageFont font;
                ApplyFontElement(element, font);
                QFont f = widget->font();
                if (element.hasAttribute(QStringLiteral("Name")) && QFontDatabase::hasFamily(font.Name))
                    f.setFamily(font.Name);
                if (element.hasAttribute(QStringLiteral("Size")) && font.Size > 0) f.setPointSize(font.Size);
                if (element.hasAttribute(QStringLiteral("Style"))) {
                    f.setBold(font.Bold);
                    f.setItalic(font.Italic);
                    f.setUnderline(font.Underline);
                    f.setStrikeOut(font.StrikeOut);
                }
                widget->setFont(f);
            }
            return true;
        }
        // Any path ending in .Strings, or Items or Lines, is a string list. CR LF becomes LF and
        // empty lines at both ends are dropped, so rows each written with CR LF after them come
        // back as the same rows.
        if (path.endsWith(QLatin1String(".Strings")) || path == QLatin1String("Items") || path == QLatin1String("Lines")) {
            QString text = element.text();
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            QStringList lines = text.split(u'\n');
            while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
            while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
            SetLayoutStrings(object, path, lines);
            return true;
        }
        return false;
    }

    QWidget* m_form;
    const TLanguageItem* m_item;
    bool m_byName;
};

void Broadcast(QWidget* widget, TLanguageChangedEvent& prototype, bool isForm) {
    // Each widget gets its own event carrying the prototype's language ID and item, so acceptance
    // is judged per widget. A widget other than the form that leaves it not accepted is repainted.
    // Children are visited depth first.
    TLanguageChangedEvent event(prototype.LangID(), prototype.Item());
    QCoreApplication::sendEvent(widget, &event);
    if (!event.isAccepted() && !isForm) widget->update();
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child)) Broadcast(w, prototype, false);
}

}  // namespace

bool TranslateForm(QWidget* form, const TLanguageItem* item) {
    // A null item means the manager's current language. Returns false when there is no form or no
    // language, or the language has no document. Otherwise it returns true, even when the file has
    // no element for this form.
    if (!item) item = TLanguageMgr::Instance().Current();
    if (!form || !item) return false;
    if (!item->HasDocument()) return false;

    // The language's default face (when installed) and size.
    const TLanguageFont& defaults = item->DefaultFont();
    QFont font = form->font();
    // The family is set only when that font is installed on this system.
    if (!defaults.Name.isEmpty() && QFontDatabase::hasFamily(defaults.Name)) font.setFamily(defaults.Name);
    form->setFont(font);

    const QDomElement forms =
        item->Document().documentElement().firstChildElement(QStringLiteral("Forms"));
    const QString name = form->objectName();
    QDomElement element;
    bool byName = false;
    // The first lookup is an element tagged with the form's own name. Failing that, the first
    // element tagged with the class name whose name attribute equals the object name is used, and
    // name attributes then apply to child elements too. An unnamed form therefore matches a class
    // element without a name attribute.
    if (IsOwnName(name)) element = forms.firstChildElement(name);
    if (element.isNull()) {
        const QString className = QString::fromLatin1(form->metaObject()->className());
        for (QDomElement e = forms.firstChildElement(className); !e.isNull(); e = e.nextSiblingElement(className)) {
            if (e.attribute(QStringLiteral("name")) == name) {
                element = e;
                byName = true;
                break;
            }
        }
    }
    // Translation is done before the broadcast so TLanguageChangedEvent handlers already see the
    // new texts.
    if (!element.isNull()) TFormTranslation(form, item, byName).SetWindow(element);

    // Only the outermost TranslateForm broadcasts; a form translated from inside a handler does
    // not broadcast again.
    if (g_broadcastDepth == 0) {
        const Guard guard(g_broadcastDepth);
        TLanguageChangedEvent prototype(item->LangID(), item);
        Broadcast(form, prototype, true);
    }
    return true;
}
