// The conversion engine's interfaces, as Dokumo uses them.
//
// Binding: dlopen libvhBusDocs.so from the program folder, call its export
// DllGetClassObject(CLSID_EnumCtrl, IID_IClassFactory, &factory), then
// factory->CreateInstance(nullptr, IID_IUnknown or IID_IEnumCtrl, &obj).
// The library stays loaded for the life of the process.
//
// Every object is reference counted (AddRef/Release; a new object is handed
// out with one reference the receiver owns). Every method returns a status:
// kS_OK (0) or kS_FALSE (1) is success, a negative value is a failure.
//
// Threads: the document and enumeration objects may be called from any one
// thread at a time. An operation converts on a thread of its own and calls
// the sink's Notify there; Notify may call back into the engine (the next
// ConvertPages, Commit/Close of the output, Open of the next file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- identifiers and status ----

struct TGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
    bool operator==(const TGuid&) const = default;
};

inline constexpr TGuid CLSID_EnumCtrl{0x0E2071A3, 0x84F8, 0x4202, {0x97, 0xDE, 0x4E, 0xF8, 0xF1, 0xA4, 0x70, 0x13}};
inline constexpr TGuid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr TGuid IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr TGuid IID_IEnumCtrl{0x49865331, 0x96B6, 0x4D82, {0x8F, 0x71, 0x27, 0x75, 0xEA, 0x04, 0x38, 0xE6}};
inline constexpr TGuid IID_IDocObject{0xC7A892D8, 0x9798, 0x4A19, {0xA6, 0x3D, 0xE4, 0x13, 0xEE, 0x1B, 0x3E, 0xB8}};
inline constexpr TGuid IID_IOperationCtrl{0xD1976728, 0x3913, 0x4C77, {0xA3, 0xC2, 0xE1, 0x6D, 0x5A, 0x75, 0x79, 0x42}};
inline constexpr TGuid IID_INotifySink{0x6C995273, 0x58D2, 0x48DF, {0x9D, 0xD3, 0xDE, 0x0D, 0xFA, 0x17, 0x5A, 0x4C}};
// The enumerator handed out by IEnumCtrl::GetEnumerator.
inline constexpr TGuid IID_IEnumAdapterKeys{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

using HRESULT = int32_t;
inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kS_FALSE = 1;
inline constexpr HRESULT kE_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT kE_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT kE_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT kE_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT kE_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT kE_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT kCLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT kCLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// ---- codes ----

// IDocObject::Open modes.
enum : int32_t {
    kOpenSource = 1,  // pages out: page count, -1 open password needed
    kOpenTarget = 2,  // pages in: the source's page count
};

// Results of Open(kOpenSource) below -1.
enum : int32_t {
    kOpenPasswordNeeded = -1,
    kOpenFileMissing = -2,    // no such file, or it cannot be read
    kOpenNotPdf = -3,         // not a PDF (empty file included)
    kOpenDamaged = -4,        // a PDF that cannot be repaired
    kOpenFailed = -5,         // anything else (out of memory, bad state)
};

// SetParam codes.
enum : int32_t {
    kParamEncryptInfo = 101,   // TEncrypteInfo*: result 4 = open password needed
    kParamPassword = 103,      // TPasswdInfo*
    kParamStopped = 105,       // no value: a run was stopped
    kParamDocumentPage = 110,  // TDocumentPage*
    kParamPowerPoint = 111,    // no value
    kParamScanned = 113,       // TOCRFileInfo*
    kParamRecognition = 114,   // TRecognitionInfo*: text recognition of the input's
                               // pages, for the files opened after it
    kParamDocInfoOut = 2004,   // TPdfDocInfo* given to the output
    kParamDocInfo = 2005,      // TPdfDocInfo* filled by the input
    // Input: 0 converts the following pages as page pictures, non-zero (the
    // default) as laid-out content. The picture goes to the producer through
    // its page-image mode.
    kParamPageImageMode = 108,
    // Image output: the picture type (0 JPG, 1 BMP, 2 PNG, 3 GIF, 4 TIFF).
    kParamImageType = 5002,
    // Image output, to the input and the output: 0 each page as a picture,
    // 1 the images the pages draw.
    kParamEachPageImage = 5020,
    // Word output: non-zero writes the lines of a paragraph as one paragraph
    // that reflows; 0 (the producer's default) one paragraph per line.
    kParamWordParagraphs = 6002,
};

// TEncrypteInfo::result when an open password is needed.
inline constexpr int32_t kEncryptOpenPassword = 4;

// Notify kinds and the events of kind 3.
enum : int32_t {
    kNotifyError = 1,     // data[0] page number, data[1] error code
    kNotifyFileError = 2, // data[0] file index, data[1] error code (not sent)
    kNotifyEvent = 3,     // data[0] page number, data[1] event
    kNotifyProgress = 4,  // data[0] percent of the current page, data[1] page
    kNotifyWarning = 5,   // data[0] page number, data[1] warning: the page was
                          // written, but not all of it as the PDF has it
};
enum : int32_t {
    kEventPageDone = 576,
    kEventStopped = 592,
    kEventNotReady = 784,  // output document not open
};
enum : int32_t {
    kErrPageRead = 864,     // a page cannot be read or laid out
    kErrPageWrite = 896,    // the producer cannot write a page
};
enum : int32_t {
    kWarnDrawingSimplified = 1,  // drawing beyond what a page can carry was left out
    kWarnPartNotRead = 2,        // a damaged part of the page (an image, the rest of a
                                 // content stream) was left out; the log says which
    kWarnPictureReduced = 3,     // a picture was made at a lower resolution than asked,
                                 // or an image too large to extract was left out
};

// ---- parameter records ----

// Code 101.
struct TEncrypteInfo {
    std::u16string filePath;
    int32_t result = 0;  // out: kEncryptOpenPassword when a password is needed
};

// Code 103. The passwords given for a path are the ones the next
// Open(kOpenSource) of that path uses.
struct TPasswdInfo {
    std::u16string filePath;
    std::u16string OwerPasswd;
    std::u16string UserPassword;
    int32_t pageCount = -1;  // in -1; out the count, -1 when not opened

    TPasswdInfo() = default;
    TPasswdInfo(const TPasswdInfo&) = delete;
    TPasswdInfo& operator=(const TPasswdInfo&) = delete;
    // The passwords are overwritten before their memory is released.
    ~TPasswdInfo() {
        for (std::u16string* text : {&OwerPasswd, &UserPassword}) {
            volatile char16_t* p = text->data();
            for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
        }
    }
};

// Code 113.
struct TOCRFileInfo {
    std::u16string filePath;
    uint8_t result = 0;  // out: non-zero for a scanned PDF
};

// Code 114, to the input document. Pages found to be scans (mode 1), all
// pages (2) or none (0) are recognised; a page recognised with too little
// confidence stays a picture and gets a note.
enum : int32_t {
    kRecognitionOff = 0,
    kRecognitionAuto = 1,
    kRecognitionOn = 2,
};
struct TRecognitionInfo {
    int32_t mode = kRecognitionAuto;
    // Language models joined by '+' ("eng+deu"); those not installed are left
    // out (a line of the log), English when none is left.
    std::u16string languages = u"eng";
};

// Code 110 on the output. The page count is the second 32-bit field on every
// platform: the engine hands this record to the producer unchanged.
struct TDocumentPage {
    int32_t reserved = 0;
    int32_t pageCount = 0;
    const char16_t* path = nullptr;  // target path, NUL-terminated
};
static_assert(offsetof(TDocumentPage, pageCount) == 4);

// Code 2005 (filled by the input) and 2004 (given to the output).
// One entry of a PDF's outline (bookmarks): its title, the 1-based page it
// leads to (0 when it leads nowhere) and its depth (0 at the top).
struct TOutlineEntry {
    std::u16string title;
    int32_t page = 0;
    int32_t level = 0;
};

struct TPdfDocInfo {
    std::u16string title, author, subject, keywords, creator, producer;
    std::u16string creationDate, modDate;
    int32_t pageCount = 0;
    // In document order; bounded in depth and count.
    std::vector<TOutlineEntry> outline;
};

// GetAdapterInfo and Commit.
struct TFileObjectInfo {
    std::u16string description;
    std::u16string extension;  // ".pdf", ".docx", ".txt"
    std::u16string version;    // "1.7", "word2007", "txt1.0"
    uint32_t modeMask = 0;     // bit 0 reads, bit 1 writes
    uint32_t kind = 0;
};

// ---- interfaces ----

class IUnknownBase {
public:
    virtual HRESULT QueryInterface(const TGuid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknownBase() = default;
};

class IClassFactory : public IUnknownBase {
public:
    // outer must be null. out receives the object with one reference.
    virtual HRESULT CreateInstance(IUnknownBase* outer, const TGuid& iid, void** out) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Enumerator of adapter keys (the integers IEnumCtrl hands out).
class IEnumAdapterKeys : public IUnknownBase {
public:
    // Fetches up to count keys; kS_FALSE when fewer than count remained.
    virtual HRESULT Next(uint32_t count, int32_t* keys, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumAdapterKeys** out) = 0;

protected:
    ~IEnumAdapterKeys() = default;
};

class INotifySink : public IUnknownBase {
public:
    // Called on the operation's thread; data points to two integers. The
    // sink returns 0.
    virtual int32_t Notify(int32_t kind, const int32_t* data) = 0;

protected:
    ~INotifySink() = default;
};

class IDocObject : public IUnknownBase {
public:
    // Completes a target (the producer's document stays open until Close).
    // info may be null; when given it receives the adapter's description.
    virtual HRESULT Commit(TFileObjectInfo* info) = 0;
    // mode kOpenSource: *pages out = the page count, kOpenPasswordNeeded, or
    // a code below -1 (the status is kS_OK in these cases too).
    // mode kOpenTarget: *pages in = the source's page count; a failure status
    // when the producer cannot create the target.
    virtual HRESULT Open(const char16_t* path, int32_t mode, int32_t* pages) = 0;
    // Closes the document (for a target: the producer finishes the file).
    // Closing a closed document does nothing.
    virtual HRESULT Close() = 0;
    virtual HRESULT SetParam(int32_t code, intptr_t value) = 0;

protected:
    ~IDocObject() = default;
};

class IOperationCtrl : public IUnknownBase {
public:
    virtual HRESULT Advise(INotifySink* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
    // Queues pages first..last (1-based, inclusive) and returns at once.
    // May be called from inside Notify.
    virtual HRESULT ConvertPages(int32_t first, int32_t last) = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Resume() = 0;
    // Abandons queued pages and interrupts the current one; the sink gets
    // kind 3 / kEventStopped. Off the operation thread, returns once no page
    // is being converted any more.
    virtual HRESULT Stop() = 0;
    // Waits until no page is queued or being converted (timeoutMs < 0: no
    // limit); kS_FALSE on timeout. Not to be called from Notify.
    virtual HRESULT WaitIdle(int32_t timeoutMs) = 0;
    // Pages converted since the operation was created.
    virtual HRESULT GetConvertedPages(int32_t* count) = 0;

protected:
    ~IOperationCtrl() = default;
};

class IEnumCtrl : public IUnknownBase {
public:
    // Loads the producer plug-ins of `folder` (UTF-16 path) and adds the
    // built-in adapters; count receives the number of adapters. Calling it
    // again reloads the list.
    virtual HRESULT LoadAdapters(const char16_t* folder, int32_t* count) = 0;
    virtual HRESULT GetEnumerator(IEnumAdapterKeys** out) = 0;
    virtual HRESULT GetAdapterInfo(int32_t key, TFileObjectInfo* info) = 0;
    virtual HRESULT CreateDocObject(int32_t key, IDocObject** out) = 0;
    virtual HRESULT CreateOperation(IDocObject* input, IDocObject* output, IOperationCtrl** out) = 0;

protected:
    ~IEnumCtrl() = default;
};

extern "C" {
// Exported by libvhBusDocs.so.
using DllGetClassObjectFn = HRESULT (*)(const TGuid* clsid, const TGuid* iid, void** out);
}
