/*
 * This file loads a line-based rules table and checks TinyXML element trees against it. Each fault
 * becomes one line holding the part, the element path and what is wrong. Load runs two passes: T
 * (enumerations), G (groups) and CHECK (prefixes) come first, so E (content models) and A
 * (attribute lists) can refer to them anywhere in the file. CheckElement looks up an element's
 * rules by "parent/name" before the plain name, checks its attributes and text, and hands ordered
 * content to CheckChildren. It then recurses into the children with indexed paths. CheckChildren
 * matches the children against the model's particles in one forward pass.
 */
#include "support/WmlRules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ottrel_test {
namespace {

// Empty items are dropped, so "a,,b" gives a and b, and a lone separator gives nothing.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        if (!item.empty()) out.push_back(item);
    return out;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// For example, "w:p" gives "w", and "id" gives the empty prefix. Words never yields an empty word,
// so no CHECK line can list the empty prefix, and elements without a prefix are never checked.
std::string PrefixOf(const std::string& name) {
    const size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

// An empty remainder is not a number, so "", "-" and "+" are all rejected.
bool AllDigits(const std::string& s, size_t from) {
    if (from >= s.size()) return false;
    return std::all_of(s.begin() + from, s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsInteger(const std::string& s) {
    const size_t from = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    return AllDigits(s, from);
}

bool IsUnsigned(const std::string& s) {
    const size_t from = (!s.empty() && s[0] == '+') ? 1 : 0;
    return AllDigits(s, from);
}

bool IsHex(const std::string& s, size_t digits) {
    return s.size() == digits && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// [-]digits[.digits] followed by exactly `suffix` (empty for none).
bool IsNumberWith(const std::string& s, bool sign, const std::string& suffix) {
    // For example, with suffix "pt", "12.5pt" leaves "12.5", whose two sides are both digits, so
    // it passes. ".5pt" and "12.pt" fail because each side of the dot must have digits. A string
    // no longer than the suffix fails.
    if (s.size() <= suffix.size() || s.compare(s.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    std::string n = s.substr(0, s.size() - suffix.size());
    if (sign && !n.empty() && n[0] == '-') n.erase(0, 1);
    const size_t dot = n.find('.');
    if (dot == std::string::npos) return AllDigits(n, 0);
    return AllDigits(n.substr(0, dot), 0) && AllDigits(n.substr(dot + 1), 0);
}

// ST_UniversalMeasure / ST_PositiveUniversalMeasure: a number with a unit.
bool IsUniversalMeasure(const std::string& s, bool sign) {
    for (const char* unit : {"mm", "cm", "in", "pt", "pc", "pi"})
        if (IsNumberWith(s, sign, unit)) return true;
    return false;
}

// Unlike IsNumberWith, either side of the dot may be empty but not both, so "5." and ".5" pass and
// "." fails.
bool IsDecimal(const std::string& s) {
    std::string n = s;
    if (!n.empty() && (n[0] == '-' || n[0] == '+')) n.erase(0, 1);
    const size_t dot = n.find('.');
    if (dot == std::string::npos) return AllDigits(n, 0);
    const std::string whole = n.substr(0, dot), fraction = n.substr(dot + 1);
    return (whole.empty() || AllDigits(whole, 0)) && (fraction.empty() || AllDigits(fraction, 0)) &&
           !(whole.empty() && fraction.empty());
}

bool IsPercentage(const std::string& s) { return IsNumberWith(s, true, "%"); }

// strtod must use up the whole string. Because strtod skips leading whitespace, a leading space is
// rejected separately.
bool IsFloat(const std::string& s) {
    if (s.empty()) return false;
    if (s == "INF" || s == "-INF" || s == "NaN") return true;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && !std::isspace(static_cast<unsigned char>(s[0]));
}

// A plain integer must lie in 0–600 and be shorter than 6 characters. A percentage must be digits
// followed by '%'.
bool IsTextScale(const std::string& s) {
    if (IsInteger(s)) {
        const long v = std::strtol(s.c_str(), nullptr, 10);
        return s.size() < 6 && v >= 0 && v <= 600;
    }
    // 0*(600|([0-5]?[0-9]?[0-9]))%
    if (s.size() < 2 || s.back() != '%') return false;
    std::string n = s.substr(0, s.size() - 1);
    // Leading zeros are stripped, but one character is always kept. For example, "007" becomes
    // "7", and "000" becomes "0". So "0600%" passes and "601%" fails.
    n.erase(0, std::min(n.find_first_not_of('0'), n.size() - 1));
    return AllDigits(n, 0) && n.size() <= 3 && std::strtol(n.c_str(), nullptr, 10) <= 600;
}

// These are the types ValueMatches tests directly. Any other type named on an A line must be an
// enumeration from a T line.
const std::set<std::string>& BuiltInTypes() {
    static const std::set<std::string> types{
        "ST_OnOff", "ST_String", "ST_DecimalNumber", "ST_UnsignedDecimalNumber", "ST_TwipsMeasure",
        "ST_SignedTwipsMeasure", "ST_HpsMeasure", "ST_SignedHpsMeasure", "ST_EighthPointMeasure",
        "ST_PointMeasure", "ST_TextScale", "ST_HexColor", "ST_HexColorRGB", "ST_LongHexNumber",
        "ST_ShortHexNumber", "ST_UcharHexNumber", "ST_MeasurementOrPercent", "ST_DecimalNumberOrPercent",
        "xsd:integer", "xsd:float"};
    return types;
}

// Values longer than 60 characters are cut to 57 plus "...", so a shown value never exceeds 60
// characters inside its quotes.
std::string Shown(const std::string& value) {
    return value.size() > 60 ? "\"" + value.substr(0, 57) + "...\"" : "\"" + value + "\"";
}

}  // namespace

// On an unreadable file or any bad line, the result is a default WmlRules, and `error` names the
// file and line.
WmlRules WmlRules::Load(const std::string& path, std::string* error) {
    WmlRules rules;
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return {};
    }
    std::string line;
    int number = 0;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // Groups and enumerations first, so that lines may use them before
    // their definition.
    for (int pass = 0; pass < 2; ++pass) {
        number = 0;
        for (const std::string& l : lines) {
            ++number;
            const std::vector<std::string> w = Words(l);
            // Words never yields an empty word, so w[0][0] always exists here.
            if (w.empty() || w[0][0] == '#') continue;
            const bool early = w[0] == "T" || w[0] == "G" || w[0] == "CHECK";
            if (early != (pass == 0)) continue;
            std::string why;
            if (!rules.ParseLine(l, &why)) {
                if (error) *error = path + ":" + std::to_string(number) + ": " + why;
                return {};
            }
        }
    }
    return rules;
}

bool WmlRules::ParseLine(const std::string& line, std::string* error) {
    const std::vector<std::string> w = Words(line);
    // CHECK may list no prefixes at all. Every other kind needs at least a name after the kind.
    if (w[0] == "CHECK") {
        m_checkedPrefixes.insert(w.begin() + 1, w.end());
        return true;
    }
    if (w.size() < 2) {
        *error = "too short";
        return false;
    }
    if (w[0] == "T") {
        // A repeated T line for the same type adds values to it. A repeated G line replaces the
        // group. E and A lines give a copy to each comma-separated key, and a later line for the
        // same key replaces it.
        m_enums[w[1]].insert(w.begin() + 2, w.end());
        return true;
    }
    if (w[0] == "G") {
        m_groups[w[1]].assign(w.begin() + 2, w.end());
        return true;
    }
    if (w[0] == "E") {
        Content content;
        if (!ParseModel(w, 2, &content, error)) return false;
        for (const std::string& key : Split(w[1], ',')) m_content[key] = content;
        return true;
    }
    if (w[0] == "A") {
        Attributes attributes;
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) {
                *error = "attribute without type: " + w[i];
                return false;
            }
            std::string name = w[i].substr(0, eq);
            Attribute a;
            a.type = w[i].substr(eq + 1);
            // A '!' before the '=' marks the attribute as required. For example,
            // "w:val!=ST_HexColor" gives the required attribute w:val.
            if (name.back() == '!') {
                a.required = true;
                name.pop_back();
            }
            // Enumerations were all read in the first pass, so an A line may name one defined
            // further down the file.
            if (!BuiltInTypes().count(a.type) && !m_enums.count(a.type)) {
                *error = "unknown type " + a.type;
                return false;
            }
            attributes[name] = a;
        }
        for (const std::string& key : Split(w[1], ',')) m_attributes[key] = attributes;
        return true;
    }
    *error = "unknown line kind " + w[0];
    return false;
}

bool WmlRules::ParseModel(const std::vector<std::string>& tokens, size_t from, Content* content,
                          std::string* error) const {
    // A model that is exactly one of "empty", "text" or "any" sets the kind. Anything else becomes
    // a list of particles.
    if (tokens.size() == from + 1 && (tokens[from] == "empty" || tokens[from] == "text" || tokens[from] == "any")) {
        content->kind = tokens[from] == "empty" ? Content::kEmpty
                        : tokens[from] == "text" ? Content::kText
                                                 : Content::kAny;
        return true;
    }
    for (size_t i = from; i < tokens.size(); ++i) {
        std::string t = tokens[i];
        Particle p;
        // Count suffix.
        if (t.back() == '!') {
            p.min = p.max = 1;
            t.pop_back();
        } else if (t.back() == '*') {
            p.max = -1;
            t.pop_back();
        } else if (t.back() == '+') {
            p.min = 1;
            p.max = -1;
            t.pop_back();
        } else if (t.back() == '}') {
            const size_t open = t.rfind('{');
            const size_t comma = t.find(',', open);
            if (open == std::string::npos || comma == std::string::npos) {
                *error = "bad count in " + tokens[i];
                return false;
            }
            // For example, "w:col{0,45}" gives min 0, max 45 and the name w:col.
            p.min = std::atoi(t.substr(open + 1, comma - open - 1).c_str());
            p.max = std::atoi(t.substr(comma + 1).c_str());
            t.erase(open);
        }
        std::vector<std::string> names;
        // "(a|b)" puts several names into one particle, which any of them can fill.
        if (!t.empty() && t.front() == '(' && t.back() == ')')
            names = Split(t.substr(1, t.size() - 2), '|');
        else
            names.push_back(t);
        // Expand groups, also nested ones.
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k][0] != '@') {
                p.names.insert(names[k]);
                continue;
            }
            auto g = m_groups.find(names[k].substr(1));
            if (g == m_groups.end()) {
                *error = "unknown group " + names[k];
                return false;
            }
            names.insert(names.end(), g->second.begin(), g->second.end());
        }
        // A token like "()" splits into no names and is refused.
        if (p.names.empty()) {
            *error = "empty token " + tokens[i];
            return false;
        }
        content->particles.push_back(std::move(p));
    }
    return true;
}

// The tests' case "24.5" fails ST_HpsMeasure, because it is neither an unsigned integer nor a
// number with a unit, while "12pt" passes. A type that is neither built in nor an enumeration
// matches nothing.
bool WmlRules::ValueMatches(const std::string& type, const std::string& v) const {
    if (type == "ST_String") return true;
    if (type == "ST_OnOff") return v == "true" || v == "false" || v == "on" || v == "off" || v == "0" || v == "1";
    if (type == "ST_DecimalNumber" || type == "xsd:integer") return IsInteger(v);
    if (type == "ST_UnsignedDecimalNumber" || type == "ST_EighthPointMeasure" || type == "ST_PointMeasure")
        return IsUnsigned(v);
    if (type == "ST_TwipsMeasure" || type == "ST_HpsMeasure") return IsUnsigned(v) || IsUniversalMeasure(v, false);
    if (type == "ST_SignedTwipsMeasure" || type == "ST_SignedHpsMeasure")
        return IsInteger(v) || IsUniversalMeasure(v, true);
    if (type == "ST_TextScale") return IsTextScale(v);
    if (type == "ST_HexColor") return v == "auto" || IsHex(v, 6);
    if (type == "ST_HexColorRGB") return IsHex(v, 6);
    if (type == "ST_LongHexNumber") return IsHex(v, 8);
    if (type == "ST_ShortHexNumber") return IsHex(v, 4);
    if (type == "ST_UcharHexNumber") return IsHex(v, 2);
    if (type == "ST_DecimalNumberOrPercent") return IsDecimal(v) || IsPercentage(v);
    if (type == "ST_MeasurementOrPercent") return IsDecimal(v) || IsPercentage(v) || IsUniversalMeasure(v, true);
    if (type == "xsd:float") return IsFloat(v);
    auto e = m_enums.find(type);
    return e != m_enums.end() && e->second.count(v) > 0;
}

std::vector<std::string> WmlRules::Check(const TiXmlElement& root, const std::string& part) const {
    std::vector<std::string> out;
    // The root's path is "/" plus its name, and its parent name is empty, so its context key is
    // "/name".
    CheckElement(root, "", "/" + std::string(root.Value()), part, out);
    return out;
}

void WmlRules::CheckElement(const TiXmlElement& e, const std::string& parentName, const std::string& path,
                            const std::string& part, std::vector<std::string>& out) const {
    const std::string name = e.Value();
    // Returning here also skips the whole subtree of an element with an unchecked prefix.
    if (!m_checkedPrefixes.count(PrefixOf(name))) return;
    const std::string where = part + ": " + path;

    // A "parent/name" rule wins over the plain-name rule. For example, "w:rPr/w:sz" is preferred
    // to "w:sz" for a w:sz inside w:rPr.
    auto contentIt = m_content.find(parentName + "/" + name);
    if (contentIt == m_content.end()) contentIt = m_content.find(name);
    auto attributesIt = m_attributes.find(parentName + "/" + name);
    if (attributesIt == m_attributes.end()) attributesIt = m_attributes.find(name);
    // An element with neither rule is reported once, and its children are not checked.
    if (contentIt == m_content.end() && attributesIt == m_attributes.end()) {
        out.push_back(where + ": element not in the schema rules");
        return;
    }

    // With no A line, every attribute is reported except namespace declarations.
    static const Attributes kNone;
    const Attributes& allowed = attributesIt == m_attributes.end() ? kNone : attributesIt->second;
    for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
        const std::string an = a->Name();
        if (an == "xmlns" || an.rfind("xmlns:", 0) == 0) continue;
        auto it = allowed.find(an);
        if (it == allowed.end())
            out.push_back(where + ": attribute " + an + "=" + Shown(a->ValueStr()) + " is not allowed here");
        else if (!ValueMatches(it->second.type, a->ValueStr()))
            out.push_back(where + ": attribute " + an + "=" + Shown(a->ValueStr()) + " is not a valid " +
                          it->second.type);
    }
    for (const auto& [an, a] : allowed)
        if (a.required && !e.Attribute(an.c_str())) out.push_back(where + ": required attribute " + an + " missing");

    Content empty;
    empty.kind = Content::kEmpty;
    // An element with an A line but no E line is treated as one that must be empty.
    const Content& content = contentIt == m_content.end() ? empty : contentIt->second;
    // "any" content skips the text, the children and the recursion, so nothing below such an
    // element is checked.
    if (content.kind == Content::kAny) return;
    for (const TiXmlNode* n = e.FirstChild(); n; n = n->NextSibling()) {
        const TiXmlText* text = n->ToText();
        // Only text holding something other than whitespace is reported, and text-only content
        // accepts any text.
        if (!text || content.kind == Content::kText) continue;
        const std::string v = text->ValueStr();
        if (v.find_first_not_of(" \t\r\n") != std::string::npos)
            out.push_back(where + ": text " + Shown(v) + " is not allowed here");
    }
    // Under "empty" or "text" content, only the first child element is named. The recursion below
    // still checks every child.
    if (content.kind == Content::kModel) {
        CheckChildren(e, content, path, part, out);
    } else if (e.FirstChildElement()) {
        out.push_back(where + ": child <" + std::string(e.FirstChildElement()->Value()) + "> in an element that " +
                      (content.kind == Content::kText ? "holds text only" : "must be empty"));
    }

    std::map<std::string, int> seen;
    for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
        // Indices count siblings of the same name only. For example, in p, r, p the second p gets
        // [2].
        const int index = ++seen[c->Value()];
        CheckElement(*c, name, path + "/" + c->Value() + "[" + std::to_string(index) + "]", part, out);
    }
}

// The pass keeps g, the position in the particle list, and never moves it backwards. Each child
// fills the first particle at or after g that names it, and any particles passed over are checked
// against their minimum. A child that only an earlier particle names is out of order. For example,
// with particles [A, B] and children B then A, A is reported as coming after B.
void WmlRules::CheckChildren(const TiXmlElement& e, const Content& content, const std::string& path,
                             const std::string& part, std::vector<std::string>& out) const {
    const std::vector<Particle>& ps = content.particles;
    std::vector<int> counts(ps.size(), 0);
    size_t g = 0;
    const char* previous = nullptr;
    auto missing = [&](size_t k) {
        std::string names;
        // The names come from a std::set, so the message lists them in sorted order, joined by
        // '|'.
        for (const std::string& n : ps[k].names) names += (names.empty() ? "" : "|") + n;
        out.push_back(part + ": " + path + ": required child <" + names + "> missing");
    };
    for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string name = c->Value();
        size_t j = g;
        while (j < ps.size() && !ps[j].names.count(name)) ++j;
        if (j == ps.size()) {
            bool earlier = false;
            for (size_t k = 0; k < g; ++k) earlier = earlier || ps[k].names.count(name);
            // `earlier` can only be true once g has moved, which needed a matched child, so
            // `previous` is set here.
            if (earlier)
                out.push_back(part + ": " + path + ": child <" + name + "> comes after <" + previous +
                              ">; the schema puts it before");
            else
                out.push_back(part + ": " + path + ": child <" + name + "> is not allowed here");
            // An unmatched child changes neither g nor any count.
            continue;
        }
        for (size_t k = g; k < j; ++k)
            if (counts[k] < ps[k].min) missing(k);
        g = j;
        // A negative max means no upper bound. Every child beyond the maximum is reported, so 46
        // w:col elements against {0,45} give one report.
        if (++counts[j] > ps[j].max && ps[j].max >= 0)
            out.push_back(part + ": " + path + ": child <" + name + "> occurs more often than the schema allows (" +
                          std::to_string(ps[j].max) + ")");
        previous = c->Value();
    }
    // Particles never reached by any child are checked last. For example, a w:tbl with only
    // w:tblPr reports its w:tblGrid as missing.
    for (size_t k = g; k < ps.size(); ++k)
        if (counts[k] < ps[k].min) missing(k);
}

}  // namespace ottrel_test
