#include "ui/ScannedNotice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "convert/Recognition.h"
#include "jobs/DokumoError.h"
#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/Skin.h"

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 196;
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
    // What the conversion will make of the pictures: their text while
    // recognition is on, else the pictures as they are.
    int32_t mode = kRecognitionAuto;
    if (RecognitionModeFromName(m_config.OcrMode, mode) && mode == kRecognitionOff)
        lblNote->setText(LangText(QStringLiteral("sScanedPDF2"),
                                  QStringLiteral("Its pages are pictures. The converted document will contain the "
                                                 "pictures, not editable text.")));
    else
        lblNote->setText(LangText(QStringLiteral("sScanedPDF2OCR"),
                                  QStringLiteral("Its pages are pictures. Their text will be recognized (OCR), so "
                                                 "the converted document can be edited.")));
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
    // Two lines: a name of 18 characters with the sentence around it may
    // not fit one in every language.
    lblFileName->setWordWrap(true);
    lblFileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFileName->setGeometry(80, 16, kWidth - 100, 46);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNote->setGeometry(80, 64, kWidth - 100, 66);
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
    // A short caption still gets the button's least width (the skin's),
    // its right edge where a caption-wide button would have it.
    const int buttonWidth =
        std::max({caption + kButtonPadding, btnContinue->minimumWidth(), btnContinue->minimumSizeHint().width()});
    const int right = width() - kButtonRight + kButtonPadding;
    btnContinue->setGeometry(right - buttonWidth, this->height() - bottom, buttonWidth, height);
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
