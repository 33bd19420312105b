// The persistence framework of the job model: objects whose published
// properties (Q_PROPERTY, in declaration order, base class first) are written
// to XML and read back without per-class code.
//
// Ownership: an object owns its object-valued properties and every list owns
// its items (QObject parent). All calls on one tree come from one thread at a
// time. Load and save failures raise EDokumoError.
#pragma once

#include <QDomElement>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

#include "jobs/DokumoError.h"

class TBaseObjList;

// Base of every model object. A class publishes its persisted values as
// Q_PROPERTYs; list items need `Q_INVOKABLE explicit T(QObject* owner)`.
// Properties named in Q_CLASSINFO("SecretProperties", "A,B") are written
// empty (their elements stay) and left out of SaveToText.
class TProjObj : public QObject {
    Q_OBJECT
public:
    using ChangeEvent = std::function<void(TProjObj* sender, const QVariant& argument)>;

    explicit TProjObj(QObject* owner = nullptr);
    ~TProjObj() override;

    // The owning TProjObj or TBaseObjList; null for a root.
    QObject* Owner() const { return parent(); }
    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }
    bool Loading() const { return m_loading; }
    const ChangeEvent& OnChange() const { return m_onChange; }
    void SetOnChange(ChangeEvent handler) { m_onChange = std::move(handler); }

    // Marks this object and every owner up to the root as changed; nothing
    // while loading.
    virtual void Changed(const QVariant& argument = QVariant());
    // Copies OnChange and every writable published property (deep for object
    // properties), then Changed.
    virtual void Assign(const TProjObj& source);

    // Adds one child element per published property to `node`.
    void SaveToNode(QDomElement& node) const;
    // Sets the properties from the child elements of `node`, in document
    // order; unknown elements are skipped. Raises EDokumoError for an
    // enumeration or Boolean text that names no identifier ("Invalid
    // property element: %s") or an unknown list class; what was read before
    // the error stays.
    void LoadFromNode(const QDomElement& node);
    // "<Name>value</Name>" lines joined with CR LF, nothing escaped.
    QString SaveToText() const;

    // Asks the owning list to delete and free this object.
    void Remove();

protected:
    // Published properties of this object, in XML order.
    std::vector<int> PublishedProperties() const;
    bool IsSecret(const char* propertyName) const;

private:
    friend class TBaseObjList;
    bool m_modified = false;
    bool m_loading = false;
    ChangeEvent m_onChange;
};

// An ordered list of owned model objects.
class TBaseObjList : public QObject {
    Q_OBJECT
public:
    explicit TBaseObjList(QObject* owner = nullptr);
    ~TBaseObjList() override;

    // The TProjObj the list belongs to.
    TProjObj* OwnerObject() const { return qobject_cast<TProjObj*>(parent()); }
    bool Modified() const { return m_modified; }
    bool Loading() const { return m_loading; }

    int Count() const { return static_cast<int>(m_items.size()); }
    TProjObj* At(int index) const { return m_items.at(static_cast<size_t>(index)); }
    int IndexOf(const TProjObj* item) const;

    // Takes ownership; returns the new index.
    int Add(TProjObj* item);
    void Insert(int index, TProjObj* item);
    // Frees the item.
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    void Exchange(int a, int b);
    // Reorders stably by `less`.
    void Sort(const std::function<bool(const TProjObj*, const TProjObj*)>& less);
    // Replaces the items by copies of `source`'s items (same classes).
    void AssignList(const TBaseObjList& source);

    virtual void Changed();

    void SaveToNode(QDomElement& node) const;
    // Frees all items, then creates one item per child element. A plain list
    // creates the registered class named by the element (EDokumoError
    // "Class %s not found" otherwise); a TProjObjList creates its ItemClass.
    void LoadFromNode(const QDomElement& node);
    QString SaveToText() const;

    // Registers a class for plain lists, by its class name.
    static void RegisterClass(const QMetaObject* meta);

protected:
    // The class of the object for a child element named `elementName`.
    virtual const QMetaObject* ItemClassFor(const QString& elementName) const;
    TProjObj* CreateItem(const QMetaObject* meta);

private:
    void FreeItems();
    std::vector<TProjObj*> m_items;
    bool m_modified = false;
    bool m_loading = false;
};

// A list whose items are all of one class.
class TProjObjList : public TBaseObjList {
    Q_OBJECT
public:
    TProjObjList(const QMetaObject* itemClass, QObject* owner);
    const QMetaObject* ItemClass() const { return m_itemClass; }
    // Creates an ItemClass object, adds it and returns it.
    TProjObj* NewItem();

protected:
    const QMetaObject* ItemClassFor(const QString& elementName) const override;

private:
    const QMetaObject* m_itemClass;
};

// The root of a saved tree.
class TBaseProj : public TProjObj {
    Q_OBJECT
public:
    explicit TBaseProj(QObject* owner = nullptr);

    const QString& FileName() const { return m_fileName; }
    bool IsNew() const { return m_isNew; }
    bool IsDirty() const { return m_isDirty; }
    const QString& RootName() const { return m_rootName; }
    void SetRootName(const QString& name) { m_rootName = name; }
    const QString& Version() const { return m_version; }

    void Changed(const QVariant& argument = QVariant()) override;
    void Assign(const TProjObj& source) override;

    // Reads `fileName`. Raises EDokumoError naming the file when it cannot be
    // read or parsed, or names an unknown identifier.
    void LoadFromFile(const QString& fileName);
    // Writes the tree to `fileName` completely or not at all (the folder is
    // created when missing). Raises EDokumoError "Unable to write to %s".
    void SaveToFile(const QString& fileName);
    // SaveToFile(FileName) when FileName is set.
    void Save();
    // The whole document as it would be written.
    QByteArray SaveToBytes();

    // The program's file version as "%d.%d.%d".
    static QString FileVersionText();

protected:
    virtual void AfterLoad() {}
    virtual void AfterSave() {}

private:
    QString m_fileName;
    bool m_isNew = true;
    bool m_isDirty = true;
    QString m_rootName = QStringLiteral("ProjName");
    QString m_version;
};
