// The password dialog (TfrmPassword) of a locked PDF: a masked edit, OK
// (only with some text) and Cancel; F1 opens the help page.
//
// The password leaves the dialog only through TakePassword; the edit is
// emptied (with its undo history) as soon as the dialog closes. UI thread
// only.
#pragma once

#include <QDialog>

#include "ui/Retranslate.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPassword : public QDialog, public TLanguageAware {
    Q_OBJECT
public:
    static constexpr int kWidth = 331;
    static constexpr int kHeight = 144;

    // `helpPage`: the customization's online help page (may be empty).
    TfrmPassword(QWidget* owner, const QString& helpPage);
    ~TfrmPassword() override;

    // The text entered before OK; empty after Cancel. Hands it over once.
    QString TakePassword();

    QLineEdit* PasswordEdit() const { return edtPassword; }
    QPushButton* OkButton() const { return btnOK; }
    QPushButton* CancelButton() const { return btnCancel; }

    void done(int result) override;
    void Retranslate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ClearEdit();

    QString m_helpPage;
    QString m_password;
    QLabel* imgLock;
    QLabel* lblPrompt;
    QLineEdit* edtPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
