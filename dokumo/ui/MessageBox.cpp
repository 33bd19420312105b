/*
 * Shows every message box through one routine, where a process-wide hook, when set, gives the
 * answer and no box is shown. Otherwise the routine builds a QMessageBox with buttons translated
 * by button set, clamps the default button and maps the pressed button back to a TModalResult.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "lang/LanguageMgr.h"

namespace {

// A function-local static, so the hook is ready on first use whatever the static initialisation
// order. It stays empty until SetMessageBoxHook is called.
TMessageBoxHook& Hook() {
    static TMessageBoxHook hook;
    return hook;
}

}  // namespace

void SetMessageBoxHook(TMessageBoxHook hook) {
    Hook() = std::move(hook);
}

int ShowMessageBox(QWidget* parent, const QString& text, TMessageButtons buttons, TMessageIcon icon,
                   int defaultButton, const QString& caption) {
    // The call record is built before the hook check, so the hook sees the resolved caption and
    // not an empty one.
    TMessageBoxCall call{text, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, buttons, icon,
                         defaultButton};
    if (Hook()) return Hook()(call);

    QMessageBox box(parent);
    box.setWindowTitle(call.Caption);
    box.setText(text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (icon) {
        case TMessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case TMessageIcon::Question: box.setIcon(QMessageBox::Question); break;
        case TMessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case TMessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int result;
    };
    // The box's own buttons speak the interface language too.
    const auto buttonText = [](QMessageBox::StandardButton button) {
        switch (button) {
            case QMessageBox::Ok: return LangText(QStringLiteral("sMsgOK"), QStringLiteral("OK"));
            case QMessageBox::Cancel: return LangText(QStringLiteral("sMsgCancel"), QStringLiteral("Cancel"));
            case QMessageBox::Yes: return LangText(QStringLiteral("sMsgYes"), QStringLiteral("Yes"));
            default: return LangText(QStringLiteral("sMsgNo"), QStringLiteral("No"));
        }
    };
    QList<Choice> choices;
    switch (buttons) {
        // Each choice pairs the standard button with the answer value the caller gets for it.
        case TMessageButtons::Ok: choices = {{QMessageBox::Ok, mrOk}}; break;
        case TMessageButtons::OkCancel: choices = {{QMessageBox::Ok, mrOk}, {QMessageBox::Cancel, mrCancel}}; break;
        case TMessageButtons::YesNo: choices = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}}; break;
        case TMessageButtons::YesNoCancel:
            choices = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}, {QMessageBox::Cancel, mrCancel}};
            break;
    }
    for (const Choice& c : choices) box.addButton(c.button)->setText(buttonText(c.button));
    // Out-of-range defaults are clamped. For example, 0 with YesNo picks Yes, and 5 with OkCancel
    // picks Cancel (index 1).
    const int d = std::clamp(defaultButton, 1, static_cast<int>(choices.size())) - 1;
    box.setDefaultButton(choices[d].button);
    // With standard buttons added through addButton, exec returns the pressed button's
    // StandardButton value.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice& c : choices)
        if (c.button == answer) return c.result;
    // Closed with Esc or the title bar: the box's escape choice.
    return buttons == TMessageButtons::YesNo ? mrNo : (buttons == TMessageButtons::Ok ? mrOk : mrCancel);
}

void InformationBox(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, text, TMessageButtons::Ok, TMessageIcon::Information);
}

bool QuestionBox(QWidget* parent, const QString& text) {
    // Default 1 is Yes. Esc gives mrNo, so the result is false.
    return ShowMessageBox(parent, text, TMessageButtons::YesNo, TMessageIcon::Question, 1) == mrYes;
}
