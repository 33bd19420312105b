/*
 * Saves objects to XML and to a tagged text form, and loads them from XML, by walking each class's
 * published Qt properties. Simple values become element text, TProjObj-valued properties recurse,
 * and list-valued properties write one element per item, named by the item's class. Changes bubble
 * upward through parent objects and lists, and a TBaseProj on the way marks itself dirty. A
 * loading flag suppresses this bubbling while a load runs. TBaseProj wraps the tree in a versioned
 * root element, reads and writes the file, and reports failures as EDokumoError.
 */
#include "jobs/ProjObj.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>

#include <algorithm>
#include <memory>

#include "lang/IntegerText.h"
#include "lang/XmlDocument.h"
#include "platform/WholeFile.h"

namespace {

// Sets a loading flag for the lifetime of one load, also when it throws.
class LoadingScope {
public:
    // Keeps a reference to the flag, so it must not outlive that flag's object; on exit it always
    // clears the flag rather than restoring an earlier value.
    explicit LoadingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LoadingScope() { m_flag = false; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    bool& m_flag;
};

QHash<QString, const QMetaObject*>& ClassRegistry() {
    // A function-local static is built on first use, whichever registration runs first; it is
    // keyed by the class name used as the element tag.
    static QHash<QString, const QMetaObject*> registry;
    return registry;
}

bool IsObjectProperty(const QMetaProperty& p) {
    // True for any pointer-to-QObject property type; these properties are recursed into instead of
    // being written as text.
    return p.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

QObject* ObjectValue(const QObject* owner, const QMetaProperty& p) {
    return p.read(owner).value<QObject*>();
}

int EnumValue(const QVariant& v) {
    // Q_ENUM types convert to int through their registered metatype.
    bool ok = false;
    int value = v.toInt(&ok);
    // If toInt fails, this reads the raw int storage of an int-sized enum metatype; for any other
    // size the value stays 0.
    if (!ok && v.metaType().sizeOf() == sizeof(int)) value = *static_cast<const int*>(v.constData());
    return value;
}

QLocale NumberLocale() {
    QLocale locale;  // the user's locale: ConvertTime uses its decimal separator
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Decimal, or hexadecimal with "$" or "0x"; 0 for anything else.
qlonglong IntegerFromText(const QString& raw) {
    qlonglong value = 0;
    return ParseIntegerText(raw, value) ? value : 0;
}

QString ValueText(const QObject* object, const QMetaProperty& p) {
    const QVariant v = p.read(object);
    // Enums are saved by identifier, for example ffPdf as "ffPdf"; a value with no key is saved as
    // its number, which SetValueFromText rejects on load.
    if (p.isEnumType()) {
        const int value = EnumValue(v);
        const char* key = p.enumerator().valueToKey(value);
        return key ? QString::fromLatin1(key) : QString::number(value);
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool:
        // Spelled to match the case-insensitive parse in SetValueFromText.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Uses 15 significant digits in 'g' form, so 0.1 prints as "0.1".
        return NumberLocale().toString(v.toDouble(), 'g', 15);
    default:
        // Ints and strings use QVariant's string conversion, so an int 255 is saved as "255", not
        // in hex.
        return v.toString();
    }
}

[[noreturn]] void RaiseInvalidElement(const QString& name) {
    throw EDokumoError(QStringLiteral("Invalid property element: %1").arg(name));
}

// Sets a simple property from element text by its kind.
void SetValueFromText(QObject* object, const QMetaProperty& p, const QString& text) {
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const QString key = text.trimmed();
        for (int i = 0; i < e.keyCount(); ++i) {
            // Keys match ignoring case and surrounding whitespace, so " FFPDF " still loads as
            // ffPdf.
            if (key.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) {
                int value = e.value(i);
                // The QVariant is built with the property's own metatype from the int, so the
                // setter receives the enum type.
                p.write(object, QVariant(p.metaType(), &value));
                return;
            }
        }
        // No key matched: this throws, which aborts the whole load.
        RaiseInvalidElement(QString::fromLatin1(p.name()));
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool: {
        const QString key = text.trimmed();
        // Only "True" or "False" are accepted, ignoring case and surrounding whitespace; an empty
        // element throws as well.
        if (key.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            p.write(object, true);
        else if (key.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            p.write(object, false);
        else
            RaiseInvalidElement(QString::fromLatin1(p.name()));
        return;
    }
    case QMetaType::Int:
        // Text outside the int or uint range is narrowed by the cast, and text that cannot be
        // parsed gives 0.
        p.write(object, static_cast<int>(IntegerFromText(text)));
        return;
    case QMetaType::UInt:
        p.write(object, static_cast<uint>(IntegerFromText(text)));
        return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return;  // 64-bit values (file sizes) come from the file system, not the document
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        // This locale-aware parse mirrors ValueText; a failed parse stores 0.0 instead of
        // throwing.
        const double value = NumberLocale().toDouble(text.trimmed(), &ok);
        p.write(object, ok ? value : 0.0);
        return;
    }
    case QMetaType::QString:
        // Strings are taken untrimmed, so whitespace around the value in the element survives.
        p.write(object, text);
        return;
    // Properties of any other type keep their current value on load.
    default:
        return;
    }
}

// XML 1.0 cannot carry most control characters, U+FFFE/U+FFFF or unpaired
// surrogates, not even as references; writing them would make the whole file
// unreadable. Each becomes U+FFFD.
QString XmlSafeText(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that are kept.
        bool allowed = c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
        if (c == 0xFFFE || c == 0xFFFF) allowed = false;
        if (QChar::isHighSurrogate(c)) {
            // A valid pair is kept and both units are skipped: U+D83D followed by U+DE00 passes,
            // while a lone U+D83D becomes U+FFFD.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            allowed = false;
        } else if (QChar::isLowSurrogate(c)) {
            allowed = false;
        }
        // The replacement is one unit for one unit, so the length and positions do not change.
        if (!allowed) text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString Tagged(const QString& name, const QString& value) {
    // The value is not escaped; Tagged("Mode", "True") gives "<Mode>True</Mode>".
    return QStringLiteral("<%1>%2</%1>").arg(name, value);
}

}  // namespace

// ---- TProjObj -------------------------------------------------------------

TProjObj::TProjObj(QObject* owner) : QObject(owner) {}

TProjObj::~TProjObj() = default;

std::vector<int> TProjObj::PublishedProperties() const {
    std::vector<int> result;
    const QMetaObject* meta = metaObject();
    // Starting after QObject's own properties skips objectName; the rest come in declaration
    // order, from base class to derived class.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) result.push_back(i);
    return result;
}

bool TProjObj::IsSecret(const char* propertyName) const {
    const QMetaObject* meta = metaObject();
    // Names come from a "SecretProperties" class-info entry, split on commas and matched exactly,
    // so spaces after the commas would stop a match.
    const int index = meta->indexOfClassInfo("SecretProperties");
    if (index < 0) return false;
    const QList<QByteArray> names = QByteArray(meta->classInfo(index).value()).split(',');
    return names.contains(QByteArray(propertyName));
}

void TProjObj::Changed(const QVariant& argument) {
    // While loading, neither the modified flag nor any notification is set; LoadFromNode marks the
    // object modified once, at the end.
    if (m_loading) return;
    m_modified = true;
    // The callback runs first, then the parent: a TProjObj parent gets the same argument, a list
    // parent is notified without it.
    if (m_onChange) m_onChange(this, argument);
    if (auto* owner = qobject_cast<TProjObj*>(parent()))
        owner->Changed(argument);
    else if (auto* list = qobject_cast<TBaseObjList*>(parent()))
        list->Changed();
}

void TProjObj::Assign(const TProjObj& source) {
    // The change callback is copied too, so the copy reports to the same handler.
    m_onChange = source.m_onChange;
    const QMetaObject* meta = metaObject();
    for (int index : PublishedProperties()) {
        const QMetaProperty p = meta->property(index);
        const int sourceIndex = source.metaObject()->indexOfProperty(p.name());
        // Properties the source lacks keep their current values.
        if (sourceIndex < 0) continue;
        const QMetaProperty sp = source.metaObject()->property(sourceIndex);
        if (IsObjectProperty(p)) {
            QObject* target = ObjectValue(this, p);
            QObject* from = ObjectValue(&source, sp);
            // Sub-objects are assigned in place; a null on either side leaves the target as it is,
            // and no object is created or replaced.
            if (!target || !from) continue;
            if (auto* obj = qobject_cast<TProjObj*>(target)) {
                if (auto* src = qobject_cast<TProjObj*>(from)) obj->Assign(*src);
            } else if (auto* list = qobject_cast<TBaseObjList*>(target)) {
                if (auto* src = qobject_cast<TBaseObjList*>(from)) list->AssignList(*src);
            }
        } else if (p.isWritable()) {
            // Read-only simple properties are skipped.
            p.write(this, sp.read(&source));
        }
    }
    // One notification for the whole copy, after the nested assigns have sent their own.
    Changed();
}

void TProjObj::SaveToNode(QDomElement& node) const {
    QDomDocument doc = node.ownerDocument();
    const QMetaObject* meta = metaObject();
    for (int index : PublishedProperties()) {
        const QMetaProperty p = meta->property(index);
        const QString name = QString::fromLatin1(p.name());
        if (IsObjectProperty(p)) {
            QObject* value = ObjectValue(this, p);
            if (auto* obj = qobject_cast<TProjObj*>(value)) {
                QDomElement child = doc.createElement(name);
                node.appendChild(child);
                obj->SaveToNode(child);
            } else if (auto* list = qobject_cast<TBaseObjList*>(value)) {
                QDomElement child = doc.createElement(name);
                node.appendChild(child);
                list->SaveToNode(child);
            }
            continue;  // other objects are not persisted
        }
        QDomElement child = doc.createElement(name);
        node.appendChild(child);
        // Secret properties still get an element, but an empty one; since empty text adds no text
        // node, an empty string saves as <Name/>.
        const QString text = IsSecret(p.name()) ? QString() : ValueText(this, p);
        if (!text.isEmpty()) child.appendChild(doc.createTextNode(XmlSafeText(text)));
    }
}

void TProjObj::LoadFromNode(const QDomElement& node) {
    {
        LoadingScope loading(m_loading);
        const QMetaObject* meta = metaObject();
        const int firstPublished = QObject::staticMetaObject.propertyCount();
        for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            // Unknown tags give -1, which is below firstPublished, so they are skipped, as are
            // QObject's own properties such as objectName.
            const int index = meta->indexOfProperty(child.tagName().toLatin1().constData());
            if (index < firstPublished) continue;
            const QMetaProperty p = meta->property(index);
            if (IsObjectProperty(p)) {
                QObject* value = ObjectValue(this, p);
                // Sub-objects and lists must already exist; loading fills them and never creates
                // them.
                if (auto* obj = qobject_cast<TProjObj*>(value))
                    obj->LoadFromNode(child);
                else if (auto* list = qobject_cast<TBaseObjList*>(value))
                    list->LoadFromNode(child);
                continue;
            }
            if (!p.isWritable()) continue;
            // An empty element loads as an empty string or as 0, but makes bool and enum
            // properties throw.
            SetValueFromText(this, p, child.text());
        }
    }
    // Set after the scope closes, as the single mark for the whole load; no Changed is passed up
    // to the owner.
    m_modified = true;
}

QString TProjObj::SaveToText() const {
    QStringList lines;
    const QMetaObject* meta = metaObject();
    for (int index : PublishedProperties()) {
        const QMetaProperty p = meta->property(index);
        const QString name = QString::fromLatin1(p.name());
        if (IsObjectProperty(p)) {
            QObject* value = ObjectValue(this, p);
            if (auto* obj = qobject_cast<TProjObj*>(value))
                lines << Tagged(name, obj->SaveToText());
            else if (auto* list = qobject_cast<TBaseObjList*>(value)) {
                // Lists are not wrapped in their property's tag: the items' tagged text goes in
                // directly, and an empty list adds no line.
                const QString text = list->SaveToText();
                if (!text.isEmpty()) lines << text;
            }
            continue;
        }
        // Secret properties are left out entirely here, whereas SaveToNode writes an empty element
        // for them.
        if (IsSecret(p.name())) continue;
        lines << Tagged(name, ValueText(this, p));
    }
    // Lines are joined with CRLF, with no separator after the last line.
    return lines.join(QStringLiteral("\r\n"));
}

void TProjObj::Remove() {
    if (auto* list = qobject_cast<TBaseObjList*>(parent())) {
        // The object removes itself only from a parent list; under any other parent it stays.
        const int index = list->IndexOf(this);
        // Delete frees this object, so the caller must not touch it afterwards.
        if (index >= 0) list->Delete(index);
    }
}

// ---- TBaseObjList ---------------------------------------------------------

TBaseObjList::TBaseObjList(QObject* owner) : QObject(owner) {}

TBaseObjList::~TBaseObjList() {
    FreeItems();
}

void TBaseObjList::FreeItems() {
    // Swapping the items out first leaves the list empty before any of them is deleted.
    std::vector<TProjObj*> items;
    items.swap(m_items);
    for (TProjObj* item : items) delete item;
}

int TBaseObjList::IndexOf(const TProjObj* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int TBaseObjList::Add(TProjObj* item) {
    // setParent makes the list the QObject owner, so the item's own Changed call reaches the list
    // as its parent.
    item->setParent(this);
    m_items.push_back(item);
    item->Changed();
    Changed();
    return Count() - 1;
}

void TBaseObjList::Insert(int index, TProjObj* item) {
    // Out-of-range indexes are clamped: -5 inserts at the front, and Count()+3 appends.
    index = std::clamp(index, 0, Count());
    item->setParent(this);
    m_items.insert(m_items.begin() + index, item);
    item->Changed();
    Changed();
}

void TBaseObjList::Delete(int index) {
    TProjObj* item = At(index);
    m_items.erase(m_items.begin() + index);
    delete item;
    Changed();
}

void TBaseObjList::Clear() {
    FreeItems();
    Changed();
}

void TBaseObjList::Move(int from, int to) {
    TProjObj* item = At(from);
    At(to);  // range check before changing anything
    m_items.erase(m_items.begin() + from);
    // After the erase, inserting at `to` leaves the item at that index; moving 0 to 2 in [A,B,C]
    // gives [B,C,A].
    m_items.insert(m_items.begin() + to, item);
    Changed();
}

void TBaseObjList::Exchange(int a, int b) {
    // at() throws std::out_of_range on a bad index before anything is swapped.
    std::swap(m_items.at(static_cast<size_t>(a)), m_items.at(static_cast<size_t>(b)));
    Changed();
}

void TBaseObjList::Sort(const std::function<bool(const TProjObj*, const TProjObj*)>& less) {
    // stable_sort keeps the current order of items the predicate treats as equal.
    std::stable_sort(m_items.begin(), m_items.end(), less);
    Changed();
}

void TBaseObjList::AssignList(const TBaseObjList& source) {
    // Existing items are freed first; each copy is built with its source item's runtime class, not
    // the list's item class, and then filled by Assign.
    FreeItems();
    for (const TProjObj* from : source.m_items) {
        TProjObj* item = CreateItem(from->metaObject());
        item->Assign(*from);
        Add(item);
    }
    Changed();
}

void TBaseObjList::Changed() {
    // During a load this returns at once; LoadFromNode sets the modified flag once at the end.
    if (m_loading) return;
    m_modified = true;
    if (TProjObj* owner = OwnerObject()) owner->Changed();
}

void TBaseObjList::SaveToNode(QDomElement& node) const {
    QDomDocument doc = node.ownerDocument();
    for (const TProjObj* item : m_items) {
        // The element is named by the item's C++ class name, which LoadFromNode maps back through
        // ItemClassFor.
        QDomElement child = doc.createElement(QString::fromLatin1(item->metaObject()->className()));
        node.appendChild(child);
        item->SaveToNode(child);
    }
}

void TBaseObjList::LoadFromNode(const QDomElement& node) {
    {
        LoadingScope loading(m_loading);
        // Existing items are replaced. If a later item throws, the items already added stay, the
        // loading flag is still cleared, and m_modified is not set.
        FreeItems();
        for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QMetaObject* meta = ItemClassFor(child.tagName());
            // A tag that ItemClassFor cannot resolve throws and aborts the load.
            if (!meta) throw EDokumoError(QStringLiteral("Class %1 not found").arg(child.tagName()));
            // The unique_ptr frees the new item if its own load throws before Add takes it.
            std::unique_ptr<TProjObj> item(CreateItem(meta));
            item->LoadFromNode(child);
            // The list's own notification from Add is suppressed by the loading flag, but the
            // item's notification still marks the item modified.
            Add(item.release());
        }
    }
    m_modified = true;
}

QString TBaseObjList::SaveToText() const {
    QStringList lines;
    for (const TProjObj* item : m_items)
        lines << Tagged(QString::fromLatin1(item->metaObject()->className()), item->SaveToText());
    return lines.join(QStringLiteral("\r\n"));
}

void TBaseObjList::RegisterClass(const QMetaObject* meta) {
    // A later registration under the same class name replaces the earlier one.
    ClassRegistry().insert(QString::fromLatin1(meta->className()), meta);
}

const QMetaObject* TBaseObjList::ItemClassFor(const QString& elementName) const {
    // Returns null for names that were never registered.
    return ClassRegistry().value(elementName, nullptr);
}

TProjObj* TBaseObjList::CreateItem(const QMetaObject* meta) {
    // newInstance needs a Q_INVOKABLE constructor taking QObject*; the list is passed as owner,
    // and the result is null when no constructor matches.
    QObject* created = meta->newInstance(Q_ARG(QObject*, this));
    auto* item = qobject_cast<TProjObj*>(created);
    // An object that was created but is not a TProjObj is deleted before the throw.
    if (!item) {
        delete created;
        throw EDokumoError(QStringLiteral("Class %1 cannot be created").arg(QString::fromLatin1(meta->className())));
    }
    return item;
}

// ---- TProjObjList ---------------------------------------------------------

TProjObjList::TProjObjList(const QMetaObject* itemClass, QObject* owner)
    : TBaseObjList(owner), m_itemClass(itemClass) {}

TProjObj* TProjObjList::NewItem() {
    TProjObj* item = CreateItem(m_itemClass);
    // Add reparents the item and sends the notifications; the item still holds its default
    // property values when returned.
    Add(item);
    return item;
}

const QMetaObject* TProjObjList::ItemClassFor(const QString& /*elementName*/) const {
    // Every element is built as this list's single item class, whatever its tag says.
    return m_itemClass;
}

// ---- TBaseProj ------------------------------------------------------------

TBaseProj::TBaseProj(QObject* owner) : TProjObj(owner) {}

void TBaseProj::Changed(const QVariant& argument) {
    // Dirty marking is skipped during a load, just like the base notification.
    if (Loading()) return;
    // m_isDirty, unlike the modified flag, is cleared again by each successful save and load
    // below.
    m_isDirty = true;
    TProjObj::Changed(argument);
}

void TBaseProj::Assign(const TProjObj& source) {
    if (auto* proj = qobject_cast<const TBaseProj*>(&source)) {
        // File name, root name and the new flag are copied only from another TBaseProj; the dirty
        // flag and version are not copied.
        m_fileName = proj->m_fileName;
        m_rootName = proj->m_rootName;
        m_isNew = proj->m_isNew;
    }
    TProjObj::Assign(source);
}

QString TBaseProj::FileVersionText() {
    // Built from the compile-time version macros, so every save stamps the running program's
    // version.
    return QStringLiteral("%1.%2.%3").arg(DOKUMO_VERSION_MAJOR).arg(DOKUMO_VERSION_MINOR).arg(DOKUMO_VERSION_PATCH);
}

QByteArray TBaseProj::SaveToBytes() {
    QDomDocument doc;
    // The XML declaration goes in as a processing instruction, ahead of the root element.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // The root element takes the object's root name and a version attribute, and the properties
    // are written inside it.
    QDomElement root = doc.createElement(m_rootName);
    root.setAttribute(QStringLiteral("version"), FileVersionText());
    doc.appendChild(root);
    SaveToNode(root);
    // Indents nested elements by 2 spaces per level.
    return doc.toByteArray(2);
}

void TBaseProj::SaveToFile(const QString& fileName) {
    const QByteArray bytes = SaveToBytes();
    // Creates missing parent folders; if that fails, the write below fails and throws.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // QSaveFile takes a short write (disk full) for success; this does not.
    if (!platform::WriteWholeFile(QFile::encodeName(fileName).toStdString(),
                                  std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
        throw EDokumoError(QStringLiteral("Unable to write to %1").arg(fileName));
    // State is updated only after a successful write; after a throw the object stays dirty and
    // keeps its previous file name.
    m_version = FileVersionText();
    m_fileName = fileName;
    m_isDirty = false;
    m_isNew = false;
    AfterSave();
}

void TBaseProj::Save() {
    if (!m_fileName.isEmpty()) SaveToFile(m_fileName);
}

void TBaseProj::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDokumoError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    QDomDocument doc;
    QString message;
    if (!ParseXmlDocument(file.readAll(), doc, &message))
        throw EDokumoError(QStringLiteral("%1: %2").arg(fileName, message));
    const QDomElement root = doc.documentElement();
    // The version attribute is stored as read, before any property loads; a missing attribute
    // gives an empty string.
    m_version = root.attribute(QStringLiteral("version"));
    try {
        // Errors from the property walk are rethrown with the file name in front; by then the
        // object may be partly loaded, and m_fileName still holds the previous name.
        LoadFromNode(root);
    } catch (const EDokumoError& error) {
        throw EDokumoError(QStringLiteral("%1: %2").arg(fileName, error.Message()));
    }
    m_fileName = fileName;
    m_isDirty = false;
    m_isNew = false;
    AfterLoad();
}
