// The command line of dokumo-convert.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include "convert/Recognition.h"
#include "jobs/JobTypes.h"

struct TCliOptions {
    TFileFormat Format = ffWord;
    QString FormatName = QStringLiteral("docx");
    QString OutDir;          // empty: beside each source
    QString Pages;           // empty: all pages
    QString Password;
    bool HasPassword = false;
    bool Redo = false;
    int Jobs = 1;
    int ImageType = 0;           // --image-type: 0 jpg, 1 bmp, 2 png, 3 gif, 4 tiff
    bool ExtractImages = false;  // --extract-images
    TRecognitionChoice Recognition;  // --ocr, --ocr-lang
    bool FlowParagraphs = false;     // --layout flow (true) or exact
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    bool Worker = false;     // internal: files from stdin, results on stdout
    int ShardIndex = 0;      // --shard K/N: K
    int ShardCount = 1;      // --shard K/N: N (1: no sharding)
    QString ReportFile;      // --report: JSON lines appended per finished file
    // --dump-layout FIRST[-LAST]: print the layout stages of these pages of
    // the one input instead of converting; 0 when not asked for.
    int DumpFirst = 0, DumpLast = 0;
    QStringList Inputs;      // from the command line, then from --inputs
};

inline constexpr int kExitConverted = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// Parses `args` (without the program name). Returns an error text for the
// user, or an empty text. Reads --password-file and --inputs. The page range is checked
// against the page-selection grammar (the page counts come later).
QString ParseCliOptions(const QStringList& args, TCliOptions& options);

// `args` as they may be logged or shown: the value of every --password
// (separate or after "=") replaced by "***".
QStringList MaskedArguments(const QStringList& args);

// --help.
QString UsageText();

// The picture type of an --image-type name ("jpg", "bmp", "png", "gif",
// "tiff"); false for none.
bool ImageTypeFromName(const QString& name, int& type);

// "K/N" of --shard: 0 <= K < N. Returns an error text, or an empty text.
QString ParseShard(const QString& text, int& index, int& count);

// The paths of an --inputs file, one a line; blank lines are skipped and a
// line's "\r" end is dropped. Appends to `paths`.
void ReadInputList(QIODevice& file, QStringList& paths);

// The output format of a --to name ("docx", "xlsx", ...); false for none.
bool FormatFromName(const QString& name, TFileFormat& format);
