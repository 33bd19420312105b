// The boundary between the engine and a producer plug-in (a library in the
// program folder's plugins/ that writes one output format).
//
// The plug-in exports `Production` (extern "C"): it creates one adapter,
// stores it through `adapter` and returns 0, or stores null and returns -1.
// When `version` is not null it receives the plug-in's interface version.
// The engine owns the adapter and ends it with Release(). All calls on one
// adapter come from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nsVHPDF {
class TFmtPage;
}

// Engine object a producer reports a refused GetPage/PutPage to.
class IErrorSink {
public:
    virtual void Reserved() = 0;
    // Called with (code, 0) before GetPage/PutPage return the code.
    virtual void Report(int32_t code, int32_t zero) = 0;

protected:
    ~IErrorSink() = default;
};

// The producer's document adapter, in slot order.
class CFileItr {
public:
    virtual ~CFileItr() = default;
    // Fills a TFormatDescriptor (1284 bytes) the caller provides.
    virtual void GetInfo(void* descriptor) = 0;
    // mode 1 reading, 2 writing. 0 (or a non-negative value) on success.
    virtual int32_t Open(const std::u16string* path, int32_t mode) = 0;
    virtual int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) = 0;
    // pageNumber -1 marks the final call. 1 written, 0 not written; the page
    // stays owned by the caller (the producer takes its own references).
    virtual int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) = 0;
    // Finishes the document (a DOCX producer packs the file here): 0 when
    // the output file is complete and in place, -1 when it could not be
    // finished (nothing is left at the output path then). 0 without a
    // document.
    virtual int32_t Close() = 0;
    virtual int32_t SetParam(int32_t code, intptr_t value) = 0;
    // Closes and destroys the adapter.
    virtual void Release() = 0;
};

extern "C" {
using ProductionFn = int32_t (*)(void** adapter, uint32_t* version);
}

// Interface version a producer reports through Production.
constexpr uint32_t kProducerInterfaceVersion = 0x00110210;

// Format descriptor filled by GetInfo: UTF-16, NUL-terminated texts,
// little-endian integers, at fixed byte offsets.
struct TFormatDescriptor {
    char16_t description[255];  // offset 0
    char16_t extension[127];    // offset 510, e.g. ".docx"
    char16_t formatName[256];   // offset 764, e.g. "word2007"
    uint32_t modeMask;          // offset 1276: bit 0 reading, bit 1 writing
    uint32_t kind;              // offset 1280
};
static_assert(offsetof(TFormatDescriptor, extension) == 510);
static_assert(offsetof(TFormatDescriptor, formatName) == 764);
static_assert(offsetof(TFormatDescriptor, modeMask) == 1276);
static_assert(offsetof(TFormatDescriptor, kind) == 1280);
static_assert(sizeof(TFormatDescriptor) == 1284);

// Parameter codes the engine sends to a producer.
enum : int32_t {
    kParamAdapterFlag = 105,
    kParamContentMode = 108,   // 0 switches page-image mode on
    kParamTexts = 109,         // pointer to two const std::u16string* (first, second)
    kParamPageCount = 110,     // pointer to a record, count in its 2nd int32
    kParamPageImage = 3004,    // const std::u16string* path of the page picture, or null
    kParamFontFallback = 6001,
    // Non-zero: lines that read as one paragraph are written as one
    // paragraph that reflows (TFmtParaFormat); 0, the default: one
    // paragraph per line.
    kParamFlowParagraphs = 6002,
    kParamWorkFolder = 7001,   // const std::u16string* path of the working folder
};

// Results of a producer.
enum : int32_t {
    kErrState = 784,  // no document open where one is needed, or one is open
    kErrMode = 832,   // mode not offered / not allowed
};
