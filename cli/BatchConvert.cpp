/*
 * Converts a list of files inside this process. ConvertBatch builds one job and one converter
 * driver, probes and adds each file, then starts the driver and drains a console sink on the
 * calling thread, turning its queued messages into listener calls. Classify turns a file's final
 * status and the driver's outcome into a result with a state and a note. The finish lambda and the
 * `reported` flags give each file one FileFinished call, plus one more only when the
 * classification after the run changes its state. InterruptRequested is read both while files are
 * added and during the run.
 */
#include "cli/BatchConvert.h"

#include <QFileInfo>

#include <chrono>
#include <memory>

#include "cli/ConsoleSink.h"
#include "convert/EngineBinding.h"
#include "convert/FormatConverters.h"
#include "convert/PageRange.h"
#include "convert/TargetPath.h"
#include "jobs/DokumoProj.h"

namespace {

constexpr int kPollMs = 10;  // the end of a run is noticed within this time

// The two-character "\n\r" pair is replaced first so it becomes one space, not two; then a lone
// "\n" becomes a space and a stray "\r" is dropped. Example: "a\n\rb\nc\r" gives "a b\nc\r", then
// "a b c\r", then "a b c".
QString OneLine(QString text) {
    text.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

// A code counts as a write error only when it equals kFileErrorWriting; every other code counts as
// a read error. Example: one write code and two others give "2 page(s) could not be read, 1
// page(s) could not be written"; an empty list gives an empty text.
QString PageErrorNote(const QList<int>& errors) {
    int reading = 0, writing = 0;
    for (int code : errors) (code == kFileErrorWriting ? writing : reading)++;
    QStringList parts;
    if (reading) parts << QStringLiteral("%1 page(s) could not be read").arg(reading);
    if (writing) parts << QStringLiteral("%1 page(s) could not be written").arg(writing);
    return parts.join(QStringLiteral(", "));
}

// `probeSeconds`: the time the file's probing took when it was added, part
// of what converting it cost.
TFileResult Classify(const TFileInfo& file, const TFileOutcome& outcome, const QString& ext, bool passwordGiven,
                     double probeSeconds) {
    // The branches are tried in order and the first match wins: a missing file, a stop, a password
    // refusal, an error text, a finished file whose target exists, a finished file with no page
    // list, a file never begun; anything else is a failure with no result.
    TFileResult r;
    r.Source = file.Source();
    // With an empty page list the file's total page count is used, otherwise the number of listed
    // pages.
    r.Pages = file.PageList().isEmpty() ? file.TotalPage() : static_cast<int>(file.PageList().size());
    r.Seconds = file.ConvertTime() + probeSeconds;
    r.Scanned = file.OCRFileFlag();
    QStringList notes;
    // "scanned" goes first in the note and is kept whatever the state turns out to be.
    if (r.Scanned) notes << QStringLiteral("scanned");
    if (file.FileStatus() == fsNotExists) {
        r.State = TResultState::Failed;
        // Only a missing file gets -1 pages; every other state keeps a count.
        r.Pages = -1;
        notes << QStringLiteral("file not found");
    } else if (outcome.Stopped) {
        r.State = TResultState::Stopped;
        notes << QStringLiteral("stopped; nothing of it was kept");
    } else if (outcome.OpenResult == kOpenPasswordNeeded) {
        r.State = TResultState::Skipped;
        // The state is Skipped either way; whether a password was given only changes the wording.
        notes << (passwordGiven ? QStringLiteral("password (the one given does not open it)") : QStringLiteral("password"));
    } else if (!outcome.Failure.isEmpty()) {
        r.State = TResultState::Failed;
        notes << OneLine(outcome.Failure);
    } else if (file.FileStatus() == fsFinish && TargetExists(file.OutFile(), ext)) {
        r.State = TResultState::Converted;
        r.Result = file.OutFile();
        // Page errors come before the warnings. Example note: "scanned; 1 page(s) could not be
        // read; some drawings simplified".
        if (!outcome.PageErrors.isEmpty()) notes << PageErrorNote(outcome.PageErrors);
        if (outcome.Warnings.contains(kWarnDrawingSimplified)) notes << QStringLiteral("some drawings simplified");
        if (outcome.Warnings.contains(kWarnPartNotRead)) notes << QStringLiteral("damaged parts of pages left out");
        if (outcome.Warnings.contains(kWarnPictureReduced))
            notes << QStringLiteral("pictures reduced to their size limit");
    } else if (file.FileStatus() == fsFinish && file.PageList().isEmpty()) {
        r.State = TResultState::Skipped;
        notes << QStringLiteral("no page to convert");
    } else if (file.FileStatus() == fsNew) {
        r.State = TResultState::Stopped;
        notes << QStringLiteral("not started");
    } else {
        r.State = TResultState::Failed;
        notes << QStringLiteral("no result was written");
    }
    r.Note = notes.join(QStringLiteral("; "));
    return r;
}

}  // namespace

// A function-local static: one flag for the whole process, made on first call, which the SIGINT
// handler writes while the batch thread reads it.
std::atomic<bool>& InterruptRequested() {
    static std::atomic<bool> requested{false};
    return requested;
}

std::vector<TFileResult> ConvertBatch(const TCliOptions& options, const std::vector<TBatchFile>& files,
                                      IBatchListener& listener) {
    // Every slot gets its source and "not started" up front, so each early return still gives one
    // result per file, in order.
    std::vector<TFileResult> results(files.size());
    std::vector<bool> reported(files.size(), false);
    // The result is always stored but reported only the first time, so a file that ends twice gets
    // one FileFinished here.
    auto finish = [&](size_t index, const TFileResult& result) {
        results[index] = result;
        if (!reported[index]) listener.FileFinished(static_cast<int>(index), result);
        reported[index] = true;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        results[i].Source = files[i].Source;
        results[i].Note = QStringLiteral("not started");
    }

    // One job from PDF into the chosen format for the whole list; the picture options are set
    // before the driver is created from the job.
    TDokumoProj job(ffPdf, options.Format);
    job.ImageSetting()->SetImageType(options.ImageType);
    // Pictures of whole pages are made unless --extract-images asks for the images the pages draw.
    job.ImageSetting()->SetEachPageAsAnImage(!options.ExtractImages);
    // The driver posts its last messages while the run ends: the window it
    // posts to must outlive it (locals end in reverse order).
    TConsoleSink sink;
    // CreateConverter can return an empty owner, hence the checks on `driver` below.
    TConvertOwner driver = CreateConverter(&job);
    if (driver) driver->SetRecognition(options.Recognition);
    if (driver) driver->SetFlowParagraphs(options.FlowParagraphs);
    // Classify uses this extension to look for each file's result.
    const QString ext = job.Setting()->OutFormat()->ExtName();
    // Without a driver, or with one that could not bind, every file fails with the same reason,
    // which is also sent once as a notice.
    if (!driver || !driver->Bound()) {
        const QString why = driver ? driver->BindError()
                                   : QStringLiteral("There is no converter for %1.").arg(options.FormatName);
        listener.Notice(why);
        for (size_t i = 0; i < files.size(); ++i) {
            TFileResult r = results[i];
            r.State = TResultState::Failed;
            r.Note = why;
            finish(i, r);
        }
        return results;
    }

    // Adding the files: probe each for its password and page count, ask
    // whether it is scanned, and check the page selection against it.
    std::vector<size_t> batchIndexOf;
    std::vector<double> probeSeconds;  // by job index
    // An interrupt ends the adding: files not yet added keep "not started", and a run of those
    // already added starts and is stopped by the loop below.
    for (size_t i = 0; i < files.size() && !InterruptRequested(); ++i) {
        const auto probeStart = std::chrono::steady_clock::now();
        // NewFile appends, so the new file is the job's last; the deletion of Count() - 1 below
        // relies on this.
        TFileInfo* file = job.Files()->NewFile();
        file->SetSource(files[i].Source);
        if (options.HasPassword) {
            file->SetUserPassword(options.Password);
            // The one password is set as both the user and the owner password.
            file->SetOwerPasswd(options.Password);
        }
        // A path that is not a regular file is still added, without probing.
        if (QFileInfo(files[i].Source).isFile()) {
            driver->ProbeFile(file);
            // IsScanned is asked only when probing found pages; an EConvertError from it counts
            // the file as not scanned instead of ending the batch.
            if (file->TotalPage() > 0) {
                try {
                    file->SetOCRFileFlag(driver->IsScanned(files[i].Source));
                } catch (const EConvertError&) {
                    file->SetOCRFileFlag(false);
                }
            }
        }
        // Empty --pages or the all-pages word in any case selects every page.
        const bool allPages = options.Pages.isEmpty() ||
                              options.Pages.compare(AllPagesWord(), Qt::CaseInsensitive) == 0;
        // The parser checked only the grammar; here the range meets each file's page count. When
        // TotalPage() is 0 no check is possible and the range is kept.
        if (!allPages && file->TotalPage() > 0 && !IsValidPageRange(options.Pages, file->TotalPage())) {
            TFileResult r = results[i];
            r.State = TResultState::Failed;
            r.Pages = file->TotalPage();
            r.Note = QStringLiteral("--pages %1: %2 (the file has %3 pages)")
                         .arg(options.Pages, OneLine(InvalidPageRangeMessage()))
                         .arg(file->TotalPage());
            // The rejected file never gets a job index, so batchIndexOf keeps matching the job's
            // file list.
            job.Files()->Delete(job.Files()->Count() - 1);
            finish(i, r);
            continue;
        }
        // An all-pages choice is stored as AllPagesWord itself, whatever case was typed.
        file->SetPageScore(allPages ? AllPagesWord() : options.Pages);
        file->SetOutFile(files[i].Target);
        // batchIndexOf[j] is the batch index of job file j and probeSeconds[j] its probe time;
        // both grow only for kept files, so both stay as long as the job's list.
        batchIndexOf.push_back(i);
        probeSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - probeStart).count());
    }
    // Nothing was added (every range rejected, or an interrupt before the first file): the driver
    // is not started.
    if (job.Files()->Count() == 0) return results;

    driver->SetWindow(&sink);
    std::vector<bool> started(files.size(), false);
    // Runs on this thread for each taken event. Message boxes become notices; other messages carry
    // the job index in WParam, turned into the batch index for the listener, and an index out of
    // range is dropped.
    auto handle = [&](const TConsoleEvent& e) {
        if (e.IsBox) {
            listener.Notice(e.Text);
            return;
        }
        if (e.Message == WM_CONVERT_BUTTONS) return;
        if (e.WParam < 0 || e.WParam >= static_cast<intptr_t>(batchIndexOf.size())) return;
        const size_t b = batchIndexOf[static_cast<size_t>(e.WParam)];
        const int jobIndex = static_cast<int>(e.WParam);
        switch (e.Message) {
            case WM_FILE_PROGRESS:
                // FileStarted is sent once, before the first progress of a file; LParam is passed
                // on as the percent.
                if (!started[b]) listener.FileStarted(static_cast<int>(b));
                started[b] = true;
                listener.Progress(static_cast<int>(b), static_cast<int>(e.LParam));
                break;
            case WM_FILE_DONE:
            case WM_FILE_SKIPPED:
                // Done and skipped are both classified from the file's state at this moment; the
                // loop after the run may still revise it.
                finish(b, Classify(*job.Files()->Item(jobIndex), driver->Outcome(jobIndex), ext, options.HasPassword,
                                   probeSeconds[static_cast<size_t>(jobIndex)]));
                break;
            default:
                break;
        }
    };

    driver->Start();
    bool stopAsked = false;
    for (;;) {
        // Stop is asked at most once, however long the flag stays set.
        if (InterruptRequested() && !stopAsked) {
            stopAsked = true;
            driver->Stop();
        }
        // Once the run is over only the events already queued are left:
        // waiting for more would hold every worker's next file.
        const bool over = driver->RunOver();
        TConsoleEvent event;
        // While the run goes on, Take waits up to kPollMs; once it is over it takes only what is
        // queued. After an empty take the run state is read again, since the run may have ended
        // during the wait, so the loop ends only with an empty queue and a finished run.
        if (sink.Take(event, over ? 0 : kPollMs))
            handle(event);
        else if (over || driver->RunOver())
            break;
    }
    // The final word on every file (a stop can undo a file reported done).
    for (size_t j = 0; j < batchIndexOf.size(); ++j) {
        const int jobIndex = static_cast<int>(j);
        const size_t b = batchIndexOf[j];
        const TFileResult final = Classify(*job.Files()->Item(jobIndex), driver->Outcome(jobIndex), ext,
                                           options.HasPassword, probeSeconds[j]);
        // FileFinished is sent again only for a file never reported or whose state changed;
        // results always take the final classification.
        if (!reported[b] || final.State != results[b].State) listener.FileFinished(static_cast<int>(b), final);
        reported[b] = true;
        results[b] = final;
    }
    return results;
}
