// The balloon (TfrmBalloon): a borderless window that points at a spot on
// the screen with a short text. Styles: 0 the password note of a locked
// file, 3 the OCR hint (with a "more" link), 4 the scanned-PDF hint, 5 a note
// with a close button; any other style a note with a close button and the
// "Don't show this again" box.
//
// The geometry is computed by the free functions below so it can be checked
// without a screen. UI thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/Retranslate.h"

class QCheckBox;
class QLabel;
class QToolButton;

enum TBalloonStyle : int { bsPasswordNote = 0, bsOcrHint = 3, bsScannedHint = 4, bsNote = 5 };

// Where everything of a balloon lies, in window coordinates.
struct TBalloonLayout {
    QRect Body;      // the rounded body
    QPoint Anchor;   // the tail's tip
    QSize Window;    // the whole window
    bool CloseShown = false, CheckShown = false, LinkShown = false;
    QRect Close, Label, Check, Link;

    bool TailOnTop() const { return Anchor.y() < Body.top(); }
};

// The layout of `style`. `firstRows`: the password note of a row among the
// first five, which hangs below its point instead of above it.
TBalloonLayout BalloonLayout(int style, bool firstRows = false);

// `layout` with the body, the text and the window `extra` px taller: the
// check box and link stay at the body's bottom, a tail below the body moves
// down with it. For a caller's text longer than the style's room.
TBalloonLayout GrownBalloonLayout(const TBalloonLayout& layout, int extra);

// The outline: a rounded rectangle (corner arcs 16 x 16) with a tail from
// the top or bottom edge to the anchor.
QPainterPath BalloonOutline(const QRect& body, const QPoint& anchor);

struct TBalloonColors {
    QColor Pen, Top, Bottom, Text;
};
// The product's balloon colours (by product identifier).
TBalloonColors BalloonColors(int productId);

// The window geometry of the password note: `iconPoint` is where it points,
// `listBottomLeft` the list's bottom-left corner (both on the screen).
QRect PasswordNoteGeometry(const QPoint& iconPoint, const QPoint& listBottomLeft, bool firstRows);

class TfrmBalloon : public QWidget, public TLanguageAware {
    Q_OBJECT
public:
    struct TSettings {
        int ProductID = 0;
        QString MorePage;  // the OCR information page of the link
    };

    // Creates, lays out, places (the anchor on `screenPoint`) and shows a
    // balloon owned by `owner`; it frees itself when closed. `text` empty
    // keeps the layout's text. Style 4 never takes the focus: it is closed
    // by its caller.
    static TfrmBalloon* ShowBalloon(QWidget* owner, const QString& text, const QPoint& screenPoint, int style,
                                    const TSettings& settings);
    // The password note: null when it is switched off for this run.
    static TfrmBalloon* ShowPasswordNote(QWidget* owner, const QPoint& iconPoint, const QPoint& listBottomLeft,
                                         bool firstRows, const TSettings& settings);

    // The password note is shown until its box is ticked once in a run.
    static bool PasswordNoteEnabled();
    static void SetPasswordNoteEnabled(bool enabled);

    int Style() const { return m_style; }
    const TBalloonLayout& Layout() const { return m_layout; }
    QLabel* TextLabel() const { return lblText; }
    QToolButton* CloseButton() const { return btnClose; }
    QCheckBox* DontShowBox() const { return cbDontShow; }
    QLabel* MoreLink() const { return lblMore; }

    // The layout's text and the link again; a caller's text stays.
    void Retranslate() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TfrmBalloon(QWidget* owner, int style, bool firstRows, const TSettings& settings);
    // Places the parts and the window's shape after the layout.
    void ApplyLayout();

    int m_style;
    TBalloonLayout m_layout;
    TBalloonColors m_colors;
    QString m_morePage;
    QString m_layoutText;     // the password note as the layout has it
    bool m_callerText = false;  // the text came from the caller, not the layout
    QLabel* lblText;
    QToolButton* btnClose;
    QCheckBox* cbDontShow;
    QLabel* lblMore;
};
