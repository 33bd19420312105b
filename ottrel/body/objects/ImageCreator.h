// Images of the page model (BMP, PNG, JPEG, GIF, TIFF) written as media
// files of the package and placed as absolutely positioned VML pictures.
#pragma once

#include <cstdint>
#include <string>

#include "body/DocumentState.h"
#include "body/ObjectCreator.h"
#include "frame/package/Records.h"

namespace nsDOCX {

// File extension of an image type code (".jpeg", ".png", ...); empty for a
// code that is not an image.
std::string ImageExtension(uint32_t typeCode);
// Entry of the image kind set for a type code; -1 for a code that is not an
// image.
int32_t ImageKindOf(uint32_t typeCode);
// True for the five image type codes.
bool IsImageCode(uint32_t typeCode);

class CImageCreator : public CObjectCreator {
public:
    CImageCreator();

    // Writes the image (see CreateImageMethodB); true when the node is
    // present, whether or not the picture could be written.
    bool Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;

    // The image writer: takes the next relationship number N, stores the
    // encoded bytes as media/picture<N><ext>, registers the relationship and
    // appends the picture run to `target`. A bad image (unknown kind, empty
    // byte range, file not writable) is logged and adds nothing; the
    // relationship counter has advanced all the same. True when the run was
    // appended.
    bool CreateImageMethodB(const nsVHPDF::TFmtDataPtr& node, TinyXMLNodeW* target);

protected:
    CRelationshipRegistry& m_relationships;
    CPartNames& m_partNames;
    CImageKindSet& m_imageKinds;
    CDocumentState& m_documentState;
    CSharedDocument& m_sharedDocument;
};

// The image creator every visitor keeps.
class CPageImageCreator : public CImageCreator {};

}  // namespace nsDOCX
