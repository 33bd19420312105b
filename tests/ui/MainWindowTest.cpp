// The main window driven as a user would: the real window, driver and
// engine on corpus PDFs, offscreen. Message boxes are answered by the test.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QThread>

#include <unistd.h>

#include <atomic>

#include "app/MainWindowFactory.h"
#include "app/SingleInstance.h"
#include "convert/PageRange.h"
#include "jobs/DokumoProj.h"
#include "lang/FormTemplate.h"
#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "shell/IniFile.h"
#include "shell/ProductConfig.h"
#include "ui/ExcelExport.h"
#include "ui/OutputFolder.h"
#include "ui/TextFit.h"
#include "UiTestSupport.h"

namespace {

// Corpus files picked for the traits the assertions rely on: one page, three pages, twenty pages
// for a run long enough to interrupt, a scan, a scan without a text layer, a password-locked file
// and a file that is not a PDF despite its extension.
const char* const kOnePage = "links-libreoffice-writer.pdf";
const char* const kThreePages = "mixed-page-sizes-letter-landscape-envelope.pdf";
const char* const kTwentyPages = "small-pages-graph-diagrams.pdf";
const char* const kScanned = "scanned-office-scanner-ccitt-ocr.pdf";
const char* const kScannedNoText = "scanned-rasterized-manual-150dpi-gray.pdf";
const char* const kLocked = "encrypted-user-password-libreoffice.pdf";
const char* const kNotPdf = "bad-not-a-pdf-png-renamed.pdf";

// Bound for each wait on a run or its progress; when it passes, the check fails instead of the
// test hanging.
constexpr int kRunTimeoutMs = 120000;

// Lists every entry, hidden ones included, sorted by name, so a comparison against an exact list
// also catches stray or temporary files left by a run.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// Empties the folder but keeps it. Each name is appended straight to the path, so folder must end
// with a slash, as OutDir() does here.
void RemoveEntries(const QString& folder) {
    for (const QString& name : Entries(folder)) {
        QFileInfo info(folder + name);
        if (info.isDir())
            QDir(info.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(info.absoluteFilePath());
    }
}

}  // namespace

// Each test gets a fresh window from init() and loses it in cleanup(), while m_env lives for the
// whole case. m_env records message boxes (Boxes, Asked) and opened URLs (Opened), and supplies
// the answers through Answer, so questions are answered without a user.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and Reset() before each test; tests read its records and set
    // Answer to steer the window's questions.
    std::unique_ptr<TUiTestEnvironment> m_env;
    // Recreated by init() for every test; closeMidRun resets it itself, which is why cleanup()
    // checks it before closing.
    std::unique_ptr<TfrmMainExEX> m_window;

    // Finds a named child of the window. A missing name stops the whole run through qFatal instead
    // of returning null, so callers dereference the result without checks.
    template <typename T>
    T* Child(const char* name) {
        T* child = m_window->findChild<T*>(QLatin1String(name));
        if (!child) qFatal("no component %s", name);
        return child;
    }
    TFSFileListView* List() { return m_window->ListView(); }
    TDokumoProj* Job() { return m_window->Job(); }
    // A real mouse click, so the button's signal path is used; the run may still be going when the
    // click returns.
    void Convert() { QTest::mouseClick(Child<QPushButton>("btnConvert"), Qt::LeftButton); }
    // Waits until the window left the converting state.
    bool WaitIdle() {
        // qWaitFor keeps processing events while it polls, so the run's progress and completion
        // reach the window; it returns false once kRunTimeoutMs passes. A run that never started
        // counts as idle at once.
        return QTest::qWaitFor([this] { return !m_window->Converting(); }, kRunTimeoutMs);
    }
    void SetOutputFolder(const QString& folder) {
        Child<QLineEdit>("btnOutputPath")->setText(folder);
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TUiTestEnvironment>(true);
    }

    // Each test starts from English, an empty output folder and a shown window, because the text
    // and visibility checks below depend on all three.
    void init() {
        m_env->Reset();
        RemoveEntries(m_env->OutDir());
        // Both the language manager and the stored setting are set, so the window built next comes
        // up in English even after a test that switched language.
        TLanguageMgr::Instance().Select(QStringLiteral("ENG"));
        m_env->Config().SetLanguage(QStringLiteral("ENG"), TLanguageMgr::Instance());
        m_window = m_env->NewWindow();
        m_window->show();
        // Visibility checks on children only hold once the window is shown; this waits until the
        // offscreen window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        SetOutputFolder(m_env->OutDir());
        // Customize mode, so runs write into the folder typed just above.
        m_window->findChild<QRadioButton*>(QStringLiteral("rdCustom"))->click();
    }

    void cleanup() {
        if (m_window) {
            // Any question raised by closing, such as files still listed or a run still going, is
            // answered Yes, so the close goes ahead and the window is destroyed before the next
            // init().
            m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
            m_window->close();
            m_window.reset();
        }
    }

    // Adding: rows with the file's texts and icon; files that cannot be
    // added are named in a box and get no row.
    void addFilesBuildsRows() {
        // Empty list: the drop hint shows instead of the list header; the two swap once rows
        // exist, as checked at the end.
        QVERIFY(Child<QFrame>("pnlDragNote")->isVisible());
        QVERIFY(!Child<QFrame>("pnlLstTitle")->isVisible());
        // Six paths, three accepted: the file that is not a PDF, the missing path and the second
        // kOnePage are each refused with a message, so added is 3.
        const int added = m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kThreePages), CorpusFile(kScanned),
                                              CorpusFile(kNotPdf), m_env->Scratch() + QStringLiteral("missing.pdf"),
                                              CorpusFile(kOnePage)});
        QCOMPARE(added, 3);
        QCOMPARE(List()->Count(), 3);
        QCOMPARE(Job()->Files()->Count(), 3);
        QVERIFY(m_env->Asked(QStringLiteral("is not a PDF file")));
        QVERIFY(m_env->Asked(QStringLiteral("missing.pdf")));
        QVERIFY(m_env->Asked(QStringLiteral("already in the list")));
        // FileName is the bare name and Hint the full path; PageText counts pages in singular or
        // plural.
        TFileListItem* first = List()->Item(0);
        QCOMPARE(first->FileName(), QString::fromLatin1(kOnePage));
        QCOMPARE(first->Hint(), CorpusFile(kOnePage));
        QCOMPARE(first->PageText(), QStringLiteral("1 page"));
        QCOMPARE(first->SizeText(), SizeText(QFileInfo(CorpusFile(kOnePage)).size()));
        QCOMPARE(first->IconSkin(), QStringLiteral("btnPDFIcon"));
        QCOMPARE(List()->Item(1)->PageText(), QStringLiteral("3 pages"));
        // A readable page count gives an editable range that starts as All.
        QCOMPARE(List()->Item(1)->PageScore().Text, QStringLiteral("All"));
        QVERIFY(List()->Item(1)->PageScore().Editable);
        QCOMPARE(List()->Item(2)->IconSkin(), QStringLiteral("btnPDFIconScan"));
        QVERIFY(!Child<QFrame>("pnlDragNote")->isVisible());
        QVERIFY(Child<QFrame>("pnlLstTitle")->isVisible());
        QVERIFY(Child<QPushButton>("btnConvert")->isEnabled());
    }

    // The OCR switch: shown, ticked by default, kept in the settings file at
    // once; unticked, a scan without a text layer converts to its picture
    // without text, ticked to its recognised text.
    void ocrSwitchDecidesRecognition() {
        QCheckBox* box = Child<QCheckBox>("fscbOCRSwicth");
        QVERIFY(box->isVisible());
        QVERIFY(box->isChecked());
        // Converts page 1 of the text-less scan with the switch set as given and returns the body
        // XML of the resulting .docx. The result is empty when the run timed out or unzip produced
        // nothing.
        auto documentText = [this](bool recognise) {
            Child<QCheckBox>("fscbOCRSwicth")->setChecked(recognise);
            m_window->ClearList();
            RemoveEntries(m_env->OutDir());
            m_window->AddFiles({CorpusFile(kScannedNoText)});
            // The range "1" limits the run to the first page.
            Job()->Files()->Item(0)->SetPageScore(QStringLiteral("1"));
            Convert();
            if (!WaitIdle()) return QByteArray();
            QProcess unzip;
            // unzip -p writes the named archive member to standard output.
            unzip.start(QStringLiteral("unzip"), {"-p", Job()->Files()->Item(0)->OutFile(), "word/document.xml"});
            unzip.waitForFinished(30000);
            return unzip.readAllStandardOutput();
        };
        // Off first: both the config and the ini file must say off.
        const QByteArray pictureOnly = documentText(false);
        QCOMPARE(m_env->Config().OcrMode, QStringLiteral("off"));
        QCOMPARE(TIniFile(m_env->Config().FileName()).ReadString(QStringLiteral("OCR"), QStringLiteral("Mode"), {}),
                 QStringLiteral("off"));
        QVERIFY(!pictureOnly.isEmpty());
        // Without recognition the output must still exist but lack a word that only the recognised
        // text contains.
        QVERIFY(!pictureOnly.contains("Acknowledgements"));
        const QByteArray recognised = documentText(true);
        // Ticking the box stores "auto".
        QCOMPARE(TIniFile(m_env->Config().FileName()).ReadString(QStringLiteral("OCR"), QStringLiteral("Mode"), {}),
                 QStringLiteral("auto"));
        QVERIFY(recognised.contains("Acknowledgements"));
    }

    void lockedFileShowsUnknownPages() {
        // A password-locked file is still added; its page count is unknown, so its range field
        // cannot be edited.
        QCOMPARE(m_window->AddFiles({CorpusFile(kLocked)}), 1);
        TFileListItem* row = List()->Item(0);
        QCOMPARE(row->IconSkin(), QStringLiteral("btnPDFIconLocked"));
        QCOMPARE(row->PageText(), QStringLiteral("Unknown"));
        QVERIFY(!row->PageScore().Editable);
    }

    // A run: each row shows its progress, then its result's name; the
    // results are real files; clicking the name opens the result.
    void convertToDocx() {
        m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kThreePages)});
        // The range 1-2 converts only part of the three-page file.
        Job()->Files()->Item(1)->SetPageScore(QStringLiteral("1-2"));
        QList<QPair<int, int>> progress;
        // Samples every row's progress each millisecond while the test waits, appending (row,
        // value) when it differs from the last stored pair; values below 0 mean no bar and are
        // left out.
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            for (int i = 0; i < List()->Count(); ++i) {
                const int value = List()->Item(i)->ProgressValue();
                if (value >= 0 && (progress.isEmpty() || progress.last() != qMakePair(i, value))) progress << qMakePair(i, value);
            }
        });
        sampler.start(1);
        Convert();
        // A run can finish before the click returns, so either it is still converting or the done
        // message was already shown.
        QVERIFY(m_window->Converting() || m_env->Asked(QStringLiteral("All files have been converted")));
        QVERIFY(Child<QPushButton>("btnCancel")->isVisible() || !m_window->Converting());
        QVERIFY(WaitIdle());
        sampler.stop();
        QVERIFY(m_env->Asked(QStringLiteral("All files have been converted")));
        // Each finished row shows its result's file name as a link and gets a folder button; every
        // result lies in the output folder.
        for (int i = 0; i < 2; ++i) {
            TFileInfo* file = Job()->Files()->Item(i);
            QCOMPARE(file->FileStatus(), fsFinish);
            QVERIFY2(QFileInfo(file->OutFile()).isFile(), qPrintable(file->OutFile()));
            QVERIFY(file->OutFile().startsWith(m_env->OutDir()));
            QCOMPARE(List()->Item(i)->Status().Text, QFileInfo(file->OutFile()).fileName());
            QVERIFY(List()->Item(i)->StatusIsLink());
            QVERIFY(List()->Item(i)->OpenFolderButtonShown());
        }
        // Results keep the source base name with the .docx extension, and nothing else may remain
        // in the folder.
        QCOMPARE(Entries(m_env->OutDir()), QStringList({"links-libreoffice-writer.docx",
                                                         "mixed-page-sizes-letter-landscape-envelope.docx"}));
        // Progress was seen for both rows, never above 100.
        bool seen[2] = {false, false};
        // p.first is a row index, 0 or 1, since the list holds two rows.
        for (const auto& p : progress) {
            QVERIFY(p.second <= 100);
            seen[p.first] = true;
        }
        // One row is enough, since the 1 ms timer can miss a file that converts quickly.
        QVERIFY2(seen[0] || seen[1], "no progress bar was shown");
        QVERIFY(Child<QPushButton>("btnConvert")->isVisible());
        QVERIFY(!Child<QPushButton>("btnCancel")->isVisible());
        // Opening: the status opens the result, the folder button its folder.
        TFileListItemView* row = List()->Item(1)->View();
        // Opened records URLs in click order: first the result, then its folder, whose URL has no
        // trailing slash, hence the one appended below.
        QTest::mouseClick(row->StatusLabel(), Qt::LeftButton);
        QTest::mouseClick(row->OpenFolderButton(), Qt::LeftButton);
        QCOMPARE(m_env->Opened.size(), 2);
        QCOMPARE(m_env->Opened[0].toLocalFile(), Job()->Files()->Item(1)->OutFile());
        QCOMPARE(m_env->Opened[1].toLocalFile() + u'/', m_env->OutDir());
    }

    // Converting again: No converts only what is new, and says so when
    // nothing is; Yes converts everything to fresh names.
    void convertAgain() {
        m_window->AddFiles({CorpusFile(kOnePage)});
        Convert();
        QVERIFY(WaitIdle());
        // Path of the first result, kept to check that the second run leaves it in place.
        const QString first = Job()->Files()->Item(0)->OutFile();
        // Clears the recorded boxes, so Asked and Boxes only see this round.
        m_env->Reset();
        m_env->Answer = [](const TMessageBoxCall& call) {
            // No to the YesNoCancel question, Ok to anything else. No skips finished files; with
            // none new, the second message appears and no run starts.
            return call.Buttons == TMessageButtons::YesNoCancel ? static_cast<int>(mrNo) : static_cast<int>(mrOk);
        };
        Convert();
        QVERIFY(m_env->Asked(QStringLiteral("Do you want to convert them again")));
        QVERIFY(m_env->Asked(QStringLiteral("All files have already been converted.")));
        QVERIFY(!m_window->Converting());
        m_env->Reset();
        m_env->Answer = [](const TMessageBoxCall& call) {
            return call.Buttons == TMessageButtons::YesNoCancel ? static_cast<int>(mrYes) : static_cast<int>(mrOk);
        };
        Convert();
        QVERIFY(WaitIdle());
        const QString second = Job()->Files()->Item(0)->OutFile();
        // Yes converts again under a fresh name: the first target exists, so "(1)" is added, and
        // the first file stays.
        QVERIFY(second != first);
        QVERIFY(second.endsWith(QStringLiteral("links-libreoffice-writer(1).docx")));
        QVERIFY(QFileInfo(first).isFile());
        QVERIFY(QFileInfo(second).isFile());
        // Cancel asks nothing more and leaves everything.
        m_env->Reset();
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrCancel); };
        Convert();
        // Cancel shows only the question itself.
        QCOMPARE(m_env->Boxes.size(), 1);
        QVERIFY(!m_window->Converting());
    }

    // Cancel in the middle of a long file: No goes on, Yes stops and leaves
    // nothing of the stopped file.
    void cancelMidRun() {
        m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kTwentyPages)});
        Convert();
        // Progress on row 1 means the first file is done and the long one is under way.
        QVERIFY(QTest::qWaitFor([this] { return List()->Item(1)->ProgressValue() >= 0; }, kRunTimeoutMs));
        QVERIFY(m_window->Converting());
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrNo); };
        QTest::mouseClick(Child<QPushButton>("btnCancel"), Qt::LeftButton);
        QVERIFY(m_env->Asked(QStringLiteral("Do you want to cancel the conversion?")));
        QVERIFY(m_window->Converting());
        // No must let the run continue: the wait ends when row 1 advances or the run ends.
        const int before = List()->Item(1)->ProgressValue();
        QVERIFY(QTest::qWaitFor([&] { return List()->Item(1)->ProgressValue() > before || !m_window->Converting(); },
                                kRunTimeoutMs));
        // If the run already ended there is nothing left to stop, so the rest cannot be checked.
        if (!m_window->Converting()) QSKIP("the run was over before it could be stopped");
        m_env->Reset();
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        QTest::mouseClick(Child<QPushButton>("btnCancel"), Qt::LeftButton);
        // Yes stops the run at once, without the completion message.
        QVERIFY(!m_window->Converting());
        QVERIFY(!m_env->Asked(QStringLiteral("All files have been converted")));
        // A short event-processing wait before checking that the stopped file was reset and its
        // partial output removed.
        QTest::qWait(100);
        TFileInfo* stopped = Job()->Files()->Item(1);
        // The stopped file is new again, with no status and no bar (-1); the folder holds only the
        // first file's result.
        QCOMPARE(stopped->FileStatus(), fsNew);
        QCOMPARE(List()->Item(1)->Status().Text, QString());
        QCOMPARE(List()->Item(1)->ProgressValue(), -1);
        QCOMPARE(Entries(m_env->OutDir()), QStringList({"links-libreoffice-writer.docx"}));
        QVERIFY(Child<QPushButton>("btnConvert")->isVisible());
        QVERIFY(Child<QPushButton>("btnAdd")->isEnabled());
    }

    // A new format clears every target and status, and the next run writes
    // that format: PowerPoint from the list, text from the strip.
    void changeFormat() {
        m_window->AddFiles({CorpusFile(kOnePage)});
        Convert();
        QVERIFY(WaitIdle());
        QVERIFY(!Job()->Files()->Item(0)->OutFile().isEmpty());
        // The format is found by its text, so the test does not depend on item order.
        auto* combo = Child<QComboBox>("cbbFormat");
        int slides = -1;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i) == QStringLiteral("PDF to PowerPoint")) slides = i;
        QVERIFY(slides >= 0);
        combo->setCurrentIndex(slides);
        // setCurrentIndex does not emit activated, which the window reacts to, so the test emits
        // it as a user's pick would.
        emit combo->activated(slides);
        QCOMPARE(Job()->Setting()->OutFormat()->Format(), ffPPT);
        // A new format clears the target, the status and the folder button of the finished row.
        QVERIFY(Job()->Files()->Item(0)->OutFile().isEmpty());
        QCOMPARE(Job()->Files()->Item(0)->FileStatus(), fsNew);
        QCOMPARE(List()->Item(0)->Status().Text, QString());
        QVERIFY(!List()->Item(0)->OpenFolderButtonShown());
        m_env->Reset();
        Convert();
        QVERIFY(WaitIdle());
        QVERIFY(QFileInfo(m_env->OutDir() + QStringLiteral("links-libreoffice-writer.pptx")).isFile());
        QCOMPARE(Job()->Files()->Item(0)->FileStatus(), fsFinish);
        // The text format through the strip converts.
        m_env->Reset();
        // The strip button switches to the text format directly.
        QTest::mouseClick(Child<QToolButton>("btnTxt"), Qt::LeftButton);
        QCOMPARE(Job()->Setting()->OutFormat()->Format(), ffTxt);
        Convert();
        QVERIFY(WaitIdle());
        QVERIFY(QFileInfo(m_env->OutDir() + QStringLiteral("links-libreoffice-writer.txt")).isFile());
    }

    // The custom output folder's check before a run.
    void customFolder_data() {
        // Per row: the folder text, where @ stands for the output folder without its trailing
        // slash; the answer to any question; a text the shown box must contain, or empty for no
        // check; and whether the file should finish.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("runs");
        QTest::newRow("dot") << "." << int(mrYes) << "The output folder is not valid" << false;
        QTest::newRow("bar") << "@/a|b" << int(mrYes) << "The output folder is not valid" << false;
        QTest::newRow("relative") << "relative/folder" << int(mrYes) << "The output folder is not valid" << false;
        // Backslash separators and two missing levels: after Yes the folder is expected to be
        // created and the run to go ahead.
        QTest::newRow("missing, yes") << "@\\new\\deeper" << int(mrYes) << "Do you want to create it" << true;
        QTest::newRow("missing, no") << "@/new2" << int(mrNo) << "Do you want to create it" << false;
        // An existing folder asks nothing and runs.
        QTest::newRow("exists") << "@" << int(mrYes) << "" << true;
    }
    void customFolder() {
        QFETCH(QString, folder);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, runs);
        // For example, an OutDir of /x/out/ turns @/new2 into /x/out/new2.
        folder.replace(u'@', m_env->OutDir().chopped(1));
        m_window->AddFiles({CorpusFile(kOnePage)});
        SetOutputFolder(folder);
        QVERIFY(Child<QRadioButton>("rdCustom")->isChecked());
        m_env->Answer = [answer](const TMessageBoxCall& call) {
            // Plain Ok boxes get Ok; any question gets the row's answer.
            return call.Buttons == TMessageButtons::Ok ? static_cast<int>(mrOk) : answer;
        };
        Convert();
        // On failure, prints the first box's text; value(0) yields an empty box when none was
        // shown.
        if (!asked.isEmpty()) QVERIFY2(m_env->Asked(asked), qPrintable(m_env->Boxes.value(0).Text));
        // Returns true at once when no run started.
        QVERIFY(WaitIdle());
        const QString target = Job()->Files()->Item(0)->OutFile();
        QCOMPARE(Job()->Files()->Item(0)->FileStatus() == fsFinish, runs);
        if (runs) {
            QVERIFY(QFileInfo(target).isFile());
            // The result's folder must equal what NormalizeOutputFolder makes of the typed text.
            QCOMPARE(QFileInfo(target).absolutePath() + u'/', NormalizeOutputFolder(folder));
        }
    }

    // The target length rule: 230 characters convert, 231 do not.
    void targetLength_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("runs");
        QTest::newRow("230") << 230 << true;
        QTest::newRow("231") << 231 << false;
    }
    void targetLength() {
        QFETCH(int, length);
        QFETCH(bool, runs);
        const QString name = QString::fromLatin1(kOnePage);
        QString folder = m_env->OutDir();
        // Pads the folder so folder plus file name is exactly length characters. With a
        // 40-character OutDir and the 28-character name, pad = 230 - 40 - 28 - 1 = 161, so the
        // folder grows by 161 d's and a slash to 202 characters, and 202 + 28 = 230.
        const int pad = length - static_cast<int>(folder.size()) - static_cast<int>(name.size()) - 1;
        // An OutDir already too long for the target would leave nothing to pad.
        QVERIFY(pad > 0);
        folder += QString(pad, u'd') + u'/';
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(folder.size() + name.size(), length);
        m_window->AddFiles({CorpusFile(kOnePage)});
        SetOutputFolder(folder);
        Convert();
        QVERIFY(WaitIdle());
        // Only the over-long target is refused with a message and leaves the file unfinished.
        QCOMPARE(m_env->Asked(QStringLiteral("The output path is too long")), !runs);
        QCOMPARE(Job()->Files()->Item(0)->FileStatus() == fsFinish, runs);
    }

    // A folder that exists but cannot be written is refused before the run
    // (/proc takes no file from anyone, root included).
    void readOnlyFolder() {
        m_window->AddFiles({CorpusFile(kOnePage)});
        SetOutputFolder(QStringLiteral("/proc/"));
        Convert();
        // Refused before a run starts: the window is not converting right after the click, and the
        // file stays new.
        QVERIFY(!m_window->Converting());
        QVERIFY(m_env->Asked(QStringLiteral("Unable to write to /proc/")));
        QCOMPARE(Job()->Files()->Item(0)->FileStatus(), fsNew);
    }

    // The list holds at most 200 files; the rest are refused once, with a box.
    void twoHundredFiles() {
        QStringList paths;
        // 201 symbolic links to one corpus file, named 000.pdf to 200.pdf; i is zero-padded to
        // three digits so each path is distinct and they sort in order.
        for (int i = 0; i < 201; ++i) {
            const QString link = m_env->Scratch() + QStringLiteral("many/%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
            QDir().mkpath(QFileInfo(link).absolutePath());
            QFile::link(CorpusFile("annotations-simple.pdf"), link);
            paths << link;
        }
        // The 201st is refused, with a single box for the overflow that mentions the limit.
        QCOMPARE(m_window->AddFiles(paths), 200);
        QCOMPARE(List()->Count(), 200);
        QCOMPARE(m_env->Boxes.size(), 1);
        QVERIFY(m_env->Asked(QStringLiteral("200")));
        // The last row scrolls into view and is the one under its place.
        List()->ScrollTo(199);
        TFileListItem* last = List()->Item(199);
        // The row's widget lives in the viewport, and a point 20,20 into it, mapped through global
        // coordinates, lies inside the viewport and hits that same row.
        QVERIFY(List()->viewport()->isAncestorOf(last->View()));
        const QPoint inView = List()->viewport()->mapFromGlobal(last->View()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(List()->viewport()->rect().contains(inView));
        QCOMPARE(List()->GetItemAt(inView), last);
        // Row numbers count from 1 and are padded to two digits: index 8 shows 09, and the last
        // row shows 200.
        QCOMPARE(last->View()->NumberLabel()->text(), QStringLiteral("200"));
        QCOMPARE(List()->Item(8)->View()->NumberLabel()->text(), QStringLiteral("09"));
    }

    // A file that vanished after it was added is named and skipped; the
    // others convert.
    void vanishedFile() {
        const QString copy = m_env->Scratch() + QStringLiteral("vanishing.pdf");
        // Removes a copy left by an earlier run, because QFile::copy does not overwrite an
        // existing file.
        QFile::remove(copy);
        QVERIFY(QFile::copy(CorpusFile(kOnePage), copy));
        m_window->AddFiles({copy, CorpusFile(kThreePages)});
        // Deleted after adding, so only the run can notice the loss.
        QVERIFY(QFile::remove(copy));
        Convert();
        QVERIFY(WaitIdle());
        QVERIFY(m_env->Asked(QStringLiteral("The file \"vanishing.pdf\" was not found.")));
        // Rows are sorted, so the vanished row's index is looked up by source instead of assumed.
        const int vanished = Job()->Files()->Item(0)->Source() == copy ? 0 : 1;
        QCOMPARE(List()->Item(vanished)->Status().Text, QStringLiteral("Skipped"));
        QCOMPARE(Job()->Files()->Item(1 - vanished)->FileStatus(), fsFinish);
    }

    // Closing: with files it asks; No keeps the window. Mid-run it asks to
    // cancel; Yes stops and leaves nothing half-written.
    void closeWithFiles() {
        m_window->AddFiles({CorpusFile(kOnePage)});
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrNo); };
        // close() returns false when the close is refused; the window stays visible with its file.
        QVERIFY(!m_window->close());
        QVERIFY(m_env->Asked(QStringLiteral("Files are still in the list")));
        QVERIFY(m_window->isVisible());
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        // Yes closes and empties both the list and the job.
        QVERIFY(m_window->close());
        QCOMPARE(List()->Count(), 0);
        QCOMPARE(Job()->Files()->Count(), 0);
    }

    void closeEmptyAsksNothing() {
        // An empty list closes without any box.
        QVERIFY(m_window->close());
        QVERIFY(m_env->Boxes.isEmpty());
    }

    void closeMidRun() {
        m_window->AddFiles({CorpusFile(kTwentyPages)});
        Convert();
        // Waits for real progress on the single file, so the close happens mid-run.
        QVERIFY(QTest::qWaitFor([this] { return List()->Item(0)->ProgressValue() > 0; }, kRunTimeoutMs));
        if (!m_window->Converting()) QSKIP("the run was over before the window could be closed");
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrNo); };
        QVERIFY(!m_window->close());
        QVERIFY(m_env->Asked(QStringLiteral("Do you want to cancel the conversion?")));
        // No keeps the run going, though it may have finished on its own in the meantime.
        QVERIFY(m_window->Converting() || Job()->Files()->Item(0)->FileStatus() == fsFinish);
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        if (m_window->Converting()) {
            // Yes stops the run and closes; after a short wait the output folder must be empty.
            QVERIFY(m_window->close());
            QTest::qWait(100);
            QCOMPARE(Entries(m_env->OutDir()), QStringList());
        }
        // Destroyed here, so cleanup() finds no window to close again.
        m_window.reset();
    }

    // Selection with the mouse and the keys, and dragging a row.
    void selectionRules() {
        m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kThreePages), CorpusFile(kScanned),
                            CorpusFile(kTwentyPages), CorpusFile(kLocked)});
        QCOMPARE(List()->Count(), 5);
        // Shift with no earlier click selects just the row.
        List()->ClickAt(3, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(List()->SelectedIndexes(), QList<int>({3}));
        List()->ClickAt(1, Qt::LeftButton, Qt::NoModifier);
        List()->ClickAt(3, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(List()->SelectedIndexes(), QList<int>({1, 2, 3}));
        // Ctrl toggles row 2 out of the range 1-3.
        List()->ClickAt(2, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(List()->SelectedIndexes(), QList<int>({1, 3}));
        // A right click leaves the selection unchanged.
        List()->ClickAt(0, Qt::RightButton, Qt::NoModifier);
        QCOMPARE(List()->SelectedIndexes(), QList<int>({1, 3}));
        // Delete removes the selection from the view and the job.
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(List()->Count(), 3);
        // Added in sorted order: locked, one page, three pages, scanned, twenty.
        QCOMPARE(Job()->Files()->Item(1)->Source(), CorpusFile(kThreePages));
        QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(List()->SelectedIndexes().size(), 3);
    }

    void dragReorders() {
        m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kThreePages), CorpusFile(kScanned)});
        TFileListItemView* row = List()->Item(0)->View();
        // The rows' parent, in whose coordinates the drop point is given.
        QWidget* canvas = row->parentWidget();
        // Short moves do nothing.
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        // A move of 5 and 6 pixels with the left button held, sent straight to the row.
        QMouseEvent small(QEvent::MouseMove, QPointF(35, 36), row->mapToGlobal(QPointF(35, 36)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &small);
        // Too short to start a drag, so no drop place is set and the order stays.
        QCOMPARE(List()->DropIndex(), -1);
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(35, 36));
        QCOMPARE(Job()->Files()->Item(0)->Source(), CorpusFile(kOnePage));
        // Row 0 dropped below row 1 (boundary 2) becomes row 1.
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        // Canvas point (30, 158), that is 8 + 160 - 10, converted into the row's own coordinates.
        const QPoint target = row->mapFrom(canvas, QPoint(30, 8 + 2 * 80 - 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(target), row->mapToGlobal(QPointF(target)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &move);
        // A long enough move locks the list for dragging and chooses boundary 2.
        QVERIFY(List()->DragLock());
        QCOMPARE(List()->DropIndex(), 2);
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, target);
        // Release drops and unlocks; the job's order and the view's names both follow the move.
        QVERIFY(!List()->DragLock());
        QCOMPARE(Job()->Files()->Item(0)->Source(), CorpusFile(kThreePages));
        QCOMPARE(Job()->Files()->Item(1)->Source(), CorpusFile(kOnePage));
        QCOMPARE(List()->Item(1)->FileName(), QString::fromLatin1(kOnePage));
    }

    // A row's own close button removes its file; the next row is selected.
    void closeButtonRemovesRow() {
        m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kThreePages)});
        List()->Select(1);
        QTest::mouseClick(List()->Item(1)->View()->CloseButton(), Qt::LeftButton);
        // QTRY_COMPARE polls while processing events, allowing a removal that happens after the
        // click returns.
        QTRY_COMPARE(List()->Count(), 1);
        QCOMPARE(Job()->Files()->Count(), 1);
        // The one remaining row becomes the selection.
        QCOMPARE(List()->SelectedIndexes(), QList<int>({0}));
        QCOMPARE(Job()->Files()->Item(0)->Source(), CorpusFile(kOnePage));
    }

    void contextMenuFollowsState() {
        m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kLocked)});
        auto* menu = Child<QMenu>("pmFileList");
        List()->Select(0);  // the locked file sorts first
        // Emitted directly, as the list would on a right click at that point; the menu is then
        // polled until it shows.
        emit List()->ContextMenuAt(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        auto action = [menu](const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
        QVERIFY(action("miRemove")->isEnabled());
        QVERIFY(action("miOpenPDF")->isEnabled());
        // The entries follow the selected row's state: the locked file offers unlock.
        QVERIFY(action("miUnlock")->isVisible());
        QVERIFY(!action("miMoveUp")->isVisible());
        menu->hide();
        action("miOpenPDF")->trigger();
        // Open PDF opens the selected row's file, the locked one.
        QCOMPARE(m_env->Opened.value(0).toLocalFile(), CorpusFile(kLocked));
        // Clear empties the list and returns the window to its empty look, with Convert disabled.
        action("miClear")->trigger();
        QCOMPARE(List()->Count(), 0);
        QVERIFY(Child<QFrame>("pnlDragNote")->isVisible());
        QVERIFY(!Child<QPushButton>("btnConvert")->isEnabled());
    }

    // Switching the language translates the window from its file; keys the
    // file lacks show their defaults.
    void translatedWindow() {
        m_window->AddFiles({CorpusFile(kThreePages)});
        auto* languages = Child<QComboBox>("ComboBoxLanguages");
        QVERIFY(languages->isVisible());
        // Index 1 is expected to be German; emitting activated applies it as a user's choice
        // would.
        languages->setCurrentIndex(1);
        emit languages->activated(1);
        // The choice is stored in the config as DEU.
        QCOMPARE(m_env->Config().DefLanguage, QStringLiteral("DEU"));
        QCOMPARE(Child<QPushButton>("btnAdd")->text(), QStringLiteral("PDF-Dateien hinzufügen..."));
        QCOMPARE(Child<QPushButton>("btnAdd")->toolTip(), QStringLiteral("Dateien wählen"));
        QCOMPARE(Child<QLabel>("lblStatus")->text(), QStringLiteral("Zustand"));
        QVERIFY(Child<QRadioButton>("rdSource")->font().bold());
        QCOMPARE(languages->itemText(0), QStringLiteral("Englisch"));
        QCOMPARE(Child<QMenu>("pmFileList")->findChild<QAction*>(QStringLiteral("miRemove"))->text(),
                 QStringLiteral("Entfernen"));
        // The title comes from the config's AppTitle, which follows the language.
        QCOMPARE(m_window->windowTitle(), m_env->Config().AppTitle);
        QVERIFY(m_window->windowTitle().startsWith(QStringLiteral("Varnhold Dokumo Konverter")));
        QCOMPARE(List()->Item(0)->PageText(), QStringLiteral("3 Seiten"));
        QCOMPARE(Child<QListWidget>("lstPages")->item(0)->text(), QStringLiteral("Alle"));
        QCOMPARE(Child<QComboBox>("cbbFormat")->findText(QStringLiteral("PDF nach Word")) >= 0, true);
        // Not in the file: the built-in text.
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrNo); };
        QVERIFY(!m_window->close());
        QVERIFY(m_env->Asked(QStringLiteral("Files are still in the list. Do you want to exit the program?")));
        // Switches back to English; the config must record ENG again.
        languages->setCurrentIndex(0);
        emit languages->activated(0);
        QCOMPARE(m_env->Config().DefLanguage, QStringLiteral("ENG"));
    }

    // The two template modes write the window's texts as XML.
    void templateModes() {
        const QString lang = m_env->Scratch() + QStringLiteral("MakeNewLang.dat");
        const QString full = m_env->Scratch() + QStringLiteral("MakeForms.xml");
        QString error;
        // Language mode writes captions and item texts without geometry; Full mode writes each
        // widget under its class name, with properties such as enabled.
        QVERIFY(WriteFormTemplate(lang, TFormTemplateMode::Language, {m_window.get()}, &error));
        QVERIFY(WriteFormTemplate(full, TFormTemplateMode::Full, {m_window.get()}, &error));
        auto read = [](const QString& path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return QString::fromUtf8(f.readAll());
        };
        const QString a = read(lang), b = read(full);
        QVERIFY(a.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LanguageResource>")));
        QVERIFY(a.contains(QStringLiteral("<frmMain Caption=\"")));
        QVERIFY(a.contains(QStringLiteral("<btnAdd Caption=\"Add PDF Files...\"")));
        QVERIFY(a.contains(QStringLiteral("<rdCustom Caption=\"Customize\"")));
        // Item strings are joined by CR LF, escaped as character references.
        QVERIFY(a.contains(QStringLiteral("<Items.Strings>English&#xD;&#xA;Deutsch")));
        QVERIFY(!a.contains(QStringLiteral("Width=")));
        QVERIFY(b.contains(QStringLiteral("<TfrmMainExEX Name=\"frmMain\"")));
        QVERIFY(b.contains(QStringLiteral("<QPushButton Name=\"btnAdd\"")));
        QVERIFY(b.contains(QStringLiteral(" enabled=\"True\"")));
        // A template read back as a language file translates the window.
        QFile::remove(m_env->AppDir() + QStringLiteral("Languages/TST.dat"));
        QString text = a;
        // An Id and name on the root element turn the template into a language file; one caption
        // is altered so the translation can be detected.
        text.replace(QStringLiteral("<LanguageResource>"), QStringLiteral("<LanguageResource Id=\"TST\" name=\"Test\">"));
        text.replace(QStringLiteral("Caption=\"Customize\""), QStringLiteral("Caption=\"Elsewhere\""));
        QFile out(m_env->AppDir() + QStringLiteral("Languages/TST.dat"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        // The manager only sees the new file after a rescan.
        TLanguageMgr::Instance().ScanProgramFolder(m_env->AppDir());
        QVERIFY(TLanguageMgr::Instance().Select(QStringLiteral("TST")));
        QVERIFY(TranslateForm(m_window.get()));
        // The altered caption is applied; unchanged ones keep the template's text.
        QCOMPARE(Child<QRadioButton>("rdCustom")->text(), QStringLiteral("Elsewhere"));
        QCOMPARE(Child<QPushButton>("btnAdd")->text(), QStringLiteral("Add PDF Files..."));
        // Removed and rescanned, so later tests do not see the language.
        QFile::remove(m_env->AppDir() + QStringLiteral("Languages/TST.dat"));
        TLanguageMgr::Instance().ScanProgramFolder(m_env->AppDir());
        TFormTemplateMode mode;
        QString path;
        // A /makelangres: switch selects Language mode, with the path after the colon.
        QVERIFY(ParseFormTemplateSwitch({QStringLiteral("/makelangres:") + lang}, mode, path));
        QCOMPARE(path, lang);
        QVERIFY(mode == TFormTemplateMode::Language);
        // -MakeFormRes without a path falls back to MakeForms.xml; a bare word without a switch
        // prefix is rejected.
        QVERIFY(ParseFormTemplateSwitch({QStringLiteral("-MakeFormRes")}, mode, path));
        QCOMPARE(path, QStringLiteral("MakeForms.xml"));
        QVERIFY(!ParseFormTemplateSwitch({QStringLiteral("MakeLangRes")}, mode, path));
    }

    // A second copy raises the first when the captions agree; copies with
    // other names run side by side.
    void secondInstanceRaisesFirst() {
        const QString runtime = m_env->Scratch() + QStringLiteral("run");
        QDir().mkpath(runtime);
        // The first copy claims the name in runtime and listens; its handler raises the window
        // only when the caption matches, then records the files passed along.
        TSingleInstance first(QStringLiteral("VH_Dokword"), runtime);
        QVERIFY(first.First());
        QStringList added;
        QVERIFY(first.Listen([&](const QString& caption, const QStringList& files) {
            if (!RaiseIfCaptioned(m_window.get(), caption)) return false;
            added = files;
            return true;
        }));
        // Minimized, so raising can be observed.
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        // Atomic because the helper thread sets them while the main thread polls.
        std::atomic<bool> answered = false, raised = false;
        // The second copy waits for the first's answer; the first answers
        // from its event loop, so the second asks from a thread of its own.
        const QString caption = m_window->windowTitle();
        std::unique_ptr<QThread> second(QThread::create([&] {
            TSingleInstance other(QStringLiteral("VH_Dokword"), runtime);
            // This copy is not the first, so it asks the first to raise the window with its
            // current title and one file.
            if (!other.First()) raised = other.AskToRaise(caption, {CorpusFile(kOnePage)});
            answered = true;
        }));
        second->start();
        // QTRY keeps the event loop running while polling, which lets the listener answer.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        // Joined before the locals captured by reference go out of scope.
        second->wait();
        QVERIFY(raised);
        QVERIFY(!m_window->isMinimized());
        QCOMPARE(added, QStringList({CorpusFile(kOnePage)}));
        answered = raised = false;
        std::unique_ptr<QThread> stranger(QThread::create([&] {
            TSingleInstance other(QStringLiteral("VH_Dokword"), runtime);
            // A different title: the handler returns false, so the request is refused.
            raised = other.AskToRaise(QStringLiteral("Another title 9.9.9"));
            answered = true;
        }));
        stranger->start();
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        stranger->wait();
        QVERIFY(!raised);
        // Another name is its own first instance, even in the same runtime folder.
        TSingleInstance sideBySide(QStringLiteral("Other/Name"), runtime);
        QVERIFY(sideBySide.First());
    }

    // The developer's sheet: a real workbook with the header and a row.
    void exportExcel() {
        m_window->AddFiles({CorpusFile(kOnePage)});
        Convert();
        QVERIFY(WaitIdle());
        auto* button = Child<QPushButton>("btnExprotExcel");
        QVERIFY(button->isVisible());
        m_env->Opened.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // One URL is recorded, the workbook's.
        QCOMPARE(m_env->Opened.size(), 1);
        const QString book = m_env->Opened[0].toLocalFile();
        QVERIFY(book.endsWith(QStringLiteral(".xlsx")));
        QFile file(book);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An xlsx file is a ZIP archive, which starts with the bytes PK.
        QCOMPARE(file.read(2), QByteArray("PK"));
        // No .part file is left beside the workbook.
        QVERIFY(!QFileInfo::exists(book + QStringLiteral(".part")));
        // The job dump: the job as XML in the data folder, and the run log opened.
        m_env->Opened.clear();
        // The debug button writes abc.proj into AppDir and opens log.txt.
        QTest::mouseClick(Child<QPushButton>("btnDebug"), Qt::LeftButton);
        QFile dump(m_env->AppDir() + QStringLiteral("abc.proj"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QVERIFY(dump.readAll().contains("links-libreoffice-writer.pdf"));
        QCOMPARE(m_env->Opened.size(), 1);
        QVERIFY(m_env->Opened[0].toLocalFile().endsWith(QStringLiteral("log.txt")));
        // Any partial kilobyte counts as a whole one: 1 byte shows 1 KB, and 1048575 bytes
        // (1023.999 KB) shows 1024.
        QCOMPARE(KiloText(1048575), QStringLiteral("1024  KB"));
        QCOMPARE(KiloText(1), QStringLiteral("1  KB"));
    }

    // Fitting names into a column and the size texts.
    void sizeText_data() {
        // Cases on either side of 1 MiB and 1 GiB: below a MiB the text is whole kilobytes, from a
        // MiB on it has two decimals, and 1073741823 bytes (1023.999... MiB) shows 1024.00 MB, not
        // 1.00 GB. Each unit follows two spaces.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0  KB";
        QTest::newRow("one byte") << qint64(1) << "1  KB";
        QTest::newRow("below MiB") << qint64(1048575) << "1024  KB";
        QTest::newRow("MiB") << qint64(1048576) << "1.00  MB";
        QTest::newRow("below GiB") << qint64(1073741823) << "1024.00  MB";
        QTest::newRow("GiB") << qint64(1073741824) << "1.00  GB";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SizeText(bytes), text);
    }

    void fitMiddle() {
        // A fixed family and size make the width checks repeatable.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(9);
        const QString name = QStringLiteral("a-very-long-file-name-that-does-not-fit-in-the-column-at-all.pdf");
        // Fitting into 160 pixels keeps the start and the .pdf end, joins them with an ellipsis
        // and stays narrower than the limit; a name that already fits comes back unchanged.
        const QString fitted = FitMiddle(name, 160, font);
        QVERIFY(fitted.contains(QStringLiteral("...")));
        QVERIFY(fitted.startsWith(QStringLiteral("a-")));
        QVERIFY(fitted.endsWith(QStringLiteral(".pdf")));
        QVERIFY(QFontMetrics(font).horizontalAdvance(fitted) < 160);
        QCOMPARE(FitMiddle(QStringLiteral("short.pdf"), 160, font), QStringLiteral("short.pdf"));
        // At 18 pixels only the ellipsis is left.
        QCOMPARE(FitMiddle(name, 18, font), QStringLiteral("..."));
    }
};

int RunFormTranslatorTest(int argc, char** argv);

// A QApplication must exist before any widget. The translator test runs first, and because the
// statuses are ORed, a nonzero status from either run gives a nonzero exit code.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    int status = RunFormTranslatorTest(argc, argv);
    MainWindowTest test;
    status |= QTest::qExec(&test, argc, argv);
    return status;
}
#include "MainWindowTest.moc"
