// word/_rels/document.xml.rels: every relationship of the main document,
// from the relationship registry in its byte-wise id order.
#pragma once

#include <cstdint>
#include <string>

#include "frame/package/FileCreator.h"

namespace nsDOCX {

// The Target written for a registered relationship: an empty target gets a
// fixed replacement; web and e-mail links get their scheme; file links are
// made file URLs with "/" separators and "%20" for spaces.
std::string TransformRelationshipTarget(int32_t kind, const std::string& target);

class CDocument_xml_relsFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
