// Getting files into the window and choosing their pages, as a user does:
// the open dialog, drops from a file manager, batches with problems, the
// progress window, the page field and its drop-down list. Real window,
// driver and engine on corpus PDFs, offscreen.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/MainWindowFactory.h"
#include "jobs/DokumoProj.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "ui/AddFileProgress.h"
#include "UiTestSupport.h"

namespace {

const char* const kOnePage = "links-libreoffice-writer.pdf";
const char* const kThreePages = "mixed-page-sizes-letter-landscape-envelope.pdf";
const char* const kSevenPages = "links-url-mailto-internal.pdf";
const char* const kNotPdf = "bad-not-a-pdf-png-renamed.pdf";
const char* const kDamaged = "bad-truncated-half.pdf";

TfrmAddFileProgress* ProgressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TfrmAddFileProgress*>(widget)) return progress;
    return nullptr;
}

// `count` links to one corpus file, named 000.pdf, 001.pdf, ... in `folder`.
QStringList ManyFiles(const QString& folder, int count) {
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString link = folder + QStringLiteral("%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
        QFile::link(CorpusFile("annotations-simple.pdf"), link);
        paths << link;
    }
    return paths;
}

}  // namespace

class AddFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TUiTestEnvironment> m_env;
    std::unique_ptr<TfrmMainExEX> m_window;

    TFSFileListView* List() { return m_window->ListView(); }
    TDokumoProj* Job() { return m_window->Job(); }
    QString Scratch(const QString& name) { return m_env->Scratch() + name; }

    // A copy of corpus file `source` named `name` in scratch folder `folder`.
    QString ScratchCopy(const QString& folder, const QString& name, const char* source) {
        QDir().mkpath(Scratch(folder));
        const QString copy = Scratch(folder + name);
        if (!QFile::copy(CorpusFile(source), copy)) qFatal("cannot copy %s", source);
        return copy;
    }

    // Drops `urls` on the window the way a file manager does.
    void Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = m_window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &drop);
    }

    // Leaves the page field of `row` with `typed` in it.
    void TypePages(int row, const QString& typed) {
        TFileListItemView* view = List()->Item(row)->View();
        view->PageEdit()->setFocus();
        QTRY_VERIFY(view->PageEdit()->hasFocus());
        view->PageEdit()->setText(typed);
        List()->setFocus();
        QTRY_VERIFY(!view->PageEdit()->hasFocus());
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TUiTestEnvironment>(false);
        TLanguageMgr::Instance().Select(QStringLiteral("ENG"));
    }

    void init() {
        m_env->Reset();
        m_window = m_env->NewWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        m_window->close();
        m_window.reset();
        QTRY_VERIFY(!ProgressWindow());
    }

    // One batch: rows in sorted order, every problem in one box (full paths
    // for missing and unreadable files, the bare name for a duplicate), the
    // progress window counting the batch, the window usable again.
    void batchCollectsProblemsInOneBox() {
        // Every path lies in the scratch folder so the sorted order does not
        // hang on where the corpus is.
        const QString kept = ScratchCopy(QStringLiteral("a/"), QString::fromLatin1(kOnePage).toUpper(), kOnePage);
        const QString notPdf = ScratchCopy(QStringLiteral("B/"), QString::fromLatin1(kNotPdf), kNotPdf);
        const QString damaged = ScratchCopy(QStringLiteral("B/"), QString::fromLatin1(kDamaged), kDamaged);
        const QString sameName = ScratchCopy(QStringLiteral("B/"), QString::fromLatin1(kOnePage), kOnePage);
        const QString threePages = ScratchCopy(QStringLiteral("c/"), QString::fromLatin1(kThreePages), kThreePages);
        const QString missing = Scratch(QStringLiteral("B/missing.pdf"));
        const int added = m_window->AddFiles({threePages, notPdf, missing, sameName, kept, damaged});
        QCOMPARE(added, 2);
        QCOMPARE(Job()->Files()->Count(), 2);
        QCOMPARE(List()->Count(), 2);
        // Paths sorted without letter case ("a/" before "B/", which a
        // case-sensitive sort would turn round): the first of the two
        // same-named files keeps its row, the other is refused.
        QCOMPARE(Job()->Files()->Item(0)->Source(), kept);
        QCOMPARE(List()->Item(1)->FileName(), QString::fromLatin1(kThreePages));
        QCOMPARE(Job()->Files()->Item(0)->PageScore(), QStringLiteral("All"));
        QCOMPARE(Job()->Files()->Item(0)->FileFormat(), ffPdf);
        QVERIFY(Job()->Files()->Item(0)->OutFile().isEmpty());

        QCOMPARE(m_env->Boxes.size(), 1);
        const QString box = m_env->Boxes.first().Text;
        QVERIFY2(box.contains(notPdf) && box.contains(damaged), qPrintable(box));
        QVERIFY(box.contains(QStringLiteral("The file \"%1\" was not found.").arg(missing)));
        QVERIFY(box.contains(QStringLiteral("A file named \"%1\" is already in the list.").arg(kOnePage)));
        QVERIFY(m_window->isEnabled());

        TfrmAddFileProgress* progress = ProgressWindow();
        QVERIFY(progress);
        QCOMPARE(progress->CountText(), QStringLiteral("2/6"));
        QCOMPARE(progress->Percent(), 33);
        // The last name, its middle cut to fit the field.
        QVERIFY(progress->FileText().startsWith(QStringLiteral("mixed-page")));
        QVERIFY(progress->FileText().endsWith(QStringLiteral("envelope.pdf")));
        QTRY_VERIFY(!ProgressWindow());  // it closes itself
    }

    // Nothing readable: one box, no row, no progress window ever.
    void batchWhereEveryFileFails() {
        QCOMPARE(m_window->AddFiles({CorpusFile(kOnePage)}), 1);
        QTRY_VERIFY(!ProgressWindow());
        m_env->Reset();
        bool progressSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { progressSeen |= ProgressWindow() != nullptr; });
        watch.start(1);
        QCOMPARE(m_window->AddFiles({CorpusFile(kNotPdf), CorpusFile(kDamaged), CorpusFile("bad-zero-bytes.pdf"),
                                     CorpusFile(kOnePage)}),
                 0);
        watch.stop();
        QVERIFY(!progressSeen);
        QVERIFY(!ProgressWindow());
        QCOMPARE(m_env->Boxes.size(), 1);
        QCOMPARE(m_env->Boxes.first().Text.count(QStringLiteral("\n")), 6);  // two lines for each unreadable file
        QCOMPARE(List()->Count(), 1);
        QCOMPARE(Job()->Files()->Count(), 1);
    }

    // 250 files into an empty list: 200 rows, counted out of 200, one limit
    // box; a further drop is refused with the same box and adds nothing.
    void capacityOfTwoHundred() {
        const QStringList paths = ManyFiles(Scratch(QStringLiteral("many/")), 250);
        QCOMPARE(m_window->AddFiles(paths), 200);
        QCOMPARE(List()->Count(), 200);
        QCOMPARE(ProgressWindow()->CountText(), QStringLiteral("200/200"));
        QCOMPARE(m_env->Boxes.size(), 1);
        QVERIFY(m_env->Asked(QStringLiteral("200")));
        QCOMPARE(List()->Item(199)->FileName(), QStringLiteral("199.pdf"));
        m_env->Reset();
        Drop({QUrl::fromLocalFile(CorpusFile(kOnePage))});
        QCOMPARE(Job()->Files()->Count(), 200);
        QCOMPARE(m_env->Boxes.size(), 1);
        QVERIFY(m_env->Asked(QStringLiteral("200")));
    }

    // The window's events flow during a batch: files handed over meanwhile
    // (a second copy, "Open with") wait for a batch of their own, and
    // closing stops the batch after its current file, then closes.
    void eventsDuringABatch() {
        const QStringList paths = ManyFiles(Scratch(QStringLiteral("during/")), 30);
        int handedOver = -1;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(m_window->Adding());
            QVERIFY(!m_window->isEnabled());
            handedOver = m_window->AddFiles({CorpusFile(kThreePages)});
        });
        QCOMPARE(m_window->AddFiles(paths), 30);
        QCOMPARE(handedOver, 0);
        QTRY_COMPARE(Job()->Files()->Count(), 31);
        QCOMPARE(Job()->Files()->Item(30)->Source(), CorpusFile(kThreePages));

        m_window->ClearList();
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        QTimer::singleShot(0, this, [&] { QVERIFY(!m_window->close()); });
        const int added = m_window->AddFiles(paths);
        QVERIFY(added >= 1 && added < 30);
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(m_env->Asked(QStringLiteral("exit")));
    }

    // Drops: PDFs in any letter case are added; folders, other types and
    // non-local URLs are ignored without a word.
    void dropsTakeOnlyPdfFiles() {
        const QString upper = Scratch(QStringLiteral("UPPER.PDF"));
        QVERIFY(QFile::copy(CorpusFile(kOnePage), upper));
        const QString text = Scratch(QStringLiteral("notes.txt"));
        QFile(text).open(QIODevice::WriteOnly);
        QDir().mkpath(Scratch(QStringLiteral("folder.pdf")));
        Drop({QUrl::fromLocalFile(Scratch(QStringLiteral("folder.pdf"))), QUrl::fromLocalFile(text),
              QUrl(QStringLiteral("https://example.org/remote.pdf"))});
        QCOMPARE(Job()->Files()->Count(), 0);
        QVERIFY(m_env->Boxes.isEmpty());
        Drop({QUrl::fromLocalFile(text), QUrl::fromLocalFile(upper), QUrl::fromLocalFile(CorpusFile(kThreePages))});
        QCOMPARE(Job()->Files()->Count(), 2);
        QStringList sources{Job()->Files()->Item(0)->Source(), Job()->Files()->Item(1)->Source()};
        sources.sort();
        QStringList expected{upper, CorpusFile(kThreePages)};
        expected.sort();
        QCOMPARE(sources, expected);
        QVERIFY(m_env->Boxes.isEmpty());
    }

    // The Add button opens the open dialog in InitDir; the folder of the
    // chosen files becomes InitDir; Cancel adds nothing.
    void openDialog() {
        const QString folder = Scratch(QStringLiteral("dialog/"));
        const QStringList paths = ManyFiles(folder, 3);
        m_env->Config().InitDir = CorpusFile("");
        auto answerDialog = [](const QStringList& choose) {
            QTimer::singleShot(0, [choose] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
                QCOMPARE(QDir(dialog->directory()).absolutePath() + u'/', CorpusFile(""));
                if (choose.isEmpty()) {
                    dialog->reject();
                    return;
                }
                QString names;
                for (const QString& path : choose) names += u'"' + path + QStringLiteral("\" ");
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names);
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        answerDialog({});
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
        QCOMPARE(Job()->Files()->Count(), 0);
        QCOMPARE(m_env->Config().InitDir, CorpusFile(""));

        answerDialog(paths);
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
        QTRY_COMPARE(Job()->Files()->Count(), 3);
        QCOMPARE(m_env->Config().InitDir, folder);
    }

    // The page field: valid selections are stored, invalid ones refused
    // with the page selection message and the field reverts; an empty
    // field means all pages.
    void pageField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("list and range") << "1,3,5-7" << "1,3,5-7";
        QTest::newRow("blanks around numbers") << "1, 3 ,5-7" << "1, 3 ,5-7";
        QTest::newRow("last page") << "7" << "7";
        QTest::newRow("all in capitals") << "ALL" << "All";
        QTest::newRow("empty") << "" << "All";
        QTest::newRow("reversed") << "5-3" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("empty part") << "1,,2" << "";
        QTest::newRow("past the end") << "8" << "";
        QTest::newRow("two dashes") << "1-3-5" << "";
        QTest::newRow("decreasing") << "5-7,1" << "";
        QTest::newRow("trailing dash") << "2-" << "";
        QTest::newRow("blank inside a number") << "1 0" << "";
    }
    void pageField() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(m_window->AddFiles({CorpusFile(kSevenPages)}), 1);
        TFileInfo* file = Job()->Files()->Item(0);
        file->SetPageScore(QStringLiteral("2"));
        List()->Item(0)->SetPageScore({true, false, QStringLiteral("2")});
        m_env->Reset();
        TypePages(0, typed);
        const bool accepted = !stored.isEmpty();
        QCOMPARE(file->PageScore(), accepted ? stored : QStringLiteral("2"));
        QCOMPARE(List()->Item(0)->View()->PageEdit()->text(), accepted ? stored : QStringLiteral("2"));
        QCOMPARE(m_env->Boxes.size(), accepted ? 0 : 1);
        if (!accepted)
            QVERIFY(m_env->Boxes.first().Text.startsWith(QStringLiteral("The page selection is not valid.\n\r")));
    }

    // The drop-down list: "All" sets all pages; the second entry makes the
    // selection "1" but keeps a range the field already shows, which
    // leaving the field stores again.
    void pagesList() {
        QCOMPARE(m_window->AddFiles({CorpusFile(kSevenPages)}), 1);
        TFileInfo* file = Job()->Files()->Item(0);
        TFileListItemView* row = List()->Item(0)->View();
        auto* pages = m_window->findChild<QListWidget*>(QStringLiteral("lstPages"));
        auto choose = [&](int entry) {
            QTest::mouseClick(row->PageDropButton(), Qt::LeftButton);
            QTRY_VERIFY(pages->isVisible());
            QCOMPARE(pages->currentRow(), 0);
            QVERIFY(pages->width() >= 140);
            emit pages->itemClicked(pages->item(entry));
            QVERIFY(!pages->isVisible());
        };
        choose(1);
        QCOMPARE(file->PageScore(), QStringLiteral("1"));
        QCOMPARE(row->PageEdit()->text(), QStringLiteral("1"));
        QTRY_VERIFY(row->PageEdit()->hasFocus());

        TypePages(0, QStringLiteral("2-5"));
        QCOMPARE(file->PageScore(), QStringLiteral("2-5"));
        choose(1);
        QCOMPARE(file->PageScore(), QStringLiteral("1"));
        QCOMPARE(row->PageEdit()->text(), QStringLiteral("2-5"));
        List()->setFocus();
        QTRY_COMPARE(file->PageScore(), QStringLiteral("2-5"));

        choose(0);
        QCOMPARE(file->PageScore(), QStringLiteral("All"));
        QCOMPARE(row->PageEdit()->text(), QStringLiteral("All"));
    }
};

QTEST_MAIN(AddFilesTest)

#include "AddFilesTest.moc"
