/*
 * Loads the engine library once, builds an engine with its plug-ins, and drives one PDF conversion
 * while a sink records notifications. NewEngine resolves DllGetClassObject a single time, asks its
 * class factory for an IEnumCtrl, then loads the adapters; FindAdapter walks the enumerator for a
 * matching extension and version. TConversion::Start keeps a fixed order: find both adapters, open
 * the source, optionally set the producer's work folder, open the target, create the operation and
 * advise the sink. Finish commits and closes, and the destructor unadvises and releases. Shell
 * helpers count PDF pages and convert DOCX through LibreOffice.
 */
#include "EngineFixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// Fontconfig, used by the DOCX producer, keeps caches until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace enginetest {

std::string Corpus(const std::string& name) { return std::string(DOKUMO_CORPUS) + "/" + name; }

std::u16string U16(const std::string& s) {
    std::u16string out;
    for (unsigned char c : s) out += static_cast<char16_t>(c);  // paths here are ASCII
    return out;
}

IEnumCtrl* NewEngine() {
    // The static lambda runs once per process; if dlopen or dlsym fails, getClass stays null and
    // every call returns nullptr.
    static DllGetClassObjectFn getClass = [] {
        void* lib = dlopen(DOKUMO_DIST "/libvhBusDocs.so", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<DllGetClassObjectFn>(dlsym(lib, "DllGetClassObject")) : nullptr;
    }();
    if (!getClass) return nullptr;
    IClassFactory* factory = nullptr;
    if (getClass(&CLSID_EnumCtrl, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) != kS_OK) return nullptr;
    IEnumCtrl* engine = nullptr;
    if (factory->CreateInstance(nullptr, IID_IEnumCtrl, reinterpret_cast<void**>(&engine)) != kS_OK) return nullptr;
    factory->Release();
    int32_t count = 0;
    engine->LoadAdapters(U16(DOKUMO_DIST "/plugins/").c_str(), &count);
    return engine;
}

int32_t FindAdapter(IEnumCtrl* engine, const std::u16string& ext, const std::u16string& version) {
    IEnumAdapterKeys* keys = nullptr;
    if (engine->GetEnumerator(&keys) != kS_OK) return 0;
    int32_t key = 0, found = 0;
    uint32_t fetched = 0;
    // Reads one key at a time until Next fails or fetches none; when several adapters match, the
    // last one wins.
    while (keys->Next(1, &key, &fetched) == kS_OK && fetched == 1) {
        TFileObjectInfo info;
        if (engine->GetAdapterInfo(key, &info) == kS_OK && info.extension == ext && info.version == version)
            found = key;
    }
    keys->Release();
    return found;
}

HRESULT TRecordingSink::QueryInterface(const TGuid& iid, void** out) {
    if (iid == IID_INotifySink || iid == IID_IUnknown) {
        *out = this;
        return kS_OK;
    }
    *out = nullptr;
    return kE_NOINTERFACE;
}

int32_t TRecordingSink::Notify(int32_t kind, const int32_t* data) {
    // Expects at least two values in data, stored as first and second.
    TEvent e{kind, data[0], data[1]};
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(e);
    }
    // The reaction runs after the lock is released, so it may call Events or Count without
    // deadlocking.
    if (onEvent) onEvent(e);
    // Wakes WaitFor so it recounts with the new event.
    m_cv.notify_all();
    return 0;
}

std::vector<TEvent> TRecordingSink::Events() {
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock.
    return m_events;
}

int TRecordingSink::Count(int32_t kind, int32_t second) {
    std::lock_guard lock(m_mutex);
    int n = 0;
    // Each match adds the bool as 1.
    for (const TEvent& e : m_events) n += e.kind == kind && e.second == second;
    return n;
}

bool TRecordingSink::WaitFor(int32_t event, int count, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // The count is rechecked on every wake and uses only kNotifyEvent events; false when the
    // timeout passes first.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const TEvent& e : m_events) n += e.kind == kNotifyEvent && e.second == event;
        return n >= count;
    });
}

bool TConversion::Start(const std::string& pdf, const std::string& target, const std::u16string& ext,
                        const std::u16string& version, const std::string& workFolder) {
    engine = NewEngine();
    if (!engine) return false;
    // The source adapter is fixed to .pdf version 1.7; a zero key means the adapter is absent.
    int32_t inKey = FindAdapter(engine, u".pdf", u"1.7"), outKey = FindAdapter(engine, ext, version);
    if (!inKey || !outKey) return false;
    engine->CreateDocObject(inKey, &in);
    engine->CreateDocObject(outKey, &out);
    std::u16string source = U16(pdf), dest = U16(target);
    // The source reports its page count into pages, and a count of zero or less ends the start.
    if (in->Open(source.c_str(), kOpenSource, &pages) != kS_OK || pages <= 0) return false;
    // The producer's working-folder code, passed through by the engine.
    constexpr int32_t kProducerWorkFolder = 7001;
    std::u16string work = U16(workFolder);
    // SetParam receives the address of the local string, and it is sent only when a folder was
    // given.
    if (!work.empty() && out->SetParam(kProducerWorkFolder, reinterpret_cast<intptr_t>(&work)) != kS_OK) return false;
    if (out->Open(dest.c_str(), kOpenTarget, &pages) != kS_OK) return false;
    if (engine->CreateOperation(in, out, &op) != kS_OK) return false;
    return op->Advise(&sink, &cookie) == kS_OK;
}

void TConversion::Finish() {
    if (out) {
        // Commit comes before Close so the output is written out.
        out->Commit(nullptr);
        out->Close();
    }
    if (in) in->Close();
}

TConversion::~TConversion() {
    if (op) {
        // The sink is unadvised before the operation is released.
        op->Unadvise(cookie);
        op->Release();
    }
    if (out) out->Release();
    if (in) in->Release();
    if (engine) engine->Release();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int PdfPages(const std::string& pdf) {
    // The path is wrapped in single quotes, and sed keeps only the number after "Pages:".
    std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    int pages = 0;
    // No output from pdfinfo leaves the count at 0.
    if (std::fscanf(p, "%d", &pages) != 1) pages = 0;
    pclose(p);
    return pages;
}

std::string LibreOfficeToPdf(const std::string& docx, const std::string& outDir) {
    std::string profile = outDir + "/lo-profile";
    // A profile folder under outDir is used, and the run is cut off after 300 seconds.
    std::string cmd = "timeout 300 soffice -env:UserInstallation=file://" + profile +
                      " --headless --convert-to pdf --outdir '" + outDir + "' '" + docx + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    // LibreOffice names its output after the input's stem, so the existence check confirms the
    // conversion.
    std::string pdf = outDir + "/" + std::filesystem::path(docx).stem().string() + ".pdf";
    return std::filesystem::exists(pdf) ? pdf : "";
}

}  // namespace enginetest
