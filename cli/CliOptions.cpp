/*
 * Parses the dokumo-convert command line into TCliOptions. ParseCliOptions walks the arguments
 * once, taking a value either after "=" or from the next argument, and returns the first error it
 * meets. Only after the walk does it read the --inputs lists and the password file, so the checks
 * on standard input and on rival password options see every option first. The helpers read a
 * password without echo on a terminal or from a file's first line, and open "-" as standard input;
 * the remaining functions are small mappings and the --help text.
 */
#include "cli/CliOptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "convert/PageRange.h"

namespace {

// --jobs accepts 1 to this; its error text shows the same bound.
constexpr int kMaxJobs = 64;
// The largest N of --shard K/N.
constexpr int kMaxShards = 1000000;

struct TFormatName {
    const char* name;
    TFileFormat format;
};
// The --to names, matched in any case by FormatFromName; the --to error text lists the same seven
// names, so the two change together.
const TFormatName kFormats[] = {
    {"docx", ffWord}, {"xlsx", ffExcel}, {"pptx", ffPPT}, {"html", ffHtml},
    {"epub", ffEpub}, {"txt", ffTxt},    {"img", ffImage},
};

// Put in place of every password value by MaskedArguments.
const QString kMaskedPassword = QStringLiteral("***");

// Asks for the password on the terminal without echoing it.
bool PromptForPassword(QString& password, QString& error) {
    // The prompt goes to standard error, keeping it apart from what goes to standard output.
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios saved{};
    // tcgetattr fails when standard input is not a terminal; then echo is left alone and the line
    // is read as it comes.
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only ECHO is cleared, so line editing and Enter still work; TCSAFLUSH also drops input
        // typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // Echo is restored on every path after the read, before any return.
    if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so a newline keeps later output off the prompt line.
    std::fputc('\n', stderr);
    // Only end of input with nothing read is an error; an empty line ended by Enter gives an empty
    // password, and text ended by end of input without a newline is taken.
    if (c == EOF && line.empty()) {
        error = QStringLiteral("no password was entered");
        return false;
    }
    // A trailing "\r" is dropped, so "pw\r\n" gives "pw".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    password = QString::fromStdString(line);
    // The std::string copy is overwritten with zeros once the QString holds the password.
    std::fill(line.begin(), line.end(), '\0');
    return true;
}

// The first line of a password file ("-": standard input, asked for on a
// terminal), without its end.
bool ReadPasswordFile(const QString& path, QString& password, QString& error) {
    // Only on a terminal does "-" prompt; when standard input is a pipe or file it is read like
    // any file below.
    if (path == QStringLiteral("-") && isatty(STDIN_FILENO)) return PromptForPassword(password, error);
    QFile file;
    // For a path, the comma operator sets the name first and then opens.
    const bool opened = path == QStringLiteral("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return false;
    }
    // Only the first line is read; an empty file gives an empty password.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    password = QString::fromUtf8(line);
    line.fill('\0');
    return true;
}

// Opens `path` for reading, "-" meaning standard input.
bool OpenInput(const QString& path, QFile& file) {
    if (path == QStringLiteral("-")) return file.open(stdin, QIODevice::ReadOnly);
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

}  // namespace

QString ParseShard(const QString& text, int& index, int& count) {
    // Built first with the text given, so every rejection returns the same message.
    const QString usage = QStringLiteral("--shard needs K/N with whole numbers 0 <= K < N (e.g. 0/4), not \"%1\"").arg(text);
    const QStringList parts = text.split(u'/');
    // Exactly one slash: "4" and "1/2/3" give the usage text.
    if (parts.size() != 2) return usage;
    bool okIndex = false, okCount = false;
    // Digits only: toInt would also take "+1" or " 1".
    for (const QString& part : parts)
        if (part.isEmpty() || std::any_of(part.begin(), part.end(), [](QChar c) { return !c.isDigit(); })) return usage;
    // Digits alone can still overflow an int; toInt's ok flag catches that, e.g. for a
    // twenty-digit part.
    const int k = parts[0].toInt(&okIndex), n = parts[1].toInt(&okCount);
    // k cannot be negative, since only digits passed. Example: "3/4" gives index 3 and count 4;
    // "4/4" and "0/0" are rejected.
    if (!okIndex || !okCount || n < 1 || n > kMaxShards || k >= n) return usage;
    // index and count are written only on success.
    index = k;
    count = n;
    return QString();
}

void ReadInputList(QIODevice& file, QStringList& paths) {
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // One "\n" and then one "\r" are removed, so a CRLF list gives clean paths.
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        // Empty or all-blank lines are skipped; other lines keep their surrounding spaces, which
        // become part of the path.
        if (line.trimmed().isEmpty()) continue;
        // decodeName turns the bytes into a QString with Qt's local file-name encoding.
        paths << QFile::decodeName(line);
    }
}

// The first case-insensitive match wins; on false `format` is left as it was.
bool FormatFromName(const QString& name, TFileFormat& format) {
    for (const TFormatName& f : kFormats) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            format = f.format;
            return true;
        }
    }
    return false;
}

QString ParseCliOptions(const QStringList& args, TCliOptions& options) {
    // After "--", every argument is an input, even one starting with "-".
    bool endOfOptions = false;
    QString passwordFile;
    QStringList inputFiles;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A lone "-" and any argument not starting with "-" are inputs.
        if (endOfOptions || !arg.startsWith(u'-') || arg == QStringLiteral("-")) {
            options.Inputs << arg;
            continue;
        }
        QString name = arg, value;
        bool hasValue = false;
        // Only long options are split at "="; the value is all after the first "=", so
        // "--password=a=b" gives "a=b". Short forms such as "-j4" are not split and end as unknown
        // options.
        if (arg.startsWith(QStringLiteral("--")) && arg.contains(u'=')) {
            name = arg.section(u'=', 0, 0);
            value = arg.section(u'=', 1);
            hasValue = true;
        }
        // Takes the "=" value if there is one, otherwise the next argument (moving i past it),
        // even one starting with "-"; false only when no argument is left.
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args.at(++i);
            return true;
        };
        if (name == QStringLiteral("--")) {
            endOfOptions = true;
        } else if (name == QStringLiteral("--help") || name == QStringLiteral("-h")) {
            options.Help = true;
        } else if (name == QStringLiteral("--version")) {
            options.Version = true;
        } else if (name == QStringLiteral("--redo")) {
            options.Redo = true;
        } else if (name == QStringLiteral("--quiet") || name == QStringLiteral("-q")) {
            options.Quiet = true;
        } else if (name == QStringLiteral("--worker")) {
            options.Worker = true;
        } else if (name == QStringLiteral("--to")) {
            if (!takeValue()) return QStringLiteral("--to needs a format");
            if (!FormatFromName(value, options.Format))
                return QStringLiteral("unknown format \"%1\" (docx, xlsx, pptx, html, epub, txt or img)").arg(value);
            // Stored lower-cased, so "--to DOCX" gives "docx".
            options.FormatName = value.toLower();
        } else if (name == QStringLiteral("--image-type")) {
            if (!takeValue() || !ImageTypeFromName(value, options.ImageType))
                return QStringLiteral("--image-type needs jpg, bmp, png, gif or tiff");
        } else if (name == QStringLiteral("--extract-images")) {
            options.ExtractImages = true;
        } else if (name == QStringLiteral("--ocr")) {
            if (!takeValue() || !RecognitionModeFromName(value, options.Recognition.Mode))
                return QStringLiteral("--ocr needs auto, on or off");
        } else if (name == QStringLiteral("--layout")) {
            // The value is compared exactly, so "Flow" is rejected.
            if (!takeValue() || (value != QStringLiteral("flow") && value != QStringLiteral("exact")))
                return QStringLiteral("--layout needs flow or exact");
            options.FlowParagraphs = value == QStringLiteral("flow");
        } else if (name == QStringLiteral("--ocr-lang")) {
            if (!takeValue() || !IsRecognitionLanguageList(value))
                return QStringLiteral("--ocr-lang needs language models joined by \"+\", such as eng+deu");
            options.Recognition.Languages = value;
        } else if (name == QStringLiteral("--out")) {
            if (!takeValue() || value.isEmpty()) return QStringLiteral("--out needs a folder");
            options.OutDir = value;
        } else if (name == QStringLiteral("--pages")) {
            if (!takeValue()) return QStringLiteral("--pages needs a page range");
            // Stored trimmed; INT_MAX as the page count checks only the grammar, since no file's
            // page count is known yet.
            options.Pages = value.trimmed();
            if (!IsValidPageRange(options.Pages, INT_MAX))
                return QStringLiteral("--pages \"%1\": %2")
                    .arg(value, InvalidPageRangeMessage().replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
        } else if (name == QStringLiteral("--password")) {
            if (!takeValue()) return QStringLiteral("--password needs a password");
            // "-" reads it from standard input, so it need not be on the command line.
            if (value == QStringLiteral("-")) {
                if (!passwordFile.isEmpty()) return QStringLiteral("give either --password or --password-file");
                // A "-" value is read after the walk, through the password-file path; Password
                // itself is not touched here.
                passwordFile = value;
            } else
                options.Password = value;
            // Set for both forms; the check after the walk relies on it.
            options.HasPassword = true;
        } else if (name == QStringLiteral("--password-file")) {
            if (!takeValue() || value.isEmpty()) return QStringLiteral("--password-file needs a file");
            // Caught here only when a file or "--password -" came first; a literal --password is
            // caught after the walk.
            if (!passwordFile.isEmpty()) return QStringLiteral("give either --password or --password-file");
            passwordFile = value;
        } else if (name == QStringLiteral("--shard")) {
            if (!takeValue()) return QStringLiteral("--shard needs K/N (e.g. 0/4)");
            // ParseShard writes into the options only when the text is valid.
            const QString error = ParseShard(value, options.ShardIndex, options.ShardCount);
            if (!error.isEmpty()) return error;
        } else if (name == QStringLiteral("--inputs")) {
            if (!takeValue() || value.isEmpty()) return QStringLiteral("--inputs needs a file (\"-\": standard input)");
            // Several --inputs add up; they are read after the walk, in the order given.
            inputFiles << value;
        } else if (name == QStringLiteral("--report")) {
            if (!takeValue() || value.isEmpty()) return QStringLiteral("--report needs a file");
            options.ReportFile = value;
        } else if (name == QStringLiteral("--dump-layout")) {
            // One or two numbers of up to six digits, with blanks allowed around them and the
            // dash: "2" gives 2 to 2, " 2 - 4 " gives 2 to 4.
            const QRegularExpression pages(QStringLiteral("^\\s*(\\d{1,6})\\s*(?:-\\s*(\\d{1,6})\\s*)?$"));
            // With no value left, an empty match object fails hasMatch below.
            const QRegularExpressionMatch match = takeValue() ? pages.match(value) : QRegularExpressionMatch();
            if (!match.hasMatch()) return QStringLiteral("--dump-layout needs a page or a page range such as 2-4");
            options.DumpFirst = match.captured(1).toInt();
            options.DumpLast = match.captured(2).isEmpty() ? options.DumpFirst : match.captured(2).toInt();
            // "0" gives a first page below 1 and "5-3" a last page before the first; both are
            // rejected.
            if (options.DumpFirst < 1 || options.DumpLast < options.DumpFirst)
                return QStringLiteral("--dump-layout \"%1\": pages count from 1, the first before the last").arg(value);
        } else if (name == QStringLiteral("--jobs") || name == QStringLiteral("-j")) {
            if (!takeValue()) return QStringLiteral("--jobs needs a number");
            bool ok = false;
            // toInt fails on text such as "4x", which leaves ok false.
            options.Jobs = value.toInt(&ok);
            if (!ok || options.Jobs < 1 || options.Jobs > kMaxJobs)
                return QStringLiteral("--jobs needs a number from 1 to %1").arg(kMaxJobs);
        } else {
            // The whole argument is echoed, including any "=value".
            return QStringLiteral("unknown option %1").arg(arg);
        }
    }
    // --help or --version returns before any list is read or any password asked for, and before
    // the check for inputs.
    if (options.Help || options.Version) return QString();
    // Standard input can feed one reader: two "--inputs -", or one with a "-" password, are
    // rejected. Example: one "-" list and "--password -" count 1 + 1 = 2.
    if (inputFiles.count(QStringLiteral("-")) + (passwordFile == QStringLiteral("-") ? 1 : 0) > 1)
        return QStringLiteral("only one of --inputs and --password can read standard input");
    // The lists' paths are appended after those of the command line.
    for (const QString& list : inputFiles) {
        QFile file;
        if (!OpenInput(list, file))
            return QStringLiteral("cannot read the input list %1: %2").arg(list, file.errorString());
        ReadInputList(file, options.Inputs);
    }
    if (!passwordFile.isEmpty()) {
        // A non-empty literal --password beside a password file is refused; "--password -" left
        // Password empty, so it passes and "-" is read here.
        if (options.HasPassword && !options.Password.isEmpty())
            return QStringLiteral("give either --password or --password-file");
        QString error;
        if (!ReadPasswordFile(passwordFile, options.Password, error)) return error;
        options.HasPassword = true;
    }
    // A worker takes its files from standard input, so it may start with no inputs.
    if (options.Inputs.isEmpty() && !options.Worker)
        return inputFiles.isEmpty() ? QStringLiteral("no PDF file or folder given")
                                    : QStringLiteral("no PDF file or folder given (the input list is empty)");
    // The one input is counted after the lists were read, so a list entry counts too.
    if (options.DumpFirst > 0 && options.Inputs.size() != 1) return QStringLiteral("--dump-layout takes one PDF file");
    return QString();
}

QStringList MaskedArguments(const QStringList& args) {
    QStringList masked = args;
    for (int i = 0; i < masked.size(); ++i) {
        const QString& arg = masked.at(i);
        // Arguments after "--" are inputs, so none of them is masked.
        if (arg == QStringLiteral("--")) break;
        // The "=" form is masked whatever its value, "-" included.
        if (arg.startsWith(QStringLiteral("--password="))) {
            masked[i] = QStringLiteral("--password=") + kMaskedPassword;
        } else if (arg == QStringLiteral("--password") && i + 1 < masked.size() && masked.at(i + 1) != u'-') {
            masked[++i] = kMaskedPassword;
        }
    }
    return masked;
}

bool ImageTypeFromName(const QString& name, int& type) {
    // The type is the position in this list, jpg 0 to tiff 4, the numbering TCliOptions::ImageType
    // uses; the name is lower-cased, so "PNG" gives 2. On false `type` is left as it was.
    static const QStringList names = {QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("png"),
                                      QStringLiteral("gif"), QStringLiteral("tiff")};
    const int index = static_cast<int>(names.indexOf(name.toLower()));
    if (index < 0) return false;
    type = index;
    return true;
}

QString UsageText() {
    // The text repeats limits the parser holds (the seven format names, 1 to 64 jobs, "-" for
    // standard input), so the two change together.
    return QStringLiteral(
        "Usage: dokumo-convert [OPTIONS] PDF|FOLDER...\n"
        "\n"
        "Converts PDF files into editable documents, file after file and page after\n"
        "page, with the same engine as the Dokumo window. A FOLDER stands for the\n"
        "*.pdf files directly in it.\n"
        "\n"
        "Options:\n"
        "  --to FORMAT          docx (default), xlsx, pptx, html, epub, txt or img.\n"
        "                       html gives a folder NAME/ with index.html, img a\n"
        "                       folder of page pictures NAME_PAGE.jpg.\n"
        "  --image-type TYPE    img: jpg (default), bmp, png, gif or tiff.\n"
        "  --extract-images     img: the images the pages draw (NAME_PAGE_N.EXT,\n"
        "                       JPEG and JPEG 2000 as stored, others as PNG)\n"
        "                       instead of pictures of the pages.\n"
        "  --out DIR            put the results into DIR (created when missing);\n"
        "                       without it each result goes beside its source.\n"
        "  --pages RANGE        pages to convert, e.g. 1,3,5-7: numbers ascending,\n"
        "                       within each file's page count; \"All\" for all pages.\n"
        "  --password PW        open password for locked PDF files; \"-\" reads it\n"
        "                       from standard input (asked for on a terminal).\n"
        "  --password-file F    read the password from the first line of F\n"
        "                       (\"-\" reads standard input); keeps it out of the\n"
        "                       process list.\n"
        "  --ocr MODE           text recognition: auto (default) reads the pages\n"
        "                       that are scans, on reads every page (its own text\n"
        "                       is replaced), off keeps scans as pictures. A page\n"
        "                       read with too little confidence stays a picture.\n"
        "  --layout MODE        Word output: exact (default) writes each line of\n"
        "                       the PDF as a paragraph; flow writes the lines of\n"
        "                       a paragraph as one paragraph that reflows when\n"
        "                       edited.\n"
        "  --ocr-lang LANGS     language models joined by \"+\", e.g. eng+deu;\n"
        "                       default: the locale's language and English.\n"
        "                       Models not installed are left out.\n"
        "  --redo               convert again files whose result already exists\n"
        "                       (the new result gets a free name such as a(1).docx).\n"
        "                       Without it such files are reported as already\n"
        "                       converted and left alone.\n"
        "  --jobs N             convert in N worker processes at once (1 to 64).\n"
        "  --inputs FILE        also convert the paths listed in FILE, one a line\n"
        "                       (\"-\": standard input); blank lines are skipped.\n"
        "  --shard K/N          convert only every N-th file of the sorted list of\n"
        "                       all inputs, starting at position K (0 <= K < N), so\n"
        "                       that N runs on N machines share the work. Results\n"
        "                       get the names a single run would give them.\n"
        "  --report FILE        append one JSON line per finished file (source,\n"
        "                       target, pages, status, note, seconds,\n"
        "                       engine_version); many runs can share one file.\n"
        "  --dump-layout PAGES  print how the engine lays out pages FIRST[-LAST] of\n"
        "                       the one PDF given, after each layout stage, to\n"
        "                       standard output, instead of converting.\n"
        "  --quiet              no progress and no summary table; failures only.\n"
        "  --help               this text.\n"
        "\n"
        "An existing file is never overwritten: a result whose name is taken gets\n"
        "\"(1)\", \"(2)\", ... appended. Ctrl+C stops the run: the file being\n"
        "converted leaves nothing behind, finished results stay.\n"
        "\n"
        "Progress goes to standard error (a bar per file on a terminal, plain lines\n"
        "otherwise); the summary table (file, pages, status, seconds, result, note)\n"
        "goes to standard output. Notes: \"scanned\" for scanned PDFs, \"password\"\n"
        "for locked files that were not opened, or the error.\n"
        "\n"
        "Exit status: 0 every file converted (or already converted), 1 some file\n"
        "failed, 2 usage error, 130 stopped by Ctrl+C.\n");
}
