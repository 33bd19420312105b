// The image producer (".img", "img1.0"): its target is a folder of
// pictures, `<name>_<page>.<ext>` for pages (in the type of code 5002) or
// `<name>_<page>_<n>.<ext>` for the images a page draws (code 5020 = 1),
// where <name> comes with code 110. The pictures go to a new folder beside
// the target, renamed to it when the document closes whole; a stopped or
// failed document leaves nothing.
#pragma once

#include <string>
#include <vector>

#include "adapters/PictureWriters.h"
#include "pagemodel/ProducerPlugin.h"
#include "pdf/PagePictures.h"

namespace engine {

class TImageProducer final : public CFileItr {
public:
    void GetInfo(void* descriptor) override;
    int32_t Open(const std::u16string* path, int32_t mode) override;
    // Pages come as pictures (PutPicture, PutImages), not as page models.
    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override;
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) override;
    int32_t Close() override;
    int32_t SetParam(int32_t code, intptr_t value) override;
    void Release() override;

    // Whether the pages' images are wanted rather than the pages (5020).
    bool ExtractsImages() const { return m_extractImages; }
    // 1 written, 0 not.
    int32_t PutPicture(int32_t pageNumber, const TRaster& picture);
    int32_t PutImages(int32_t pageNumber, const std::vector<TPageImage>& images);

private:
    std::string PathFor(int32_t pageNumber, int index, const char* extension) const;
    void Discard();

    std::string m_target, m_folder, m_name;
    TPictureType m_type = TPictureType::kJpg;
    bool m_extractImages = false;
    bool m_open = false;
    bool m_failed = false;
};

CFileItr* CreateImageProducer();

}  // namespace engine
