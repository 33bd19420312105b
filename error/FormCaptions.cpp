/*
 * Applies a language file's captions to a window and its components. ApplyFormCaptions first looks
 * under Forms for an element named after the window's object name. Failing that, it looks for an
 * element named after the window's class whose name attribute matches. It sets the window title
 * from that element and passes the element to ApplyChildren. ApplyChildren walks every descendant
 * element and sets the caption of each component found under the matching name.
 */
#include "FormCaptions.h"

#include <QAbstractButton>
#include <QDomElement>
#include <QLabel>
#include <QWidget>

#include "lang/LanguageItem.h"

namespace {

// Labels and buttons take the caption as their text. Any other widget takes it as its title only
// when it is a top-level window, and other objects are left unchanged.
void SetCaption(QObject* target, const QString& caption) {
    if (auto* label = qobject_cast<QLabel*>(target)) label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(target)) button->setText(caption);
    else if (auto* widget = qobject_cast<QWidget*>(target); widget && widget->isWindow())
        widget->setWindowTitle(caption);
}

// `byNameAttribute`: the class-and-`name` shape matches children by their
// `name` attribute, else by the element name.
void ApplyChildren(QWidget* form, const QDomElement& element, bool byNameAttribute) {
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        QString name = byNameAttribute ? child.attribute(QStringLiteral("name")) : QString();
        if (name.isEmpty()) name = child.tagName();
        // findChild searches the whole widget tree. An element therefore reaches a component at
        // any depth, however deeply the element itself is nested.
        if (QObject* component = form->findChild<QObject*>(name)) {
            if (child.hasAttribute(QStringLiteral("Caption")))
                SetCaption(component, child.attribute(QStringLiteral("Caption")));
        }
        // Recursion continues even when no component matches, so captions nested under an unknown
        // element still apply.
        ApplyChildren(form, child, byNameAttribute);
    }
}

}  // namespace

bool ApplyFormCaptions(QWidget* form, const TLanguageItem* item) {
    if (!form || !item || !item->HasDocument()) return false;
    const QDomElement forms = item->Document().documentElement().firstChildElement(QStringLiteral("Forms"));
    const QString componentName = form->objectName();
    const QString className = QString::fromLatin1(form->metaObject()->className());
    QDomElement element = forms.firstChildElement(componentName);
    bool byNameAttribute = false;
    if (element.isNull()) {
        for (QDomElement e = forms.firstChildElement(className); !e.isNull(); e = e.nextSiblingElement(className)) {
            // Only the first class element whose name attribute equals the object name is used.
            if (e.attribute(QStringLiteral("name")) == componentName) {
                element = e;
                byNameAttribute = true;
                break;
            }
        }
    }
    if (element.isNull()) return true;
    if (element.hasAttribute(QStringLiteral("Caption"))) form->setWindowTitle(element.attribute(QStringLiteral("Caption")));
    ApplyChildren(form, element, byNameAttribute);
    return true;
}
