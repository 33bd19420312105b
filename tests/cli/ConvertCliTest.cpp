// dokumo-convert end to end: the real program, engine, plug-in and corpus,
// with LibreOffice opening what it wrote.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "DriverTestSupport.h"
#include "ToolRunner.h"

namespace {

// The corpus folder is fixed at build time through the DOKUMO_CORPUS macro. Every test reads its
// sources from there and writes only into its own temporary folder.
const QString kCorpus = QStringLiteral(DOKUMO_CORPUS);

// The summary row of the file named `name`.
QString Row(const QString& summary, const QString& name) {
    // The match is on "/" + name + " ", so a name counts only as a whole last path segment
    // followed by a space. Asking for "a.pdf" does not hit "/xa.pdf " or "/a.pdf.bak ". The first
    // matching line wins.
    for (const QString& line : summary.split(u'\n'))
        if (line.contains(u'/' + name + u' ')) return line;
    // An empty string means no row names the file. Callers either assert on that or test
    // substrings that then fail.
    return QString();
}

// Links the corpus files accepted by `keep` into `folder`.
QStringList LinkCorpus(const QString& folder, const std::function<bool(const QString&)>& keep) {
    // mkpath creates any missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    QStringList names;
    // Only regular *.pdf files are taken, sorted by name, so the returned list has a stable order.
    for (const QString& name : QDir(kCorpus).entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
        if (!keep(name)) continue;
        // Symbolic links instead of copies, so the converter reads the corpus files through them.
        QFile::link(kCorpus + u'/' + name, folder + u'/' + name);
        names << name;
    }
    return names;
}

// Each test gets a fresh temporary folder, removed with the fixture, and its own runner for the
// external programs it starts.
class ConvertCliTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    TToolRunner m_runner;
    // Builds a path inside the temporary folder. The name may contain subfolders, such as
    // "out/x.docx".
    QString Path(const QString& name) const { return m_dir.filePath(name); }
};

TEST_F(ConvertCliTest, WholeCorpusToDocxThatLibreOfficeOpens) {
    // Files named "bad-..." are left out here because another test covers them. More than fifty
    // remaining shows the corpus is really there.
    const QStringList names = LinkCorpus(Path("in"), [](const QString& n) { return !n.startsWith("bad-"); });
    ASSERT_GT(names.size(), 50);
    // With --jobs 2 the files are spread over two workers. The input folder is given as a whole
    // rather than file by file.
    const TToolResult run = m_runner.Run(ConverterPath(), {"--jobs", "2", "--out", Path("out"), Path("in")});

    // Two files need a password that was not given: some failed.
    EXPECT_EQ(run.ExitStatus, 1) << run.Err.toStdString();
    // docx collects the result path of every converted file, for the summary count and for
    // reopening below.
    QStringList docx;
    for (const QString& name : names) {
        const QString row = Row(run.Out, name);
        ASSERT_FALSE(row.isEmpty()) << name.toStdString();
        // Files starting "encrypted-user-password" must be skipped, with a row ending in
        // "password", and give no result.
        if (name.startsWith("encrypted-user-password")) {
            EXPECT_TRUE(row.contains(" skipped ") && row.endsWith("password")) << row.toStdString();
            continue;
        }
        EXPECT_TRUE(row.contains(" converted ")) << row.toStdString();
        // The result keeps the source's name up to its last dot and adds ".docx" in the --out
        // folder, so "a.b.pdf" becomes "out/a.b.docx".
        const QString result = Path("out/") + QFileInfo(name).completeBaseName() + ".docx";
        EXPECT_TRUE(QFileInfo(result).isFile()) << result.toStdString();
        docx << result;
    }
    // This scanned file still converts, but its row ends with the note "scanned".
    EXPECT_TRUE(Row(run.Out, "scanned-rasterized-manual-150dpi-gray.pdf").endsWith("scanned"));
    // The closing line counts all files and the converted ones. With 60 names and 2 skipped it
    // must read "60 file(s): 58 converted".
    EXPECT_TRUE(run.Out.contains(QStringLiteral("%1 file(s): %2 converted").arg(names.size()).arg(docx.size())));

    // LibreOffice opens every result: it loads each one and saves its text,
    // in two processes with profiles of their own. The two books (236 and
    // 352 pages) take LibreOffice about ten minutes each; they are read with
    // python-docx instead.
    QStringList books, opened;
    // Results whose file name starts "manypages-" go to books; all others go to opened.
    for (const QString& file : docx)
        (QFileInfo(file).fileName().startsWith("manypages-") ? books : opened) << file;
    // The two soffice processes run in the background while python reads the books, so all three
    // checks overlap in time.
    pid_t office[2];
    for (int half = 0; half < 2; ++half) {
        // A separate -env:UserInstallation profile for each process lets two headless instances
        // run at once. Both write their text into the same "reopened" folder.
        QStringList args{"-env:UserInstallation=file://" + Path(QStringLiteral("lo-profile%1").arg(half)), "--headless",
                         "--convert-to", "txt:Text (encoded):UTF8", "--outdir", Path("reopened")};
        // Half 0 takes opened[0], [2], [4] and so on, and half 1 takes [1], [3] and so on, so each
        // result is handed to exactly one process.
        for (int i = half; i < opened.size(); i += 2) args << opened[i];
        office[half] = m_runner.Start("soffice", args);
    }
    // python-docx's Document() raises on a package it cannot read, and that uncaught error makes
    // the interpreter exit non-zero.
    QStringList reader{"-c", "import sys, docx\nfor f in sys.argv[1:]: docx.Document(f)"};
    const TToolResult read = m_runner.Run("/usr/bin/python3", reader + books);
    EXPECT_EQ(read.ExitStatus, 0) << read.Err.toStdString();
    // Both LibreOffice processes must have ended before their text files are looked for.
    for (pid_t pid : office) EXPECT_EQ(m_runner.Wait(pid).ExitStatus, 0);
    for (const QString& file : opened) {
        // LibreOffice names each text after its document, so the file is "reopened/<base
        // name>.txt".
        const QString text = Path("reopened/") + QFileInfo(file).completeBaseName() + ".txt";
        EXPECT_TRUE(QFileInfo(text).isFile()) << "LibreOffice did not open " << file.toStdString();
    }
}

// --layout: exact (the default) writes a paragraph per line with no-break
// spaces; flow joins a paragraph's lines and keeps real spaces.
// Two files with --jobs 2 go through the worker processes, which must get
// the choice too.
TEST_F(ConvertCliTest, LayoutChoosesFlowingOrOneParagraphPerLine) {
    // One prose PDF is linked twice, as a.pdf and b.pdf, so --jobs 2 has two files to hand to its
    // workers.
    const QString prose = kCorpus + "/prose-word-formatted-text.pdf";
    QDir().mkpath(Path("in"));
    ASSERT_TRUE(QFile::link(prose, Path("in/a.pdf")) && QFile::link(prose, Path("in/b.pdf")));
    // Counts of paragraphs and no-break spaces found in a.docx's document.xml.
    struct Counts {
        int paragraphs = 0, noBreakSpaces = 0;
    };
    // convert runs the converter with the extra options, then reads word/document.xml out of the
    // package. unzip -p writes that member to standard output.
    auto convert = [&](const QStringList& extra, const QString& out) {
        const TToolResult run = m_runner.Run(ConverterPath(), extra + QStringList{"--jobs", "2", "--out", Path(out), Path("in")});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err.toStdString();
        const TToolResult xml = m_runner.Run("unzip", {"-p", Path(out + "/a.docx"), "word/document.xml"});
        Counts c;
        // "<w:p " with its trailing space matches paragraphs with attributes but never "<w:pPr",
        // whose next character is "P".
        c.paragraphs = static_cast<int>(xml.Out.count("<w:p "));
        // No-break spaces are counted in the form the XML holds them, the character reference
        // "&#160;".
        c.noBreakSpaces = static_cast<int>(xml.Out.count("&#160;"));
        EXPECT_GT(c.paragraphs, 0);
        return c;
    };
    // The flow run writes into "flow" and the default run into "exact". Only a.docx of each is
    // inspected.
    const Counts flow = convert({"--layout", "flow"}, "flow"), exact = convert({}, "exact");
    // Flow must have fewer than two thirds of exact's paragraphs. With 300 exact paragraphs, flow
    // needs 3 × flow < 600, so 199 at most.
    EXPECT_LT(flow.paragraphs * 3, exact.paragraphs * 2);
    EXPECT_EQ(flow.noBreakSpaces, 0);
    // More than 100 no-break spaces shows the exact layout uses them throughout, not by chance.
    EXPECT_GT(exact.noBreakSpaces, 100);
}

// A flowing paragraph really reflows: twenty words typed into the first run
// of a justified paragraph (in document.xml, as an editor would store them)
// wrap onto the lines below, between the paragraph's own edges, when
// LibreOffice lays the document out again.
TEST_F(ConvertCliTest, TextTypedIntoAParagraphWrapsWithinItsEdges) {
    // Page 8 of this manual holds the justified paragraph starting "R will configure and build".
    const QString pdf = kCorpus + "/prose-texinfo-manual-r-admin.pdf";
    // --pages 8 converts only that page, with flowing paragraphs.
    ASSERT_EQ(m_runner.Run(ConverterPath(), {"--layout", "flow", "--pages", "8", "--out", Path("out"), pdf}).ExitStatus, 0);
    const QString docx = Path("out/prose-texinfo-manual-r-admin.docx");
    // The package is unpacked into "x" so document.xml can be edited and zipped back.
    ASSERT_EQ(m_runner.Run("unzip", {"-q", docx, "-d", Path("x")}).ExitStatus, 0);
    QFile file(Path("x/word/document.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    const QString start = QStringLiteral("R will configure and build");
    // The typed words go right after the start phrase, inside the same text run.
    const int at = xml.indexOf(start);
    ASSERT_GE(at, 0);
    // The nearest "<w:p " before the phrase opens its paragraph. The <w:jc w:val="both"> between
    // the two shows that paragraph is justified.
    const int paragraph = xml.lastIndexOf("<w:p ", at);
    ASSERT_TRUE(xml.mid(paragraph, at - paragraph).contains("<w:jc w:val=\"both\""));
    QStringList words;
    // The words typed1 to typed20 are joined by spaces, with one leading space so typed1 does not
    // stick to "build".
    for (int i = 1; i <= 20; ++i) words << QStringLiteral("typed%1").arg(i);
    xml.insert(at + start.size(), " " + words.join(' '));
    // Truncate is needed because the edited text replaces the old content completely.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    file.close();
    // zip runs from inside "x" so member paths start at the package root, such as
    // word/document.xml.
    ASSERT_EQ(m_runner.Run("sh", {"-c", "cd '" + Path("x") + "' && zip -qr ../edited.docx ."}).ExitStatus, 0);
    // LibreOffice lays the edited document out again and writes pdf/edited.pdf.
    ASSERT_EQ(m_runner.Run("soffice", {"-env:UserInstallation=file://" + Path("lo"), "--headless", "--convert-to", "pdf",
                                       "--outdir", Path("pdf"), Path("edited.docx")})
                  .ExitStatus,
              0);

    // The page's words with their boxes: the source's right edge, and the
    // lines the typed words stand on.
    auto words_of = [&](const QString& file) {
        // pdftotext -bbox prints each word of pages 1 and 2 with its box; "-" sends that to
        // standard output.
        const TToolResult run = m_runner.Run("pdftotext", {"-f", "1", "-l", "2", "-bbox", file, "-"});
        QList<std::tuple<QString, double, double, double>> out;  // word, xMin, yMin, xMax
        // Captures xMin, yMin, xMax and the word text. yMax is matched but not kept.
        const QRegularExpression re(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)<)re");
        for (auto it = re.globalMatch(run.Out); it.hasNext();) {
            const auto m = it.next();
            out.append({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
        }
        return out;
    };
    // sourceRight becomes the largest xMax of any word on page 8 of the source, which is its right
    // text edge.
    double sourceRight = 0;
    const TToolResult page8 = m_runner.Run("pdftotext", {"-f", "8", "-l", "8", "-bbox", pdf, "-"});
    const QRegularExpression xMax(R"re(xMax="([0-9.]+)")re");
    for (auto it = xMax.globalMatch(page8.Out); it.hasNext();) sourceRight = std::max(sourceRight, it.next().captured(1).toDouble());
    // A value above 400 shows page 8 really had text reaching far to the right.
    ASSERT_GT(sourceRight, 400);

    QSet<int> typedLines;
    // left starts huge so the first typed word sets it. right takes every word, typed or not.
    double left = 1e9, right = 0;
    int typed = 0;
    for (const auto& [word, x0, y0, x1] : words_of(Path("pdf/edited.pdf"))) {
        right = std::max(right, x1);
        if (!word.startsWith("typed")) continue;
        ++typed;
        // Lines are told apart by yMin cut to whole points; words on one line share that value.
        typedLines.insert(static_cast<int>(y0));
        left = std::min(left, x0);
    }
    EXPECT_EQ(typed, 20);
    // Two or more distinct y values mean the twenty words did not fit on one line.
    EXPECT_GE(typedLines.size(), 2);   // wrapped onto the following lines
    EXPECT_GE(left, 89);               // not left of the paragraph's edge (90)
    // Three points of slack are allowed beyond the source's right edge.
    EXPECT_LE(right, sourceRight + 3);  // no line runs past the right margin
}

TEST_F(ConvertCliTest, BadInputsGiveClearMessages) {
    // Each case gives a source, the status word its row must show and the text the row must end
    // with.
    struct {
        QString source;
        const char* status;
        const char* note;
    } const cases[] = {
        {kCorpus + "/bad-zero-bytes.pdf", "failed", "The file is not a PDF file."},
        {kCorpus + "/bad-not-a-pdf-png-renamed.pdf", "failed", "The file is not a PDF file."},
        {Path("missing.pdf"), "failed", "file not found"},
        {kCorpus + "/encrypted-user-password-aes256.pdf", "skipped", "password"},
    };
    // All four sources go into one run, so each bad file must be reported while the others are
    // still handled.
    QStringList args{"--out", Path("out")};
    for (const auto& c : cases) args << c.source;
    const TToolResult run = m_runner.Run(ConverterPath(), args);
    // Exit status 1 means at least one file did not convert.
    EXPECT_EQ(run.ExitStatus, 1);
    for (const auto& c : cases) {
        // Rows are found by file name only, so "missing.pdf" gets a row even though the file does
        // not exist.
        const QString row = Row(run.Out, QFileInfo(c.source).fileName());
        EXPECT_TRUE(row.contains(QStringLiteral(" %1 ").arg(c.status))) << row.toStdString();
        EXPECT_TRUE(row.endsWith(QString::fromUtf8(c.note))) << row.toStdString();
    }
    // Neither the failed sources nor the skipped one leave anything in "out".
    EXPECT_TRUE(QDir(Path("out")).isEmpty()) << "no result for a bad source";

    // A damaged or cut-off PDF either converts (repaired) or says why.
    for (const char* name : {"bad-truncated-half.pdf", "bad-damaged-startxref.pdf"}) {
        // Each damaged file runs alone into out2, so the exit status speaks for that file only.
        const TToolResult one = m_runner.Run(ConverterPath(), {"--out", Path("out2"), kCorpus + u'/' + name});
        const QString row = Row(one.Out, name);
        if (one.ExitStatus == 0) {
            EXPECT_TRUE(row.contains(" converted ")) << row.toStdString();
        } else {
            EXPECT_EQ(one.ExitStatus, 1);
            // A failed row must not end in " -"; it has to give a reason.
            EXPECT_TRUE(row.contains(" failed ") && !row.endsWith(" -")) << row.toStdString();
        }
    }

    // The right password from a file opens the locked one.
    const TToolResult unlocked = m_runner.Run(
        ConverterPath(), {"--password-file", "-", "--out", Path("out3"), kCorpus + "/encrypted-user-password-aes256.pdf"},
        "corpus-user-2024\n");
    // "--password-file -" reads the password from standard input, which the runner fills from its
    // third argument.
    EXPECT_EQ(unlocked.ExitStatus, 0) << unlocked.Out.toStdString();
    EXPECT_TRUE(QFileInfo(Path("out3/encrypted-user-password-aes256.docx")).isFile());
}

// A disk that fills up while the package is written (a file-size limit, so
// even root meets it): the file fails with its reason and leaves nothing.
TEST_F(ConvertCliTest, FullDiskFailsTheFileAndLeavesNothing) {
    // The CMYK image file's package is larger than the size limit set below.
    const QString source = kCorpus + "/images-cmyk-jpeg.pdf";
    // ulimit -f 48 caps written files at 48 blocks of 1024 bytes in bash. Ignoring XFSZ makes an
    // oversized write fail with an error instead of killing the process, and the ignore survives
    // exec. exec then replaces bash with the converter ($0) and its arguments ($@).
    const QString limited = QStringLiteral("trap '' XFSZ; ulimit -f 48; exec \"$0\" \"$@\"");
    const TToolResult run =
        m_runner.Run(QStringLiteral("/bin/bash"), {"-c", limited, ConverterPath(), "--out", Path("out"), source});
    EXPECT_EQ(run.ExitStatus, 1) << run.Out.toStdString() << run.Err.toStdString();
    const QString row = Row(run.Out, QFileInfo(source).fileName());
    EXPECT_TRUE(row.contains(" failed ")) << row.toStdString();
    // The failure note names the exact target path that could not be written.
    EXPECT_TRUE(row.contains("Unable to write to " + Path("out/images-cmyk-jpeg.docx"))) << row.toStdString();
    // Hidden entries are included, so a leftover temporary file starting with a dot would also
    // show up.
    EXPECT_TRUE(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "neither a result nor a temporary file";
}

// Every way of giving the password unlocks the file, and the password is in
// no log, no output and no file the run leaves.
TEST_F(ConvertCliTest, PasswordNeverReachesALogOrMessage) {
    const QString source = kCorpus + "/encrypted-user-password-aes256.pdf";
    // The same password is written to pw.txt for the file form and fed on standard input for the
    // "-" form.
    const QByteArray password = "corpus-user-2024";
    QFile file(Path("pw.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(password + "\n");
    file.close();
    struct {
        const char* name;
        QStringList args;
        QByteArray input;
    } const forms[] = {
        {"separate value", {"--password", QString::fromUtf8(password)}, {}},
        {"value after =", {QStringLiteral("--password=") + QString::fromUtf8(password)}, {}},
        {"password file", {"--password-file", Path("pw.txt")}, {}},
        {"standard input, two workers", {"--password", "-", "--jobs", "2"}, password + "\n"},
    };
    // run numbers the output folders out1 to out4, so each form writes into a fresh folder.
    int run = 0;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // The source is named twice so each run has two files, which lets the --jobs 2 form hand
        // work to both workers.
        const QString out = Path(QStringLiteral("out%1").arg(++run));
        // The password option first: the run log records the first parameter.
        const TToolResult result =
            m_runner.Run(ConverterPath(), form.args + QStringList{"--out", out, source, source}, form.input);
        EXPECT_EQ(result.ExitStatus, 0) << result.Out.toStdString() << result.Err.toStdString();
        EXPECT_TRUE(QFileInfo(out + "/encrypted-user-password-aes256.docx").isFile());
        // The password is compared as UTF-8 bytes against both output streams.
        EXPECT_FALSE(result.Out.toUtf8().contains(password));
        EXPECT_FALSE(result.Err.toUtf8().contains(password));
    }
    // Everything the runs wrote: run log, settings, results (the password
    // file itself aside).
    int looked = 0;
    // The runner's home, where the run log and settings are, and the whole temporary folder with
    // every result are searched.
    for (const QString& root : {m_runner.Home(), m_dir.path()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // pw.txt holds the password on purpose and is skipped. Files ending ".in" are skipped
            // too.
            if (path == Path("pw.txt") || path.endsWith(".in")) continue;
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_FALSE(written.readAll().contains(password)) << path.toStdString();
            ++looked;
        }
    }
    // More than eight files read shows the search really reached the log, the settings and the
    // results.
    EXPECT_GT(looked, 8);
    QFile log(m_runner.Home() + "/log/log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "the run log was written where the test looks";
    // The log keeps the option but shows its value as ***.
    EXPECT_TRUE(log.readAll().contains("--password=***"));
}

// What a page lost on the way is noted beside a converted file.
TEST_F(ConvertCliTest, PartsLeftOutAreNoted) {
    // Each pair is a corpus file and the note its converted row must end with.
    const std::pair<const char*, const char*> cases[] = {
        {"large-architectural-drawing-24x36in.pdf", "some drawings simplified"},
        {"prose-texinfo-manual-r-admin.pdf", "damaged parts of pages left out"},
    };
    QStringList args{"--out", Path("out")};
    for (const auto& [name, note] : cases) args << kCorpus + u'/' + name;
    const TToolResult run = m_runner.Run(ConverterPath(), args);
    // Such notes do not make the run fail: its status is 0.
    EXPECT_EQ(run.ExitStatus, 0) << run.Err.toStdString();
    for (const auto& [name, note] : cases) {
        const QString row = Row(run.Out, name);
        EXPECT_TRUE(row.contains(" converted ") && row.endsWith(note)) << row.toStdString();
    }
}

TEST_F(ConvertCliTest, UsageAndOutputFolderErrors) {
    // --jobs 0 is a usage error: exit 2, with the message on standard error.
    const TToolResult usage = m_runner.Run(ConverterPath(), {"--jobs", "0", "a.pdf"});
    EXPECT_EQ(usage.ExitStatus, 2);
    EXPECT_TRUE(usage.Err.contains("--jobs needs a number")) << usage.Err.toStdString();

    // "5,3" is rejected as a selection with exit 2, before any file is converted.
    const TToolResult pages = m_runner.Run(ConverterPath(), {"--pages", "5,3", "a.pdf"});
    EXPECT_EQ(pages.ExitStatus, 2);
    EXPECT_TRUE(pages.Err.contains("The page selection is not valid.")) << pages.Err.toStdString();

    const TToolResult help = m_runner.Run(ConverterPath(), {"--help"});
    EXPECT_EQ(help.ExitStatus, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: dokumo-convert"));

    // An empty regular file named "file" makes the folder "file/sub" impossible to create.
    QFile blocker(Path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TToolResult out = m_runner.Run(ConverterPath(), {"--out", Path("file/sub"), kCorpus + "/links-libreoffice-writer.pdf"});
    // An unusable output folder ends the whole run with 1 and a message on standard error rather
    // than in a row.
    EXPECT_EQ(out.ExitStatus, 1);
    EXPECT_TRUE(out.Err.contains("cannot create or write to the output folder")) << out.Err.toStdString();

    // A page beyond a file's count rejects that file with the same message.
    const TToolResult beyond =
        m_runner.Run(ConverterPath(), {"--pages", "2", "--out", Path("o"), kCorpus + "/links-libreoffice-writer.pdf"});
    // The one-page file has no page 2. That is reported in the file's row with exit 1, not as a
    // usage error with exit 2.
    EXPECT_EQ(beyond.ExitStatus, 1);
    EXPECT_TRUE(Row(beyond.Out, "links-libreoffice-writer.pdf").contains("The page selection is not valid."));
}

// --dump-layout prints every stage of every asked page, in stage order, and
// each stage shows its own work: link underlines are rules until the
// decorations stage turns them into text style. Nothing is converted.
TEST_F(ConvertCliTest, DumpLayoutPrintsEachStageOfEachPage) {
    // The document has three pages, so asking for 2-9 also shows that pages past the end are
    // dropped.
    const QString threePages = kCorpus + "/mixed-page-sizes-letter-landscape-envelope.pdf";
    const TToolResult dump = m_runner.Run(ConverterPath(), {"--dump-layout", "2-9", threePages});
    ASSERT_EQ(dump.ExitStatus, 0) << dump.Err.toStdString();
    EXPECT_FALSE(dump.Out.contains("== page 1\n"));
    EXPECT_TRUE(dump.Out.contains("== page 2\n") && dump.Out.contains("== page 3\n"));
    EXPECT_FALSE(dump.Out.contains("== page 4"));  // clamped to the document
    const QStringList stages = {"extract", "scale", "line-geometry", "keep-on-page", "right-to-left",
                                "tables", "decorations", "order", "settle", "paragraphs", "model"};
    QStringList seen;
    for (const QString& line : dump.Out.split(u'\n'))
        if (line.startsWith("-- ")) seen << line.mid(3);
    // Stage headers are lines "-- name". Two pages give the whole list twice, in this order.
    EXPECT_EQ(seen, stages + stages);
    // Only top-level files of the temporary folder are checked, and there must be none.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());

    // Page 1 of the links file carries link underlines.
    const TToolResult links = m_runner.Run(ConverterPath(), {"--dump-layout", "1", kCorpus + "/links-libreoffice-writer.pdf"});
    ASSERT_EQ(links.ExitStatus, 0);
    // section splits at "-- decorations\n". Field 0 is everything before the first one, and field
    // 1 onwards is everything after it.
    const QString beforeDecorations = links.Out.section("-- decorations\n", 0, 0);
    const QString fromDecorations = links.Out.section("-- decorations\n", 1);
    EXPECT_FALSE(beforeDecorations.contains("underline"));
    // The underline already appears in the decorations stage, which ends at "-- order", and it
    // survives into the model stage.
    EXPECT_TRUE(fromDecorations.section("-- order\n", 0, 0).contains("underline"));
    EXPECT_TRUE(fromDecorations.section("-- model\n", 1).contains("underline"));

    struct TBadDump {
        QStringList args;
        int status;
        const char* message;
    };
    // Each case gives arguments, an exit status and part of the message: 2 for bad arguments, 1
    // when the file itself cannot be read or opened.
    const TBadDump bad[] = {
        {{"--dump-layout", "0", threePages}, 2, "pages count from 1"},
        {{"--dump-layout", "3-2", threePages}, 2, "pages count from 1"},
        {{"--dump-layout", "two", threePages}, 2, "needs a page or a page range"},
        {{"--dump-layout", "1", threePages, threePages}, 2, "takes one PDF file"},
        {{"--dump-layout", "1", kCorpus + "/bad-not-a-pdf-png-renamed.pdf"}, 1, "the file is not a PDF"},
        {{"--dump-layout", "1", Path("missing.pdf")}, 1, "does not exist"},
        {{"--dump-layout", "1", kCorpus + "/encrypted-user-password-libreoffice.pdf"}, 1, "needs a password"},
    };
    for (const TBadDump& b : bad) {
        const TToolResult run = m_runner.Run(ConverterPath(), b.args);
        EXPECT_EQ(run.ExitStatus, b.status) << b.args.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(b.message)) << run.Err.toStdString();
        // A failed dump prints nothing on standard output.
        EXPECT_TRUE(run.Out.isEmpty());
    }
    const TToolResult unlocked = m_runner.Run(
        ConverterPath(),
        {"--dump-layout", "1", "--password", "openpassword", kCorpus + "/encrypted-user-password-libreoffice.pdf"});
    // --password works with --dump-layout too, and the dump reaches the model stage.
    EXPECT_EQ(unlocked.ExitStatus, 0);
    EXPECT_TRUE(unlocked.Out.contains("-- model\n"));
}

TEST_F(ConvertCliTest, ExistingResultsAreNeverOverwritten) {
    const QString source = kCorpus + "/links-libreoffice-writer.pdf";
    // The first run creates the result that the later runs must leave alone.
    ASSERT_EQ(m_runner.Run(ConverterPath(), {"--out", Path("out"), source}).ExitStatus, 0);
    const QString first = Path("out/links-libreoffice-writer.docx");
    // Owner read only, so any write to the result would fail.
    QFile::setPermissions(first, QFile::ReadOwner);  // any write would fail loudly
    const QDateTime written = QFileInfo(first).lastModified();

    // Without --redo the existing result is kept, the row says "already converted" and the status
    // is still 0.
    const TToolResult again = m_runner.Run(ConverterPath(), {"--out", Path("out"), source});
    EXPECT_EQ(again.ExitStatus, 0);
    EXPECT_TRUE(Row(again.Out, "links-libreoffice-writer.pdf").contains("already converted"));

    // With --redo a new result is written beside the old one as "name(1).docx", and the old file's
    // modification time stays the same.
    const TToolResult redo = m_runner.Run(ConverterPath(), {"--redo", "--out", Path("out"), source, source});
    EXPECT_EQ(redo.ExitStatus, 0);
    EXPECT_TRUE(QFileInfo(Path("out/links-libreoffice-writer(1).docx")).isFile());
    EXPECT_EQ(QFileInfo(first).lastModified(), written);

    // Two sources of one name into one folder: two results.
    QDir().mkpath(Path("x"));
    QDir().mkpath(Path("y"));
    // Two different PDFs are both linked as same.pdf, one in x and one in y.
    QFile::link(source, Path("x/same.pdf"));
    QFile::link(kCorpus + "/mixed-page-sizes-letter-landscape-envelope.pdf", Path("y/same.pdf"));
    // Converted by two workers into one folder, they must get distinct names: same.docx and
    // same(1).docx.
    const TToolResult twins = m_runner.Run(ConverterPath(), {"--jobs", "2", "--out", Path("twins"), Path("x"), Path("y")});
    EXPECT_EQ(twins.ExitStatus, 0) << twins.Out.toStdString();
    EXPECT_TRUE(QFileInfo(Path("twins/same.docx")).isFile());
    EXPECT_TRUE(QFileInfo(Path("twins/same(1).docx")).isFile());
}

TEST_F(ConvertCliTest, TwoHundredFilesBesideTheirSources) {
    QDir().mkpath(Path("many"));
    // These are copies, named f000 to f199 by three-digit zero padding, so i = 7 gives "f007.pdf".
    for (int i = 0; i < 200; ++i)
        QFile::copy(kCorpus + "/links-libreoffice-writer.pdf", Path(QStringLiteral("many/f%1.pdf").arg(i, 3, 10, QChar(u'0'))));
    // Without --out the results land beside their sources, in "many".
    const TToolResult run = m_runner.Run(ConverterPath(), {"--quiet", Path("many")});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << "--quiet prints no table";
    // Only *.docx files are counted, since the 200 sources share the folder.
    EXPECT_EQ(QDir(Path("many")).entryList({"*.docx"}, QDir::Files).size(), 200);
}

// Ctrl+C in the middle of a long file: the finished result stays, the
// partial one is removed, the exit status says so.
TEST_F(ConvertCliTest, InterruptRemovesThePartialResult) {
    // One run with a single job and one with two, so the interrupt is tried both in the
    // single-process case and with worker processes.
    for (const char* jobs : {"1", "2"}) {
        const QString out = Path(QStringLiteral("out%1").arg(jobs));
        const pid_t pid = m_runner.Start(ConverterPath(), {"--jobs", jobs, "--out", out,
                                                           kCorpus + "/links-libreoffice-writer.pdf",
                                                           kCorpus + "/manypages-book-free-culture.pdf"});
        ASSERT_GT(pid, 0);
        const QString finished = out + "/links-libreoffice-writer.docx";
        // Polls every 100 ms, up to 1200 times (about two minutes), for the short file's result.
        for (int i = 0; i < 1200 && !QFileInfo::exists(finished); ++i) QThread::msleep(100);
        ASSERT_TRUE(QFileInfo::exists(finished));
        QThread::msleep(1500);  // the 352-page book is under way
        // SIGINT, the signal Ctrl+C sends.
        kill(pid, SIGINT);
        const TToolResult run = m_runner.Wait(pid);
        // 130 is 128 plus SIGINT's number 2, the usual status of a process ended by that signal.
        EXPECT_EQ(run.ExitStatus, 130) << jobs << run.Err.toStdString();
        EXPECT_TRUE(QFileInfo(finished).isFile()) << jobs;
        EXPECT_FALSE(QFileInfo::exists(out + "/manypages-book-free-culture.docx")) << jobs;
        // Only the finished result remains: neither the partial book nor any temporary file is
        // left.
        EXPECT_EQ(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1) << jobs;
        EXPECT_TRUE(Row(run.Out, "manypages-book-free-culture.pdf").contains(" stopped ")) << run.Out.toStdString();
    }
}

}  // namespace
