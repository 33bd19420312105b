/*
 * Wraps one producer adapter behind IDocObject, with m_mutex serialising the driver's calls and
 * those of the operation thread. The adapter is made lazily by EnsureAdapter, so settings sent by
 * SetParam before Open reach the same adapter that Open then opens. Open marks the target open and
 * passes the source's page count. PutPage and the picture calls then feed pages, and Close asks
 * the producer to finish the file. DropAdapter releases the adapter and clears m_open, after
 * Close, after a failed Open and on destruction.
 */
#include "adapters/ProducerDocObject.h"

#include "adapters/HtmlProducer.h"
#include "adapters/ImageProducer.h"
#include "com/Log.h"
#include "com/Text.h"

namespace engine {

TProducerDocObject::TProducerDocObject(TAdapterEntry entry) : m_entry(std::move(entry)) {}

TProducerDocObject::~TProducerDocObject() {
    std::lock_guard lock(m_mutex);
    DropAdapter();
}

HRESULT TProducerDocObject::QueryInterface(const TGuid& iid, void** out) {
    return QueryOne<IDocObject>(this, IID_IDocObject, iid, out);
}

bool TProducerDocObject::EnsureAdapter() {
    if (!m_adapter) m_adapter = CreateProducer(m_entry);
    return m_adapter != nullptr;
}

void TProducerDocObject::DropAdapter() {
    if (m_adapter) m_adapter->Release();  // closes the producer's document
    m_adapter = nullptr;
    m_open = false;
}

HRESULT TProducerDocObject::Commit(TFileObjectInfo* info) {
    // The entry's info is copied before locking because m_entry is fixed at construction.
    if (info) *info = m_entry.info;
    std::lock_guard lock(m_mutex);
    // Nothing to complete without an open target (a failed or missing Open).
    return m_open ? kS_OK : kE_UNEXPECTED;
}

HRESULT TProducerDocObject::Open(const char16_t* path, int32_t mode, int32_t* pages) {
    if (!path) return kE_POINTER;
    if (mode != kOpenTarget) return kE_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // Open after an earlier Open drops the old adapter, whose producer is closed by Release, so
    // settings sent to it do not carry over.
    if (m_open) DropAdapter();  // a target left open by an earlier file
    if (!EnsureAdapter()) return kE_FAIL;
    std::u16string target = path;
    int32_t result = m_adapter->Open(&target, 2);
    // kErrState and kErrMode count as failures here as well as negative results.
    if (result < 0 || result == kErrState || result == kErrMode) {
        LogLine("producer %s cannot create \"%s\": %d", ToUtf8(m_entry.info.version).c_str(), ToUtf8(target).c_str(),
                result);
        DropAdapter();
        return kE_FAIL;
    }
    m_open = true;
    if (pages && *pages > 0) {
        // m_pageCount is a member because the producer gets a pointer to it that must stay valid
        // after Open returns.
        m_pageCount.pageCount = *pages;
        m_adapter->SetParam(kParamPageCount, reinterpret_cast<intptr_t>(&m_pageCount));
    }
    return kS_OK;
}

HRESULT TProducerDocObject::Close() {
    std::lock_guard lock(m_mutex);
    if (!m_open) {
        DropAdapter();
        return kS_OK;
    }
    // The producer finishes its file here; its answer is the file's outcome.
    const int32_t finished = m_adapter->Close();
    // The adapter is released even when Close failed, so every target gets a new adapter.
    DropAdapter();
    if (finished == 0) return kS_OK;
    LogLine("producer %s could not finish its file: %d", ToUtf8(m_entry.info.version).c_str(), finished);
    return kE_FAIL;
}

HRESULT TProducerDocObject::SetParam(int32_t code, intptr_t value) {
    std::lock_guard lock(m_mutex);
    // Only these three codes reach the producer before Open; any other is refused until a target
    // is open.
    bool anyTime = code == kParamAdapterFlag || code == kParamTexts || code == kParamWorkFolder;
    if (!m_open && !anyTime) return kE_UNEXPECTED;
    if (!EnsureAdapter()) return kE_FAIL;
    int32_t result = m_adapter->SetParam(code, value);
    // 7001 before Open is kept by the producer although it answers kErrState.
    if (code == kParamWorkFolder && !m_open) return kS_OK;
    return result == 0 ? kS_OK : kE_FAIL;
}

int32_t TProducerDocObject::PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, const std::string* picture) {
    std::lock_guard lock(m_mutex);
    if (!m_open || !m_adapter) return kErrState;
    if (picture) {
        // The path is kept in m_picturePath because the producer receives a pointer to it.
        m_picturePath = ToUtf16(*picture);
        // Content mode is set again for every page, so a page without a picture is not written
        // with the previous page's picture.
        m_adapter->SetParam(kParamContentMode, 0);
        m_adapter->SetParam(kParamPageImage, reinterpret_cast<intptr_t>(&m_picturePath));
    } else {
        m_adapter->SetParam(kParamContentMode, 1);
    }
    // A null sink lets the producer report nothing through it; its result alone is returned.
    IErrorSink* sink = nullptr;
    return m_adapter->PutPage(pageNumber, page, &sink);
}

bool TProducerDocObject::ExtractsImages() {
    std::lock_guard lock(m_mutex);
    // dynamic_cast answers false for any producer other than the built-in image producer.
    auto* images = dynamic_cast<TImageProducer*>(m_adapter);
    return images && images->ExtractsImages();
}

bool TProducerDocObject::WantsPagePictures() {
    std::lock_guard lock(m_mutex);
    auto* html = dynamic_cast<THtmlProducer*>(m_adapter);
    return html && html->WantsPagePictures();
}

int32_t TProducerDocObject::PutPicture(int32_t pageNumber, const TRaster& picture) {
    std::lock_guard lock(m_mutex);
    auto* images = dynamic_cast<TImageProducer*>(m_adapter);
    // Picture calls fail with kErrState when no target is open or when the producer is not the
    // image producer.
    if (!m_open || !images) return kErrState;
    return images->PutPicture(pageNumber, picture);
}

int32_t TProducerDocObject::PutImages(int32_t pageNumber, const std::vector<TPageImage>& pageImages) {
    std::lock_guard lock(m_mutex);
    auto* images = dynamic_cast<TImageProducer*>(m_adapter);
    if (!m_open || !images) return kErrState;
    return images->PutImages(pageNumber, pageImages);
}

bool TProducerDocObject::IsOpen() {
    std::lock_guard lock(m_mutex);
    return m_open;
}

}  // namespace engine
