/*
 * Connects the engine's CFileItr calls to a per-document iterator. Open builds the iterator,
 * PutPage forwards pages to it, Close finishes its writer and destroys it, and Release ends the
 * adapter. Parameters that arrive before Open are kept in m_imp or in process-wide records. Each
 * call checks the state first and answers kErrState or kErrMode before it touches the iterator.
 */
#include "DocumentAdapter.h"

#include <algorithm>

#include "DocxFileItr.h"
#include "frame/package/Records.h"
#include "frame/xml/TinyXml.h"

namespace nsDOCX {
namespace {

template <size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text) {
    // At most N-1 units are copied and the field is always terminated: an 8-unit field given "word
    // documents iterator" would keep "word do".
    size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, field);
    field[n] = u'\0';
}

}  // namespace

void FillDocxDescriptor(TFormatDescriptor* d) {
    CopyText(d->description, u"word documents iterator");
    CopyText(d->extension, u".docx");
    CopyText(d->formatName, u"word2007");
    d->modeMask = 3;
    d->kind = 2;
}

template <class TItr>
TFreeDocumentAdapterBase<TItr>::TFreeDocumentAdapterBase() = default;

template <class TItr>
TFreeDocumentAdapterBase<TItr>::~TFreeDocumentAdapterBase() = default;

template <class TItr>
int32_t TFreeDocumentAdapterBase<TItr>::Refuse(int32_t code, IErrorSink** sink) {
    // The report goes out only when both the pointer and the sink behind it exist; the code is
    // returned so callers can return it directly.
    if (sink && *sink) (*sink)->Report(code, 0);
    return code;
}

template <class TItr>
void TFreeDocumentAdapterBase<TItr>::GetInfo(void* descriptor) {
    if (descriptor) FillDocxDescriptor(static_cast<TFormatDescriptor*>(descriptor));
}

template <class TItr>
int32_t TFreeDocumentAdapterBase<TItr>::Open(const std::u16string* path, int32_t mode) {
    if (m_iterator) return kErrState;
    TFormatDescriptor info{};
    GetInfo(&info);
    // Mask 3 admits modes 1 and 2. Mode 4 gives 3 & 4 = 0 and is refused before any iterator
    // exists.
    if ((static_cast<int32_t>(info.modeMask) & mode) == 0) return kErrMode;

    // The iterator keeps a reference to textA. m_imp is declared before m_iterator, so it outlives
    // the iterator.
    m_iterator.reset(new TItr(m_imp.textA));
    int32_t result = m_iterator->Open(path ? *path : std::u16string(), mode);
    // A failed open still closes any writer it made, then drops the iterator so the adapter is
    // idle again; openMode changes only on success.
    if (result < 0) {
        if (m_iterator->HasWriter()) m_iterator->CloseWriter();
        m_iterator.reset();
    } else {
        m_imp.openMode = mode;
    }
    return result;
}

template <class TItr>
int32_t TFreeDocumentAdapterBase<TItr>::GetPage(intptr_t, intptr_t, IErrorSink** sink) {
    if (!m_iterator) return Refuse(kErrState, sink);
    if (!(m_imp.openMode & 1)) return Refuse(kErrMode, sink);
    return -1;  // reading documents is not offered
}

template <class TItr>
int32_t TFreeDocumentAdapterBase<TItr>::PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) {
    if (!m_iterator) return Refuse(kErrState, sink);
    if (!(m_imp.openMode & 2)) return Refuse(kErrMode, sink);
    CDocumentState::Instance().ResetPage();
    return m_iterator->PutPage(pageNumber, page) ? 1 : 0;
}

template <class TItr>
int32_t TFreeDocumentAdapterBase<TItr>::Close() {
    if (!m_iterator) return 0;
    // The iterator is dropped even when the package fails, and its destruction resets every
    // per-document record; -1 tells the engine the package was not completed.
    const bool finished = !m_iterator->HasWriter() || m_iterator->CloseWriter();
    m_iterator.reset();
    return finished ? 0 : -1;
}

template <class TItr>
int32_t TFreeDocumentAdapterBase<TItr>::SetParam(int32_t code, intptr_t value) {
    switch (code) {
    case kParamTexts: {
        auto* texts = reinterpret_cast<const std::u16string* const*>(value);
        if (!texts || !texts[0] || !texts[1]) return -1;
        m_imp.textA = *texts[1];
        m_imp.textB = *texts[0];
        return 0;
    }
    case kParamWorkFolder:
        // For the next Open: the open document keeps the folder it is built in.
        if (auto* folder = reinterpret_cast<const std::u16string*>(value); folder && !m_iterator)
            CPartNames::Instance().workFolder = Utf16ToUtf8(*folder);
        break;  // then answered as any other code
    case kParamAdapterFlag:
        m_imp.adapterFlag = value != 0;
        return 0;
    default:
        break;
    }
    if (!m_iterator) return kErrState;
    switch (code) {
    case kParamContentMode:
        m_iterator->SetPageImageMode(value == 0);
        break;
    case kParamPageCount:
        if (!value) return -1;
        // The value points to int32 values whose second is the count, e.g. {0, 5} makes the fifth
        // PutPage the last page.
        m_iterator->SetPageCount(reinterpret_cast<const int32_t*>(value)[1]);
        break;
    case kParamPageImage:
        if (value) m_iterator->SetPageImagePath(*reinterpret_cast<const std::u16string*>(value));
        break;
    case kParamFontFallback:
        CSharedDocument::Instance().fontFallback = value != 0;
        break;
    case kParamFlowParagraphs:
        CSharedDocument::Instance().flowParagraphs = value != 0;
        break;
    default:
        break;
    }
    return 0;
}

template <class TItr>
void TFreeDocumentAdapterBase<TItr>::Release() {
    // Close runs first so an open package is assembled; after that the adapter is deleted and its
    // pointer must not be used again.
    Close();
    delete this;
}

// The member definitions live only in this file, so this explicit instantiation is what provides
// them for CDocxDocumentAdapter.
template class TFreeDocumentAdapterBase<CDocxFileItr>;

}  // namespace nsDOCX
