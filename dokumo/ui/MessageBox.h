// The one message box routine of the windows: text, button set, icon and
// default button; the caption is the application title; always on top.
//
// UI thread only.
#pragma once

#include <QString>

#include <functional>

#include "convert/ConvertMessages.h"

class QWidget;

// The answers, as the platform numbers them.
enum TModalResult : int { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TMessageBoxCall {
    QString Text;
    QString Caption;
    TMessageButtons Buttons = TMessageButtons::Ok;
    TMessageIcon Icon = TMessageIcon::Information;
    int DefaultButton = 1;  // 1 to 4, in the order of the button set
};

// Shows the box modally and returns the answer. `caption` empty: the
// application title (QApplication::applicationDisplayName).
int ShowMessageBox(QWidget* parent, const QString& text, TMessageButtons buttons, TMessageIcon icon,
                   int defaultButton = 1, const QString& caption = QString());

// An information box (OK) and a question (Yes / No, default Yes).
void InformationBox(QWidget* parent, const QString& text);
bool QuestionBox(QWidget* parent, const QString& text);

// Answers every box instead of the user (tests, scripted runs); an empty
// function restores the real boxes.
using TMessageBoxHook = std::function<int(const TMessageBoxCall&)>;
void SetMessageBoxHook(TMessageBoxHook hook);
