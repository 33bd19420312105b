/*
 * Writes the DrawingML shapes of one slide into its shape tree, converting page points to EMU
 * through the shared TPagePlacement. Each Add method starts with NewShape, which appends the
 * element with its non-visual properties and the next id. It then fills spPr with a transform, a
 * geometry, a fill and an outline. Shapes appear in the tree in call order. Paths are tried as a
 * single line, then a preset rectangle, then custom geometry.
 */
#include "adapters/pptx/SlideShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "com/Text.h"

namespace engine::pptx {

using namespace nsVHPDF;
using nsDOCX::TinyXMLNodeW;

namespace {

std::string Num(int64_t v) {
    return std::to_string(v);
}

// Rotation is in 60000ths of a degree, and it and the flips are written only when set. Negative
// extents are written as 0.
void AddTransform(TinyXMLNodeW* parent, int64_t x, int64_t y, int64_t cx, int64_t cy, int rotation = 0,
                  bool flipH = false, bool flipV = false) {
    TinyXMLNodeW* xfrm = parent->Add("a:xfrm");
    if (rotation) xfrm->Attr("rot", Num(rotation));
    if (flipH) xfrm->Attr("flipH", "1");
    if (flipV) xfrm->Attr("flipV", "1");
    xfrm->Add("a:off")->Attr("x", Num(x))->Attr("y", Num(y));
    xfrm->Add("a:ext")->Attr("cx", Num(std::max<int64_t>(cx, 0)))->Attr("cy", Num(std::max<int64_t>(cy, 0)));
}

void AddPreset(TinyXMLNodeW* spPr, const char* preset) {
    spPr->Add("a:prstGeom")->Attr("prst", preset)->Add("a:avLst");
}

void AddSolidFill(TinyXMLNodeW* parent, const TFmtRGB& color) {
    parent->Add("a:solidFill")->Add("a:srgbClr")->Attr("val", HexRgb(color));
}

const char* DashOf(uint32_t style) {
    switch (style) {
        case kDashDash: return "dash";
        case kDashDot: return "sysDot";
        case kDashDashDot: return "dashDot";
        case kDashDashDotDot: return "lgDashDotDot";
        default: return "solid";
    }
}

// Without an enabled pen the outline is written as an explicit noFill.
void AddOutline(TinyXMLNodeW* spPr, const TFmtPen* pen, double scale) {
    TinyXMLNodeW* line = spPr->Add("a:ln");
    if (!pen || !pen->enabled) {
        line->Add("a:noFill");
        return;
    }
    // Hairlines of the PDF (width 0 or below a point) stay visible.
    const double width = std::max<double>(pen->width, 0.5) * scale;
    // Example: a pen of width 0 at a scale of 12700 EMU per point gives 0.5 * 12700 = 6350 EMU.
    // Any width is kept between 1 and 20116800 EMU.
    line->Attr("w", Num(std::clamp<int64_t>(std::llround(width), 1, 20116800)));
    AddSolidFill(line, pen->color);
    line->Add("a:prstDash")->Attr("val", DashOf(pen->dashStyle));
}

// Font size in hundredths of a point, within what the format accepts.
std::string FontSize(float points, double scale) {
    // scale is EMU per page point, so points * scale / 12700 is the size in slide points. A
    // 10-point run on a page scaled by 2 gives 20 points, written as 2000. A missing or invalid
    // size gives 12 points, and the clamp keeps the result from 1 to 4000 points.
    const double size = std::isfinite(points) && points > 0 ? points * scale / kEmuPerPoint : 12.0;
    return Num(std::clamp<int64_t>(std::llround(size * 100), 100, 400000));
}

}  // namespace

std::string HexRgb(const TFmtRGB& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

TinyXMLNodeW* TShapeTree::NewShape(const char* kind, const char* name, bool textBox) {
    // Ids start at 2 and rise by one per shape. The name carries id - 1, so the first shape is
    // named like "Text 1".
    const int id = m_nextId++;
    const bool picture = std::string(kind) == "p:pic";
    TinyXMLNodeW* shape = m_tree->Add(kind);
    // Pictures get nvPicPr with a locked aspect ratio. Every other kind gets nvSpPr, with txBox
    // set for text boxes; AddLine renames these afterwards.
    TinyXMLNodeW* nv = shape->Add(picture ? "p:nvPicPr" : "p:nvSpPr");
    nv->Add("p:cNvPr")->Attr("id", Num(id))->Attr("name", std::string(name) + " " + Num(id - 1));
    if (picture)
        nv->Add("p:cNvPicPr")->Add("a:picLocks")->Attr("noChangeAspect", "1");
    else if (textBox)
        nv->Add("p:cNvSpPr")->Attr("txBox", "1");
    else
        nv->Add("p:cNvSpPr");
    nv->Add("p:nvPr");
    return shape;
}

void TShapeTree::AddText(const TTextPiece& piece) {
    if (piece.runs.empty()) return;
    const TFmtText& first = *piece.runs.front();
    // The largest run size sets the thickness of turned text. It falls back to 12 when no run has
    // a positive finite size.
    float largest = 0;
    for (const TFmtText* run : piece.runs)
        if (run->attr && std::isfinite(run->attr->size)) largest = std::max(largest, run->attr->size);
    if (largest <= 0) largest = 12;

    // Text along a direction other than left to right is the box turned
    // about its centre; the page gives the turned box's bounds.
    const float dirX = first.box.m[0][0], dirY = first.box.m[0][1];
    double angle = 0;
    if (std::isfinite(dirX) && std::isfinite(dirY) && (dirX != 1 || dirY != 0) && (dirX != 0 || dirY != 0))
        angle = std::atan2(dirY, dirX);
    const double width = piece.right - piece.left, height = piece.bottom - piece.top;
    double length = width, thickness = height;
    if (angle != 0) {
        const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
        thickness = std::min<double>(largest * 1.2, std::min(width, height) + 0.01);
        // A box of length L and thickness T turned by the angle has bounds W = L*c + T*s and H =
        // L*s + T*c. L is solved from whichever of c and s is larger, then kept at 1 or more.
        // Example: at 90 degrees, c is 0 and s is 1, so L = H.
        length = c >= s ? (width - thickness * s) / c : (height - thickness * c) / s;
        length = std::max(length, 1.0);
    }
    // DrawingML turns a shape about its centre, so the unturned box is placed with its centre on
    // the centre of the bounds.
    const double centreX = (piece.left + piece.right) / 2, centreY = (piece.top + piece.bottom) / 2;
    int rotation = 0;
    if (angle != 0) {
        // The angle is converted to 60000ths of a degree and brought into 0 up to 21600000.
        // Example: atan2(-1, 0) is -90 degrees, which is -5400000 and is stored as 16200000.
        long degrees60k = std::lround(angle * 180.0 / M_PI * 60000.0);
        degrees60k %= 21600000;
        if (degrees60k < 0) degrees60k += 21600000;
        rotation = static_cast<int>(degrees60k);
    }

    TinyXMLNodeW* shape = NewShape("p:sp", "Text", true);
    TinyXMLNodeW* spPr = shape->Add("p:spPr");
    AddTransform(spPr, m_place.X(static_cast<float>(centreX - length / 2)), m_place.Y(static_cast<float>(centreY - thickness / 2)),
                 m_place.Length(static_cast<float>(length)), m_place.Length(static_cast<float>(thickness)), rotation);
    AddPreset(spPr, "rect");
    spPr->Add("a:noFill");
    TinyXMLNodeW* body = shape->Add("p:txBody");
    // Wrap none, zero insets and noAutofit keep the runs on one line, starting at the box's
    // top-left corner.
    body->Add("a:bodyPr")
        ->Attr("wrap", "none")->Attr("lIns", "0")->Attr("tIns", "0")->Attr("rIns", "0")->Attr("bIns", "0")
        ->Attr("rtlCol", "0")->Attr("anchor", "t")
        ->Add("a:noAutofit");
    body->Add("a:lstStyle");
    TinyXMLNodeW* para = body->Add("a:p");
    if (piece.rightToLeft) para->Add("a:pPr")->Attr("rtl", "1");
    for (size_t i = 0; i < piece.runs.size(); ++i) {
        const TFmtText& run = *piece.runs[i];
        TinyXMLNodeW* r = para->Add("a:r");
        TinyXMLNodeW* props = r->Add("a:rPr")->Attr("lang", "en-US");
        const TFmtTextAttr* attr = run.attr.get();
        // Run sizes are scaled with the page, so the text keeps its proportion to the other
        // shapes.
        props->Attr("sz", FontSize(attr ? attr->size : 12.0f, m_place.Scale()));
        if (attr && (attr->style & kStyleBold)) props->Attr("b", "1");
        if (attr && (attr->style & kStyleItalic)) props->Attr("i", "1");
        if (attr && (attr->style & kStyleUnderline)) props->Attr("u", "sng");
        if (attr && (attr->style & kStyleStrike)) props->Attr("strike", "sngStrike");
        props->Attr("dirty", "0");
        if (attr && attr->colorSet) AddSolidFill(props, attr->color);
        if (run.brush && run.brush->enabled) props->Add("a:highlight")->Add("a:srgbClr")->Attr("val", HexRgb(run.brush->color));
        // The same face is set for Latin, East Asian and complex scripts, so every script in the
        // run asks for it.
        if (attr && !attr->EffectiveFontName().empty()) {
            const std::string face = ToUtf8(attr->EffectiveFontName());
            props->Add("a:latin")->Attr("typeface", face);
            props->Add("a:ea")->Attr("typeface", face);
            props->Add("a:cs")->Attr("typeface", face);
        }
        // linkIds may be shorter than runs. A run with no entry, or with an empty one, gets no
        // hyperlink.
        if (i < piece.linkIds.size() && !piece.linkIds[i].empty())
            props->Add("a:hlinkClick")->Attr("r:id", piece.linkIds[i]);
        // A plain text node: the layer's own text class writes spaces as
        // no-break spaces, which DOCX wants and a slide does not.
        r->Add("a:t")->LinkEndChild(new TiXmlText(ToUtf8(run.text)));
    }
}

void TShapeTree::AddPicture(const TFmtBox& box, const std::string& relationshipId) {
    TinyXMLNodeW* pic = NewShape("p:pic", "Picture");
    TinyXMLNodeW* fill = pic->Add("p:blipFill");
    // relationshipId names the slide's image relationship. Stretch with fillRect draws the picture
    // over the whole box, whatever its proportions.
    fill->Add("a:blip")->Attr("r:embed", relationshipId);
    fill->Add("a:stretch")->Add("a:fillRect");
    TinyXMLNodeW* spPr = pic->Add("p:spPr");
    AddTransform(spPr, m_place.X(box.x), m_place.Y(box.y), m_place.Length(box.width), m_place.Length(box.height));
    AddPreset(spPr, "rect");
}

void TShapeTree::AddFullPicture(int64_t cx, int64_t cy, const std::string& relationshipId) {
    TinyXMLNodeW* pic = NewShape("p:pic", "Picture");
    TinyXMLNodeW* fill = pic->Add("p:blipFill");
    fill->Add("a:blip")->Attr("r:embed", relationshipId);
    fill->Add("a:stretch")->Add("a:fillRect");
    TinyXMLNodeW* spPr = pic->Add("p:spPr");
    // The picture is placed in slide EMU from the origin, not through the page placement, so it
    // covers the slide even where the page itself is centred with margins.
    AddTransform(spPr, 0, 0, cx, cy);
    AddPreset(spPr, "rect");
}

namespace {

struct TPoint {
    float x, y;
};

bool Near(float a, float b) {
    // Coordinates within 0.01 of each other count as equal, absorbing rounding in the page's
    // numbers.
    return std::fabs(a - b) < 0.01f;
}

// The path's corners when it is an axis-aligned rectangle of straight
// segments, closed or closing on itself.
bool IsRectangle(const TFmtPath& path, bool closed, TFmtBox& bounds) {
    // The segments must form a chain of lines, each starting where the previous one ended, so the
    // points collect as corners in order.
    std::vector<TPoint> points;
    for (const TFmtDataPtr& segment : path.segments) {
        if (!segment || segment->TypeCode() != kFmtLineTo) return false;
        const auto& line = static_cast<const TFmtLineTo&>(*segment);
        if (points.empty()) points.push_back({line.x0, line.y0});
        else if (!Near(points.back().x, line.x0) || !Near(points.back().y, line.y0)) return false;
        points.push_back({line.x1, line.y1});
    }
    // Five points whose last repeats the first form an outline that closes on itself, so the
    // repeat is dropped. Four points count only when the path is closed.
    if (points.size() == 5 && Near(points[0].x, points[4].x) && Near(points[0].y, points[4].y)) points.pop_back();
    else if (points.size() != 4 || !closed) return false;
    if (points.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % 4];
        // Every edge must be horizontal or vertical; a diagonal edge means a turned or skewed
        // shape, which goes to custom geometry instead.
        if (!Near(a.x, b.x) && !Near(a.y, b.y)) return false;
    }
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const TPoint& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    bounds.x = x0, bounds.y = y0, bounds.width = x1 - x0, bounds.height = y1 - y0;
    return bounds.width > 0 && bounds.height > 0;
}

}  // namespace

void TShapeTree::AddPath(const TFmtPath& path, bool closed) {
    const TFmtPen* pen = &path.style.pen;
    // Only a closed path is filled; an open path with an enabled brush draws its outline alone.
    const bool filled = path.style.brush.enabled && closed;
    if (!pen->enabled && !filled) return;  // draws nothing

    // One straight segment: a line shape.
    if (path.segments.size() == 1 && path.segments[0] && path.segments[0]->TypeCode() == kFmtLineTo) {
        // A single straight segment becomes a connector even when filled, since it encloses
        // nothing. Without a pen it draws nothing.
        const auto& l = static_cast<const TFmtLineTo&>(*path.segments[0]);
        if (pen->enabled) AddLine(l.x0, l.y0, l.x1, l.y1, *pen);
        return;
    }
    TFmtBox rect;
    if (IsRectangle(path, closed, rect)) {
        TinyXMLNodeW* shape = NewShape("p:sp", "Rectangle");
        TinyXMLNodeW* spPr = shape->Add("p:spPr");
        AddTransform(spPr, m_place.X(rect.x), m_place.Y(rect.y), m_place.Length(rect.width), m_place.Length(rect.height));
        AddPreset(spPr, "rect");
        if (filled) AddSolidFill(spPr, path.style.brush.color);
        else spPr->Add("a:noFill");
        AddOutline(spPr, pen, m_place.Scale());
        return;
    }

    // Anything else as custom geometry in the box's own coordinates.
    const TFmtBox& box = path.box;
    const int64_t left = m_place.X(box.x), top = m_place.Y(box.y);
    // Both sides are at least 1 EMU, so a flat path still has a usable path size.
    const int64_t cx = std::max<int64_t>(m_place.Length(box.width), 1), cy = std::max<int64_t>(m_place.Length(box.height), 1);
    TinyXMLNodeW* shape = NewShape("p:sp", "Freeform");
    TinyXMLNodeW* spPr = shape->Add("p:spPr");
    AddTransform(spPr, left, top, cx, cy);
    TinyXMLNodeW* geometry = spPr->Add("a:custGeom");
    geometry->Add("a:avLst");
    geometry->Add("a:gdLst");
    geometry->Add("a:ahLst");
    geometry->Add("a:cxnLst");
    // The text rectangle spans the whole shape, using the built-in r and b guides for its right
    // and bottom.
    geometry->Add("a:rect")->Attr("l", "0")->Attr("t", "0")->Attr("r", "r")->Attr("b", "b");
    // The path's coordinate space equals the shape's size in EMU, so each point is written as its
    // EMU offset from the shape's top-left corner.
    TinyXMLNodeW* drawn = geometry->Add("a:pathLst")->Add("a:path")->Attr("w", Num(cx))->Attr("h", Num(cy));
    auto point = [&](TinyXMLNodeW* parent, float x, float y) {
        parent->Add("a:pt")->Attr("x", Num(m_place.X(x) - left))->Attr("y", Num(m_place.Y(y) - top));
    };
    bool started = false;
    float lastX = 0, lastY = 0;
    for (const TFmtDataPtr& segment : path.segments) {
        if (!segment) continue;
        float x0, y0;
        if (segment->TypeCode() == kFmtLineTo) {
            const auto& l = static_cast<const TFmtLineTo&>(*segment);
            x0 = l.x0, y0 = l.y0;
        } else if (segment->TypeCode() == kFmtCurveTo) {
            const auto& c = static_cast<const TFmtCurveTo&>(*segment);
            x0 = c.x0, y0 = c.y0;
        } else {
            continue;
        }
        // A segment not starting where the last ended begins a new figure.
        if (!started || !Near(x0, lastX) || !Near(y0, lastY)) {
            // On a closed path, each figure is closed before the next begins, not only the last
            // one.
            if (started && closed) drawn->Add("a:close");
            point(drawn->Add("a:moveTo"), x0, y0);
            started = true;
        }
        if (segment->TypeCode() == kFmtLineTo) {
            const auto& l = static_cast<const TFmtLineTo&>(*segment);
            point(drawn->Add("a:lnTo"), l.x1, l.y1);
            lastX = l.x1, lastY = l.y1;
        } else {
            const auto& c = static_cast<const TFmtCurveTo&>(*segment);
            TinyXMLNodeW* curve = drawn->Add("a:cubicBezTo");
            point(curve, c.cx1, c.cy1);
            point(curve, c.cx2, c.cy2);
            point(curve, c.x1, c.y1);
            lastX = c.x1, lastY = c.y1;
        }
    }
    // A path without any line or curve still gets one moveTo, so the path element is never empty.
    if (!started) point(drawn->Add("a:moveTo"), box.x, box.y);
    if (closed && started) drawn->Add("a:close");
    if (filled) AddSolidFill(spPr, path.style.brush.color);
    else spPr->Add("a:noFill");
    AddOutline(spPr, pen, m_place.Scale());
}

void TShapeTree::AddRectangle(float x, float y, float width, float height, const TFmtRGB& fill) {
    TinyXMLNodeW* shape = NewShape("p:sp", "Rectangle");
    TinyXMLNodeW* spPr = shape->Add("p:spPr");
    AddTransform(spPr, m_place.X(x), m_place.Y(y), m_place.Length(width), m_place.Length(height));
    AddPreset(spPr, "rect");
    AddSolidFill(spPr, fill);
    AddOutline(spPr, nullptr, m_place.Scale());
}

void TShapeTree::AddLine(float x0, float y0, float x1, float y1, const TFmtPen& pen) {
    // A line runs from the box's top-left to its bottom-right; flips turn
    // it into the other diagonals.
    TinyXMLNodeW* shape = NewShape("p:cxnSp", "Line");
    // A connector's properties are named differently from a shape's.
    TinyXMLNodeW* nv = static_cast<TinyXMLNodeW*>(shape->FirstChildElement("p:nvSpPr"));
    // NewShape built the non-visual part for a plain shape. Renaming the two elements in place
    // gives the connector's nvCxnSpPr and cNvCxnSpPr.
    nv->SetValue("p:nvCxnSpPr");
    static_cast<TinyXMLNodeW*>(nv->FirstChildElement("p:cNvSpPr"))->SetValue("p:cNvCxnSpPr");
    TinyXMLNodeW* spPr = shape->Add("p:spPr");
    const float left = std::min(x0, x1), top = std::min(y0, y1);
    // Example: a line from (100, 50) to (40, 80) gives a box at (40, 50) of 60 by 30. Since x1 <
    // x0, flipH is set, so the line runs from top-right to bottom-left.
    AddTransform(spPr, m_place.X(left), m_place.Y(top), m_place.Length(std::fabs(x1 - x0)), m_place.Length(std::fabs(y1 - y0)),
                 0, x1 < x0, y1 < y0);
    AddPreset(spPr, "line");
    AddOutline(spPr, &pen, m_place.Scale());
}

}  // namespace engine::pptx
