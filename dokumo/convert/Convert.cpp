/*
 * Converts the job's files one at a time through the conversion engine, and each file one page at
 * a time. The constructor and Start bind the input and output document objects from the job's
 * adapter list. Start opens the first file, and from then on the engine's Notify callbacks drive
 * the run: a page-done event leads either to the next page (PageDone and ConvertPage) or to saving
 * the file (FinishFile), then NextFile and MoveOn, then ConvertFile for the next file. The atomic
 * state (running, paused, resumed, stopped, idle) is read by every step. The run-over flag and the
 * per-file outcomes are guarded by m_runMutex, with a condition variable so other threads can wait
 * for the end. Progress and results reach the window only as posted or sent messages.
 */
#include "convert/Convert.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

#include "convert/EngineBinding.h"
#include "convert/PageRange.h"
#include "convert/ProgressThread.h"
#include "jobs/PDFProj.h"
#include "lang/LanguageMgr.h"
#include "shell/RunLog.h"

namespace {

void Log(const QString& text) {
    RunLog::WriteLog(text);
}

std::u16string U16(const QString& text) {
    return text.toStdU16String();
}

QString FromU16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QString StatusText(HRESULT status) {
    // Negative statuses are cast to unsigned first, so -1 prints as 0xffffffff rather than with a
    // sign.
    return QStringLiteral("0x%1").arg(static_cast<uint32_t>(status), 8, 16, QLatin1Char('0'));
}

void Check(HRESULT status, const QString& what) {
    // The thrown EConvertError carries both the text and the raw status. Callers catch it to fail
    // the current file instead of the whole run.
    if (!Succeeded(status)) throw EConvertError(what + QStringLiteral(" (engine status %1)").arg(StatusText(status)), status);
}

// Rounds to nearest, halves to even.
int RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode. The default mode gives 2.5 → 2 and 3.5 → 4.
    return static_cast<int>(std::nearbyint(value));
}

QString OpenResultText(int result) {
    // These are the negative results Open reports through its page count. Unknown codes keep their
    // number in the text.
    switch (result) {
        case kOpenPasswordNeeded:
            return QStringLiteral("The file needs a password to open.");
        case kOpenFileMissing:
            return QStringLiteral("The file cannot be read.");
        case kOpenNotPdf:
            return QStringLiteral("The file is not a PDF file.");
        case kOpenDamaged:
            return QStringLiteral("The PDF file is damaged and cannot be repaired.");
        default:
            return QStringLiteral("The file cannot be opened (engine result %1).").arg(result);
    }
}

}  // namespace

TConvert::TConvert(TPDFProj* job) : m_job(job) {
    const TFileFormat out = job->Setting()->OutFormat()->Format();
    // For Word and Excel output the engine's own progress is scaled to 90%, and the last 10% is
    // ticked by ProgressTick while the target is saved. For every other format the share is 100,
    // so the save phase adds nothing.
    m_engineShare = (out == ffWord || out == ffExcel) ? 90 : 100;
    // If binding fails, the references stay null; BindError then explains why and Start refuses to
    // run.
    BindAdapters();
}

TConvert::~TConvert() {
    Shutdown();
}

// ---- reference counting and the sink ----

HRESULT TConvert::QueryInterface(const TGuid& iid, void** out) {
    if (!out) return kE_POINTER;
    // Both the sink interface and the base interface hand out this object, and each successful
    // query adds one reference.
    if (iid == IID_INotifySink || iid == IID_IUnknown) {
        *out = static_cast<INotifySink*>(this);
        AddRef();
        return kS_OK;
    }
    *out = nullptr;
    return kE_NOINTERFACE;
}

uint32_t TConvert::AddRef() {
    return ++m_refCount;
}

uint32_t TConvert::Release() {
    const uint32_t left = --m_refCount;
    // The object frees itself when the last reference goes, so it must be heap-allocated and never
    // deleted directly once it has been handed to the engine.
    if (left == 0) delete this;
    return left;
}

// ---- binding ----

void TConvert::BindAdapters() {
    try {
        const TFileItr* in = m_job->Setting()->InFormat();
        const TFileItr* out = m_job->Setting()->OutFormat();
        const QString inExt = in->ExtName(), inVersion = in->VersionName();
        const QString outExt = out->ExtName(), outVersion = out->VersionName();
        // Share adds this object's own reference. Without an engine the method returns with
        // nothing bound.
        m_enumCtrl = TComRef<IEnumCtrl>::Share(m_job->Engine());
        if (!m_enumCtrl) return;
        TAdpterList* adapters = m_job->AdapterList();
        // The adapter list belongs to the job, so enumeration happens only while that list is
        // empty; later bindings reuse the adapters already found.
        if (adapters->Count() == 0) {
            EnumerateAdapters(inExt, inVersion, outExt, outVersion);
            if (adapters->Count() > 0) Log(QStringLiteral("FInDocObj and FOutDocObj Create Success."));
        }
        for (int i = 0; i < adapters->Count(); ++i) {
            TConvertAdpterInfo* adapter = adapters->Item(i);
            // Adapters are matched on extension and version, both case-insensitively.
            const bool isIn = adapter->FileType.compare(inExt, Qt::CaseInsensitive) == 0 &&
                              adapter->Version.compare(inVersion, Qt::CaseInsensitive) == 0;
            const bool isOut = adapter->FileType.compare(outExt, Qt::CaseInsensitive) == 0 &&
                               adapter->Version.compare(outVersion, Qt::CaseInsensitive) == 0;
            if (isIn) {
                // The probe document is the same object as the input document and shares its
                // reference.
                m_inDoc = TComRef<IDocObject>::Share(adapter->DocObject.get());
                m_probeDoc = m_inDoc;
                m_inKey = adapter->Key;
            }
            if (isOut) {
                m_outDoc = TComRef<IDocObject>::Share(adapter->DocObject.get());
                m_outKey = adapter->Key;
            }
            // When one adapter matches both input and output (the same format), a separate output
            // object is created so reading and writing do not share one object. Put releases the
            // shared reference first.
            if (m_outDoc && m_outDoc.Get() == m_inDoc.Get()) {
                Check(m_enumCtrl->CreateDocObject(m_outKey, m_outDoc.Put()), QStringLiteral("CreateDocObject"));
            }
            // The loop stops at the first point where both sides are bound. Input and output may
            // be found in different iterations.
            if (m_inDoc && m_outDoc) {
                Log(QStringLiteral("InKey:%1 OutKey:%2").arg(m_inKey).arg(m_outKey));
                Log(QStringLiteral("Output Format Information: ") + outVersion + QStringLiteral("  ") + outExt);
                break;
            }
        }
    } catch (const std::exception& e) {
        // Any std::exception, including a failed Check, leaves whatever was already bound and is
        // only logged.
        Log(QStringLiteral("CoEnumCtrl.Create Faild!"));
        Log(QString::fromStdString(e.what()));
    }
}

void TConvert::EnumerateAdapters(const QString& inExt, const QString& inVersion, const QString& outExt,
                                 const QString& outVersion) {
    Log(QStringLiteral("Input Format(%1,%2), Output Format(%3,%4)").arg(inExt, inVersion, outExt, outVersion));
    int32_t count = 0;
    const std::u16string plugins = U16(EngineFolder() + QStringLiteral("plugins/"));
    // The count from LoadAdapters bounds the loop. The loop also ends early when the enumerator
    // returns anything but S_OK or fewer than one key.
    Check(m_enumCtrl->LoadAdapters(plugins.c_str(), &count), QStringLiteral("LoadAdapters"));
    Log(QStringLiteral("EnumCtrl count:") + QString::number(count));
    TComRef<IEnumAdapterKeys> keys;
    Check(m_enumCtrl->GetEnumerator(keys.Put()), QStringLiteral("GetEnumerator"));
    m_inKey = m_outKey = 0;
    for (int32_t n = 0; n < count && keys; ++n) {
        int32_t key = 0;
        uint32_t fetched = 0;
        if (keys->Next(1, &key, &fetched) != kS_OK || fetched != 1) break;
        TFileObjectInfo info;
        Check(m_enumCtrl->GetAdapterInfo(key, &info), QStringLiteral("GetAdapterInfo"));
        const QString ext = FromU16(info.extension), version = FromU16(info.version);
        Log(QStringLiteral("FileType:%1 Version:%2").arg(ext, version));
        IDocObject* doc = nullptr;
        // Every enumerated adapter gets its own document object. That object is owned by a
        // shared_ptr whose deleter calls Release.
        Check(m_enumCtrl->CreateDocObject(key, &doc), QStringLiteral("CreateDocObject"));
        if (ext.compare(outExt, Qt::CaseInsensitive) == 0 && m_outKey == 0)
            Log(QStringLiteral("Output Format Information: ") + version + QStringLiteral("  ") + ext);
        auto* adapter = new TConvertAdpterInfo();
        adapter->FileType = ext;
        adapter->Version = version;
        adapter->DocObject = std::shared_ptr<IDocObject>(doc, [](IDocObject* object) {
            if (object) object->Release();
        });
        adapter->Key = key;
        m_job->AdapterList()->Add(adapter);
    }
}

void TConvert::ReleaseEngineObjects() {
    // Disconnect must run while m_opCtrl still exists, because it unadvises through it. After that
    // the operation is released before the documents it uses, and the documents before the
    // controller that created them.
    Disconnect();
    m_opCtrl.Reset();
    m_probeDoc.Reset();
    m_outDoc.Reset();
    m_inDoc.Reset();
    m_enumCtrl.Reset();
}

void TConvert::Connect() {
    // Connect does nothing when already connected or when there is no operation. The cookie it
    // stores is what Disconnect later hands to Unadvise.
    if (m_connected || !m_opCtrl) return;
    Log(QStringLiteral("Connect Notify"));
    Check(m_opCtrl->Advise(this, &m_cookie), QStringLiteral("Advise"));
    m_connected = true;
}

void TConvert::Disconnect() {
    // The exchange clears the flag atomically, so only one caller ever unadvises.
    if (!m_connected.exchange(false) || !m_opCtrl) return;
    Log(QStringLiteral("Disconnect Notify"));
    m_opCtrl->Unadvise(m_cookie);
}

void TConvert::Shutdown() {
    const int state = m_state;
    // An active run is stopped first, then the engine gets up to 30 s to go idle. The ticker,
    // whose thread calls back into this object, is destroyed before the engine objects are
    // released.
    if (state == stRunning || state == stPaused || state == stResumed) Stop();
    if (m_opCtrl) m_opCtrl->WaitIdle(30000);
    m_ticker.reset();
    ReleaseEngineObjects();
}

QString TConvert::BindError() const {
    // The checks run in order (engine, then input, then output), so only the first missing piece
    // is reported. The result is empty when everything is bound.
    if (!m_enumCtrl) {
        const QString why = LastEngineError();
        return why.isEmpty() ? QStringLiteral("The conversion engine is not loaded.") : why;
    }
    const TFileItr* in = m_job->Setting()->InFormat();
    const TFileItr* out = m_job->Setting()->OutFormat();
    if (!m_inDoc)
        return QStringLiteral("The conversion engine cannot read %1 (%2) files.").arg(in->ExtName(), in->VersionName());
    if (!m_outDoc)
        return QStringLiteral("The conversion engine has no converter for %1 (%2) yet.")
            .arg(out->ExtName(), out->VersionName());
    return QString();
}

// ---- the run ----

bool TConvert::Start() {
    Log(QStringLiteral("Start Convert"));
    m_fileIndex = 0;
    // Each run rebinds from scratch, so no operation or open document carries over from an earlier
    // run.
    ReleaseEngineObjects();
    BindAdapters();
    // A failed bind returns before the state or the outcomes change.
    if (!m_enumCtrl || !m_inDoc || !m_outDoc) {
        StartFailed();
        return false;
    }
    {
        std::lock_guard lock(m_runMutex);
        m_runOver = false;
        // The outcomes are sized to the file count under the lock. Outcome and SetOutcome ignore
        // any index outside this size.
        m_outcomes.assign(static_cast<size_t>(FileCount()), TFileOutcome());
    }
    m_stopReported = false;
    m_pendingNext = false;
    m_state = stRunning;
    BeforeRun();
    // With no files, EndRun marks the run over, and ConvertFile(0) then returns at once because
    // the index is not below the count.
    if (FileCount() == 0) EndRun();
    ConvertFile(0);
    // The result is true only if an operation exists by now. A run whose first files were skipped,
    // or failed before the operation was created, reports false.
    return static_cast<bool>(m_opCtrl);
}

void TConvert::ConvertFile(int index) {
    // The start tick is set before the early return and before each skip, so it always marks the
    // latest file attempted.
    m_fileStartTick = TClock::now();
    if (m_state == stStopped || index >= FileCount()) return;
    TFileInfo* file = File(index);
    const bool last = index == FileCount() - 1;
    if (!QFileInfo(file->Source()).isFile()) {
        file->SetFileStatus(fsNotExists);
        SetOutcome(index, [](TFileOutcome& o) { o.Failure = QStringLiteral("The file was not found."); });
        // A missing last file ends the run before the synchronous skip message, so the receiver
        // already sees the run as over. For an earlier file the following files are converted
        // first, and the skip notice for this file is sent only afterwards.
        if (last) {
            EndRun();
            Send(WM_FILE_SKIPPED, index, 1);
            return;
        }
        m_fileIndex = index + 1;
        ConvertFile(m_fileIndex);
        Send(WM_FILE_SKIPPED, index, 0);
        return;
    }
    Log(QStringLiteral("Start Convert File:") + file->Source());
    if (file->FileStatus() == fsFinish) {
        Log(QStringLiteral("The file \"%1\" has been converted").arg(file->Source()));
        // An already finished file has its page index set to its last page, so NextFile can treat
        // it as fully done when it is the last file.
        m_pageIndex = PageCount(index) - 1;
        NextFile();
        return;
    }
    OpenAndStart(index);
}

void TConvert::OpenAndStart(int index) {
    TFileInfo* file = File(index);
    // This flag tells the catch handler and FailFile whether a target was opened and must be
    // closed and removed.
    m_targetOpen = false;
    try {
        const QString folder = QFileInfo(file->OutFile()).absolutePath();
        // An empty target name, or a folder that cannot be created, fails only this file.
        if (file->OutFile().isEmpty() || !QDir().mkpath(folder))
            throw EConvertError(QStringLiteral("Unable to create the folder %1").arg(folder), kE_FAIL);

        TPasswdInfo passwords;
        passwords.filePath = U16(file->Source());
        passwords.OwerPasswd = U16(file->OwerPasswd());
        passwords.UserPassword = U16(file->UserPassword());
        // The engine receives the address of a local struct, which stays valid until this method
        // returns.
        SetParam(m_inDoc.Get(), kParamPassword, reinterpret_cast<intptr_t>(&passwords));

        TRecognitionChoice choice;
        {
            std::lock_guard lock(m_recognitionMutex);
            // The choice is copied under its lock, so this file uses one consistent recognition
            // choice throughout.
            choice = m_recognition;
        }
        TRecognitionInfo recognition;
        recognition.mode = choice.Mode;
        // When no languages were chosen, the default is derived from the system locale name, for
        // example "de_DE".
        recognition.languages = U16(choice.Languages.isEmpty() ? DefaultRecognitionLanguages(QLocale::system().name())
                                                               : choice.Languages);
        SetParam(m_inDoc.Get(), kParamRecognition, reinterpret_cast<intptr_t>(&recognition));

        const std::u16string source = U16(file->Source());
        int32_t pages = 0;
        // Open reports the page count through `pages`. A negative value is an open failure code
        // and is handled below rather than thrown.
        Check(m_inDoc->Open(source.c_str(), kOpenSource, &pages), QStringLiteral("Open"));
        SetOutcome(index, [pages](TFileOutcome& o) { o.OpenResult = pages; });
        if (pages < 0) {
            if (pages == kOpenPasswordNeeded)
                Log(QStringLiteral("password Error."));
            else
                Log(QStringLiteral("Open Result: ") + QString::number(pages));
            SetOutcome(index, [pages](TFileOutcome& o) { o.Failure = OpenResultText(pages); });
            m_pageIndex = -1;
            const QString target = file->OutFile();
            // The target is read before SetPageScore and written back after it, so the file keeps
            // its target name after the page selection is reset to all pages.
            file->SetPageScore(AllPagesWord());
            file->SetOutFile(target);  // the target stays assigned
            file->ParsePageScore(QString());
            // For HTML output, any result codes below the password code also remove whatever
            // already exists at the target.
            if (pages < kOpenPasswordNeeded && m_job->Setting()->OutFormat()->Format() == ffHtml)
                RemoveOutput(target);
            NextFile();
            return;
        }
        // A page count that differs from the recorded one replaces the total and resets the
        // selection to all pages, again keeping the target.
        if (pages != file->TotalPage()) {
            const QString target = file->OutFile();
            file->SetTotalPage(pages);
            file->SetPageScore(AllPagesWord());
            file->SetOutFile(target);
        }
        file->RebuildPageList();
        if (file->PageList().isEmpty()) {
            // Nothing selected that this file has: no target is written.
            Log(QStringLiteral("No page selected in \"%1\"; the file is passed over.").arg(file->Source()));
            m_pageIndex = -1;
            NextFile();
            return;
        }
        const std::u16string target = U16(file->OutFile());
        int32_t total = file->TotalPage();
        // `total` is passed in and may be updated by the engine. A failure message names the
        // target file.
        Check(m_outDoc->Open(target.c_str(), kOpenTarget, &total), QStringLiteral("Unable to create %1").arg(file->OutFile()));
        m_targetOpen = true;
        if (!m_opCtrl) {
            // The operation is created once per run and reused for later files. A failed creation
            // leaves it null.
            if (!Succeeded(m_enumCtrl->CreateOperation(m_inDoc.Get(), m_outDoc.Get(), m_opCtrl.Put()))) m_opCtrl.Reset();
        }
        ApplySettings(*file);
        // Without an operation the target is closed and removed, and the whole run ends; the
        // remaining files are not attempted.
        if (!m_opCtrl) {
            ShowMessage(LangText(QStringLiteral("sFileconvertFaild"), QStringLiteral("The conversion could not be started.")),
                        TMessageButtons::Ok, TMessageIcon::Error);
            Log(QStringLiteral("ConvertCtrl Faild."));
            m_outDoc->Close();
            RemoveOutput(file->OutFile());
            SetOutcome(index, [](TFileOutcome& o) { o.Failure = QStringLiteral("The conversion could not be started."); });
            EndRun();
            return;
        }
        // The sink is attached once per run; later files find it already connected.
        Connect();
        m_pageIndex = 0;
        file->SetFileStatus(fsCoverting);
        // FinishFile measures the time since this tick to choose the save-phase ticker interval.
        m_pagesStartTick = TClock::now();
        ConvertPage(index, 0);
    } catch (const EConvertError& error) {
        // Any EConvertError raised while opening fails just this file. m_targetOpen tells FailFile
        // whether there is a target to close and delete.
        FailFile(index, error, m_targetOpen);
    }
}

void TConvert::ConvertPage(int index, int pageIndex) {
    // A stop is checked before every page, so a stopped run ends here instead of converting
    // further.
    if (m_state == stStopped) {
        Stopped();
        return;
    }
    TFileInfo* file = File(index);
    // PageList holds page numbers as text. An index past the end yields an empty string, and toInt
    // turns that into 0.
    const QString number = file->PageList().value(pageIndex);
    Log(QStringLiteral("Start Convert File Page:") + number);
    // Posted before the engine can report the page's own progress.
    if (pageIndex == 0) Post(WM_FILE_PROGRESS, m_fileIndex, 0);
    const int page = number.toInt();
    // Exactly one page is requested at a time; the engine's page-done event asks for the next one.
    Check(m_opCtrl->ConvertPages(page, page), QStringLiteral("Page %1 cannot be converted").arg(number));
}

// This is the engine's callback. data[1] holds the code or event, and data[0] holds a page or file
// index. Exceptions are caught here so none cross back into the engine, and 0 is returned in every
// case.
int32_t TConvert::Notify(int32_t kind, const int32_t* data) {
    if (!data) return 0;
    try {
        switch (kind) {
            case kNotifyError: {
                Log(QStringLiteral("Error code: %1").arg(data[1]));
                const int index = m_fileIndex;
                // A page error is recorded against the current file, and the run goes on.
                SetOutcome(index, [code = data[1]](TFileOutcome& o) { o.PageErrors << code; });
                Post(WM_FILE_ERROR, index, data[1]);
                break;
            }
            case kNotifyFileError:
                Post(WM_FILE_ERROR, data[0], data[1]);
                break;
            case kNotifyWarning: {
                Log(QStringLiteral("Page %1: warning %2").arg(data[0]).arg(data[1]));
                SetOutcome(m_fileIndex, [code = data[1]](TFileOutcome& o) {
                    if (!o.Warnings.contains(code)) o.Warnings << code;
                });
                break;
            }
            case kNotifyEvent:
                if (data[1] == kEventPageDone) {
                    // A page that finishes while paused is only remembered; PageDone ignores the
                    // paused state, and Resume replays it.
                    if (m_state == stPaused) m_pendingNext = true;
                    PageDone();
                } else if (data[1] == kEventStopped) {
                    Stopped();
                } else if (data[1] == kEventNotReady) {
                    ShowMessage(QStringLiteral("emErrorDocItrNoReady"), TMessageButtons::Ok, TMessageIcon::Error);
                    // The page cannot be written; go on so the run does not hang.
                    SetOutcome(m_fileIndex, [](TFileOutcome& o) { o.PageErrors << kErrPageWrite; });
                    // A page the engine reports as not ready is counted as a write error and the
                    // run moves on, except while paused.
                    if (m_state != stPaused) PageDone();
                }
                break;
            case kNotifyProgress: {
                if (m_state == stStopped) break;
                const int pages = PageCount(m_fileIndex);
                if (pages <= 0) break;
                // For example, on page index 1 of 4 with the engine at 50%: (100 + 50) / 4 = 37.5,
                // which rounds to 38. Scaled by a share of 90, that gives 38 × 90 / 100 = 34.
                // Values above 100 are dropped.
                const int percent = FilePercent(m_pageIndex, data[0], pages);
                if (percent <= 100) Post(WM_FILE_PROGRESS, m_fileIndex, percent * m_engineShare / 100);
                break;
            }
            default:
                break;
        }
    } catch (const EConvertError& error) {
        FailFile(m_fileIndex, error, m_targetOpen);
    } catch (const std::exception& error) {
        Log(QStringLiteral("Notify: ") + QString::fromStdString(error.what()));
    }
    return 0;
}

int TConvert::FilePercent(int pageIndex, int pagePercent, int pages) {
    return RoundHalfEven((pageIndex * 100.0 + pagePercent) / pages);
}

void TConvert::PageDone() {
    const int state = m_state;
    // PageDone does nothing while paused or stopped, or when the file index or page index is
    // already past the end.
    if (state == stPaused || state == stStopped) return;
    const int index = m_fileIndex;
    if (index >= FileCount()) return;
    const int pages = PageCount(index);
    if (m_pageIndex >= pages) return;
    // If more selected pages remain, the next one is requested; otherwise the file is saved.
    if (m_pageIndex + 1 < pages) {
        ++m_pageIndex;
        ConvertPage(index, m_pageIndex);
        return;
    }
    Post(WM_CONVERT_BUTTONS, 0, 0);
    FinishFile();
}

void TConvert::FinishFile() {
    const int index = m_fileIndex;
    // At least 1 is used, so an empty page list cannot divide by zero.
    const int pages = std::max(1, PageCount(index));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - m_pagesStartTick).count();
    const long long msPerPage = elapsed / pages;
    m_tickCount = 0;
    m_lastTickPercent = 0;
    m_savePages = pages;
    // Commit and Close block, so the ticker thread posts save-phase progress meanwhile. It is
    // suspended again once both have returned.
    m_saving = true;
    const int interval = TProgressThread::IntervalFor(msPerPage);
    // The ticker is created on the first save and then reused with a new interval for each file.
    if (!m_ticker) {
        m_ticker = std::make_unique<TProgressThread>(interval, [this] { ProgressTick(); });
    } else {
        m_ticker->SetInterval(interval);
        m_ticker->Resume();
    }
    HRESULT commit = m_outDoc->Commit(nullptr);
    HRESULT close = m_outDoc->Close();
    m_targetOpen = false;
    m_ticker->Suspend();
    m_saving = false;
    TFileInfo* file = File(index);
    // Either step failing fails the file. The logged status is Commit's if Commit failed, and
    // otherwise Close's.
    const bool failed = !Succeeded(commit) || !Succeeded(close);
    if (failed) {
        const HRESULT status = Succeeded(commit) ? close : commit;
        Log(QStringLiteral("Commit/Close failed: ") + StatusText(status));
        SetOutcome(index, [&](TFileOutcome& o) {
            o.Failure = QStringLiteral("Unable to write to %1").arg(file->OutFile());
        });
        // The producer leaves nothing behind when it fails; whatever is at
        // this run's own target is not a result.
        RemoveOutput(file->OutFile());
        Post(WM_FILE_ERROR, index, kFileErrorWriting);
    }
    file->SetConvertTime(std::chrono::duration<double>(TClock::now() - m_fileStartTick).count());
    // A failed write marks the file as an error, but the run still moves on to the next file.
    NextFile(failed ? fsError : fsFinish);
}

int TConvert::SavePhasePercent(int engineShare, int tick, int pages) {
    // For example, with a share of 90, 4 pages and tick 2: 90 + round(10 × 2 / 4) = 95. By tick 4
    // the value reaches 100. A share of 100 always gives 100.
    return engineShare + RoundHalfEven(static_cast<double>(100 - engineShare) * tick / std::max(1, pages));
}

void TConvert::ProgressTick() {
    // Once 100% is reached or saving is over, the ticker suspends itself.
    if (m_lastTickPercent < 100 && m_saving) {
        const int tick = ++m_tickCount;
        const int percent = std::min(100, SavePhasePercent(m_engineShare, tick, m_savePages));
        m_lastTickPercent = percent;
        Post(WM_FILE_PROGRESS, m_fileIndex, percent);
    } else if (m_ticker) {
        m_ticker->Suspend();
    }
}

void TConvert::NextFile(TFileStatus status) {
    const int index = m_fileIndex;
    TFileInfo* file = File(index);
    Post(WM_CONVERT_BUTTONS, 1, 0);
    file->SetFileStatus(status);
    const bool last = index >= FileCount() - 1;
    // lastDone is true only for the last file, when the page index points at its last page.
    MoveOn(index, last && m_pageIndex == PageCount(index) - 1);
}

// Ends file `index` (done message, source closed) and goes to the next one.
void TConvert::MoveOn(int index, bool lastDone) {
    const bool last = index >= FileCount() - 1;
    // EndRun comes before the done message, so the final notice arrives with the run already over.
    if (last) EndRun();
    Post(WM_FILE_DONE, index, lastDone ? kFileDoneLast : kFileDoneMore);
    // The input document is closed after every file, whether it succeeded, failed or was skipped.
    m_inDoc->Close();
    if (last) return;
    if (m_state == stStopped) {
        Stopped();
        return;
    }
    m_fileIndex = index + 1;
    // Queued window messages are handled between files, before the next file is opened.
    if (m_window) m_window->ProcessMessages();
    ConvertFile(m_fileIndex);
}

void TConvert::FailFile(int index, const EConvertError& error, bool targetOpened) {
    Log(error.Message());
    TFileInfo* file = File(index);
    SetOutcome(index, [&](TFileOutcome& o) { o.Failure = error.Message(); });
    file->SetFileStatus(fsError);
    Post(WM_FILE_ERROR, index, error.Status());
    if (targetOpened) {
        // The producer writes on Close; nothing of this file may stay.
        m_outDoc->SetParam(kParamStopped, 0);
        m_outDoc->Close();
        m_targetOpen = false;
        RemoveOutput(file->OutFile());
    }
    Post(WM_CONVERT_BUTTONS, 1, 0);
    // Here lastDone depends only on whether this is the last file.
    MoveOn(index, index >= FileCount() - 1);
}

void TConvert::EndRun() {
    int expected = m_state;
    // The state becomes idle unless the run was stopped, so a stop stays visible to later checks.
    // compare_exchange_weak reloads `expected` on each failed attempt.
    while (expected != stStopped && !m_state.compare_exchange_weak(expected, stIdle)) {
    }
    {
        std::lock_guard lock(m_runMutex);
        m_runOver = true;
    }
    m_runOverChanged.notify_all();
}

// ---- user control ----

void TConvert::Pause() {
    Log(QStringLiteral("Pause Convert"));
    // Without an operation nothing happens beyond the log entry, and the state stays unchanged.
    if (!m_opCtrl) return;
    m_opCtrl->Pause();
    m_state = stPaused;
}

void TConvert::Resume() {
    Log(QStringLiteral("Resume Convert"));
    if (!m_opCtrl) return;
    m_opCtrl->Resume();
    m_state = stResumed;
    // A page finished during the pause is advanced now. Errors here fail the current file, since
    // this call does not pass through Notify's handler.
    if (m_pendingNext.exchange(false)) {
        try {
            PageDone();
        } catch (const EConvertError& error) {
            FailFile(m_fileIndex, error, m_targetOpen);
        }
    }
}

void TConvert::Stop() {
    {
        std::lock_guard lock(m_runMutex);
        // The run-over check and the stopped state are separate steps; once the run is over, Stop
        // does nothing.
        if (m_runOver) return;  // nothing to stop: finished files stay as they are
    }
    m_state = stStopped;
    Log(QStringLiteral("Stop Convert"));
    QString partial;
    if (m_opCtrl) {
        const int index = m_fileIndex;
        if (TFileInfo* file = index < FileCount() ? File(index) : nullptr) {
            partial = file->OutFile();
            // The target name is cleared before the operation stops, so Stopped does not look for
            // it again. The partial file is removed only after both documents are closed.
            file->SetOutFile(QString());
        }
        SetOutcome(index, [](TFileOutcome& o) { o.Stopped = true; });
        m_opCtrl->Stop();
    }
    if (m_outDoc) {
        m_outDoc->SetParam(kParamStopped, 0);
        m_outDoc->Close();
    }
    if (m_inDoc) m_inDoc->Close();
    m_targetOpen = false;
    RemoveOutput(partial);
    // The engine's stop notice ends the run; without an operation nothing will.
    if (m_opCtrl)
        m_opCtrl->WaitIdle(30000);
    if (!m_stopReported) Stopped();
}

void TConvert::Stopped() {
    // The exchange lets only the first caller report the stop. The flag is reset in Start.
    if (m_stopReported.exchange(true)) return;
    if (m_closing) Disconnect();
    const int index = m_fileIndex;
    if (index < FileCount()) {
        TFileInfo* file = File(index);
        if (!file->OutFile().isEmpty() && QFileInfo::exists(file->OutFile())) QFile::remove(file->OutFile());
        // The current file goes back to new, and any target it still names is removed.
        file->SetFileStatus(fsNew);
        SetOutcome(index, [](TFileOutcome& o) { o.Stopped = true; });
    }
    Post(WM_FILE_DONE, index, kFileDoneStopped);
    std::lock_guard lock(m_runMutex);
    m_runOver = true;
    m_runOverChanged.notify_all();
}

bool TConvert::WaitRunOver(int timeoutMs) {
    std::unique_lock lock(m_runMutex);
    // A negative timeout waits without limit. Otherwise the result says whether the run ended
    // before the deadline.
    if (timeoutMs < 0) {
        m_runOverChanged.wait(lock, [&] { return m_runOver; });
        return true;
    }
    return m_runOverChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_runOver; });
}

// ---- questions asked while files are added ----

bool TConvert::ProbeFile(TFileInfo* file) {
    if (!m_probeDoc) return false;
    try {
        const std::u16string path = U16(file->Source());
        // The encryption check runs only while the file is not yet known to need a user password.
        // A required open password sets the page count to -1.
        if (!file->UserPass()) {
            TEncrypteInfo encrypt;
            encrypt.filePath = path;
            SetParam(m_probeDoc.Get(), kParamEncryptInfo, reinterpret_cast<intptr_t>(&encrypt));
            if (encrypt.result == kEncryptOpenPassword) {
                file->SetUserPass(true);
                file->SetTotalPage(-1);
            }
        }
        TPasswdInfo passwords;
        passwords.filePath = path;
        passwords.OwerPasswd = U16(file->OwerPasswd());
        passwords.UserPassword = U16(file->UserPassword());
        SetParam(m_probeDoc.Get(), kParamPassword, reinterpret_cast<intptr_t>(&passwords));
        // The page count comes back through the password struct. A user-password file left at -1
        // means the passwords were not accepted.
        file->SetTotalPage(passwords.pageCount);
        file->SetPasswdRight(!(file->UserPass() && file->TotalPage() == -1));
    } catch (const std::exception& e) {
        Log(QStringLiteral("ProbeFile: ") + QString::fromStdString(e.what()));
    }
    // The result is true when the file needs a user password or its page count is known.
    return file->UserPass() || file->TotalPage() != -1;
}

bool TConvert::IsScanned(const QString& path) {
    if (!m_inDoc) throw EConvertError(QStringLiteral("No engine document is bound."), kE_UNEXPECTED);
    TOCRFileInfo info;
    info.filePath = U16(path);
    SetParam(m_inDoc.Get(), kParamScanned, reinterpret_cast<intptr_t>(&info));
    // Any nonzero result from the engine counts as scanned.
    return info.result != 0;
}

// ---- helpers ----

void TConvert::SetParam(IDocObject* doc, int32_t code, intptr_t value) {
    // A missing document and a setting the engine refuses both throw, so callers handle them like
    // any other engine failure.
    if (!doc) throw EConvertError(QStringLiteral("No engine document for setting %1").arg(code), kE_POINTER);
    Check(doc->SetParam(code, value), QStringLiteral("The engine refused setting %1").arg(code));
}

void TConvert::ShowMessage(const QString& text, TMessageButtons buttons, TMessageIcon icon) {
    // With no window attached, messages are dropped.
    if (m_window) m_window->ShowMessage(text, buttons, icon);
}

void TConvert::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (m_window) m_window->Post(message, wParam, lParam);
}

void TConvert::Send(uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (m_window) m_window->Send(message, wParam, lParam);
}

int TConvert::PageCount(int index) const {
    TFileInfo* file = File(index);
    return file ? static_cast<int>(file->PageList().size()) : 0;
}

TFileInfo* TConvert::File(int index) const {
    return index >= 0 && index < FileCount() ? m_job->Files()->Item(index) : nullptr;
}

int TConvert::FileCount() const {
    return m_job->Files()->Count();
}

TFileOutcome TConvert::Outcome(int fileIndex) const {
    std::lock_guard lock(m_runMutex);
    // A copy is returned under the lock. Out-of-range indexes give a default outcome.
    return fileIndex >= 0 && fileIndex < static_cast<int>(m_outcomes.size()) ? m_outcomes[static_cast<size_t>(fileIndex)]
                                                                              : TFileOutcome();
}

void TConvert::SetOutcome(int index, const std::function<void(TFileOutcome&)>& change) {
    std::lock_guard lock(m_runMutex);
    // An index outside the outcome list, for example before Start sizes it, is ignored and the
    // change is never called.
    if (index >= 0 && index < static_cast<int>(m_outcomes.size())) change(m_outcomes[static_cast<size_t>(index)]);
}
