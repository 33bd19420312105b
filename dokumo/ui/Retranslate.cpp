/*
 * Walks the top-level windows and gives each named one, except the caller, its texts again:
 * through Retranslate() where it has one, else from its window element.
 */
#include "ui/Retranslate.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "lang/FormTranslator.h"

void RetranslateOpenWindows(QWidget* except) {
    // A retranslation may close or create windows: walk a guarded copy.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
    for (const QPointer<QWidget>& w : windows) {
        if (!w || w == except || w->objectName().isEmpty()) continue;
        if (auto* aware = dynamic_cast<TLanguageAware*>(w.data())) {
            aware->Retranslate();
            continue;
        }
        // A plain window parented to except is left for except to translate.
        if (except && except->isAncestorOf(w)) continue;
        TranslateForm(w);
    }
}
