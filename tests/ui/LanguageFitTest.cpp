// Every shipped interface language, offscreen: the main window (at its
// smallest size, with files in the list), the options dialog on each of its
// pages, the password dialog, the about box, the password note and the
// error notice (collapsed and open) are made in the language, and every
// visible label, button, check box, radio button, combo box row and menu
// entry must show its whole text in its control's font. Then a running
// window switched through every language shows the same texts as windows
// made in that language.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "FrmError.h"
#include "app/MainWindowFactory.h"
#include "jobs/DokumoProj.h"
#include "lang/LanguageMgr.h"
#include "shell/ProductConfig.h"
#include "ui/AboutBox.h"
#include "ui/Balloon.h"
#include "ui/MainWindowEx.h"
#include "ui/OptionsDialog.h"
#include "ui/PasswordDialog.h"
#include "ui/ScannedNotice.h"
#include "UiTestSupport.h"

namespace {

const char* const kOnePage = "links-libreoffice-writer.pdf";
const char* const kThreePages = "mixed-page-sizes-letter-landscape-envelope.pdf";

// Labels whose text is shortened in the middle on purpose (file names,
// result names, the log folder); everything else must fit whole.
bool MiddleEllipsis(const QWidget* w) {
    const QString name = w->objectName();
    if (name == QLatin1String("ItemFileName") || name == QLatin1String("lblLogDir")) return true;
    return name == QLatin1String("ItemStatus") && qobject_cast<const QLabel*>(w)->text().contains(QChar(0x2026));
}

QString PlainText(const QLabel* label) {
    const QString text = label->text();
    if (label->textFormat() == Qt::PlainText ||
        (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString Describe(const QWidget* w, const QString& text, const QSize& need, const QSize& have) {
    return QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
        .arg(w->objectName(), text)
        .arg(need.width())
        .arg(need.height())
        .arg(have.width())
        .arg(have.height());
}

// Whether `text` in `w`'s font fits `room` (one line unless `flags` wraps).
// A single line must hold its glyphs' height (a face with tall line spacing,
// such as the CJK faces, may overhang its line box without cutting a glyph);
// wrapped text its lines at the font's line spacing.
void CheckText(const QWidget* w, const QString& text, const QRect& room, int flags, QStringList& misfits) {
    const QFontMetrics metrics(w->font());
    QRect need = metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 100000)), flags, text);
    if (!text.contains(u'\n') && need.height() < 2 * metrics.lineSpacing())
        need.setHeight(metrics.tightBoundingRect(text).height());
    if (need.width() > room.width() || need.height() > room.height())
        misfits << Describe(w, text, need.size(), room.size());
}

void CheckLabel(const QLabel* label, QStringList& misfits) {
    const QString text = PlainText(label);
    if (text.isEmpty() || !label->pixmap().isNull() || MiddleEllipsis(label)) return;
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    if (label->indent() > 0) room.adjust(label->indent(), 0, 0, 0);
    CheckText(label, text, room, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), misfits);
}

void CheckButton(const QAbstractButton* button, QStringList& misfits) {
    const QString text = button->text();
    if (text.isEmpty()) return;
    if (auto* tool = qobject_cast<const QToolButton*>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    QRect room = button->style()->subElementRect(element, &option, button);
    if (element == QStyle::SE_PushButtonContents && !button->icon().isNull())
        room.adjust(button->iconSize().width() + 4, 0, 0, 0);
    else if (element != QStyle::SE_PushButtonContents && !button->icon().isNull())
        room.adjust(button->iconSize().width() + 4, 0, 0, 0);
    CheckText(button, text, room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, misfits);
}

// Every row of a combo box must fit its edit field when chosen.
void CheckCombo(const QComboBox* combo, QStringList& misfits) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
        QRect row = room;
        if (!combo->itemIcon(i).isNull()) row.adjust(combo->iconSize().width() + 4, 0, 0, 0);
        CheckText(combo, combo->itemText(i), row, Qt::AlignLeft | Qt::AlignVCenter, misfits);
    }
}

void CheckMenu(QMenu* menu, QStringList& misfits) {
    menu->ensurePolished();
    menu->adjustSize();
    const QFontMetrics metrics(menu->font());
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
        const QRect geometry = menu->actionGeometry(action);
        const int need = metrics.horizontalAdvance(action->text());
        if (need >= geometry.width() || metrics.height() > geometry.height())
            misfits << Describe(menu, action->text(), QSize(need, metrics.height()), geometry.size());
    }
}

// What does not fit in `window` (visible controls only).
QStringList Misfits(QWidget* window) {
    QStringList misfits;
    QApplication::processEvents();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            CheckMenu(menu, misfits);
            continue;
        }
        if (!w->isVisibleTo(window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(label, misfits);
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) CheckButton(button, misfits);
        else if (auto* combo = qobject_cast<QComboBox*>(w)) CheckCombo(combo, misfits);
    }
    return misfits;
}

// The window `o` belongs to; a popup menu belongs to its owner's.
const QWidget* OwnWindow(const QObject* o) {
    for (; o; o = o->parent()) {
        auto* w = qobject_cast<const QWidget*>(o);
        if (w && w->isWindow() && !qobject_cast<const QMenu*>(w)) return w;
    }
    return nullptr;
}

// The texts a window shows, by component and property (not those of the
// windows it owns).
QStringList Texts(QWidget* window) {
    QStringList texts;
    texts << QStringLiteral("title=") + window->windowTitle();
    for (QObject* o : window->findChildren<QObject*>()) {
        if (OwnWindow(o) != window) continue;
        const QString name = o->objectName();
        // Fitted to the row's width, which the window's size decides.
        if (name == QLatin1String("ItemFileName")) continue;
        if (auto* label = qobject_cast<QLabel*>(o)) texts << name + u'=' + label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(o)) texts << name + u'=' + button->text() + u'|' + button->toolTip();
        else if (auto* action = qobject_cast<QAction*>(o)) texts << name + u'=' + action->text();
        else if (auto* combo = qobject_cast<QComboBox*>(o)) {
            for (int i = 0; i < combo->count(); ++i) texts << name + u'[' + QString::number(i) + QStringLiteral("]=") + combo->itemText(i);
        } else if (auto* list = qobject_cast<QListWidget*>(o)) {
            for (int i = 0; i < list->count(); ++i) texts << name + u'[' + QString::number(i) + QStringLiteral("]=") + list->item(i)->text();
        }
    }
    return texts;
}

QStringList ShippedCodes() {
    QStringList codes;
    const QStringList files = QDir(QStringLiteral(DOKUMO_SOURCE_DIR "/languages")).entryList({QStringLiteral("*.dat")});
    for (const QString& file : files) codes << file.chopped(4);
    return codes;
}

}  // namespace

class LanguageFitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TUiTestEnvironment> m_env;

    // Makes `code` the interface language as a start with it would.
    void UseLanguage(const QString& code) {
        TProductConfig& config = m_env->Config();
        config.SetLanguage(code, TLanguageMgr::Instance());
        QVERIFY(TLanguageMgr::Instance().Current());
        QCOMPARE(TLanguageMgr::Instance().Current()->Id(), code);
        QApplication::setApplicationDisplayName(config.AppTitle);
    }

    std::unique_ptr<TfrmMainExEX> ShownMainWindow() {
        std::unique_ptr<TfrmMainExEX> window = m_env->NewWindow();
        window->resize(window->minimumSize());
        window->show();
        window->AddFiles({CorpusFile(kOnePage), CorpusFile(kThreePages)});
        QApplication::processEvents();
        return window;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TUiTestEnvironment>(true);
        // The shipped files, not the test's own German.
        const QString languages = m_env->AppDir() + QStringLiteral("Languages/");
        for (const QString& code : ShippedCodes()) {
            QFile::remove(languages + code + QStringLiteral(".dat"));
            QVERIFY(QFile::copy(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/") + code + QStringLiteral(".dat"),
                                languages + code + QStringLiteral(".dat")));
        }
        QVERIFY(ShippedCodes().size() >= 11);
    }

    void cleanupTestCase() {
        if (m_env) m_env->Config().SetLanguage(QStringLiteral("ENG"), TLanguageMgr::Instance());
    }

    void textsFit_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : ShippedCodes()) QTest::newRow(qPrintable(code)) << code;
    }

    void textsFit() {
        QFETCH(QString, code);
        UseLanguage(code);
        const TLanguageItem* language = TLanguageMgr::Instance().Current();
        // The language's face is installed (only the English file names a
        // face from elsewhere, which fontconfig replaces).
        if (code != QLatin1String("ENG"))
            QVERIFY2(QFontDatabase::hasFamily(language->DefaultFont().Name), qPrintable(language->DefaultFont().Name));

        QStringList misfits;
        const auto check = [&misfits](QWidget* window) {
            for (const QString& misfit : Misfits(window)) misfits << window->objectName() + QStringLiteral(": ") + misfit;
        };

        std::unique_ptr<TfrmMainExEX> window = ShownMainWindow();
        check(window.get());

        {
            TfrmOptions options(window->Job(), {}, window.get());
            options.show();
            for (int page = TfrmOptions::opExcel; page <= TfrmOptions::opOcr; ++page) {
                options.findChild<QStackedWidget*>(QStringLiteral("pcOptions"))->setCurrentIndex(page);
                check(&options);
            }
        }
        {
            TfrmPassword password(window.get(), QString());
            password.show();
            check(&password);
        }
        {
            TfrmAbout1 about(window.get(), m_env->Config().ProductTitle, QString(), QString());
            about.show();
            check(&about);
        }
        {
            TfrmBalloon* note = TfrmBalloon::ShowPasswordNote(window.get(), QPoint(300, 300), QPoint(100, 500), false, {});
            QVERIFY(note);
            check(note);
            note->close();
        }
        // The scanned hint and the scanned notice in both recognition modes,
        // and the OCR hint of the info button.
        for (const char* key : {"sIsScanPDF", "sIsScanPDFOCR"}) {
            TfrmBalloon* hint = TfrmBalloon::ShowBalloon(window.get(), LangText(QLatin1String(key)), QPoint(300, 300),
                                                         bsScannedHint, {});
            check(hint);
            hint->close();
        }
        window->ShowOcrHint();
        QVERIFY(window->OcrHint());
        check(window->OcrHint());
        window->OcrHint()->close();
        for (const char* mode : {"off", "auto"}) {
            m_env->Config().OcrMode = QLatin1String(mode);
            TScanedPDFForm notice(window.get(), QStringLiteral("scanned-page.pdf"), m_env->Config());
            notice.show();
            check(&notice);
        }
        m_env->Config().OcrMode = QStringLiteral("auto");
        {
            TErrorWindowContext context;
            context.ProgramFolder = m_env->AppDir();
            context.LogFolder = m_env->AppDir() + QStringLiteral("Log/");
            TfrmError error(context, language);
            error.show();
            check(&error);
            QTest::mouseClick(error.findChild<QPushButton*>(QStringLiteral("btnDetail")), Qt::LeftButton);
            check(&error);
        }
        window->close();
        for (const QString& misfit : misfits) qWarning().noquote() << code << misfit;
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("%1 texts do not fit (listed above)").arg(misfits.size())));
    }

    // The developer combo switches a running window, and the windows open
    // beside it, to each language: they then show what windows made in that
    // language show.
    void switchingRetranslatesOpenWindows() {
        UseLanguage(QStringLiteral("ENG"));
        std::unique_ptr<TfrmMainExEX> window = ShownMainWindow();
        auto* options = new TfrmOptions(window->Job(), {}, window.get());
        options->setAttribute(Qt::WA_DeleteOnClose);
        options->show();
        auto* about = new TfrmAbout1(window.get(), QString(), QString(), QString());
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
        auto* combo = window->findChild<QComboBox*>(QStringLiteral("ComboBoxLanguages"));
        QVERIFY(combo && combo->isVisibleTo(window.get()));
        const QStringList codes = LanguageComboCodes();
        // Every language and back to English, so that each switch leaves
        // nothing of the language before.
        for (int row : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
            combo->setCurrentIndex(row);
            emit combo->activated(row);
            QCOMPARE(m_env->Config().DefLanguage, codes[row]);

            std::unique_ptr<TfrmMainExEX> fresh = ShownMainWindow();
            const QStringList running = Texts(window.get()), made = Texts(fresh.get());
            for (qsizetype i = 0; i < std::min(running.size(), made.size()); ++i)
                if (running[i] != made[i]) qWarning().noquote() << codes[row] << running[i] << "instead of" << made[i];
            QCOMPARE(running, made);
            fresh->close();

            TfrmOptions freshOptions(window->Job(), {}, window.get());
            QCOMPARE(Texts(options), Texts(&freshOptions));
            TfrmAbout1 freshAbout(window.get(), QString(), QString(), QString());
            QCOMPARE(Texts(about), Texts(&freshAbout));
        }
        options->close();
        about->close();
        window->close();
    }
};

QTEST_MAIN(LanguageFitTest)
#include "LanguageFitTest.moc"
