/*
 * Builds and draws the borderless about window. Its labels sit at fixed positions on a 616 by 387
 * surface, under a painted white rounded frame with a gradient title band, and two link labels
 * open the customization's pages. Retranslate rebuilds every text from the captions saved at
 * construction, so it can run any number of times after a language change. A left click on the
 * window or its plain labels accepts the dialog, while clicks on the two links open pages instead.
 */
#include "ui/AboutBox.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "shell/AppInfo.h"
#include "ui/DesktopOpen.h"
#include "ui/Skin.h"

namespace {

constexpr int kBandHeight = 150;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QString LinkMarkup(const QString& text) {
    return QStringLiteral("<a href=\"open\">%1</a>").arg(text.toHtmlEscaped());
}

}  // namespace

TfrmAbout1::TfrmAbout1(QWidget* owner, const QString& productTitle, const QString& homePage, const QString& productPage)
    : QDialog(owner), m_homePage(homePage), m_productPage(productPage) {
    setObjectName(QStringLiteral("frmAbout1"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    // The pointing-hand cursor is inherited by the children and marks the whole window as
    // clickable to close.
    setCursor(Qt::PointingHandCursor);

    imgProduct = MakeLabel(this, "imgProduct");
    imgProduct->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("AppIcon"), QSize(72, 72), devicePixelRatioF()));
    imgProduct->setGeometry(40, 38, 72, 72);
    lblProductTitle = MakeLabel(this, "lblProductTitle", productTitle);
    lblProductTitle->setGeometry(132, 40, kWidth - 170, 40);
    lblVersion = MakeLabel(this, "lblVersion", QStringLiteral("Version"));
    lblVersion->setGeometry(134, 84, kWidth - 170, 24);

    lblHomepage = MakeLabel(this, "lblHomepage", QStringLiteral("Visit our homepage"));
    lblProduct = MakeLabel(this, "lblProduct", QStringLiteral("Product overview"));
    imgCompany = MakeLabel(this, "imgCompany");
    imgCompany->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("imgCompany"), QSize(40, 40), devicePixelRatioF()));
    imgCompany->setGeometry(40, kBandHeight + 30, 40, 40);
    lblCompany = MakeLabel(this, "lblCompany");
    lblCompany->setGeometry(96, kBandHeight + 30, kWidth - 136, 40);
    lblNotice = MakeLabel(this, "lblNotice",
                          QStringLiteral("Warning: this computer program is protected by copyright law and "
                                         "international treaties. Unauthorized reproduction or distribution of this "
                                         "program, or any portion of it, may result in severe civil and criminal "
                                         "penalties."));
    lblNotice->setWordWrap(true);
    lblNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNotice->setGeometry(40, kBandHeight + 90, kWidth - 80, 72);
    // Rich text makes the anchor markup built in Retranslate render as a clickable link.
    for (QLabel* link : {lblHomepage, lblProduct}) link->setTextFormat(Qt::RichText);
    // The captions are captured before the first Retranslate, which replaces the label texts with
    // texts built on them.
    m_versionCaption = lblVersion->text();
    m_homepageCaption = lblHomepage->text();
    m_productCaption = lblProduct->text();

    Retranslate();
    connect(lblHomepage, &QLabel::linkActivated, this, [this] { OpenCustomizationPage(m_homePage); });
    connect(lblProduct, &QLabel::linkActivated, this, [this] { OpenCustomizationPage(m_productPage); });

    // Labels take the mouse events over them, so those that should close the window are filtered
    // here; the two links are left out so their clicks reach linkActivated.
    for (QLabel* closer : {lblCompany, lblNotice, imgCompany, imgProduct, lblProductTitle, lblVersion})
        closer->installEventFilter(this);
}

void TfrmAbout1::Retranslate() {
    // Back to the layout's captions, so that a language without this
    // window's element shows them rather than the last language's.
    lblVersion->setText(m_versionCaption);
    lblHomepage->setText(m_homepageCaption);
    lblProduct->setText(m_productCaption);
    TranslateForm(this);
    setWindowTitle(QApplication::applicationDisplayName());
    // The version is appended after translation; restoring the caption first keeps repeated calls
    // from adding a second copy of it.
    lblVersion->setText(lblVersion->text() + QStringLiteral("  ") + AppFileVersion());
    // The translated text's "%d" becomes the current year and "%s" the company name, so a
    // translation must keep both placeholders for them to appear.
    lblCompany->setText(LangText(QStringLiteral("sCopyright"), QStringLiteral("© %d %s. All rights reserved."))
                            .replace(QLatin1String("%d"), QString::number(QDate::currentDate().year()))
                            .replace(QLatin1String("%s"), QString::fromLatin1(kCompanyName)));
    // The links keep the texts of the layout (or the language's window element).
    for (QLabel* link : {lblHomepage, lblProduct}) {
        // The plain text is escaped before being wrapped, so characters such as "&" or "<" in a
        // translation show literally; adjustSize then fits each label to its link text.
        link->setText(LinkMarkup(link->text()));
        link->adjustSize();
    }
    // The links sit side by side 48 px above the bottom, the second 28 px right of the first's
    // end, so their positions follow the translated widths.
    lblHomepage->move(40, kHeight - 48);
    lblProduct->move(lblHomepage->x() + lblHomepage->width() + 28, kHeight - 48);
}

bool TfrmAbout1::eventFilter(QObject* watched, QEvent* e) {
    // Only left-button releases on widgets inside this window close it; the event is consumed so
    // the label does nothing further with it.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmAbout1::mouseReleaseEvent(QMouseEvent* e) {
    // Covers clicks on the window's own background between the labels.
    if (e->button() == Qt::LeftButton) accept();
    QDialog::mouseReleaseEvent(e);
}

void TfrmAbout1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels so it is not cut at the
    // window's edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(box, 12, 12);
    painter.fillPath(frame, QColor(0xFF, 0xFF, 0xFF));
    // The title band, in the main window's colours.
    QPainterPath band;
    band.addRect(QRectF(0, 0, width(), kBandHeight));
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, QColor(0x1F, 0x4F, 0xD1));
    fill.setColorAt(1, QColor(0x3B, 0x82, 0xF6));
    // Intersecting with the rounded frame rounds the band's top corners to match the window.
    painter.fillPath(frame.intersected(band), fill);
    painter.setPen(QPen(QColor(0xE2, 0xE8, 0xF0), 1));
    // A separator at y 322.5 (387 − 64.5), 40 px in from either side, just above the links.
    painter.drawLine(QPointF(40, kHeight - 64.5), QPointF(width() - 40, kHeight - 64.5));
    painter.setPen(QPen(QColor(0x1D, 0x4E, 0xD8), 1));
    painter.drawPath(frame);
}
