// The document adapter's contract: states, codes, parameters, error sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "body/DocumentState.h"
#include "frame/adapter/DocumentAdapter.h"
#include "frame/package/Records.h"

using namespace nsDOCX;
namespace fs = std::filesystem;

namespace {

// Keeps every Report call as a (code, second argument) pair in call order, so a test can compare
// the whole sequence at once.
struct RecordingSink : IErrorSink {
    std::vector<std::pair<int32_t, int32_t>> reports;
    void Reserved() override {}
    void Report(int32_t code, int32_t zero) override { reports.emplace_back(code, zero); }
};

class AdapterTest : public ::testing::Test {
protected:
    // Each test gets its own empty folder, named by process id and test name, so leftovers from an
    // earlier run cannot affect it; out is the package path inside that folder.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ottrel_adapter_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        out = (dir / "out.docx").u16string();
    }
    void TearDown() override {
        // Release is the fixture's only cleanup for the adapter created by new in the field
        // initializer, and it runs before the folder is removed.
        adapter->Release();
        fs::remove_all(dir);
    }

    // Replaces the held page with a fresh one: a 612 by 792 point page box and a content box that
    // leaves 72 points on each side. The returned raw pointer belongs to page.
    nsVHPDF::TFmtPage* NewPage() {
        page.reset(new nsVHPDF::TFmtPage);
        page->geometry.pageBox = {0, 0, 612, 792};
        page->geometry.contentBox = {72, 72, 468, 648};
        return page.get();
    }

    fs::path dir;
    std::u16string out;
    // Held through the CFileItr interface. Tests cast it to CDocxDocumentAdapter only to reach
    // IsOpen.
    CFileItr* adapter = new CDocxDocumentAdapter;
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page;
};

// GetInfo also fills two byte fields at fixed offsets 1276 and 1280. Reading them as raw bytes
// makes any layout change in TFormatDescriptor fail here.
TEST_F(AdapterTest, DescriptorAtItsOffsets) {
    TFormatDescriptor d{};
    adapter->GetInfo(&d);
    EXPECT_EQ(std::u16string(d.description), u"word documents iterator");
    EXPECT_EQ(std::u16string(d.extension), u".docx");
    EXPECT_EQ(std::u16string(d.formatName), u"word2007");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
    EXPECT_EQ(bytes[1276], 3);
    EXPECT_EQ(bytes[1280], 2);
}

// Only modes 1 and 2 are used. 0 and 4 fail the mode mask with kErrMode. 3 passes the mask but
// matches no mode and gives -1, as does writing to an empty path. Reading answers 0, writing
// answers 1, and Close after each row puts the adapter back in idle for the next row.
TEST_F(AdapterTest, OpenResultsByModeAndPath) {
    struct Row {
        int32_t mode;
        bool emptyPath;
        int32_t expected;
        bool open;
        const char* why;
    };
    const Row rows[] = {
        {0, false, kErrMode, false, "mode outside the mask"},
        {4, false, kErrMode, false, "mode outside the mask"},
        {3, false, -1, false, "passes the mask, then no such mode"},
        {2, true, -1, false, "empty path"},
        {1, false, 0, true, "reading opens without a writer"},
        {2, false, 1, true, "writing makes the working folder tree"},
    };
    for (const Row& row : rows) {
        std::u16string path = row.emptyPath ? u"" : out;
        EXPECT_EQ(adapter->Open(&path, row.mode), row.expected) << row.why;
        EXPECT_EQ(static_cast<CDocxDocumentAdapter*>(adapter)->IsOpen(), row.open) << row.why;
        adapter->Close();
    }
}

// Refused page calls also report their code to the sink, with 0 as the second argument. The three
// reports expected at the end come from the two idle refusals and the mode refusal while reading.
TEST_F(AdapterTest, StateMachineCodesReachTheSink) {
    RecordingSink sink;
    IErrorSink* sinkPtr = &sink;
    // Idle: pages and document parameters are refused.
    EXPECT_EQ(adapter->PutPage(1, NewPage(), &sinkPtr), kErrState);
    EXPECT_EQ(adapter->GetPage(0, 0, &sinkPtr), kErrState);
    for (int32_t code : {108, 110, 3004, 6001, 12345}) EXPECT_EQ(adapter->SetParam(code, 1), kErrState) << code;
    // 105 is accepted in idle. 109 is checked for its value even then: 0 gives -1, not kErrState.
    EXPECT_EQ(adapter->SetParam(105, 1), 0);
    EXPECT_EQ(adapter->SetParam(109, 0), -1);
    // A null sink pointer, or a pointer to null, is simply not called.
    EXPECT_EQ(adapter->PutPage(1, NewPage(), nullptr), kErrState);
    IErrorSink* none = nullptr;
    EXPECT_EQ(adapter->PutPage(1, NewPage(), &none), kErrState);

    // Reading: PutPage refused by mode, GetPage not offered.
    std::u16string path = out;
    ASSERT_EQ(adapter->Open(&path, 1), 0);
    EXPECT_EQ(adapter->Open(&path, 2), kErrState);
    EXPECT_EQ(adapter->PutPage(1, NewPage(), &sinkPtr), kErrMode);
    // The -1 from GetPage while reading is not reported to the sink, unlike the refusals above.
    EXPECT_EQ(adapter->GetPage(0, 0, &sinkPtr), -1);
    adapter->Close();
    adapter->Close();  // closing in idle does nothing

    const std::vector<std::pair<int32_t, int32_t>> expected = {{kErrState, 0}, {kErrState, 0}, {kErrMode, 0}};
    EXPECT_EQ(sink.reports, expected);
    EXPECT_FALSE(fs::exists(dir / "out.docx"));  // nothing was written for reading
}

TEST_F(AdapterTest, TextsParameterKeepsBothTexts) {
    std::u16string first = u"first", second = u"second";
    const std::u16string* texts[2] = {&first, &second};
    // Parameter 109 takes the address of an array of two string pointers. If either pointer is
    // null, the answer is -1.
    EXPECT_EQ(adapter->SetParam(109, reinterpret_cast<intptr_t>(texts)), 0);
    const std::u16string* half[2] = {&first, nullptr};
    EXPECT_EQ(adapter->SetParam(109, reinterpret_cast<intptr_t>(half)), -1);
}

TEST_F(AdapterTest, PageCountMarksTheLastPage) {
    std::u16string path = out;
    ASSERT_EQ(adapter->Open(&path, 2), 1);
    // Parameter 110 points at a pair of int32 values. The second one is the page count; the first
    // stays 0.
    struct { int32_t reserved; int32_t count; } pages{0, 3};
    ASSERT_EQ(adapter->SetParam(110, reinterpret_cast<intptr_t>(&pages)), 0);
    adapter->PutPage(1, NewPage(), nullptr);
    EXPECT_FALSE(CDocumentState::Instance().lastPage);
    adapter->PutPage(2, NewPage(), nullptr);
    EXPECT_FALSE(CDocumentState::Instance().lastPage);
    adapter->PutPage(3, NewPage(), nullptr);  // third of three: last, though not -1
    EXPECT_TRUE(CDocumentState::Instance().lastPage);
    // Reaching the counted last page does not set abort.
    EXPECT_FALSE(CDocumentState::Instance().abort);
    adapter->Close();
    EXPECT_TRUE(fs::exists(dir / "out.docx"));
}

TEST_F(AdapterTest, MinusOneMarksLastAndAbort) {
    std::u16string path = out;
    ASSERT_EQ(adapter->Open(&path, 2), 1);
    adapter->PutPage(1, NewPage(), nullptr);
    EXPECT_FALSE(CDocumentState::Instance().lastPage);
    adapter->PutPage(-1, NewPage(), nullptr);
    EXPECT_TRUE(CDocumentState::Instance().lastPage);
    EXPECT_TRUE(CDocumentState::Instance().abort);
    adapter->Close();
}

TEST_F(AdapterTest, WorkFolderBeforeOpenIsUsedAndRemoved) {
    std::u16string work = (dir / "work").u16string();
    // 7001 takes a pointer to the working folder path. It answers kErrState in idle, yet the
    // following Open still builds its folder tree there, and setting it again while writing is
    // accepted.
    EXPECT_EQ(adapter->SetParam(7001, reinterpret_cast<intptr_t>(&work)), kErrState);
    std::u16string path = out;
    ASSERT_EQ(adapter->Open(&path, 2), 1);
    EXPECT_TRUE(fs::is_directory(dir / "work" / "word" / "media"));
    EXPECT_EQ(adapter->SetParam(7001, reinterpret_cast<intptr_t>(&work)), 0);
    adapter->PutPage(-1, NewPage(), nullptr);
    adapter->Close();
    // Closing after the last page removes the working folder and leaves the finished package at
    // the output path.
    EXPECT_FALSE(fs::exists(dir / "work"));
    EXPECT_TRUE(fs::exists(dir / "out.docx"));
    // The reset after the document clears the working folder.
    EXPECT_TRUE(CPartNames::Instance().workFolder.empty());
}

TEST_F(AdapterTest, PageImageModeWithMissingPictureWritesThePage) {
    std::u16string path = out;
    ASSERT_EQ(adapter->Open(&path, 2), 1);
    std::u16string missing = (dir / "missing.jpg").u16string();
    // 108 with 0 selects page-image mode. A picture path that does not exist still lets the page
    // and the package be written.
    EXPECT_EQ(adapter->SetParam(108, 0), 0);
    EXPECT_EQ(adapter->SetParam(3004, reinterpret_cast<intptr_t>(&missing)), 0);
    EXPECT_EQ(adapter->SetParam(3004, 0), 0);  // null leaves the path as it is
    adapter->PutPage(-1, NewPage(), nullptr);
    adapter->Close();
    EXPECT_TRUE(fs::exists(dir / "out.docx"));
}

// What PutPage and Close answer when a write into the package fails on the
// way: the page is not written, the file is not finished, nothing is left.
struct LostWriteRow {
    const char* name;
    bool withPicture;
    std::function<void(const fs::path& work)> sabotage;  // after Open
    // PutPage answers 1 when the page was written and 0 when it was lost. Close answers 0 when the
    // package was finished and -1 otherwise.
    int32_t putPage;
    int32_t close;
};

// The working folder is set before Open so each row's sabotage can reach it after Open. Replacing
// word/media with a plain file breaks only the row that copies a picture; removing the whole
// folder breaks even the text-only page. In every row the working folder is gone afterwards.
TEST_F(AdapterTest, LostWritesFailThePageAndTheFile) {
    const LostWriteRow rows[] = {
        {"everything written", true, [](const fs::path&) {}, 1, 0},
        {"picture folder replaced by a file", true,
         [](const fs::path& work) {
             fs::remove_all(work / "word" / "media");
             std::ofstream(work / "word" / "media") << "x";
         },
         0, -1},
        {"working folder gone", false, [](const fs::path& work) { fs::remove_all(work); }, 0, -1},
    };
    for (const LostWriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path work = dir / "work";
        std::u16string workText = work.u16string();
        adapter->SetParam(7001, reinterpret_cast<intptr_t>(&workText));
        std::u16string path = out;
        ASSERT_EQ(adapter->Open(&path, 2), 1);
        fs::path picture = dir / "page.jpg";
        std::ofstream(picture, std::ios::binary) << "\xff\xd8\xff\xd9";
        std::u16string picturePath = picture.u16string();
        // The row without a picture passes 1 to parameter 108 instead of the 0 used for page-image
        // mode.
        adapter->SetParam(108, row.withPicture ? 0 : 1);
        if (row.withPicture) adapter->SetParam(3004, reinterpret_cast<intptr_t>(&picturePath));
        row.sabotage(work);
        EXPECT_EQ(adapter->PutPage(-1, NewPage(), nullptr), row.putPage);
        EXPECT_EQ(adapter->Close(), row.close);
        EXPECT_EQ(fs::exists(dir / "out.docx"), row.close == 0);
        EXPECT_FALSE(fs::exists(work));
        // The package is removed so the next row starts without one in place.
        fs::remove(dir / "out.docx");
    }
}

TEST_F(AdapterTest, PageImageModeAddsThePictureWithoutTouchingThePage) {
    std::u16string path = out;
    ASSERT_EQ(adapter->Open(&path, 2), 1);
    fs::path picture = dir / "page.jpg";
    std::ofstream(picture, std::ios::binary) << "\xff\xd8\xff\xd9";
    std::u16string picturePath = picture.u16string();
    ASSERT_EQ(adapter->SetParam(108, 0), 0);
    ASSERT_EQ(adapter->SetParam(3004, reinterpret_cast<intptr_t>(&picturePath)), 0);
    nsVHPDF::TFmtPage* p = NewPage();
    // The page carries one empty element node as its subElement, so any picture attached to it
    // would show up as a child or a subElement.
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode> layer(new nsVHPDF::TFmtElemNode);
    p->subElement = nsVHPDF::TFmtDataPtr(layer);
    adapter->PutPage(-1, p, nullptr);
    // The engine's own floating element was not changed.
    EXPECT_FALSE(layer->subElement);
    EXPECT_TRUE(layer->children.empty());
    adapter->Close();
}

}  // namespace
