// Job model: persistence framework, TFileInfo rules, job XML.
#include <QDomDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "jobs/DokumoProj.h"
#include "jobs/FileInfo.h"

namespace {

// Fills the file with `size` bytes of 'x' and returns the same path, so a call can build a source
// file and pass its name in one expression.
QString MakeFile(const QString& path, int size) {
    testsupport::WriteAll(path, QByteArray(size, 'x'));
    return path;
}

// A job file around the given <TFileInfo> inner elements.
QByteArray JobXml(const QByteArray& fileElements) {
    // Wraps the given elements in one <TFileInfo> inside <Files> under a <PDFProduct> root, so
    // each loading test only writes the properties it checks.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PDFProduct version=\"1.0.0\"><Files><TFileInfo>" +
           fileElements + "</TFileInfo></Files></PDFProduct>\n";
}

// A plain list whose items are created by element name.
class TNamedList : public TBaseObjList {
    Q_OBJECT
public:
    using TBaseObjList::TBaseObjList;
};

// Minimal root object whose only published property is the plain list; Q_PROPERTY exposes Items so
// that the loader can find it from the <Items> element.
class TListHolder : public TBaseProj {
    Q_OBJECT
    Q_PROPERTY(TNamedList* Items READ Items)
public:
    // The list is created with the holder as its parent, so it lives exactly as long as the
    // holder.
    TListHolder() : m_items(new TNamedList(this)) {}
    TNamedList* Items() const { return m_items; }

private:
    TNamedList* m_items;
};

}  // namespace

class JobModelTest : public QObject {
    Q_OBJECT
private:
    // Each file the tests write goes into this folder, and the folder is removed with the test
    // object.
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The C locale gives '.' as the decimal separator; convertTimeFollowsDecimalSeparator
        // switches locales and depends on starting from this state.
        QLocale::setDefault(QLocale::c());
        testsupport::SelectEnglish();
        // Fails early if the English texts are not loaded, before any test depends on translated
        // words.
        QCOMPARE(LangText(QStringLiteral("sAll")), QStringLiteral("All"));
    }

    // Each row gives the selection text, the page count set before parsing, and the exact page
    // list expected.
    void parsePageScore_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("totalPage");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("single") << "5" << 10 << QStringList{"5"};
        QTest::newRow("range then single") << "1-3,5" << 10 << QStringList{"1", "2", "3", "5"};
        QTest::newRow("single then range") << "2,4-6" << 10 << QStringList{"2", "4", "5", "6"};
        QTest::newRow("blanks trimmed") << " 1 , 3 - 4 " << 10 << QStringList{"1", "3", "4"};
        QTest::newRow("all word, any case") << "aLL" << 3 << QStringList{"1", "2", "3"};
        // A total page count of -1 marks a locked file, so even the word for all pages selects
        // nothing.
        QTest::newRow("all word, locked file") << "All" << -1 << QStringList{};
        QTest::newRow("empty text") << "" << 10 << QStringList{};
        // Only pages up to the count of 4 are expanded one by one; the expected list then ends
        // with the range's upper bound as written.
        QTest::newRow("range cut at page count") << "2-999999999" << 4 << QStringList{"2", "3", "4", "999999999"};
        // Text that is not a number gives a one-entry list holding "-1", not an empty list.
        QTest::newRow("not a number") << "x" << 10 << QStringList{"-1"};
    }
    void parsePageScore() {
        QFETCH(QString, text);
        QFETCH(int, totalPage);
        QFETCH(QStringList, pages);
        TFileInfo file;
        // The page count is set first because parsing a range or the word for all pages reads it.
        file.SetTotalPage(totalPage);
        file.ParsePageScore(text);
        QCOMPARE(file.PageList(), pages);
    }

    void sourceSetterFillsTargetAndSize() {
        // The name has two dots so that the check shows only the last suffix being replaced:
        // report.v2.pdf becomes report.v2.docx.
        const QString source = MakeFile(Path("report.v2.pdf"), 1234);
        TFileInfo file;
        file.SetSource(source);
        QCOMPARE(file.OutFile(), Path("report.v2.docx"));
        QCOMPARE(file.FileSize(), qint64(1234));

        // With a target already set, neither target nor size follow the source.
        const QString other = MakeFile(Path("other.pdf"), 10);
        // A second source is stored, but because the target was filled by the first call, neither
        // target nor size are taken again.
        file.SetSource(other);
        QCOMPARE(file.Source(), other);
        QCOMPARE(file.OutFile(), Path("report.v2.docx"));
        QCOMPARE(file.FileSize(), qint64(1234));

        // The source does not exist: the target is still derived from the name, and the size stays
        // 0 because there is no file to measure.
        TFileInfo missing;
        missing.SetSource(Path("gone/none"));
        QCOMPARE(missing.OutFile(), Path("gone/none.docx"));
        QCOMPARE(missing.FileSize(), qint64(0));
    }

    void pageScoreSetterResetsForNewRun() {
        TFileInfo file;
        file.SetTotalPage(8);
        file.SetOutFile("/out/a.docx");
        file.SetFileStatus(fsFinish);
        file.SetConvertTime(3.5);
        // A new page selection starts a new run: status goes back to fsNew, the target is cleared
        // and the conversion time returns to 0.
        file.SetPageScore("1-2");
        QCOMPARE(file.PageList(), (QStringList{"1", "2"}));
        QCOMPARE(file.FileStatus(), fsNew);
        QVERIFY(file.OutFile().isEmpty());
        QCOMPARE(file.ConvertTime(), 0.0);

        // The same text again keeps status, target and time.
        file.SetOutFile("/out/a.docx");
        file.SetFileStatus(fsFinish);
        file.SetConvertTime(2.0);
        // Because this text equals the current one, the setter changes nothing and the values set
        // just before it survive.
        file.SetPageScore("1-2");
        QCOMPARE(file.FileStatus(), fsFinish);
        QCOMPARE(file.OutFile(), QString("/out/a.docx"));
        QCOMPARE(file.ConvertTime(), 2.0);

        // Setting the page count to -1 afterwards empties the list that was already built.
        file.SetTotalPage(-1);
        QVERIFY(file.PageList().isEmpty());
    }

    void canOpen_data() {
        QTest::addColumn<bool>("userPass");
        QTest::addColumn<bool>("passwdRight");
        QTest::addColumn<bool>("canOpen");
        // Only a file with a user password and no correct password given is refused; a file
        // without a password always opens.
        QTest::newRow("no password") << false << false << true;
        QTest::newRow("locked") << true << false << false;
        QTest::newRow("unlocked") << true << true << true;
    }
    void canOpen() {
        QFETCH(bool, userPass);
        QFETCH(bool, passwdRight);
        QFETCH(bool, canOpen);
        TFileInfo file;
        file.SetUserPass(userPass);
        file.SetPasswdRight(passwdRight);
        QCOMPARE(file.CanOpen(), canOpen);
    }

    void emptyJobSavesRootAndEmptyFiles() {
        TDokumoProj job;
        // A new job has no engine attached.
        QVERIFY(job.Engine() == nullptr);
        QDomDocument doc;
        QVERIFY(doc.setContent(job.SaveToBytes()));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QString("PDFProduct"));
        QCOMPARE(root.attribute("version"), QString(DOKUMO_VERSION_TEXT));
        // Exactly one child, the Files element, and it has no children, so an empty job writes no
        // placeholder file entries.
        QCOMPARE(root.childNodes().count(), 1);
        const QDomElement files = root.firstChildElement();
        QCOMPARE(files.tagName(), QString("Files"));
        QVERIFY(!files.hasChildNodes());
    }

    // Three files with every property, against the golden file; then read back.
    void threeFilesRoundTrip() {
        // A subfolder of its own keeps these source files apart from other tests, so the golden
        // file sees only the names in the rows.
        const QString dir = m_dir.filePath("three");
        QDir().mkpath(dir);
        TDokumoProj job;
        struct Row {
            const char* name;
            int size;
            int pages;
            const char* score;
            TFileStatus status;
            bool userPass, passwdRight, hasPasswd, ocr;
            double time;
        };
        // The second name contains &, < and >, which must be escaped in the XML. The third row has
        // a locked page count of -1 and the word All. Together the rows give every Boolean both
        // values and use three different statuses.
        const Row rows[] = {
            {"a.pdf", 100, 3, "", fsFinish, false, false, false, false, 12.25},
            {"b & <c>.pdf", 2048, 10, "1-3,5", fsNew, true, true, true, false, 0},
            {"scan.pdf", 7, -1, "All", fsNotExists, true, false, false, true, 0.5},
        };
        for (const Row& row : rows) {
            // NewFile appends a fresh entry to the job's list and returns it for filling.
            TFileInfo* file = job.Files()->NewFile();
            file->SetSource(MakeFile(dir + "/" + row.name, row.size));
            file->SetTotalPage(row.pages);
            file->SetFileFormat(ffPdf);
            // SetPageScore runs before SetOutFile and SetFileStatus, because a new selection
            // clears the target and resets the status; the other order would wipe those values.
            file->SetPageScore(row.score);
            file->SetOutFile(dir + "/out/" + row.name + ".docx");
            file->SetFileStatus(row.status);
            file->SetUserPass(row.userPass);
            file->SetOwerPasswd("owner-secret");
            file->SetUserPassword("user-secret");
            file->SetPasswdRight(row.passwdRight);
            file->SetConvertTime(row.time);
            file->SetHasPasswd(row.hasPasswd);
            file->SetOCRFileFlag(row.ocr);
        }
        // The sub folder does not exist yet; the reads that follow expect the save to create it.
        const QString jobFile = dir + "/sub/job.xml";
        job.SaveToFile(jobFile);
        // A successful save leaves the job marked neither dirty nor new.
        QVERIFY(!job.IsDirty());
        QVERIFY(!job.IsNew());

        const QString golden = QStringLiteral(DOKUMO_TEST_DATA "/golden/ThreeFiles.xml");
        // With DOKUMO_UPDATE_GOLDEN set, the golden file is rewritten from this run. The temporary
        // folder and version text are replaced by @DIR@ and @VERSION@, so the golden file does not
        // depend on either.
        if (qEnvironmentVariableIsSet("DOKUMO_UPDATE_GOLDEN")) {
            QByteArray text = testsupport::ReadAll(jobFile);
            testsupport::WriteAll(golden, text.replace(dir.toUtf8(), "@DIR@").replace(DOKUMO_VERSION_TEXT, "@VERSION@"));
        }
        QByteArray expected = testsupport::ReadAll(golden);
        QVERIFY(!expected.isEmpty());
        // The reverse substitution turns the stored golden text into what this run must have
        // written, byte for byte.
        expected.replace("@DIR@", dir.toUtf8()).replace("@VERSION@", DOKUMO_VERSION_TEXT);
        const QByteArray actual = testsupport::ReadAll(jobFile);
        // On a mismatch, the failure message shows where the two texts first differ instead of
        // dumping both.
        QVERIFY2(actual == expected, qPrintable(testsupport::FirstDifference(expected, actual)));

        TDokumoProj loaded;
        loaded.LoadFromFile(jobFile);
        QCOMPARE(loaded.FileName(), jobFile);
        QCOMPARE(loaded.Version(), QString(DOKUMO_VERSION_TEXT));
        QVERIFY(!loaded.IsDirty());
        // Three entries are expected, not appended to an earlier list.
        QCOMPARE(loaded.Files()->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            const Row& row = rows[i];
            const TFileInfo* file = loaded.Files()->Item(i);
            QCOMPARE(file->Source(), dir + "/" + row.name);
            // A page selection clears the stored target while loading.
            QCOMPARE(file->OutFile(), QString(*row.score ? "" : qPrintable(dir + "/out/" + row.name + ".docx")));
            // The size comes back equal to the bytes written by MakeFile.
            QCOMPARE(file->FileSize(), qint64(row.size));
            QCOMPARE(file->TotalPage(), row.pages);
            QCOMPARE(file->FileFormat(), ffPdf);
            QCOMPARE(file->PageScore(), QString(row.score));
            QCOMPARE(file->FileStatus(), row.status);
            QCOMPARE(file->UserPass(), row.userPass);
            // Both passwords were set before saving, but they are not written to the job file, so
            // they load as empty.
            QVERIFY(file->OwerPasswd().isEmpty());
            QVERIFY(file->UserPassword().isEmpty());
            QCOMPARE(file->PasswdRight(), row.passwdRight);
            QCOMPARE(file->ConvertTime(), row.time);
            QCOMPARE(file->HasPasswd(), row.hasPasswd);
            QCOMPARE(file->OCRFileFlag(), row.ocr);
        }
        // The page list is rebuilt while loading, from the stored selection "1-3,5" and the 10
        // pages of that row.
        QCOMPARE(loaded.Files()->Item(1)->PageList(), (QStringList{"1", "2", "3", "5"}));
    }

    void loadingOrderAndFileSystemValues() {
        const QString source = MakeFile(Path("load.pdf"), 321);
        const QString jobFile = Path("load.xml");
        // Source comes first, then OutFile. The stored target is kept as written. FileSize 999999
        // is expected to be replaced by the real size of 321 bytes measured from the source.
        testsupport::WriteAll(jobFile, JobXml("<Source>" + source.toUtf8() +
                                              "</Source><OutFile>/kept/out.docx</OutFile>"
                                              "<FileSize>999999</FileSize><TotalPage>4</TotalPage>"
                                              "<OwerPasswd>o</OwerPasswd><UserPassword>u</UserPassword>"));
        TDokumoProj job;
        job.LoadFromFile(jobFile);
        const TFileInfo* file = job.Files()->Item(0);
        QCOMPARE(file->OutFile(), QString("/kept/out.docx"));
        QCOMPARE(file->FileSize(), qint64(321));
        // Passwords in an older job file still load.
        QCOMPARE(file->OwerPasswd(), QString("o"));
        QCOMPARE(file->UserPassword(), QString("u"));

        // Here PageScore follows OutFile, so loading the selection clears the target that was just
        // read; element order in the file decides the outcome.
        testsupport::WriteAll(jobFile, JobXml("<Source>" + source.toUtf8() +
                                              "</Source><OutFile>/x.docx</OutFile><PageScore>2</PageScore>"));
        job.LoadFromFile(jobFile);
        // Loading into the same job replaces its list rather than adding to it, leaving one entry.
        QCOMPARE(job.Files()->Count(), 1);
        QVERIFY(job.Files()->Item(0)->OutFile().isEmpty());
    }

    void toleratedBadInput() {
        const QString jobFile = Path("tolerated.xml");
        // A 10 MiB page selection checks that a very long element value loads whole.
        const QByteArray big(10 * 1024 * 1024, 'p');
        // The unknown element with a child, the number with trailing letters, the word in place of
        // a time and the ExtName element must all be accepted without raising an error.
        testsupport::WriteAll(jobFile, JobXml("<Unknown><Deep>1</Deep></Unknown><TotalPage>12abc</TotalPage>"
                                              "<ConvertTime>fast</ConvertTime><ExtName>x</ExtName>"
                                              "<PageScore>" + big + "</PageScore>"));
        TDokumoProj job;
        job.LoadFromFile(jobFile);
        const TFileInfo* file = job.Files()->Item(0);
        // "12abc" does not read fully as a number, so the page count falls to 0; "fast" gives a
        // conversion time of 0.0.
        QCOMPARE(file->TotalPage(), 0);
        QCOMPARE(file->ConvertTime(), 0.0);
        QCOMPARE(file->PageScore().size(), big.size());
        // The long run of 'p' is not a number, so the list holds the "-1" marker.
        QCOMPARE(file->PageList(), QStringList{"-1"});
    }

    void rejectedInputNamesFileAndLeavesIt_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // An unknown status name and the word yes for a Boolean are rejected outright, unlike the
        // tolerated values in toleratedBadInput.
        QTest::newRow("unknown status") << JobXml("<FileStatus>fsDone</FileStatus>")
                                        << "Invalid property element: FileStatus";
        QTest::newRow("bad Boolean") << JobXml("<UserPass>yes</UserPass>") << "Invalid property element: UserPass";
        // For XML that is not well formed, or not text at all, the message is only expected to
        // mention a line.
        QTest::newRow("not well formed") << QByteArray("<PDFProduct><Files></PDFProduct>") << "line";
        QTest::newRow("not XML") << QByteArray("\x00\x01\xff garbage", 12) << "line";
        // 100000 nested elements must be refused with a message rather than exhausting the stack.
        QTest::newRow("nested too deeply") << QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
                                           << "nested too deeply";
    }
    void rejectedInputNamesFileAndLeavesIt() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString jobFile = Path("rejected.xml");
        testsupport::WriteAll(jobFile, content);
        TDokumoProj job;
        try {
            job.LoadFromFile(jobFile);
            QFAIL("no error raised");
        } catch (const EDokumoError& error) {
            // Each error message starts with the job file's path, so the user can tell which file
            // failed.
            QVERIFY2(error.Message().startsWith(jobFile), qPrintable(error.Message()));
            QVERIFY2(error.Message().contains(message), qPrintable(error.Message()));
        }
        // The job's loading flag is cleared even though loading ended with an exception.
        QVERIFY(!job.Loading());
        // A failed load leaves the file on disk byte for byte unchanged.
        QCOMPARE(testsupport::ReadAll(jobFile), content);
    }

    // A name with characters XML cannot carry must not make the job unreadable.
    void unrepresentableCharactersStillLoad() {
        TDokumoProj job;
        // QChar(1) is a control character that XML 1.0 cannot carry, and 0xD800 is a lone high
        // surrogate; both must survive saving in some form.
        job.Files()->NewFile()->SetSource(QString("/in/a") + QChar(1) + "b" + QChar(0xD800) + ".pdf");
        const QString jobFile = Path("control.xml");
        job.SaveToFile(jobFile);
        TDokumoProj loaded;
        loaded.LoadFromFile(jobFile);
        // Each character that cannot be represented comes back as U+FFFD, with the rest of the
        // name intact.
        QCOMPARE(loaded.Files()->Item(0)->Source(), QString("/in/a\uFFFDb\uFFFD.pdf"));
    }

    void enumerationsCaseInsensitiveOnLoad() {
        const QString jobFile = Path("case.xml");
        // The status name in capitals is matched without regard to case, and "true" is read as a
        // Boolean.
        testsupport::WriteAll(jobFile, JobXml("<FileStatus>FSFINISH</FileStatus><UserPass>true</UserPass>"));
        TDokumoProj job;
        job.LoadFromFile(jobFile);
        QCOMPARE(job.Files()->Item(0)->FileStatus(), fsFinish);
        QVERIFY(job.Files()->Item(0)->UserPass());
    }

    void convertTimeFollowsDecimalSeparator() {
        // The German locale writes the decimal separator as a comma, and the save uses the current
        // default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TDokumoProj job;
        job.Files()->NewFile()->SetConvertTime(1.5);
        const QString jobFile = Path("comma.xml");
        job.SaveToFile(jobFile);
        QVERIFY(testsupport::ReadAll(jobFile).contains("<ConvertTime>1,5</ConvertTime>"));
        TDokumoProj german;
        german.LoadFromFile(jobFile);
        QCOMPARE(german.Files()->Item(0)->ConvertTime(), 1.5);
        // The C locale is restored before the last load, so the tests that follow run with '.'
        // again.
        QLocale::setDefault(QLocale::c());
        TDokumoProj c;
        c.LoadFromFile(jobFile);
        // Under the C locale "1,5" does not read as a number, so the time falls back to 0.0.
        QCOMPARE(c.Files()->Item(0)->ConvertTime(), 0.0);
    }

    void changedPropagatesToRoot() {
        TDokumoProj job;
        // Saving first gives a clean state, so the dirty flag checked below is caused only by the
        // changes made after it.
        job.SaveToFile(Path("changed.xml"));
        QVERIFY(!job.IsDirty());
        int calls = 0;
        TProjObj* sender = nullptr;
        job.SetOnChange([&](TProjObj* s, const QVariant&) {
            ++calls;
            sender = s;
        });
        TFileInfo* file = job.Files()->NewFile();
        QVERIFY(job.IsDirty());
        QVERIFY(job.Files()->Modified());
        // Adding a file may report more than one change, so only "at least one" is required.
        QVERIFY(calls > 0);
        calls = 0;
        file->SetOCRFileFlag(true);
        QVERIFY(file->Modified());
        // One property change on a file reaches the callback exactly once, and the sender reported
        // is the root job, not the file.
        QCOMPARE(calls, 1);
        QCOMPARE(sender, static_cast<TProjObj*>(&job));

        // Loading does not report changes.
        calls = 0;
        // The callback stays installed while loading, and the count must stay at 0.
        job.LoadFromFile(Path("changed.xml"));
        QCOMPARE(calls, 0);
        QVERIFY(!job.IsDirty());
        // After loading, the job counts as modified but not dirty; the two flags are separate.
        QVERIFY(job.Modified());
    }

    void listOperations() {
        TDokumoProj job;
        TFileList* files = job.Files();
        // Three entries are added in the order /a, /b, /c, so each later step can be checked
        // against a known order.
        for (const char* name : {"/a.pdf", "/b.pdf", "/c.pdf"}) files->NewFile()->SetSource(name);
        auto order = [&] {
            QStringList names;
            for (int i = 0; i < files->Count(); ++i) names << files->Item(i)->Source();
            return names;
        };
        // Move takes the entry at index 0 and puts it at index 2: a,b,c becomes b,c,a.
        files->Move(0, 2);
        QCOMPARE(order(), (QStringList{"/b.pdf", "/c.pdf", "/a.pdf"}));
        // Exchange swaps positions 0 and 1: b,c,a becomes c,b,a.
        files->Exchange(0, 1);
        QCOMPARE(order(), (QStringList{"/c.pdf", "/b.pdf", "/a.pdf"}));
        // Remove is called on the entry itself and takes it out of its owning list.
        files->Item(1)->Remove();
        QCOMPARE(order(), (QStringList{"/c.pdf", "/a.pdf"}));
        auto* inserted = new TFileInfo;
        inserted->SetSource("/d.pdf");
        // Insert puts the new entry at index 0 and makes the list its owner.
        files->Insert(0, inserted);
        QCOMPARE(inserted->Owner(), static_cast<QObject*>(files));
        // Delete works by index: in d,c,a, index 2 is /a.
        files->Delete(2);
        QCOMPARE(order(), (QStringList{"/d.pdf", "/c.pdf"}));
        files->Clear();
        QCOMPARE(files->Count(), 0);
    }

    void assignCopiesDeeply() {
        TDokumoProj source;
        // The root name is set explicitly so that the source job has its own value to hand on
        // through Assign.
        source.SetRootName("PDFProduct");
        TFileInfo* file = source.Files()->NewFile();
        file->SetSource("/in/a.pdf");
        file->SetTotalPage(5);
        file->SetPageScore("2-3");
        // A user password is set so the copy can show that Assign carries it, unlike saving to a
        // file.
        file->SetUserPassword("pw");
        source.SaveToFile(Path("assign.xml"));

        TDokumoProj copy;
        // Assign copies the file name and builds new entries, with the selection, password and
        // page list carried over.
        copy.Assign(source);
        QCOMPARE(copy.FileName(), Path("assign.xml"));
        QCOMPARE(copy.Files()->Count(), 1);
        const TFileInfo* copied = copy.Files()->Item(0);
        QVERIFY(copied != file);
        QCOMPARE(copied->Source(), QString("/in/a.pdf"));
        QCOMPARE(copied->PageScore(), QString("2-3"));
        QCOMPARE(copied->UserPassword(), QString("pw"));
        QCOMPARE(copied->PageList(), (QStringList{"2", "3"}));
        // The copy counts as dirty even though its source was just saved.
        QVERIFY(copy.IsDirty());
    }

    void saveToTextFormat() {
        TDokumoProj job;
        TFileInfo* file = job.Files()->NewFile();
        file->SetSource("/a<b>.pdf");
        file->SetUserPassword("secret");
        const QString text = job.SaveToText();
        // The expected text begins with the file elements, with no XML header or root. Elements
        // are separated by CR LF, the name is written as given, and the target is derived from the
        // source.
        QVERIFY(text.startsWith("<TFileInfo><Source>/a<b>.pdf</Source>\r\n<OutFile>/a<b>.docx</OutFile>\r\n"));
        QVERIFY(text.endsWith("<OCRFileFlag>False</OCRFileFlag></TFileInfo>"));
        // The user password set above must not appear anywhere in the text.
        QVERIFY(!text.contains("secret"));
    }

    void plainListNeedsRegisteredClass() {
        const QString file = Path("named.xml");
        testsupport::WriteAll(file, "<ProjName><Items><TFileInfo><Source>/x.pdf</Source></TFileInfo></Items></ProjName>");
        TListHolder holder;
        // The plain list creates items from the element name, so <TFileInfo> fails to load until
        // that class is registered.
        QVERIFY_THROWS_EXCEPTION(EDokumoError, holder.LoadFromFile(file));
        // Registering the meta object of TFileInfo lets the list create an item for a <TFileInfo>
        // element.
        TBaseObjList::RegisterClass(&TFileInfo::staticMetaObject);
        holder.LoadFromFile(file);
        QCOMPARE(holder.Items()->Count(), 1);
        QCOMPARE(static_cast<TFileInfo*>(holder.Items()->At(0))->Source(), QString("/x.pdf"));
    }

    void dokumoProjSettingsDefaults() {
        // The constructor's two formats become the job's input and output format settings.
        TDokumoProj job(ffPdf, ffExcel);
        QCOMPARE(job.Setting()->InFormat()->Format(), ffPdf);
        QCOMPARE(job.Setting()->OutFormat()->Format(), ffExcel);
        QCOMPARE(job.HtmlSetting()->ImageRatio(), 100u);
        QVERIFY(job.HtmlSetting()->HyperLink());
        QVERIFY(!job.HtmlSetting()->GenImage());
        QCOMPARE(job.HtmlSetting()->BackGround(), 0xFFFFFF);
        QVERIFY(job.ExcelSetting()->Mode());
        QVERIFY(job.ExcelSetting()->EachPageToSingle());
        QVERIFY(!job.ExcelSetting()->OnlyRetainContent());
        const TPDFtoEPUBSetting* epub = job.EpubSetting();
        QVERIFY(!epub->BothTextAndImage() && !epub->GenLink() && !epub->GenImage() && !epub->BookCover());
        QVERIFY(epub->ImagePath().isEmpty());
        QVERIFY(!epub->TextColorIsCustom() && !epub->BackColorIsCustom());
        QCOMPARE(epub->TextColor(), 0x808080);
        QCOMPARE(epub->BackColor(), 0xFFFFFF);
        QVERIFY(job.ImageSetting()->EachPageAsAnImage());
        QCOMPARE(job.ImageSetting()->ImageType(), 0);

        // One setting is changed and one file added so the next step can show that Init resets
        // both.
        job.HtmlSetting()->SetImageRatio(50);
        job.Files()->NewFile();
        // Init restores every setting to its default and empties the file list; the engine stays
        // unset.
        job.Init();
        QCOMPARE(job.HtmlSetting()->ImageRatio(), 100u);
        QCOMPARE(job.Files()->Count(), 0);
        QVERIFY(job.Engine() == nullptr);
    }
};

// Runs under the QCoreApplication created by the shared main; qExec returns the number of failed
// tests, which the caller adds up.
int RunJobModelTest(int argc, char** argv) {
    JobModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "JobModelTest.moc"
