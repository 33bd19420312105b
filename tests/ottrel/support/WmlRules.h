// Checks WordprocessingML parts against a compact table of the schema's
// rules (schema/wml-rules.txt): which children an element may have and in
// which order, and the simple type of every attribute value.
#pragma once

#include <tinyxml.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ottrel_test {

class WmlRules {
public:
    // Reads the table; on a malformed line `error` names it and the rules
    // are empty.
    static WmlRules Load(const std::string& path, std::string* error);

    // Every violation under `root` (the part's root element or a fragment),
    // each naming the part, the element path, and the attribute and value
    // where one is at fault.
    std::vector<std::string> Check(const TiXmlElement& root, const std::string& part) const;

    bool Empty() const { return m_content.empty() && m_attributes.empty(); }

private:
    struct Particle {
        std::set<std::string> names;  // one element, or the members of a choice
        int min = 0, max = 1;         // max < 0: unbounded
    };
    struct Content {
        enum Kind { kModel, kEmpty, kText, kAny } kind = kModel;
        std::vector<Particle> particles;
    };
    struct Attribute {
        std::string type;
        bool required = false;
    };
    using Attributes = std::map<std::string, Attribute>;

    bool ParseLine(const std::string& line, std::string* error);
    bool ParseModel(const std::vector<std::string>& tokens, size_t from, Content* content, std::string* error) const;
    bool ValueMatches(const std::string& type, const std::string& value) const;
    void CheckElement(const TiXmlElement& e, const std::string& parentName, const std::string& path,
                      const std::string& part, std::vector<std::string>& out) const;
    void CheckChildren(const TiXmlElement& e, const Content& content, const std::string& path,
                       const std::string& part, std::vector<std::string>& out) const;

    std::set<std::string> m_checkedPrefixes;
    std::map<std::string, std::set<std::string>> m_enums;
    std::map<std::string, std::vector<std::string>> m_groups;
    std::map<std::string, Content> m_content;
    std::map<std::string, Attributes> m_attributes;
};

}  // namespace ottrel_test
