// Drawn paths (open polylines, closed polygons) written as absolutely
// positioned VML shapes, each with a shape type whose path is the drawing.
#pragma once

#include <string>

#include "body/DocumentState.h"
#include "body/ObjectCreator.h"
#include "frame/package/Records.h"

namespace nsDOCX {

enum class EShapePathForm {
    // The shape type's form: "m x,y l x0,y0,x1,y1 ... e" (" x" added for a
    // closed path), a line feed after each curve.
    kShapeType,
    // The same points without spaces or line feeds, "m..l..e" ("xe" for a
    // closed path), as every VML reader parses it.
    kCompact,
};

// The VML path of a drawn path, in hundredths of a point relative to the
// path's box; curves are flattened to 21 points.
std::string BuildShapePath(const nsVHPDF::TFmtPath& path, bool closed, EShapePathForm form);

// Forgets the shape type names given so far; called when a document ends.
// Until then every path gets a name of its own ("polygon" + z-order, with
// "_" + a number added when that name was already used).
void ResetShapeTypeNames();

class CPolygonCreator : public CObjectCreator {
public:
    CPolygonCreator();

    // Writes a polyline or polygon (the mode is ignored); true for those two
    // kinds, false for any other node. A polygon with two segments or fewer,
    // or with neither pen nor brush, writes nothing.
    bool Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;

    const std::string& ShapeTypeName() const { return m_shapeTypeName; }

private:
    std::string m_shapeTypeName;  // rebuilt for every path
    CDocumentState& m_documentState;
    CSharedDocument& m_sharedDocument;
};

}  // namespace nsDOCX
