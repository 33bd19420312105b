// The small windows around the list, in the real main window with the real
// engine on corpus PDFs, offscreen: unlocking a locked file through the
// password dialog, the scanned-PDF notice, the balloons and the about box.
// Modal windows are answered by steps run as each one shows.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <functional>

#include "app/MainWindowFactory.h"
#include "jobs/DokumoProj.h"
#include "lang/LanguageMgr.h"
#include "shell/AppInfo.h"
#include "shell/Customization.h"
#include "shell/IniFile.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/AboutBox.h"
#include "ui/Balloon.h"
#include "ui/PasswordDialog.h"
#include "ui/ScannedNotice.h"
#include "UiTestSupport.h"

namespace {

const char* const kLocked = "encrypted-user-password-libreoffice.pdf";
const char* const kLockedPassword = "openpassword";
const char* const kOnePage = "links-libreoffice-writer.pdf";
const char* const kScanned = "scanned-office-scanner-ccitt-ocr.pdf";
const char* const kScanned2 = "scanned-rasterized-manual-150dpi-gray.pdf";
const char* const kScanned3 = "scanned-russian-form.pdf";

// Answers modal windows one by one: each visible modal window takes the
// next step. A modal window with no step left is rejected and counted, so a
// window the test did not expect cannot hang it.
class TModalSteps : public QObject {
public:
    using TStep = std::function<void(QDialog*)>;
    TModalSteps() {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    void Add(TStep step) { m_steps.push_back(std::move(step)); }
    int Unexpected = 0;
    int Shown = 0;
    bool Done() const { return m_steps.empty(); }

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        ++Shown;
        if (m_steps.empty()) {
            ++Unexpected;
            dialog->reject();
            return;
        }
        TStep step = std::move(m_steps.front());
        m_steps.pop_front();
        step(dialog);
    }
    QTimer m_timer;
    std::deque<TStep> m_steps;
};

void TypePassword(QDialog* dialog, const QString& text) {
    auto* password = qobject_cast<TfrmPassword*>(dialog);
    QVERIFY(password);
    QTest::keyClicks(password->PasswordEdit(), text);
    QTest::mouseClick(password->OkButton(), Qt::LeftButton);
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TUiTestEnvironment> m_env;
    std::unique_ptr<TfrmMainExEX> m_window;

    TFSFileListView* List() { return m_window->ListView(); }
    TDokumoProj* Job() { return m_window->Job(); }
    // The row of a corpus file (a batch sorts its paths).
    int RowOf(const char* name) {
        for (int i = 0; i < Job()->Files()->Count(); ++i)
            if (Job()->Files()->Item(i)->Source() == CorpusFile(name)) return i;
        qFatal("%s is not in the list", name);
    }
    template <typename T>
    T* Child(const char* name) {
        T* child = m_window->findChild<T*>(QLatin1String(name));
        if (!child) qFatal("no component %s", name);
        return child;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TUiTestEnvironment>(false);
    }

    void init() {
        m_env->Reset();
        m_env->Config().ShowScanForm = false;
        TfrmBalloon::SetPasswordNoteEnabled(true);
        m_window = m_env->NewWindow();
        m_window->resize(1000, 660);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->findChild<QLineEdit*>(QStringLiteral("btnOutputPath"))->setText(m_env->OutDir());
        m_window->findChild<QRadioButton*>(QStringLiteral("rdCustom"))->click();
    }

    void cleanup() {
        if (m_window) {
            m_env->Answer = [](const TMessageBoxCall&) { return static_cast<int>(mrYes); };
            m_window->close();
            m_window.reset();
        }
        // The add-files progress window is a top-level of its own that closes
        // itself a moment after its batch.
        QTRY_VERIFY(![] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("frmAddFileProgress")) return true;
            return false;
        }());
    }

    // A wrong password three times: three boxes, then Cancel leaves the file
    // locked. The right one opens it; the file then converts like any other
    // and its password is found in no file of the program.
    void unlockLockedFile() {
        QCOMPARE(m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kLocked)}), 2);
        const int locked = RowOf(kLocked);
        TFileListItem* row = List()->Item(locked);
        TFileInfo* file = Job()->Files()->Item(locked);
        QCOMPARE(row->IconSkin(), QStringLiteral("btnPDFIconLocked"));

        TModalSteps steps;
        bool editCleared = false;
        for (int i = 0; i < 3; ++i) steps.Add([](QDialog* d) { TypePassword(d, QStringLiteral("wrong")); });
        steps.Add([&editCleared](QDialog* d) {
            auto* dialog = qobject_cast<TfrmPassword*>(d);
            QTest::keyClicks(dialog->PasswordEdit(), QStringLiteral("typed"));
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
            editCleared = dialog->PasswordEdit()->text().isEmpty();
        });
        QTest::mouseClick(row->View()->IconButton(), Qt::LeftButton);  // a locked icon unlocks
        QVERIFY(steps.Done());
        QCOMPARE(steps.Unexpected, 0);
        QVERIFY(editCleared);
        QCOMPARE(m_env->Boxes.size(), 3);
        for (const TMessageBoxCall& box : m_env->Boxes)
            QCOMPARE(box.Text, QStringLiteral("The password is not correct.\nPlease enter the password again."));
        QVERIFY(!file->CanOpen());
        QVERIFY(file->UserPassword().isEmpty());
        QCOMPARE(row->IconSkin(), QStringLiteral("btnPDFIconLocked"));
        QCOMPARE(row->PageText(), QStringLiteral("Unknown"));
        QCOMPARE(row->PageScore().Text, QStringLiteral("Unknown"));
        QVERIFY(!row->PageScore().Editable);

        // Through the context menu's "Unlock" this time.
        m_env->Reset();
        steps.Add([](QDialog* d) { TypePassword(d, QString::fromLatin1(kLockedPassword)); });
        List()->Select(locked);
        auto* unlock = Child<QMenu>("pmFileList")->findChild<QAction*>(QStringLiteral("miUnlock"));
        emit List()->ContextMenuAt(QPoint(10, 10));
        QVERIFY(unlock->isVisible() && unlock->isEnabled());
        Child<QMenu>("pmFileList")->hide();
        unlock->trigger();
        QVERIFY(steps.Done());
        QVERIFY(m_env->Boxes.isEmpty());
        QVERIFY(file->CanOpen());
        QCOMPARE(row->IconSkin(), QStringLiteral("btnPDFIconUnLocked"));
        QCOMPARE(row->PageText(), QStringLiteral("1"));
        QCOMPARE(row->PageScore().Text, QStringLiteral("All"));
        QVERIFY(row->PageScore().Editable);
        QCOMPARE(file->PageScore(), QStringLiteral("All"));
        QCOMPARE(file->PageList(), QStringList({QStringLiteral("1")}));

        QTest::mouseClick(Child<QPushButton>("btnConvert"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !m_window->Converting(); }, 120000));
        QVERIFY(QFileInfo(file->OutFile()).isFile());
        QVERIFY(row->Status().Text != QStringLiteral("Skipped"));

        const QString job = m_env->Scratch() + QStringLiteral("unlocked.proj");
        Job()->SaveToFile(job);
        m_env->Config().Save();
        const QString password = QString::fromLatin1(kLockedPassword);
        QVERIFY(!ReadAll(job).isEmpty());
        QVERIFY(!ReadAll(job).contains(password));
        QVERIFY(!ReadAll(m_env->Config().FileName()).contains(password));
        const QString log = ReadAll(RunLog::LogFilePath(m_env->AppDir()));
        QVERIFY(!log.isEmpty());
        QVERIFY(!log.contains(password));
    }

    // The dialog's keys: Enter does nothing while the edit is empty, Esc
    // cancels, F1 opens the help page; the edit shows one "*" a character.
    void passwordDialogKeys() {
        const QString help = QStringLiteral("https://help.example.org/dokumo");
        TfrmPassword dialog(m_window.get(), help);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(TfrmPassword::kWidth, TfrmPassword::kHeight));
        QCOMPARE(dialog.windowTitle(), m_env->Config().AppTitle);
        QVERIFY((dialog.frameGeometry().center() - m_window->frameGeometry().center()).manhattanLength() < 40);
        QLineEdit* edit = dialog.PasswordEdit();
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(!dialog.OkButton()->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);

        QTest::keyClicks(edit, QStringLiteral("s3cr"));
        QVERIFY(dialog.OkButton()->isEnabled());
        QCOMPARE(edit->displayText(), QStringLiteral("****"));
        QTest::keyClick(edit, Qt::Key_F1);
        QCOMPARE(m_env->Opened, QList<QUrl>({QUrl(help)}));
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
        QVERIFY(dialog.TakePassword().isEmpty());
        QVERIFY(edit->text().isEmpty());

        dialog.show();
        QTest::keyClicks(edit, QStringLiteral("s3cr"));
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!edit->isUndoAvailable());
        QCOMPARE(dialog.TakePassword(), QStringLiteral("s3cr"));
        QVERIFY(dialog.TakePassword().isEmpty());
    }

    // Scanned files get their icon and one notice each; its box switches
    // the notice off in Config.ini at once, so the next batch shows none.
    // The note tells what the conversion makes of the pictures: their text
    // while recognition is on (the first batch), the pictures when it is off.
    void scannedNotices() {
        m_env->Config().ShowScanForm = true;
        const auto restore = qScopeGuard([this] { m_env->Config().OcrMode = QStringLiteral("auto"); });
        m_env->Config().OcrMode = QStringLiteral("auto");
        TModalSteps steps;
        QStringList shownNames, notes;
        bool continuePlaced = false;
        steps.Add([&](QDialog* d) {
            auto* notice = qobject_cast<TScanedPDFForm*>(d);
            QVERIFY(notice);
            shownNames << notice->FileNameLabel()->text();
            notes << notice->NoteLabel()->text();
            QCOMPARE(notice->windowTitle(), m_env->Config().AppTitle);
            QPushButton* button = notice->ContinueButton();
            const int caption = button->fontMetrics().horizontalAdvance(button->text());
            continuePlaced = button->text() == QStringLiteral("Continue") && button->width() == caption + 40 &&
                             button->x() == notice->width() - 60 - caption;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        steps.Add([&](QDialog* d) {
            auto* notice = qobject_cast<TScanedPDFForm*>(d);
            QVERIFY(notice);
            shownNames << notice->FileNameLabel()->text();
            notes << notice->NoteLabel()->text();
            QCOMPARE(notice->DontRemindBox()->text(), QStringLiteral("Don't remind me again"));
            notice->DontRemindBox()->click();
            QTest::mouseClick(notice->ContinueButton(), Qt::LeftButton);
        });
        QCOMPARE(m_window->AddFiles({CorpusFile(kScanned), CorpusFile(kOnePage), CorpusFile(kScanned2)}), 3);
        QVERIFY(steps.Done());
        QCOMPARE(steps.Unexpected, 0);
        QVERIFY(continuePlaced);
        QCOMPARE(shownNames, QStringList({QStringLiteral("\"scanned…-ocr.pdf\" is a scanned PDF."),
                                          QStringLiteral("\"scanned…gray.pdf\" is a scanned PDF.")}));
        const QString recognised = QStringLiteral(
            "Its pages are pictures. Their text will be recognized (OCR), so the converted document can be edited.");
        QCOMPARE(notes, QStringList({recognised, recognised}));
        {
            m_env->Config().OcrMode = QStringLiteral("off");
            TScanedPDFForm off(m_window.get(), QStringLiteral("a.pdf"), m_env->Config());
            QCOMPARE(off.NoteLabel()->text(), QStringLiteral("Its pages are pictures. The converted document will "
                                                             "contain the pictures, not editable text."));
        }
        QCOMPARE(List()->Item(RowOf(kScanned))->IconSkin(), QStringLiteral("btnPDFIconScan"));
        QCOMPARE(List()->Item(RowOf(kOnePage))->IconSkin(), QStringLiteral("btnPDFIcon"));
        QCOMPARE(List()->Item(RowOf(kScanned2))->IconSkin(), QStringLiteral("btnPDFIconScan"));
        QVERIFY(!m_env->Config().ShowScanForm);
        TIniFile saved(m_env->Config().FileName());
        QCOMPARE(saved.ReadBool(QStringLiteral("OTHER"), QStringLiteral("ShowScanForm"), true), false);

        QCOMPARE(m_window->AddFiles({CorpusFile(kScanned3)}), 1);
        QCOMPARE(List()->Item(RowOf(kScanned3))->IconSkin(), QStringLiteral("btnPDFIconScan"));
        QTest::qWait(50);
        QCOMPARE(steps.Shown, 2);
    }

    void shortScannedName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("18 characters stay") << "abcdefghijklmn.pdf" << "abcdefghijklmn.pdf";
        QTest::newRow("19 are cut") << "abcdefghijklmno.pdf" << "abcdefg…lmno.pdf";
        QTest::newRow("short") << "a.pdf" << "a.pdf";
    }
    void shortScannedName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ShortScannedName(name), shown);
    }

    // Each style's size and anchor; the balloon is placed so the anchor
    // lies on the point, and its tail is drawn on the side of the anchor.
    void balloonGeometry_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("firstRows");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<bool>("tailOnTop");
        QTest::addColumn<QString>("shown");  // close button, check box, link
        QTest::newRow("password note") << 0 << false << QSize(240, 110) << QPoint(16, 100) << false << "CK";
        QTest::newRow("password note, first rows") << 0 << true << QSize(240, 130) << QPoint(16, 0) << true << "CK";
        QTest::newRow("OCR hint") << 3 << false << QSize(360, 110) << QPoint(16, 100) << false << "L";
        QTest::newRow("scanned hint") << 4 << false << QSize(160, 60) << QPoint(10, 50) << false << "";
        QTest::newRow("note") << 5 << false << QSize(240, 110) << QPoint(16, 100) << false << "C";
        QTest::newRow("other") << 7 << false << QSize(240, 110) << QPoint(16, 100) << false << "CK";
    }
    void balloonGeometry() {
        QFETCH(int, style);
        QFETCH(bool, firstRows);
        QFETCH(QSize, window);
        QFETCH(QPoint, anchor);
        QFETCH(bool, tailOnTop);
        QFETCH(QString, shown);
        const TBalloonLayout layout = BalloonLayout(style, firstRows);
        QCOMPARE(layout.Window, window);
        QCOMPARE(layout.Anchor, anchor);
        QCOMPARE(layout.TailOnTop(), tailOnTop);
        const QRectF outline = BalloonOutline(layout.Body, layout.Anchor).boundingRect();
        QCOMPARE(outline.top(), qreal(tailOnTop ? anchor.y() : layout.Body.top()));
        QCOMPARE(outline.bottom(), qreal(tailOnTop ? layout.Body.top() + layout.Body.height() : anchor.y()));
        // Everything inside the window; the text clear of the close button.
        for (const QRect& r : {layout.Body, layout.Label, layout.Check, layout.Link})
            QVERIFY(r.isNull() || QRect(QPoint(), window).contains(r));
        if (layout.CloseShown) QVERIFY(!layout.Label.intersects(layout.Close));

        if (firstRows) return;  // the window's own layout for the note is the caller's geometry
        const QPoint point(300, 300);
        QPointer<TfrmBalloon> balloon = TfrmBalloon::ShowBalloon(m_window.get(), QStringLiteral("Some words"), point,
                                                                style, {417, QString()});
        QVERIFY(QTest::qWaitForWindowExposed(balloon.data()));
        QCOMPARE(balloon->pos() + anchor, point);
        QCOMPARE(balloon->size(), window);
        QCOMPARE(balloon->CloseButton()->isVisible(), shown.contains(u'C'));
        QCOMPARE(balloon->DontShowBox()->isVisible(), shown.contains(u'K'));
        QCOMPARE(balloon->MoreLink()->isVisible(), shown.contains(u'L'));
        // Painted inside the outline only, with the product's colours.
        const QImage image = balloon->grab().toImage();
        const TBalloonColors colors = BalloonColors(417);
        const QColor middle = image.pixelColor(4, layout.Body.center().y());
        QVERIFY(middle.alpha() == 255);
        QVERIFY(middle.blue() >= std::min(colors.Top.blue(), colors.Bottom.blue()) - 2);
        QCOMPARE(image.pixelColor(window.width() - 3, 2).alpha(), 0);
        QCOMPARE(image.pixelColor(anchor.x() + 10, anchor.y() - 1).alpha(), 0);  // beside the tail's tip
        balloon->close();
        QTRY_VERIFY(balloon.isNull());
    }

    // A text taller than the style's room grows the body and the window;
    // the tail below stays at the body's bottom, the link above it.
    void grownBalloon() {
        const TBalloonLayout hint = GrownBalloonLayout(BalloonLayout(bsScannedHint), 6);
        QCOMPARE(hint.Body, QRect(0, 0, 150, 46));
        QCOMPARE(hint.Anchor, QPoint(10, 56));
        QCOMPARE(hint.Window, QSize(160, 66));
        QCOMPARE(hint.Label.height(), 36);
        const TBalloonLayout ocr = BalloonLayout(bsOcrHint), grown = GrownBalloonLayout(ocr, 14);
        QCOMPARE(grown.Link, ocr.Link.translated(0, 14));
        QCOMPARE(grown.Body.bottom() - grown.Link.bottom(), ocr.Body.bottom() - ocr.Link.bottom());
        // Japanese in the scanned hint needs two lines of its taller face.
        QPointer<TfrmBalloon> balloon = TfrmBalloon::ShowBalloon(
            m_window.get(), QStringLiteral("スキャンされた PDF です。文字を認識します。"), QPoint(300, 300), bsScannedHint, {});
        const QFontMetrics metrics(balloon->TextLabel()->font());
        const QRect need = metrics.boundingRect(QRect(0, 0, balloon->TextLabel()->width(), 1000),
                                                Qt::AlignLeft | Qt::TextWordWrap, balloon->TextLabel()->text());
        QVERIFY(need.height() <= balloon->TextLabel()->height());
        QCOMPARE(balloon->pos() + balloon->Layout().Anchor, QPoint(300, 300));
        balloon->close();
    }

    void balloonColors_data() {
        QTest::addColumn<int>("product");
        QTest::addColumn<QColor>("pen");
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("bottom");
        QTest::newRow("417") << 417 << QColor(76, 114, 131) << QColor(209, 230, 252) << QColor(168, 213, 240);
        QTest::newRow("418 solid") << 418 << QColor(73, 238, 252) << QColor(86, 155, 202) << QColor(86, 155, 202);
        QTest::newRow("534") << 534 << QColor(153, 102, 51) << QColor(243, 253, 255) << QColor(250, 244, 192);
        QTest::newRow("unknown") << 1 << QColor(160, 164, 168) << QColor(Qt::white) << QColor(Qt::white);
    }
    void balloonColors() {
        QFETCH(int, product);
        QFETCH(QColor, pen);
        QFETCH(QColor, top);
        QFETCH(QColor, bottom);
        const TBalloonColors colors = BalloonColors(product);
        QCOMPARE(colors.Pen, pen);
        QCOMPARE(colors.Top, top);
        QCOMPARE(colors.Bottom, bottom);
        QCOMPARE(colors.Text, product == 418 ? QColor(Qt::white) : QColor(0x1F, 0x29, 0x37));
    }

    // The password note: anchored on the point while there is room above
    // the list's bottom, else lifted to 23 px above it.
    void passwordNotePlacement_data() {
        QTest::addColumn<QPoint>("icon");
        QTest::addColumn<bool>("firstRows");
        QTest::addColumn<QRect>("geometry");
        // The list's bottom edge lies at y 600.
        QTest::newRow("room, lower rows") << QPoint(200, 400) << false << QRect(184, 300, 240, 120);
        QTest::newRow("room, first rows") << QPoint(200, 400) << true << QRect(184, 400, 240, 140);
        QTest::newRow("at the list's bottom") << QPoint(200, 590) << false << QRect(184, 467, 240, 110);
    }
    void passwordNotePlacement() {
        QFETCH(QPoint, icon);
        QFETCH(bool, firstRows);
        QFETCH(QRect, geometry);
        QCOMPARE(PasswordNoteGeometry(icon, QPoint(100, 600), firstRows), geometry);
    }

    // After a batch the note points at the last added locked file's icon;
    // it closes and frees itself when it loses the focus; its box turns the
    // note off for the rest of the run.
    void passwordNoteAfterBatch() {
        QCOMPARE(m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kLocked)}), 2);
        QPointer<TfrmBalloon> note = m_window->PasswordNote();
        QVERIFY(note);
        QCOMPARE(note->Style(), 0);
        QVERIFY(note->Layout().TailOnTop());  // a row among the first five
        const int locked = RowOf(kLocked);
        QWidget* icon = List()->Item(locked)->View()->IconButton();
        QCOMPARE(note->pos() + note->Layout().Anchor, icon->mapToGlobal(QPoint(icon->width() / 2, icon->height())));
        QCOMPARE(note->TextLabel()->text(),
                 QStringLiteral("This file is password protected. \nYou need enter the password to unlock it."));
        QTRY_VERIFY(note->isActiveWindow());

        m_window->activateWindow();
        QTRY_VERIFY(note.isNull());

        m_window->ShowPasswordNote(locked);
        note = m_window->PasswordNote();
        QVERIFY(note);
        note->DontShowBox()->click();
        QVERIFY(!TfrmBalloon::PasswordNoteEnabled());
        note->CloseButton()->click();
        QTRY_VERIFY(note.isNull());
        QCOMPARE(m_window->AddFiles({CorpusFile("encrypted-user-password-aes256.pdf")}), 1);
        QVERIFY(!m_window->PasswordNote());
    }

    // Hovering a scanned file's icon: the scanned hint, its tail 9 px left
    // of the icon's right edge and 18 px above its bottom; leaving closes it.
    // It says what the conversion makes of the pictures: their text while
    // recognition is on, the pictures when it is off.
    void scannedHintOnHover_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("auto") << "auto" << "Scanned PDF: its text will be recognized.";
        QTest::newRow("on") << "on" << "Scanned PDF: its text will be recognized.";
        QTest::newRow("off") << "off" << "This is a scanned PDF.";
    }
    void scannedHintOnHover() {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        const auto restore = qScopeGuard([this] { m_env->Config().OcrMode = QStringLiteral("auto"); });
        m_env->Config().OcrMode = mode;
        QCOMPARE(m_window->AddFiles({CorpusFile(kOnePage), CorpusFile(kScanned)}), 2);
        const int scanned = RowOf(kScanned), plain = RowOf(kOnePage);
        TFileListItem* row = List()->Item(scanned);
        emit List()->ItemIconMouseEnter(List()->Item(plain), plain);
        QVERIFY(!m_window->ScannedHint());
        emit List()->ItemIconMouseEnter(row, scanned);
        QPointer<TfrmBalloon> hint = m_window->ScannedHint();
        QVERIFY(hint);
        QCOMPARE(hint->Style(), 4);
        QCOMPARE(hint->TextLabel()->text(), text);
        QWidget* icon = row->View()->IconButton();
        QCOMPARE(hint->pos() + hint->Layout().Anchor, icon->mapToGlobal(QPoint(icon->width() - 9, icon->height() - 18)));
        emit List()->ItemIconMouseLeave(row, scanned);
        QTRY_VERIFY(hint.isNull());
    }

    // The info button beside the OCR box: the OCR hint above it, its tail
    // on the button's top, with the link to the customization's OCR page.
    void ocrInfoButtonShowsHint() {
        m_window->Context().Customization->C3 = QStringLiteral("https://example.org/ocr");
        const auto restore = qScopeGuard([this] { m_window->Context().Customization->C3.clear(); });
        auto* info = Child<QToolButton>("btnOCRInfo");
        QVERIFY(info->isVisible());
        QTest::mouseClick(info, Qt::LeftButton);
        QPointer<TfrmBalloon> hint = m_window->OcrHint();
        QVERIFY(hint);
        QCOMPARE(hint->Style(), int(bsOcrHint));
        QVERIFY(hint->TextLabel()->text().startsWith(QStringLiteral("Text recognition (OCR) reads the text")));
        QVERIFY(hint->MoreLink()->isVisible());
        QCOMPARE(hint->pos() + hint->Layout().Anchor, info->mapToGlobal(QPoint(info->width() / 2, 0)));
        emit hint->MoreLink()->linkActivated(QStringLiteral("more"));
        QCOMPARE(m_env->Opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/ocr"))}));
        // A second click shows one hint, not two.
        QTest::mouseClick(info, Qt::LeftButton);
        QTRY_VERIFY(hint.isNull());
        QVERIFY(m_window->OcrHint());
        m_window->OcrHint()->close();
    }

    // The OCR hint's link opens the customization's OCR page.
    void ocrLinkOpensPage() {
        const QString page = QStringLiteral("https://example.org/ocr");
        QPointer<TfrmBalloon> balloon =
            TfrmBalloon::ShowBalloon(m_window.get(), QStringLiteral("OCR"), QPoint(200, 200), bsOcrHint, {417, page});
        QCOMPARE(balloon->MoreLink()->text(), QStringLiteral("<a href=\"more\">Tell me more about OCR</a>"));
        emit balloon->MoreLink()->linkActivated(QStringLiteral("more"));
        QCOMPARE(m_env->Opened, QList<QUrl>({QUrl(page)}));
        balloon->close();
    }

    // The about box from the help menu: its version text, its links, and a
    // click on its notice closes it.
    void aboutBox() {
        TCustomization* custom = m_window->Context().Customization;
        custom->HomePage = QStringLiteral("https://example.org/home");
        custom->ProductPage = QStringLiteral("https://example.org/product");
        TModalSteps steps;
        bool closedByClick = false;
        steps.Add([&](QDialog* d) {
            auto* about = qobject_cast<TfrmAbout1*>(d);
            QVERIFY(about);
            QCOMPARE(about->size(), QSize(TfrmAbout1::kWidth, TfrmAbout1::kHeight));
            QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(about->windowTitle(), m_env->Config().AppTitle);
            QVERIFY((about->frameGeometry().center() - m_window->frameGeometry().center()).manhattanLength() < 40);
            QCOMPARE(about->VersionLabel()->text(), QStringLiteral("Version  ") + AppFileVersion());
            QVERIFY(about->ProductLink()->text().contains(QStringLiteral("Product overview")));
            emit about->HomepageLink()->linkActivated(QStringLiteral("open"));
            emit about->ProductLink()->linkActivated(QStringLiteral("open"));
            QVERIFY(about->isVisible());
            QTest::mouseClick(about->NoticeLabel(), Qt::LeftButton);
            closedByClick = !about->isVisible();
        });
        auto* menu = Child<QMenu>("pmHelp");
        menu->findChild<QAction*>(QStringLiteral("miAbout"))->trigger();
        QVERIFY(steps.Done());
        QVERIFY(closedByClick);
        QCOMPARE(m_env->Opened, QList<QUrl>({QUrl(custom->HomePage), QUrl(custom->ProductPage)}));
        custom->HomePage.clear();
        custom->ProductPage.clear();
    }

    // The windows take their texts from the language's window elements; the
    // version and link texts are built on the translated captions.
    void translatedWindows() {
        QVERIFY(TLanguageMgr::Instance().Select(QStringLiteral("DEU")));
        {
            TfrmPassword password(m_window.get(), QString());
            QCOMPARE(password.findChild<QLabel*>(QStringLiteral("lblPrompt"))->text(),
                     QStringLiteral("Bitte geben Sie das Kennwort der PDF-Datei ein."));
            QCOMPARE(password.CancelButton()->text(), QStringLiteral("Abbrechen"));
            TfrmAbout1 about(m_window.get(), QString(), QString(), QString());
            QCOMPARE(about.VersionLabel()->text(), QStringLiteral("Ausgabe  ") + AppFileVersion());
            QCOMPARE(about.HomepageLink()->text(), QStringLiteral("<a href=\"open\">Unsere Startseite</a>"));
        }
        QVERIFY(TLanguageMgr::Instance().Select(QStringLiteral("ENG")));
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
