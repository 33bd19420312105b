/*
 * Builds the top-level progress window for a batch of added files and updates it step by step. The
 * constructor lays out a title, a read-only file-name field, a count field and a bar on an opaque
 * body, then ties the window to its owner and centres it there. Step fills the fields and shows
 * the window on first use, and End closes it once, shortly afterwards. Because the window has no
 * frame, pressing and dragging anywhere on it moves it.
 */
#include "ui/AddFileProgress.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "lang/LanguageMgr.h"
#include "ui/TextFit.h"

namespace {

const QSize kBodySize(322, 109);

QLineEdit* MakeReadOnlyField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setFrame(false);
    return field;
}

}  // namespace

TfrmAddFileProgress::TfrmAddFileProgress(QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmAddFileProgress"));
    // Closing deletes the window, which is how End frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kBodySize);

    // Opaque: without a compositing manager a translucent margin shows black.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("AddForm"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setGeometry(rect());

    m_title = new QLabel(body);
    m_title->setObjectName(QStringLiteral("lblAddTitle"));
    m_fileName = MakeReadOnlyField(body, "edtAddFileName");
    m_count = MakeReadOnlyField(body, "edtAddCount");
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_bar = new QProgressBar(body);
    m_bar->setObjectName(QStringLiteral("pbAddFiles"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);

    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(16, 12, 16, 14);
    grid->setVerticalSpacing(8);
    grid->addWidget(m_title, 0, 0, 1, 2);
    grid->addWidget(m_fileName, 1, 0);
    grid->addWidget(m_count, 1, 1);
    grid->addWidget(m_bar, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    if (owner) {
        // winId creates the native window so that windowHandle is non-null for setTransientParent.
        winId();
        if (QWindow* ownerWindow = owner->window()->windowHandle()) windowHandle()->setTransientParent(ownerWindow);
        const QRect frame = owner->window()->frameGeometry();
        // The 322 by 109 window's centre is (160, 54), so its top-left lands 160 px left of and 54
        // px above the owner frame's centre.
        move(frame.center() - rect().center());
    }
    Retranslate();
}

void TfrmAddFileProgress::Retranslate() {
    m_title->setText(LangText(QStringLiteral("sAddPDFFile"), QStringLiteral("Add PDF Files…")));
}

void TfrmAddFileProgress::Step(const TFileIndexInfo& info, int total) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    // The name alone, without its folder, is fitted to 200 px as measured with a 9-point Tahoma
    // font.
    m_fileName->setText(FitMiddle(QFileInfo(info.FilePath).fileName(), 200, font));
    m_count->setText(QStringLiteral("%1/%2").arg(info.Index).arg(total));
    // The percentage is rounded: 3 of 7 gives 42.86, shown as 43. A total of zero shows a full
    // bar, and an index past the total is held at 100.
    const int percent = total > 0 ? static_cast<int>(std::lround(100.0 * info.Index / total)) : 100;
    m_bar->setValue(std::min(100, percent));
    if (!isVisible()) show();
}

void TfrmAddFileProgress::End() {
    // A second call is ignored, so only one close is scheduled; the timer is tied to this window
    // and does not fire after the window is gone.
    if (m_ending) return;
    m_ending = true;
    QTimer::singleShot(100, this, [this] {
        m_count->hide();
        close();
    });
}

QString TfrmAddFileProgress::FileText() const {
    return m_fileName->text();
}

QString TfrmAddFileProgress::CountText() const {
    return m_count->text();
}

int TfrmAddFileProgress::Percent() const {
    return m_bar->value();
}

void TfrmAddFileProgress::mousePressEvent(QMouseEvent* event) {
    // The offset keeps the grabbed point under the pointer while mouseMoveEvent moves the window.
    if (event->button() == Qt::LeftButton) m_dragOffset = event->globalPosition().toPoint() - pos();
    QWidget::mousePressEvent(event);
}

void TfrmAddFileProgress::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}
