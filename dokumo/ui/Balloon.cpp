/*
 * Lays out, shapes, colours and shows balloon windows that point at a spot on screen.
 * BalloonLayout computes every rectangle of a style from fixed constants, and GrownBalloonLayout
 * stretches that layout when the text needs more room. BalloonOutline turns the body and anchor
 * into a rounded body with a tail, which serves as both the window mask and the painted shape.
 * TfrmBalloon applies a layout to its child widgets, and its two static show functions place it so
 * the tail's tip lands on the given point. A process-wide flag, turned off by the note's check
 * box, decides whether the password note shows.
 */
#include "ui/Balloon.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <QToolButton>

#include <algorithm>

#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "ui/DesktopOpen.h"
#include "ui/Skin.h"

namespace {

constexpr int kMargin = 10;        // text inset from the body's left; extra width and height of the window
constexpr int kCloseSize = 16;
constexpr int kCloseInset = 3;     // close button inside the body's top-right corner
constexpr int kBottomGap = 5;      // check box and link above the body's bottom
constexpr int kRowHeight = 18;     // check box and link
constexpr int kCornerRadius = 8;   // corner arcs 16 x 16
constexpr int kTailWidth = 14;
constexpr int kNoteListGap = 23;   // the password note keeps clear of the list's bottom edge
constexpr int kNoteGrowth = 10;

// Held only in memory here; a ticked check box on any note turns it off for every later note.
bool g_passwordNoteEnabled = true;

// The layouts keep line breaks as "\r\n"; a label wants plain "\n".
QString DisplayText(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

int BodyBottom(const QRect& body) {
    return body.top() + body.height();
}

}  // namespace

// Example for the default style: a 230 by 80 body with the anchor at (16, 100) gives a 240 by 110
// window. The close button sits at (211, 3, 16, 16) and the check row at (10, 57, 210, 18). The
// text fills (10, 19, 206, 36), from below the close button down to two pixels above the check
// row.
TBalloonLayout BalloonLayout(int style, bool firstRows) {
    TBalloonLayout l;
    switch (style) {
        case bsPasswordNote:
            // With firstRows the body moves 20 px down and the tail points up to (16, 0) from the
            // body's top instead of down from its bottom.
            l.Body = firstRows ? QRect(0, 20, 230, 100) : QRect(0, 0, 230, 90);
            l.Anchor = firstRows ? QPoint(16, 0) : QPoint(16, 100);
            l.CloseShown = l.CheckShown = true;
            break;
        case bsOcrHint:
            l.Body = QRect(0, 0, 350, 90);
            l.Anchor = QPoint(16, 100);
            l.LinkShown = true;
            break;
        case bsScannedHint:
            l.Body = QRect(0, 0, 150, 40);
            l.Anchor = QPoint(10, 50);
            break;
        case bsNote:
            l.Body = QRect(0, 0, 230, 80);
            l.Anchor = QPoint(16, 100);
            l.CloseShown = true;
            break;
        default:
            l.Body = QRect(0, 0, 230, 80);
            l.Anchor = QPoint(16, 100);
            l.CloseShown = l.CheckShown = true;
            break;
    }
    const int bottom = BodyBottom(l.Body);
    // The height reaches the lower of the body's bottom and the anchor, plus kMargin, so a tail
    // below the body fits. A tail above fits within the body's own top offset.
    l.Window = QSize(l.Body.width() + kMargin, std::max(bottom, l.Anchor.y()) + kMargin);
    const int bodyRight = l.Body.left() + l.Body.width();
    l.Close = QRect(bodyRight - kCloseInset - kCloseSize, l.Body.top() + kCloseInset, kCloseSize, kCloseSize);
    const QRect lowRow(kMargin, bottom - kBottomGap - kRowHeight, l.Body.width() - 2 * kMargin, kRowHeight);
    if (l.CheckShown) l.Check = lowRow;
    if (l.LinkShown) l.Link = lowRow;
    // The text runs down to the check box or link, else to the body's bottom.
    const int textBottom = (l.CheckShown || l.LinkShown) ? lowRow.top() - 2 : bottom - kMargin + 2;
    if (style == bsOcrHint) {
        const int top = l.Body.top() + 5;
        // The text is at most 80 px tall and spans the window width less 20, wider than the other
        // styles' text.
        l.Label = QRect(kMargin, top, l.Window.width() - 20, std::min(80, textBottom - top));
    } else if (style == bsScannedHint) {
        l.Label = QRect(kMargin, l.Body.top() + 5, l.Window.width() - 30, 30);
    } else if (l.CloseShown) {
        const int top = l.Close.top() + l.Close.height();
        // The text starts under the close button, and its right edge reaches 5 px into the close
        // button's column.
        l.Label = QRect(kMargin, top, l.Close.left() - kMargin + 5, textBottom - top);
    } else {
        const int top = l.Body.top() + kMargin;
        l.Label = QRect(kMargin, top, l.Window.width() - 30, textBottom - top);
    }
    return l;
}

// Only the height grows: the body and text get taller, the bottom row moves down, and a tail below
// moves with the bottom. Example: 12 extra on the default layout gives a 230 by 92 body, text
// height 48, the check row at y 69, the anchor at (16, 112) and a 122-pixel-high window. Zero or
// negative extra returns the layout unchanged.
TBalloonLayout GrownBalloonLayout(const TBalloonLayout& layout, int extra) {
    TBalloonLayout l = layout;
    if (extra <= 0) return l;
    // This is decided on the old bottom, because after growing, the body could reach past the
    // anchor and the tail would then be taken as above.
    const bool tailBelow = l.Anchor.y() >= BodyBottom(l.Body);
    l.Body.setHeight(l.Body.height() + extra);
    l.Label.setHeight(l.Label.height() + extra);
    l.Check.translate(0, extra);
    l.Link.translate(0, extra);
    if (tailBelow) l.Anchor.ry() += extra;
    l.Window.rheight() += extra;
    return l;
}

QPainterPath BalloonOutline(const QRect& body, const QPoint& anchor) {
    const QRectF box(body);
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    // An anchor above the body's top puts the tail on the top edge; any other anchor puts it on
    // the bottom edge.
    const bool top = anchor.y() < body.top();
    const qreal edge = top ? box.top() : box.bottom();
    const qreal inward = top ? 1 : -1;  // overlap the body so the union joins
    // The tail's base is 14 px wide and starts 2 px right of the anchor, kept clear of the rounded
    // corners. For a 230-wide body at x 0, its left end stays within 8 to 208, so an anchor x of
    // 16 gives a base from 18 to 32.
    const qreal left = std::clamp<qreal>(anchor.x() + 2, box.left() + kCornerRadius,
                                         box.right() - kCornerRadius - kTailWidth);
    QPainterPath tail;
    // The base sits one pixel inside the body so the union has no seam; simplified merges the
    // pieces into one outline.
    tail.addPolygon(QPolygonF({QPointF(left, edge + inward), QPointF(anchor), QPointF(left + kTailWidth, edge + inward),
                               QPointF(left, edge + inward)}));
    return path.united(tail).simplified();
}

TBalloonColors BalloonColors(int productId) {
    auto two = [](QColor pen, QColor a, QColor b) {
        // The lighter colour at the top: the body reads like lit from above.
        if (a.lightness() < b.lightness()) std::swap(a, b);
        // Every colour set built this way shares one dark text colour.
        return TBalloonColors{pen, a, b, QColor(0x1F, 0x29, 0x37)};
    };
    switch (productId) {
        case 417: return two(QColor(76, 114, 131), QColor(168, 213, 240), QColor(209, 230, 252));
        // This case bypasses the swap and uses white text on a single fill colour.
        case 418: return TBalloonColors{QColor(73, 238, 252), QColor(86, 155, 202), QColor(86, 155, 202), Qt::white};
        case 485: return two(QColor(160, 164, 168), QColor(188, 201, 210), QColor(223, 232, 239));
        case 486: return two(QColor(171, 185, 203), QColor(208, 218, 233), QColor(230, 237, 248));
        case 509:
        case 534: return two(QColor(153, 102, 51), QColor(243, 253, 255), QColor(250, 244, 192));
        case 535: return two(QColor(101, 131, 177), QColor(243, 253, 255), QColor(254, 254, 254));
        default: return two(QColor(160, 164, 168), Qt::white, Qt::white);
    }
}

// The window's left is 16 px left of the icon point, matching the anchor x. With more than 23 px
// between the icon and the list's bottom, the anchor is placed on the icon and the window is made
// 10 px taller. Otherwise the window is lifted so its bottom stays 23 px above the list's bottom
// edge. Example with firstRows, icon y 100 and list bottom 300: anchor y is 0, giving top 100 and
// height 140.
QRect PasswordNoteGeometry(const QPoint& iconPoint, const QPoint& listBottomLeft, bool firstRows) {
    const TBalloonLayout l = BalloonLayout(bsPasswordNote, firstRows);
    QRect g(QPoint(iconPoint.x() - 16, 0), l.Window);
    if (listBottomLeft.y() - iconPoint.y() > kNoteListGap) {
        g.moveTop(iconPoint.y() - l.Anchor.y());
        g.setHeight(g.height() + kNoteGrowth);
    } else {
        g.moveTop(listBottomLeft.y() - kNoteListGap - g.height());
    }
    return g;
}

// ---- the window ----

TfrmBalloon::TfrmBalloon(QWidget* owner, int style, bool firstRows, const TSettings& settings)
    : QWidget(owner), m_style(style), m_layout(BalloonLayout(style, firstRows)),
      m_colors(BalloonColors(settings.ProductID)), m_morePage(settings.MorePage) {
    setObjectName(QStringLiteral("frmBalloon"));
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (style == bsScannedHint) {
        // A hover hint: it must not take the focus or the mouse from the icon.
        flags |= Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    setWindowFlags(flags);
    // The translucent background lets the painted outline show its corners; WA_DeleteOnClose frees
    // the balloon when it closes.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_layout.Window);
    // The text colour comes from the product colours, and the transparent background lets the
    // gradient show through.
    setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: %1; background: transparent; }")
                      .arg(m_colors.Text.name()));

    lblText = new QLabel(QStringLiteral("This file is password protected. \r\nYou need enter the password to unlock it."),
                         this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setIcon(TSkinEngine::Instance().Icon(QStringLiteral("btnBalloonClose")));
    btnClose->setIconSize(QSize(10, 10));
    btnClose->setAutoRaise(true);
    btnClose->setCursor(Qt::PointingHandCursor);
    cbDontShow = new QCheckBox(QStringLiteral("Don't show this again"), this);
    cbDontShow->setObjectName(QStringLiteral("cbDontShow"));
    lblMore = new QLabel(this);
    lblMore->setObjectName(QStringLiteral("lblMore"));
    lblMore->setTextFormat(Qt::RichText);
    lblMore->setCursor(Qt::PointingHandCursor);

    // The layout's text is saved so Retranslate can translate from it again after the label text
    // has been replaced.
    m_layoutText = lblText->text();
    Retranslate();
    ApplyLayout();
    btnClose->setVisible(m_layout.CloseShown);
    cbDontShow->setVisible(m_layout.CheckShown);
    lblMore->setVisible(m_layout.LinkShown);

    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    // Only ticking turns the notes off; unticking does not turn them back on.
    connect(cbDontShow, &QCheckBox::toggled, this, [](bool checked) {
        if (checked) SetPasswordNoteEnabled(false);
    });
    connect(lblMore, &QLabel::linkActivated, this, [this] { OpenCustomizationPage(m_morePage); });
}

void TfrmBalloon::ApplyLayout() {
    setFixedSize(m_layout.Window);
    lblText->setGeometry(m_layout.Label);
    btnClose->setGeometry(m_layout.Close);
    cbDontShow->setGeometry(m_layout.Check);
    lblMore->setGeometry(m_layout.Link);
    // Without a compositor the transparent corners would show; the mask
    // keeps the window to its shape (a pixel wider for the smoothed edge).
    const QPainterPath shape = BalloonOutline(m_layout.Body, m_layout.Anchor);
    setMask(QRegion(shape.toFillPolygon().toPolygon()).united(QRegion(shape.toFillPolygon().toPolygon()).translated(1, 1)));
}

// The label is reset to the layout text so TranslateForm can replace it. Then either the caller's
// text set by ShowBalloon is put back, or the translated text is used with its "\r\n" breaks
// turned into "\n". The link is rebuilt as escaped rich text on each call.
void TfrmBalloon::Retranslate() {
    const QString callerText = lblText->text();
    lblText->setText(m_layoutText);
    TranslateForm(this);
    lblText->setText(m_callerText ? callerText : DisplayText(lblText->text()));
    lblMore->setText(QStringLiteral("<a href=\"more\">%1</a>")
                         .arg(LangText(QStringLiteral("sOCRMore"), QStringLiteral("Tell me more about OCR")).toHtmlEscaped()));
}

TfrmBalloon* TfrmBalloon::ShowBalloon(QWidget* owner, const QString& text, const QPoint& screenPoint, int style,
                                      const TSettings& settings) {
    auto* balloon = new TfrmBalloon(owner, style, false, settings);
    if (!text.isEmpty()) {
        balloon->lblText->setText(DisplayText(text));
        balloon->m_callerText = true;
        // A translated text may need more lines than the style has room
        // for (CJK faces are taller): the balloon grows, the text stays whole.
        const QRect room = balloon->m_layout.Label;
        // This is the height of the text wrapped to the label width, measured against an
        // effectively unlimited height. For example, a need of 52 against a room of 36 grows the
        // layout by 16.
        const int need = balloon->lblText->fontMetrics()
                             .boundingRect(QRect(0, 0, room.width(), 100000), Qt::AlignLeft | Qt::TextWordWrap,
                                           balloon->lblText->text())
                             .height();
        if (need > room.height()) {
            balloon->m_layout = GrownBalloonLayout(balloon->m_layout, need - room.height());
            balloon->ApplyLayout();
        }
    }
    // The window is placed so the anchor, the tail's tip, lands on screenPoint.
    balloon->move(screenPoint - balloon->m_layout.Anchor);
    balloon->show();
    // A hover hint is neither raised nor activated, so the icon under it keeps the focus.
    if (style != bsScannedHint) {
        balloon->raise();
        balloon->activateWindow();
    }
    balloon->update();
    return balloon;
}

TfrmBalloon* TfrmBalloon::ShowPasswordNote(QWidget* owner, const QPoint& iconPoint, const QPoint& listBottomLeft,
                                           bool firstRows, const TSettings& settings) {
    // Returns null without creating a window once the note has been turned off.
    if (!g_passwordNoteEnabled) return nullptr;
    auto* balloon = new TfrmBalloon(owner, bsPasswordNote, firstRows, settings);
    const QRect geometry = PasswordNoteGeometry(iconPoint, listBottomLeft, firstRows);
    // The size from PasswordNoteGeometry, up to 10 px taller than the layout's window, overrides
    // the size set in the constructor.
    balloon->setFixedSize(geometry.size());
    balloon->move(geometry.topLeft());
    balloon->show();
    balloon->raise();
    balloon->activateWindow();
    balloon->update();
    return balloon;
}

bool TfrmBalloon::PasswordNoteEnabled() {
    return g_passwordNoteEnabled;
}

void TfrmBalloon::SetPasswordNoteEnabled(bool enabled) {
    g_passwordNoteEnabled = enabled;
}

bool TfrmBalloon::event(QEvent* e) {
    // Clicking anywhere else ends it.
    if (e->type() == QEvent::WindowDeactivate && m_style != bsScannedHint && isVisible()) close();
    return QWidget::event(e);
}

void TfrmBalloon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the one-pixel pen lies on whole pixels.
    const QPainterPath outline = BalloonOutline(m_layout.Body, m_layout.Anchor).translated(0.5, 0.5);
    // The vertical gradient spans the body only, from Top at its top to Bottom at its bottom; a
    // tail beyond it takes the nearer end colour.
    QLinearGradient fill(0, m_layout.Body.top(), 0, BodyBottom(m_layout.Body));
    fill.setColorAt(0, m_colors.Top);
    fill.setColorAt(1, m_colors.Bottom);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(m_colors.Pen, 1));
    painter.drawPath(outline);
}
