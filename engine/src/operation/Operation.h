// IOperationCtrl: converts pages of the input document into the output
// document on a thread of its own and reports to the advised sinks there.
//
// Per page: kind 4 with the page's percent (several times), then kind 3 /
// 576. A page that cannot be read or laid out: kind 1 / 864, an empty page of
// its size goes to the producer so the output keeps its page count, then
// 576. A part of a page that cannot be read (an image, the rest of a broken
// content stream) is no error: the page goes on without it, the input keeps
// a note (TPdfDocObject::PageNotes) and kind 5 / kWarnPartNotRead follows the
// page's write. A page of plain flow the producer refuses: kind 1 / 896,
// then 576.
// After Stop: kind 3 / 592 once. Output not open: kind 3 / 784. Pause holds
// the work between pages and between the steps of a page. Page pictures are
// made in a private scratch folder of the operation (TScratchFolder).
#pragma once

#include "adapters/PdfDocObject.h"
#include "adapters/ProducerDocObject.h"
#include "com/RefCounted.h"

#include <memory>

namespace engine {

class TOperationCore;

class TOperation final : public IOperationCtrl, public TRefCounted {
public:
    TOperation(TPdfDocObject* input, TProducerDocObject* output);

    HRESULT QueryInterface(const TGuid& iid, void** out) override;
    ENGINE_REFCOUNTED_METHODS

    HRESULT Advise(INotifySink* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;
    HRESULT ConvertPages(int32_t first, int32_t last) override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Stop() override;
    HRESULT WaitIdle(int32_t timeoutMs) override;
    HRESULT GetConvertedPages(int32_t* count) override;

private:
    ~TOperation() override;
    std::shared_ptr<TOperationCore> m_core;
};

}  // namespace engine
