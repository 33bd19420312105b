/*
 * Runs page conversion on one worker thread. TOperation forwards every call to a TOperationCore,
 * whose thread takes queued page numbers one at a time, reads each page from the input and hands
 * it to the output. Along the way it reports progress, warnings, errors and events to the advised
 * sinks. All shared state sits under one mutex: m_wake wakes the worker for new pages, resume,
 * stop and quit, and m_idle wakes Stop and WaitIdle when work ends. Sinks are called with the
 * mutex released, so they may call back into the operation.
 */
#include "operation/Operation.h"

#include <mupdf/fitz.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "com/Log.h"
#include "operation/ScratchFolder.h"

namespace engine {

// Page percent steps reported while a page is converted.
constexpr int32_t kPercentRead = 40;
constexpr int32_t kPercentLaidOut = 70;
constexpr int32_t kPercentWritten = 100;
// Pages as pictures for image output.
constexpr float kImageOutputDpi = 150;

class TOperationCore : public std::enable_shared_from_this<TOperationCore> {
public:
    TOperationCore(TPdfDocObject* input, TProducerDocObject* output)
        : m_input(TComPtr<TPdfDocObject>::Share(input)), m_output(TComPtr<TProducerDocObject>::Share(output)) {}

    void Start() {
        // The lambda holds a shared pointer, so the core lives until Run returns even after the
        // TOperation is gone.
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->Run(); });
    }

    // Called when the operation object goes: ends the thread (joined unless
    // this is the thread itself, which then finishes on its own).
    void Shutdown() {
        {
            // Quit empties the queue, drops the sinks and aborts MuPDF work through the cookie, so
            // the page in work ends early and no further notifications go out.
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_queue.clear();
            m_cookie.abort = 1;
            m_sinks.clear();
        }
        m_wake.notify_all();
        // A thread cannot join itself; a detached worker runs out on its own, keeping the core
        // alive through its lambda.
        if (std::this_thread::get_id() == m_thread.get_id())
            m_thread.detach();
        else if (m_thread.joinable())
            m_thread.join();
    }

    HRESULT Advise(INotifySink* sink, uint32_t* cookie) {
        if (!sink || !cookie) return kE_POINTER;
        std::lock_guard lock(m_mutex);
        *cookie = ++m_lastCookie;
        m_sinks.emplace(*cookie, TComPtr<INotifySink>::Share(sink));
        return kS_OK;
    }

    HRESULT Unadvise(uint32_t cookie) {
        std::lock_guard lock(m_mutex);
        return m_sinks.erase(cookie) ? kS_OK : kE_INVALIDARG;
    }

    HRESULT ConvertPages(int32_t first, int32_t last) {
        // ConvertPages(3, 5) queues 3, 4 and 5. A page queued twice is converted twice, and no
        // upper bound is checked here.
        if (first < 1 || last < first) return kE_INVALIDARG;
        {
            std::lock_guard lock(m_mutex);
            for (int32_t p = first; p <= last; ++p) m_queue.push_back(p);
        }
        m_wake.notify_all();
        return kS_OK;
    }

    HRESULT Pause() {
        std::lock_guard lock(m_mutex);
        // No notify is needed: the paused flag only matters when the worker next waits, in Run or
        // Interrupted.
        m_paused = true;
        return kS_OK;
    }

    HRESULT Resume() {
        {
            std::lock_guard lock(m_mutex);
            m_paused = false;
        }
        m_wake.notify_all();
        return kS_OK;
    }

    HRESULT Stop() {
        std::unique_lock lock(m_mutex);
        m_queue.clear();
        m_stopNotice = true;
        m_paused = false;
        // Unpausing and aborting the cookie let a held or running page end quickly. The worker
        // then sends the stop notice and resets the abort.
        m_cookie.abort = 1;
        m_wake.notify_all();
        // The caller closes the documents next: wait until no page is in
        // work, unless the caller is this thread (a Notify).
        if (std::this_thread::get_id() != m_thread.get_id())
            m_idle.wait(lock, [&] { return !m_busy || m_quit; });
        return kS_OK;
    }

    HRESULT WaitIdle(int32_t timeoutMs) {
        std::unique_lock lock(m_mutex);
        // Idle means no page in work, no stop notice pending or being sent, and nothing queued;
        // quit ends every wait.
        auto idle = [&] { return (!m_busy && !m_sendingStop && m_queue.empty() && !m_stopNotice) || m_quit; };
        if (timeoutMs < 0) {
            m_idle.wait(lock, idle);
            return kS_OK;
        }
        // A timeout gives kS_FALSE; a negative timeout waits without limit.
        return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle) ? kS_OK : kS_FALSE;
    }

    int32_t ConvertedPages() {
        std::lock_guard lock(m_mutex);
        return m_converted;
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A stop notice is served before the queue, even while paused.
            m_wake.wait(lock, [&] { return m_quit || m_stopNotice || (!m_paused && !m_queue.empty()); });
            if (m_quit) break;
            if (m_stopNotice) {
                m_stopNotice = false;
                m_sendingStop = true;
                // The notice goes out unlocked so a sink may call back in. Abort is reset only
                // afterwards, so pages queued meanwhile run normally.
                lock.unlock();
                Notify(kNotifyEvent, 0, kEventStopped);
                lock.lock();
                m_cookie.abort = 0;
                m_sendingStop = false;
                m_idle.notify_all();
                continue;
            }
            int32_t page = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
            // A fresh cookie per page clears the previous page's abort flag and progress.
            m_cookie = fz_cookie{};
            lock.unlock();
            ConvertPage(page);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
        // After quit, any waiters in Stop and WaitIdle are released.
        m_busy = false;
        m_idle.notify_all();
    }

    bool Interrupted() {
        std::unique_lock lock(m_mutex);
        // Pause holds the page between its steps.
        m_wake.wait(lock, [&] { return !m_paused || m_quit || m_stopNotice; });
        return m_quit || m_stopNotice;
    }

    void ConvertPage(int32_t pageNumber) {
        // Output not open: the page is neither converted nor counted.
        if (!m_output->IsOpen()) {
            Notify(kNotifyEvent, pageNumber, kEventNotReady);
            return;
        }
        Notify(kNotifyProgress, 0, pageNumber);
        if (m_output->IsImageOutput()) {
            ConvertPageToPictures(pageNumber);
            return;
        }

        nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page;
        std::string error;
        std::string picture;
        // A picture of the page is made when either side asks for one.
        bool pictureMode = m_input->PageImageMode() || m_output->WantsPagePictures();
        TPdfDocObject::TReadResult read;
        std::vector<int32_t> warnings;
        try {
            read = m_input->ReadPage(pageNumber, &m_cookie, page, error, warnings);
            if (read == TPdfDocObject::TReadResult::kOk && pictureMode) {
                // Scratch paths are numbered per folder, so a page converted twice gets two files.
                picture = m_scratch.NewFilePath("page-" + std::to_string(pageNumber), ".jpg");
                if (picture.empty())
                    m_input->NotePage(pageNumber, "page picture not made: no scratch folder");
                else if (!m_input->RenderPicture(pageNumber, picture))
                    picture.clear();  // noted by RenderPicture
            }
        } catch (const std::exception& e) {
            // An exception becomes a failed read, so the empty-page fallback below still runs.
            read = TPdfDocObject::TReadResult::kFailed;
            error = e.what();
        } catch (...) {
            read = TPdfDocObject::TReadResult::kFailed;
            error = "unknown exception";
        }
        // An aborted read returns without notifying; Interrupted also holds the page here while
        // paused.
        if (read == TPdfDocObject::TReadResult::kAborted || Interrupted()) return;
        if (read == TPdfDocObject::TReadResult::kOk && m_input->PageHasNotes(pageNumber))
            warnings.push_back(kWarnPartNotRead);
        if (read != TPdfDocObject::TReadResult::kOk) {
            LogLine("page %d not read: %s", pageNumber, error.c_str());
            Notify(kNotifyError, pageNumber, kErrPageRead);
            float w = 0, h = 0;
            // The sizes stay 0 when PageSize does not set them.
            m_input->PageSize(pageNumber, w, h);
            page = EmptyPage(w, h);
        }
        Notify(kNotifyProgress, kPercentRead, pageNumber);
        // This path has no separate layout step: the read and laid-out percents go out back to
        // back.
        Notify(kNotifyProgress, kPercentLaidOut, pageNumber);
        if (Interrupted()) return;

        int32_t written = 0;
        try {
            written = m_output->PutPage(pageNumber, page.get(), picture.empty() ? nullptr : &picture);
        } catch (const std::exception& e) {
            LogLine("page %d not written: %s", pageNumber, e.what());
            written = 0;
        } catch (...) {
            LogLine("page %d not written: unknown exception", pageNumber);
            written = 0;
        }
        // The scratch picture is removed straight after the write, whatever the result.
        if (!picture.empty()) std::remove(picture.c_str());
        page.reset();
        // kErrState means the output is not ready: the page is not counted and its warnings are
        // not sent.
        if (written == kErrState) {
            Notify(kNotifyEvent, pageNumber, kEventNotReady);
            return;
        }
        // Any result other than 1 is a write error, yet the page still counts as converted and its
        // warnings still follow.
        if (written != 1) Notify(kNotifyError, pageNumber, kErrPageWrite);
        for (int32_t warning : warnings) Notify(kNotifyWarning, pageNumber, warning);
        {
            std::lock_guard lock(m_mutex);
            ++m_converted;
        }
        Notify(kNotifyProgress, kPercentWritten, pageNumber);
        if (Interrupted()) return;
        Notify(kNotifyEvent, pageNumber, kEventPageDone);
    }

    // Image output needs no layout: the page's picture, or its images.
    void ConvertPageToPictures(int32_t pageNumber) {
        TRaster picture;
        std::vector<TPageImage> images;
        std::string error;
        // ExtractsImages chooses between pulling out the page's own images and drawing the page at
        // kImageOutputDpi.
        const bool extract = m_output->ExtractsImages();
        bool drawn = false, reduced = false, simplified = false;
        try {
            drawn = extract ? m_input->ExtractImages(pageNumber, images, reduced, simplified, error)
                            : m_input->RenderRaster(pageNumber, kImageOutputDpi, picture, reduced, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (Interrupted()) return;
        Notify(kNotifyProgress, kPercentLaidOut, pageNumber);
        int32_t written = 0;
        // A page that cannot be drawn gets an error but still counts as converted and still ends
        // with the done event.
        if (!drawn) {
            LogLine("page %d not read: %s", pageNumber, error.c_str());
            Notify(kNotifyError, pageNumber, kErrPageRead);
        } else {
            try {
                written = extract ? m_output->PutImages(pageNumber, images) : m_output->PutPicture(pageNumber, picture);
            } catch (const std::exception& e) {
                LogLine("page %d not written: %s", pageNumber, e.what());
            }
            if (written == kErrState) {
                Notify(kNotifyEvent, pageNumber, kEventNotReady);
                return;
            }
            if (written != 1) Notify(kNotifyError, pageNumber, kErrPageWrite);
            if (m_input->PageHasNotes(pageNumber)) Notify(kNotifyWarning, pageNumber, kWarnPartNotRead);
            if (reduced) Notify(kNotifyWarning, pageNumber, kWarnPictureReduced);
            if (simplified) Notify(kNotifyWarning, pageNumber, kWarnDrawingSimplified);
        }
        {
            std::lock_guard lock(m_mutex);
            ++m_converted;
        }
        Notify(kNotifyProgress, kPercentWritten, pageNumber);
        if (Interrupted()) return;
        Notify(kNotifyEvent, pageNumber, kEventPageDone);
    }

    void Notify(int32_t kind, int32_t first, int32_t second) {
        std::vector<TComPtr<INotifySink>> sinks;
        {
            std::lock_guard lock(m_mutex);
            // Once quit is set nothing is sent, whoever calls.
            if (m_quit) return;
            // Sinks are copied under the lock and called outside it, so a sink removed meanwhile
            // may still get this one call.
            for (auto& [cookie, sink] : m_sinks) sinks.push_back(sink);
        }
        int32_t data[2] = {first, second};
        for (auto& sink : sinks) sink->Notify(kind, data);
    }

    TComPtr<TPdfDocObject> m_input;
    TComPtr<TProducerDocObject> m_output;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<int32_t> m_queue;
    std::map<uint32_t, TComPtr<INotifySink>> m_sinks;
    uint32_t m_lastCookie = 0;
    bool m_paused = false, m_stopNotice = false, m_quit = false;
    bool m_busy = false;         // a page is in work
    bool m_sendingStop = false;  // the stop notice is being delivered
    // Counts finished pages, including those written with errors.
    int32_t m_converted = 0;
    // Passed to ReadPage so Stop and Shutdown can abort MuPDF work in progress; replaced at the
    // start of each page.
    fz_cookie m_cookie{};
    TScratchFolder m_scratch;  // page pictures; used on the operation thread only
};

TOperation::TOperation(TPdfDocObject* input, TProducerDocObject* output)
    : m_core(std::make_shared<TOperationCore>(input, output)) {
    // The worker starts at once and waits for ConvertPages.
    m_core->Start();
}

// Runs at the last release and ends the worker before the facade goes.
TOperation::~TOperation() { m_core->Shutdown(); }

HRESULT TOperation::QueryInterface(const TGuid& iid, void** out) {
    return QueryOne<IOperationCtrl>(this, IID_IOperationCtrl, iid, out);
}
HRESULT TOperation::Advise(INotifySink* sink, uint32_t* cookie) { return m_core->Advise(sink, cookie); }
HRESULT TOperation::Unadvise(uint32_t cookie) { return m_core->Unadvise(cookie); }
HRESULT TOperation::ConvertPages(int32_t first, int32_t last) { return m_core->ConvertPages(first, last); }
HRESULT TOperation::Pause() { return m_core->Pause(); }
HRESULT TOperation::Resume() { return m_core->Resume(); }
HRESULT TOperation::Stop() { return m_core->Stop(); }
HRESULT TOperation::WaitIdle(int32_t timeoutMs) { return m_core->WaitIdle(timeoutMs); }
HRESULT TOperation::GetConvertedPages(int32_t* count) {
    if (!count) return kE_POINTER;
    *count = m_core->ConvertedPages();
    return kS_OK;
}

}  // namespace engine
