// Window translation from a language file: the property table, the two
// window element shapes, sub-objects, and the two language messages.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "lang/FormTranslator.h"
#include "lang/LanguageItem.h"

namespace {

// A small window with the kinds of components the translation meets.
class TTestForm : public QWidget {
public:
    // Gives the window and each component the object names that the language file's elements use;
    // the inner label is reachable only through the scroll area's content widget, which tests
    // sub-object lookup.
    TTestForm() {
        setObjectName(QStringLiteral("frmTest"));
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Go"), this);
        button->setObjectName(QStringLiteral("btnGo"));
        label = new QLabel(QStringLiteral("Label"), this);
        label->setObjectName(QStringLiteral("lblNote"));
        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("lstItems"));
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("sbArea"));
        // Created without a parent; setWidget below hands it to the scroll area, which then owns
        // it and the inner label.
        auto* inner = new QWidget;
        inner->setObjectName(QStringLiteral("pnlInner"));
        innerLabel = new QLabel(QStringLiteral("Inner"), inner);
        innerLabel->setObjectName(QStringLiteral("lblInner"));
        area->setWidget(inner);
        for (QWidget* w : std::initializer_list<QWidget*>{button, label, list, area}) layout->addWidget(w);
    }
    QPushButton* button;
    QLabel* label;
    QListWidget* list;
    QScrollArea* area;
    QLabel* innerLabel;
};

// Answers the container question for one object and counts the broadcast.
class TContainerFilter : public QObject {
public:
    // The one object whose translate question is answered as handled; left null, no object is
    // claimed.
    QObject* handled = nullptr;
    int changed = 0;
    // Every translate question is swallowed (returns true) whether claimed or not, while
    // language-changed messages are only counted and passed on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TLanguageTranslateEvent::EventType()) {
            auto* e = static_cast<TLanguageTranslateEvent*>(event);
            if (e->Target() == handled) e->SetHandled();
            return true;
        }
        if (event->type() == TLanguageChangedEvent::EventType()) ++changed;
        return false;
    }
};

}  // namespace

class FormTranslatorTest : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object ends; every Language call rewrites the same
    // lang.dat inside it.
    QTemporaryDir m_dir;

    // Wraps the given Forms markup in a language resource with an empty Strings section and loads
    // it; qFatal stops the whole run because no test can proceed without a loaded language.
    std::unique_ptr<TLanguageItem> Language(const QString& forms) {
        const QString path = m_dir.path() + QStringLiteral("/lang.dat");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QStringLiteral("<LanguageResource Id=\"TST\" name=\"Test\" LangID=\"1031\"><Strings/>"
                                  "<Forms>%1</Forms></LanguageResource>")
                       .arg(forms)
                       .toUtf8());
        file.close();
        auto item = std::make_unique<TLanguageItem>(path);
        if (!item->Load()) qFatal("test language file not loaded");
        return item;
    }

private slots:
    // Checks that text, numeric and colour values reach the components, a font sub-element sets
    // bold, italic and size, a non-number Width becomes 0, Visible is ignored, and the element
    // lblMissing, which matches no component, does not make the translation fail.
    void properties() {
        TTestForm form;
        form.resize(300, 400);
        auto item = Language(QStringLiteral(
            "<frmTest Caption=\"Test window\" Width=\"abc\">"
            "  <btnGo Caption=\"Los\" Hint=\"Starten\" Visible=\"False\" Width=\"120\"/>"
            "  <lblNote Caption=\"Hinweis\" Color=\"clRed\">"
            "    <Font Style=\"bold italic\" Size=\"13\"/>"
            "  </lblNote>"
            "  <lstItems><Items.Strings>eins\nzwei\ndrei</Items.Strings></lstItems>"
            "  <lblMissing Caption=\"nowhere\"/>"
            "</frmTest>"));
        QVERIFY(TranslateForm(&form, item.get()));
        QCOMPARE(form.windowTitle(), QStringLiteral("Test window"));
        QCOMPARE(form.width(), 0);  // not a number, not a colour: 0
        QCOMPARE(form.button->text(), QStringLiteral("Los"));
        QCOMPARE(form.button->toolTip(), QStringLiteral("Starten"));
        QVERIFY(!form.button->isHidden());  // booleans are not set
        QCOMPARE(form.button->width(), 120);
        QCOMPARE(form.label->text(), QStringLiteral("Hinweis"));
        QCOMPARE(form.label->palette().color(form.label->backgroundRole()), QColor(Qt::red));
        QVERIFY(form.label->font().bold());
        QVERIFY(form.label->font().italic());
        QCOMPARE(form.label->font().pointSize(), 13);
        // The Items.Strings text is split at its newlines, so the list's two items are replaced by
        // three.
        QCOMPARE(form.list->count(), 3);
        QCOMPARE(form.list->item(2)->text(), QStringLiteral("drei"));
    }

    // The class-and-name shape finds a window whose name differs from its
    // class, and matches children by their name attribute.
    void classShape() {
        // The first QWidget element is named "other" and must be skipped; if it were applied, the
        // button would read "wrong".
        TTestForm form;
        auto item = Language(QStringLiteral(
            "<QWidget name=\"other\"><x name=\"btnGo\" Caption=\"wrong\"/></QWidget>"
            "<QWidget name=\"frmTest\"><anything name=\"btnGo\" Caption=\"Right\"/></QWidget>"));
        QVERIFY(TranslateForm(&form, item.get()));
        QCOMPARE(form.button->text(), QStringLiteral("Right"));
    }

    // A scroll area that sets an object's texts itself keeps them; every
    // widget hears of the new language.
    void languageMessages() {
        TTestForm form;
        TContainerFilter filter;
        // Only the inner label is claimed by the scroll area, so lblNote still takes its Caption
        // from the file.
        filter.handled = form.innerLabel;
        // Installed on both the scroll area and the window, so one language-changed message
        // reaching each gives the count of 2 checked below.
        form.area->installEventFilter(&filter);
        form.installEventFilter(&filter);
        auto item = Language(QStringLiteral(
            "<frmTest><lblInner Caption=\"from the file\"/><lblNote Caption=\"set\"/></frmTest>"));
        QVERIFY(TranslateForm(&form, item.get()));
        QCOMPARE(form.innerLabel->text(), QStringLiteral("Inner"));
        QCOMPARE(form.label->text(), QStringLiteral("set"));
        QCOMPARE(filter.changed, 2);  // the window and the scroll area
    }

    // The same Caption maps to windowTitle for a parentless label and to text for one with a
    // parent, so the mapping depends on whether the component is a window.
    void propertyTable() {
        QWidget parent;
        QLabel window;
        // Owned by parent, which deletes it at the end of the test.
        auto* label = new QLabel(&parent);
        QPushButton button;
        QComboBox combo;
        QCOMPARE(QtPropertyOf(&window, QStringLiteral("Caption")), QStringLiteral("windowTitle"));
        QCOMPARE(QtPropertyOf(label, QStringLiteral("Caption")), QStringLiteral("text"));
        QCOMPARE(QtPropertyOf(&button, QStringLiteral("Hint")), QStringLiteral("toolTip"));
        QCOMPARE(QtPropertyOf(&combo, QStringLiteral("TextHint")), QStringLiteral("placeholderText"));
        combo.addItems({QStringLiteral("1"), QStringLiteral("2")});
        QVERIFY(SetLayoutStrings(&combo, QStringLiteral("Items.Strings"), {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
        QCOMPARE(combo.count(), 3);
        // Both calls must return false: booleans such as Visible are not set, and an unknown
        // property name is rejected.
        QVERIFY(!SetLayoutProperty(&button, QStringLiteral("Visible"), QStringLiteral("False")));
        QVERIFY(!SetLayoutProperty(&button, QStringLiteral("NoSuchProperty"), QStringLiteral("1")));
    }
};

// Runs the suite under QTest with the given arguments and returns qExec's result, zero when every
// test passes.
int RunFormTranslatorTest(int argc, char** argv) {
    FormTranslatorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FormTranslatorTest.moc"
