/*
 * Tests for CPolygonCreator and BuildShapePath, which turn polygon and polyline paths into VML
 * shapes. Helper builders make line and curve segments and paths with a fixed pen colour, width
 * and brush. Each test writes into a new w:p and reads the v:shape under w:r/w:pict, either
 * through golden files or through single attributes. SetUp clears the shared document and resets
 * the shape type names, so the z-order base and name numbering start afresh in every test. The
 * cases cover the z-index rule for open and closed paths, pen dash styles, inputs that write
 * nothing, unique shape type names, curve flattening, and malformed coordinates or segments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ObjectTestSupport.h"
#include "body/objects/PolygonCreator.h"
#include "frame/package/Records.h"

using namespace nsDOCX;
using namespace objects_test;

namespace {

TFmtDataPtr Line(float x0, float y0, float x1, float y1) {
    TSmartPtr<TFmtLineTo> l(new TFmtLineTo);
    l->x0 = x0, l->y0 = y0, l->x1 = x1, l->y1 = y1;
    return l;
}

// A cubic segment from (x0, y0) to (x1, y1) with the control points (cx1, cy1) and (cx2, cy2).
TFmtDataPtr Curve(float x0, float y0, float cx1, float cy1, float cx2, float cy2, float x1, float y1) {
    TSmartPtr<TFmtCurveTo> c(new TFmtCurveTo);
    c->x0 = x0, c->y0 = y0, c->cx1 = cx1, c->cy1 = cy1, c->cx2 = cx2, c->cy2 = cy2, c->x1 = x1, c->y1 = y1;
    return c;
}

// By default only the pen is on, in colour 123456 and width 2. The blue brush applies only when
// brush is true.
template <class T>
TSmartPtr<T> Path(TFmtBox box, std::vector<TFmtDataPtr> segments, bool pen = true, bool brush = false) {
    TSmartPtr<T> p(new T);
    p->box = box;
    p->segments = std::move(segments);
    p->style.pen.enabled = pen;
    p->style.pen.color = {0x12, 0x34, 0x56};
    p->style.pen.width = 2;
    p->style.brush.enabled = brush;
    p->style.brush.color = {0, 0, 0xFF};
    return p;
}

// The three segments end where they begin. The same triangle serves as a closed polygon and as an
// open polyline.
std::vector<TFmtDataPtr> Triangle() {
    return {Line(10, 20, 60, 20), Line(60, 20, 35, 70), Line(35, 70, 10, 20)};
}

// TiXmlHandle takes a non-const node, hence the const_cast. The result is null if any of the three
// steps is missing.
const TiXmlElement* Shape(const TinyXMLNodeW& target) {
    return TiXmlHandle(const_cast<TinyXMLNodeW*>(&target))
        .FirstChild("w:r").FirstChild("w:pict").FirstChild("v:shape").ToElement();
}

// Returns an empty string when there is no shape or no style attribute, so a following find fails
// the expectation without dereferencing null.
std::string StyleOf(const TinyXMLNodeW& target) {
    const TiXmlElement* shape = Shape(target);
    return shape && shape->Attribute("style") ? shape->Attribute("style") : "";
}

class PolygonCreatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSharedDocument::Instance().Clear();
        // Without this reset, the numbered shape type names from a previous test would carry over
        // (see PathsOfTheSameZOrderGetTheirOwnShapeTypes).
        ResetShapeTypeNames();
    }
    void TearDown() override { CSharedDocument::Instance().Clear(); }

    bool Create(const TFmtDataPtr& node, TinyXMLNodeW& target) {
        int mode = kModeFloating;
        return m_creator.Create(node, &mode, &target);
    }

    CPolygonCreator m_creator;
};

}  // namespace

TEST_F(PolygonCreatorTest, FilledPolygonWithLinesCurveAndDash) {
    CSharedDocument::Instance().zOrderBase = 1200;
    auto polygon = Path<TFmtPolygon>(Box(10, 20, 50, 50, 7),
                                     {Line(10, 20, 60, 20), Curve(60, 20, 60, 45, 35, 70, 35, 70),
                                      Line(35, 70, 10, 20)},
                                     true, true);
    polygon->style.pen.dashStyle = kDashDashDot;
    TinyXMLNodeW target("w:p");
    EXPECT_TRUE(Create(polygon, target));
    EXPECT_TRUE(MatchesGolden(PrintChildren(target), "polygon_filled_dashed.xml"));
}

// With a base of 1200 and z-order 5, a path sent behind the text gets -251658240 + 1205 =
// -251657035, and one kept in front gets its own z-order, 5. Open paths 9 and 9.01 points high
// stay in front while one 10 points high goes behind. A closed path goes behind even at 5 points.
TEST_F(PolygonCreatorTest, ZIndexOfOpenPathsDependsOnTheirHeight) {
    CSharedDocument::Instance().zOrderBase = 1200;
    struct Row {
        const char* why;
        bool closed;
        float height;
        const char* zIndex;
    } rows[] = {
        {"open, 10 points high: behind the text", false, 10, "z-index:-251657035;"},
        {"open, 9.01 points high: stays in front", false, 9.01f, "z-index:5;"},
        {"open, 9 points high: stays in front", false, 9, "z-index:5;"},
        {"closed, 5 points high: behind the text", true, 5, "z-index:-251657035;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TinyXMLNodeW target("w:p");
        TFmtDataPtr path = row.closed ? TFmtDataPtr(Path<TFmtPolygon>(Box(10, 20, 50, row.height, 5), Triangle()))
                                      : TFmtDataPtr(Path<TFmtPolyline>(Box(10, 20, 50, row.height, 5), Triangle()));
        EXPECT_TRUE(Create(path, target));
        EXPECT_NE(StyleOf(target).find(row.zIndex), std::string::npos) << StyleOf(target);
    }
}

TEST_F(PolygonCreatorTest, DisabledPenAndBrush) {
    TinyXMLNodeW target("w:p");
    auto line = Path<TFmtPolyline>(Box(0, 0, 100, 1, 3), {Line(0, 0, 100, 0)}, false, false);
    line->style.pen.dashStyle = kDashDash;  // ignored without a pen
    EXPECT_TRUE(Create(line, target));
    EXPECT_TRUE(MatchesGolden(PrintChildren(target), "polyline_no_pen_no_brush.xml"));

    // A closed path with neither pen nor brush draws nothing.
    TinyXMLNodeW closedTarget("w:p");
    // Create still reports success here, although no run is added.
    EXPECT_TRUE(Create(Path<TFmtPolygon>(Box(0, 0, 50, 50, 4), Triangle(), false, false), closedTarget));
    EXPECT_EQ(closedTarget.FirstChild(), nullptr);
}

TEST_F(PolygonCreatorTest, DashStyles) {
    // The array is indexed by dash value from 0 through 5. A null entry means no v:stroke child is
    // written for that value.
    const char* expected[] = {nullptr, "dash", "1 1", "dashDot", "DashDotDot", nullptr};
    for (uint32_t dash = 0; dash <= 5; ++dash) {
        SCOPED_TRACE(dash);
        TinyXMLNodeW target("w:p");
        auto line = Path<TFmtPolyline>(Box(0, 0, 100, 1, dash), {Line(0, 0, 100, 0)});
        line->style.pen.dashStyle = dash;
        ASSERT_TRUE(Create(line, target));
        const TiXmlElement* stroke = TiXmlHandle(const_cast<TiXmlElement*>(Shape(target))).FirstChild("v:stroke").ToElement();
        if (expected[dash]) {
            ASSERT_NE(stroke, nullptr);
            EXPECT_STREQ(stroke->Attribute("dashstyle"), expected[dash]);
        } else {
            EXPECT_EQ(stroke, nullptr);
        }
    }
}

TEST_F(PolygonCreatorTest, ClosedPathNeedsThreeSegments) {
    TinyXMLNodeW target("w:p");
    // Two segments are too few for a closed path, so nothing is written, yet the result is true. A
    // non-path node and a null node return false.
    EXPECT_TRUE(Create(Path<TFmtPolygon>(Box(0, 0, 50, 50), {Line(0, 0, 50, 0), Line(50, 0, 0, 0)}), target));
    EXPECT_EQ(target.FirstChild(), nullptr);
    EXPECT_FALSE(Create(TFmtDataPtr(new TFmtText), target));
    EXPECT_FALSE(Create(TFmtDataPtr(), target));
}

// Shape types are found by id across the document: a second path with the
// same z-order must not redefine the first one's drawing.
TEST_F(PolygonCreatorTest, PathsOfTheSameZOrderGetTheirOwnShapeTypes) {
    TinyXMLNodeW target("w:p");
    // Both paths have z-order 9. The first takes polygon9 and the second polygon9_1, which also
    // appears in the shape's id after the VH_ prefix and in its type attribute.
    ASSERT_TRUE(Create(Path<TFmtPolyline>(Box(0, 0, 10, 1, 9), {Line(0, 0, 10, 0)}), target));
    EXPECT_EQ(m_creator.ShapeTypeName(), "polygon9");
    ASSERT_TRUE(Create(Path<TFmtPolyline>(Box(0, 5, 10, 1, 9), {Line(0, 5, 10, 5)}), target));
    EXPECT_EQ(m_creator.ShapeTypeName(), "polygon9_1");
    const TiXmlElement* second = target.LastChild("w:r")->FirstChild("w:pict")->FirstChildElement("v:shape");
    EXPECT_STREQ(second->Attribute("id"), "VH_polygon9_1");
    EXPECT_STREQ(second->Attribute("type"), "polygon9_1");
    ResetShapeTypeNames();  // a new document starts over
    ASSERT_TRUE(Create(Path<TFmtPolyline>(Box(0, 0, 10, 1, 9), {Line(0, 0, 10, 0)}), target));
    EXPECT_EQ(m_creator.ShapeTypeName(), "polygon9");
}

// Coordinates are relative to the box origin at 100 units per point. The start (100, 200) becomes
// 0,0, and the end (130, 230) becomes (30 × 100, 30 × 100) = 3000,3000.
TEST(ShapePath, FlattenedCurveHasTwentyOnePoints) {
    TFmtPolyline path;
    path.box = Box(100, 200, 30, 30);
    path.segments = {Curve(100, 200, 110, 200, 130, 220, 130, 230)};
    std::string s = BuildShapePath(path, false, EShapePathForm::kShapeType);
    EXPECT_EQ(s.rfind("m 0,0 c 0,0,", 0), 0u) << s;
    EXPECT_NE(s.find(",3000,3000\ne"), std::string::npos) << s;
    size_t c = s.find(" c ");
    EXPECT_EQ(std::count(s.begin() + c, s.end(), ','), 41);  // 21 points: 21 pairs, 20 separators
    // A closed path differs only by " x" appended after the open form.
    EXPECT_EQ(BuildShapePath(path, true, EShapePathForm::kShapeType).substr(s.size()), " x");

    // The compact form: the same points without spaces or line feeds.
    std::string compact = BuildShapePath(path, true, EShapePathForm::kCompact);
    // The compact form keeps the same numbers, drops every space and the final line feed and "e",
    // and ends with "xe".
    std::string expected = s.substr(0, s.size() - 2);  // without "\ne"
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(compact, expected + "xe");
}

// Bad paths: the document stays well formed and nothing crashes.
TEST_F(PolygonCreatorTest, BadPathsStayWellFormed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<TFmtDataPtr> many;
    // Five thousand unit-wide steps with heights cycling from 0 to 6, inside a box 7 points high.
    for (int i = 0; i < 5000; ++i) many.push_back(Line(i, 0, i + 1, i % 7));
    // A null segment and a text node are mixed in with one real line.
    std::vector<TFmtDataPtr> withEmpty = {TFmtDataPtr(), Line(0, 0, 1, 1), TFmtDataPtr(new TFmtText)};
    struct Row {
        const char* why;
        TFmtDataPtr path;
    } rows[] = {
        {"open path without segments", Path<TFmtPolyline>(Box(0, 0, 10, 10), {})},
        {"NaN points", Path<TFmtPolygon>(Box(nan, 0, nan, 10), {Line(nan, 0, 1, nan), Line(0, 0, 1, 1), Curve(nan, nan, nan, nan, nan, nan, nan, nan)})},
        {"huge coordinates", Path<TFmtPolyline>(Box(0, 0, 3e38f, 1e30f), {Line(-3e38f, 0, 3e38f, 1e30f)})},
        {"thousands of segments", Path<TFmtPolyline>(Box(0, 0, 5000, 7), many)},
        {"empty and foreign segments", Path<TFmtPolyline>(Box(0, 0, 1, 1), withEmpty)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TinyXMLNodeW target("w:p");
        EXPECT_TRUE(Create(row.path, target));
        // The printed XML must parse again without error and must contain no "nan" text.
        std::string xml = PrintNode(target);
        TiXmlDocument parsed;
        parsed.Parse(xml.c_str());
        EXPECT_FALSE(parsed.Error()) << parsed.ErrorDesc();
        EXPECT_EQ(xml.find("nan"), std::string::npos);
    }
}
