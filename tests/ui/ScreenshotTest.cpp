// Screenshots of the window in a real X server: the empty list, five
// files in the middle of a run, a batch of files being added, and the small
// windows over it (password dialog, password note, about box, scanned-PDF
// notice). Saved to the build's artifacts folder.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

#include "app/MainWindowFactory.h"
#include "jobs/DokumoProj.h"
#include "shell/ProductConfig.h"
#include "ui/AboutBox.h"
#include "ui/AddFileProgress.h"
#include "ui/Balloon.h"
#include "ui/PasswordDialog.h"
#include "UiTestSupport.h"

class ScreenshotTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TUiTestEnvironment> m_env;

    static QString Artifact(const char* name) {
        QDir().mkpath(QStringLiteral(DOKUMO_ARTIFACTS));
        return QStringLiteral(DOKUMO_ARTIFACTS "/") + QLatin1String(name);
    }

    static bool Save(QWidget* window, const char* name) {
        const QPixmap shot = window->grab();
        return !shot.isNull() && shot.save(Artifact(name));
    }

    // The main window with another top-level window painted over it where
    // the screen shows it, as a compositing desktop would.
    static bool SaveOver(QWidget* window, QWidget* top, const char* name) {
        QPixmap shot = window->grab();
        if (shot.isNull()) return false;
        QPainter painter(&shot);
        painter.drawPixmap(top->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), top->grab());
        painter.end();
        return shot.save(Artifact(name));
    }

    // Runs `step` on the next modal dialog once it is shown and painted.
    void OnNextModal(std::function<void(QDialog*)> step) {
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, step] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            QTest::qWait(150);
            step(dialog);
        });
        timer->start();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TUiTestEnvironment>(false);
    }

    void emptyAndMidRun() {
        auto window = m_env->NewWindow();
        window->resize(1040, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->findChild<QLineEdit*>(QStringLiteral("btnOutputPath"))->setText(m_env->OutDir());
        QTest::qWait(200);
        QVERIFY(Save(window.get(), "window-empty.png"));

        const QStringList files = {CorpusFile("links-libreoffice-writer.pdf"),
                                   CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf"),
                                   CorpusFile("small-pages-graph-diagrams.pdf"),
                                   CorpusFile("scanned-office-scanner-ccitt-ocr.pdf"),
                                   CorpusFile("encrypted-user-password-libreoffice.pdf")};
        QCOMPARE(window->AddFiles(files), 5);
        // The batch sorted the paths: rows are found by file.
        const auto rowOf = [&](const QString& path) {
            for (int i = 0; i < window->Job()->Files()->Count(); ++i)
                if (window->Job()->Files()->Item(i)->Source() == path) return i;
            return -1;
        };
        const int threePages = rowOf(CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf"));
        const int longFile = rowOf(CorpusFile("small-pages-graph-diagrams.pdf"));
        window->Job()->Files()->Item(threePages)->SetPageScore(QStringLiteral("1-2"));
        window->ListView()->Item(threePages)->SetPageScore({true, false, QStringLiteral("1-2")});
        window->ListView()->Select(longFile);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnConvert")), Qt::LeftButton);
        // Mid-run: the long file is on its way.
        QVERIFY(QTest::qWaitFor([&] {
            const int value = window->ListView()->Item(longFile)->ProgressValue();
            return (value >= 20 && value < 90) || !window->Converting();
        }, 120000));
        QVERIFY(window->Converting());
        window->Driver()->Pause();
        QTest::qWait(150);
        QVERIFY(Save(window.get(), "window-converting.png"));
        window->Driver()->Resume();
        QVERIFY(QTest::qWaitFor([&] { return !window->Converting(); }, 120000));
        QTest::qWait(100);
        QVERIFY(Save(window.get(), "window-done.png"));
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        window->close();
    }

    // The progress window of a batch of added files, over the window.
    void addingFiles() {
        auto window = m_env->NewWindow();
        window->resize(1040, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStringList paths;
        for (int i = 0; i < 12; ++i) {
            const QString link = m_env->Scratch() + QStringLiteral("batch/report-%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
            QDir().mkpath(QFileInfo(link).absolutePath());
            QFile::link(CorpusFile("links-libreoffice-writer.pdf"), link);
            paths << link;
        }
        bool saved = false;
        QTimer shooter;
        connect(&shooter, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<TfrmAddFileProgress*>(top);
                if (saved || !progress || !progress->isVisible() || progress->Percent() < 50) continue;
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, window->x(), window->y(),
                                                                                  window->width(), window->height());
                saved = shot.save(Artifact("adding-files.png"));
            }
        });
        shooter.start(5);
        QCOMPARE(window->AddFiles(paths), 12);
        shooter.stop();
        QVERIFY(saved);
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        window->close();
    }

    void smallWindows() {
        TfrmBalloon::SetPasswordNoteEnabled(true);
        auto window = m_env->NewWindow();
        window->resize(1040, 680);
        window->move(60, 40);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->findChild<QLineEdit*>(QStringLiteral("btnOutputPath"))->setText(m_env->OutDir());
        QCOMPARE(window->AddFiles({CorpusFile("links-libreoffice-writer.pdf"),
                                   CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf"),
                                   CorpusFile("encrypted-user-password-libreoffice.pdf")}),
                 3);
        QPointer<TfrmBalloon> note = window->PasswordNote();
        QVERIFY(note);
        QVERIFY(QTest::qWaitForWindowExposed(note.data()));
        QTest::qWait(150);
        QVERIFY(SaveOver(window.get(), note, "password-balloon.png"));

        bool saved = false;
        OnNextModal([&](QDialog* dialog) {
            auto* password = qobject_cast<TfrmPassword*>(dialog);
            QTest::keyClicks(password->PasswordEdit(), QStringLiteral("secret"));
            QTest::qWait(100);
            saved = SaveOver(window.get(), dialog, "password-dialog.png");
            password->reject();
        });
        window->UnlockFile(0);  // the batch sorted the locked file first
        QVERIFY(saved);

        saved = false;
        OnNextModal([&](QDialog* dialog) {
            saved = SaveOver(window.get(), dialog, "about-box.png");
            dialog->accept();
        });
        window->findChild<QMenu*>(QStringLiteral("pmHelp"))->findChild<QAction*>(QStringLiteral("miAbout"))->trigger();
        QVERIFY(saved);

        saved = false;
        m_env->Config().ShowScanForm = true;
        OnNextModal([&](QDialog* dialog) {
            saved = SaveOver(window.get(), dialog, "scanned-notice.png");
            dialog->accept();
        });
        QCOMPARE(window->AddFiles({CorpusFile("scanned-office-scanner-ccitt-ocr.pdf")}), 1);
        m_env->Config().ShowScanForm = false;
        QVERIFY(saved);
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        window->close();
    }
};

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
