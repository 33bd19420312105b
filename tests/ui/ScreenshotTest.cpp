// Screenshots of the window in a real X server: the empty list, five
// files in the middle of a run, a batch of files being added, the options
// dialog over the window, and the small windows over it (password dialog,
// password note, about box, scanned-PDF notice), and the window in German,
// Japanese and simplified Chinese. Saved to the build's artifacts folder.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

#include "app/MainWindowFactory.h"
#include "jobs/DokumoProj.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "ui/AboutBox.h"
#include "ui/AddFileProgress.h"
#include "ui/Balloon.h"
#include "ui/OptionsDialog.h"
#include "ui/PasswordDialog.h"
#include "ui/ScannedNotice.h"
#include "UiTestSupport.h"

class ScreenshotTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TUiTestEnvironment> m_env;

    // The folder comes from the DOKUMO_ARTIFACTS build macro and is created on every call; the
    // macro has to be a string literal for the concatenation to compile.
    static QString Artifact(const char* name) {
        QDir().mkpath(QStringLiteral(DOKUMO_ARTIFACTS));
        return QStringLiteral(DOKUMO_ARTIFACTS "/") + QLatin1String(name);
    }

    // grab() renders the widget itself, not the screen. The result is false when nothing is
    // rendered or the file cannot be written.
    static bool Save(QWidget* window, const char* name) {
        const QPixmap shot = window->grab();
        return !shot.isNull() && shot.save(Artifact(name));
    }

    // The main window with another top-level window painted over it where
    // the screen shows it, as a compositing desktop would.
    static bool SaveOver(QWidget* window, QWidget* top, const char* name) {
        // The offset comes from both windows' global positions, because `top` is a separate
        // top-level window.
        QPixmap shot = window->grab();
        if (shot.isNull()) return false;
        QPainter painter(&shot);
        const QPoint at = top->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint());
        // No window manager here: a soft shadow stands in for a framed dialog's frame.
        if (!(top->windowFlags() & Qt::FramelessWindowHint))
            for (int i = 1; i <= 8; ++i)
                painter.fillRect(QRect(at, top->size()).adjusted(-i, -i + 3, i, i + 3), QColor(15, 23, 42, 7));
        // The dialog is drawn after the shadow and covers the part of it under the dialog. A pixel
        // d pixels outside its edge lies under 9-d of the eight rings: 8 layers of alpha 7 at d=1,
        // one layer at d=8.
        painter.drawPixmap(at, top->grab());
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

    // The parts that speak of text recognition, in the window's language:
    // the options page, the OCR hint, the scanned hint and the scanned
    // notice (recognition on).
    void SaveRecognitionWindows(TfrmMainExEX* window, const char* code) {
        // Builds names such as "options-ocr-DEU.png" as Latin-1 bytes for Save and SaveOver.
        const auto name = [code](const char* what) {
            return QStringLiteral("%1-%2.png").arg(QLatin1String(what), QLatin1String(code)).toLatin1();
        };
        {
            // Scoped, so the options dialog is destroyed before the balloons are shown over the
            // window.
            TfrmOptions options(window->Job(), {}, window, &m_env->Config());
            options.show();
            QVERIFY(QTest::qWaitForWindowExposed(&options));
            options.findChild<QPushButton*>(QStringLiteral("btnOcr"))->click();
            QTest::qWait(100);
            QVERIFY(Save(&options, name("options-ocr").constData()));
        }
        window->ShowOcrHint();
        QPointer<TfrmBalloon> hint = window->OcrHint();
        QVERIFY(hint);
        QVERIFY(QTest::qWaitForWindowExposed(hint.data()));
        QTest::qWait(100);
        QVERIFY(SaveOver(window, hint, name("ocr-balloon").constData()));
        hint->close();
        // The balloon is placed at window point (120, 200), mapped to screen coordinates.
        QPointer<TfrmBalloon> scanned = TfrmBalloon::ShowBalloon(
            window, LangText(QStringLiteral("sIsScanPDFOCR")), window->mapToGlobal(QPoint(120, 200)), bsScannedHint, {});
        QVERIFY(QTest::qWaitForWindowExposed(scanned.data()));
        QTest::qWait(100);
        QVERIFY(SaveOver(window, scanned, name("scanned-balloon").constData()));
        scanned->close();
        TScanedPDFForm notice(window, QStringLiteral("scanned-office-scanner-ccitt-ocr.pdf"), m_env->Config());
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QTest::qWait(100);
        QVERIFY(SaveOver(window, &notice, name("scanned-notice").constData()));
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
        // Gives the window time to paint the output path before the shot.
        QTest::qWait(200);
        QVERIFY(Save(window.get(), "window-empty.png"));

        const QStringList files = {CorpusFile("links-libreoffice-writer.pdf"),
                                   CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf"),
                                   CorpusFile("small-pages-graph-diagrams.pdf"),
                                   CorpusFile("scanned-office-scanner-ccitt-ocr.pdf"),
                                   CorpusFile("encrypted-user-password-libreoffice.pdf")};
        QCOMPARE(window->AddFiles(files), 5);
        // Rows in sorted order: locked, links, mixed sizes, scanned, the long one.
        constexpr int kMixed = 2, kLong = 4;
        // The page range goes both to the job's file and to its list row, so the row shows "1-2".
        window->Job()->Files()->Item(kMixed)->SetPageScore(QStringLiteral("1-2"));
        window->ListView()->Item(kMixed)->SetPageScore({true, false, QStringLiteral("1-2")});
        window->ListView()->Select(kLong);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnConvert")), Qt::LeftButton);
        // Mid-run: the long third file is on its way. The run goes on a few
        // milliseconds at a time, so that a fast machine cannot pass that
        // moment between two looks.
        const auto midway = [&] {
            const int value = window->ListView()->Item(kLong)->ProgressValue();
            return value >= 20 && value < 90;
        };
        QElapsedTimer clock;
        clock.start();
        while (window->Converting() && !midway() && clock.elapsed() < 120000) {
            window->Driver()->Resume();
            QTest::qWait(2);
            window->Driver()->Pause();
            QTest::qWait(20);
        }
        QVERIFY(window->Converting());
        QVERIFY(midway());
        QTest::qWait(150);
        QVERIFY(Save(window.get(), "window-converting.png"));
        // Lets the run finish, waits up to two minutes, then takes the shot of the finished list.
        window->Driver()->Resume();
        QVERIFY(QTest::qWaitFor([&] { return !window->Converting(); }, 120000));
        QTest::qWait(100);
        QVERIFY(Save(window.get(), "window-done.png"));
        // Answers yes to any message box raised while the window closes.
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
            // Twelve symbolic links, report-00.pdf to report-11.pdf, all pointing at the same
            // corpus file, so the batch is long enough to catch halfway.
            const QString link = m_env->Scratch() + QStringLiteral("batch/report-%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
            QDir().mkpath(QFileInfo(link).absolutePath());
            QFile::link(CorpusFile("links-libreoffice-writer.pdf"), link);
            paths << link;
        }
        bool saved = false;
        QTimer shooter;
        // Polls every 5 ms while AddFiles runs, and saves one shot once a visible progress window
        // reaches 50 percent. grabWindow on screen 0 copies the window's area of the real screen,
        // so the progress window on top of it is included.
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

    // The dialog as it opens over the window (Excel page), and its other
    // pages on their own.
    void optionsDialog() {
        auto window = m_env->NewWindow();
        window->resize(1040, 680);
        window->move(0, 0);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->findChild<QLineEdit*>(QStringLiteral("btnOutputPath"))->setText(m_env->OutDir());
        QCOMPARE(window->AddFiles({CorpusFile("links-libreoffice-writer.pdf"),
                                   CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf")}), 2);
        // Excel chosen in the format combo, as a user would.
        auto* formats = window->findChild<QComboBox*>(QStringLiteral("cbbFormat"));
        const int excel = formats->findText(QStringLiteral("PDF to Excel"));
        QVERIFY(excel >= 0);
        formats->setCurrentIndex(excel);
        // setCurrentIndex does not emit activated, so it is emitted by hand to take the same path
        // as a user's choice.
        emit formats->activated(excel);
        bool saved = false;
        // Queued before the btnSetting click, so it runs inside the dialog's modal loop and closes
        // the dialog with reject at the end.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const bool exposed = QTest::qWaitForWindowExposed(dialog);
            QTest::qWait(200);
            QPixmap shot = window->grab();
            const QPoint at = dialog->geometry().topLeft() - window->geometry().topLeft();
            QPainter painter(&shot);
            // No window manager here: a soft shadow and a border stand in for its frame.
            for (int i = 1; i <= 8; ++i)
                painter.fillRect(QRect(at, dialog->size()).adjusted(-i, -i + 3, i, i + 3), QColor(15, 23, 42, 7));
            painter.drawPixmap(at, dialog->grab());
            painter.setPen(QColor(0xCB, 0xD5, 0xE1));
            // The border is one pixel outside the dialog's area on all four sides.
            painter.drawRect(QRect(at, dialog->size()).adjusted(-1, -1, 0, 0));
            painter.end();
            saved = exposed && shot.save(Artifact("options-dialog.png"));
            for (const char* page : {"btnEpub", "btnImage", "btnHtml", "btnOcr"}) {
                dialog->findChild<QPushButton*>(QLatin1String(page))->click();
                QTest::qWait(50);
                // `page + 3` drops the "btn" prefix, so "btnEpub" gives "options-dialog-epub.png".
                // Save is called before `saved` is checked, so every page is still saved after a
                // failure.
                saved = Save(dialog, (QByteArray("options-dialog-") + (page + 3) + ".png").toLower().constData()) && saved;
            }
            dialog->reject();
        });
        window->findChild<QPushButton*>(QStringLiteral("btnSetting"))->click();
        QVERIFY(saved);
        m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
        window->close();
    }

    void smallWindows() {
        // Enables the password note, which appears once the encrypted file is in the list.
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
        // The note is expected to exist right after the encrypted file was added.
        QPointer<TfrmBalloon> note = window->PasswordNote();
        QVERIFY(note);
        QVERIFY(QTest::qWaitForWindowExposed(note.data()));
        QTest::qWait(150);
        QVERIFY(SaveOver(window.get(), note, "password-balloon.png"));

        bool saved = false;
        // The password dialog is modal, so the handler is set up before UnlockFile opens it.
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
        // Opens the about box through the help menu's action, as the menu would.
        window->findChild<QMenu*>(QStringLiteral("pmHelp"))->findChild<QAction*>(QStringLiteral("miAbout"))->trigger();
        QVERIFY(saved);

        saved = false;
        // Enabled only for this one addition, so the scanned notice appears when the scanned file
        // is added.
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

    // The window in German, Japanese and simplified Chinese, from the
    // shipped language files, with files in the list.
    void translatedWindows() {
        // Any earlier copy is removed first, because QFile::copy does not overwrite an existing
        // file.
        const QString languages = m_env->AppDir() + QStringLiteral("Languages/");
        for (const char* code : {"DEU", "JPN", "CHS"}) {
            const QString file = QLatin1String(code) + QStringLiteral(".dat");
            QFile::remove(languages + file);
            QVERIFY(QFile::copy(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/") + file, languages + file));
        }
        for (const char* code : {"DEU", "JPN", "CHS"}) {
            m_env->Config().SetLanguage(QLatin1String(code), TLanguageMgr::Instance());
            // The display name follows the language's title, for the window captions.
            QApplication::setApplicationDisplayName(m_env->Config().AppTitle);
            auto window = m_env->NewWindow();
            window->resize(1040, 680);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QCOMPARE(window->AddFiles({CorpusFile("links-libreoffice-writer.pdf"),
                                       CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf"),
                                       CorpusFile("encrypted-user-password-libreoffice.pdf")}),
                     3);
            window->findChild<QLineEdit*>(QStringLiteral("btnOutputPath"))->setText(m_env->OutDir());
            QTest::qWait(200);
            QVERIFY(Save(window.get(), qPrintable(QStringLiteral("window-%1.png").arg(QLatin1String(code)))));
            // The recognition shots are taken only for DEU and JPN.
            if (qstrcmp(code, "CHS") != 0) SaveRecognitionWindows(window.get(), code);
            m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
            window->close();
        }
        // Switches back to ENG and its title, so nothing after this test starts in the last
        // language.
        m_env->Config().SetLanguage(QStringLiteral("ENG"), TLanguageMgr::Instance());
        QApplication::setApplicationDisplayName(m_env->Config().AppTitle);
    }
};

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
