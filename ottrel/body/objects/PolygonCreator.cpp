/*
 * Writes drawn paths as VML. BuildShapePath turns each segment into path text relative to the
 * path's box, in a spaced form for the shape type and a compact form for the shape. Create gives
 * each path a shape type name that is unique across the document, which works through a static
 * name set that ResetShapeTypeNames empties. It then emits the shape type and the shape that
 * refers to it.
 */
#include "PolygonCreator.h"

#include <set>

#include "VmlText.h"
#include "frame/xml/Units.h"

namespace nsDOCX {

using namespace nsVHPDF;

namespace {

constexpr int64_t kBehindTextZ = -251658240;
// Open paths up to this height (thin rules, underlines) stay in front of the
// text; taller ones go behind it like closed shapes.
constexpr float kThinOpenPathHeight = 9.01f;
// A flattened curve is written as this many steps (21 points).
constexpr int kCurveSteps = 20;

// Offsets from the box origin: a point at x 110 in a box at x 100 passes 10 to PathUnits.
std::string Point(double x, double y, const TFmtBox& box) {
    return std::to_string(PathUnits(x - box.x)) + "," + std::to_string(PathUnits(y - box.y));
}

// Cubic Bezier in Bernstein form; t 0 gives p0 and t 1 gives p3, so the first and last flattened
// points are the curve's end points.
double Bezier(double p0, double p1, double p2, double p3, double t) {
    double u = 1.0 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Null for a solid or unknown style, and Create then adds no stroke child.
const char* DashStyleName(uint32_t dash) {
    switch (dash) {
    case kDashDash: return "dash";
    case kDashDot: return "1 1";
    case kDashDashDot: return "dashDot";
    case kDashDashDotDot: return "DashDotDot";
    }
    return nullptr;
}

// Grows for the whole document until ResetShapeTypeNames clears it.
std::set<std::string>& UsedShapeTypeNames() {
    static std::set<std::string> names;
    return names;
}

// Shape types are looked up by id across the whole document, so a second
// path of the same z-order (on another page, say) gets a suffix instead of
// redefining the first one's drawing.
std::string UniqueShapeTypeName(const std::string& name) {
    std::set<std::string>& used = UsedShapeTypeNames();
    std::string unique = name;
    // With "polygon7" taken, the next call gets "polygon7_1", then "polygon7_2".
    for (int k = 1; used.count(unique); ++k) unique = name + "_" + std::to_string(k);
    used.insert(unique);
    return unique;
}

}  // namespace

void ResetShapeTypeNames() { UsedShapeTypeNames().clear(); }

// Null and unknown segments are skipped without clearing first, so the move goes before the first
// drawn segment, at its start point. A path with none drawn is only its ending.
std::string BuildShapePath(const TFmtPath& path, bool closed, EShapePathForm form) {
    const bool compact = form == EShapePathForm::kCompact;
    const TFmtBox& box = path.box;
    std::string out;
    bool first = true;
    for (const TFmtDataPtr& segment : path.segments) {
        if (!segment) continue;
        const uint32_t code = segment->TypeCode();
        if (code == kFmtLineTo) {
            const auto& line = static_cast<const TFmtLineTo&>(*segment);
            if (first) out += (compact ? "m" : "m ") + Point(line.x0, line.y0, box);
            out += (compact ? "l" : " l ") + Point(line.x0, line.y0, box) + "," + Point(line.x1, line.y1, box);
        } else if (code == kFmtCurveTo) {
            const auto& curve = static_cast<const TFmtCurveTo&>(*segment);
            if (first) out += (compact ? "m" : "m ") + Point(curve.x0, curve.y0, box);
            out += compact ? "c" : " c ";
            // 21 samples at t 0, 0.05, ... 1.
            for (int i = 0; i <= kCurveSteps; ++i) {
                double t = static_cast<double>(i) / kCurveSteps;
                if (i > 0) out += ",";
                out += Point(Bezier(curve.x0, curve.cx1, curve.cx2, curve.x1, t),
                             Bezier(curve.y0, curve.cy1, curve.cy2, curve.y1, t), box);
            }
            if (!compact) out += "\n";
        } else {
            continue;
        }
        first = false;
    }
    // The compact form ends "xe" or "e"; the spaced form ends "e x" or "e".
    if (compact) {
        out += closed ? "xe" : "e";
    } else {
        out += "e";
        if (closed) out += " x";
    }
    return out;
}

CPolygonCreator::CPolygonCreator()
    : m_documentState(CDocumentState::Instance()), m_sharedDocument(CSharedDocument::Instance()) {}

bool CPolygonCreator::Create(const TFmtDataPtr& node, int*, TinyXMLNodeW* target) {
    if (!node || !target) return false;
    const uint32_t code = node->TypeCode();
    // Other node kinds return false so a caller can try another creator.
    if (code != kFmtPolyline && code != kFmtPolygon) return false;
    const auto& path = static_cast<const TFmtPath&>(*node);
    const bool closed = code == kFmtPolygon;
    const TFmtPen& pen = path.style.pen;
    const TFmtBrush& brush = path.style.brush;
    // An empty or invisible polygon reports success but writes nothing, and takes no shape type
    // name.
    if (closed && (path.segments.size() <= 2 || (!pen.enabled && !brush.enabled))) return true;

    const TFmtBox& box = path.box;
    m_shapeTypeName = UniqueShapeTypeName("polygon" + std::to_string(box.zorder));

    // An open path of height 0.5 keeps its own z-order in front of text; one 20 high goes behind.
    const bool behindText = closed || box.height > kThinOpenPathHeight;
    const int32_t zIndex = behindText ? WrapAdd(box.zorder, m_sharedDocument.zOrderBase, kBehindTextZ)
                                      : static_cast<int32_t>(box.zorder);

    TinyXMLNodeW* run = target->Add("w:r");
    run->Add("w:rPr")->Add("w:noProof");
    TinyXMLNodeW* pict = run->Add("w:pict");

    TinyXMLNodeW* shapeType = pict->Add("v:shapetype");
    shapeType->Attr("id", m_shapeTypeName);
    // Matching the box size in path units lets the box-relative points fill the shape's width and
    // height.
    shapeType->Attr("coordsize", std::to_string(PathUnits(box.width)) + "," + std::to_string(PathUnits(box.height)));
    shapeType->Attr("o:spt", "12");
    shapeType->Attr("path", BuildShapePath(path, closed, EShapePathForm::kShapeType));
    shapeType->Add("v:stroke")->Attr("joinstyle", "miter");

    TinyXMLNodeW* shape = pict->Add("v:shape");
    shape->Attr("id", "VH_" + m_shapeTypeName);
    shape->Attr("type", m_shapeTypeName);
    // The drawing again on the shape itself, in the compact form: readers
    // that take neither a shape type's path nor spaces in a path (such as
    // LibreOffice) draw it from here; it is the same drawing for the others.
    shape->Attr("coordsize", shapeType->Attribute("coordsize"));
    shape->Attr("path", BuildShapePath(path, closed, EShapePathForm::kCompact));
    shape->Attr("style", "position:absolute;left:0;text-align:left;margin-left:" + VmlNumber(box.x) +
                             "pt;margin-top:" + VmlNumber(box.y) + "pt;width:" + VmlNumber(box.width) +
                             "pt;height:" + VmlNumber(box.height) + "pt;z-index:" + std::to_string(zIndex) +
                             ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page");
    if (pen.enabled) {
        shape->Attr("strokecolor", "#" + ColorHex(pen.color.r, pen.color.g, pen.color.b));
        shape->Attr("strokeweight", std::to_string(pen.width) + "pt");
    } else {
        shape->Attr("stroked", "f");
    }
    // The fill element is always written; opacity 0 leaves a shape without a brush unfilled.
    TinyXMLNodeW* fill = shape->Add("v:fill");
    if (brush.enabled)
        fill->Attr("color", "#" + ColorHex(brush.color.r, brush.color.g, brush.color.b));
    else
        fill->Attr("opacity", "0");
    // Dash style is only written for a visible pen.
    if (pen.enabled) {
        if (const char* dash = DashStyleName(pen.dashStyle)) shape->Add("v:stroke")->Attr("dashstyle", dash);
    }
    return true;
}

}  // namespace nsDOCX
