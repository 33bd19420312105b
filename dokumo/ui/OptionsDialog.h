// The options dialog (TfrmOptions): the advanced settings of the Excel,
// EPUB, image and HTML outputs of a job, and text recognition. It edits the
// job's four setting objects in place and the [OCR] settings of the
// configuration, and changes them only when the user presses OK; Cancel,
// Esc and the close button leave them as they were.
//
// UI thread only.
#pragma once

#include <QDialog>
#include <QList>

#include <functional>

#include "jobs/JobTypes.h"
#include "ui/Retranslate.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;
class TDokumoProj;
class TProductConfig;
class TPDFToExcelSetting;
class TPDFToHtmlSetting;
class TPDFToImageSetting;
class TPDFtoEPUBSetting;

class TfrmOptions : public QDialog, public TLanguageAware {
    Q_OBJECT
public:
    // The pages, in the order of the side buttons.
    enum TOptionPage : int { opExcel = 0, opEpub = 1, opImage = 2, opHtml = 3, opOcr = 4 };

    // Builds and translates the dialog on the job's setting objects (not
    // owned; the job must outlive the dialog) and chooses the page of the
    // job's output format. `openHelp` opens the help page (F1); may be empty.
    // `config` (not owned) gives and keeps the text recognition settings;
    // without it the page shows the defaults and OK keeps nothing of it.
    TfrmOptions(TDokumoProj* job, std::function<void()> openHelp, QWidget* parent = nullptr,
                TProductConfig* config = nullptr);

    // Word, Excel, PowerPoint and Text show the Excel page.
    static TOptionPage PageOfFormat(TFileFormat format);
    TOptionPage CurrentPage() const;
    // The cover picture path being edited.
    const QString& CoverPath() const { return m_coverPath; }

    // Writes every setting from its control (OK).
    void accept() override;
    void Retranslate() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildSideButtons();
    void BuildExcelPage();
    void BuildEpubPage();
    void BuildImagePage();
    void BuildHtmlPage();
    void BuildOcrPage();
    void BuildButtons();
    void BuildLayout();
    void ApplyKeyTexts();

    void ShowPage(TOptionPage page);
    void LoadSettings();
    void SaveSettings();
    void ApplyEnablingRules();
    void ChooseCover();
    void CenterOnOwner();

    TPDFToExcelSetting* m_excel;
    TPDFtoEPUBSetting* m_epub;
    TPDFToHtmlSetting* m_html;
    TPDFToImageSetting* m_image;
    TProductConfig* m_config;
    std::function<void()> m_openHelp;
    QString m_coverPath;

    QPushButton* btnExcel = nullptr;
    QPushButton* btnEpub = nullptr;
    QPushButton* btnImage = nullptr;
    QPushButton* btnHtml = nullptr;
    QPushButton* btnOcr = nullptr;
    QButtonGroup* m_sideButtons = nullptr;
    QStackedWidget* pcOptions = nullptr;

    // Excel
    QRadioButton* rbEachPage = nullptr;
    QRadioButton* rbCombine = nullptr;
    QRadioButton* rdNoFormat = nullptr;
    QRadioButton* rdOriginal = nullptr;
    QCheckBox* fschckbxOnlyContent = nullptr;
    QLabel* imgCombineHelp = nullptr;
    QList<QLabel*> m_illustrations;  // PDF, arrow, Excel pictures of both choices
    // EPUB
    QRadioButton* rdBothTextandImage = nullptr;
    QRadioButton* rdImage = nullptr;
    QRadioButton* rbNoBookCover = nullptr;
    QRadioButton* rbBookCover = nullptr;
    QLabel* imgCoverHelp = nullptr;
    QLineEdit* edtEpubAddCover = nullptr;
    QPushButton* btnAddCover = nullptr;
    // Images
    QRadioButton* rbAnImage = nullptr;
    QRadioButton* rbAllImage = nullptr;
    QComboBox* cbbImageStyle = nullptr;
    // HTML
    QCheckBox* cbHyperLink = nullptr;
    QCheckBox* cbOnlySaveText = nullptr;
    // Text recognition: when it runs, and one box per installed language
    // model (object name "cbOcr_" + the model).
    QRadioButton* rdOcrAuto = nullptr;
    QRadioButton* rdOcrAll = nullptr;
    QRadioButton* rdOcrOff = nullptr;
    QList<QCheckBox*> m_ocrLanguages;
    QLabel* lblOcrNoLanguages = nullptr;

    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
