// Translation of windows from the current language file: the window's
// element under `Forms` sets properties of the window and of its named
// components through Qt's property system.
//
// UI thread only.
#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>

#include <vector>

class QDomElement;
class QObject;
class QWidget;
class TLanguageItem;

inline constexpr int WM_LANGUAGE_CHANGED = 0x400 + 100;
inline constexpr int WM_LANGUAGE_TRANSLATE = 0x400 + 101;

// Asked of the nearest scrolling container (a scroll area or the window)
// before the properties of `Target` inside it are set. A container that sets
// the object's texts itself calls SetHandled(); the generic setting is then
// skipped for that object.
class TLanguageTranslateEvent : public QEvent {
public:
    TLanguageTranslateEvent(QObject* target, const TLanguageItem* item)
        : QEvent(EventType()), m_target(target), m_item(item) {}
    static QEvent::Type EventType();
    QObject* Target() const { return m_target; }
    const TLanguageItem* Item() const { return m_item; }
    void SetHandled() { m_handled = true; }
    bool Handled() const { return m_handled; }

private:
    QObject* m_target;
    const TLanguageItem* m_item;
    bool m_handled = false;
};

// Sent to the window and then to every widget inside it, depth first, after
// a translation. A widget that does not accept it is repainted.
class TLanguageChangedEvent : public QEvent {
public:
    TLanguageChangedEvent(int langId, const TLanguageItem* item)
        : QEvent(EventType()), m_langId(langId), m_item(item) {
        setAccepted(false);
    }
    static QEvent::Type EventType();
    int LangID() const { return m_langId; }
    const TLanguageItem* Item() const { return m_item; }

private:
    int m_langId;
    const TLanguageItem* m_item;
};

// One row of the table from the layout's property names to Qt's.
struct TPropertyMapping {
    const char* LayoutName;  // "Caption", "Hint", "Items.Strings" ...
    const char* QtName;      // "text", "toolTip", "items" ...
    const char* Note;        // which widgets, when it is not the plain name
};
// The whole table, in lookup order.
const std::vector<TPropertyMapping>& PropertyMappings();

// Sets the layout property `name` of `object` from its text form. Only
// string and integer properties are set; an integer reads as a number, else
// as a colour name starting with "cl", else as 0. Booleans, enumerations and
// unknown names are skipped (false).
bool SetLayoutProperty(QObject* object, const QString& name, const QString& value);
// The Qt property a layout name stands for on `object`.
QString QtPropertyOf(const QObject* object, const QString& layoutName);
// Reads the layout property `name` of `object` as text; false when the
// object has no such string property.
bool GetLayoutString(const QObject* object, const QString& name, QString& value);
// Replaces the lines of a string-list property ("Items.Strings").
bool SetLayoutStrings(QObject* object, const QString& path, const QStringList& lines);
bool GetLayoutStrings(const QObject* object, const QString& path, QStringList& lines);

// Translates `form` (its objectName is the window's component name) with
// `item`, or with the current language when `item` is null. False without a
// language. A missing window element leaves every text as it is.
bool TranslateForm(QWidget* form, const TLanguageItem* item = nullptr);

// The named components of a window, at any depth (objects whose name is
// neither empty nor Qt's own "qt_...").
QObject* FindComponent(QWidget* form, const QString& name);
