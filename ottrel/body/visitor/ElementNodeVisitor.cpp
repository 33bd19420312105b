/*
 * Supplies the base visitor's one shared step and maps each node type code to the object creator
 * that writes it; every creator is a function-local static, built on first use and then shared.
 */
#include "body/visitor/ElementNodeVisitor.h"

#include "body/objects/ImageCreator.h"
#include "body/objects/PolygonCreator.h"
#include "body/objects/TableCreator.h"
#include "body/text/TextCreator.h"

namespace nsDOCX {

// Floating objects of the sub-element are collected before the children are written. The result is
// only that of VisitChildren, so an empty children list gives false even when something was
// collected.
bool CElementNodeVisitor::VisitContent(const nsVHPDF::TFmtElemNode& element, int level, TinyXMLNodeW* target) {
    CollectFloating(element.subElement, level, target);
    return VisitChildren(element.children, element.elementType, level, target);
}

CObjectCreator* CreatorFor(uint32_t typeCode) {
    switch (typeCode) {
    case nsVHPDF::kFmtText:
    case nsVHPDF::kFmtElemNode: {
        static CTextCreator text;
        return &text;
    }
    case nsVHPDF::kFmtTable: {
        static CTableCreator table;
        return &table;
    }
    case nsVHPDF::kFmtBitmap:
    case nsVHPDF::kFmtPng:
    case nsVHPDF::kFmtJpeg:
    case nsVHPDF::kFmtGif:
    case nsVHPDF::kFmtTiff: {
        static CPageImageCreator image;
        return &image;
    }
    case nsVHPDF::kFmtPolyline:
    case nsVHPDF::kFmtPolygon: {
        static CPolygonCreator polygon;
        return &polygon;
    }
    default:
        // Any unlisted code, including the page code, returns null, so CreateObject yields false
        // for it.
        return nullptr;
    }
}

}  // namespace nsDOCX
