// The main window's workflow (TfrmMain): the job and the driver it owns,
// adding and editing the list, converting, the driver's messages, menus and
// the output folder. TfrmMainEx and TfrmMainExEX (MainWindowEx.h) add the
// format strip, the language combo and the final layout; only
// TfrmMainExEX is created.
//
// UI thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "convert/Convert.h"
#include "ui/Balloon.h"
#include "ui/FileListView.h"
#include "ui/WindowMessageSink.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TfrmAddFileProgress;
class TCustomization;
class TDokumoProj;
class TFileInfo;
class TFormatDataFile;
class TProductConfig;

// What the window needs of the program around it.
struct TMainWindowContext {
    QString AppDir;                            // program folder, trailing "/"
    QString DataDir;                           // writable data folder, trailing "/"
    TProductConfig* Config = nullptr;          // required
    TCustomization* Customization = nullptr;   // may be null
};

// The output format combo: one row per offered format, most used first.
class TFormatCombobox;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(const TMainWindowContext& context, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Builds the controls, translates and fills the window (the creation
    // and show steps). Called once, right after construction.
    virtual void Initialize();

    // ---- the operations, in slot order ----
    virtual void AssignTargets(bool redoAll);
    virtual bool CheckTargetLengths();
    virtual void CreateJob();
    // Text recognition as the settings file and the check box have it.
    TRecognitionChoice RecognitionChoice() const;
    virtual void CreateDriver();
    virtual void RefreshControls();
    virtual void RefreshStatuses();
    virtual void RelayoutList();
    virtual void OpenItem(int row, bool openSource);
    // The per-file routine of a batch: false, with a line in `problems`
    // when the file cannot be added (other extensions silently).
    virtual bool AddFile(const QString& path, QString& problems);
    virtual QColor RowColor(int index) const;
    virtual bool GuideWanted() const;
    virtual void AddFilesByDialog();
    virtual void DropFiles(const QStringList& paths);
    virtual void RunEnded() {}

    // Adds dropped or handed-over files: the *.pdf among them, in sorted
    // order, up to the list's capacity; the number added. Returns when the
    // batch is over (the window's events flow meanwhile).
    int AddFiles(const QStringList& paths);
    // A locked file: asks for its password until it opens or the user
    // cancels; then the row shows the pages and the unlocked icon.
    void UnlockFile(int index);
    // After a batch: the password note pointing at the row of the locked
    // file at `index` (nothing for -1, an open file or a hidden window).
    void ShowPasswordNote(int index);
    // After a batch: the scanned-PDF notice for each scanned file from
    // `firstNewIndex` on, unless [OTHER] ShowScanForm is off.
    void ShowScannedNotices(int firstNewIndex);
    // The balloons now shown (null when none).
    TfrmBalloon* PasswordNote() const { return m_passwordNote; }
    TfrmBalloon* ScannedHint() const { return m_scannedHint; }
    TfrmBalloon* OcrHint() const { return m_ocrHint; }
    // The OCR hint over the info button beside the OCR box.
    void ShowOcrHint();

    bool Adding() const { return m_adding; }
    // Convert while idle, Cancel while converting (the button's handler).
    void ConvertOrCancel();
    void RemoveSelected();
    void ClearList();
    void MoveSelected(int delta);
    // Makes a pending driver creation happen now.
    void EnsureDriver();
    // Switches the output format as the combo or the strip does.
    void SelectOutputFormat(TFileFormat format);

    TDokumoProj* Job() const { return m_job.get(); }
    TConvert* Driver() const { return m_driver.Get(); }
    TFSFileListView* ListView() const { return m_lstFiles; }
    bool Converting() const { return m_converting; }
    bool ListBusy() const { return m_listBusy; }
    bool DeveloperMode() const { return m_developerMode; }
    const TMainWindowContext& Context() const { return m_context; }
    // The status text of a finished file's result.
    QString ResultName(const TFileInfo& file, bool forRefresh) const;
    // The job's file at `index`, or null.
    TFileInfo* FileAt(int index) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The body's layout; the final layout class adds its frame around it.
    virtual void BuildLayout();
    // Retranslates texts set by key (after a language switch).
    virtual void ApplyLanguageTexts();
    virtual void ShowAbout();
    virtual void CheckForUpdate(bool manual);

    // False, after telling the user, when the list is full.
    bool CheckCapacity();
    // Adds `paths` (sorted here) as one batch: one box for every problem,
    // the progress window, then the new rows.
    int AddFileBatch(QStringList paths);
    void AfterAddFileBatch();

    void HandleDriverMessage(const TDriverMessageEvent& message);
    void RefreshList(int firstNew);
    void SetRowStatusText(int index, const QString& text);
    void OnItemChanged();
    void ChangeLanguage(int row);
    void Translate();

    TMainWindowContext m_context;
    std::unique_ptr<TDokumoProj> m_job;
    TConvertOwner m_driver;
    TWindowMessageSink m_sink;
    std::unique_ptr<TFormatDataFile> m_formats;

    bool m_converting = false;
    bool m_listBusy = false;
    int m_firstNewIndex = 0;
    int m_balloonIndex = -1;
    bool m_keyHeld = false;
    bool m_shiftHeld = false;
    bool m_optionsOpen = false;
    bool m_customFlag = false;
    bool m_developerMode = false;
    bool m_closingAccepted = false;
    bool m_adding = false;       // a batch of added files is running
    bool m_stopAdding = false;   // closing was asked during the batch
    QStringList m_handedOver;    // files handed over during a batch
    QPointer<TfrmAddFileProgress> m_addProgress;  // the batch's window, while it shows

    // Controls (component names as objectName).
    QVBoxLayout* m_root = nullptr;
    QFrame* pnlTitle = nullptr;
    QLabel* imgAppIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClear = nullptr;
    QFrame* pnlFiles = nullptr;
    QFrame* pnlLstTitle = nullptr;
    QLabel* lblFileInfo = nullptr;
    QLabel* lblSelectedPages = nullptr;
    QLabel* lblStatus = nullptr;
    TFSFileListView* m_lstFiles = nullptr;
    QListWidget* lstPages = nullptr;
    QFrame* pnlDragNote = nullptr;
    QLabel* ImageDrag = nullptr;
    QLabel* lblDragNote = nullptr;
    QLabel* imgGuide = nullptr;
    QFrame* pnlOutput = nullptr;
    QLabel* lblFormat = nullptr;
    TFormatCombobox* cbbFormat = nullptr;
    QPushButton* btnSetting = nullptr;
    QLabel* lblOutput = nullptr;
    QRadioButton* rdSource = nullptr;
    QRadioButton* rdCustom = nullptr;
    QLineEdit* btnOutputPath = nullptr;
    QAction* m_browseAction = nullptr;
    QPushButton* btnBrower = nullptr;
    QFrame* pnlConverter = nullptr;
    QPushButton* btnConvert = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnMemu = nullptr;
    QToolButton* btnHelp = nullptr;
    QToolButton* btnMin = nullptr;
    QToolButton* btnClose = nullptr;
    QFrame* pnlBottom = nullptr;
    QCheckBox* fscbOCRSwicth = nullptr;
    QToolButton* btnOCRInfo = nullptr;
    QPushButton* btnDebug = nullptr;
    QPushButton* btnExprotExcel = nullptr;
    QTimer* fstmrReg = nullptr;
    QMenu* pmFileList = nullptr;
    QAction *miAdd = nullptr, *miRemove = nullptr, *miClear = nullptr, *miMoveUp = nullptr, *miMoveDown = nullptr,
            *miOpenPDF = nullptr, *miUnlock = nullptr;
    QMenu* pmHelp = nullptr;
    QAction *miHelp = nullptr, *miSupport = nullptr, *miContact = nullptr, *miSuite = nullptr, *miReview = nullptr,
            *miSocial = nullptr, *miHomepage = nullptr, *miProductPage = nullptr, *miOnlineUpdate = nullptr,
            *miAbout = nullptr;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectList();
    void StartConvert();
    void CancelConvert(bool closing, bool* stopped);
    bool CheckOutputFolder();
    void SetCustomFlag(bool custom);
    void ClearTargets();
    void OutputPathEdited(const QString& text);
    void BrowseOutputFolder();
    void PageFieldExit(TFileListItem* item, int index, QString& text);
    void ShowPagesList(TFileListItem* item, int index);
    void PagesListChosen(int row);
    void ContextMenu(const QPoint& globalPos);
    void OpenResultFolder(int index);
    void OpenCustomization(const QString& value);
    void DebugDump();
    void ExportExcel();
    void ApplyStatusStyle(TFileListItem* item, const QString& text);
    void StopDriverWaiting();
    void ShowScannedHint(TFileListItem* item);
    void HideScannedHint();

    int m_pagesRow = -1;
    QPointer<TfrmBalloon> m_passwordNote;
    QPointer<TfrmBalloon> m_scannedHint;
    QPointer<TfrmBalloon> m_ocrHint;
};
