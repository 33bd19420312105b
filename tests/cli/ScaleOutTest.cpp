// dokumo-convert on many machines: --shard, --inputs and --report with the
// real program, engine and corpus files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>

#include "ToolRunner.h"

namespace {

const QString kCorpus = QStringLiteral(DOKUMO_CORPUS);

// Small files of every outcome: converted, scanned, locked, not a PDF.
const char* const kFiles[] = {
    "links-libreoffice-writer.pdf", "annotations-simple.pdf", "images-ccitt-fax-bilevel.pdf",
    "cjk-chinese-invoice-ruled.pdf", "encrypted-user-password-libreoffice.pdf", "bad-zero-bytes.pdf",
};

// The report's lines by source; a source seen twice fails the test.
std::map<QString, QJsonObject> ReadReport(const QString& path) {
    // Keyed by source path, so reports from different runs compare entry by entry whatever order
    // their lines were written in.
    std::map<QString, QJsonObject> lines;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // One JSON object per line; empty lines, including the one after the final newline, are
    // skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error{};
        // A line that fails to parse yields an empty object. The error check flags it, and it is
        // still stored under an empty source.
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QString source = object.value("source").toString();
        // The duplicate check runs before insertion; a repeated source then overwrites the earlier
        // line, so the map keeps one entry per source.
        EXPECT_EQ(lines.count(source), 0u) << "twice: " << source.toStdString();
        lines[source] = object;
    }
    return lines;
}

class ScaleOutTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    TToolRunner m_runner;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The corpus files in in/, and two sources named same.pdf in x/ and y/
    // (their results need distinct names across shards too).
    QStringList MakeCorpusFolder() {
        QDir().mkpath(Path("in"));
        QDir().mkpath(Path("x"));
        QDir().mkpath(Path("y"));
        QStringList sources;
        for (const char* name : kFiles) {
            // Links, not copies; the returned sources are the link paths, which is what the
            // report's source field must match.
            QFile::link(kCorpus + u'/' + name, Path("in/") + name);
            sources << Path("in/") + name;
        }
        // Two different PDFs share the base name same, so the outputs must be told apart as
        // same.docx and same(1).docx.
        QFile::link(kCorpus + "/prose-google-docs-document.pdf", Path("x/same.pdf"));
        QFile::link(kCorpus + "/arabic-weasyprint.pdf", Path("y/same.pdf"));
        return sources << Path("x/same.pdf") << Path("y/same.pdf");
    }
};

TEST_F(ScaleOutTest, ThreeShardsDoWhatOneRunDoes) {
    const QStringList sources = MakeCorpusFolder();
    const QStringList inputs{Path("in"), Path("x"), Path("y")};
    // The reference run: every input in one process with two jobs.
    const TToolResult single =
        m_runner.Run(ConverterPath(), QStringList{"--jobs", "2", "--out", Path("single"), "--report", Path("single.jsonl")} + inputs);
    // Exit 1 comes from the encrypted and the zero-byte files, which do not convert.
    EXPECT_EQ(single.ExitStatus, 1) << single.Err.toStdString();  // the locked and the broken file

    // The three shards at once, into one folder and one report.
    pid_t shards[3];
    // All three start before any is waited for, so they write the same folder and report at the
    // same time.
    for (int k = 0; k < 3; ++k)
        shards[k] = m_runner.Start(ConverterPath(), QStringList{"--shard", QStringLiteral("%1/3").arg(k), "--out",
                                                                Path("sharded"), "--report", Path("sharded.jsonl")} +
                                                        inputs);
    QStringList shardOut;
    for (pid_t pid : shards) {
        const TToolResult run = m_runner.Wait(pid);
        // A shard exits 0 or 1 depending on whether it drew one of the failing files.
        EXPECT_TRUE(run.ExitStatus == 0 || run.ExitStatus == 1) << run.Err.toStdString();
        shardOut << run.Out;
    }

    const auto one = ReadReport(Path("single.jsonl"));
    const auto merged = ReadReport(Path("sharded.jsonl"));
    // Eight sources in all: the six corpus files plus the two same.pdf links.
    ASSERT_EQ(one.size(), static_cast<size_t>(sources.size()));
    ASSERT_EQ(merged.size(), one.size()) << "every file exactly once";
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_EQ(merged.count(source), 1u);
        const QJsonObject& a = one.at(source);
        const QJsonObject& b = merged.at(source);
        for (const char* key : {"pages", "status", "note", "engine_version"}) EXPECT_EQ(a.value(key), b.value(key)) << key;
        // Targets are compared by file name only, since the output folders differ; matching names
        // also show how the same.pdf clash was resolved in each run.
        EXPECT_EQ(QFileInfo(a.value("target").toString()).fileName(), QFileInfo(b.value("target").toString()).fileName());
        // The single run's summary row says the same.
        const QString status = a.value("status").toString();
        bool rowFound = false;
        // A row counts when it starts with the source path; if several do, the last decides
        // rowFound.
        for (const QString& row : single.Out.split(u'\n'))
            if (row.startsWith(source + u' ')) rowFound = row.contains(u' ' + status + u' ');
        EXPECT_TRUE(rowFound) << single.Out.toStdString();
        // Each source is in exactly one shard's summary.
        int shardsWithIt = 0;
        // A source's path followed by a space in a shard's output means that shard handled it.
        for (const QString& out : shardOut) shardsWithIt += out.contains(source + u' ') ? 1 : 0;
        EXPECT_EQ(shardsWithIt, 1);
    }
    EXPECT_EQ(one.at(Path("in/encrypted-user-password-libreoffice.pdf")).value("status"), "skipped");
    EXPECT_EQ(one.at(Path("in/links-libreoffice-writer.pdf")).value("status"), "converted");
    const QStringList written = QDir(Path("single")).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(written.contains("same.docx") && written.contains("same(1).docx")) << written.join(' ').toStdString();
    // The sharded folder must hold exactly the same names, so the (1) suffix comes out the same
    // even with shards writing concurrently.
    EXPECT_EQ(QDir(Path("sharded")).entryList(QDir::Files, QDir::Name), written);
}

TEST_F(ScaleOutTest, InputListsFromAFileAndFromStandardInput) {
    const QString a = kCorpus + "/links-libreoffice-writer.pdf", b = kCorpus + "/annotations-simple.pdf";
    QFile list(Path("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The list mixes a CRLF ending, an empty line and a spaces-only line; the run must still see
    // exactly two files.
    list.write(QFile::encodeName(a) + "\r\n\n   \n" + QFile::encodeName(b) + "\n");
    list.close();
    struct {
        const char* name;
        QStringList args;
        QByteArray input;
    } const forms[] = {
        {"file", {"--inputs", Path("list.txt")}, {}},
        {"standard input", {"--inputs", "-"}, QFile::encodeName(b) + "\n\n" + QFile::encodeName(a)},
    };
    int run = 0;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const QString out = Path(QStringLiteral("out%1").arg(++run));
        const TToolResult result = m_runner.Run(ConverterPath(), form.args + QStringList{"--to", "txt", "--out", out}, form.input);
        EXPECT_EQ(result.ExitStatus, 0) << result.Err.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
                  QStringList({"annotations-simple.txt", "links-libreoffice-writer.txt"}));
        EXPECT_TRUE(result.Out.contains("2 file(s): 2 converted")) << result.Out.toStdString();
    }

    // Standard input serves one reader only.
    const TToolResult both = m_runner.Run(ConverterPath(), {"--inputs", "-", "--password", "-"}, "x\n");
    EXPECT_EQ(both.ExitStatus, 2);
    EXPECT_TRUE(both.Err.contains("only one of --inputs and --password")) << both.Err.toStdString();
    // An empty list is a usage error; a shard left without files is not.
    const TToolResult empty = m_runner.Run(ConverterPath(), {"--inputs", "-"}, "\n\n");
    EXPECT_EQ(empty.ExitStatus, 2);
    EXPECT_TRUE(empty.Err.contains("the input list is empty")) << empty.Err.toStdString();
    // With one file, shard 5 of 8 has nothing to do: exit 0 with a note on standard error.
    const TToolResult spare = m_runner.Run(ConverterPath(), {"--shard", "5/8", "--out", Path("spare"), a});
    EXPECT_EQ(spare.ExitStatus, 0) << spare.Err.toStdString();
    EXPECT_TRUE(spare.Err.contains("shard 5/8 has no file (there are 1)")) << spare.Err.toStdString();
}

TEST_F(ScaleOutTest, BadShardsAreRefused) {
    // Refused: an index equal to the count, a negative index, a zero count, non-numbers, no slash,
    // and an empty value.
    for (const char* shard : {"3/3", "-1/3", "1/0", "a/b", "2", ""}) {
        const TToolResult run = m_runner.Run(ConverterPath(), {"--shard", shard, kCorpus + "/links-libreoffice-writer.pdf"});
        EXPECT_EQ(run.ExitStatus, 2) << shard;
        EXPECT_TRUE(run.Err.contains("--shard needs K/N")) << shard << ": " << run.Err.toStdString();
    }
}

}  // namespace
