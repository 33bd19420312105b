// engine-convert: converts one PDF through the engine's interfaces, the way
// Dokumo's driver does (one page per ConvertPages, the next page asked for
// from inside Notify, Commit and Close after the last page).
//
//   engine-convert [--engine LIB] [--to docx|txt] [--password PW] [--layout flow|exact] IN.pdf OUT
//
// Exit status: 0 converted (pages that failed are listed on stderr), 2 bad
// arguments, 3 engine not loaded, 4 source not opened, 5 target not created,
// 6 output missing afterwards.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"

// Fontconfig, used by the DOCX producer, keeps caches until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Converts UTF-8 to UTF-16. The sequence length comes from the lead byte, and a truncated tail
// simply stops adding bits.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        // Keeps the lead byte's payload bits. For "é" (C3 A9), len is 2 and the mask is 0x1F, so c
        // is 0x03. Shifting in 0xA9 & 0x3F (0x29) then gives 0xE9.
        if (len > 1) c = b & (0x7F >> len);
        for (size_t k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
        i += len;
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string ExeFolder() {
    std::error_code ec;
    // Resolves the running executable through /proc and falls back to the current directory when
    // that link cannot be read.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

// Plays the driver: next page from inside Notify, finish after the last.
class TDriverSink final : public INotifySink {
public:
    TDriverSink(IOperationCtrl* op, IDocObject* out, int pages) : m_op(op), m_out(out), m_pages(pages) {}

    HRESULT QueryInterface(const TGuid& iid, void** out) override {
        if (iid == IID_INotifySink || iid == IID_IUnknown) {
            *out = this;
            return kS_OK;
        }
        *out = nullptr;
        return kE_NOINTERFACE;
    }
    // The sink lives on main's stack, so reference counts are not kept and Release never frees it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    // data[0] is the 1-based page the notice is about. For errors, data[1] is the code; for
    // events, data[1] is the event kind.
    int32_t Notify(int32_t kind, const int32_t* data) override {
        if (kind == kNotifyError) {
            std::fprintf(stderr, "page %d: error %d\n", data[0], data[1]);
            ++m_errors;
        } else if (kind == kNotifyEvent && data[1] == kEventPageDone) {
            // The next page is requested from inside the callback, one page per ConvertPages call,
            // starting from main's request for page 1.
            if (data[0] < m_pages) {
                m_op->ConvertPages(data[0] + 1, data[0] + 1);
            } else {
                // Only after the last page is the target committed and closed, before main is
                // woken.
                m_out->Commit(nullptr);
                m_out->Close();
                Finish();
            }
        } else if (kind == kNotifyEvent && (data[1] == kEventStopped || data[1] == kEventNotReady)) {
            // A stopped or not-ready operation wakes main without a commit, so the output may be
            // missing and the tool exits with 6.
            Finish();
        }
        return 0;
    }

    void Wait() {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wakeups and against Finish running before Wait
        // starts.
        m_cv.wait(lock, [&] { return m_done; });
    }
    int Errors() const { return m_errors; }

private:
    void Finish() {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_cv.notify_all();
    }
    IOperationCtrl* m_op;
    IDocObject* m_out;
    int m_pages;
    // Atomic because Notify increments it outside the mutex, and it may run on another thread than
    // main.
    std::atomic<int> m_errors{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

}  // namespace

int main(int argc, char** argv) {
    // The default engine sits in dist beside the tool's parent folder. Adapters are looked for in
    // its plugins folder.
    std::string engine = ExeFolder() + "/../dist/libvhBusDocs.so";
    std::string to = "docx", password, in, out;
    bool layoutFlow = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // "--layout" is consumed only when followed by "flow" or "exact"; otherwise the word falls
        // through to the positional arguments. A third positional argument exits with 2 without
        // the usage text.
        if (a == "--engine" && i + 1 < argc)
            engine = argv[++i];
        else if (a == "--to" && i + 1 < argc)
            to = argv[++i];
        else if (a == "--password" && i + 1 < argc)
            password = argv[++i];
        else if (a == "--layout" && i + 1 < argc && (std::strcmp(argv[i + 1], "flow") == 0 || std::strcmp(argv[i + 1], "exact") == 0))
            layoutFlow = std::strcmp(argv[++i], "flow") == 0;
        else if (in.empty())
            in = a;
        else if (out.empty())
            out = a;
        else
            return 2;
    }
    if (in.empty() || out.empty() || (to != "docx" && to != "txt")) {
        std::fprintf(stderr,
                     "usage: engine-convert [--engine LIB] [--to docx|txt] [--password PW] [--layout flow|exact] IN.pdf OUT\n");
        return 2;
    }
    in = std::filesystem::absolute(in).string();
    out = std::filesystem::absolute(out).string();

    // One thread a page, as in the program (see EngineBinding).
    setenv("OMP_THREAD_LIMIT", "1", 0);
    // An existing OMP_THREAD_LIMIT is kept, because setenv is told not to overwrite. The engine is
    // loaded with all symbols bound now and kept local.
    void* lib = dlopen(engine.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto getClass = lib ? reinterpret_cast<DllGetClassObjectFn>(dlsym(lib, "DllGetClassObject")) : nullptr;
    IClassFactory* factory = nullptr;
    IEnumCtrl* ctrl = nullptr;
    // Any failure to find DllGetClassObject, get the factory or create the control object exits
    // with 3. dlerror is printed only when the library itself did not load.
    if (!getClass || getClass(&CLSID_EnumCtrl, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) != kS_OK ||
        factory->CreateInstance(nullptr, IID_IEnumCtrl, reinterpret_cast<void**>(&ctrl)) != kS_OK) {
        std::fprintf(stderr, "engine not loaded: %s\n", lib ? "no class" : dlerror());
        return 3;
    }
    std::string plugins = std::filesystem::path(engine).parent_path().string() + "/plugins/";
    int32_t count = 0;
    ctrl->LoadAdapters(Utf16(plugins).c_str(), &count);

    const std::u16string outExt = to == "docx" ? u".docx" : u".txt";
    const std::u16string outVersion = to == "docx" ? u"word2007" : u"txt1.0";
    IEnumAdapterKeys* keys = nullptr;
    ctrl->GetEnumerator(&keys);
    int32_t key = 0, inKey = 0, outKey = 0;
    uint32_t fetched = 0;
    // Walks every adapter. The PDF 1.7 reader and the writer matching --to are kept, with a later
    // match overriding an earlier one. A key of 0 means none was found.
    while (keys->Next(1, &key, &fetched) == kS_OK && fetched == 1) {
        TFileObjectInfo info;
        ctrl->GetAdapterInfo(key, &info);
        if (info.extension == u".pdf" && info.version == u"1.7") inKey = key;
        if (info.extension == outExt && info.version == outVersion) outKey = key;
    }
    keys->Release();
    if (!inKey || !outKey) {
        std::fprintf(stderr, "no adapter for %s\n", to.c_str());
        return 3;
    }
    IDocObject* inDoc = nullptr;
    IDocObject* outDoc = nullptr;
    ctrl->CreateDocObject(inKey, &inDoc);
    ctrl->CreateDocObject(outKey, &outDoc);

    std::u16string inPath = Utf16(in), outPath = Utf16(out);
    TPasswdInfo pw;
    pw.filePath = inPath;
    // The one password given is tried both as the user and as the owner password.
    pw.UserPassword = Utf16(password);
    pw.OwerPasswd = Utf16(password);
    inDoc->SetParam(kParamPassword, reinterpret_cast<intptr_t>(&pw));
    int32_t pages = 0;
    // Shared by every exit after the documents exist. It closes the source and releases both
    // documents and the control object.
    auto release = [&] {
        inDoc->Close();
        inDoc->Release();
        outDoc->Release();
        ctrl->Release();
    };
    // The page count comes back through `pages`. Zero or a negative open code means the source did
    // not open.
    inDoc->Open(inPath.c_str(), kOpenSource, &pages);
    if (pages <= 0) {
        std::fprintf(stderr, "source not opened: %d\n", pages);
        release();
        return 4;
    }
    if (outDoc->Open(outPath.c_str(), kOpenTarget, &pages) != kS_OK) {
        std::fprintf(stderr, "target not created\n");
        release();
        return 5;
    }
    TDocumentPage docPage;
    docPage.pageCount = pages;
    docPage.path = outPath.c_str();
    // docPage points into outPath's buffer, so outPath must outlive the operation.
    outDoc->SetParam(kParamDocumentPage, reinterpret_cast<intptr_t>(&docPage));
    outDoc->SetParam(kParamWordParagraphs, layoutFlow ? 1 : 0);

    IOperationCtrl* op = nullptr;
    ctrl->CreateOperation(inDoc, outDoc, &op);
    TDriverSink sink(op, outDoc, pages);
    uint32_t cookie = 0;
    op->Advise(&sink, &cookie);
    // Only page 1 is requested here. The sink's Notify drives every later page and the final
    // commit, and Wait blocks until it calls Finish.
    op->ConvertPages(1, 1);
    sink.Wait();
    op->Unadvise(cookie);
    op->Release();
    release();
    std::fprintf(stderr, "%d pages, %d errors\n", pages, sink.Errors());
    // Success is judged by the output file existing, not by the error count, which is only
    // reported.
    return std::filesystem::exists(out) ? 0 : 6;
}
