// An output document: drives one producer adapter (built-in or plug-in)
// through GetInfo, Open, SetParam, PutPage, Close and Release. A new adapter
// is made for every target and released when the target is closed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "adapters/AdapterList.h"
#include "com/RefCounted.h"
#include "pdf/PagePictures.h"
#include "pagemodel/FmtData.h"

namespace engine {

class TProducerDocObject final : public IDocObject, public TRefCounted {
public:
    explicit TProducerDocObject(TAdapterEntry entry);

    HRESULT QueryInterface(const TGuid& iid, void** out) override;
    ENGINE_REFCOUNTED_METHODS

    HRESULT Commit(TFileObjectInfo* info) override;
    // Mode 2 only. *pages (the source's count) is sent to the producer as its
    // page count until code 110 says otherwise.
    HRESULT Open(const char16_t* path, int32_t mode, int32_t* pages) override;
    HRESULT Close() override;
    // Forwarded to the producer (105, 109 and 7001 also before Open).
    HRESULT SetParam(int32_t code, intptr_t value) override;

    // For the operation thread: 1 written, 0 not written, kErrState when no
    // target is open. In page-image mode `picture` is the page's picture.
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, const std::string* picture);
    bool IsOpen();

    // Image output: pages go as pictures, or as the images they draw.
    bool IsImageOutput() const { return m_entry.kind == TAdapterKind::kImageOutput; }
    bool ExtractsImages();
    // A producer that writes pages as pictures (HTML with 1003) gets them
    // whatever the input's mode.
    bool WantsPagePictures();
    int32_t PutPicture(int32_t pageNumber, const TRaster& picture);
    int32_t PutImages(int32_t pageNumber, const std::vector<TPageImage>& images);

private:
    ~TProducerDocObject() override;
    bool EnsureAdapter();
    void DropAdapter();

    TAdapterEntry m_entry;
    std::mutex m_mutex;
    CFileItr* m_adapter = nullptr;
    bool m_open = false;
    TDocumentPage m_pageCount;
    std::u16string m_picturePath;
};

}  // namespace engine
