// The save phase: ticker interval and the percents it posts.
#include <gtest/gtest.h>

#include <vector>

#include "DriverTestSupport.h"
#include "RecordingSink.h"
#include "convert/FormatConverters.h"
#include "convert/ProgressThread.h"

namespace {

// The cases expect 120 ms up to 669 ms a page and then 60 ms more for each full 20 ms above 650.
// So 670 gives 180, and 1650 gives 120 + 60 × 50 = 3120.
TEST(SavePhaseTest, IntervalGrowsWithTheTimePerPage) {
    struct {
        long long msPerPage;
        int interval;
    } const cases[] = {{0, 120}, {649, 120}, {650, 120}, {669, 120}, {670, 180}, {1650, 120 + 60 * 50}};
    for (const auto& c : cases) EXPECT_EQ(TProgressThread::IntervalFor(c.msPerPage), c.interval) << c.msPerPage;
}

// Drives ProgressTick as the ticker would, without a ticker thread.
class TTickingConvert : public TDokwordConvert {
public:
    using TDokwordConvert::TDokwordConvert;
    // Sets the fields ProgressTick reads to their start-of-save values, ticks synchronously on
    // this thread, and returns the lParam of each WM_FILE_PROGRESS in posting order.
    std::vector<int> Ticks(int pages, int ticks, TRecordingSink& sink) {
        SetWindow(&sink);
        m_fileIndex = 0;
        m_savePages = pages;
        m_tickCount = 0;
        m_lastTickPercent = 0;
        m_saving = true;
        for (int i = 0; i < ticks; ++i) ProgressTick();
        m_saving = false;
        std::vector<int> percents;
        for (const TRecordedMessage& m : sink.Messages())
            if (m.message == WM_FILE_PROGRESS) percents.push_back(static_cast<int>(m.lParam));
        return percents;
    }
};

TEST(SavePhaseTest, WordPostsUpToOneHundredThenStops) {
    PrepareDriverTests();
    TDokumoProj job(ffPdf, ffWord);
    struct {
        int pages;
        std::vector<int> percents;
    } const cases[] = {{1, {100}}, {3, {93, 97, 100}}, {20, {90, 91, 92, 92, 92}}};
    for (const auto& c : cases) {
        // A fresh converter and sink per case, so one case's messages never reach the next case's
        // list.
        TConvertOwner owner(new TTickingConvert(&job));
        TRecordingSink sink;
        // More ticks than needed: nothing is posted after 100.
        const int ticks = c.pages <= 3 ? c.pages + 2 : 5;
        EXPECT_EQ(static_cast<TTickingConvert*>(owner.Get())->Ticks(c.pages, ticks, sink), c.percents) << c.pages;
    }
}

// Exact halves round to the even neighbour: 12.5 gives 12, while 17.5 gives 18.
TEST(SavePhaseTest, FilePercentRoundsHalvesToEven) {
    EXPECT_EQ(TConvert::FilePercent(0, 0, 3), 0);
    EXPECT_EQ(TConvert::FilePercent(0, 50, 4), 12);   // 12.5
    EXPECT_EQ(TConvert::FilePercent(0, 70, 4), 18);   // 17.5
    EXPECT_EQ(TConvert::FilePercent(2, 100, 3), 100);
    EXPECT_EQ(TConvert::SavePhasePercent(100, 1, 1), 100);
}

}  // namespace
