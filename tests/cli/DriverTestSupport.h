// Shared set-up of the driver tests: languages, the built engine, a
// private trash and output folder.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

#include "convert/Convert.h"
#include "jobs/DokumoProj.h"

// The corpus file `name`.
QString CorpusFile(const char* name);

// Loads the shipped languages and binds jobs to the engine in the build's
// program folder. Once per process.
void PrepareDriverTests();

// A job for `outFormat` whose files are `sources` (probed through
// `driver`-to-be), each with all pages, targets in `outputFolder`.
struct TTestJob {
    std::unique_ptr<TDokumoProj> job;
    TConvertOwner driver;
};
TTestJob MakeJob(TFileFormat outFormat, const QStringList& sources, const QString& outputFolder,
                 const QString& password = QString());

// Runs `test` to its end, the driver's messages going to a recording
// window; false when the run did not end within two minutes.
bool RunToEnd(TTestJob& test);

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
