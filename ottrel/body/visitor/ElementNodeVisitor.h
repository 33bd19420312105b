// The visitor framework: a visitor walks an element tree of the page model
// and writes it into XML, handing each object to its creator.
//
// CElementNodeVisitor is the base of the page visitor and of the table cell
// visitor. Operations return false when the node they were given is empty
// (or, for VisitChildren, the list is); a type code a visitor does not know
// is skipped without output. Single thread.
#pragma once

#include <memory>
#include <vector>

#include "body/ObjectCreator.h"
#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

class CElementNodeVisitor {
public:
    virtual ~CElementNodeVisitor() = default;

    // Dispatches one node by type code at a column-nesting level.
    virtual bool Visit(const nsVHPDF::TFmtDataPtr& node, int level, TinyXMLNodeW* target) = 0;
    // Writes the floating objects collected so far; mode 0 into the given
    // paragraph, 1 into an anchor paragraph appended to the target.
    virtual bool Flush(TinyXMLNodeW* target, int* mode) = 0;
    // CollectFloating on the sub-element, then VisitChildren on the children.
    virtual bool VisitContent(const nsVHPDF::TFmtElemNode& element, int level, TinyXMLNodeW* target);
    // Visits a children list; `parentType` is the element type of its owner.
    virtual bool VisitChildren(const std::vector<nsVHPDF::TFmtDataPtr>& children, int parentType, int level,
                               TinyXMLNodeW* target) = 0;
    virtual bool VisitElement(const nsVHPDF::TFmtElemNode& element, int level, TinyXMLNodeW* target) = 0;
    virtual bool CollectFloating(const nsVHPDF::TFmtDataPtr& subElement, int level, TinyXMLNodeW* target) = 0;
    // Hands a node to its creator by type code; false for a code no
    // creator takes.
    virtual bool CreateObject(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) = 0;
};

// The creator of a type code, one instance of each kind per process (the
// visitors share them): text (0x10030, and 0x11010 written as text boxes),
// table, image (the five image codes), drawn path. Null for other codes.
CObjectCreator* CreatorFor(uint32_t typeCode);

}  // namespace nsDOCX
