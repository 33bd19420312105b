// The options dialog: on a job of its own (pages, enabling rules, what OK
// writes and what Cancel keeps, keys, the cover chooser, translation), and
// opened from the real window (once at a time, applied only on OK, kept in
// Config.ini, and sent to the engine by the Excel converter).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/MainWindowFactory.h"
#include "engine/EngineInterfaces.h"
#include "jobs/DokumoProj.h"
#include "lang/LanguageMgr.h"
#include "shell/FormatSettingsStore.h"
#include "shell/IniFile.h"
#include "shell/ProductConfig.h"
#include "ui/OptionsDialog.h"
#include "UiTestSupport.h"

namespace {

// Name of the single corpus document that the window test adds through CorpusFile, so that one
// conversion is one file.
const char* const kOnePage = "links-libreoffice-writer.pdf";

// Looks the control up among all descendants by object name. A missing name stops the whole run
// with qFatal, so the callers can dereference the result without checking it.
template <typename T>
T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (!child) qFatal("no component %s", name);
    return child;
}

// Every published value of the four settings, by "Object.Property".
QVariantMap Snapshot(const TDokumoProj& job) {
    QVariantMap values;
    for (const TSetting* setting : std::initializer_list<const TSetting*>{job.HtmlSetting(), job.ExcelSetting(),
                                                                          job.EpubSetting(), job.ImageSetting()}) {
        const QMetaObject* meta = setting->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            values.insert(QStringLiteral("%1.%2").arg(QLatin1String(meta->className()), QLatin1String(meta->property(i).name())),
                          meta->property(i).read(setting));
    }
    return values;
}

// Turns every control away from a default job's settings.
void ChangeEverything(TfrmOptions& dialog) {
    Child<QRadioButton>(&dialog, "rdOriginal")->click();
    Child<QRadioButton>(&dialog, "rbCombine")->click();
    Child<QCheckBox>(&dialog, "fschckbxOnlyContent")->click();
    Child<QRadioButton>(&dialog, "rdImage")->click();
    Child<QRadioButton>(&dialog, "rbBookCover")->click();
    Child<QRadioButton>(&dialog, "rbAllImage")->click();
    // Index 3 is the value okStoresWhatTheControlsShow expects back in ImageType.
    Child<QComboBox>(&dialog, "cbbImageStyle")->setCurrentIndex(3);
    Child<QCheckBox>(&dialog, "cbHyperLink")->click();
    Child<QCheckBox>(&dialog, "cbOnlySaveText")->click();
}

// An engine document that stands in for the engine's Excel reader and
// producer (the engine has none yet): it records every setting it is sent.
class TRecordingDoc final : public IDocObject {
public:
    // The recording list is borrowed from the test fixture and must outlive the document. The
    // count starts at one, so whoever creates the document holds its first reference.
    TRecordingDoc(QString name, QStringList* sent, int pages) : m_name(std::move(name)), m_sent(sent), m_pages(pages) {}
    // Answers only the two interface ids. On success it hands out `this` with one more reference,
    // which the caller must Release; on failure it nulls `out`.
    HRESULT QueryInterface(const TGuid& iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IDocObject) {
            *out = nullptr;
            return kE_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return kS_OK;
    }
    uint32_t AddRef() override { return ++m_refs; }
    // The object deletes itself when the last reference goes. Because the destructor is private,
    // this is the only way to free it.
    uint32_t Release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Commit(TFileObjectInfo*) override { return kS_OK; }
    // Reports the configured page count only when opened with kOpenSource and a non-null out
    // pointer; every other mode leaves `pages` untouched.
    HRESULT Open(const char16_t*, int32_t mode, int32_t* pages) override {
        if (mode == kOpenSource && pages) *pages = m_pages;
        return kS_OK;
    }
    HRESULT Close() override { return kS_OK; }
    // Each recorded entry has the form "name code=value". For example, the "out" document
    // receiving code 3002 with value 0 records "out 3002=0", which is the text the window test
    // compares.
    HRESULT SetParam(int32_t code, intptr_t value) override {
        // The Excel codes carry plain numbers; others carry records.
        if (code >= 3001 && code <= 3003) *m_sent << QStringLiteral("%1 %2=%3").arg(m_name).arg(code).arg(value);
        return kS_OK;
    }

private:
    // Private, so stack objects and plain delete do not compile. The shared_ptr in
    // UseRecordingDocuments therefore releases instead of deleting.
    ~TRecordingDoc() = default;
    QString m_name;
    QStringList* m_sent;
    int m_pages;
    uint32_t m_refs = 1;
};

}  // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

private:
    // Built once in initTestCase and reset before every test function by init.
    std::unique_ptr<TUiTestEnvironment> m_env;
    QStringList m_sent;  // settings the recording documents received

    // Opens the options from the window's button and runs `act` on the
    // modal dialog; the dialog is closed (Cancel) if `act` leaves it open.
    bool WithOptions(TfrmMain& window, const std::function<void(TfrmOptions&)>& act) {
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible()) dialog->reject();
            });
            act(*dialog);
            ran = true;
        });
        Child<QPushButton>(&window, "btnSetting")->click();
        return ran;
    }

    // Replaces all of the job's adapters with two recording documents. The first, named "in", has
    // key 1 and the input format; the second, "out", has key 2 and the output format. `pages` is
    // what Open reports back.
    void UseRecordingDocuments(TDokumoProj* job, int pages) {
        TAdpterList* adapters = job->AdapterList();
        adapters->Clear();
        int key = 1;
        for (const auto& [format, name] : {std::pair{job->Setting()->InFormat(), "in"},
                                           std::pair{job->Setting()->OutFormat(), "out"}}) {
            auto* adapter = new TConvertAdpterInfo();
            adapter->FileType = format->ExtName();
            adapter->Version = format->VersionName();
            // The deleter calls Release to drop the creator's first reference; delete would not
            // compile against the private destructor.
            adapter->DocObject = std::shared_ptr<IDocObject>(new TRecordingDoc(QLatin1String(name), &m_sent, pages),
                                                             [](IDocObject* doc) { doc->Release(); });
            adapter->Key = key++;
            adapters->Add(adapter);
        }
    }

    // Convert, then the Excel settings the driver sent for the one file.
    QStringList SentOnConvert(TfrmMain& window) {
        m_sent.clear();
        Child<QPushButton>(&window, "btnConvert")->click();
        QTest::qWait(50);
        return m_sent;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TUiTestEnvironment>(false);
    }

    void init() {
        m_env->Reset();
    }

    // Every output format other than HTML, Image and EPUB shares the tsExcel page and the btnExcel
    // side button.
    void pageOfOutputFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::newRow("Word") << int(ffWord) << "tsExcel" << "btnExcel";
        QTest::newRow("Excel") << int(ffExcel) << "tsExcel" << "btnExcel";
        QTest::newRow("PowerPoint") << int(ffPPT) << "tsExcel" << "btnExcel";
        QTest::newRow("Text") << int(ffTxt) << "tsExcel" << "btnExcel";
        QTest::newRow("HTML") << int(ffHtml) << "tsHtml" << "btnHtml";
        QTest::newRow("Image") << int(ffImage) << "tsImage" << "btnImage";
        QTest::newRow("EPUB") << int(ffEpub) << "tsEpub" << "btnEpub";
    }
    void pageOfOutputFormat() {
        QFETCH(int, format);
        QFETCH(QString, page);
        QFETCH(QString, button);
        // A job converting from ffPdf to the row's output format; the dialog's starting page
        // follows the output format.
        TDokumoProj job(ffPdf, static_cast<TFileFormat>(format));
        // The second argument is the help callback that keysAndFocus counts on F1; an empty one is
        // passed here.
        TfrmOptions dialog(&job, {});
        QCOMPARE(Child<QStackedWidget>(&dialog, "pcOptions")->currentWidget()->objectName(), page);
        QList<QPushButton*> pressed;
        // The four side buttons are expected to behave as one group: exactly one of them is
        // checked, and it matches the row.
        for (const char* side : {"btnExcel", "btnEpub", "btnImage", "btnHtml"})
            if (Child<QPushButton>(&dialog, side)->isChecked()) pressed << Child<QPushButton>(&dialog, side);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed[0]->objectName(), button);
        QCOMPARE(dialog.size(), QSize(606, 391));
    }

    // Combine disables both formatting choices and enables "Only retain";
    // OK stores Mode as the disabled radio buttons show it.
    void combineRules_data() {
        QTest::addColumn<bool>("mode");
        QTest::newRow("without formatting") << true;
        QTest::newRow("with formatting") << false;
    }
    void combineRules() {
        QFETCH(bool, mode);
        TDokumoProj job(ffPdf, ffExcel);
        job.ExcelSetting()->SetMode(mode);
        TfrmOptions dialog(&job, {});
        auto* noFormat = Child<QRadioButton>(&dialog, "rdNoFormat");
        auto* original = Child<QRadioButton>(&dialog, "rdOriginal");
        auto* onlyContent = Child<QCheckBox>(&dialog, "fschckbxOnlyContent");
        // Before Combine, both formatting choices are usable and "Only retain" is not.
        QVERIFY(noFormat->isEnabled() && original->isEnabled());
        QVERIFY(!onlyContent->isEnabled());
        QCOMPARE(noFormat->isChecked(), mode);

        Child<QRadioButton>(&dialog, "rbCombine")->click();
        QVERIFY(!noFormat->isEnabled() && !original->isEnabled());
        QVERIFY(!Child<QLabel>(&dialog, "imgExcelEffect1")->isEnabled());
        QVERIFY(onlyContent->isEnabled());
        onlyContent->click();
        // A default job starts with EachPageToSingle true, so the value still being true shows the
        // click wrote nothing yet.
        QVERIFY(job.ExcelSetting()->EachPageToSingle());  // nothing before OK
        Child<QPushButton>(&dialog, "btnOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!job.ExcelSetting()->EachPageToSingle());
        // Mode keeps the value it had before, even though its radio buttons were disabled when OK
        // was pressed.
        QCOMPARE(job.ExcelSetting()->Mode(), mode);
        QVERIFY(job.ExcelSetting()->OnlyRetainContent());
    }

    // OK writes every control, with the inversions the settings' names hide.
    void okStoresWhatTheControlsShow() {
        TDokumoProj job(ffPdf, ffEpub);
        TfrmOptions dialog(&job, {});
        ChangeEverything(dialog);
        QVERIFY(Child<QLineEdit>(&dialog, "edtEpubAddCover")->isEnabled());
        // Calling accept() directly, without the OK button, is enough for all of these writes to
        // happen.
        dialog.accept();
        QVERIFY(job.EpubSetting()->BothTextAndImage());  // the image-only choice
        QVERIFY(job.EpubSetting()->BookCover());
        QVERIFY(job.HtmlSetting()->GenImage());          // "Ignore Images" ticked
        QVERIFY(!job.HtmlSetting()->HyperLink());        // "Ignore Hyperlinks" ticked
        // rbAllImage was clicked, so EachPageAsAnImage comes back false.
        QVERIFY(!job.ImageSetting()->EachPageAsAnImage());
        QCOMPARE(job.ImageSetting()->ImageType(), 3);
        QVERIFY(!job.ExcelSetting()->EachPageToSingle());
        QVERIFY(!job.ExcelSetting()->Mode());
        QVERIFY(job.ExcelSetting()->OnlyRetainContent());
        // Untouched by the dialog.
        QCOMPARE(job.HtmlSetting()->ImageRatio(), 100u);
        QCOMPARE(job.EpubSetting()->TextColor(), 0x808080);
    }

    void cancelLeavesEverything_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close button") << 2;
    }
    void cancelLeavesEverything() {
        QFETCH(int, how);
        TDokumoProj job(ffPdf, ffWord);
        const QVariantMap before = Snapshot(job);
        TfrmOptions dialog(&job, {});
        // Shown and active, so Esc and close() travel the same path a user's window would.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        ChangeEverything(dialog);
        if (how == 0) Child<QPushButton>(&dialog, "btnCancel")->click();
        // The key goes to the widget that has focus, as a real key press would; the dialog itself
        // is used only when nothing has focus.
        if (how == 1) QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        if (how == 2) dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Every published property of all four settings must equal its value from before
        // ChangeEverything.
        QCOMPARE(Snapshot(job), before);
    }

    void imageTypeOutOfRangeShowsJpg() {
        TDokumoProj job(ffPdf, ffImage);
        // 7 is outside the combo's entries.
        job.ImageSetting()->SetImageType(7);
        TfrmOptions dialog(&job, {});
        // The out-of-range type shows as the JPG entry, and accepting stores 0, so the fallback
        // shown is also what gets written.
        QCOMPARE(Child<QComboBox>(&dialog, "cbbImageStyle")->currentText(), QStringLiteral("JPG (*.jpg)"));
        dialog.accept();
        QCOMPARE(job.ImageSetting()->ImageType(), 0);
    }

    // The chosen formatting radio button has the focus; Enter moves it on
    // without closing; F1 asks for help; the HTML side button focuses OK.
    void keysAndFocus() {
        TDokumoProj job(ffPdf, ffExcel);
        // With Mode false the checked formatting choice is rdOriginal, which must get the focus on
        // opening.
        job.ExcelSetting()->SetMode(false);
        int helpAsked = 0;
        TfrmOptions dialog(&job, [&helpAsked] { ++helpAsked; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* original = Child<QRadioButton>(&dialog, "rdOriginal");
        QCOMPARE(dialog.focusWidget(), original);
        // Return on a radio button moves the focus instead of triggering a default button, and the
        // checked choice stays.
        QTest::keyClick(original, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.focusWidget() != original);
        QVERIFY(original->isChecked());
        // The keypad Enter, sent with KeypadModifier, must not close the dialog either.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(dialog.isVisible());
        // F1 calls the help callback given to the constructor exactly once.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_F1);
        QCOMPARE(helpAsked, 1);
        Child<QPushButton>(&dialog, "btnEpub")->click();
        QCOMPARE(dialog.CurrentPage(), TfrmOptions::opEpub);
        // Choosing another side button unchecks the previous one.
        QVERIFY(!Child<QPushButton>(&dialog, "btnExcel")->isChecked());
        Child<QPushButton>(&dialog, "btnHtml")->click();
        QCOMPARE(dialog.CurrentPage(), TfrmOptions::opHtml);
        QCOMPARE(dialog.focusWidget(), Child<QPushButton>(&dialog, "btnOK"));
        dialog.reject();
        // Rejecting leaves Mode as it was set before the dialog opened.
        QVERIFY(!job.ExcelSetting()->Mode());
    }

    // The cover path comes only from the file dialog: typing is undone, a
    // cancelled dialog puts the stored path back, a file that is not a
    // picture is refused.
    void coverChooser() {
        // Two real 8x8 PNGs, plus a .png file whose bytes are text, so the refusal depends on the
        // content and not on the extension.
        const QString folder = m_env->Scratch() + QStringLiteral("covers/");
        QDir().mkpath(folder);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(folder + QStringLiteral("old.png")));
        QVERIFY(picture.save(folder + QStringLiteral("new.png")));
        QFile fake(folder + QStringLiteral("fake.png"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a picture");
        fake.close();

        TDokumoProj job(ffPdf, ffEpub);
        job.EpubSetting()->SetBookCover(true);
        job.EpubSetting()->SetImagePath(folder + QStringLiteral("old.png"));
        TfrmOptions dialog(&job, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* edit = Child<QLineEdit>(&dialog, "edtEpubAddCover");
        QTest::keyClicks(edit, QStringLiteral("typed"));
        // The edit still shows the stored path after typing.
        QCOMPARE(edit->text(), folder + QStringLiteral("old.png"));

        // Answers the file dialog with `file` (empty: Cancel); returns the
        // folder it started in.
        auto choose = [&](const QString& file) {
            QString startedIn;
            QTimer::singleShot(0, this, [&] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!files) return;
                startedIn = files->directory().absolutePath();
                if (file.isEmpty()) {
                    files->reject();
                    return;
                }
                files->selectFile(file);
                // QFileDialog::accept is protected. Calling it through QDialog reaches the same
                // virtual, so the file dialog checks and takes the selection as if Open had been
                // pressed.
                static_cast<QDialog*>(files)->accept();
            });
            Child<QPushButton>(&dialog, "btnAddCover")->click();
            return startedIn;
        };
        // The file dialog starts in the folder of the stored cover, old.png's folder.
        const QString startFolder = choose(folder + QStringLiteral("new.png"));
        // Comparing canonical paths sets aside the trailing slash in `folder` and any symbolic
        // links in the scratch path.
        QCOMPARE(QFileInfo(startFolder).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
        QCOMPARE(edit->text(), folder + QStringLiteral("new.png"));
        choose(QString());
        QCOMPARE(edit->text(), folder + QStringLiteral("old.png"));
        choose(folder + QStringLiteral("fake.png"));
        // The refusal is shown as a message that names the file.
        QVERIFY(m_env->Asked(QStringLiteral("fake.png")));
        QCOMPARE(edit->text(), folder + QStringLiteral("old.png"));
        choose(folder + QStringLiteral("new.png"));
        QCOMPARE(job.EpubSetting()->ImagePath(), folder + QStringLiteral("old.png"));  // nothing before OK
        dialog.accept();
        QCOMPARE(job.EpubSetting()->ImagePath(), folder + QStringLiteral("new.png"));
    }

    // The form translation sets the captions the language file has; keys
    // it lacks keep their English texts.
    void translatedByTheLanguageFile() {
        // DEU must exist among the installed languages; the guard switches back to ENG even if a
        // check below fails.
        QVERIFY(TLanguageMgr::Instance().Select(QStringLiteral("DEU")));
        const auto english = qScopeGuard([] { TLanguageMgr::Instance().Select(QStringLiteral("ENG")); });
        TDokumoProj job;
        TfrmOptions dialog(&job, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Erweiterte Einstellungen"));
        QCOMPARE(Child<QPushButton>(&dialog, "btnImage")->text(), QStringLiteral("Bilder"));
        QCOMPARE(Child<QRadioButton>(&dialog, "rbCombine")->text(),
                 QStringLiteral("Alle Seiten in ein einziges Excel-Blatt"));
        QCOMPARE(Child<QComboBox>(&dialog, "cbbImageStyle")->itemText(4), QStringLiteral("TIFF-Bild (*.tiff)"));
        // "HTML" reads the same in both languages.
        QCOMPARE(Child<QPushButton>(&dialog, "btnHtml")->text(), QStringLiteral("HTML"));
        QCOMPARE(Child<QRadioButton>(&dialog, "rbEachPage")->text(),
                 QStringLiteral("Each page into a single Excel sheet"));
        QCOMPARE(Child<QLabel>(&dialog, "imgCombineHelp")->toolTip(),
                 QStringLiteral("All pages of the PDF are put into one worksheet."));
    }

    // Text recognition: the installed models (where the engine finds them)
    // as boxes, ticked as [OCR] Languages says; the mode as [OCR] Mode says.
    // Off greys the languages out. Cancel keeps the settings; OK writes both
    // into Config.ini, and the window's OCR box follows the mode.
    void recognitionKeptInConfigOnOk() {
        const QString models = m_env->Scratch() + QStringLiteral("/tessdata");
        QVERIFY(QDir().mkpath(models));
        for (const char* model : {"eng", "deu", "jpn", "osd"}) {
            QFile file(models + u'/' + QLatin1String(model) + QStringLiteral(".traineddata"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // isNull tells an unset variable from one set to an empty string, so the guard restores
        // exactly the earlier state.
        const QByteArray previous = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", models.toUtf8());
        TProductConfig& config = m_env->Config();
        // Puts the mode and languages back in memory and in the ini file, so later tests start
        // from "auto" with no languages.
        const auto restore = qScopeGuard([&] {
            if (previous.isNull()) qunsetenv("TESSDATA_PREFIX");
            else qputenv("TESSDATA_PREFIX", previous);
            config.OcrMode = QStringLiteral("auto");
            config.OcrLanguages.clear();
            config.Ini().WriteString(QStringLiteral("OCR"), QStringLiteral("Mode"), config.OcrMode);
            config.Ini().WriteString(QStringLiteral("OCR"), QStringLiteral("Languages"), config.OcrLanguages);
        });
        config.OcrMode = QStringLiteral("auto");
        config.OcrLanguages = QStringLiteral("deu+eng");
        // Collects each recognition checkbox, found by its "cbOcr_" name prefix, as its caption
        // plus its tick state, sorted so the comparison does not depend on widget order.
        const auto boxes = [](TfrmOptions& dialog) {
            QStringList shown;
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                if (box->objectName().startsWith(QLatin1String("cbOcr_")))
                    shown << box->text() + (box->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
            shown.sort();
            return shown;
        };
        TDokumoProj job(ffPdf, ffWord);
        {
            // The fourth argument gives the dialog the configuration to read from and write to.
            TfrmOptions dialog(&job, {}, nullptr, &config);
            Child<QPushButton>(&dialog, "btnOcr")->click();
            QCOMPARE(dialog.CurrentPage(), TfrmOptions::opOcr);
            QCOMPARE(Child<QPushButton>(&dialog, "btnOcr")->text(), QStringLiteral("OCR"));
            QVERIFY(Child<QRadioButton>(&dialog, "rdOcrAuto")->isChecked());
            QCOMPARE(boxes(dialog), QStringList({"Deutsch (deu) [x]", "English (eng) [x]", "日本語 (jpn) [ ]"}));
            Child<QRadioButton>(&dialog, "rdOcrOff")->click();
            QVERIFY(!Child<QCheckBox>(&dialog, "cbOcr_deu")->isEnabled());
            Child<QRadioButton>(&dialog, "rdOcrAll")->click();
            QVERIFY(Child<QCheckBox>(&dialog, "cbOcr_deu")->isEnabled());
            Child<QCheckBox>(&dialog, "cbOcr_jpn")->click();
            Child<QPushButton>(&dialog, "btnCancel")->click();
        }
        QCOMPARE(config.OcrMode, QStringLiteral("auto"));
        QCOMPARE(config.OcrLanguages, QStringLiteral("deu+eng"));
        {
            TfrmOptions dialog(&job, {}, nullptr, &config);
            Child<QRadioButton>(&dialog, "rdOcrAll")->click();
            Child<QCheckBox>(&dialog, "cbOcr_jpn")->click();
            Child<QCheckBox>(&dialog, "cbOcr_deu")->click();
            Child<QPushButton>(&dialog, "btnOK")->click();
        }
        // rdOcrAll is stored as "on". Starting from deu+eng, ticking jpn and unticking deu gives
        // eng+jpn.
        QCOMPARE(config.OcrMode, QStringLiteral("on"));
        QCOMPARE(config.OcrLanguages, QStringLiteral("eng+jpn"));
        {
            // A separate reader of the file shows the values reached disk and not only the
            // in-memory config.
            const TIniFile saved(config.FileName());
            QCOMPARE(saved.ReadString(QStringLiteral("OCR"), QStringLiteral("Mode"), QString()), QStringLiteral("on"));
            QCOMPARE(saved.ReadString(QStringLiteral("OCR"), QStringLiteral("Languages"), QString()),
                     QStringLiteral("eng+jpn"));
        }

        // From the window: off unticks its box, on ticks it and stays "on".
        auto window = m_env->NewWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto closeWindow = qScopeGuard([&window] { window->close(); });
        auto* box = Child<QCheckBox>(window.get(), "fscbOCRSwicth");
        // The new window reads mode "on" from the config, so its recognition box starts ticked.
        QVERIFY(box->isChecked());
        QVERIFY(WithOptions(*window, [&](TfrmOptions& dialog) {
            QVERIFY(Child<QRadioButton>(&dialog, "rdOcrAll")->isChecked());
            Child<QRadioButton>(&dialog, "rdOcrOff")->click();
            Child<QPushButton>(&dialog, "btnOK")->click();
        }));
        QVERIFY(!box->isChecked());
        QCOMPARE(config.OcrMode, QStringLiteral("off"));
        QVERIFY(WithOptions(*window, [&](TfrmOptions& dialog) {
            Child<QRadioButton>(&dialog, "rdOcrAll")->click();
            Child<QPushButton>(&dialog, "btnOK")->click();
        }));
        QVERIFY(box->isChecked());
        QCOMPARE(config.OcrMode, QStringLiteral("on"));
    }

    // From the window: opens once at a time; Cancel changes nothing and the
    // converter sends the defaults; OK changes the Excel mode, the converter
    // sends the new codes, and the next window starts with them.
    void windowAppliesOnOkAndConverterSendsIt() {
        auto window = m_env->NewWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Gives the conversion an output folder and selects the custom output option before the
        // format is set.
        Child<QLineEdit>(window.get(), "btnOutputPath")->setText(m_env->OutDir());
        Child<QRadioButton>(window.get(), "rdCustom")->click();
        window->SelectOutputFormat(ffExcel);
        QCOMPARE(window->AddFiles({CorpusFile(kOnePage)}), 1);
        window->EnsureDriver();
        // One page per recording document.
        UseRecordingDocuments(window->Job(), 1);
        // Saves a default job's format settings so later windows do not inherit Mode false, and
        // answers any message box raised while the window closes with mrYes.
        const auto restore = qScopeGuard([this, &window] {
            TDokumoProj defaults;
            SaveFormatSettings(m_env->Config().Ini(), defaults);
            m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
            window->close();
        });

        QVERIFY(WithOptions(*window, [&](TfrmOptions& dialog) {
            QCOMPARE(dialog.CurrentPage(), TfrmOptions::opExcel);
            // A second click while the dialog is modal must not open another one; exactly one
            // TfrmOptions child exists.
            Child<QPushButton>(window.get(), "btnSetting")->click();  // ignored while open
            QCOMPARE(window->findChildren<TfrmOptions*>().size(), qsizetype(1));
            Child<QRadioButton>(&dialog, "rdOriginal")->click();
            Child<QPushButton>(&dialog, "btnCancel")->click();
        }));
        // No dialog is left as a child of the window once it closes.
        QVERIFY(window->findChildren<TfrmOptions*>().isEmpty());
        QVERIFY(window->Job()->ExcelSetting()->Mode());
        // With the default Mode true, both documents receive code 3001 with 1; codes 3002 and 3003
        // go only to the output document, and before it.
        QCOMPARE(SentOnConvert(*window), QStringList({"out 3003=0", "out 3002=0", "in 3001=1", "out 3001=1"}));

        QVERIFY(WithOptions(*window, [&](TfrmOptions& dialog) {
            Child<QRadioButton>(&dialog, "rdOriginal")->click();
            Child<QPushButton>(&dialog, "btnOK")->click();
        }));
        QVERIFY(!window->Job()->ExcelSetting()->Mode());
        // After OK only the 3001 values change, to 0 on both documents.
        QCOMPARE(SentOnConvert(*window), QStringList({"out 3003=0", "out 3002=0", "in 3001=0", "out 3001=0"}));
        // The conversion ends with a message containing "could not be started".
        QVERIFY(m_env->Asked(QStringLiteral("could not be started")));  // the stand-ins run no pages

        const TIniFile saved(m_env->Config().FileName());
        // The Excel mode is stored in the config file under ExcelSetting as "0".
        QCOMPARE(saved.ReadString(QStringLiteral("ExcelSetting"), QStringLiteral("Mode"), QString()), QStringLiteral("0"));
        auto next = m_env->NewWindow();
        // A new window loads the saved Mode false, while EachPageToSingle keeps its default of
        // true.
        QVERIFY(!next->Job()->ExcelSetting()->Mode());
        QVERIFY(next->Job()->ExcelSetting()->EachPageToSingle());
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
