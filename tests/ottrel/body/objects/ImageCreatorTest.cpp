/*
 * Tests for CPageImageCreator, which writes page-model images into a paragraph. Each test starts
 * from a new temporary work folder that has word/media, with part names set and the fixed
 * relationships registered. The shared singletons are cleared in SetUp and again in TearDown, so
 * no test inherits ids, image kinds or z-order bases from another. An image goes in through Create
 * with a mode, or straight through CreateImageMethodB. The tests then check four things: the XML
 * added under m_target, the file in word/media, the relationship entry with its id, and the
 * recorded image kind. Log lines reach m_log through the observer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ObjectTestSupport.h"
#include "body/objects/ImageCreator.h"
#include "body/objects/ObjectLog.h"
#include "frame/package/Records.h"

using namespace nsDOCX;
using namespace objects_test;
namespace fs = std::filesystem;

namespace {

// A working folder with the media folder, part names set and the seven
// fixed relationships registered, as after a document's open.
class ImageCreatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent test processes apart, and remove_all
        // clears whatever an aborted earlier run left behind.
        m_folder = fs::temp_directory_path() / ("objects_images_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "word" / "media");
        CPartNames& names = CPartNames::Instance();
        names.Clear();
        names.workFolder = m_folder.string();
        names.SetNames();
        CRelationshipRegistry& rels = CRelationshipRegistry::Instance();
        rels.Clear();
        // One placeholder entry is added for each kind from kRelStyles through kRelTheme. Because
        // these take the first ids, the first image in every test lands on rId8 and picture8.
        for (int kind = kRelStyles; kind <= kRelTheme; ++kind) rels.Add(kind, "part" + std::to_string(kind));
        CImageKindSet::Instance().kinds.clear();
        CSharedDocument::Instance().Clear();
        // The lambda captures this. TearDown clears the observer so that no later log line calls
        // into a destroyed fixture.
        SetObjectLogObserver([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        SetObjectLogObserver({});
        CPartNames::Instance().Clear();
        CRelationshipRegistry::Instance().Clear();
        CImageKindSet::Instance().kinds.clear();
        CSharedDocument::Instance().Clear();
        fs::remove_all(m_folder);
    }

    fs::path m_folder;
    std::vector<std::string> m_log;
    TinyXMLNodeW m_target{"w:p"};
    CPageImageCreator m_creator;
};

// Builds an image of page-model type T with the given box and raw bytes. The vector is moved into
// data.
template <class T>
TSmartPtr<T> Image(TFmtBox box, std::vector<uint8_t> bytes) {
    TSmartPtr<T> image(new T);
    image->box = box;
    image->data = std::move(bytes);
    return image;
}

std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file in binary mode. A missing file gives an empty string, so the comparison
    // fails instead of throwing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// This is the exact line the observer receives for every rejected image in
// BadImageIsLoggedAndAddsNothingButTheCounterMoves.
const char* const kWriteError =
    "ERROR:      \tnsDOCX::CImageCreator::CreateImageMethodB : 36 >> write image file error";

}  // namespace

TEST_F(ImageCreatorTest, FirstImageAfterFixedRelationshipsTakesNumberEight) {
    // The base of 1200 and the box z-order of 5 feed the z-index recorded in the golden file.
    CSharedDocument::Instance().zOrderBase = 1200;
    auto jpeg = Image<TFmtJpeg>(Box(72.5f, 100, 200.25f, 150, 5), {0xFF, 0xD8, 0xFF, 0xD9});
    int mode = kModeFloating;
    EXPECT_TRUE(m_creator.Create(jpeg, &mode, &m_target));

    EXPECT_TRUE(MatchesGolden(PrintChildren(m_target), "image_after_fixed_relationships.xml"));
    EXPECT_EQ(FileBytes(m_folder / "word/media/picture8.jpeg"), std::string("\xFF\xD8\xFF\xD9", 4));
    const auto& entries = CRelationshipRegistry::Instance().entries;
    ASSERT_TRUE(entries.count("rId8"));
    EXPECT_EQ(entries.at("rId8").kind, kRelImage);
    EXPECT_EQ(entries.at("rId8").target, "media/picture8.jpeg");
    EXPECT_EQ(CImageKindSet::Instance().kinds, std::set<int32_t>{kImageJpeg});
    EXPECT_TRUE(m_log.empty());
    // Only the final name may exist in the media folder; no .part file may be left next to it.
    EXPECT_FALSE(fs::exists(m_folder / "word/media/picture8.jpeg.part"));
}

TEST_F(ImageCreatorTest, EveryKindGetsItsExtensionAndKindEntry) {
    struct Row {
        TFmtDataPtr image;
        const char* file;
        int32_t kind;
    } rows[] = {
        {Image<TFmtPng>(Box(0, 0, 1, 1), {1}), "picture8.png", kImagePng},
        {Image<TFmtJpeg>(Box(0, 0, 1, 1), {2}), "picture9.jpeg", kImageJpeg},
        {Image<TFmtGif>(Box(0, 0, 1, 1), {3}), "picture10.gif", kImageGif},
        {Image<TFmtTiff>(Box(0, 0, 1, 1), {4}), "picture11.tif", kImageTiff},
        {[] {
             TSmartPtr<TFmtBitmap> bmp(new TFmtBitmap);
             bmp->data = {'B', 'M'};
             return TFmtDataPtr(bmp);
         }(),
         "picture12.bmp", kImageBmp},
    };
    // The registry is not reset between rows, so the numbers run from picture8 to picture12. The
    // kind set is cleared for each row so that the check sees only that row's kind.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        CImageKindSet::Instance().kinds.clear();
        EXPECT_TRUE(m_creator.CreateImageMethodB(row.image, &m_target));
        EXPECT_TRUE(fs::exists(m_folder / "word/media" / row.file));
        EXPECT_EQ(CImageKindSet::Instance().kinds, std::set<int32_t>{row.kind});
    }
    // The fifth image took rId12 and picture12, so relationship ids and file numbers advance
    // together.
    EXPECT_EQ(CRelationshipRegistry::Instance().entries.at("rId12").target, "media/picture12.bmp");
}

TEST_F(ImageCreatorTest, BadImageIsLoggedAndAddsNothingButTheCounterMoves) {
    struct Row {
        const char* why;
        TFmtDataPtr image;
        bool noWorkFolder;
    } rows[] = {
        {"empty byte range", Image<TFmtJpeg>(Box(0, 0, 10, 10), {}), false},
        {"not an image kind", TFmtDataPtr(new TFmtShow), false},
        {"media folder missing", Image<TFmtPng>(Box(0, 0, 10, 10), {1, 2}), true},
    };
    // Each row in the loop must move the counter by exactly one, even though no entry is added.
    int expectedCounter = CRelationshipRegistry::Instance().counter;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        m_log.clear();
        // Removing word/media makes the file write fail. This is the last row, so no later row
        // runs without the folder.
        if (row.noWorkFolder) fs::remove_all(m_folder / "word/media");
        size_t relationships = CRelationshipRegistry::Instance().entries.size();
        int mode = kModeFloating;
        // Create still returns true for an image it rejects.
        EXPECT_TRUE(m_creator.Create(row.image, &mode, &m_target));  // the visitor still reports success
        EXPECT_EQ(m_target.FirstChild(), nullptr);
        EXPECT_EQ(CRelationshipRegistry::Instance().entries.size(), relationships);
        // A failed image still uses up a number, so the next image written skips it.
        EXPECT_EQ(CRelationshipRegistry::Instance().counter, ++expectedCounter);
        EXPECT_EQ(m_log, std::vector<std::string>{kWriteError});
    }
    int mode = kModeFloating;
    // A null node is the one case where Create returns false.
    EXPECT_FALSE(m_creator.Create(TFmtDataPtr(), &mode, &m_target));
}

TEST_F(ImageCreatorTest, ZIndexWrapsInThirtyTwoBits) {
    struct Row {
        uint32_t z;
        int32_t base;
        const char* zIndex;
    } rows[] = {
        {5, 1200, "z-index:-251657035;"},
        {0, 0, "z-index:-251658240;"},
        // Page objects carry unsigned z-orders; the sum wraps like the
        // 32-bit arithmetic it is.
        {0xFFFFFFFFu, 0, "z-index:-251658241;"},
        {0x80000000u, 0x7FFFFFFF, "z-index:-251658241;"},
    };
    // Worked values: 1200 + 5 gives z-index -251658240 + 1205 = -251657035. 0xFFFFFFFF + 0 is -1
    // as a 32-bit int, giving -251658241. 0x80000000 + 0x7FFFFFFF is 0xFFFFFFFF, which again gives
    // -251658241.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zIndex);
        TinyXMLNodeW target("w:p");
        CSharedDocument::Instance().zOrderBase = row.base;
        ASSERT_TRUE(m_creator.CreateImageMethodB(Image<TFmtJpeg>(Box(1, 2, 3, 4, row.z), {1}), &target));
        // Each TiXmlHandle step yields null when its child is missing, so a missing run, pict or
        // shape shows up as a null shape at the assertion.
        const TiXmlElement* shape = TiXmlHandle(&target).FirstChild("w:r").FirstChild("w:pict").FirstChild("v:shape").ToElement();
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(std::string(shape->Attribute("style")).find(row.zIndex), std::string::npos) << shape->Attribute("style");
    }
}

// A format that is not an image gets an empty extension and kind -1.
TEST(ImageKinds, TableOfCodes) {
    EXPECT_EQ(ImageExtension(kFmtBitmap), ".bmp");
    EXPECT_EQ(ImageExtension(kFmtTiff), ".tif");
    EXPECT_EQ(ImageExtension(kFmtText), "");
    EXPECT_EQ(ImageKindOf(kFmtGif), kImageGif);
    EXPECT_EQ(ImageKindOf(kFmtPolygon), -1);
}
