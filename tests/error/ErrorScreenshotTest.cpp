// The error notice in a real X server, collapsed and with Details open, and
// in French, saved to the build's artifacts folder.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "ErrorProgram.h"
#include "FrmError.h"
#include "lang/LanguageMgr.h"

// Shows the error notice on a real display and saves images of it to the artifacts folder,
// checking on the way that the style sheet and the French texts took effect.
class ErrorScreenshotTest : public QObject {
    Q_OBJECT

private:
    // The folder is created on each call, so a fresh build tree works.
    static QString Artifact(const char* name) {
        QDir().mkpath(QStringLiteral(DOKUMO_ARTIFACTS));
        return QStringLiteral(DOKUMO_ARTIFACTS "/") + QLatin1String(name);
    }

private slots:
    void noticeWithDetails() {
        TLanguageMgr languages;
        languages.Scan(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/*.dat"));
        QVERIFY(languages.Select(QStringLiteral("ENG")));
        // No skin folder is given, so the sheet comes from the notice's own built-in styles.
        qApp->setStyleSheet(ErrorStyleSheet(QString()));

        TErrorWindowContext context;
        context.ProgramFolder = QStringLiteral("/home/alice/Applications/Dokumo/");
        context.LogFolder = context.ProgramFolder + QStringLiteral("Log/");
        TfrmError window(context, languages.Current());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The short wait lets pending layout and painting finish before the grab.
        QTest::qWait(100);
        const QImage collapsed = window.grab().toImage();
        QVERIFY(collapsed.save(Artifact("error-notice.png")));

        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnDetail")), Qt::LeftButton);
        QTest::qWait(100);
        const QImage expanded = window.grab().toImage();
        QVERIFY(expanded.save(Artifact("error-notice-details.png")));

        // The style sheet took: a white detail panel on the light window,
        // a blue Close button.
        const qreal ratio = expanded.devicePixelRatio();
        const auto at = [&](const QWidget* w, QPoint p) {
            // mapTo gives window coordinates in logical pixels; multiplying by the device pixel
            // ratio turns them into pixels of the grabbed image.
            return expanded.pixelColor(((w->mapTo(&window, p)) * ratio));
        };
        const QWidget* panel = window.findChild<QWidget*>(QStringLiteral("pnlDetail"));
        // The sample point is 4 px inside the panel's right edge at half its height, where only
        // panel background should show.
        QCOMPARE(at(panel, QPoint(panel->width() - 4, panel->height() / 2)), QColor(Qt::white));
        QVERIFY(at(&window, QPoint(4, 4)) != QColor(Qt::white));
        const QColor close = at(window.findChild<QWidget*>(QStringLiteral("btnClose")), QPoint(6, 15));
        QVERIFY2(close.blue() > 200 && close.red() < 80, qPrintable(close.name()));
        // The expanded window is the collapsed 178 plus the panel; with ratio 2 and a 100 px panel
        // the image is 556 px high.
        QCOMPARE(expanded.height(), qRound((178 + panel->height()) * ratio));
    }

    // The notice in French, from the shipped file, with Details open.
    void frenchNotice() {
        TLanguageMgr languages;
        languages.Scan(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/*.dat"));
        // FRA is read from the shipped language files, not from the small test files used by the
        // window test.
        QVERIFY(languages.Select(QStringLiteral("FRA")));
        qApp->setStyleSheet(ErrorStyleSheet(QString()));

        TErrorWindowContext context;
        context.ProgramFolder = QStringLiteral("/home/alice/Applications/Dokumo/");
        context.LogFolder = context.ProgramFolder + QStringLiteral("Log/");
        TfrmError window(context, languages.Current());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnDetail")), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(window.windowTitle(), QStringLiteral("Erreur"));
        QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("btnClose"))->text(), QStringLiteral("Fermer"));
        QVERIFY(window.grab().toImage().save(Artifact("error-notice-FRA.png")));
    }
};

// QTEST_MAIN creates a full QApplication, which widgets and qApp need.
QTEST_MAIN(ErrorScreenshotTest)
#include "ErrorScreenshotTest.moc"
