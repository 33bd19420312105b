// The package parts of a presentation that do not hold a page: content
// types, relationships, presentation.xml and its properties, the slide
// master, its one (blank) layout and the theme. One writer per part, each
// printed through the XML layer Ottrel writes DOCX parts with.
#pragma once

#include <set>
#include <string>

#include "adapters/pptx/SlideGeometry.h"
#include "frame/package/FileCreator.h"

namespace engine::pptx {

// What the parts that list the slides need to know, filled as slides are
// written.
struct TDeckRecord {
    int slideCount = 0;
    int mediaCount = 0;  // ppt/media/image1... written so far
    TSlideSize slideSize;
    std::set<std::string> mediaExtensions;  // "jpeg", "png", ... of ppt/media
};

class CPptxContentTypesFileCreator : public nsDOCX::CFileCreator {
public:
    explicit CPptxContentTypesFileCreator(const TDeckRecord& deck) : m_deck(deck) {}
    void BuildContent(TiXmlDocument& doc) override;

private:
    const TDeckRecord& m_deck;
};

// _rels/.rels: the package's one relationship, to the presentation.
class CPptxRelsFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

// ppt/presentation.xml: master, slide list, slide size.
class CPresentationFileCreator : public nsDOCX::CFileCreator {
public:
    explicit CPresentationFileCreator(const TDeckRecord& deck) : m_deck(deck) {}
    void BuildContent(TiXmlDocument& doc) override;

private:
    const TDeckRecord& m_deck;
};

// ppt/_rels/presentation.xml.rels: rId1 the master, rId2... the slides,
// then the properties, the theme and the table styles.
class CPresentationRelsFileCreator : public nsDOCX::CFileCreator {
public:
    explicit CPresentationRelsFileCreator(const TDeckRecord& deck) : m_deck(deck) {}
    void BuildContent(TiXmlDocument& doc) override;

private:
    const TDeckRecord& m_deck;
};

class CPresPropsFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CViewPropsFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CTableStylesFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CSlideMasterFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CSlideMasterRelsFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CSlideLayoutFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CSlideLayoutRelsFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CPptxThemeFileCreator : public nsDOCX::CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

// Writes every part above into the package folder `root` (which holds
// ppt/slides already). False when a part cannot be written.
bool WriteDeckParts(const std::string& root, const TDeckRecord& deck);

// Namespaces and shared pieces of the slide parts.
inline constexpr const char* kPmlNamespace = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kDmlNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kOfficeRelNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kPackageRelNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The declaration and a PresentationML root with the a, r and p namespaces.
nsDOCX::TinyXMLNodeW* AddPmlRoot(TiXmlDocument& doc, const char* name);
// The empty group properties every shape tree starts with.
void AddShapeTreeStart(nsDOCX::TinyXMLNodeW* spTree);
// <Relationships> with one <Relationship> per call of the returned adder.
nsDOCX::TinyXMLNodeW* AddRelationships(TiXmlDocument& doc);
void AddRelationship(nsDOCX::TinyXMLNodeW* rels, const std::string& id, const std::string& type,
                     const std::string& target, bool external = false);

}  // namespace engine::pptx
