/*
 * Builds and drives the error notice window. The constructor places fixed-size controls at the
 * designed rectangles below and applies the language file's captions by component name. SetTexts
 * then overrides the main texts. Only after that does PlaceLinks lay out the detail panel, because
 * link positions depend on the caption widths those texts produce. ToggleDetails grows or shrinks
 * the window by the panel's height and swaps the two Details buttons. The two links call the
 * context's callbacks.
 */
#include "FrmError.h"

#include <QDir>
#include <QFontDatabase>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

#include "FormCaptions.h"
#include "lang/LanguageItem.h"

namespace {

// Designed positions, in pixels of the 457 x 178 window.
constexpr QRect kIconRect(24, 22, 40, 40);
constexpr int kTextLeft = 80;
// Leaves a 20 px right margin: 457 - 80 - 20 = 357 px of text width.
constexpr int kTextWidth = TfrmError::kDesignedWidth - kTextLeft - 20;
constexpr QRect kSorryRect(kTextLeft, 20, kTextWidth, 38);
constexpr QRect kPleaseRect(kTextLeft, 60, kTextWidth, 58);  // three lines in the longer languages
constexpr QRect kDetailRect(14, 124, 104, 30);
// Right-aligned with a 16 px margin: x = 457 - 16 - 96 = 345.
constexpr QRect kCloseRect(TfrmError::kDesignedWidth - 16 - 96, 124, 96, 30);
// The panel lies 10 px below and right of the Details button and stops
// short of the Close button, which moves down beside it.
constexpr int kPanelGap = 10;
// This height is also the amount ToggleDetails grows the window by.
constexpr int kPanelHeight = 66;
// Ends 12 px left of the Close button: 345 - 12 = 333.
constexpr int kPanelRight = kCloseRect.left() - 12;
constexpr int kLinkGap = 5;     // between a caption and its link
constexpr int kLinkMargin = 10;  // between the log link and the panel's edge

// Draws at twice the logical size and marks the pixmap with a device pixel ratio of 2. A size of
// 40 gives an 80 x 80 pixmap that Qt shows as 40 x 40 logical pixels.
QPixmap Picture(int size, const std::function<void(QPainter&)>& paint) {
    constexpr qreal kScale = 2.0;  // sharp on high-density screens too
    QPixmap pixmap(static_cast<int>(size * kScale), static_cast<int>(size * kScale));
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap;
}

// A red disc with a white exclamation mark.
QPixmap ErrorPicture(int size) {
    // All proportions scale with size. At 40 px the bar is 4.4 wide and runs from y 8.8 to 23.2,
    // and the 5.72 px dot starts at y 26.4.
    return Picture(size, [size](QPainter& p) {
        QLinearGradient fill(0, 0, 0, size);
        fill.setColorAt(0, QColor(0xF8, 0x71, 0x71));
        fill.setColorAt(1, QColor(0xDC, 0x26, 0x26));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        p.setBrush(Qt::white);
        const qreal bar = size * 0.11;
        const qreal cx = size / 2.0;
        p.drawRoundedRect(QRectF(cx - bar / 2, size * 0.22, bar, size * 0.36), bar / 2, bar / 2);
        p.drawEllipse(QRectF(cx - bar * 0.65, size * 0.66, bar * 1.3, bar * 1.3));
    });
}

// The arrow of the Details button: down while collapsed, up while expanded.
QIcon ArrowPicture(bool up) {
    constexpr int kSize = 12;
    return QIcon(Picture(kSize, [up](QPainter& p) {
        QPen pen(QColor(0x47, 0x55, 0x69), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        // Only the y values swap, so the same three x points draw a chevron pointing up or down in
        // the 12 px square.
        const qreal top = up ? 8.0 : 4.0;
        const qreal tip = up ? 4.0 : 8.0;
        path.moveTo(2.5, top);
        path.lineTo(6.0, tip);
        path.lineTo(9.5, top);
        p.drawPath(path);
    }));
}

}  // namespace

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setProperty("link", true);  // the style sheet gives links their look
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The click fires on release, and only while the pointer is still over the label, so dragging
    // off the label cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

TfrmError::TfrmError(TErrorWindowContext context, const TLanguageItem* language, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
    setObjectName(QStringLiteral("frmError"));
    setWindowTitle(QStringLiteral("Error"));
    setWindowIcon(QIcon(ErrorPicture(64)));
    setFixedSize(kDesignedWidth, kDesignedHeight);
    // The language's face when it is installed; fontconfig fills in the rest.
    if (language && !language->DefaultFont().Name.isEmpty() && QFontDatabase::hasFamily(language->DefaultFont().Name)) {
        QFont face = font();
        face.setFamily(language->DefaultFont().Name);
        setFont(face);
    }
    CreateControls();
    ApplyFormCaptions(this, language);
    SetTexts(language);
    PlaceLinks();
    // Its designed place: the middle of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmError::CreateControls() {
    m_imgIcon = new QLabel(this);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    m_imgIcon->setGeometry(kIconRect);
    m_imgIcon->setPixmap(ErrorPicture(kIconRect.width()));

    m_lblSorry = new QLabel(this);
    m_lblSorry->setObjectName(QStringLiteral("lblSorry"));
    m_lblSorry->setGeometry(kSorryRect);
    m_lblSorry->setWordWrap(true);
    m_lblSorry->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont sorryFont = m_lblSorry->font();
    sorryFont.setBold(true);
    sorryFont.setPixelSize(13);
    m_lblSorry->setFont(sorryFont);

    m_lblPlease = new QLabel(this);
    m_lblPlease->setObjectName(QStringLiteral("lblPlease"));
    m_lblPlease->setGeometry(kPleaseRect);
    m_lblPlease->setWordWrap(true);
    m_lblPlease->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // One button in two looks, each with its own arrow.
    m_btnDetail = new QPushButton(this);
    m_btnDetail->setObjectName(QStringLiteral("btnDetail"));
    m_btnDetail->setIcon(ArrowPicture(false));
    // Starts hidden so the collapsed look shows first. Both buttons share geometry and slot, so
    // whichever is visible does the toggling.
    m_btnDetail1 = new QPushButton(this);
    m_btnDetail1->setObjectName(QStringLiteral("btnDetail1"));
    m_btnDetail1->setIcon(ArrowPicture(true));
    m_btnDetail1->hide();
    for (QPushButton* button : {m_btnDetail, m_btnDetail1}) {
        button->setGeometry(kDetailRect);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &TfrmError::ToggleDetails);
    }

    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setGeometry(kCloseRect);
    m_btnClose->setDefault(true);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);

    m_pnlDetail = new QWidget(this);
    m_pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    m_pnlDetail->setAttribute(Qt::WA_StyledBackground);
    // With the constants: x = 14 + 10 = 24, y = 153 + 1 + 10 = 164, width = 333 - 14 - 10 = 309,
    // height 66. This lies below the 178 px window until ToggleDetails grows it.
    m_pnlDetail->setGeometry(kDetailRect.left() + kPanelGap, kDetailRect.bottom() + 1 + kPanelGap,
                             kPanelRight - kDetailRect.left() - kPanelGap, kPanelHeight);
    m_pnlDetail->hide();

    m_lblErrorContact = new QLabel(m_pnlDetail);
    m_lblErrorContact->setObjectName(QStringLiteral("lblErrorContact"));
    m_lblContactLink = new TLinkLabel(m_pnlDetail);
    m_lblContactLink->setObjectName(QStringLiteral("lblContactLink"));
    m_lblContactLink->setText(QStringLiteral(">>"));
    connect(m_lblContactLink, &TLinkLabel::Clicked, this, &TfrmError::OpenContact);

    m_lblErrorLog = new QLabel(m_pnlDetail);
    m_lblErrorLog->setObjectName(QStringLiteral("lblErrorLog"));
    m_lblLogDir = new TLinkLabel(m_pnlDetail);
    m_lblLogDir->setObjectName(QStringLiteral("lblLogDir"));
    // The full path goes in for now. PlaceLinks later replaces it with an elided copy.
    m_lblLogDir->setText(m_context.LogFolder);
    connect(m_lblLogDir, &TLinkLabel::Clicked, this, &TfrmError::OpenLog);
}

void TfrmError::SetTexts(const TLanguageItem* language) {
    const auto text = [language](const char* key, const char* fallback) {
        const QString def = QString::fromUtf8(fallback);
        // With no language or no document, the built-in English is used. Otherwise Lookup receives
        // it as the default for the key.
        return language && language->HasDocument() ? language->Lookup(QString::fromLatin1(key), def) : def;
    };
    m_lblSorry->setText(text("sSorry", "Program encountered an unknown error and closed"));
    m_lblPlease->setText(
        text("sPlease", "Please restart the program and try again, or contact our technical support team."));
    const QString details = text("sDetails", "Details");
    m_btnDetail->setText(details);
    m_btnDetail1->setText(details);
    for (QPushButton* button : {m_btnDetail, m_btnDetail1}) {
        // Polishing first makes sizeHint reflect the applied style and font. The width is at least
        // half the designed 104 px (52 px), and the height stays 30.
        button->ensurePolished();
        button->resize(std::max(button->sizeHint().width(), kDetailRect.width() / 2), kDetailRect.height());
    }
    m_lblErrorContact->setText(text("sContact", "Technical Support:"));
    m_lblErrorLog->setText(text("sLogPath", "Error Log:"));
}

void TfrmError::PlaceLinks() {
    constexpr int kLeft = 12;
    constexpr int kRowHeight = 20;
    constexpr int kFirstRow = 12;
    constexpr int kSecondRow = kFirstRow + kRowHeight + 4;
    // Every panel child is polished before any sizeHint is read, so captions and links are
    // measured with their final style.
    for (QWidget* w : m_pnlDetail->findChildren<QWidget*>()) w->ensurePolished();

    const auto place = [](QLabel* caption, QLabel* link, int top, int width) {
        caption->setGeometry(kLeft, top, caption->sizeHint().width(), kRowHeight);
        // right() is inclusive, so adding 1 gives the first pixel after the caption. A caption at
        // x 12 that is 100 wide ends at 111, and its link starts at 117.
        const int x = caption->geometry().right() + 1 + kLinkGap;
        link->setGeometry(x, top, width > 0 ? width : link->sizeHint().width(), kRowHeight);
    };
    place(m_lblErrorContact, m_lblContactLink, kFirstRow, 0);

    // The log link is as wide as the panel allows; a longer path is
    // shortened in the middle and shown whole as a tip.
    m_lblErrorLog->setGeometry(kLeft, kSecondRow, m_lblErrorLog->sizeHint().width(), kRowHeight);
    const int x = m_lblErrorLog->geometry().right() + 1 + kLinkGap;
    // Clamped at zero when a long caption leaves no room. For example, with the link starting at x
    // 100, the 309 px panel leaves 309 - 100 - 10 = 199 px.
    const int width = std::max(0, m_pnlDetail->width() - x - kLinkMargin);
    place(m_lblErrorLog, m_lblLogDir, kSecondRow, width);
    // Elided with the link's own font after its width is fixed, while the tooltip keeps the whole
    // path.
    const QString shown = m_lblLogDir->fontMetrics().elidedText(m_context.LogFolder, Qt::ElideMiddle, width);
    m_lblLogDir->setText(shown);
    m_lblLogDir->setToolTip(m_context.LogFolder);
}

bool TfrmError::DetailsShown() const {
    // isVisibleTo reports the panel's own state relative to the window, so the answer holds even
    // before the window is shown.
    return m_pnlDetail->isVisibleTo(this);
}

void TfrmError::ToggleDetails() {
    // The window and the Close button move by the same panel height, so the panel exactly fills
    // the added strip. For example, 178 grows to 244 and Close moves from y 124 to 190.
    const int grow = m_pnlDetail->height();
    const bool show = !DetailsShown();
    const int delta = show ? grow : -grow;
    // The window's size is fixed, so growing it needs a new fixed size rather than a plain resize.
    setFixedSize(width(), height() + delta);
    m_btnClose->move(m_btnClose->x(), m_btnClose->y() + delta);
    m_pnlDetail->setVisible(show);
    m_btnDetail->setVisible(!show);
    m_btnDetail1->setVisible(show);
    (show ? m_btnDetail1 : m_btnDetail)->setFocus();
}

QString TfrmError::LogLinkTarget() const {
    // Checked on every click, so a log folder created later is opened once it exists.
    return QFileInfo(m_context.LogFolder).isDir() ? m_context.LogFolder : m_context.ProgramFolder;
}

void TfrmError::OpenContact() {
    // Without a callback nothing happens. SupportPage is passed on as it is, even when empty.
    if (m_context.OpenUrl) m_context.OpenUrl(m_context.SupportPage);
}

void TfrmError::OpenLog() {
    if (m_context.OpenFolder) m_context.OpenFolder(LogLinkTarget());
}
