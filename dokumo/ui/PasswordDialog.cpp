/*
 * Builds the fixed-size password dialog of a locked PDF and controls how the typed text leaves it.
 * done() is the only exit: it copies the edit's text into m_password only on an accepted close and
 * then empties the edit. TakePassword hands that copy out. OK is enabled only while the edit holds
 * text, and both done() and Enter check that state, so an empty edit cannot be accepted.
 */
#include "ui/PasswordDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "lang/FormTranslator.h"
#include "ui/DesktopOpen.h"
#include "ui/Skin.h"

namespace {

// One "*" per character, whatever the platform's style would draw.
class TPasswordCharStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Forces "*" as the mask character and passes every other hint to the platform's style.
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

TfrmPassword::TfrmPassword(QWidget* owner, const QString& helpPage) : QDialog(owner), m_helpPage(helpPage) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    imgLock = new QLabel(this);
    imgLock->setObjectName(QStringLiteral("imgLock"));
    imgLock->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("imgPasswordLock"), QSize(36, 36),
                                                      devicePixelRatioF()));
    imgLock->setFixedSize(40, 40);
    imgLock->setAlignment(Qt::AlignCenter);
    lblPrompt = new QLabel(QStringLiteral("Please enter your password for the PDF file."), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    // Made after the edit, so the dialog frees it after the edit.
    auto* passwordStyle = new TPasswordCharStyle;
    passwordStyle->setParent(this);
    edtPassword->setStyle(passwordStyle);
    // Input-method events are turned off for the edit, so typed text reaches it only as key
    // presses.
    edtPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Starts disabled because the edit is empty; the textChanged connection below enables it once
    // there is at least one character.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(imgLock, 0, Qt::AlignTop);
    auto* fields = new QVBoxLayout();
    fields->setSpacing(8);
    fields->addWidget(lblPrompt);
    fields->addWidget(edtPassword);
    top->addLayout(fields, 1);
    root->addLayout(top);
    root->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(edtPassword, &QLineEdit::textChanged, this, [this](const QString& text) { btnOK->setEnabled(!text.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Retranslate();
}

void TfrmPassword::Retranslate() {
    TranslateForm(this);
    // The title is set again after TranslateForm, so it stays the application's display name.
    setWindowTitle(QApplication::applicationDisplayName());
}

TfrmPassword::~TfrmPassword() {
    // Empties the edit even when the dialog is destroyed without done() having run.
    ClearEdit();
}

QString TfrmPassword::TakePassword() {
    // Swaps in an empty string, so the dialog keeps no copy once the caller has taken it.
    return std::exchange(m_password, QString());
}

void TfrmPassword::done(int result) {
    // Catches accept() reached while OK is disabled (empty edit) and leaves the dialog open.
    if (result == QDialog::Accepted && !btnOK->isEnabled()) return;
    // Cancel, Esc and the close button store an empty string, and the emptied edit then disables
    // OK through textChanged.
    m_password = result == QDialog::Accepted ? edtPassword->text() : QString();
    ClearEdit();
    QDialog::done(result);
}

void TfrmPassword::ClearEdit() {
    // setText (unlike clear) also drops the undo history holding the typed text.
    edtPassword->setText(QString());
}

void TfrmPassword::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        // F1 opens the help page and is not passed on to QDialog.
        OpenCustomizationPage(m_helpPage);
        return;
    }
    // Enter only acts through OK, and only while it is enabled.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !btnOK->isEnabled()) return;
    QDialog::keyPressEvent(e);
}

void TfrmPassword::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs after the base show, so the caret is in the edit whenever the dialog appears.
    edtPassword->setFocus();
}

void TfrmPassword::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // A hairline edge, so the white window stays apart from a white list.
    QPainter painter(this);
    painter.setPen(QColor(0xCB, 0xD5, 0xE1));
    // Shrunk by one pixel so the right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
