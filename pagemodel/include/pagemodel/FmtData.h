// The page model: what the engine lays out for one PDF page and hands to a
// producer. Points, origin at the page box's top-left, y downward.
//
// Every page object answers its type code (slot 1), clones itself (slot 2)
// and is destroyed through its virtual destructor. Objects are shared
// through TSmartPtr; the counts live in the shared reference table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagemodel/SmartPtr.h"

namespace nsVHPDF {

// Type codes, the only run-time type test the producers use.
enum : uint32_t {
    kFmtShow = 0x10000,
    kFmtNode = 0x10000,
    kFmtElemNode = 0x11010,
    kFmtPage = 0x11020,
    kFmtText = 0x10030,
    kFmtTable = 0x10034,
    kFmtBitmap = 0x30010,
    kFmtPng = 0x30020,
    kFmtJpeg = 0x30030,
    kFmtGif = 0x30040,
    kFmtTiff = 0x30050,
    kFmtLineTo = 0x70010,
    kFmtCurveTo = 0x70020,
    kFmtPolyline = 0x70030,
    kFmtPolygon = 0x70040,
};

// Element types of TFmtElemNode; any other value is a plain container.
enum : int32_t {
    kElemColumn = 1,
    kElemColumnGroup = 2,
    kElemParagraph = 3,
    kElemBlock = 4,
};

// Style flags of TFmtTextAttr.
enum : int32_t {
    kStyleBold = 1 << 0,
    kStyleItalic = 1 << 1,
    kStyleUnderline = 1 << 2,
    kStyleStrike = 1 << 3,
};

// Alignment of TFmtParaFormat.
enum : int32_t {
    kAlignLeft = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
    kAlignJustify = 3,
};

// How a line of a flowing paragraph continues (TFmtElemNode::lineEnd).
enum : uint8_t {
    kLineEndsParagraph = 0,
    kLineWraps = 1,        // the next line follows after a space
    kLineHyphenWraps = 2,  // the line ends in a hyphen inside a word
};

// Link types of TFmtLinkAttr; any other value names a bookmark.
enum : uint32_t {
    kLinkWeb = 0,
    kLinkFile = 1,
    kLinkMail = 2,
    kLinkBookmark = 3,
};

// Dash styles of TFmtPen.
enum : uint32_t {
    kDashSolid = 0,
    kDashDash = 1,
    kDashDot = 2,
    kDashDashDot = 3,
    kDashDashDotDot = 4,
};

struct TFmtRGB {
    uint8_t r = 0, g = 0, b = 0;
};

struct TFmtBox {
    float x = 0, y = 0, width = 0, height = 0;
    uint32_t zorder = 0;
    // Row-major; m[0][0], m[1][1] scale, m[0][1], m[1][0] rotation terms.
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    float left() const { return x; }
    float top() const { return y; }
    float right() const { return x + width; }
    float bottom() const { return y + height; }
};

// ---- attribute records (not page objects) ----

class TFmtTextAttr {
public:
    virtual ~TFmtTextAttr() = default;

    std::u16string fontName;
    std::u16string altFontName;  // used instead of fontName when not empty
    float size = 12.0f;
    int32_t style = 0;
    int32_t carried1 = 1, carried2 = 1;
    int32_t carried3 = 1, carried4 = 3;
    uint8_t colorSet = 0;  // non-zero when color is given
    uint8_t carriedByte = 0;
    TFmtRGB color;
    // Set when the run reads right to left (written as such by producers
    // that know it; others ignore it).
    uint8_t rightToLeft = 0;

    // The name to write: the alternate name whenever it is given.
    const std::u16string& EffectiveFontName() const {
        return altFontName.empty() ? fontName : altFontName;
    }
};

class TFmtBrush {
public:
    virtual ~TFmtBrush() = default;
    uint8_t enabled = 0;
    TFmtRGB color;
};

class TFmtPen {
public:
    virtual ~TFmtPen() = default;
    uint8_t enabled = 0;
    uint32_t dashStyle = kDashSolid;
    uint32_t width = 1;  // whole points
    TFmtRGB color;
};

// The paragraph a line starts, as measured on the page: producers that
// reflow text write the lines up to the one that ends the paragraph as one
// paragraph with these properties; others read the lines as they are.
class TFmtParaFormat {
public:
    virtual ~TFmtParaFormat() = default;
    int32_t alignment = kAlignLeft;
    // Page x of the edges of the lines after the first, and of the first
    // line's start; `right` is where the lines wrap.
    float left = 0, right = 0, firstLeft = 0;
    float pitch = 0;  // baseline to baseline; the line's height for one line
    int32_t lineCount = 1;
    int32_t headingLevel = 0;  // 1 to 3, 0 for body text
    // A list item: the first `markerLength` characters of its text are the
    // bullet or number (with the spaces after it); the text starts at `left`.
    int32_t markerLength = 0;
};

class TFmtLinkAttr {
public:
    virtual ~TFmtLinkAttr() = default;
    std::u16string target;
    uint32_t linkType = kLinkWeb;
};

// ---- page objects ----

class TFmtData {
public:
    virtual uint32_t TypeCode() const = 0;
    virtual TFmtData* Clone() const = 0;
    virtual ~TFmtData() = default;
};

using TFmtDataPtr = TSmartPtr<TFmtData>;
using TFmtTextAttrPtr = TSmartPtr<TFmtTextAttr>;
using TFmtBrushPtr = TSmartPtr<TFmtBrush>;
using TFmtPenPtr = TSmartPtr<TFmtPen>;
using TFmtLinkAttrPtr = TSmartPtr<TFmtLinkAttr>;
using TFmtParaFormatPtr = TSmartPtr<TFmtParaFormat>;

class TFmtShow : public TFmtData {
public:
    uint32_t TypeCode() const override { return kFmtShow; }
    TFmtData* Clone() const override { return new TFmtShow(*this); }

    std::vector<uint8_t> extra;  // carried, not read by producers
    TFmtBox box;
    TFmtLinkAttrPtr link;  // set when the object is a hyperlink source
};

class TFmtNode : public TFmtShow {
public:
    TFmtData* Clone() const override { return new TFmtNode(*this); }

    std::vector<TFmtDataPtr> children;  // reading order
};

class TFmtElemNode : public TFmtNode {
public:
    uint32_t TypeCode() const override { return kFmtElemNode; }
    TFmtData* Clone() const override { return new TFmtElemNode(*this); }

    int32_t elementType = 0;
    TFmtDataPtr subElement;  // visited before the children (floating layer)
    // Set on a paragraph whose base direction is right to left.
    uint8_t rightToLeft = 0;
    // Lines of the flow (paragraph elements of a block): the first line of a
    // paragraph carries its format; every line says how it continues.
    TFmtParaFormatPtr paraFormat;
    uint8_t lineEnd = kLineEndsParagraph;
};

struct TFmtPageGeometry {
    float left = 0, right = 0, top = 0, bottom = 0;
    uint32_t carried1 = 0, carried2 = 0;
    TFmtBox pageBox;
    TFmtBox contentBox;
};

class TFmtPage : public TFmtElemNode {
public:
    uint32_t TypeCode() const override { return kFmtPage; }
    // Cloning through the base yields an element, as the engine's does;
    // CopyPage copies a page whole.
    TFmtData* Clone() const override { return new TFmtElemNode(*this); }
    TFmtPage* CopyPage() const { return new TFmtPage(*this); }

    TFmtPageGeometry geometry;
    std::vector<uint32_t> carriedList;
    uint32_t carriedValue = 0;
};

class TFmtText : public TFmtShow {
public:
    uint32_t TypeCode() const override { return kFmtText; }
    TFmtData* Clone() const override { return new TFmtText(*this); }

    TFmtTextAttrPtr attr;
    TFmtBrushPtr brush;     // background fill; absent or disabled: none
    uint32_t textKind = 0;  // 0 plain; 1..4 enclosed characters
    std::u16string text;
    std::vector<int32_t> positionsX;
    std::vector<int32_t> positionsY;
    uint32_t carried1 = 0, carried2 = 0;
};

class TFmtDraw : public TFmtShow {};

// Images with encoded bytes: JPEG, PNG, GIF, TIFF share this layout.
class TFmtImage : public TFmtDraw {
public:
    virtual uint32_t PixelWidth() const { return pixelWidth; }
    virtual uint32_t PixelHeight() const { return pixelHeight; }
    const uint8_t* DataBegin() const { return data.data(); }
    const uint8_t* DataEnd() const { return data.data() + data.size(); }

    uint32_t pixelWidth = 0, pixelHeight = 0;
    std::vector<uint8_t> data;
};

template <uint32_t Code>
class TFmtEncodedImage : public TFmtImage {
public:
    uint32_t TypeCode() const override { return Code; }
    TFmtData* Clone() const override { return new TFmtEncodedImage(*this); }
};

using TFmtJpeg = TFmtEncodedImage<kFmtJpeg>;
using TFmtPng = TFmtEncodedImage<kFmtPng>;
using TFmtGif = TFmtEncodedImage<kFmtGif>;
using TFmtTiff = TFmtEncodedImage<kFmtTiff>;

class TFmtBitmap : public TFmtDraw {
public:
    uint32_t TypeCode() const override { return kFmtBitmap; }
    TFmtData* Clone() const override { return new TFmtBitmap(*this); }
    std::vector<uint8_t> data;  // BMP bytes
};

// ---- tables ----

class TFmtMergeRecord {
public:
    virtual ~TFmtMergeRecord() = default;
    TFmtDataPtr content;  // element holding the cell's content
    TFmtRGB background{255, 255, 255};
    TFmtPenPtr left, top, right, bottom;
    int32_t firstCol = 0, firstRow = 0, lastCol = 0, lastRow = 0;
};
using TFmtMergeRecordPtr = TSmartPtr<TFmtMergeRecord>;

class TFmtTable : public TFmtShow {
public:
    uint32_t TypeCode() const override { return kFmtTable; }
    TFmtData* Clone() const override { return new TFmtTable(*this); }

    std::vector<std::vector<TFmtDataPtr>> rows;  // cells are TFmtShow boxes
    std::vector<TFmtMergeRecordPtr> merges;      // one per written cell
    // Set when the box is the table's place on the page, to be kept
    // there whatever flows around it (written anchored to the page).
    uint8_t pagePlaced = 0;
};

// ---- drawn paths ----

struct TFmtPathStyle {
    TFmtPen pen;
    TFmtBrush brush;
};

class TFmtLineTo : public TFmtData {
public:
    uint32_t TypeCode() const override { return kFmtLineTo; }
    TFmtData* Clone() const override { return new TFmtLineTo(*this); }
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class TFmtCurveTo : public TFmtData {
public:
    uint32_t TypeCode() const override { return kFmtCurveTo; }
    TFmtData* Clone() const override { return new TFmtCurveTo(*this); }
    float x0 = 0, y0 = 0, cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0, x1 = 0, y1 = 0;
};

class TFmtPath : public TFmtDraw {
public:
    TFmtPathStyle style;
    std::vector<TFmtDataPtr> segments;
};

template <uint32_t Code>
class TFmtDrawnPath : public TFmtPath {
public:
    uint32_t TypeCode() const override { return Code; }
    TFmtData* Clone() const override { return new TFmtDrawnPath(*this); }
};

using TFmtPolyline = TFmtDrawnPath<kFmtPolyline>;
using TFmtPolygon = TFmtDrawnPath<kFmtPolygon>;

// Type test by code, then a new reference of the derived type; empty when the
// code does not match.
template <class U>
TSmartPtr<U> FmtCast(const TFmtDataPtr& p, uint32_t code) {
    if (!p || p->TypeCode() != code) return {};
    return StaticPtrCast<U>(p);
}

}  // namespace nsVHPDF
