// The XML layer of every package part: TinyXML trees built from our own
// element and text classes, printed in the library's layout with our own
// escaping.
//
// Printing layout: one top-level node per line; four spaces per depth level;
// "<x />" for an element without children; an element whose only child is
// text on one line; attributes in the order first set.
//
// Escaping: "&" -> "&amp;" unless it starts a well-formed hexadecimal
// character reference ("&#x" hex-digits ";"); "<" "&lt;", ">" "&gt;",
// '"' "&quot;", "'" "&apos;"; characters XML 1.0 forbids (control bytes
// other than tab, LF, CR) are dropped; other bytes, UTF-8 included, pass.
#pragma once

#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace nsDOCX {

std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);

// Escapes text or an attribute value (see above).
std::string EscapeXml(std::string_view s);

class TinyXMLNodeW : public TiXmlElement {
public:
    explicit TinyXMLNodeW(const char* name) : TiXmlElement(name) {}

    TiXmlNode* Clone() const override;

    // Attribute values: narrow taken as is, UTF-16 converted to UTF-8.
    TinyXMLNodeW* Attr(const char* name, const std::string& value);
    TinyXMLNodeW* Attr(const char* name, const char* value) { return Attr(name, std::string(value)); }
    TinyXMLNodeW* Attr(const char* name, const std::u16string& value);

    // Appends and returns a new child element.
    TinyXMLNodeW* Add(const char* name);
    // Appends a child text (narrow taken as is) and returns this element.
    TinyXMLNodeW* Text(const std::string& text, bool cdata = false);
    TinyXMLNodeW* Text(const std::u16string& text);
    // Text printed with its spaces as they are (no no-break spaces).
    TinyXMLNodeW* PlainText(const std::u16string& text);
};

class TinyXmlText : public TiXmlText {
public:
    explicit TinyXmlText(const std::string& utf8) : TiXmlText(utf8.c_str()) {}
    explicit TinyXmlText(const std::u16string& text) : TiXmlText(Utf16ToUtf8(text).c_str()) {}

    TiXmlNode* Clone() const override;
    void Print(FILE* file, int depth) const override;
    void PrintTo(std::string& out, int depth) const;
};

// Prints a node (and its subtree) at the given depth, as TinyXML lays it
// out, with the escaping above.
void PrintNode(const TiXmlNode& node, int depth, std::string& out);
std::string PrintNode(const TiXmlNode& node, int depth = 0);

// Every top-level node followed by "\n".
std::string PrintDocument(const TiXmlDocument& doc);

// A new document holding the declaration version "1.0", encoding "UTF-8",
// standalone "yes".
void AddDeclaration(TiXmlDocument& doc);

}  // namespace nsDOCX
