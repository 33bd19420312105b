/*
 * Draws and drives the file list. TFSFileListView is a scroll area whose canvas holds one
 * TFileListItemView per file, stacked at a fixed pitch, and each row owns a TFileListItem that
 * callers use to set its texts, icons, page field and status. Rows pass their mouse, hover and key
 * events on to the view, which keeps the selection (single, or multiple with a Shift anchor), a
 * left-button drag that moves a row to a drop line, and the numbering. The m_rows vector is the
 * display order, and after each change to it RelayoutRows and Renumber bring positions and numbers
 * back in step.
 */
#include "ui/FileListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "ui/Skin.h"
#include "ui/TextFit.h"

namespace {

constexpr int kDragDistance = 9;  // a move beyond this many pixels starts a drag
const QColor kDropLineColor(168, 206, 227);

// Re-applies the style after a state change so that style-dependent looks are recomputed, then
// schedules a repaint.
void Repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The buttons never take focus, so clicking one leaves keyboard focus, and any open page edit,
// where it was.
QToolButton* MakeButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // Clicks on the texts belong to the row (selection, drag).
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return label;
}

}  // namespace

// ---- columns ----

TFileListColumns TFileListColumns::For(int rowWidth) {
    // Example for a 600 px row: Close 574, OpenFolder 536, Status 384 wide 142, Pages 264 wide
    // 100, Name 68 wide 180. The max and min calls keep each width at least 40 or 60 px on narrow
    // rows.
    TFileListColumns c{};
    c.Icon = 16;
    c.Name = 68;
    c.Close = rowWidth - 26;
    c.OpenFolder = rowWidth - 64;
    c.Status = std::max(c.Name + 200, rowWidth * 64 / 100);
    c.StatusWidth = std::max(60, c.OpenFolder - 10 - c.Status);
    c.Pages = std::max(c.Name + 130, rowWidth * 44 / 100);
    c.PagesWidth = std::max(60, std::min(170, c.Status - 20 - c.Pages));
    c.NameWidth = std::max(40, c.Pages - 16 - c.Name);
    return c;
}

// ---- the row model ----

int TFileListItem::Index() const {
    return m_view && m_view->ListView() ? m_view->ListView()->IndexOf(m_view) : -1;
}

void TFileListItem::SetNumber(int number) {
    // Numbers below 10 get a leading zero, so 7 shows "07" and 12 shows "12".
    m_view->NumberLabel()->setText(number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number));
}

void TFileListItem::SetIconSkin(const QString& skin) {
    // Only a changed skin reloads the icon from the skin engine.
    if (skin == m_iconSkin) return;
    m_iconSkin = skin;
    m_view->IconButton()->setIcon(TSkinEngine::Instance().Icon(skin));
    m_view->IconButton()->setProperty("skin", skin);
}

void TFileListItem::SetOpenFolderSkin(const QString& skin) {
    m_openFolderSkin = skin;
    m_view->OpenFolderButton()->setIcon(TSkinEngine::Instance().Icon(skin));
}

void TFileListItem::SetFileName(const QString& name) {
    m_fileName = name;
    // The full name is stored here, and RefitTexts shortens it to fit the label's current width.
    m_view->RefitTexts();
}

void TFileListItem::SetHint(const QString& hint) {
    m_hint = hint;
    m_view->NameLabel()->setToolTip(hint);
}

void TFileListItem::SetPageText(const QString& text) {
    m_pageText = text;
    m_view->PagesLabel()->setText(text);
}

void TFileListItem::SetSizeText(const QString& text) {
    m_sizeText = text;
    m_view->SizeLabel()->setText(text);
}

void TFileListItem::SetPageScore(const TPageScore& score) {
    m_pageScore = score;
    // Either the read-only label or the edit panel is shown, never both.
    m_view->PageScoreLabel()->setVisible(!score.Editable);
    m_view->PageEditPanel()->setVisible(score.Editable);
    if (score.Editable) {
        m_view->PageEdit()->setText(score.Text);
        // Selecting all the text on focus means typing replaces the old value.
        if (score.Focus) {
            m_view->PageEdit()->setFocus();
            m_view->PageEdit()->selectAll();
        }
    } else {
        m_view->PageScoreLabel()->setText(score.Text);
    }
}

TPageScore TFileListItem::PageScore() const {
    TPageScore score = m_pageScore;
    // While the row is editable, the text is read back from the live edit, so it includes typing
    // that has not yet left the field.
    if (score.Editable) score.Text = m_view->PageEdit()->text();
    return score;
}

void TFileListItem::SetStatus(const TStatus& status) {
    m_status = status;
    m_view->StatusLabel()->setVisible(!status.Progress);
    m_view->ProgressBar()->setVisible(status.Progress);
    // In progress mode the text holds the percentage, read as an integer for the 0 to 100 bar;
    // otherwise it is the status text, refitted to the label.
    if (status.Progress)
        m_view->ProgressBar()->setValue(status.Text.toInt());
    else
        m_view->RefitTexts();
}

void TFileListItem::SetStatusStyle(const QColor& color, bool link) {
    // An unchanged colour and link state skips rebuilding the style sheet.
    if (color == m_statusColor && link == m_statusLink) return;
    m_statusColor = color;
    m_statusLink = link;
    QLabel* label = m_view->StatusLabel();
    label->setStyleSheet(QStringLiteral("color: %1; text-decoration: %2;")
                             .arg(color.name(), link ? QStringLiteral("underline") : QStringLiteral("none")));
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    label->setProperty("link", link);
}

void TFileListItem::SetSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    // Skin states are 2 for selected, 1 for under the mouse and 0 for plain, so a row that is
    // deselected keeps the hover look while the cursor is on it.
    m_view->SetSkinState(selected ? 2 : (m_view->underMouse() ? 1 : 0));
    if (!selected) ShowCloseButton(false);
}

void TFileListItem::ShowCloseButton(bool show) {
    m_view->CloseButton()->setVisible(show);
}

bool TFileListItem::CloseButtonShown() const {
    // isHidden reports the button's own flag, so this stays true even while the whole row is off
    // screen.
    return !m_view->CloseButton()->isHidden();
}

void TFileListItem::ShowOpenFolderButton(bool show) {
    m_view->OpenFolderButton()->setVisible(show);
}

bool TFileListItem::OpenFolderButtonShown() const {
    return !m_view->OpenFolderButton()->isHidden();
}

void TFileListItem::SetEnabled(bool enabled) {
    m_enabled = enabled;
    m_view->PageEditPanel()->setEnabled(enabled);
}

void TFileListItem::SetIconEnabled(bool enabled) {
    m_iconEnabled = enabled;
    m_view->IconButton()->setEnabled(enabled);
}

int TFileListItem::ProgressValue() const {
    // -1 means the row shows a status text instead of the bar.
    return m_status.Progress ? m_view->ProgressBar()->value() : -1;
}

QRect TFileListItem::Bounds() const { return m_view->geometry(); }
QRect TFileListItem::IconBounds() const { return m_view->IconButton()->geometry(); }
QRect TFileListItem::FileNameBounds() const { return m_view->NameLabel()->geometry(); }
QRect TFileListItem::StatusBounds() const { return m_view->StatusLabel()->geometry(); }
QFont TFileListItem::StatusFont() const { return m_view->StatusLabel()->font(); }

// ---- the row ----

TFileListItemView::TFileListItemView(TFSFileListView* view) : QFrame(nullptr), m_view(view), m_item(this) {
    // The row starts without a parent until Add puts it on the canvas, and m_item is bound to this
    // row and reaches its widgets through it.
    setObjectName(QStringLiteral("FileListItem"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    m_icon = MakeButton(this, "ItemIcon");
    m_icon->setIconSize(QSize(36, 44));
    m_number = MakeLabel(this, "ItemNumber");
    m_number->hide();
    m_name = MakeLabel(this, "ItemFileName");
    m_pages = MakeLabel(this, "ItemPages");
    m_size = MakeLabel(this, "ItemSize");
    m_pageScore = MakeLabel(this, "ItemPageScore");
    m_pagePanel = new QFrame(this);
    m_pagePanel->setObjectName(QStringLiteral("ItemPagePanel"));
    m_pageEdit = new QLineEdit(m_pagePanel);
    m_pageEdit->setObjectName(QStringLiteral("ItemPageEdit"));
    m_pageEdit->setFrame(false);
    m_pageDrop = MakeButton(m_pagePanel, "ItemPageDrop");
    m_pageDrop->setIcon(TSkinEngine::Instance().Icon(QStringLiteral("ArrowDown")));
    m_pageDrop->setIconSize(QSize(10, 10));
    // The page panel, progress bar, open-folder button and close button start hidden;
    // SetPageScore, SetStatus and the Show calls reveal them.
    m_pagePanel->hide();
    m_statusLabel = MakeLabel(this, "ItemStatus");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ItemProgress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->hide();
    m_openFolder = MakeButton(this, "ItemOpenFolder");
    m_openFolder->setIconSize(QSize(20, 20));
    m_openFolder->hide();
    m_close = MakeButton(this, "ItemClose");
    m_close->setIcon(TSkinEngine::Instance().Icon(QStringLiteral("btnFlClose")));
    m_close->setIconSize(QSize(12, 12));
    m_close->hide();

    // The filter lets the row react to hover on the icon, to clicks on the status text and to
    // focus leaving the page edit.
    for (QWidget* w : std::initializer_list<QWidget*>{m_icon, m_statusLabel, m_pageEdit, m_name})
        w->installEventFilter(this);

    connect(m_icon, &QToolButton::clicked, this, [this] {
        emit m_view->ItemIconClick(&m_item, m_view->IndexOf(this));
    });
    connect(m_openFolder, &QToolButton::clicked, this, [this] {
        // Open-folder makes its row the only selected one before the click is reported.
        const int index = m_view->IndexOf(this);
        m_view->Select(index, true);
        emit m_view->Btn1Click(index);
    });
    // Closing goes through the view, which reports it and removes the row later.
    connect(m_close, &QToolButton::clicked, this, [this] { m_view->RowClose(this); });
    connect(m_pageDrop, &QToolButton::clicked, this, [this] {
        emit m_view->ButtonEditButtonClick(&m_item, m_view->IndexOf(this));
    });
}

void TFileListItemView::SetSkinState(int state) {
    // An unchanged state skips the repolish.
    if (state == m_skinState) return;
    m_skinState = state;
    Repolish(this);
}

void TFileListItemView::SetBaseColor(const QColor& color) {
    if (color == m_baseColor) return;
    m_baseColor = color;
    update();
}

void TFileListItemView::Relayout() {
    const int w = width();
    // Positions come from the shared column plan, so rows of the same width line up. The page edit
    // and the drop button are placed relative to the page panel, not the row.
    const TFileListColumns c = TFileListColumns::For(w);
    m_icon->setGeometry(c.Icon - 4, 10, 46, 52);
    m_number->setGeometry(2, 2, 20, 14);
    m_name->setGeometry(c.Name, 13, c.NameWidth, 22);
    m_pages->setGeometry(c.Name, 39, 96, 18);
    m_size->setGeometry(c.Name + 100, 39, std::max(40, c.NameWidth - 100), 18);
    m_pageScore->setGeometry(c.Pages, 24, c.PagesWidth, 24);
    m_pagePanel->setGeometry(c.Pages, 22, c.PagesWidth, 28);
    m_pageEdit->setGeometry(8, 2, c.PagesWidth - 34, 24);
    m_pageDrop->setGeometry(c.PagesWidth - 26, 2, 24, 24);
    m_statusLabel->setGeometry(c.Status, 24, c.StatusWidth, 24);
    m_progress->setGeometry(c.Status, 27, std::min(c.StatusWidth, 180), 18);
    m_openFolder->setGeometry(c.OpenFolder, 22, 28, 28);
    m_close->setGeometry(c.Close, 6, 20, 20);
    // New widths change how much of the name and the status fits.
    RefitTexts();
}

void TFileListItemView::RefitTexts() {
    m_name->setText(FitMiddle(m_item.FileName(), m_name->width(), m_name->font()));
    // The status label is hidden in progress mode, so its text is left alone then.
    if (!m_item.Status().Progress)
        m_statusLabel->setText(FitMiddle(m_item.Status().Text, m_statusLabel->width(), m_statusLabel->font()));
}

void TFileListItemView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Relayout();
}

void TFileListItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline inside the widget and on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    // The fill follows the skin state: the selected colour for 2, the hot colour for 1 and the
    // per-row base colour for 0.
    const QColor fill = m_skinState == 2 ? m_selectedColor : (m_skinState == 1 ? m_hotColor : m_baseColor);
    painter.fillPath(path, fill);
    painter.setPen(QPen(m_skinState == 2 ? m_selectedBorderColor : m_borderColor, 1));
    painter.drawPath(path);
}

void TFileListItemView::mousePressEvent(QMouseEvent* event) {
    m_view->RowMouseDown(this, event);
}

void TFileListItemView::mouseMoveEvent(QMouseEvent* event) {
    m_view->RowMouseMove(this, event);
}

void TFileListItemView::mouseReleaseEvent(QMouseEvent* event) {
    m_view->RowMouseUp(this, event);
}

void TFileListItemView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is handled as another press, so a quick second click still toggles or selects
    // like the first.
    m_view->RowMouseDown(this, event);
}

void TFileListItemView::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    m_view->RowEnter(this);
}

void TFileListItemView::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    // Only when the cursor is outside every child too.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) m_view->RowLeave(this);
}

void TFileListItemView::keyPressEvent(QKeyEvent* event) {
    // Keys on a focused row reach the view's handler, so KeyDown fires wherever the focus is
    // inside the list.
    m_view->keyPressEvent(event);
}

void TFileListItemView::keyReleaseEvent(QKeyEvent* event) {
    m_view->keyReleaseEvent(event);
}

bool TFileListItemView::eventFilter(QObject* watched, QEvent* event) {
    // The index is looked up again on every event, so it follows moves and deletions.
    const int index = m_view->IndexOf(this);
    if (watched == m_icon) {
        if (event->type() == QEvent::Enter) emit m_view->ItemIconMouseEnter(&m_item, index);
        if (event->type() == QEvent::Leave) emit m_view->ItemIconMouseLeave(&m_item, index);
    } else if (watched == m_statusLabel) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_view->DragLock()) {
            m_view->Select(index, true);
            emit m_view->StatusLabelClick(&m_item, index);
            return true;
        }
    } else if (watched == m_pageEdit) {
        // Only a visible edit applies its text on focus loss: the trimmed value goes to the
        // OnButtonEditExit callback and is then written back into the field.
        if (event->type() == QEvent::FocusOut && m_pageEdit->isVisible()) {
            QString text = m_pageEdit->text().trimmed();
            if (m_view->OnButtonEditExit) m_view->OnButtonEditExit(&m_item, index, text);
            m_pageEdit->setText(text);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_view->setFocus();  // leaving the field applies the text
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- the view ----

class TFSFileListView::TCanvas : public QWidget {
public:
    explicit TCanvas(TFSFileListView* view) : QWidget(nullptr), m_view(view) {
        setObjectName(QStringLiteral("FileListCanvas"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The canvas draws only the drop line; the rows are its child widgets.
        const int index = m_view->DropIndex();
        if (index < 0) return;
        QPainter painter(this);
        // Index i draws at the top of row i, and index Count() draws below the last row; the line
        // has short upright ticks at both ends.
        const int y = TFSFileListView::kRowPitch * index + 4;
        const int right = m_view->RowWidth() + 9;
        painter.fillRect(QRect(7, y - 1, right - 7, 2), kDropLineColor);
        painter.fillRect(QRect(7, y - 4, 2, 8), kDropLineColor);
        painter.fillRect(QRect(right - 2, y - 4, 2, 8), kDropLineColor);
    }

private:
    TFSFileListView* m_view;
};

TFSFileListView::TFSFileListView(QWidget* parent) : QScrollArea(parent), m_canvas(new TCanvas(this)) {
    setObjectName(QStringLiteral("lstFiles"));
    setWidget(m_canvas);
    // The canvas is sized by hand to the rows' total height instead of being stretched to the
    // viewport.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    // One scroll step is half a row.
    verticalScrollBar()->setSingleStep(kRowPitch / 2);
    m_canvas->resize(viewport()->width(), kMargin);
}

TFSFileListView::~TFSFileListView() = default;

int TFSFileListView::RowWidth() const {
    // Rows never get narrower than 200 px, even in a tiny viewport.
    return std::max(200, viewport()->width() - 2 * kMargin);
}

void TFSFileListView::PlaceRow(int index, int width) {
    TFileListItemView* row = m_rows[static_cast<size_t>(index)];
    row->setGeometry(kMargin, kMargin + index * kRowPitch, width, kRowHeight);
    // The base colour is asked for by index on every placement, so it follows a row after moves
    // and deletions.
    if (RowColor) row->SetBaseColor(RowColor(index));
}

void TFSFileListView::RelayoutRows() {
    const int width = RowWidth();
    // The canvas is exactly tall enough for the top margin plus one pitch per row.
    m_canvas->resize(viewport()->width(), kMargin + Count() * kRowPitch);
    for (int i = 0; i < Count(); ++i) PlaceRow(i, width);
    m_canvas->update();
}

void TFSFileListView::Renumber() {
    for (int i = 0; i < Count(); ++i) m_rows[static_cast<size_t>(i)]->Item().SetNumber(i + 1);
}

TFileListItem* TFSFileListView::Add() {
    auto* row = new TFileListItemView(this);
    row->setParent(m_canvas);
    m_rows.push_back(row);
    // Growing the canvas may bring up the scroll bar, which narrows the viewport, and only then do
    // all rows need new widths.
    const bool overflowBefore = verticalScrollBar()->isVisible();
    m_canvas->resize(viewport()->width(), kMargin + Count() * kRowPitch);
    if (overflowBefore == verticalScrollBar()->isVisible())
        PlaceRow(Count() - 1, RowWidth());
    else
        RelayoutRows();  // the scroll bar narrowed every row
    // A new row is always last, so its number is the new count.
    row->Item().SetNumber(Count());
    row->show();
    return &row->Item();
}

void TFSFileListView::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TFileListItemView* row = m_rows[static_cast<size_t>(index)];
    // The row is taken out of the order first, so IndexOf no longer finds it while it waits for
    // deletion.
    m_rows.erase(m_rows.begin() + index);
    if (m_dragRow == row) ResetDrag();
    row->hide();
    // deleteLater keeps the widget alive until control returns to the event loop.
    row->deleteLater();
    // An anchor past the end is dropped, so the next Shift click starts a new range.
    if (m_anchor >= Count()) m_anchor = -1;
    RelayoutRows();
    // Delete itself emits no ItemChanged; RemoveItem and Clear do.
    Renumber();
}

void TFSFileListView::Clear() {
    // The drag is reset before the rows go away, so no pointer to a dragged row outlives them.
    ResetDrag();
    for (TFileListItemView* row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_anchor = -1;
    RelayoutRows();
    emit ItemChanged();
}

TFileListItem* TFSFileListView::Item(int index) const {
    return index >= 0 && index < Count() ? &m_rows[static_cast<size_t>(index)]->Item() : nullptr;
}

int TFSFileListView::IndexOf(const TFileListItemView* row) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == row) return static_cast<int>(i);
    return -1;
}

QList<TFileListItem*> TFSFileListView::Selected() const {
    QList<TFileListItem*> items;
    for (TFileListItemView* row : m_rows)
        if (row->Item().Selected()) items << &row->Item();
    return items;
}

QList<int> TFSFileListView::SelectedIndexes() const {
    QList<int> indexes;
    for (int i = 0; i < Count(); ++i)
        if (m_rows[static_cast<size_t>(i)]->Item().Selected()) indexes << i;
    return indexes;
}

TFileListItem* TFSFileListView::GetItemAt(const QPoint& viewportPoint) const {
    // Mapping to canvas coordinates takes the scroll position into account.
    const QPoint p = m_canvas->mapFrom(viewport(), viewportPoint);
    for (TFileListItemView* row : m_rows)
        if (row->geometry().contains(p)) return &row->Item();
    return nullptr;
}

void TFSFileListView::SelectAll() {
    for (TFileListItemView* row : m_rows) {
        // Only rows that were not selected yet report SelectItem.
        if (!row->Item().Selected()) {
            row->Item().SetSelected(true);
            emit SelectItem(&row->Item());
        }
    }
}

void TFSFileListView::DeselectAll() {
    // The selection is cleared silently, with no signal emitted.
    for (TFileListItemView* row : m_rows) row->Item().SetSelected(false);
}

void TFSFileListView::Select(int index, bool alone) {
    if (index < 0 || index >= Count()) return;
    if (alone) DeselectAll();
    TFileListItemView* row = m_rows[static_cast<size_t>(index)];
    row->Item().SetSelected(true);
    // Focus moves to the row unless it or one of its children already has it, so an open page edit
    // is not closed by reselecting its own row.
    if (!row->hasFocus() && !row->isAncestorOf(QApplication::focusWidget())) row->setFocus();
    emit SelectItem(&row->Item());
}

void TFSFileListView::Move(int from, int to) {
    // Unlike a drag, a move made through this call emits no DragMoveIndex.
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    TFileListItemView* row = m_rows[static_cast<size_t>(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, row);
    RelayoutRows();
    Renumber();
}

void TFSFileListView::ScrollTo(int index) {
    if (index < 0 || index >= Count()) return;
    // The list scrolls just enough to show the row with kMargin of space above and below it.
    ensureWidgetVisible(m_rows[static_cast<size_t>(index)], 0, kMargin);
}

void TFSFileListView::ClickAt(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (index < 0 || index >= Count()) return;
    TFileListItemView* row = m_rows[static_cast<size_t>(index)];
    // The press and release are made up at the row's top centre, with no move in between, so the
    // selection logic runs but no drag begins.
    const QPoint local(row->width() / 2, 4);
    QMouseEvent press(QEvent::MouseButtonPress, local, row->mapToGlobal(local), button, button, modifiers);
    RowMouseDown(row, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, row->mapToGlobal(local), button, Qt::NoButton, modifiers);
    RowMouseUp(row, &release);
}

void TFSFileListView::RowMouseDown(TFileListItemView* row, QMouseEvent* event) {
    const int index = IndexOf(row);
    if (index < 0) return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool right = event->button() == Qt::RightButton;
    // This is measured before the selection changes, for the anchor rule below.
    const bool severalSelected = SelectedIndexes().size() > 1;
    // Without multi-select a click toggles: a selected row is deselected, leaving nothing
    // selected, and any other row becomes the only selection.
    if (!MultiSelect) {
        const bool was = row->Item().Selected();
        DeselectAll();
        if (!was) Select(index, false);
    } else if (right) {
        // The context menu acts on the selection as it is.
    } else if (mods & Qt::ShiftModifier) {
        // Shift selects the range between the anchor and the clicked row. For example, anchor 2
        // and a Shift click on 5 select rows 2 to 5, and a following Shift click on 0 selects rows
        // 0 to 2, because the anchor is kept.
        if (m_anchor < 0 || m_anchor >= Count()) m_anchor = index;
        DeselectAll();
        for (int i = std::min(m_anchor, index); i <= std::max(m_anchor, index); ++i) Select(i, false);
    } else if (mods & Qt::ControlModifier) {
        // Ctrl toggles the clicked row and leaves the other rows as they are.
        if (row->Item().Selected())
            row->Item().SetSelected(false);
        else
            Select(index, false);
    } else {
        Select(index, true);
    }
    // The anchor stays put on Shift clicks and on right clicks inside a multiple selection, so a
    // later Shift click still extends from the old start.
    if (!(mods & Qt::ShiftModifier) && !(right && severalSelected)) m_anchor = index;
    row->SetPressed(true);
    // Only a left press with AllowDrag arms a drag, which then starts in RowMouseMove.
    if (event->button() == Qt::LeftButton && AllowDrag) {
        m_dragRow = row;
        m_dragStart = event->globalPosition().toPoint();
    }
    emit ItemMouseDown(&row->Item(), index, event->button());
}

void TFSFileListView::RowMouseMove(TFileListItemView*, QMouseEvent* event) {
    if (!m_dragRow || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint global = event->globalPosition().toPoint();
    if (!m_dragActive) {
        const QPoint d = global - m_dragStart;
        // The drag starts once the cursor has moved more than 9 px on either axis from the press.
        if (std::abs(d.x()) <= kDragDistance && std::abs(d.y()) <= kDragDistance) return;
        m_dragActive = true;
        viewport()->setCursor(Qt::DragMoveCursor);
        m_dragRow->setCursor(Qt::DragMoveCursor);
    }
    const int y = m_canvas->mapFromGlobal(global).y();
    // The drop index is the nearest row boundary: the canvas y minus the margin is divided by the
    // pitch and rounded, then capped at the count so the line can sit under the last row. Points
    // in the top 7 px give 0.
    int index = 0;
    if (y > 7) index = std::min(Count(), static_cast<int>(std::floor((y - kMargin) / static_cast<double>(kRowPitch) + 0.5)));
    SetDropIndex(index);
    // Near the edges the list scrolls along.
    const int vy = viewport()->mapFromGlobal(global).y();
    // The list scrolls 16 px per mouse move while the cursor is within 16 px of the top or bottom
    // edge.
    if (vy < 16) verticalScrollBar()->setValue(verticalScrollBar()->value() - 16);
    if (vy > viewport()->height() - 16) verticalScrollBar()->setValue(verticalScrollBar()->value() + 16);
}

void TFSFileListView::RowMouseUp(TFileListItemView*, QMouseEvent*) {
    if (m_dragActive && m_dropIndex >= 0 && m_dragRow) {
        const int from = IndexOf(m_dragRow);
        int to = m_dropIndex;
        // Taking the row out first shifts every later row up one place, so a drop below it lands
        // one index lower. For example, row 1 dropped at boundary 4 gives to 3, between the old
        // rows 3 and 4. Dropping at from or at from+1 changes nothing.
        if (from >= 0 && from < to) --to;
        if (from >= 0 && to != from && to < Count()) {
            TFileListItemView* row = m_rows[static_cast<size_t>(from)];
            m_rows.erase(m_rows.begin() + from);
            m_rows.insert(m_rows.begin() + to, row);
            RelayoutRows();
            // Listeners hear of the move after the rows are placed and before they are renumbered.
            emit DragMoveIndex(from, to);
            Renumber();
        }
    }
    // Every release ends the drag state, whether or not a row moved.
    ResetDrag();
}

void TFSFileListView::ResetDrag() {
    if (m_dragRow) m_dragRow->unsetCursor();
    viewport()->unsetCursor();
    // The pressed state is cleared on all rows, not just the dragged one.
    for (TFileListItemView* row : m_rows) row->SetPressed(false);
    m_dragRow = nullptr;
    m_dragActive = false;
    SetDropIndex(-1);
}

void TFSFileListView::SetDropIndex(int index) {
    if (index == m_dropIndex) return;
    m_dropIndex = index;
    m_canvas->update();
}

void TFSFileListView::RowEnter(TFileListItemView* row) {
    row->SetSkinState(row->Item().Selected() ? 2 : 1);
    emit ItemMouseEnter(&row->Item(), IndexOf(row));
}

void TFSFileListView::RowLeave(TFileListItemView* row) {
    row->SetSkinState(row->Item().Selected() ? 2 : 0);
    // A selected row keeps its close button after the cursor leaves.
    if (!row->Item().Selected()) row->Item().ShowCloseButton(false);
    emit ItemMouseLeave(&row->Item(), IndexOf(row));
}

void TFSFileListView::RowClose(TFileListItemView* row) {
    const int index = IndexOf(row);
    if (index < 0) return;
    emit BeforeItemClose(&row->Item(), index);
    // The removal waits for the event loop, so the close button's clicked handler returns before
    // its row is deleted, and the index is range-checked again at that point.
    QTimer::singleShot(0, this, [this, index] { RemoveItem(index); });
}

void TFSFileListView::RemoveItem(int index) {
    if (index < 0 || index >= Count()) return;
    Delete(index);
    emit ItemChanged();
    if (Count() == 0) return;
    // The row that moved into the freed index is selected, or the first row when the last one
    // went: removing index 2 of three rows selects index 0.
    Select(index < Count() ? index : 0, true);
}

void TFSFileListView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    RelayoutRows();
}

void TFSFileListView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    QScrollBar* bar = verticalScrollBar();
    // Pixel deltas scroll by exactly that many pixels. Otherwise each 120 units of angle is one
    // single step, with at least one step, and deltas within 10 of zero are ignored: -240 scrolls
    // two steps down, which is one row.
    if (!event->pixelDelta().isNull()) {
        bar->setValue(bar->value() - event->pixelDelta().y());
    } else if (delta < -10) {
        bar->setValue(bar->value() + bar->singleStep() * std::max(1, -delta / 120));
    } else if (delta > 10) {
        bar->setValue(bar->value() - bar->singleStep() * std::max(1, delta / 120));
    }
    // The event is accepted so it does not travel on to a parent.
    event->accept();
    emit Scrolled();
}

void TFSFileListView::mousePressEvent(QMouseEvent* event) {
    // Presses that reach the view itself take the focus for the list and are reported as clicks on
    // empty space.
    setFocus();
    emit EmptyMouseDown(event->button());
    QScrollArea::mousePressEvent(event);
}

void TFSFileListView::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event);
    if (!event->isAccepted()) QScrollArea::keyPressEvent(event);
}

void TFSFileListView::keyReleaseEvent(QKeyEvent* event) {
    emit KeyUp(event);
}

void TFSFileListView::contextMenuEvent(QContextMenuEvent* event) {
    // Only the global position is reported; the listener decides what the menu acts on.
    emit ContextMenuAt(event->globalPos());
}

void TFSFileListView::scrollContentsBy(int dx, int dy) {
    // This also covers scrolling by the bar or by keys, not just by the wheel.
    QScrollArea::scrollContentsBy(dx, dy);
    emit Scrolled();
}
