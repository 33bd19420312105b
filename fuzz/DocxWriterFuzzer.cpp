// The DOCX producer writing decoded page models into a document, through
// the same adapter calls the engine makes, into a file in a scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzTemp.h"
#include "PageModelDecoder.h"
#include "frame/adapter/DocumentAdapter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The producer's working folders go below TMPDIR.
    setenv("TMPDIR", fuzz::ScratchFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto pages = fuzz::DecodePages(data, size);
    std::u16string path;
    for (char c : fuzz::ScratchFolder() + "/out.docx") path += char16_t(c);
    CFileItr* adapter = new nsDOCX::CDocxDocumentAdapter;
    if (adapter->Open(&path, 2) == 1) {
        struct {
            int32_t first, count;
        } range{0, static_cast<int32_t>(pages.size())};
        adapter->SetParam(kParamPageCount, reinterpret_cast<intptr_t>(&range));
        int32_t number = 1;
        for (auto& page : pages) adapter->PutPage(number++, page.get(), nullptr);
        adapter->Close();
    }
    adapter->Release();
    return 0;
}
