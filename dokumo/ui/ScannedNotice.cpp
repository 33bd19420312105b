#include "ui/ScannedNotice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "jobs/DokumoError.h"
#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/Skin.h"

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 176;
constexpr int kShortLimit = 18;
constexpr int kButtonPadding = 40;  // Continue: its caption plus this
constexpr int kButtonRight = 60;    // Continue's left: this plus its caption from the right edge

}  // namespace

QString ShortScannedName(const QString& fileName) {
    if (fileName.size() <= kShortLimit) return fileName;
    return fileName.left(7) + QChar(0x2026) + fileName.right(8);
}

void TScanedPDFForm::Retranslate() {
    TranslateForm(this);
    setWindowTitle(QApplication::applicationDisplayName());
    lblFileName->setText(LangText(QStringLiteral("sScanedPDF1"), QStringLiteral("\"%s\" is a scanned PDF."))
                             .replace(QLatin1String("%s"), ShortScannedName(m_fileName)));
    lblNote->setText(LangText(QStringLiteral("sScanedPDF2"),
                              QStringLiteral("Its pages are pictures. The converted document will contain the "
                                             "pictures, not editable text.")));
    cbDontRemind->setText(LangText(QStringLiteral("sDontRemind"), QStringLiteral("Don't remind me again")));
    btnContinue->setText(LangText(QStringLiteral("sContinue"), QStringLiteral("Continue")));
    PlaceContinue();
}

TScanedPDFForm::TScanedPDFForm(QWidget* owner, const QString& fileName, TProductConfig& config)
    : QDialog(owner), m_config(config), m_fileName(fileName) {
    setObjectName(QStringLiteral("ScanedPDFForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    imgScan = new QLabel(this);
    imgScan->setObjectName(QStringLiteral("imgScan"));
    imgScan->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("btnPDFIconScan"), QSize(40, 49), devicePixelRatioF()));
    imgScan->setGeometry(20, 22, 44, 52);
    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setGeometry(80, 20, kWidth - 100, 24);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNote->setGeometry(80, 50, kWidth - 100, 56);
    cbDontRemind = new QCheckBox(this);
    cbDontRemind->setObjectName(QStringLiteral("cbDontRemind"));
    btnContinue = new QPushButton(this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setDefault(true);

    lblFileName->setToolTip(fileName);
    Retranslate();

    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbDontRemind, &QCheckBox::toggled, this, [this](bool checked) {
        // Kept at once, so no later notice shows, now or after a restart.
        m_config.ShowScanForm = !checked;
        try {
            m_config.Ini().WriteBool(QStringLiteral("OTHER"), QStringLiteral("ShowScanForm"), m_config.ShowScanForm);
        } catch (const EDokumoError& e) {
            RunLog::WriteLog(e.Message());
        }
    });
}

void TScanedPDFForm::PlaceContinue() {
    const int caption = btnContinue->fontMetrics().horizontalAdvance(btnContinue->text());
    const int height = std::max(32, btnContinue->sizeHint().height());
    const int bottom = height + 16;
    btnContinue->setGeometry(width() - kButtonRight - caption, this->height() - bottom, caption + kButtonPadding, height);
    cbDontRemind->setGeometry(20, this->height() - bottom, std::max(0, btnContinue->x() - 32), height);
}

void TScanedPDFForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    PlaceContinue();
}

void TScanedPDFForm::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // A hairline edge, so the white window stays apart from a white list.
    QPainter painter(this);
    painter.setPen(QColor(0xCB, 0xD5, 0xE1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
