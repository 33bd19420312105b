/*
 * Builds a fixed-size advanced settings dialog whose side buttons choose among five stacked pages:
 * Excel, EPUB, Image, HTML and OCR. Each page's radio groups call ApplyEnablingRules, which greys
 * out options that do not apply. The constructor builds everything, translates it, opens the page
 * for the job's output format, loads the job's settings and applies the enabling rules. OK writes
 * the choices back to the job's settings objects and, when a configuration is given, writes the
 * OCR choice to it and its ini file. Cancel and Esc write nothing.
 */
#include "ui/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QGridLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "convert/Recognition.h"
#include "jobs/DokumoError.h"
#include "jobs/DokumoProj.h"
#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"

namespace {

// The side button width also sets the fixed width of the side panel in BuildLayout.
constexpr QSize kDialogSize(606, 391);
constexpr QSize kSideButtonSize(168, 57);
// Sub-options start where the text of the option above them starts.
constexpr int kIndent = 24;

// Looks up a language key and falls back to the English text when the key is missing.
QString T(const char* key, const char* fallback) {
    return LangText(QLatin1String(key), QString::fromUtf8(fallback));
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const char* caption) {
    auto* radio = new QRadioButton(QString::fromUtf8(caption), parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), parent);
    check->setObjectName(QLatin1String(name));
    return check;
}

// The grey bar over a group of options.
QLabel* MakeTitleBar(QWidget* parent, const char* name, const char* caption) {
    auto* bar = new QLabel(QString::fromUtf8(caption), parent);
    bar->setObjectName(QLatin1String(name));
    return bar;
}

// A skin picture at the size it was drawn.
QPixmap SkinPicture(const QString& element, qreal devicePixelRatio) {
    const QString svg = TSkinEngine::Instance().File(element + QStringLiteral(".svg"));
    if (svg.isEmpty()) return QPixmap(TSkinEngine::Instance().File(element + QStringLiteral(".png")));
    QSvgRenderer renderer(svg);
    QPixmap pixmap(renderer.defaultSize() * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QLabel* MakePicture(QWidget* parent, const QString& name, const QString& element) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    const QPixmap picture = SkinPicture(element, parent->devicePixelRatioF());
    label->setPixmap(picture);
    // The label is fixed to the picture's logical size, so layouts cannot stretch it.
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    return label;
}

QLabel* MakeHelpIcon(QWidget* parent, const char* name) {
    auto* icon = new QLabel(parent);
    icon->setObjectName(QLatin1String(name));
    icon->setPixmap(TSkinEngine::Instance().Pixmap(QStringLiteral("HelpTip"), QSize(16, 16), parent->devicePixelRatioF()));
    icon->setFixedSize(16, 16);
    icon->setCursor(Qt::WhatsThisCursor);
    return icon;
}

// The trailing stretch keeps the widgets packed to the left. `indent` becomes the left margin.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int indent = 0, int spacing = 6) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(indent, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* w : widgets) row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

// Pages are appended, so a page's stack index is the number of pages built before it.
QWidget* NewPage(QStackedWidget* pages, const char* name) {
    auto* page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 18, 22, 6);
    column->setSpacing(6);
    pages->addWidget(page);
    return page;
}

// The static_cast holds only for pages made by NewPage, whose layout is a QVBoxLayout.
QVBoxLayout* ColumnOf(QWidget* page) {
    return static_cast<QVBoxLayout*>(page->layout());
}

// The user's Pictures folder, else the home folder.
QString PicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // An empty or missing Pictures location falls back to the home folder.
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

}  // namespace

TfrmOptions::TfrmOptions(TDokumoProj* job, std::function<void()> openHelp, QWidget* parent, TProductConfig* config)
    : QDialog(parent),
      m_excel(job->ExcelSetting()),
      m_epub(job->EpubSetting()),
      m_html(job->HtmlSetting()),
      m_image(job->ImageSetting()),
      m_config(config),
      m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Advanced Settings"));
    setFixedSize(kDialogSize);
    setModal(true);
    pcOptions = new QStackedWidget(this);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    BuildSideButtons();
    BuildExcelPage();
    BuildEpubPage();
    BuildImagePage();
    BuildHtmlPage();
    BuildOcrPage();
    BuildButtons();
    BuildLayout();

    // TranslateForm and ApplyKeyTexts run in this order.
    TranslateForm(this);
    ApplyKeyTexts();
    // The page is shown before LoadSettings.
    ShowPage(PageOfFormat(job->Setting()->OutFormat()->Format()));
    LoadSettings();
    // Enabling is applied explicitly after loading, so controls whose radios did not toggle still
    // get the right state.
    ApplyEnablingRules();
}

// Every format without a page of its own, Excel included, opens the Excel page.
TfrmOptions::TOptionPage TfrmOptions::PageOfFormat(TFileFormat format) {
    switch (format) {
        case ffHtml:
            return opHtml;
        case ffImage:
            return opImage;
        case ffEpub:
            return opEpub;
        default:
            return opExcel;
    }
}

// Pages and side button ids are built in the order Excel, EPUB, Image, HTML, OCR. The stack index
// and TOptionPage are used interchangeably, so the enum's values must follow that order.
TfrmOptions::TOptionPage TfrmOptions::CurrentPage() const {
    return static_cast<TOptionPage>(pcOptions->currentIndex());
}

// ---- building ----

void TfrmOptions::BuildSideButtons() {
    struct TSide {
        QPushButton** Button;
        const char* Name;
        const char* Glyph;
        TOptionPage Page;
    };
    const TSide sides[] = {
        {&btnExcel, "btnExcel", "btnExcelGlyph", opExcel},
        {&btnEpub, "btnEpub", "btnEpubGlyph", opEpub},
        {&btnImage, "btnImage", "btnImageGlyph", opImage},
        {&btnHtml, "btnHtml", "btnHtmlGlyph", opHtml},
        {&btnOcr, "btnOcr", "btnOcrGlyph", opOcr},
    };
    // Each button's id is its page, and the group stays exclusive, so the checked side button
    // always matches the shown page.
    m_sideButtons = new QButtonGroup(this);
    m_sideButtons->setExclusive(true);
    for (const TSide& side : sides) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(side.Name));
        button->setCheckable(true);
        button->setFixedSize(kSideButtonSize);
        button->setIcon(TSkinEngine::Instance().Icon(QLatin1String(side.Glyph)));
        button->setIconSize(QSize(26, 26));
        button->setCursor(Qt::PointingHandCursor);
        m_sideButtons->addButton(button, side.Page);
        *side.Button = button;
    }
    connect(m_sideButtons, &QButtonGroup::idClicked, this, [this](int id) {
        ShowPage(static_cast<TOptionPage>(id));
        // On the HTML page, focus moves to OK.
        if (id == opHtml) btnOK->setFocus();
    });
}

void TfrmOptions::BuildExcelPage() {
    QWidget* page = NewPage(pcOptions, "tsExcel");
    rbEachPage = MakeRadio(page, "rbEachPage", "Each page into a single Excel sheet");
    rdNoFormat = MakeRadio(page, "rdNoFormat", "Retain the values without formatting");
    rdOriginal = MakeRadio(page, "rdOriginal", "Retain the values with formatting");
    rbCombine = MakeRadio(page, "rbCombine", "Combine all pages into a single Excel sheet");
    fschckbxOnlyContent = MakeCheck(page, "fschckbxOnlyContent", "Only retain table content");
    imgCombineHelp = MakeHelpIcon(page, "imgCombineHelp");
    auto* sheets = new QButtonGroup(page);
    sheets->addButton(rbEachPage);
    sheets->addButton(rbCombine);
    auto* formatting = new QButtonGroup(page);
    formatting->addButton(rdNoFormat);
    formatting->addButton(rdOriginal);
    // Toggling between one sheet per page and one combined sheet changes which sub-options are
    // usable.
    connect(sheets, &QButtonGroup::buttonToggled, this, [this] { ApplyEnablingRules(); });

    // PDF picture, arrow, Excel picture: what each formatting choice makes.
    auto illustration = [this, page](int n) {
        const QString number = QString::number(n);
        QLabel* pdf = MakePicture(page, QStringLiteral("imgPDFDocument") + number, QStringLiteral("PDFDocument") + number);
        QLabel* arrow = MakePicture(page, QStringLiteral("imgArrow") + number, QStringLiteral("Arrow"));
        QLabel* excel = MakePicture(page, QStringLiteral("imgExcelEffect") + number, QStringLiteral("ExcelEffect") + number);
        m_illustrations << pdf << arrow << excel;
        return Row({pdf, arrow, excel}, 2 * kIndent, 8);
    };
    QVBoxLayout* column = ColumnOf(page);
    column->addWidget(MakeTitleBar(page, "lblTitleFormat", "Format"));
    column->addSpacing(4);
    column->addWidget(rbEachPage);
    column->addLayout(Row({rdNoFormat}, kIndent));
    column->addLayout(illustration(1));
    column->addLayout(Row({rdOriginal}, kIndent));
    column->addLayout(illustration(2));
    column->addSpacing(4);
    column->addLayout(Row({rbCombine, imgCombineHelp}, 0, 4));
    column->addLayout(Row({fschckbxOnlyContent}, kIndent));
    column->addStretch(1);
}

void TfrmOptions::BuildEpubPage() {
    QWidget* page = NewPage(pcOptions, "tsEpub");
    rdBothTextandImage = MakeRadio(page, "rdBothTextandImage", "Texts and images to epub");
    rdImage = MakeRadio(page, "rdImage", "Each page as an image to epub");
    rbNoBookCover = MakeRadio(page, "rbNoBookCover", "No book cover");
    rbBookCover = MakeRadio(page, "rbBookCover", "Add a book cover:");
    imgCoverHelp = MakeHelpIcon(page, "imgCoverHelp");
    edtEpubAddCover = new QLineEdit(page);
    edtEpubAddCover->setObjectName(QStringLiteral("edtEpubAddCover"));
    btnAddCover = new QPushButton(page);
    btnAddCover->setObjectName(QStringLiteral("btnAddCover"));
    btnAddCover->setIcon(TSkinEngine::Instance().Icon(QStringLiteral("btnBrowse")));
    btnAddCover->setIconSize(QSize(18, 18));
    btnAddCover->setCursor(Qt::PointingHandCursor);
    auto* content = new QButtonGroup(page);
    content->addButton(rdBothTextandImage);
    content->addButton(rdImage);
    auto* cover = new QButtonGroup(page);
    cover->addButton(rbNoBookCover);
    cover->addButton(rbBookCover);
    connect(cover, &QButtonGroup::buttonToggled, this, [this] { ApplyEnablingRules(); });
    // The path is chosen only through the file dialog: typing is undone.
    connect(edtEpubAddCover, &QLineEdit::textEdited, this, [this] { edtEpubAddCover->setText(m_coverPath); });
    connect(btnAddCover, &QPushButton::clicked, this, &TfrmOptions::ChooseCover);

    QVBoxLayout* column = ColumnOf(page);
    column->addWidget(MakeTitleBar(page, "lblTitleEpub", "When convert PDF to EPUB"));
    column->addSpacing(4);
    column->addWidget(rdBothTextandImage);
    column->addWidget(rdImage);
    column->addSpacing(14);
    column->addWidget(MakeTitleBar(page, "lblTitleCover", "Book Cover"));
    column->addSpacing(4);
    column->addWidget(rbNoBookCover);
    column->addLayout(Row({rbBookCover, imgCoverHelp}, 0, 3));
    auto* path = new QHBoxLayout();
    path->setContentsMargins(kIndent, 2, 0, 0);
    path->setSpacing(6);
    path->addWidget(edtEpubAddCover, 1);
    path->addWidget(btnAddCover);
    column->addLayout(path);
    column->addStretch(1);
}

void TfrmOptions::BuildImagePage() {
    QWidget* page = NewPage(pcOptions, "tsImage");
    rbAnImage = MakeRadio(page, "rbAnImage", "Each page of PDF files as an image");
    rbAllImage = MakeRadio(page, "rbAllImage", "Extract all images in the PDF files");
    auto* extract = new QButtonGroup(page);
    extract->addButton(rbAnImage);
    extract->addButton(rbAllImage);
    auto* format = new QLabel(QStringLiteral("Format:"), page);
    format->setObjectName(QStringLiteral("lblImageFormat"));
    cbbImageStyle = new QComboBox(page);
    cbbImageStyle->setObjectName(QStringLiteral("cbbImageStyle"));
    // Rows in ImageType order.
    cbbImageStyle->addItems({QStringLiteral("JPG (*.jpg)"), QStringLiteral("BMP (*.bmp)"), QStringLiteral("PNG (*.png)"),
                             QStringLiteral("GIF (*.gif)"), QStringLiteral("TIFF (*.tiff)")});
    cbbImageStyle->setMinimumWidth(170);

    QVBoxLayout* column = ColumnOf(page);
    column->addWidget(MakeTitleBar(page, "lblTitleExtract", "Extract Images"));
    column->addSpacing(4);
    column->addWidget(rbAnImage);
    column->addWidget(rbAllImage);
    column->addSpacing(14);
    column->addWidget(MakeTitleBar(page, "lblTitleImageFormat", "Image Format"));
    column->addSpacing(4);
    column->addLayout(Row({format, cbbImageStyle}, 0, 10));
    column->addStretch(1);
}

void TfrmOptions::BuildHtmlPage() {
    QWidget* page = NewPage(pcOptions, "tsHtml");
    cbHyperLink = MakeCheck(page, "cbHyperLink", "Ignore Hyperlinks");
    cbOnlySaveText = MakeCheck(page, "cbOnlySaveText", "Ignore Images");
    QVBoxLayout* column = ColumnOf(page);
    column->addWidget(MakeTitleBar(page, "lblTitleHtml", "When convert PDF to HTML"));
    column->addSpacing(4);
    column->addWidget(cbHyperLink);
    column->addWidget(cbOnlySaveText);
    column->addStretch(1);
}

void TfrmOptions::BuildOcrPage() {
    QWidget* page = NewPage(pcOptions, "tsOcr");
    rdOcrAuto = MakeRadio(page, "rdOcrAuto", "Recognize the text of scanned pages");
    rdOcrAll = MakeRadio(page, "rdOcrAll", "Recognize the text of every page");
    rdOcrOff = MakeRadio(page, "rdOcrOff", "Keep scanned pages as pictures");
    auto* mode = new QButtonGroup(page);
    for (QRadioButton* radio : {rdOcrAuto, rdOcrAll, rdOcrOff}) mode->addButton(radio);
    connect(mode, &QButtonGroup::buttonToggled, this, [this] { ApplyEnablingRules(); });

    // The models the engine can use, two to a row; the list scrolls when
    // many are installed.
    auto* languages = new QScrollArea(page);
    languages->setObjectName(QStringLiteral("sbOcrLanguages"));
    languages->setFrameShape(QFrame::NoFrame);
    languages->setWidgetResizable(true);
    languages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* boxes = new QWidget(languages);
    boxes->setObjectName(QStringLiteral("pnlOcrLanguages"));
    auto* grid = new QGridLayout(boxes);
    grid->setContentsMargins(kIndent, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // One check box per installed model, two to a row: i = 0 and 1 go on row 0, and i = 4 goes on
    // row 2, column 0. The `model` property carries the code that LoadSettings and SaveSettings
    // match.
    const QStringList installed = InstalledRecognitionLanguages();
    for (qsizetype i = 0; i < installed.size(); ++i) {
        auto* box = new QCheckBox(RecognitionLanguageTitle(installed[i]), boxes);
        box->setObjectName(QStringLiteral("cbOcr_") + installed[i]);
        box->setProperty("model", installed[i]);
        grid->addWidget(box, int(i / 2), int(i % 2));
        m_ocrLanguages << box;
    }
    // With no models, a label spans both columns. Its text is set in ApplyKeyTexts.
    if (installed.isEmpty()) {
        lblOcrNoLanguages = new QLabel(boxes);
        lblOcrNoLanguages->setObjectName(QStringLiteral("lblOcrNoLanguages"));
        lblOcrNoLanguages->setWordWrap(true);
        grid->addWidget(lblOcrNoLanguages, 0, 0, 1, 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The stretch row after the last one keeps the boxes at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    languages->setWidget(boxes);
    // The list lies on the page, not in a box of its own.
    languages->viewport()->setAutoFillBackground(false);
    boxes->setAutoFillBackground(false);
    languages->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, #pnlOcrLanguages { background: transparent; }"));

    QVBoxLayout* column = ColumnOf(page);
    column->addWidget(MakeTitleBar(page, "lblTitleOcr", "Text Recognition (OCR)"));
    column->addSpacing(4);
    column->addWidget(rdOcrAuto);
    column->addWidget(rdOcrAll);
    column->addWidget(rdOcrOff);
    column->addSpacing(14);
    column->addWidget(MakeTitleBar(page, "lblTitleOcrLanguages", "Recognition Languages"));
    column->addSpacing(4);
    column->addWidget(languages, 1);
}

void TfrmOptions::BuildButtons() {
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel}) b->setCursor(Qt::PointingHandCursor);
    // OK goes through the accept override, which saves first.
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::reject);
}

void TfrmOptions::BuildLayout() {
    auto* side = new QFrame(this);
    side->setObjectName(QStringLiteral("pnlSide"));
    side->setFixedWidth(kSideButtonSize.width());
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    for (QPushButton* b : {btnExcel, btnEpub, btnImage, btnHtml, btnOcr}) sideColumn->addWidget(b);
    sideColumn->addStretch(1);

    auto* body = new QFrame(this);
    body->setObjectName(QStringLiteral("pnlPages"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(pcOptions, 1);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(22, 8, 22, 18);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    bodyColumn->addLayout(buttons);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(side);
    root->addWidget(body, 1);
}

void TfrmOptions::Retranslate() {
    TranslateForm(this);
    ApplyKeyTexts();
}

void TfrmOptions::ApplyKeyTexts() {
    setWindowTitle(T("sAdvance", "Advanced Settings"));
    btnExcel->setText(T("sOptionExcel", "Excel"));
    btnEpub->setText(T("sOptionEPUB", "EPUB"));
    btnImage->setText(T("sOptionImage", "Images"));
    btnHtml->setText(T("sOptionHtml", "HTML"));
    btnOcr->setText(T("sOptionOCR", "OCR"));
    // The label exists only when no models are installed.
    if (lblOcrNoLanguages)
        lblOcrNoLanguages->setText(T("sOcrNoLanguages", "No recognition languages are installed."));
    imgCombineHelp->setToolTip(T("sCombineHelp", "All pages of the PDF are put into one worksheet."));
    imgCoverHelp->setToolTip(T("sAddCoverHelp", "The picture you choose becomes the cover of the book."));
}

// ---- behaviour ----

void TfrmOptions::ShowPage(TOptionPage page) {
    // setChecked does not emit idClicked, so showing a page from code does not run the click
    // handler.
    m_sideButtons->button(page)->setChecked(true);
    pcOptions->setCurrentIndex(page);
}

void TfrmOptions::LoadSettings() {
    (m_excel->EachPageToSingle() ? rbEachPage : rbCombine)->setChecked(true);
    (m_excel->Mode() ? rdNoFormat : rdOriginal)->setChecked(true);
    fschckbxOnlyContent->setChecked(m_excel->OnlyRetainContent());
    // The stored value is the image-only choice.
    (m_epub->BothTextAndImage() ? rdImage : rdBothTextandImage)->setChecked(true);
    (m_epub->BookCover() ? rbBookCover : rbNoBookCover)->setChecked(true);
    // Kept so that typed edits in the path field can be undone.
    m_coverPath = m_epub->ImagePath();
    edtEpubAddCover->setText(m_coverPath);
    (m_image->EachPageAsAnImage() ? rbAnImage : rbAllImage)->setChecked(true);
    const int type = m_image->ImageType();
    // A stored type outside the five rows falls back to row 0 (JPG).
    cbbImageStyle->setCurrentIndex(type >= 0 && type < cbbImageStyle->count() ? type : 0);
    // The hyperlink box is the inverse of HyperLink. The images box mirrors GenImage as it stands.
    cbHyperLink->setChecked(!m_html->HyperLink());
    cbOnlySaveText->setChecked(m_html->GenImage());
    // Recognition as the configuration has it; the defaults without one.
    const TRecognitionChoice ocr = m_config ? RecognitionChoiceFromSettings(m_config->OcrMode, m_config->OcrLanguages,
                                                                            m_config->DefLanguage)
                                            : TRecognitionChoice{kRecognitionAuto, InterfaceRecognitionLanguages(QString())};
    (ocr.Mode == kRecognitionOff ? rdOcrOff : ocr.Mode == kRecognitionOn ? rdOcrAll : rdOcrAuto)->setChecked(true);
    // Languages are stored joined by '+'. For example, "a+b" ticks the boxes whose model is a or
    // b. Codes with no installed box are ignored.
    const QStringList chosen = ocr.Languages.split(u'+');
    for (QCheckBox* box : m_ocrLanguages) box->setChecked(chosen.contains(box->property("model").toString()));
}

// Each control writes the inverse of the mapping LoadSettings used, so an unchanged dialog stores
// the same values back.
void TfrmOptions::SaveSettings() {
    // Disabled controls are written as they stand.
    m_excel->SetEachPageToSingle(rbEachPage->isChecked());
    m_excel->SetMode(rdNoFormat->isChecked());
    m_excel->SetOnlyRetainContent(fschckbxOnlyContent->isChecked());
    m_epub->SetBothTextAndImage(rdImage->isChecked());
    m_epub->SetBookCover(rbBookCover->isChecked());
    m_epub->SetImagePath(edtEpubAddCover->text());
    m_image->SetEachPageAsAnImage(rbAnImage->isChecked());
    m_image->SetImageType(cbbImageStyle->currentIndex());
    // "Ignore Images" ticked means GenImage true, whatever the name says.
    m_html->SetGenImage(cbOnlySaveText->isChecked());
    m_html->SetHyperLink(!cbHyperLink->isChecked());
    // Without a configuration, only the job's settings are saved, and the OCR choice is dropped.
    if (!m_config) return;
    m_config->OcrMode = RecognitionModeName(rdOcrOff->isChecked()   ? kRecognitionOff
                                            : rdOcrAll->isChecked() ? kRecognitionOn
                                                                    : kRecognitionAuto);
    // In the order of the boxes; none ticked keeps the interface
    // language's models (an empty value).
    QStringList languages;
    for (const QCheckBox* box : m_ocrLanguages)
        if (box->isChecked()) languages << box->property("model").toString();
    // For example, ticking the first and third boxes with models a and c stores "a+c".
    m_config->OcrLanguages = languages.join(u'+');
    try {
        // A failed ini write is logged. The in-memory configuration keeps the new values either
        // way.
        m_config->Ini().WriteString(QStringLiteral("OCR"), QStringLiteral("Mode"), m_config->OcrMode);
        m_config->Ini().WriteString(QStringLiteral("OCR"), QStringLiteral("Languages"), m_config->OcrLanguages);
    } catch (const EDokumoError& e) {
        RunLog::WriteLog(e.Message());  // the choice holds for this run
    }
}

// The formatting radios and pictures are usable only with one sheet per page. "Only retain table
// content" is usable only when combining. The cover path is usable only when a cover is chosen.
void TfrmOptions::ApplyEnablingRules() {
    const bool eachPage = rbEachPage->isChecked();
    rdNoFormat->setEnabled(eachPage);
    rdOriginal->setEnabled(eachPage);
    // The illustrations grey out with the choices they show.
    for (QLabel* picture : m_illustrations) picture->setEnabled(eachPage);
    fschckbxOnlyContent->setEnabled(rbCombine->isChecked());
    const bool cover = rbBookCover->isChecked();
    edtEpubAddCover->setEnabled(cover);
    btnAddCover->setEnabled(cover);
    // Languages matter only while recognition runs.
    for (QCheckBox* box : m_ocrLanguages) box->setEnabled(!rdOcrOff->isChecked());
}

void TfrmOptions::ChooseCover() {
    const QString current = edtEpubAddCover->text().trimmed();
    QString folder = PicturesFolder();
    // The dialog starts in the current path if it is a folder, else in that file's folder. With an
    // empty field, it starts in Pictures.
    if (!current.isEmpty()) folder = QFileInfo(current).isDir() ? current : QFileInfo(current).absolutePath();
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString(), folder,
                                     T("sAddImageFilter", "Image files (*.jpg *.jpeg *.png *.bmp *.gif)"));
    // Cancelling restores the stored path from the job, which also drops any cover chosen earlier
    // in this session.
    if (chosen.isEmpty()) {
        m_coverPath = m_epub->ImagePath();
        edtEpubAddCover->setText(m_coverPath);
        return;
    }
    // The engine would put whatever it is given into the book as its cover.
    if (!QImageReader(chosen).canRead()) {
        InformationBox(this, T("sNotImageFile", "\"%s\" is not a picture. Please choose a JPG, PNG, BMP or GIF file.")
                                 .replace(QLatin1String("%s"), QFileInfo(chosen).fileName()));
        return;
    }
    m_coverPath = chosen;
    edtEpubAddCover->setText(m_coverPath);
}

void TfrmOptions::accept() {
    SaveSettings();
    QDialog::accept();
}

// Centres on the owner's top-level window. Without a parent, the position is left to the platform.
void TfrmOptions::CenterOnOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) return;
    QRect area(QPoint(), size());
    area.moveCenter(owner->geometry().center());
    move(area.topLeft());
}

void TfrmOptions::showEvent(QShowEvent* event) {
    CenterOnOwner();
    QDialog::showEvent(event);
    QRadioButton* chosen = rdNoFormat->isChecked() ? rdNoFormat : rdOriginal;
    // On the Excel page, focus goes to the checked formatting radio, but only while one sheet per
    // page keeps it enabled.
    if (CurrentPage() == opExcel && chosen->isEnabled()) chosen->setFocus();
}

void TfrmOptions::keyPressEvent(QKeyEvent* event) {
    // Keypad Enter carries KeypadModifier, so it also counts as a plain key.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Return moves focus instead of pressing the default button, so Enter never closes the
        // dialog.
        focusNextChild();
        return;
    }
    if (plain && event->key() == Qt::Key_F1) {
        // F1 opens help only when a callback was given. Otherwise the key is swallowed.
        if (m_openHelp) m_openHelp();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc: closes without saving
}
