/*
 * Builds and prints XML on top of TinyXML. TinyXMLNodeW adds chaining helpers: Add returns the new
 * child, so chains go deeper, while Attr and the Text calls return the node itself. Values are
 * stored as given, in UTF-8 (UTF-16 input is converted first), and are escaped only when PrintNode
 * writes the tree in its own format. TinyXmlText prints spaces as non-breaking space references;
 * PlainText uses a plain TiXmlText, whose spaces stay as written.
 */
#include "TinyXml.h"

#include "platform/Utf16.h"

namespace nsDOCX {
namespace {

void Indent(std::string& out, int depth) {
    for (int i = 0; i < depth; ++i) out += "    ";
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of a well-formed "&#x<hex>;" at s[i], or 0.
size_t HexReferenceLength(std::string_view s, size_t i) {
    if (s.substr(i, 3) != "&#x") return 0;
    size_t j = i + 3;
    while (j < s.size() && IsHex(s[j])) ++j;
    if (j == i + 3 || j >= s.size() || s[j] != ';') return 0;
    return j + 1 - i;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view s) { return platform::ToUtf8(s); }

std::u16string Utf8ToUtf16(std::string_view s) { return platform::ToUtf16(s); }

// A well-formed hex reference is copied through unchanged, so callers can embed characters as
// references; any other ampersand becomes "&amp;".
std::string EscapeXml(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
        case '&':
            if (size_t n = HexReferenceLength(s, i)) {
                out.append(s.substr(i, n));
                // Skips the rest of the reference; the loop's ++i then moves past its ';'.
                i += n - 1;
            } else {
                out += "&amp;";
            }
            break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters other than tab, LF and CR are dropped, as XML 1.0 does not allow
            // them.
            if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') break;
            out += c;
        }
    }
    return out;
}

// Deep copy: children are cloned through the virtual Clone, so TinyXmlText children stay
// TinyXmlText with their CDATA flag, which OrderChildren relies on.
TiXmlNode* TinyXMLNodeW::Clone() const {
    auto* copy = new TinyXMLNodeW(Value());
    for (const TiXmlAttribute* a = FirstAttribute(); a; a = a->Next()) copy->SetAttribute(a->Name(), a->Value());
    for (const TiXmlNode* n = FirstChild(); n; n = n->NextSibling()) copy->LinkEndChild(n->Clone());
    return copy;
}

TinyXMLNodeW* TinyXMLNodeW::Attr(const char* name, const std::string& value) {
    SetAttribute(name, value.c_str());
    return this;
}

TinyXMLNodeW* TinyXMLNodeW::Attr(const char* name, const std::u16string& value) {
    return Attr(name, Utf16ToUtf8(value));
}

TinyXMLNodeW* TinyXMLNodeW::Add(const char* name) {
    auto* child = new TinyXMLNodeW(name);
    LinkEndChild(child);
    return child;
}

TinyXMLNodeW* TinyXMLNodeW::Text(const std::string& text, bool cdata) {
    auto* t = new TinyXmlText(text);
    t->SetCDATA(cdata);
    LinkEndChild(t);
    return this;
}

TinyXMLNodeW* TinyXMLNodeW::PlainText(const std::u16string& text) {
    LinkEndChild(new TiXmlText(Utf16ToUtf8(text).c_str()));
    return this;
}

TinyXMLNodeW* TinyXMLNodeW::Text(const std::u16string& text) {
    LinkEndChild(new TinyXmlText(text));
    return this;
}

TiXmlNode* TinyXmlText::Clone() const {
    auto* copy = new TinyXmlText(std::string(Value()));
    copy->SetCDATA(CDATA());
    return copy;
}

void TinyXmlText::PrintTo(std::string& out, int depth) const {
    if (CDATA()) {
        out += "\n";
        Indent(out, depth);
        out += "<![CDATA[";
        out += Value();
        out += "]]>\n";
        return;
    }
    // Spaces are written as non-breaking space references so that readers
    // keep runs of spaces exactly.
    for (char c : EscapeXml(Value())) {
        if (c == ' ')
            out += "&#160;";
        else
            out += c;
    }
}

void TinyXmlText::Print(FILE* file, int depth) const {
    std::string out;
    PrintTo(out, depth);
    std::fwrite(out.data(), 1, out.size(), file);
}

void PrintNode(const TiXmlNode& node, int depth, std::string& out) {
    if (const TiXmlText* text = node.ToText()) {
        // dynamic_cast separates the own text nodes, with their space handling, from plain
        // TiXmlText nodes, which are only escaped.
        if (auto* own = dynamic_cast<const TinyXmlText*>(text)) {
            own->PrintTo(out, depth);
        } else {
            out += EscapeXml(text->Value());
        }
        return;
    }
    if (const TiXmlDeclaration* decl = node.ToDeclaration()) {
        Indent(out, depth);
        out += "<?xml ";
        // Null or empty fields are left out and each written one ends in a space, giving "<?xml
        // version="1.0" encoding="UTF-8" standalone="yes" ?>".
        auto field = [&](const char* name, const char* value) {
            if (value && *value) {
                out += name;
                out += "=\"";
                out += value;
                out += "\" ";
            }
        };
        field("version", decl->Version());
        field("encoding", decl->Encoding());
        field("standalone", decl->Standalone());
        out += "?>";
        return;
    }
    if (const TiXmlDocument* doc = node.ToDocument()) {
        for (const TiXmlNode* n = doc->FirstChild(); n; n = n->NextSibling()) {
            PrintNode(*n, depth, out);
            out += "\n";
        }
        return;
    }
    const TiXmlElement* el = node.ToElement();
    if (!el) return;  // comments and unknown nodes are never created here
    Indent(out, depth);
    out += "<";
    out += el->Value();
    for (const TiXmlAttribute* a = el->FirstAttribute(); a; a = a->Next()) {
        out += " ";
        out += a->Name();
        out += "=\"";
        out += EscapeXml(a->Value());
        out += "\"";
    }
    const TiXmlNode* first = el->FirstChild();
    // An empty element closes as "<x />"; a lone text child stays on the element's line so no
    // indentation enters the text; otherwise each non-text child starts a new indented line and
    // text children follow inline.
    if (!first) {
        out += " />";
    } else if (first == el->LastChild() && first->ToText()) {
        out += ">";
        PrintNode(*first, depth + 1, out);
        out += "</";
        out += el->Value();
        out += ">";
    } else {
        out += ">";
        for (const TiXmlNode* n = first; n; n = n->NextSibling()) {
            if (!n->ToText()) out += "\n";
            PrintNode(*n, depth + 1, out);
        }
        out += "\n";
        Indent(out, depth);
        out += "</";
        out += el->Value();
        out += ">";
    }
}

std::string PrintNode(const TiXmlNode& node, int depth) {
    std::string out;
    PrintNode(node, depth, out);
    return out;
}

std::string PrintDocument(const TiXmlDocument& doc) {
    return PrintNode(doc, 0);
}

// Children print in link order, so this must be called before the root element is linked.
void AddDeclaration(TiXmlDocument& doc) {
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
}

}  // namespace nsDOCX
