/*
 * Builds word/_rels/document.xml.rels from the relationship registry. Each entry becomes a
 * Relationship whose type comes from RelTypeName and whose target is rewritten by
 * TransformRelationshipTarget. Link kinds are also marked External. The helpers turn link targets
 * into URLs.
 */
#include "DocumentXmlRelsFileCreator.h"

#include <cctype>

#include "frame/package/Records.h"
#include "frame/parts/PartXml.h"

namespace nsDOCX {
namespace {

constexpr const char* kEmptyTargetReplacement = "Sorry!This&#160;link&#160;is&#160;not&#160;exist.docx";
constexpr const char* kFileUrlPrefix = "file:///";

// Only the characters of `s` are lowered, so `prefix` must be given in lowercase. For example,
// "MAILTO:a" matches "mailto:".
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

// "scheme://..." (RFC 3986 scheme characters), e.g. http:// or https://.
bool HasUrlScheme(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (size_t i = 1; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ':') return s.compare(i, 3, "://") == 0;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Separators become "/", spaces "%20".
std::string NormaliseLinkPath(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // For example, "C:\My Docs\a.doc" becomes "C:/My%20Docs/a.doc". Other characters are
        // copied as they are.
        if (c == '\\')
            out += '/';
        else if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

// An absolute path that already starts with "/" takes one slash less, so
// exactly three stand after "file:".
std::string FileUrl(const std::string& normalisedPath) {
    if (!normalisedPath.empty() && normalisedPath.front() == '/') return "file://" + normalisedPath;
    return kFileUrlPrefix + normalisedPath;
}

}  // namespace

std::string TransformRelationshipTarget(int32_t kind, const std::string& registered) {
    std::string target = registered.empty() ? std::string(kEmptyTargetReplacement) : registered;
    switch (kind) {
    case kRelLinkWeb:
        return HasUrlScheme(target) ? target : "http://" + target;
    case kRelLinkMail:
        return StartsWithNoCase(target, "mailto:") ? target : "mailto:" + target;
    case kRelLinkLocalFile:
        return FileUrl(NormaliseLinkPath(target));
    case kRelLinkFileOrRelative: {
        bool hasSeparator = target.find_first_of("\\/") != std::string::npos;
        bool relative = target.rfind("..\\", 0) == 0 || target.rfind("../", 0) == 0;
        std::string path = NormaliseLinkPath(target);
        return hasSeparator && !relative ? FileUrl(path) : path;
    }
    default:
        // Styles, settings, theme, image and the other non-link kinds keep their target as
        // registered.
        return target;
    }
}

void CDocument_xml_relsFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPartRoot(doc, "Relationships");
    root->Attr("xmlns", kPackageRelationshipsNamespace);
    const std::string typeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    for (const auto& [id, rel] : CRelationshipRegistry::Instance().entries) {
        TinyXMLNodeW* el = root->Add("Relationship");
        el->Attr("Id", id)->Attr("Type", typeBase + RelTypeName(rel.kind))
            ->Attr("Target", TransformRelationshipTarget(rel.kind, rel.target));
        // Kinds 7 to 10 are the four link kinds, and only they point outside the package.
        if (rel.kind >= kRelLinkLocalFile && rel.kind <= kRelLinkFileOrRelative) el->Attr("TargetMode", "External");
    }
}

}  // namespace nsDOCX
