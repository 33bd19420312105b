// Per-document records shared by the part writers. One of each per process,
// created on first use and reset when the file iterator goes (one document
// is written at a time).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace nsDOCX {

// Names of the package's folders and parts. Folder values start and end
// with "/"; part names of the word folder are relative to it.
struct CPartNames {
    std::string workFolder;  // set by the work-folder parameter or made at open
    std::string relsFolder;
    std::string propsFolder;
    std::string wordFolder;
    std::string wordRelsFolder;
    std::string mediaFolder;
    std::string themeFolder;
    std::string contentTypesPart;
    std::string packageRelsPart;
    std::string appPart;
    std::string corePart;
    std::string documentPart;
    std::string documentRelsPart;
    std::string endnotesPart;
    std::string fontTablePart;
    std::string footnotesPart;
    std::string settingsPart;
    std::string stylesPart;
    std::string webSettingsPart;
    std::string themePart;

    // Fills every name; the working folder is kept.
    void SetNames();
    // Empties every string, the working folder included.
    void Clear();

    static CPartNames& Instance();
};

enum ERelKind : int32_t {
    kRelStyles = 0,
    kRelSettings = 1,
    kRelWebSettings = 2,
    kRelFootnotes = 3,
    kRelEndnotes = 4,
    kRelFontTable = 5,
    kRelTheme = 6,
    kRelLinkLocalFile = 7,
    kRelLinkWeb = 8,
    kRelLinkMail = 9,
    kRelLinkFileOrRelative = 10,
    kRelImage = 11,
};

// Relationship type name of a kind ("styles", "hyperlink", "image", ...);
// empty for an unknown kind.
const char* RelTypeName(int32_t kind);

struct CRelationship {
    int32_t kind = 0;
    std::string target;
};

// Relationships of word/document.xml, ordered byte-wise by id, so rId10
// sorts before rId2.
struct CRelationshipRegistry {
    std::map<std::string, CRelationship> entries;
    int32_t counter = 0;

    // Registers a relationship under the next id ("rId" + counter) and
    // returns that id.
    std::string Add(int32_t kind, const std::string& target);
    void Clear();

    static CRelationshipRegistry& Instance();
};

enum EImageKind : int32_t {
    kImageBmp = 0,
    kImagePng = 1,
    kImageJpeg = 2,
    kImageGif = 3,
    kImageTiff = 4,
};

// Image kinds that occur among the media files.
struct CImageKindSet {
    std::set<int32_t> kinds;
    static CImageKindSet& Instance();
};

// Shared document record: switches and running values of one document.
struct CSharedDocument {
    bool fontFallback = false;
    // Paragraphs of several lines written as one reflowing paragraph.
    bool flowParagraphs = false;
    // Run properties of the first heading of each level (1 to 3), for the
    // heading styles; empty while none was written.
    struct CHeadingLook {
        bool seen = false, bold = false;
        float size = 0;
    } headings[3];
    int32_t zOrderBase = 0;
    int32_t bodyValue1 = 0;  // further integers the body writer keeps
    int32_t bodyValue2 = 0;
    float maxPageWidth = 0;
    float maxPageHeight = 0;
    // The first write into the package that failed (a picture, the main
    // document stream); empty while everything was written. A document with
    // a lost write is never packed.
    std::string writeError;

    bool WriteFailed() const { return !writeError.empty(); }
    void NoteWriteFailure(const std::string& what) {
        if (writeError.empty()) writeError = what.empty() ? "write error" : what;
    }

    void Clear() { *this = CSharedDocument(); }
    static CSharedDocument& Instance();
};

}  // namespace nsDOCX
