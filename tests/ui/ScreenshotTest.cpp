// Screenshots of the window in a real X server: the empty list, five
// files in the middle of a run, a batch of files being added. Saved to the
// build's artifacts folder.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

#include "app/MainWindowFactory.h"
#include "jobs/DokumoProj.h"
#include "ui/AddFileProgress.h"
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
        window->Job()->Files()->Item(1)->SetPageScore(QStringLiteral("1-2"));
        window->ListView()->Item(1)->SetPageScore({true, false, QStringLiteral("1-2")});
        window->ListView()->Select(2);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnConvert")), Qt::LeftButton);
        // Mid-run: the long third file is on its way.
        QVERIFY(QTest::qWaitFor([&] {
            const int value = window->ListView()->Item(2)->ProgressValue();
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
};

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
