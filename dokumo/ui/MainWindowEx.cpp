/*
 * Adds an output format combo, a format button strip and a language combo to the main window, and
 * defers driver creation. The combo keeps each row's format number under Qt::UserRole and its
 * glyph name under kGlyphRole, so Retranslate and Glyph read them back. In TfrmMainEx, seven strip
 * buttons show six at a time by strip mode, and RefreshControls syncs them with the job's output
 * format and the converting state. A 50 ms single-shot timer merges CreateDriver calls into one.
 * TfrmMainExEX hides the strip and the minimise and close buttons, keeps a minimum window size,
 * and positions the column header labels over the file list.
 */
#include "ui/MainWindowEx.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "jobs/DokumoProj.h"
#include "jobs/FormatDataFile.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "ui/Skin.h"

namespace {

// The glyph name is stored under this role, next to Qt::UserRole, which holds the format as an
// int.
constexpr int kGlyphRole = Qt::UserRole + 1;

// One strip button: its object name, the output format its click selects, its skin icon element
// and its language key. The position in kStrip is the button's tag.
struct TStripButton {
    const char* Name;
    TFileFormat Format;
    const char* Skin;
    const char* NameKey;
};
// By tag: 0 Word, 1 HTML, 2 Text, 3 PowerPoint, 4 Excel, 5 EPUB, 6 Image.
constexpr TStripButton kStrip[] = {
    {"btnWord", ffWord, "ImgWordGlyph", "sWord"},     {"btnHtml", ffHtml, "ImgHtmlGlyph", "sHtml"},
    {"btnTxt", ffTxt, "ImgTxtGlyph", "sTxt"},         {"btnPPT", ffPPT, "ImgPPTGlyph", "sPPT"},
    {"btnExcel", ffExcel, "ImgExcelGlyph", "sExcel"}, {"btnEpub", ffEpub, "ImgEpubGlyph", "sEPUB"},
    {"btnImage", ffImage, "ImgImageGlyph", "sImage"},
};
// The six buttons each strip mode shows, in order (tags).
constexpr int kMode1[] = {0, 4, 3, 5, 6, 1};
// Mode 2 is mode 1 without Word (tag 0) and with Text (tag 2) added at the end, so each mode hides
// exactly one of the seven buttons.
constexpr int kMode2[] = {4, 3, 5, 6, 1, 2};

}  // namespace

// Parallel to the rows ComboBoxLanguages gets in Initialize, so a code's index here is its combo
// row.
const QStringList& LanguageComboCodes() {
    static const QStringList codes = {
        QStringLiteral("ENG"), QStringLiteral("DEU"), QStringLiteral("JPN"), QStringLiteral("PTG"),
        QStringLiteral("ESP"), QStringLiteral("ESM"), QStringLiteral("FRA"), QStringLiteral("CHT"),
        QStringLiteral("ZHH"), QStringLiteral("ITA"),
    };
    return codes;
}

// Linear search over the seven glyph names; on no match, `format` is left untouched.
bool FormatOfGlyph(const QString& glyph, TFileFormat& format) {
    static const QList<QPair<QString, TFileFormat>> glyphs = {
        {QStringLiteral("ImgWordGlyph"), ffWord},   {QStringLiteral("ImgExcelGlyph"), ffExcel},
        {QStringLiteral("ImgPPTGlyph"), ffPPT},     {QStringLiteral("ImgImageGlyph"), ffImage},
        {QStringLiteral("ImgHtmlGlyph"), ffHtml},   {QStringLiteral("ImgEpubGlyph"), ffEpub},
        {QStringLiteral("ImgTxtGlyph"), ffTxt},
    };
    for (const auto& g : glyphs)
        if (g.first == glyph) {
            format = g.second;
            return true;
        }
    return false;
}

// ---- format combo ----

TFormatCombobox::TFormatCombobox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("cbbFormat"));
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
}

// Arrange runs before anything is read, so rows follow the arranged order. The blocker keeps
// clear, addItem and setCurrentIndex from emitting index signals. Row i gets the icon, the name,
// the glyph under kGlyphRole and the format under Qt::UserRole.
void TFormatCombobox::Load(TFormatDataFile& formats) {
    formats.Arrange();
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < formats.FormatList()->Count(); ++i) {
        TFormatItem* item = formats.FormatList()->Item(i);
        addItem(TSkinEngine::Instance().Icon(item->IconSkinName()), item->Name());
        setItemData(i, item->IconSkinName(), kGlyphRole);
        setItemData(i, static_cast<int>(item->Format()), Qt::UserRole);
    }
    setCurrentIndex(0);
}

// Gets each row's format back from Qt::UserRole to find its name key, so it only works on rows
// filled by Load.
void TFormatCombobox::Retranslate() {
    for (int i = 0; i < count(); ++i)
        setItemText(i, LangText(TFormatItem::NameKey(static_cast<TFFormat>(itemData(i, Qt::UserRole).toInt()))));
}

QString TFormatCombobox::Glyph(int row) const {
    return itemData(row, kGlyphRole).toString();
}

// Acts only when the model is a QStandardItemModel, which is QComboBox's default. An out-of-range
// row has no item and is ignored.
void TFormatCombobox::SetRowEnabled(int row, bool enabled) {
    if (auto* m = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = m->item(row)) item->setEnabled(enabled);
}

// An empty combo (index -1) and rows outside the range count as disabled.
bool TFormatCombobox::RowEnabled(int row) const {
    if (auto* m = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = m->item(row)) return item->isEnabled();
    return false;
}

void TFormatCombobox::hidePopup() {
    QComboBox::hidePopup();
    // If the popup closes on a disabled row, or on none, the selection goes back to row 0.
    if (!RowEnabled(currentIndex())) setCurrentIndex(0);
}

// ---- TfrmMainEx ----

void TfrmMainEx::Initialize() {
    // Only mode 2 shows the Text button, so a configured Text output starts in mode 2. Every other
    // format starts in mode 1.
    m_stripMode = Context().Config->OutFormat == ffTxt ? 2 : 1;
    fstmrConvert = new QTimer(this);
    fstmrConvert->setObjectName(QStringLiteral("fstmrConvert"));
    fstmrConvert->setSingleShot(true);
    fstmrConvert->setInterval(50);
    // The timeout calls the base CreateDriver directly, because the override would only restart
    // this timer.
    connect(fstmrConvert, &QTimer::timeout, this, [this] { TfrmMain::CreateDriver(); });
    CreateStrip();
    ComboBoxLanguages = new QComboBox(this);
    ComboBoxLanguages->setObjectName(QStringLiteral("ComboBoxLanguages"));
    ComboBoxLanguages->addItems({QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Japanese"),
                                 QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("Spanish(m)"),
                                 QStringLiteral("French"), QStringLiteral("Chinese(tw)"), QStringLiteral("Chinese(hk)"),
                                 QStringLiteral("Italian")});
    // activated fires only on user choice, not on setCurrentIndex. The row index goes straight to
    // ChangeLanguage.
    connect(ComboBoxLanguages, QOverload<int>::of(&QComboBox::activated), this, [this](int row) { ChangeLanguage(row); });
    TfrmMain::Initialize();
    // Visibility is set after the base Initialize has run.
    ComboBoxLanguages->setVisible(DeveloperMode());
}

void TfrmMainEx::CreateStrip() {
    pnlFormatStrip = new QFrame(this);
    pnlFormatStrip->setObjectName(QStringLiteral("pnlFormatStrip"));
    btnMoveLeft = new QToolButton(pnlFormatStrip);
    btnMoveLeft->setObjectName(QStringLiteral("btnMoveLeft"));
    btnMoveLeft->setArrowType(Qt::LeftArrow);
    btnMoveRight = new QToolButton(pnlFormatStrip);
    btnMoveRight->setObjectName(QStringLiteral("btnMoveRight"));
    btnMoveRight->setArrowType(Qt::RightArrow);
    // The tag equals the index in kStrip and in m_formatButtons. RefreshControls relies on that to
    // match buttons to formats.
    for (int tag = 0; tag < 7; ++tag) {
        auto* b = new QToolButton(pnlFormatStrip);
        b->setObjectName(QLatin1String(kStrip[tag].Name));
        b->setCheckable(true);
        b->setIcon(TSkinEngine::Instance().Icon(QLatin1String(kStrip[tag].Skin)));
        b->setProperty("Tag", tag);
        connect(b, &QToolButton::clicked, this, [this, tag] { SelectOutputFormat(kStrip[tag].Format); });
        m_formatButtons << b;
    }
    // Each arrow switches to the mode on its side. PlaceStrip then enables only the arrow that
    // leads to the other mode.
    connect(btnMoveLeft, &QToolButton::clicked, this, [this] { SetStripMode(1); });
    connect(btnMoveRight, &QToolButton::clicked, this, [this] { SetStripMode(2); });
    PlaceStrip();
}

void TfrmMainEx::SetStripMode(int mode) {
    m_stripMode = mode;
    PlaceStrip();
}

void TfrmMainEx::PlaceStrip() {
    btnMoveLeft->setEnabled(m_stripMode == 2);
    btnMoveRight->setEnabled(m_stripMode == 1);
    btnMoveLeft->setGeometry(0, 0, 16, 40);
    // Hiding all seven first keeps hidden the one button the mode leaves out.
    for (QToolButton* b : m_formatButtons) b->hide();
    const int* order = m_stripMode == 1 ? kMode1 : kMode2;
    for (int k = 0; k < 6; ++k) {
        QToolButton* b = m_formatButtons[order[k]];
        // Button k sits at x = 16 + 44k, so k = 5 is at 236. The right arrow follows at 280, for a
        // strip 296 px wide.
        b->setGeometry(16 + k * 44, 0, 44, 40);
        b->show();
    }
    btnMoveRight->setGeometry(16 + 6 * 44, 0, 16, 40);
}

// A call that comes before Initialize has created the timer is dropped.
void TfrmMainEx::CreateDriver() {
    // Deferred: several format changes in a row make one driver.
    if (fstmrConvert) fstmrConvert->start();
}

void TfrmMainEx::RefreshControls() {
    TfrmMain::RefreshControls();
    // With no job, the strip keeps its previous state.
    if (!Job()) return;
    const TFileFormat current = Job()->Setting()->OutFormat()->Format();
    for (int tag = 0; tag < m_formatButtons.size(); ++tag) {
        QToolButton* b = m_formatButtons[tag];
        const bool isCurrent = kStrip[tag].Format == current;
        b->setChecked(isCurrent);
        // While converting, only the current format's button stays usable.
        b->setEnabled(!Converting() || isCurrent);
    }
    // These repeat PlaceStrip's arrow rule, with converting added as a further block.
    btnMoveLeft->setEnabled(!Converting() && m_stripMode == 2);
    btnMoveRight->setEnabled(!Converting() && m_stripMode == 1);
    // DefLanguage is matched in upper case. An unknown code gives -1 and leaves the combo's row
    // unchanged.
    const int row = LanguageComboCodes().indexOf(Context().Config->DefLanguage.toUpper());
    if (ComboBoxLanguages && row >= 0) {
        const QSignalBlocker block(ComboBoxLanguages);
        ComboBoxLanguages->setCurrentIndex(row);
    }
}

// Row indices 0, 2, 4 are white. Odd rows take one of two light tints, chosen by ProductID.
QColor TfrmMainEx::RowColor(int index) const {
    if (index % 2 == 0) return Qt::white;
    // 16773610 for product 536, else 16052973 (platform colour values, BGR).
    return Context().Config->ProductID == 536 ? QColor(0xEA, 0xF2, 0xFF) : QColor(0xED, 0xF1, 0xF4);
}

// ---- TfrmMainExEX ----

void TfrmMainExEX::Initialize() {
    TfrmMainEx::Initialize();
    // Window-manager decorations stand in for the frame's own minimise and
    // close buttons; both stay as components for the language file and keys.
    btnMin->hide();
    btnClose->hide();
    pnlFormatStrip->hide();
    // Starts at 980×660. FitMinimumSize may then grow it.
    resize(980, 660);
    FitMinimumSize();
}

void TfrmMainExEX::ApplyLanguageTexts() {
    TfrmMainEx::ApplyLanguageTexts();
    // Translated texts can change the layout's minimum size. The guard skips the refit when no
    // layout exists yet.
    if (layout()) FitMinimumSize();
}

// Needs layout() to be non-null. activate() brings the minimum size up to date with the current
// texts.
void TfrmMainExEX::FitMinimumSize() {
    layout()->activate();
    const QSize need = layout()->totalMinimumSize().expandedTo(QSize(860, 560));
    setMinimumSize(need);
    // Only the dimension that is short grows. For example, with need 900×560 and a window of
    // 880×600, the window becomes 900×600.
    if (width() < need.width() || height() < need.height()) resize(size().expandedTo(need));
}

void TfrmMainExEX::BuildLayout() {
    TfrmMain::BuildLayout();
    // The language combo sits in the title band (developer mode only).
    if (auto* title = qobject_cast<QHBoxLayout*>(pnlTitle->layout())) title->insertWidget(2, ComboBoxLanguages);
    // The column title bar's labels follow the rows' columns.
    pnlLstTitle->setFixedHeight(30);
    // The labels are reparented without a layout, so `place` sets their geometry by hand.
    lblFileInfo->setParent(pnlLstTitle);
    lblSelectedPages->setParent(pnlLstTitle);
    lblStatus->setParent(pnlLstTitle);
    pnlLstTitle->installEventFilter(this);
    connect(ListView(), &TFSFileListView::Scrolled, this, [this] { pnlLstTitle->update(); });
    auto place = [this] {
        // Column offsets come from the row width inside the margins, the same measure used for the
        // rows. x0 moves them into the title bar's coordinates.
        const int rowWidth = ListView()->viewport()->width() - 2 * TFSFileListView::kMargin;
        const TFileListColumns c = TFileListColumns::For(rowWidth);
        const int x0 = ListView()->geometry().x() + TFSFileListView::kMargin;
        // y = 6 with height 20 centres each label in the 30 px bar.
        lblFileInfo->setGeometry(x0 + c.Name, 6, c.NameWidth, 20);
        lblSelectedPages->setGeometry(x0 + c.Pages, 6, c.PagesWidth, 20);
        lblStatus->setGeometry(x0 + c.Status, 6, c.StatusWidth, 20);
    };
    // A zero-interval single-shot timer merges bursts of ItemChanged into one placement on a later
    // event-loop pass.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, place);
    connect(ListView(), &TFSFileListView::ItemChanged, timer, qOverload<>(&QTimer::start));
    m_placeHeader = timer;
}

void TfrmMainExEX::resizeEvent(QResizeEvent* event) {
    TfrmMainEx::resizeEvent(event);
    // The timer is null until BuildLayout has run. Starting it defers placement until the new size
    // has been laid out.
    if (m_placeHeader) m_placeHeader->start();
}
