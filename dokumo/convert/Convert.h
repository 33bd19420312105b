// The conversion driver: runs one conversion over a job's file list, file
// after file and page after page, through the engine, and reports every step
// to its window as messages (ConvertMessages.h).
//
// Threads: construction, Start, Pause, Resume, Stop, ProbeFile, IsScanned
// and Shutdown come from one thread at a time (the window's; ProbeFile and
// IsScanned also from a worker the window waits for, never during a run,
// each probe opening the file on its own). The engine calls Notify
// on its operation thread; page and file sequencing run there. The save-phase
// ticker posts from its own thread. The window learns everything from
// messages and reads the job's TFileInfo records after WM_FILE_DONE.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "convert/ComPtr.h"
#include "convert/ConvertMessages.h"
#include "convert/Recognition.h"
#include "engine/EngineInterfaces.h"
#include "jobs/JobTypes.h"

class TPDFProj;
class TFileInfo;
class TProgressThread;

// An engine call that returned a failure status, or a file-system step of
// the driver that failed. The message is the text shown to the user.
class EConvertError : public std::runtime_error {
public:
    EConvertError(const QString& message, HRESULT status)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(status) {}
    const QString& Message() const { return m_message; }
    HRESULT Status() const { return m_status; }

private:
    QString m_message;
    HRESULT m_status;
};

// What happened to one file in the last run, beyond its TFileInfo.
struct TFileOutcome {
    int OpenResult = 0;          // the engine's Open(source) page count or code
    QList<int> PageErrors;       // engine error codes reported for its pages
    QList<int> Warnings;         // engine warnings (kWarn...) of its pages, each once
    QString Failure;             // why it was not converted; empty when it was
    bool Stopped = false;        // the run was stopped on this file
};

class TConvert : public INotifySink {
public:
    enum TRunState : int { stIdle = 0, stRunning = 1, stPaused = 2, stResumed = 3, stStopped = 4 };

    // Binds the adapters of the job's formats. The job must outlive the
    // driver. The creator holds one reference (see TConvertOwner).
    explicit TConvert(TPDFProj* job);

    TConvert(const TConvert&) = delete;
    TConvert& operator=(const TConvert&) = delete;

    void SetWindow(IConvertMessageSink* window) { m_window = window; }
    IConvertMessageSink* Window() const { return m_window; }

    // Begins a run at file 0. False (after StartFailed, nothing sent) when
    // the engine or an adapter of the job's formats is missing.
    bool Start();
    void Pause();
    void Resume();
    // Stops the run: the current file's partial target is removed, its
    // status goes back to fsNew and WM_FILE_DONE(index, 3) is posted; files
    // finished before stay. Returns once the engine has reported the stop.
    // Nothing happens when no run is going on.
    void Stop();
    // Asks the engine whether `file` needs an open password and how many
    // pages it has (with the passwords in `file`); sets UserPass, TotalPage
    // and PasswdRight. False when no engine document is bound or the file
    // cannot be opened. Engine errors are caught.
    bool ProbeFile(TFileInfo* file);
    // Whether the engine counts the PDF at `path` as scanned. Raises
    // EConvertError on an engine failure.
    bool IsScanned(const QString& path);
    void SetClosing(bool closing) { m_closing = closing; }
    // Text recognition for the files opened from now on.
    void SetRecognition(const TRecognitionChoice& choice) {
        std::lock_guard lock(m_recognitionMutex);
        m_recognition = choice;
    }
    // Word output: lines of one paragraph written as one reflowing
    // paragraph (true) or one paragraph per line, for the files from now on.
    void SetFlowParagraphs(bool flow) { m_flowParagraphs = flow; }

    // Ends the sink connection and releases every engine object; stops a
    // run first. Called by TConvertOwner before the last release.
    void Shutdown();

    // The last run is over (all files done, stopped, or it could not go on).
    bool RunOver() const {
        std::lock_guard lock(m_runMutex);
        return m_runOver;
    }
    // The engine and both adapters of the job's formats are bound.
    bool Bound() const { return m_enumCtrl && m_inDoc && m_outDoc; }
    // Why the driver cannot run (no engine, no reader or no producer for
    // the job's formats); empty when it is bound.
    QString BindError() const;
    // Waits until RunOver; false on timeout (timeoutMs < 0: no limit).
    bool WaitRunOver(int timeoutMs);
    TRunState State() const { return static_cast<TRunState>(m_state.load()); }
    TFileOutcome Outcome(int fileIndex) const;

    // The save-phase percent after `tick` ticks of a file with `pages` pages.
    static int SavePhasePercent(int engineShare, int tick, int pages);
    // The file's percent when its page at `pageIndex` is at `pagePercent`.
    static int FilePercent(int pageIndex, int pagePercent, int pages);

    // INotifySink
    HRESULT QueryInterface(const TGuid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t Notify(int32_t kind, const int32_t* data) override;

    // The ticker's callback (public for the ticker thread).
    void ProgressTick();

protected:
    virtual ~TConvert();

    // Per-format steps, in slot order.
    virtual void BeforeRun() {}
    // Engine settings for `file`, after both documents are open. Raises
    // EConvertError through SetParam.
    virtual void ApplySettings(TFileInfo& /*file*/) {}
    virtual void StartFailed() {}
    // Removes a partial target after a stop.
    virtual void RemoveOutput(const QString& /*path*/) {}

    // SetParam with its status tested: a failure raises EConvertError.
    static void SetParam(IDocObject* doc, int32_t code, intptr_t value);
    IDocObject* InDoc() const { return m_inDoc.Get(); }
    IDocObject* OutDoc() const { return m_outDoc.Get(); }
    TPDFProj* Job() const { return m_job; }
    void ShowMessage(const QString& text, TMessageButtons buttons, TMessageIcon icon);

    // Save-phase state, shared with the ticker.
    std::atomic<int> m_fileIndex{0};
    std::atomic<int> m_pageIndex{0};
    std::atomic<int> m_tickCount{0};
    std::atomic<int> m_lastTickPercent{0};
    std::atomic<bool> m_saving{false};
    std::atomic<int> m_savePages{1};
    int m_engineShare = 100;
    std::unique_ptr<TProgressThread> m_ticker;
    std::atomic<bool> m_flowParagraphs{false};  // set on the UI thread, read where files open

private:
    using TClock = std::chrono::steady_clock;

    // Set on the UI thread, read where files are opened (the engine's).
    mutable std::mutex m_recognitionMutex;
    TRecognitionChoice m_recognition;

    void BindAdapters();
    void EnumerateAdapters(const QString& inExt, const QString& inVersion, const QString& outExt,
                           const QString& outVersion);
    void ReleaseEngineObjects();
    void ConvertFile(int index);
    void OpenAndStart(int index);
    void ConvertPage(int index, int pageIndex);
    void PageDone();
    void FinishFile();
    // Ends the current file in `status` (fsError when its result could not
    // be written) and goes on.
    void NextFile(TFileStatus status = fsFinish);
    void Stopped();
    void FailFile(int index, const EConvertError& error, bool targetOpened);
    void MoveOn(int index, bool last);
    void EndRun();
    void Connect();
    void Disconnect();
    int PageCount(int index) const;
    TFileInfo* File(int index) const;
    int FileCount() const;
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam);
    void Send(uint32_t message, intptr_t wParam, intptr_t lParam);
    void SetOutcome(int index, const std::function<void(TFileOutcome&)>& change);

    std::atomic<uint32_t> m_refCount{1};
    TPDFProj* m_job;
    IConvertMessageSink* m_window = nullptr;
    TComRef<IEnumCtrl> m_enumCtrl;
    TComRef<IDocObject> m_inDoc, m_outDoc, m_probeDoc;
    TComRef<IOperationCtrl> m_opCtrl;
    int m_inKey = 0, m_outKey = 0;
    uint32_t m_cookie = 0;
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_state{stIdle};
    std::atomic<bool> m_pendingNext{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_stopReported{false};
    std::atomic<bool> m_targetOpen{false};
    TClock::time_point m_fileStartTick, m_pagesStartTick;
    std::u16string m_docPagePath;

    mutable std::mutex m_runMutex;
    std::condition_variable m_runOverChanged;
    bool m_runOver = true;
    std::vector<TFileOutcome> m_outcomes;
};

// The creator's handle: Shutdown, then the creator's reference released.
class TConvertOwner {
public:
    TConvertOwner() = default;
    explicit TConvertOwner(TConvert* driver) : m_driver(driver) {}
    TConvertOwner(TConvertOwner&& other) noexcept : m_driver(std::exchange(other.m_driver, nullptr)) {}
    TConvertOwner& operator=(TConvertOwner&& other) noexcept {
        if (this != &other) {
            Reset();
            m_driver = std::exchange(other.m_driver, nullptr);
        }
        return *this;
    }
    ~TConvertOwner() { Reset(); }
    void Reset() {
        if (TConvert* driver = std::exchange(m_driver, nullptr)) {
            driver->Shutdown();
            driver->Release();
        }
    }
    TConvert* Get() const { return m_driver; }
    TConvert* operator->() const { return m_driver; }
    explicit operator bool() const { return m_driver != nullptr; }

private:
    TConvert* m_driver = nullptr;
};
