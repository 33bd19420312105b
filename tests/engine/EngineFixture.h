// The real engine, loaded as Dokumo loads it, and a recording sink.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"

namespace enginetest {

std::string Corpus(const std::string& name);
std::u16string U16(const std::string& s);

// Loads libvhBusDocs.so from the build's program folder once per process and
// creates a fresh IEnumCtrl with the plug-ins loaded.
IEnumCtrl* NewEngine();

// Key of the adapter with this extension and version; 0 when absent.
int32_t FindAdapter(IEnumCtrl* engine, const std::u16string& ext, const std::u16string& version);

struct TEvent {
    int32_t kind, first, second;
};

// Records every notification; an optional reaction runs inside Notify (on
// the engine's thread), as the driver's does.
class TRecordingSink final : public INotifySink {
public:
    HRESULT QueryInterface(const TGuid& iid, void** out) override;
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    int32_t Notify(int32_t kind, const int32_t* data) override;

    std::function<void(const TEvent&)> onEvent;

    std::vector<TEvent> Events();
    // Waits until an event kind 3 with this code has come `count` times.
    bool WaitFor(int32_t event, int count, int timeoutMs = 600000);
    int Count(int32_t kind, int32_t second);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<TEvent> m_events;
};

// Input and output documents of one conversion.
struct TConversion {
    IEnumCtrl* engine = nullptr;
    IDocObject* in = nullptr;
    IDocObject* out = nullptr;
    IOperationCtrl* op = nullptr;
    TRecordingSink sink;
    uint32_t cookie = 0;
    int32_t pages = 0;

    // Opens `pdf` and creates `target` through the adapter (ext, version),
    // with this working folder for the producer when one is given.
    bool Start(const std::string& pdf, const std::string& target, const std::u16string& ext,
               const std::u16string& version, const std::string& workFolder = {});
    void Finish();  // Commit and Close the output, close the input
    ~TConversion();
};

std::string ReadFile(const std::string& path);
// Pages of a PDF according to pdfinfo (0 when it cannot be read).
int PdfPages(const std::string& pdf);
// Converts a DOCX to PDF with LibreOffice; the PDF's path or "" on failure.
std::string LibreOfficeToPdf(const std::string& docx, const std::string& outDir);

}  // namespace enginetest
