// The document adapter the engine drives: the plug-in's CFileItr. It holds
// the open mode, the parameters that arrive before a document is open, and
// the iterator of the open document.
//
// States: idle (no iterator), open for reading (mode 1), open for writing
// (mode 2). Open only in idle; PutPage and parameters 108, 110, 3004, 6001
// only while open (else kErrState); GetInfo, 105, 109, 7001 in any state.
// All calls come from one thread.
#pragma once

#include <string>

#include "IteratorReferTable.h"
#include "body/DocumentState.h"
#include "pagemodel/ProducerPlugin.h"

namespace nsDOCX {

// State shared by every adapter of this plug-in's kind.
struct TDocumentAdapterImpBase {
    int32_t openMode = 3;
    bool adapterFlag = false;
    std::u16string textA;  // second text of kParamTexts
    std::u16string textB;  // first text of kParamTexts
};

template <class TItr>
class TFreeDocumentAdapterBase : public CFileItr {
public:
    TFreeDocumentAdapterBase();
    ~TFreeDocumentAdapterBase() override;

    void GetInfo(void* descriptor) override;
    int32_t Open(const std::u16string* path, int32_t mode) override;
    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override;
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) override;
    int32_t Close() override;
    int32_t SetParam(int32_t code, intptr_t value) override;
    void Release() override;

    bool IsOpen() const { return static_cast<bool>(m_iterator); }
    int32_t OpenMode() const { return m_imp.openMode; }
    bool AdapterFlag() const { return m_imp.adapterFlag; }

private:
    using IteratorPtr = nsVHPDF::TSmartPtr<TItr, TReferTable>;

    static int32_t Refuse(int32_t code, IErrorSink** sink);

    TDocumentAdapterImpBase m_imp;
    IteratorPtr m_iterator;
};

class CDocxFileItr;
using CDocxDocumentAdapter = TFreeDocumentAdapterBase<CDocxFileItr>;

// Fills the format descriptor of this producer: "word documents iterator",
// ".docx", "word2007", modes 3, kind 2.
void FillDocxDescriptor(TFormatDescriptor* d);

}  // namespace nsDOCX
