/*
 * The main window of the converter: it builds its own controls, menus and layout, and keeps a job
 * (m_job) whose file list matches the TFSFileListView rows index for index. Files come from the
 * dialog, from drops or from other callers through AddFiles; each one is probed in the background
 * and then becomes a row in RefreshList. Convert hands the job to a driver (m_driver) that reports
 * back through events posted to this window, which HandleDriverMessage turns into row statuses.
 * The flags m_adding, m_listBusy and m_converting decide which actions are allowed at any moment.
 * Initialize must run once after construction, before the window is used.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "convert/FormatConverters.h"
#include "convert/PageRange.h"
#include "convert/TargetPath.h"
#include "jobs/DokumoError.h"
#include "jobs/DokumoProj.h"
#include "jobs/FormatDataFile.h"
#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "platform/VHUtilities.h"
#include "shell/AppInfo.h"
#include "shell/Customization.h"
#include "shell/FormatSettingsStore.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/AboutBox.h"
#include "ui/AddFileProgress.h"
#include "ui/Balloon.h"
#include "ui/DesktopOpen.h"
#include "ui/ExcelExport.h"
#include "ui/FileProbe.h"
#include "ui/MainWindowEx.h"
#include "ui/MessageBox.h"
#include "ui/OptionsDialog.h"
#include "ui/OutputFolder.h"
#include "ui/PasswordDialog.h"
#include "ui/Retranslate.h"
#include "ui/ScannedNotice.h"
#include "ui/Skin.h"
#include "ui/TextFit.h"
#include "ui/UpdateWindow.h"

namespace {

// Upper bound on the job's file count; CheckCapacity refuses new files at this count and
// AddFileBatch sizes its progress total against it.
constexpr int kMaxFiles = 200;
// Dropped or handed-over paths longer than this many characters are skipped by AddFiles.
constexpr int kMaxDroppedPath = 1024;
const QColor kLinkColor(0x1A, 0x61, 0xA4);   // TColor 10772762
const QColor kSkippedColor(0xD9, 0x30, 0x25);

// Looks a text up in the current language by key, giving LangText the English wording as the
// fallback.
QString T(const char* key, const char* fallback) {
    return LangText(QLatin1String(key), QString::fromUtf8(fallback));
}

// Replaces every "%s" in the text, e.g. Fill("A file named \"%s\" is already in the list.",
// "a.pdf") gives a message naming a.pdf.
QString Fill(QString text, const QString& value) {
    return text.replace(QLatin1String("%s"), value);
}

// Replaces every "%d" with the decimal number, e.g. Fill("%d pages", 3) gives "3 pages".
QString Fill(QString text, int value) {
    return text.replace(QLatin1String("%d"), QString::number(value));
}

// A push button with an object name (the skin and TranslateForm find widgets by name) and a hand
// cursor.
QPushButton* MakePush(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A flat, auto-raised tool button showing a 20×20 skin icon, with an optional tooltip.
QToolButton* MakeTool(QWidget* parent, const char* name, const QString& skin, const QString& tip = QString()) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(TSkinEngine::Instance().Icon(skin));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Adds a named action to a menu and returns it so callers can connect and enable it.
QAction* MakeAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// An empty path counts as "no result" without touching the disk.
bool ResultExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

// Only names the widget; all controls and the job are made later by Initialize.
TfrmMain::TfrmMain(const TMainWindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_sink(this) {
    setObjectName(QStringLiteral("frmMain"));
    // The widget is not deleted when it closes; its owner decides its lifetime.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TfrmMain::~TfrmMain() {
    // A batch's progress window is a window of its own; it goes with us.
    delete m_addProgress.data();
    // The driver first (it may still post), then what it posted, then the job.
    m_sink.SetWaitingForDriver(true);
    // Told it is closing before it is reset, so it can stop posting to this window.
    if (m_driver) m_driver->SetClosing(true);
    m_driver.Reset();
    // Drops driver messages still queued for this window, so none reaches event() after the job is
    // gone.
    QCoreApplication::removePostedEvents(this);
    // The job goes only after the driver, which was created with a pointer to it.
    m_job.reset();
    // The format list exists only once Initialize has run; its Close errors are swallowed so the
    // destructor never throws.
    if (m_formats) {
        try {
            m_formats->Close();
        } catch (const EDokumoError&) {
        }
    }
}

// ---- creation ----

void TfrmMain::Initialize() {
    // Developer mode is on when a Debug.txt file sits in the application folder; AppDir is used
    // with a trailing separator since the name is appended directly.
    m_developerMode = QFileInfo::exists(m_context.AppDir + QStringLiteral("Debug.txt"));
    m_customFlag = m_context.Config->CustomPath;
    // Order matters: CreateMenus hooks btnMemu made by CreateControls, BuildLayout places the
    // widgets, and ConnectList needs m_lstFiles.
    CreateControls();
    CreateMenus();
    BuildLayout();
    ConnectList();

    // The format list, most used first; its first row becomes the format.
    m_formats = std::make_unique<TFormatDataFile>();
    // A missing or unreadable format file is logged and replaced by the built-in list, so the
    // combo box always has rows.
    try {
        m_formats->Open(m_context.DataDir + QStringLiteral("FormatDates.xml"));
    } catch (const EDokumoError& e) {
        RunLog::WriteLog(e.Message());
        m_formats->BuildDefaultList();
    }
    cbbFormat->Load(*m_formats);
    // The configured output format is replaced by the top row's format unless it is ffTxt.
    TFileFormat first = ffWord;
    FormatOfGlyph(cbbFormat->Glyph(0), first);
    if (m_context.Config->OutFormat != ffTxt) m_context.Config->OutFormat = first;

    setWindowTitle(m_context.Config->AppTitle);
    lblTitle->setText(m_context.Config->AppTitle);
    QApplication::setApplicationDisplayName(m_context.Config->AppTitle);
    // -1 means no password note is pending; AddFile sets it to a locked file's index and
    // RefreshList shows the note and resets it.
    m_balloonIndex = -1;
    btnDebug->setVisible(m_developerMode);
    btnExprotExcel->setVisible(m_developerMode);
    setAcceptDrops(true);
    Translate();

    // The job must exist before CreateDriver, which builds the driver for it.
    CreateJob();
    {
        // Without the blocker, setText would fire textChanged and OutputPathEdited would switch to
        // custom mode and clear every target.
        const QSignalBlocker block(btnOutputPath);
        btnOutputPath->setText(m_context.Config->CustomDir);
        btnOutputPath->setToolTip(m_context.Config->CustomDir);
    }
    (m_customFlag ? rdCustom : rdSource)->setChecked(true);
    CreateDriver();

    const QString guide = TSkinEngine::Instance().File(QStringLiteral("Guide.png"));
    // The guide picture is loaded only when the skin has one; OnItemChanged and RefreshControls
    // show it only with a non-null pixmap.
    if (!guide.isEmpty()) imgGuide->setPixmap(QPixmap(guide));
    RefreshControls();
    // Run once on the empty list so the drag note shows and the list and its title bar hide.
    OnItemChanged();
    // Three seconds after start-up the guide becomes clickable and, if allowed, a silent update
    // check runs.
    fstmrReg->start();
}

void TfrmMain::CreateControls() {
    pnlTitle = new QFrame(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    imgAppIcon = new QLabel(pnlTitle);
    imgAppIcon->setObjectName(QStringLiteral("imgAppIcon"));
    imgAppIcon->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("AppIcon"), QSize(28, 28), devicePixelRatioF()));
    lblTitle = new QLabel(pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    btnAdd = MakePush(this, "btnAdd", QStringLiteral("Add PDF Files..."));
    btnAdd->setIcon(TSkinEngine::Instance().Icon(QStringLiteral("btnAddGlyph")));
    btnAdd->setIconSize(QSize(18, 18));
    btnDelete = MakePush(this, "btnDelete", QStringLiteral("Remove"));
    btnClear = MakePush(this, "btnClear", QStringLiteral("Clear"));
    // Remove and Clear stay hidden; their work is reached through the context menu and the Delete
    // key.
    btnDelete->hide();
    btnClear->hide();
    btnMemu = MakeTool(pnlTitle, "btnMemu", QStringLiteral("btnMenu"), QStringLiteral("Menu"));
    btnHelp = MakeTool(pnlTitle, "btnHelp", QStringLiteral("btnHelp"), QStringLiteral("Help"));
    btnMin = MakeTool(pnlTitle, "btnMin", QStringLiteral("btnMin"), QStringLiteral("Minimize"));
    btnClose = MakeTool(pnlTitle, "btnClose", QStringLiteral("btnClose"), QStringLiteral("Close"));
    btnDebug = MakePush(pnlTitle, "btnDebug", QStringLiteral("Debug"));
    btnExprotExcel = MakePush(pnlTitle, "btnExprotExcel", QStringLiteral("导出Excel"));

    pnlFiles = new QFrame(this);
    pnlFiles->setObjectName(QStringLiteral("pnlFiles"));
    pnlLstTitle = new QFrame(pnlFiles);
    pnlLstTitle->setObjectName(QStringLiteral("pnlLstTitle"));
    lblFileInfo = new QLabel(QStringLiteral("FileInfo"), pnlLstTitle);
    lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
    lblSelectedPages = new QLabel(QStringLiteral("Selected Pages"), pnlLstTitle);
    lblSelectedPages->setObjectName(QStringLiteral("lblSelectedPages"));
    lblStatus = new QLabel(QStringLiteral("Status"), pnlLstTitle);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lstFiles = new TFSFileListView(pnlFiles);
    m_lstFiles->RowColor = [this](int index) { return RowColor(index); };
    pnlDragNote = new QFrame(pnlFiles);
    pnlDragNote->setObjectName(QStringLiteral("pnlDragNote"));
    pnlDragNote->setCursor(Qt::PointingHandCursor);
    ImageDrag = new QLabel(pnlDragNote);
    ImageDrag->setObjectName(QStringLiteral("ImageDrag"));
    ImageDrag->setAlignment(Qt::AlignCenter);
    ImageDrag->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("ImageDrag"), QSize(96, 96), devicePixelRatioF()));
    lblDragNote = new QLabel(QStringLiteral("Drag PDF Files here to add them"), pnlDragNote);
    lblDragNote->setObjectName(QStringLiteral("lblDragNote"));
    lblDragNote->setAlignment(Qt::AlignCenter);
    imgGuide = new QLabel(pnlFiles);
    imgGuide->setObjectName(QStringLiteral("imgGuide"));
    imgGuide->setScaledContents(true);
    imgGuide->hide();
    // Releasing the mouse on the drag note, its picture or its label opens the add dialog (see
    // eventFilter).
    pnlDragNote->installEventFilter(this);
    ImageDrag->installEventFilter(this);
    lblDragNote->installEventFilter(this);

    lstPages = new QListWidget(this);
    lstPages->setObjectName(QStringLiteral("lstPages"));
    // A popup is a top-level window: ShowPagesList places it in screen coordinates, and Qt closes
    // it on a click outside.
    lstPages->setWindowFlags(Qt::Popup);
    lstPages->hide();

    pnlOutput = new QFrame(this);
    pnlOutput->setObjectName(QStringLiteral("pnlOutput"));
    lblFormat = new QLabel(QStringLiteral("Output Format:"), pnlOutput);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    cbbFormat = new TFormatCombobox(pnlOutput);
    btnSetting = MakePush(pnlOutput, "btnSetting", QStringLiteral("Advance Setting..."));
    lblOutput = new QLabel(QStringLiteral("Output Folder:"), pnlOutput);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    rdSource = new QRadioButton(QStringLiteral("Save to the same folder as source"), pnlOutput);
    rdSource->setObjectName(QStringLiteral("rdSource"));
    rdCustom = new QRadioButton(QStringLiteral("Customize"), pnlOutput);
    rdCustom->setObjectName(QStringLiteral("rdCustom"));
    btnOutputPath = new QLineEdit(pnlOutput);
    btnOutputPath->setObjectName(QStringLiteral("btnOutputPath"));
    // The browse icon sits inside the path field at its right end and opens the folder dialog.
    m_browseAction = btnOutputPath->addAction(TSkinEngine::Instance().Icon(QStringLiteral("btnBrowse")),
                                              QLineEdit::TrailingPosition);
    m_browseAction->setObjectName(QStringLiteral("actBrowseOutput"));
    m_browseAction->setToolTip(QStringLiteral("..."));
    // A press in the path field switches to custom output (see eventFilter).
    btnOutputPath->installEventFilter(this);
    btnBrower = MakePush(pnlOutput, "btnBrower", QStringLiteral("Open"));
    btnBrower->hide();

    pnlConverter = new QFrame(this);
    pnlConverter->setObjectName(QStringLiteral("pnlConverter"));
    btnConvert = MakePush(pnlConverter, "btnConvert", QStringLiteral("Convert"));
    btnCancel = MakePush(pnlConverter, "btnCancel", QStringLiteral("Cancel"));
    btnConvert->setIcon(TSkinEngine::Instance().Icon(QStringLiteral("btnConvertGlyph")));
    btnConvert->setIconSize(QSize(20, 20));

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    fscbOCRSwicth = new QCheckBox(QStringLiteral("EnableOCR"), pnlBottom);
    fscbOCRSwicth->setObjectName(QStringLiteral("fscbOCRSwicth"));
    btnOCRInfo = MakeTool(pnlBottom, "btnOCRInfo", QStringLiteral("btnInfo"));
    // Recognition of scanned pages: automatic when ticked, off when not;
    // kept in the settings file at once.
    fscbOCRSwicth->setChecked(m_context.Config->OcrMode.compare(QLatin1String("off"), Qt::CaseInsensitive) != 0);
    // The choice is written to the settings file at once and handed to a running driver, so a
    // conversion started later uses it.
    connect(fscbOCRSwicth, &QCheckBox::toggled, this, [this](bool on) {
        m_context.Config->OcrMode = RecognitionModeName(on ? kRecognitionAuto : kRecognitionOff);
        m_context.Config->Ini().WriteString(QStringLiteral("OCR"), QStringLiteral("Mode"), m_context.Config->OcrMode);
        if (m_driver) m_driver->SetRecognition(RecognitionChoice());
    });
    connect(btnOCRInfo, &QToolButton::clicked, this, &TfrmMain::ShowOcrHint);

    fstmrReg = new QTimer(this);
    fstmrReg->setObjectName(QStringLiteral("fstmrReg"));
    fstmrReg->setSingleShot(true);
    // Single shot: the start-up work in its handler runs once.
    fstmrReg->setInterval(3000);
    connect(fstmrReg, &QTimer::timeout, this, [this] {
        imgGuide->setEnabled(true);
        if (m_context.Customization && m_context.Customization->EnableUpdate()) CheckForUpdate(false);
    });

    connect(btnAdd, &QPushButton::clicked, this, [this] { AddFilesByDialog(); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMain::RemoveSelected);
    connect(btnClear, &QPushButton::clicked, this, &TfrmMain::ClearList);
    // Both buttons lead to ConvertOrCancel, which branches on m_converting, so only one of them is
    // visible at a time (RefreshControls).
    connect(btnConvert, &QPushButton::clicked, this, &TfrmMain::ConvertOrCancel);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::ConvertOrCancel);
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(btnMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(btnHelp, &QToolButton::clicked, this, [this] {
        if (m_context.Customization) OpenCustomization(m_context.Customization->HelpOnlinePage);
    });
    connect(btnDebug, &QPushButton::clicked, this, &TfrmMain::DebugDump);
    connect(btnExprotExcel, &QPushButton::clicked, this, &TfrmMain::ExportExcel);
    connect(btnSetting, &QPushButton::clicked, this, [this] {
        // A second click while the options dialog is open does nothing; the scope guard clears the
        // flag on every return path.
        if (m_optionsOpen) return;
        m_optionsOpen = true;
        const QScopeGuard closed([this] { m_optionsOpen = false; });
        TfrmOptions options(m_job.get(), [this] {
            if (m_context.Customization) OpenCustomization(m_context.Customization->HelpOnlinePage);
        }, this, m_context.Config);
        // A cancelled dialog leaves the box, the driver and the settings file untouched.
        if (options.exec() != QDialog::Accepted) return;
        // The dialog kept the recognition settings: the box and the run follow.
        {
            // Blocked so the toggled handler does not rewrite the OCR mode the dialog just stored.
            const QSignalBlocker quiet(fscbOCRSwicth);
            fscbOCRSwicth->setChecked(RecognitionChoice().Mode != kRecognitionOff);
        }
        if (m_driver) m_driver->SetRecognition(RecognitionChoice());
        try {
            // Saved for the next start; a write error leaves the settings in force for this run
            // only.
            SaveFormatSettings(m_context.Config->Ini(), *m_job);
        } catch (const EDokumoError& e) {
            RunLog::WriteLog(e.Message());  // the settings hold for this run
        }
    });
    // clicked, not toggled: only the user's choice calls SetCustomFlag, never the setChecked calls
    // made in code.
    connect(rdSource, &QRadioButton::clicked, this, [this] { SetCustomFlag(false); });
    connect(rdCustom, &QRadioButton::clicked, this, [this] { SetCustomFlag(true); });
    // Each keystroke in the path field goes through OutputPathEdited.
    connect(btnOutputPath, &QLineEdit::textChanged, this, &TfrmMain::OutputPathEdited);
    connect(m_browseAction, &QAction::triggered, this, &TfrmMain::BrowseOutputFolder);
    connect(btnBrower, &QPushButton::clicked, this, [this] {
        // The folder is opened only after CheckOutputFolder passed; otherwise the field takes the
        // focus for correction.
        if (CheckOutputFolder())
            OpenFolderWithDesktop(NormalizeOutputFolder(btnOutputPath->text()));
        else
            btnOutputPath->setFocus();
    });
    // activated fires only on a user choice; disabled rows and rows whose glyph maps to no format
    // are ignored.
    connect(cbbFormat, QOverload<int>::of(&QComboBox::activated), this, [this](int row) {
        TFileFormat format;
        if (!cbbFormat->RowEnabled(row) || !FormatOfGlyph(cbbFormat->Glyph(row), format)) return;
        // The format list records the chosen row before the job switches format.
        m_formats->Select(row);
        SelectOutputFormat(format);
    });
    // A row can arrive by both click and activation; PagesListChosen's visibility check keeps it
    // to one choice.
    connect(lstPages, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        PagesListChosen(lstPages->row(item));
    });
    connect(lstPages, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        PagesListChosen(lstPages->row(item));
    });
}

void TfrmMain::CreateMenus() {
    pmFileList = new QMenu(this);
    pmFileList->setObjectName(QStringLiteral("pmFileList"));
    miAdd = MakeAction(pmFileList, "miAdd", QStringLiteral("Add..."));
    miRemove = MakeAction(pmFileList, "miRemove", QStringLiteral("Remove"));
    miClear = MakeAction(pmFileList, "miClear", QStringLiteral("Clear"));
    miMoveUp = MakeAction(pmFileList, "miMoveUp", QStringLiteral("MoveUp"));
    miMoveDown = MakeAction(pmFileList, "miMoveDown", QStringLiteral("MoveDown"));
    miOpenPDF = MakeAction(pmFileList, "miOpenPDF", QStringLiteral("Open PDF"));
    miUnlock = MakeAction(pmFileList, "miUnlock", QStringLiteral("Unlock"));
    // Hidden but still enabled or disabled by ContextMenu, so showing them needs no other change.
    miMoveUp->setVisible(false);
    miMoveDown->setVisible(false);
    connect(miAdd, &QAction::triggered, this, [this] { AddFilesByDialog(); });
    connect(miRemove, &QAction::triggered, this, &TfrmMain::RemoveSelected);
    connect(miClear, &QAction::triggered, this, &TfrmMain::ClearList);
    connect(miMoveUp, &QAction::triggered, this, [this] { MoveSelected(-1); });
    connect(miMoveDown, &QAction::triggered, this, [this] { MoveSelected(1); });
    connect(miOpenPDF, &QAction::triggered, this, [this] {
        const QList<int> selected = m_lstFiles->SelectedIndexes();
        if (selected.size() == 1) OpenItem(selected.first(), true);
    });
    connect(miUnlock, &QAction::triggered, this, [this] {
        const QList<int> selected = m_lstFiles->SelectedIndexes();
        if (selected.size() == 1) UnlockFile(selected.first());
    });

    pmHelp = new QMenu(this);
    pmHelp->setObjectName(QStringLiteral("pmHelp"));
    miHelp = MakeAction(pmHelp, "miHelp", QStringLiteral("Help"));
    miSupport = MakeAction(pmHelp, "miSupport", QStringLiteral("Support"));
    miContact = MakeAction(pmHelp, "miContact", QStringLiteral("Contact Customer Service"));
    pmHelp->addSeparator();
    miSuite = MakeAction(pmHelp, "miSuite", QStringLiteral("Suite"));
    miReview = MakeAction(pmHelp, "miReview", QStringLiteral("Write a Review"));
    miSocial = MakeAction(pmHelp, "miSocial", QStringLiteral("Social Connection"));
    miHomepage = MakeAction(pmHelp, "miHomepage", QStringLiteral("Homepage"));
    miProductPage = MakeAction(pmHelp, "miProductPage", QStringLiteral("Product Page"));
    pmHelp->addSeparator();
    miOnlineUpdate = MakeAction(pmHelp, "miOnlineUpdate", QStringLiteral("Online Update"));
    miAbout = MakeAction(pmHelp, "miAbout", QStringLiteral("About"));
    // All link items start hidden; only Suite, Review and Social are shown again, and only for the
    // English language.
    for (QAction* a : {miHelp, miSupport, miContact, miHomepage, miProductPage, miSuite, miReview, miSocial})
        a->setVisible(false);
    const bool english = m_context.Config->DefLanguage.compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0;
    miSuite->setVisible(english);
    miReview->setVisible(english);
    miSocial->setVisible(english);
    TCustomization* c = m_context.Customization;
    // Builds a slot that opens one TCustomization string field; the null check on the
    // customization is made at click time.
    auto page = [this, c](QString TCustomization::*field) {
        return [this, c, field] {
            if (c) OpenCustomization(c->*field);
        };
    };
    connect(miHelp, &QAction::triggered, this, page(&TCustomization::HelpOnlinePage));
    connect(miSupport, &QAction::triggered, this, page(&TCustomization::SupportPage));
    connect(miContact, &QAction::triggered, this, page(&TCustomization::ContactPage));
    connect(miHomepage, &QAction::triggered, this, page(&TCustomization::HomePage));
    connect(miProductPage, &QAction::triggered, this, page(&TCustomization::ProductPage));
    connect(miReview, &QAction::triggered, this, page(&TCustomization::WriteAReview));
    connect(miSocial, &QAction::triggered, this, page(&TCustomization::SocialConnection));
    connect(miSuite, &QAction::triggered, this, page(&TCustomization::VHSuite));
    connect(miOnlineUpdate, &QAction::triggered, this, [this] { CheckForUpdate(true); });
    connect(miAbout, &QAction::triggered, this, [this] { ShowAbout(); });
    connect(btnMemu, &QToolButton::clicked, this, [this] {
        // The menu opens just below the menu button, at its left edge.
        pmHelp->popup(btnMemu->mapToGlobal(QPoint(0, btnMemu->height())));
    });
}

void TfrmMain::BuildLayout() {
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    auto* title = new QHBoxLayout(pnlTitle);
    title->setContentsMargins(18, 10, 12, 10);
    title->addWidget(imgAppIcon);
    title->addSpacing(6);
    title->addWidget(lblTitle);
    title->addStretch(1);
    title->addWidget(btnDebug);
    title->addWidget(btnExprotExcel);
    title->addWidget(btnMemu);
    title->addWidget(btnHelp);
    title->addWidget(btnMin);
    title->addWidget(btnClose);
    m_root->addWidget(pnlTitle);

    auto* toolbar = new QHBoxLayout();
    toolbar->setContentsMargins(18, 14, 18, 8);
    toolbar->addWidget(btnAdd);
    toolbar->addStretch(1);
    toolbar->addWidget(btnDelete);
    toolbar->addWidget(btnClear);
    m_root->addLayout(toolbar);

    auto* files = new QVBoxLayout(pnlFiles);
    files->setContentsMargins(10, 0, 10, 0);
    files->setSpacing(0);
    files->addWidget(pnlLstTitle);
    // The list and the drag note share the space with equal stretch; OnItemChanged shows exactly
    // one of them.
    files->addWidget(m_lstFiles, 1);
    files->addWidget(pnlDragNote, 1);
    auto* note = new QVBoxLayout(pnlDragNote);
    note->addStretch(1);
    note->addWidget(ImageDrag);
    note->addWidget(lblDragNote);
    note->addStretch(1);
    m_root->addWidget(pnlFiles, 1);

    // Row 0 holds the format and the settings button; row 1 holds the folder choices across three
    // columns, and column 3 takes the spare width.
    auto* output = new QGridLayout(pnlOutput);
    output->setContentsMargins(18, 14, 18, 14);
    output->setHorizontalSpacing(12);
    output->setVerticalSpacing(10);
    output->addWidget(lblFormat, 0, 0);
    output->addWidget(cbbFormat, 0, 1);
    output->addWidget(btnSetting, 0, 2, Qt::AlignLeft);
    output->addWidget(lblOutput, 1, 0);
    auto* folder = new QHBoxLayout();
    folder->setSpacing(12);
    // Their captions are never cut: the window grows instead (long languages).
    for (QRadioButton* choice : {rdSource, rdCustom}) choice->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    folder->addWidget(rdSource);
    folder->addWidget(rdCustom);
    folder->addWidget(btnOutputPath, 1);
    folder->addWidget(btnBrower);
    output->addLayout(folder, 1, 1, 1, 3);
    output->setColumnStretch(3, 1);
    cbbFormat->setMinimumWidth(230);

    auto* converter = new QHBoxLayout(pnlConverter);
    converter->setContentsMargins(0, 0, 0, 0);
    converter->addWidget(btnConvert);
    converter->addWidget(btnCancel);

    auto* bottomRow = new QHBoxLayout();
    bottomRow->setContentsMargins(0, 0, 18, 0);
    bottomRow->addWidget(pnlOutput, 1);
    bottomRow->addWidget(pnlConverter, 0, Qt::AlignVCenter);
    // One frame holds the output settings and the convert buttons side by side.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pnlSettings"));
    bottom->setLayout(bottomRow);
    m_root->addWidget(bottom);

    auto* ocr = new QHBoxLayout(pnlBottom);
    ocr->addWidget(fscbOCRSwicth);
    ocr->addWidget(btnOCRInfo);
    ocr->addStretch(1);
    m_root->addWidget(pnlBottom);
}

void TfrmMain::ConnectList() {
    TFSFileListView* v = m_lstFiles;
    // The text is passed by reference: PageFieldExit may rewrite it, and the view shows what it
    // leaves there.
    v->OnButtonEditExit = [this](TFileListItem* item, int index, QString& text) { PageFieldExit(item, index, text); };
    connect(v, &TFSFileListView::ItemChanged, this, &TfrmMain::OnItemChanged);
    connect(v, &TFSFileListView::BeforeItemClose, this, [this](TFileListItem*, int index) {
        // Keeps the job's file list in step with the row being closed; during a conversion, or for
        // an index the job lacks, the job is left alone.
        if (!m_converting && index >= 0 && index < m_job->Files()->Count()) m_job->Files()->Delete(index);
    });
    // Mirrors a dragged row's move into the job so row i still belongs to file i.
    connect(v, &TFSFileListView::DragMoveIndex, this, [this](int from, int to) { m_job->Files()->Move(from, to); });
    connect(v, &TFSFileListView::SelectItem, this, [this](TFileListItem* item) {
        // A selected row shows its close button only while no conversion and no list rebuild is
        // running.
        item->ShowCloseButton(!m_converting && !m_listBusy);
    });
    connect(v, &TFSFileListView::ItemMouseDown, this, [this](TFileListItem*, int, Qt::MouseButton) {
        lstPages->hide();
    });
    connect(v, &TFSFileListView::EmptyMouseDown, this, [this](Qt::MouseButton) {
        m_lstFiles->DeselectAll();
    });
    connect(v, &TFSFileListView::ItemMouseEnter, this, [this](TFileListItem* item, int index) {
        // Hovering shows the close button when idle; a finished file whose result exists also gets
        // a link-style status and the open-folder button.
        if (!m_converting && !m_listBusy) item->ShowCloseButton(true);
        TFileInfo* file = FileAt(index);
        if (file && file->FileStatus() == fsFinish && ResultExists(file->OutFile())) {
            item->SetStatusStyle(kLinkColor, true);
            item->ShowOpenFolderButton(true);
        }
    });
    connect(v, &TFSFileListView::ItemMouseLeave, this, [this](TFileListItem* item, int) {
        // A selected row keeps its close button after the mouse leaves.
        if (!item->Selected()) item->ShowCloseButton(false);
    });
    connect(v, &TFSFileListView::ItemIconMouseEnter, this, [this](TFileListItem* item, int) {
        // The hand cursor is shown only when clicking the icon can act (not while converting).
        item->View()->IconButton()->setCursor(m_converting ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Only rows with the scanned icon skin show the scanned hint; locked and unlocked skins do
        // not.
        if (item->IconSkin() == QLatin1String("btnPDFIconScan")) ShowScannedHint(item);
    });
    connect(v, &TFSFileListView::ItemIconMouseLeave, this, [this](TFileListItem*, int) { HideScannedHint(); });
    connect(v, &TFSFileListView::ItemIconClick, this, [this](TFileListItem*, int index) {
        TFileInfo* file = FileAt(index);
        if (!file) return;
        // An openable file's icon opens the PDF itself; a locked one asks for its password, but
        // not during a conversion.
        if (file->CanOpen())
            OpenItem(index, true);
        else if (!m_converting)
            UnlockFile(index);
    });
    connect(v, &TFSFileListView::StatusLabelClick, this, [this](TFileListItem*, int index) {
        TFileInfo* file = FileAt(index);
        // Only a finished file with an existing result opens it from the status text.
        if (file && file->FileStatus() == fsFinish && ResultExists(file->OutFile())) OpenItem(index, false);
    });
    connect(v, &TFSFileListView::Btn1Click, this, &TfrmMain::OpenResultFolder);
    connect(v, &TFSFileListView::ButtonEditButtonClick, this, &TfrmMain::ShowPagesList);
    connect(v, &TFSFileListView::ContextMenuAt, this, &TfrmMain::ContextMenu);
    connect(v, &TFSFileListView::KeyDown, this, [this](QKeyEvent* e) {
        // Keys are ignored while the left mouse button is down, e.g. during a row drag.
        if (QApplication::mouseButtons() & Qt::LeftButton) return;
        if (e->key() == Qt::Key_Shift) m_shiftHeld = true;
        if (e->matches(QKeySequence::SelectAll)) {
            m_lstFiles->SelectAll();
        } else if (e->key() == Qt::Key_Delete) {
            // m_keyHeld stays true until the key is released, so a held Delete with auto-repeat
            // removes the selection only once.
            if (!m_keyHeld && !m_converting && !m_lstFiles->SelectedIndexes().isEmpty()) RemoveSelected();
        } else {
            // Other keys are marked as not handled by this window.
            e->ignore();
        }
        m_keyHeld = true;
    });
    connect(v, &TFSFileListView::KeyUp, this, [this](QKeyEvent* e) {
        m_keyHeld = false;
        // The Shift state is tracked separately from m_keyHeld, which every key release clears.
        if (e->key() == Qt::Key_Shift) m_shiftHeld = false;
    });
    // The pages popup sits at a fixed screen position, so it is hidden once the rows move.
    connect(v, &TFSFileListView::Scrolled, this, [this] { lstPages->hide(); });
}

void TfrmMain::Translate() {
    TranslateForm(this);
    ApplyLanguageTexts();
}

void TfrmMain::ApplyLanguageTexts() {
    // Exactly two rows are rebuilt; PagesListChosen treats row 0 as "all pages" and any other row
    // as a page selection.
    lstPages->clear();
    lstPages->addItem(T("sAll", "All"));
    lstPages->addItem(T("sSelPages", "Pages: e.g.(1,3,5,6-10)"));
    // The popup is as wide as the longer second text plus 28 pixels for margins.
    lstPages->setFixedWidth(lstPages->fontMetrics().horizontalAdvance(lstPages->item(1)->text()) + 28);
    // Tall enough for the two rows plus a 6-pixel frame.
    lstPages->setFixedHeight(lstPages->sizeHintForRow(0) * 2 + 6);
    // The skin draws the caption as text, so Convert keeps one.
    btnConvert->setText(T("sConvert", "Convert"));
    cbbFormat->Retranslate();
    miSuite->setText(Fill(T("sSuite", "%s Suite"), QString::fromLatin1(kCompanyName)));
    // Texts the rows took from the language.
    if (m_job) {
        // Bounded by both counts, so a row without a file or a file without a row is skipped.
        for (int i = 0; i < m_lstFiles->Count() && i < m_job->Files()->Count(); ++i) {
            TFileInfo* file = m_job->Files()->Item(i);
            TFileListItem* item = m_lstFiles->Item(i);
            // A locked file shows "Unknown", a one-page file the singular text, any other the "%d
            // pages" text.
            const bool locked = !file->CanOpen();
            item->SetPageText(locked ? T("sUnknown", "Unknown")
                                     : (file->TotalPage() == 1 ? T("s1Page", "1 page")
                                                               : Fill(T("sPages", "%d pages"), file->TotalPage())));
        }
        // Status texts such as "Skipped" and "Waiting..." also come from the language, so they are
        // set again.
        RefreshStatuses();
    }
}

void TfrmMain::CreateJob() {
    // The old driver was made for the old job, so it goes before the job is replaced.
    m_driver.Reset();
    m_job = std::make_unique<TDokumoProj>(m_context.Config->InFormat, m_context.Config->OutFormat);
    // The format settings saved in the settings file are loaded into the new job.
    LoadFormatSettings(m_context.Config->Ini(), *m_job);
}

void TfrmMain::CreateDriver() {
    // The old driver is released before the new one is made, so at most one exists.
    m_driver.Reset();
    m_driver = CreateConverter(m_job.get());
    // The driver posts its messages through the sink, which delivers them to this window as
    // events.
    if (m_driver) m_driver->SetWindow(&m_sink);
    if (m_driver) m_driver->SetRecognition(RecognitionChoice());
    // The DOCX layout setting "flow" turns on flowing paragraphs; any other value turns them off.
    if (m_driver) m_driver->SetFlowParagraphs(m_context.Config->DocxLayout == QStringLiteral("flow"));
}

TRecognitionChoice TfrmMain::RecognitionChoice() const {
    const TProductConfig& config = *m_context.Config;
    return RecognitionChoiceFromSettings(config.OcrMode, config.OcrLanguages, config.DefLanguage);
}

void TfrmMain::EnsureDriver() {
    // A running child timer named fstmrConvert is stopped and the driver rebuilt; the qualified
    // call always binds to TfrmMain's CreateDriver.
    if (auto* timer = findChild<QTimer*>(QStringLiteral("fstmrConvert")); timer && timer->isActive()) {
        timer->stop();
        TfrmMain::CreateDriver();
    }
    // CreateConverter may return null (no converter for the format); callers check m_driver
    // afterwards.
    if (!m_driver) TfrmMain::CreateDriver();
}

// ---- output format and folder ----

void TfrmMain::SelectOutputFormat(TFileFormat format) {
    // Choosing the current format again keeps the targets and the driver.
    if (m_job->Setting()->OutFormat()->Format() == format) return;
    m_job->Setting()->OutFormat()->SetFormat(format);
    m_context.Config->OutFormat = format;
    // Old targets carry the old format's extension, so they are cleared before the driver is
    // rebuilt for the new one.
    ClearTargets();
    CreateDriver();
    RefreshControls();
}

void TfrmMain::ClearTargets() {
    for (int i = 0; i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        file->SetOutFile(QString());
        // Finished files become new again so the next run converts them; other statuses stay.
        if (file->FileStatus() == fsFinish) file->SetFileStatus(fsNew);
        if (TFileListItem* item = m_lstFiles->Item(i)) {
            // The row's status text goes, and ApplyStatusStyle with an empty text drops the link
            // style and the folder button.
            item->SetStatus(TStatus{false, QString()});
            ApplyStatusStyle(item, QString());
        }
    }
}

void TfrmMain::SetCustomFlag(bool custom) {
    // The custom radio is checked here because callers other than its click (typing, a press in
    // the field) also switch to custom.
    if (custom) rdCustom->setChecked(true);
    // An unchanged choice keeps the targets.
    if (m_customFlag == custom) return;
    m_customFlag = custom;
    m_context.Config->CustomPath = custom;
    ClearTargets();
}

void TfrmMain::OutputPathEdited(const QString& text) {
    // Any edit of the path, even erasing it, means custom output.
    SetCustomFlag(true);
    // Stored trimmed, e.g. "  D:/out/ " becomes "D:/out/".
    m_context.Config->CustomDir = text.trimmed();
    btnOutputPath->setToolTip(text.trimmed());
}

void TfrmMain::BrowseOutputFolder() {
    const QString current = btnOutputPath->text();
    // The dialog starts in the typed folder only if it exists.
    const QString start = QFileInfo(current).isDir() ? current : QString();
    const QString chosen = QFileDialog::getExistingDirectory(this, T("sDirSelect", "Select the output folder"), start);
    if (chosen.isEmpty()) return;
    // With a trailing separator; setText then runs OutputPathEdited, which stores it and selects
    // custom output.
    btnOutputPath->setText(WithTrailingSeparator(chosen));
}

bool TfrmMain::CheckOutputFolder() {
    const QString folder = NormalizeOutputFolder(btnOutputPath->text());
    switch (OutputFolderState(folder)) {
        case TFolderState::Exists:
            // Said now rather than as a write error on every file. A file is
            // really made: permission bits do not tell (root, read-only mounts).
            if (QTemporaryFile probe(folder + QStringLiteral(".dokumo-XXXXXX")); !probe.open()) {
                InformationBox(this, QStringLiteral("Unable to write to %1").arg(folder));
                return false;
            }
            return true;
        case TFolderState::Invalid:
            InformationBox(this, T("sInvalidPath", "The output folder is not valid. Please choose another folder."));
            return false;
        case TFolderState::Creatable:
            if (!QuestionBox(this, T("sCreatePath", "The output folder does not exist. Do you want to create it?")))
                return false;
            // mkpath's result is not used; the isDir check that follows decides.
            QDir().mkpath(folder);
            if (!QFileInfo(folder).isDir()) {
                InformationBox(this, T("sCreatePathErr", "The output folder could not be created. Please choose another folder."));
                return false;
            }
            return true;
    }
    // Reached only for a state the switch does not list; it counts as a failed check.
    return false;
}

// ---- adding files ----

bool TfrmMain::CheckCapacity() {
    // True below 200 files; at 200 the user is told and nothing is added.
    if (m_job->Files()->Count() < kMaxFiles) return true;
    InformationBox(this, Fill(T("sFileCountLimit", "The list can hold at most %d files."), kMaxFiles));
    return false;
}

bool TfrmMain::AddFile(const QString& path, QString& problems) {
    const QFileInfo info(path);
    // A path without the input extension is dropped silently, with no problem text.
    if (!path.endsWith(m_job->Setting()->InFormat()->ExtName(), Qt::CaseInsensitive)) return false;
    const QString source = info.absoluteFilePath();
    if (!info.isFile()) {
        problems += Fill(T("sFileNotFound", "The file \"%s\" was not found."), source) + u'\n';
        return false;
    }
    // Results of equal names would meet in one output folder.
    const QString name = info.fileName();
    // Compared by file name alone, ignoring case, so a/x.pdf and b/X.PDF cannot both be listed.
    for (int i = 0; i < m_job->Files()->Count(); ++i) {
        if (QFileInfo(m_job->Files()->Item(i)->Source()).fileName().compare(name, Qt::CaseInsensitive) == 0) {
            problems += Fill(T("sFileAlreadyExists", "A file named \"%s\" is already in the list."), name) + u'\n';
            return false;
        }
    }
    // The file record is made before the probe and taken out again (the last entry) if the probe
    // fails.
    TFileInfo* file = m_job->Files()->NewFile();
    file->SetSource(source);
    file->SetFileFormat(m_job->Setting()->InFormat()->Format());
    file->SetPageScore(AllPagesWord());
    EnsureDriver();
    // Blocks this function until the probe ends, while events keep flowing; AddFileBatch has
    // disabled the window meanwhile.
    const TFileProbeAnswer answer = ProbeFileInBackground(m_driver.Get(), source);
    if (!answer.Readable) {
        m_job->Files()->Delete(m_job->Files()->Count() - 1);
        problems += Fill(T("sNotPdfFile", "\"%s\" is not a PDF file or cannot be read."), source) + u'\n' +
                    T("sNotPdfFile1", "") + u'\n';
        return false;
    }
    // The probe's answer is copied onto the job's record; a locked file keeps TotalPage -1.
    file->SetUserPass(answer.UserPass);
    file->SetTotalPage(answer.TotalPage);
    file->SetPasswdRight(answer.PasswdRight);
    file->SetOCRFileFlag(answer.Scanned);
    // Points at the newest locked file, at most index 199, for the note RefreshList shows after
    // the batch.
    if (answer.UserPass) m_balloonIndex = std::min(m_job->Files()->Count() - 1, kMaxFiles - 1);
    file->SetOutFile(QString());
    // Lets the progress window and the list repaint between files.
    QCoreApplication::processEvents();
    return true;
}

int TfrmMain::AddFileBatch(QStringList paths) {
    // Files are added in name order, ignoring case, whatever order the dialog or drop gave.
    paths.sort(Qt::CaseInsensitive);
    const int firstNew = m_job->Files()->Count();
    // Rows are built from this index once the batch ends.
    m_firstNewIndex = firstNew;
    // Progress total: the paths that still fit, e.g. 195 files listed and 10 paths gives 5.
    const int total = std::min<int>(paths.size(), kMaxFiles - firstNew);
    // While set, AddFiles queues new paths in m_handedOver and closeEvent only requests a stop.
    m_adding = true;
    setEnabled(false);
    QString problems;
    delete m_addProgress.data();  // the last batch's window, if still closing
    // A reference to the member, so assigning the new window sets m_addProgress.
    QPointer<TfrmAddFileProgress>& progress = m_addProgress;
    // Counts only files that were added, so the progress shows 1, 2, 3 … without gaps.
    int counter = 1;
    for (const QString& path : paths) {
        // A close request or a full list ends the batch before the next file.
        if (m_stopAdding || !CheckCapacity()) break;
        if (!AddFile(path, problems)) continue;
        // The progress window appears with the first added file; a batch that adds nothing shows
        // none.
        if (!progress) progress = new TfrmAddFileProgress(this);
        progress->Step(TFileIndexInfo{path.trimmed(), counter}, total);
        ++counter;
    }
    // Queued, so the window ends after this handler returns rather than in the middle of it.
    if (progress) QMetaObject::invokeMethod(progress, "End", Qt::QueuedConnection);
    setEnabled(true);
    m_adding = false;
    // Every rejected file's reason is shown in one box after the batch.
    if (!problems.isEmpty()) InformationBox(this, problems.trimmed());
    const int added = m_job->Files()->Count() - firstNew;
    if (added > 0) {
        // Rows are made only for the new files, and scanned notices follow for them.
        RefreshList(firstNew);
        ShowScannedNotices(firstNew);
    }
    AfterAddFileBatch();
    return added;
}

void TfrmMain::AfterAddFileBatch() {
    // A close requested during the batch is carried out now, queued so closeEvent runs with
    // m_adding already false.
    if (m_stopAdding) {
        m_stopAdding = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // Files handed over while the batch ran get their own batch.
    if (!m_handedOver.isEmpty()) {
        // The handed-over list is emptied before the new batch is queued, so paths arriving later
        // start a fresh list.
        const QStringList next = std::exchange(m_handedOver, {});
        QMetaObject::invokeMethod(this, [this, next] { AddFiles(next); }, Qt::QueuedConnection);
    }
}

int TfrmMain::AddFiles(const QStringList& paths) {
    // During a batch the paths wait for the next one and nothing is reported as added.
    if (m_adding) {
        m_handedOver += paths;
        return 0;
    }
    // During a conversion or with a full list, dropped paths are only logged.
    if (m_converting || !CheckCapacity()) {
        RunLog::WriteLog(QStringLiteral("WMDROPFILES Faild."));
        return 0;
    }
    QStringList pdfs;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Keeps paths of at most 1024 characters that are not folders and end in ".pdf" in any
        // letter case.
        if (path.size() <= kMaxDroppedPath && !info.isDir() && path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            pdfs << path;
    }
    if (pdfs.isEmpty()) return 0;
    return AddFileBatch(pdfs);
}

void TfrmMain::AddFilesByDialog() {
    // Opens nothing while adding or converting, or when the list is full.
    if (m_adding || m_converting || !CheckCapacity()) return;
    QFileDialog dialog(this, T("sAddPDFFile", "Add PDF Files…"), m_context.Config->InitDir,
                       T("sPDFFilter", "Adobe PDF Files (*.pdf)"));
    dialog.setObjectName(QStringLiteral("dlgAddFiles"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return;
    // The first file's folder, with a trailing separator, becomes the dialog's next start folder.
    const QString folder = QFileInfo(files.first()).absolutePath();
    if (QFileInfo(folder).isDir()) m_context.Config->InitDir = WithTrailingSeparator(folder);
    // The chosen files skip AddFiles' filter; AddFile still checks each one's extension.
    AddFileBatch(files);
}

void TfrmMain::DropFiles(const QStringList& paths) {
    AddFiles(paths);
}

void TfrmMain::RefreshList(int firstNew) {
    // While set, rows hide their close buttons and RemoveSelected does nothing.
    m_listBusy = true;
    m_lstFiles->setEnabled(false);
    for (int i = firstNew; i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        // Rows are appended in job order from firstNew, so row i matches file i.
        TFileListItem* item = m_lstFiles->Add();
        item->SetIconSkin(file->OCRFileFlag() ? QStringLiteral("btnPDFIconScan") : QStringLiteral("btnPDFIcon"));
        const QString name = QFileInfo(file->Source()).fileName();
        item->SetFileName(name);
        item->SetHint(file->Source());
        item->SetSizeText(SizeText(file->FileSize()));
        item->SetOpenFolderSkin(QStringLiteral("btnFlOpenFolder"));
        const bool locked = !file->CanOpen();
        item->SetPageText(locked ? T("sUnknown", "Unknown")
                                 : (file->TotalPage() == 1 ? T("s1Page", "1 page")
                                                           : Fill(T("sPages", "%d pages"), file->TotalPage())));
        // A locked file gets a read-only "Unknown" label; an open one gets an editable field
        // holding its stored selection.
        item->SetPageScore(locked ? TPageScore{false, false, T("sUnknown", "Unknown")}
                                  : TPageScore{true, false, file->PageScore()});
        // A row shows its result name only if that result is on disk.
        const QString status = ResultExists(file->OutFile()) ? ResultName(*file, false) : QString();
        item->SetStatus(TStatus{false, status});
        ApplyStatusStyle(item, status);
        // A password-protected file overrides the icon: the unlocked skins when it can open, the
        // locked skin when it cannot.
        if (file->UserPass()) {
            if (!locked)
                item->SetIconSkin(file->OCRFileFlag() ? QStringLiteral("btnPDFIconScanUnLocked")
                                                      : QStringLiteral("btnPDFIconUnLocked"));
            else
                item->SetIconSkin(QStringLiteral("btnPDFIconLocked"));
        }
    }
    m_listBusy = false;
    m_lstFiles->setEnabled(true);
    // ItemChanged (and so OnItemChanged) fires only when rows were added.
    if (m_job->Files()->Count() > firstNew) emit m_lstFiles->ItemChanged();
    RefreshControls();
    // Shows the pending password note, if any, and resets the index to -1.
    ShowPasswordNote(std::exchange(m_balloonIndex, -1));
    m_lstFiles->update();
}

// ---- list editing ----

void TfrmMain::RemoveSelected() {
    // Nothing is removed during a list rebuild, a row drag or a conversion.
    if (m_listBusy || m_lstFiles->DragLock() || m_converting) return;
    const QList<int> selected = m_lstFiles->SelectedIndexes();
    if (selected.isEmpty()) return;
    // A single removed row is remembered so the row that moves into its place gets selected.
    const int remembered = selected.size() == 1 ? selected.first() : -1;
    // Going from the last selected index to the first keeps the remaining indexes valid when
    // SelectedIndexes is in ascending order.
    for (int k = static_cast<int>(selected.size()) - 1; k >= 0; --k) {
        m_lstFiles->Delete(selected[k]);
        // The same index is removed from the view and the job so they stay aligned.
        m_job->Files()->Delete(selected[k]);
    }
    emit m_lstFiles->ItemChanged();
    // E.g. removing row 2 of 5 selects the new row 2 (the old row 3); removing the last row, or
    // several rows, selects row 0.
    if (m_lstFiles->Count() > 0)
        m_lstFiles->Select(remembered >= 0 && remembered < m_lstFiles->Count() ? remembered : 0, true);
    RefreshControls();
    m_lstFiles->update();
}

void TfrmMain::ClearList() {
    if (m_converting) return;
    lstPages->hide();
    // Both lists are emptied together so their indexes still match.
    m_job->Files()->Clear();
    m_lstFiles->Clear();
    RefreshControls();
    m_lstFiles->setFocus();
}

void TfrmMain::MoveSelected(int delta) {
    const QList<int> selected = m_lstFiles->SelectedIndexes();
    if (selected.size() != 1 || m_converting) return;
    const int from = selected.first(), to = from + delta;
    // Moving the first row up or the last row down does nothing.
    if (to < 0 || to >= m_lstFiles->Count()) return;
    m_lstFiles->Move(from, to);
    m_job->Files()->Move(from, to);
    m_lstFiles->Select(to, true);
}

void TfrmMain::OnItemChanged() {
    const bool empty = m_lstFiles->Count() == 0;
    // An empty list disables Convert and Cancel; otherwise RefreshControls decides.
    if (empty) {
        btnConvert->setEnabled(false);
        btnCancel->setEnabled(false);
    }
    pnlDragNote->setVisible(empty);
    m_lstFiles->setVisible(!empty);
    pnlLstTitle->setVisible(!empty);
    // The guide picture shows only on an empty list, for the listed products, when it was loaded.
    imgGuide->setVisible(empty && GuideWanted() && imgGuide->pixmap().isNull() == false);
    RefreshControls();
}

void TfrmMain::PageFieldExit(TFileListItem*, int index, QString& text) {
    TFileInfo* file = FileAt(index);
    if (!file) return;
    // An unchanged selection (ignoring case) keeps the status and result.
    if (text.compare(file->PageScore(), Qt::CaseInsensitive) == 0) return;
    // An empty field, or any text for a locked file, becomes "all pages".
    if (text.isEmpty() || !file->CanOpen()) {
        text = AllPagesWord();
    } else if (!IsValidPageRange(text, file->TotalPage())) {
        InformationBox(this, InvalidPageRangeMessage());
        text = file->PageScore();
        return;
    } else if (text.compare(AllPagesWord(), Qt::CaseInsensitive) == 0) {
        text = AllPagesWord();
    }
    file->SetPageScore(text);
    if (TFileListItem* item = m_lstFiles->Item(index)) {
        // A new selection voids the old result, so the row's status is cleared.
        item->SetStatus(TStatus{false, QString()});
        ApplyStatusStyle(item, QString());
    }
}

void TfrmMain::ShowPagesList(TFileListItem* item, int index) {
    if (m_converting) return;
    // The popup's choice is applied to this row in PagesListChosen.
    m_pagesRow = index;
    QWidget* panel = item->View()->PageEditPanel();
    lstPages->setFixedWidth(std::max(140, lstPages->width()));
    // Opens above the field only for the last row of a list longer than four, e.g. row 4 of 5;
    // otherwise below it.
    const bool above = index == m_lstFiles->Count() - 1 && m_lstFiles->Count() > 4;
    lstPages->move(panel->mapToGlobal(QPoint(0, above ? -lstPages->height() : panel->height())));
    // The first row ("all pages") is preselected for the keyboard.
    lstPages->setCurrentRow(0);
    lstPages->show();
    lstPages->raise();
    lstPages->setFocus();
}

void TfrmMain::PagesListChosen(int row) {
    if (!lstPages->isVisible()) return;  // clicked and activated: one choice
    lstPages->hide();
    TFileListItem* item = m_lstFiles->Item(m_pagesRow);
    TFileInfo* file = FileAt(m_pagesRow);
    // A row or file gone since the popup opened, or a locked file, ignores the choice.
    if (!item || !file || !file->CanOpen()) return;
    QString shown = item->PageScore().Text;
    if (row == 0) {
        shown = AllPagesWord();
        file->SetPageScore(shown);
    } else {
        // A custom choice keeps the typed text unless it was the "all" word, which becomes "1";
        // the stored selection becomes "1" either way.
        if (shown.compare(AllPagesWord(), Qt::CaseInsensitive) == 0) shown = QStringLiteral("1");
        file->SetPageScore(QStringLiteral("1"));
    }
    // The field takes the focus with its text selected for typing.
    item->SetPageScore(TPageScore{true, true, shown});
}

void TfrmMain::ContextMenu(const QPoint& globalPos) {
    const QList<int> selected = m_lstFiles->SelectedIndexes();
    // Menu items that change the list are disabled during a conversion or a row drag.
    const bool idle = !m_converting && !m_lstFiles->DragLock();
    const int count = m_lstFiles->Count();
    miAdd->setEnabled(idle && btnAdd->isEnabled());
    miRemove->setEnabled(idle && !selected.isEmpty());
    miClear->setEnabled(idle && count > 0);
    // Move Up needs one selected row below the first; Move Down one above the last.
    miMoveUp->setEnabled(idle && selected.size() == 1 && selected.first() > 0);
    miMoveDown->setEnabled(idle && selected.size() == 1 && selected.first() < count - 1);
    miOpenPDF->setEnabled(idle && selected.size() == 1);
    // Unlock is shown and enabled only for exactly one selected file that cannot open.
    TFileInfo* one = selected.size() == 1 ? m_job->Files()->Item(selected.first()) : nullptr;
    miUnlock->setVisible(one && !one->CanOpen());
    miUnlock->setEnabled(idle && one && !one->CanOpen());
    pmFileList->popup(globalPos);
}

// ---- converting ----

void TfrmMain::AssignTargets(bool redoAll) {
    ::AssignTargets(*m_job, NormalizeOutputFolder(btnOutputPath->text()), m_customFlag, redoAll);
}

bool TfrmMain::CheckTargetLengths() {
    bool ok = true;
    const QString folder = NormalizeOutputFolder(btnOutputPath->text());
    for (int i = 0; i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        // Target lengths are checked against kMaxTargetLength for every file, using the same
        // folder and mode as AssignTargets.
        if (TargetLength(file->Source(), folder, m_customFlag) <= kMaxTargetLength) continue;
        // Each too-long path gets its own box, and every file is checked before false is returned.
        ShowMessageBox(this,
                       Fill(T("sFileNameOverLong", "The output path is too long: %s"), file->OutFile()) + u'\n' +
                           T("sFileNameOverLong1", "Please choose a shorter output folder or rename the file."),
                       TMessageButtons::Ok, TMessageIcon::Information, 1,
                       T("sFileNameOverLongTitle", "Path too long"));
        ok = false;
    }
    return ok;
}

void TfrmMain::ConvertOrCancel() {
    // During a conversion the button asks whether to cancel instead.
    if (m_converting) {
        CancelConvert(false, nullptr);
        return;
    }
    if (m_lstFiles->Count() == 0) return;
    // The output folder is checked only in custom mode; with source folders each file's own folder
    // is used.
    if (m_customFlag && !CheckOutputFolder()) {
        btnOutputPath->setFocus();
        return;
    }
    const QString ext = m_job->Setting()->OutFormat()->ExtName();
    int converted = 0;
    QString missing;
    for (int i = 0; i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        // A file counts as converted only if it finished and its target exists with the output
        // extension.
        if (file->FileStatus() == fsFinish && TargetExists(file->OutFile(), ext)) ++converted;
        if (!QFileInfo(file->Source()).isFile())
            missing += Fill(T("sFileNotFound", "The file \"%s\" was not found."), QFileInfo(file->Source()).fileName()) + u'\n';
    }
    // Yes redoes all targets, No keeps finished ones; No with every file finished stops with a
    // message.
    if (converted > 0) {
        const int answer = ShowMessageBox(this, T("sCvtAgain", "Some files have already been converted. Do you want to convert them again?"),
                                          TMessageButtons::YesNoCancel, TMessageIcon::Question, 1);
        if (answer == mrCancel) return;
        if (answer == mrYes) {
            AssignTargets(true);
        } else {
            if (converted == m_job->Files()->Count()) {
                InformationBox(this, T("sNoNeedConvert", "All files have already been converted."));
                return;
            }
            AssignTargets(false);
        }
    } else {
        AssignTargets(true);
    }
    // Any too-long target stops the run before it starts.
    if (!CheckTargetLengths()) return;

    bool waiting = false;
    for (int i = 0; i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        // A file waits when it is new, can open and its source still exists.
        if (file->FileStatus() == fsNew && file->CanOpen() && QFileInfo(file->Source()).isFile()) waiting = true;
    }
    // Starts when a file waits or no source is missing; e.g. two files both missing and nothing
    // waiting starts nothing.
    if (waiting || missing.isEmpty()) {
        // The use count feeds the format list's most-used order.
        m_formats->CountUse();
        m_converting = true;
        RefreshStatuses();
        RefreshControls();
        StartConvert();
    }
    // Missing sources are reported after the run has started, if it did.
    if (!missing.isEmpty()) InformationBox(this, missing.trimmed());
}

void TfrmMain::StartConvert() {
    EnsureDriver();
    // The window stays disabled while the driver starts; processEvents paints that state first.
    setEnabled(false);
    QCoreApplication::processEvents();
    const bool started = m_driver && m_driver->Start();
    // A failed start puts the flags and statuses back as they were before Convert.
    if (!started) {
        m_converting = false;
        RefreshControls();
        RefreshStatuses();
        // The driver says why (no converter for this format yet ...).
        const QString why = m_driver ? m_driver->BindError() : QStringLiteral("There is no converter for this format.");
        setEnabled(true);
        // An empty reason shows no box.
        if (!why.isEmpty()) ShowMessageBox(this, why, TMessageButtons::Ok, TMessageIcon::Error);
        return;
    }
    setEnabled(true);
}

void TfrmMain::CancelConvert(bool closing, bool* stopped) {
    // stopped reports false unless the run is actually stopped below.
    if (stopped) *stopped = false;
    if (!m_driver) return;
    // The run is paused while the question is open and resumed if the user says no.
    m_driver->Pause();
    if (!QuestionBox(this, T("sCancelConverting", "Do you want to cancel the conversion?"))) {
        m_driver->Resume();
        return;
    }
    setEnabled(false);
    QCoreApplication::processEvents();
    // The sink is in its waiting state only for the duration of Stop.
    m_sink.SetWaitingForDriver(true);
    m_driver->Stop();
    m_sink.SetWaitingForDriver(false);
    setEnabled(true);
    m_converting = false;
    if (stopped) *stopped = true;
    // When closing, rows are not refreshed; closeEvent clears them next.
    if (!closing) {
        RefreshControls();
        RefreshStatuses();
    }
}

// ---- the driver's messages ----

bool TfrmMain::event(QEvent* e) {
    // Driver messages arrive as custom events and are consumed here.
    if (e->type() == TDriverMessageEvent::EventType()) {
        HandleDriverMessage(*static_cast<TDriverMessageEvent*>(e));
        return true;
    }
    // Language events are reported as not handled and are not passed on to QWidget.
    if (e->type() == TLanguageTranslateEvent::EventType()) return false;
    // Each activation rechecks the controls, e.g. after a modal window elsewhere.
    if (e->type() == QEvent::WindowActivate) RefreshControls();
    return QWidget::event(e);
}

void TfrmMain::HandleDriverMessage(const TDriverMessageEvent& m) {
    if (m.IsBox) {
        ShowMessageBox(this, m.Text, m.Buttons, m.Icon);
        return;
    }
    // WParam carries the row index; an index out of range gives a null row and file, which each
    // case checks as it needs.
    const int index = static_cast<int>(m.WParam);
    TFileListItem* item = m_lstFiles->Item(index);
    TFileInfo* file = FileAt(index);
    switch (m.Message) {
        case WM_FILE_PROGRESS:
            if (!item) break;
            // The percent is capped at 100, e.g. a value of 130 shows "100".
            item->SetStatus(TStatus{true, QString::number(std::min<intptr_t>(m.LParam, 100))});
            // A value of 0 marks a file's start, so its icon is disabled until it is done.
            if (m.LParam == 0) item->SetIconEnabled(false);
            break;
        case WM_FILE_ERROR: {
            const QString name = file ? QFileInfo(file->Source()).fileName() : QString();
            QString text;
            if (m.LParam == kFileErrorReading)
                text = Fill(T("sFileReadError", "Reading error! You need to remove \"%s\" from the file list."), name);
            else if (m.LParam == kFileErrorWriting)
                text = Fill(T("sFileWriteError", "Writing error! You need to remove \"%s\" from the file list."), name);
            else
                text = T("sFileUnknownError", "An unknown error occurred to this PDF file");
            InformationBox(this, text);
            break;
        }
        case WM_FILE_DONE:
            if (item && file) {
                QString status;
                // Locked files end as "Skipped"; a stopped file or one without its target gets an
                // empty status.
                if (!file->CanOpen())
                    status = T("sSkipped", "Skipped");
                else if (m.LParam != kFileDoneStopped && file->FileStatus() == fsFinish &&
                         TargetExists(file->OutFile(), m_job->Setting()->OutFormat()->ExtName()))
                    status = ResultName(*file, false);
                SetRowStatusText(index, status);
                item->SetIconEnabled(true);
                // Scrolls toward the next row, the one the run moves on to.
                m_lstFiles->ScrollTo(index + 1);
            }
            // A positive value means the whole run ended; the finished box is left out when it was
            // stopped.
            if (m.LParam > 0) {
                m_converting = false;
                RefreshControls();
                RefreshStatuses();
                RunEnded();
                if (m.LParam != kFileDoneStopped) InformationBox(this, T("sFinished", "All files have been converted."));
            }
            break;
        case WM_CONVERT_BUTTONS: {
            // Nonzero WParam enables Convert, Cancel and the window's close button; zero disables
            // them.
            const bool on = m.WParam != 0;
            btnConvert->setEnabled(on);
            btnCancel->setEnabled(on);
            btnClose->setEnabled(on);
            break;
        }
        case WM_FILE_SKIPPED:
            if (item) SetRowStatusText(index, T("sSkipped", "Skipped"));
            // A value of 1 means the skipped file ended the run.
            if (m.LParam == 1) {
                m_converting = false;
                RefreshControls();
                RefreshStatuses();
            }
            break;
        default:
            break;
    }
}

QString TfrmMain::ResultName(const TFileInfo& file, bool forRefresh) const {
    QFileInfo target(file.OutFile());
    const TFileFormat format = m_job->Setting()->OutFormat()->Format();
    QString name = target.fileName();
    // An HTML result named index.html is shown by its folder's name.
    if (format == ffHtml && name == QLatin1String("index.html")) name = QFileInfo(target.absolutePath()).fileName();
    bool numeric = false;
    // EPUB results are shown by base name, e.g. "12.epub" as "12"; with forRefresh other formats
    // test the full name.
    if (format == ffEpub) {
        name = target.completeBaseName();
        name.toLongLong(&numeric);
    } else if (forRefresh) {
        name.toLongLong(&numeric);
    }
    // A purely numeric name gets a trailing space, e.g. "12" becomes "12 ".
    if (numeric) name += u' ';
    return name;
}

void TfrmMain::SetRowStatusText(int index, const QString& text) {
    TFileListItem* item = m_lstFiles->Item(index);
    if (!item) return;
    item->SetStatus(TStatus{false, text});
    ApplyStatusStyle(item, text);
}

void TfrmMain::ApplyStatusStyle(TFileListItem* item, const QString& text) {
    // The style follows the translated text: "Skipped" in red with no link, empty or "Waiting..."
    // plain, any other text a link with the folder button.
    if (text == T("sSkipped", "Skipped")) {
        item->SetStatusStyle(kSkippedColor, false);
        item->ShowOpenFolderButton(false);
    } else if (text.isEmpty() || text == T("sWaiting", "Waiting...")) {
        item->SetStatusStyle(kLinkColor, false);
        item->ShowOpenFolderButton(false);
    } else {
        item->SetStatusStyle(kLinkColor, true);
        item->ShowOpenFolderButton(true);
    }
}

void TfrmMain::RefreshStatuses() {
    if (!m_job) return;
    const QString ext = m_job->Setting()->OutFormat()->ExtName();
    const QString skipped = T("sSkipped", "Skipped");
    for (int i = 0; i < m_lstFiles->Count() && i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        TFileListItem* item = m_lstFiles->Item(i);
        // Precedence: an existing result, then "Waiting..." during a run, then a "Skipped" the row
        // already shows, else empty.
        if (file->FileStatus() == fsFinish && TargetExists(file->OutFile(), ext))
            SetRowStatusText(i, ResultName(*file, true));
        else if (m_converting)
            SetRowStatusText(i, T("sWaiting", "Waiting..."));
        else if (!item->Status().Progress && item->Status().Text == skipped)
            SetRowStatusText(i, skipped);
        else
            SetRowStatusText(i, QString());
    }
}

void TfrmMain::RefreshControls() {
    // Returns until the controls exist, e.g. for a window activation before Initialize.
    if (!btnConvert) return;
    const bool empty = m_lstFiles->Count() == 0;
    const bool idle = !m_converting;
    imgGuide->setVisible(empty && GuideWanted() && !imgGuide->pixmap().isNull());
    // Rows cannot be dragged during a conversion or a list rebuild.
    m_lstFiles->AllowDrag = idle && !m_listBusy;
    for (int i = 0; i < m_lstFiles->Count(); ++i) {
        TFileListItem* item = m_lstFiles->Item(i);
        if (item->CloseButtonShown() && (!idle || m_listBusy)) item->ShowCloseButton(false);
        // Every row is disabled during a conversion and enabled otherwise.
        item->SetEnabled(idle);
    }
    // During a conversion the driver's WM_CONVERT_BUTTONS message drives these buttons instead.
    if (idle) {
        btnConvert->setEnabled(!empty);
        btnCancel->setEnabled(!empty);
    }
    const bool hasSelection = !m_lstFiles->SelectedIndexes().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{cbbFormat, btnAdd, rdSource, rdCustom, btnOutputPath, btnSetting})
        w->setEnabled(idle);
    pnlDragNote->setEnabled(idle);
    btnDelete->setEnabled(idle && hasSelection);
    btnClear->setEnabled(idle && !empty);
    // Only one of Convert and Cancel is visible: Convert when idle, Cancel while converting.
    btnConvert->setVisible(idle);
    btnCancel->setVisible(!idle);
    const bool update = m_context.Customization && m_context.Customization->EnableUpdate();
    miOnlineUpdate->setVisible(update);
    miOnlineUpdate->setEnabled(idle);
    setWindowTitle(m_context.Config->AppTitle);
}

void TfrmMain::RelayoutList() {
    m_lstFiles->RelayoutRows();
}

QColor TfrmMain::RowColor(int index) const {
    // Odd rows (1, 3, 5 …) get the tint, even rows white.
    return index % 2 == 1 ? QColor(0xF1, 0xF8, 0xFF) : QColor(Qt::white);
}

bool TfrmMain::GuideWanted() const {
    const int id = m_context.Config->ProductID;
    // The guide picture is shown only for these two product IDs.
    return id == 418 || id == 526;
}

// ---- opening ----

void TfrmMain::OpenItem(int row, bool openSource) {
    TFileInfo* file = FileAt(row);
    if (!file) return;
    // Opening the source ignores the output format.
    if (openSource) {
        OpenWithDesktop(file->Source());
        return;
    }
    const TFileFormat format = m_job->Setting()->OutFormat()->Format();
    const QFileInfo target(file->OutFile());
    // An EPUB result opens its containing folder; an image result passes the target path itself to
    // the folder opener.
    if (format == ffEpub) {
        if (target.absoluteDir().exists()) OpenFolderWithDesktop(target.absolutePath());
    } else if (format == ffImage) {
        if (target.exists()) OpenFolderWithDesktop(target.absoluteFilePath());
    } else if (target.exists()) {
        OpenWithDesktop(target.absoluteFilePath());
    }
}

void TfrmMain::OpenResultFolder(int index) {
    TFileInfo* file = FileAt(index);
    // Only a file whose result exists opens a folder.
    if (!file || !ResultExists(file->OutFile())) return;
    const QFileInfo target(file->OutFile());
    if (m_job->Setting()->OutFormat()->Format() == ffImage)
        OpenFolderWithDesktop(target.absoluteFilePath());
    else
        OpenFolderWithDesktop(target.absolutePath());
}

void TfrmMain::OpenCustomization(const QString& value) {
    OpenCustomizationPage(value);
}

void TfrmMain::ShowAbout() {
    const TCustomization* c = m_context.Customization;
    TfrmAbout1 about(this, m_context.Config->ProductTitle, c ? c->HomePage : QString(), c ? c->ProductPage : QString());
    about.exec();
}

void TfrmMain::CheckForUpdate(bool manual) {
    // Without a customization that allows updates, no check runs, even when asked for by hand.
    if (!m_context.Customization || !m_context.Customization->EnableUpdate()) return;
    TUpdateContext update;
    update.Ini = &m_context.Config->Ini();
    update.AppDir = m_context.AppDir;
    update.ProductId = QString::number(m_context.Config->ProductID);
    RunUpdateCheck(this, manual, update);
}

// ---- developer aids ----

void TfrmMain::DebugDump() {
    // Saves the job as abc.proj in the data folder, then opens the run log; a save error shows and
    // stops.
    if (!m_developerMode) return;
    const QString project = m_context.DataDir + QStringLiteral("abc.proj");
    try {
        m_job->SaveToFile(project);
    } catch (const EDokumoError& e) {
        InformationBox(this, e.Message());
        return;
    }
    OpenWithDesktop(RunLog::LogFilePath(m_context.DataDir));
}

void TfrmMain::ExportExcel() {
    if (!m_developerMode) return;
    QList<TPerformanceRow> rows;
    for (int i = 0; i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        TPerformanceRow row;
        row.FileName = QFileInfo(file->Source()).fileName();
        row.PageText = m_lstFiles->Item(i) ? m_lstFiles->Item(i)->PageText() : QString();
        row.Seconds = file->ConvertTime();
        row.SourceSize = QFileInfo(file->Source()).size();
        // A missing result counts as size 0.
        row.ResultSize = QFileInfo(file->OutFile()).isFile() ? QFileInfo(file->OutFile()).size() : 0;
        rows << row;
    }
    const QString path = m_context.DataDir + QStringLiteral("Log/性能分析.xlsx");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // A failed workbook write shows the error and opens nothing.
    if (!WritePerformanceWorkbook(path, rows, &error)) {
        InformationBox(this, error);
        return;
    }
    if (!OpenWithDesktop(path)) InformationBox(this, QStringLiteral("Excel不存在！"));
}

// ---- window events ----

void TfrmMain::closeEvent(QCloseEvent* e) {
    // A close already accepted goes through at once, e.g. the queued close after a stopped batch.
    if (m_closingAccepted) {
        e->accept();
        return;
    }
    if (m_adding) {
        // The batch stops after its current file and closes again then.
        m_stopAdding = true;
        e->ignore();
        return;
    }
    // The driver is told before any question and told again with false when the close is refused.
    if (m_driver) m_driver->SetClosing(true);
    if (m_converting) {
        bool stopped = false;
        CancelConvert(true, &stopped);
        // A conversion that was not cancelled keeps the window open.
        if (!stopped) {
            if (m_driver) m_driver->SetClosing(false);
            e->ignore();
            return;
        }
    } else if (m_lstFiles->Count() > 0) {
        if (!QuestionBox(this, T("sExitProgram", "Files are still in the list. Do you want to exit the program?"))) {
            if (m_driver) m_driver->SetClosing(false);
            e->ignore();
            return;
        }
        // Hidden first, so the clearing that follows is not seen.
        hide();
    }
    m_job->Files()->Clear();
    m_lstFiles->Clear();
    // Marks the close as accepted so a later close event passes straight through.
    m_closingAccepted = true;
    e->accept();
}

void TfrmMain::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Escape goes through closeEvent with all its questions.
        close();
        return;
    }
    if (e->key() == Qt::Key_F1) {
        if (m_context.Customization) OpenCustomization(m_context.Customization->HelpOnlinePage);
        return;
    }
    if (e->key() == Qt::Key_F12 && m_developerMode) {
        DebugDump();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
    // URL drops are accepted only while idle; non-local and non-PDF items are filtered later.
    if (e->mimeData()->hasUrls() && !m_converting) e->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* e) {
    QStringList paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (!paths.isEmpty()) DropFiles(paths);
    e->acceptProposedAction();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        (watched == pnlDragNote || watched == ImageDrag || watched == lblDragNote) && !m_converting) {
        AddFilesByDialog();
        return true;
    }
    // A press in the path field switches to custom output; the event still reaches the field.
    if (watched == btnOutputPath && e->type() == QEvent::MouseButtonPress && btnOutputPath->isEnabled())
        SetCustomFlag(true);
    return QWidget::eventFilter(watched, e);
}

TFileInfo* TfrmMain::FileAt(int index) const {
    // Null for a negative or too-large index, or before a job exists.
    return m_job && index >= 0 && index < m_job->Files()->Count() ? m_job->Files()->Item(index) : nullptr;
}

void TfrmMain::ChangeLanguage(int row) {
    const QStringList& codes = LanguageComboCodes();
    // A row outside the language code list changes nothing.
    if (row < 0 || row >= codes.size()) return;
    TProductConfig& config = *m_context.Config;
    config.SetLanguage(codes[row], TLanguageMgr::Instance());
    // A failed save is logged; the new language still applies for this run.
    try {
        config.SaveSystemSection();
    } catch (const EDokumoError& e) {
        RunLog::WriteLog(e.Message());
    }
    if (m_context.Customization) m_context.Customization->SelectLanguage(codes[row]);
    // The skin is reloaded, as its folder can depend on the language.
    TSkinEngine::Instance().Load(m_context.AppDir, config.DefSkinDir);
    Translate();
    setWindowTitle(config.AppTitle);
    lblTitle->setText(config.AppTitle);
    QApplication::setApplicationDisplayName(config.AppTitle);
    // Other open windows are translated too.
    RetranslateOpenWindows(this);
    RefreshControls();
}

// ---- locked and scanned files ----

namespace {

TfrmBalloon::TSettings BalloonSettingsOf(const TMainWindowContext& context) {
    // Product ID plus the customization's C3 value, or an empty string without a customization.
    return {context.Config->ProductID, context.Customization ? context.Customization->C3 : QString()};
}

}  // namespace

void TfrmMain::UnlockFile(int index) {
    TFileInfo* file = FileAt(index);
    // Only a locked file may be unlocked, and only while no conversion, rebuild or batch runs.
    if (!file || file->CanOpen() || m_converting || m_listBusy || m_adding) return;
    EnsureDriver();
    if (!m_driver) return;
    const QString help = m_context.Customization ? m_context.Customization->HelpOnlinePage : QString();
    TFileProbeAnswer answer;
    // The dialog returns until a password opens the file or the user cancels.
    for (;;) {
        TfrmPassword dialog(this, help);
        if (dialog.exec() != QDialog::Accepted) return;
        const QString password = dialog.TakePassword();
        // The window is disabled during the probe so nothing else acts on the file.
        setEnabled(false);
        answer = ProbeFileInBackground(m_driver.Get(), file->Source(), password);
        setEnabled(true);
        if (answer.Readable && answer.PasswdRight) {
            // Only a password that opened the file is stored on it.
            file->SetUserPassword(password);
            break;
        }
        InformationBox(this, T("sReInputPass", "The password is not correct.") + u'\n' +
                                 T("sReInputPass1", "Please enter the password again."));
    }
    file->SetTotalPage(answer.TotalPage);
    file->SetPasswdRight(true);
    file->SetOCRFileFlag(answer.Scanned);
    // The selection was made while the page count was unknown.
    file->SetPageScore(AllPagesWord());
    // The page list is rebuilt for the now-known page count and the "all pages" selection.
    file->RebuildPageList();
    file->SetFileStatus(fsNew);
    file->SetOutFile(QString());
    if (TFileListItem* item = m_lstFiles->Item(index)) {
        item->SetIconSkin(file->OCRFileFlag() ? QStringLiteral("btnPDFIconScanUnLocked")
                                              : QStringLiteral("btnPDFIconUnLocked"));
        // The row shows the page count as a bare number.
        item->SetPageText(QString::number(file->TotalPage()));
        item->SetPageScore(TPageScore{true, false, AllPagesWord()});
        SetRowStatusText(index, QString());
    }
    // An open password note no longer applies.
    if (m_passwordNote) m_passwordNote->close();
    RefreshControls();
}

void TfrmMain::ShowPasswordNote(int index) {
    TFileInfo* file = FileAt(index);
    TFileListItem* item = m_lstFiles->Item(index);
    // No note for a file that already opens, a hidden window or notes switched off.
    if (!file || !item || file->CanOpen() || !isVisible() || !TfrmBalloon::PasswordNoteEnabled()) return;
    // The list may have been shown just now: its rows need their places.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_lstFiles->ScrollTo(index);
    QWidget* icon = item->View()->IconButton();
    const QPoint iconPoint = icon->mapToGlobal(QPoint(icon->width() / 2, icon->height()));
    const QPoint listBottomLeft = m_lstFiles->mapToGlobal(QPoint(0, m_lstFiles->height()));
    if (m_passwordNote) m_passwordNote->close();
    // The note points at the middle of the icon's bottom edge and is bounded by the list's
    // bottom-left corner.
    m_passwordNote = TfrmBalloon::ShowPasswordNote(this, iconPoint, listBottomLeft, index < 5,
                                                   BalloonSettingsOf(m_context));
}

void TfrmMain::ShowScannedNotices(int firstNewIndex) {
    for (int i = std::max(0, firstNewIndex); m_job && i < m_job->Files()->Count(); ++i) {
        TFileInfo* file = m_job->Files()->Item(i);
        // The setting is read before each file, so if it is turned off during the loop no further
        // notices appear.
        if (!m_context.Config->ShowScanForm) return;
        if (!file->OCRFileFlag()) continue;
        // Each scanned file gets its own modal notice, one after another.
        TScanedPDFForm notice(this, QFileInfo(file->Source()).fileName(), *m_context.Config);
        notice.exec();
    }
}

void TfrmMain::ShowScannedHint(TFileListItem* item) {
    // At most one scanned hint is open at a time.
    HideScannedHint();
    QWidget* icon = item->View()->IconButton();
    // The hint points just inside the icon's bottom-right corner, 9 pixels from its right and 18
    // from its bottom.
    const QPoint spot = icon->mapToGlobal(QPoint(icon->width() - 9, icon->height() - 18));
    // The text says whether scanned pages will be recognized, following the current OCR mode.
    const QString text = RecognitionChoice().Mode == kRecognitionOff
                             ? T("sIsScanPDF", "This is a scanned PDF.")
                             : T("sIsScanPDFOCR", "Scanned PDF: its text will be recognized.");
    m_scannedHint = TfrmBalloon::ShowBalloon(this, text, spot, bsScannedHint, BalloonSettingsOf(m_context));
}

void TfrmMain::ShowOcrHint() {
    // A click while a hint is open replaces it.
    if (m_ocrHint) m_ocrHint->close();
    // The hint stands above the button, its tail on the button's top.
    const QPoint spot = btnOCRInfo->mapToGlobal(QPoint(btnOCRInfo->width() / 2, 0));
    m_ocrHint = TfrmBalloon::ShowBalloon(this,
                                         T("sOCRHint", "Text recognition (OCR) reads the text of scanned pages, so the "
                                                       "converted document can be edited. Untick the box to keep "
                                                       "the pages as pictures."),
                                         spot, bsOcrHint, BalloonSettingsOf(m_context));
}

void TfrmMain::HideScannedHint() {
    if (m_scannedHint) m_scannedHint->close();
}
