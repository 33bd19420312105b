// The file list: a scrolling view (TFSFileListView) whose rows
// (TFileListItemView) show one PDF each, and the row model (TFileListItem)
// through which the window sets what a row shows. The view knows nothing of
// the job; it reports what the user did through its signals.
//
// UI thread only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class TFSFileListView;
class TFileListItemView;

struct TPageScore {
    bool Editable = false;  // a page field (true) or a read-only label
    bool Focus = false;     // the field takes the keyboard focus when set
    QString Text;
};

struct TStatus {
    bool Progress = false;  // a progress bar (true) or the status text
    QString Text;           // the text, or the percent as decimal digits
};

// Where a row's columns lie for a row width; the column title bar uses the
// same numbers.
struct TFileListColumns {
    int Icon, Name, NameWidth, Pages, PagesWidth, Status, StatusWidth, OpenFolder, Close;
    static TFileListColumns For(int rowWidth);
};

// The row model.
class TFileListItem {
public:
    explicit TFileListItem(TFileListItemView* view) : m_view(view) {}

    // Its index in the view; -1 when it has none.
    int Index() const;
    TFileListItemView* View() const { return m_view; }

    void SetNumber(int number);
    void SetIconSkin(const QString& skin);
    const QString& IconSkin() const { return m_iconSkin; }
    void SetOpenFolderSkin(const QString& skin);
    void SetFileName(const QString& name);
    const QString& FileName() const { return m_fileName; }
    void SetHint(const QString& hint);
    const QString& Hint() const { return m_hint; }
    void SetPageText(const QString& text);
    const QString& PageText() const { return m_pageText; }
    void SetSizeText(const QString& text);
    const QString& SizeText() const { return m_sizeText; }
    void SetPageScore(const TPageScore& score);
    // The page selection as shown (the field's text when editable).
    TPageScore PageScore() const;
    void SetStatus(const TStatus& status);
    const TStatus& Status() const { return m_status; }
    // Status text colour and link style.
    void SetStatusStyle(const QColor& color, bool link);
    bool StatusIsLink() const { return m_statusLink; }
    QColor StatusColor() const { return m_statusColor; }
    void SetSelected(bool selected);
    bool Selected() const { return m_selected; }
    void ShowCloseButton(bool show);
    bool CloseButtonShown() const;
    void ShowOpenFolderButton(bool show);
    bool OpenFolderButtonShown() const;
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    void SetIconEnabled(bool enabled);
    bool IconEnabled() const { return m_iconEnabled; }
    // The progress bar's value (-1 while the status is a text).
    int ProgressValue() const;

    QRect Bounds() const;
    QRect IconBounds() const;
    QRect FileNameBounds() const;
    QRect StatusBounds() const;
    QFont StatusFont() const;

private:
    TFileListItemView* m_view;
    QString m_iconSkin, m_openFolderSkin, m_fileName, m_hint, m_pageText, m_sizeText;
    TPageScore m_pageScore;
    TStatus m_status;
    QColor m_statusColor;
    bool m_statusLink = false;
    bool m_selected = false;
    bool m_enabled = true;
    bool m_iconEnabled = true;
};

// One row: a panel with its child controls, created once.
class TFileListItemView : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int skinState READ SkinState)
    Q_PROPERTY(QColor hotColor MEMBER m_hotColor)
    Q_PROPERTY(QColor selectedColor MEMBER m_selectedColor)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor)
    Q_PROPERTY(QColor selectedBorderColor MEMBER m_selectedBorderColor)
public:
    explicit TFileListItemView(TFSFileListView* view);

    TFileListItem& Item() { return m_item; }
    const TFileListItem& Item() const { return m_item; }
    TFSFileListView* ListView() const { return m_view; }

    // 0 normal, 1 hot (mouse over), 2 selected.
    int SkinState() const { return m_skinState; }
    void SetSkinState(int state);
    void SetBaseColor(const QColor& color);
    bool Pressed() const { return m_pressed; }
    void SetPressed(bool pressed) { m_pressed = pressed; }

    // The child controls (the row model drives them).
    QToolButton* IconButton() const { return m_icon; }
    QLabel* NumberLabel() const { return m_number; }
    QLabel* NameLabel() const { return m_name; }
    QLabel* PagesLabel() const { return m_pages; }
    QLabel* SizeLabel() const { return m_size; }
    QLabel* PageScoreLabel() const { return m_pageScore; }
    QFrame* PageEditPanel() const { return m_pagePanel; }
    QLineEdit* PageEdit() const { return m_pageEdit; }
    QToolButton* PageDropButton() const { return m_pageDrop; }
    QLabel* StatusLabel() const { return m_statusLabel; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QToolButton* OpenFolderButton() const { return m_openFolder; }
    QToolButton* CloseButton() const { return m_close; }

    void Relayout();
    // The name and status labels show their texts fitted to their width.
    void RefitTexts();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFSFileListView* m_view;
    TFileListItem m_item;
    int m_skinState = 0;
    bool m_pressed = false;
    QColor m_baseColor = Qt::white;
    QColor m_hotColor = QColor(0xEE, 0xF5, 0xFD);
    QColor m_selectedColor = QColor(0xDC, 0xEB, 0xFB);
    QColor m_borderColor = QColor(0xE3, 0xE8, 0xEE);
    QColor m_selectedBorderColor = QColor(0x5B, 0x9B, 0xE6);
    QToolButton* m_icon;
    QLabel* m_number;
    QLabel* m_name;
    QLabel* m_pages;
    QLabel* m_size;
    QLabel* m_pageScore;
    QFrame* m_pagePanel;
    QLineEdit* m_pageEdit;
    QToolButton* m_pageDrop;
    QLabel* m_statusLabel;
    QProgressBar* m_progress;
    QToolButton* m_openFolder;
    QToolButton* m_close;
};

// The scrolling list of rows.
class TFSFileListView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;
    static constexpr int kRowPitch = 80;  // height + gap
    static constexpr int kMargin = 8;
    static constexpr int kRemoveItemMessage = 2024;

    explicit TFSFileListView(QWidget* parent = nullptr);
    ~TFSFileListView() override;

    bool MultiSelect = true;
    bool AllowDrag = true;
    bool DragLock() const { return m_dragActive; }

    // Appends a row (placed at once).
    TFileListItem* Add();
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(m_rows.size()); }
    TFileListItem* Item(int index) const;
    int IndexOf(const TFileListItemView* row) const;
    QList<TFileListItem*> Selected() const;
    QList<int> SelectedIndexes() const;
    // The row under a point of the view's viewport, or null.
    TFileListItem* GetItemAt(const QPoint& viewportPoint) const;
    void SelectAll();
    void DeselectAll();
    // Selects one row (alone when `alone`).
    void Select(int index, bool alone = true);
    void Move(int from, int to);
    void RelayoutRows();
    void Renumber();
    void ScrollTo(int index);
    // The drop line's index while a drag is active, else -1.
    int DropIndex() const { return m_dropIndex; }
    // Hands `viewportPoint` to the selection and drag rules as a click on
    // whatever row lies there (the keyboard modifiers of `modifiers`).
    void ClickAt(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // The page field's "exit" handler may change the text.
    std::function<void(TFileListItem*, int, QString&)> OnButtonEditExit;
    // The background of a row by index (the window's alternating colours).
    std::function<QColor(int)> RowColor;

signals:
    void SelectItem(TFileListItem* item);
    void ItemMouseDown(TFileListItem* item, int index, Qt::MouseButton button);
    void ItemMouseEnter(TFileListItem* item, int index);
    void ItemMouseLeave(TFileListItem* item, int index);
    void ItemIconClick(TFileListItem* item, int index);
    void ItemIconMouseEnter(TFileListItem* item, int index);
    void ItemIconMouseLeave(TFileListItem* item, int index);
    void Btn1Click(int index);
    void StatusLabelClick(TFileListItem* item, int index);
    void ButtonEditButtonClick(TFileListItem* item, int index);
    void BeforeItemClose(TFileListItem* item, int index);
    void ItemChanged();
    void DragMoveIndex(int from, int to);
    void EmptyMouseDown(Qt::MouseButton button);
    void ContextMenuAt(const QPoint& globalPos);
    void KeyDown(QKeyEvent* event);
    void KeyUp(QKeyEvent* event);
    void Scrolled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TFileListItemView;
    class TCanvas;

    void RowMouseDown(TFileListItemView* row, QMouseEvent* event);
    void RowMouseMove(TFileListItemView* row, QMouseEvent* event);
    void RowMouseUp(TFileListItemView* row, QMouseEvent* event);
    void RowEnter(TFileListItemView* row);
    void RowLeave(TFileListItemView* row);
    void RowClose(TFileListItemView* row);
    void RemoveItem(int index);
    void PlaceRow(int index, int width);
    int RowWidth() const;
    void SetDropIndex(int index);
    void ResetDrag();

    TCanvas* m_canvas;
    std::vector<TFileListItemView*> m_rows;  // children of the canvas
    int m_anchor = -1;
    QPointer<TFileListItemView> m_dragRow;
    QPoint m_dragStart;
    bool m_dragActive = false;
    int m_dropIndex = -1;
};
