// The countdown prompts on the fake clock: whole seconds from a start tick in wrapping 32-bit
// arithmetic, the pause that lengthens the action, a late timer that shows a negative count,
// the drops released one per interval, the step prompt's estimate and the Clock's texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell/cell_dialogs.h"
#include "cell/cell_fixture.h"
#include "cell/countdown_prompts.h"
#include "commands/command_ids.h"
#include "platform/clock/local_time.h"

namespace qrx {
namespace {

using namespace prompt_ids;
using platform::DialogScript;

class PromptTest : public test::CellTest {
protected:
    // What the remaining display and the open state read after each of the given moments
    // (ms since the prompt opened); the timer fires at each.
    struct Seen {
        std::string remaining;
        bool open = false;
    };
    std::vector<Seen> Watch(platform::Dialog& prompt, int templateId, const std::vector<uint32_t>& at,
                            std::function<void(DialogScript&, uint32_t)> before = {})
    {
        std::vector<Seen> seen;
        DialogScript s(templateId);
        uint32_t now = 0;
        for (uint32_t t : at) {
            if (before) before(s, t);
            s.Do([this, t, now](platform::Dialog&) { clock_.Advance(t - now); });
            s.Timer(kTimerId);
            s.Do([&seen](platform::Dialog& d) { seen.push_back({d.GetItemText(kRemaining), d.IsOpen()}); });
            now = t;
        }
        host_.QueueDialog(s);
        result_ = prompt.DoModal();
        return seen;
    }
    int result_ = 0;
};

TEST_F(PromptTest, StirOfThreeSecondsClosesWhenThreeWholeSecondsHavePassed)
{
    CStirPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = 3;
    const auto seen = Watch(prompt, kStirTemplate, {200, 999, 1000, 2000, 2999, 3000});
    // The scripted host records the last state before the dialog closed; after the close the
    // Do steps no longer run.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].remaining, "3");
    EXPECT_EQ(seen[1].remaining, "3");
    EXPECT_EQ(seen[2].remaining, "2");
    EXPECT_EQ(seen[3].remaining, "1");
    EXPECT_EQ(seen[4].remaining, "1");
    EXPECT_EQ(result_, platform::IDOK);
    EXPECT_EQ(prompt.m_nRemaining, 0);
}

TEST_F(PromptTest, PauseOfTenSecondsLengthensAFiveSecondPurgeByTenSeconds)
{
    CPurgePrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = 5;
    // 2 s counted, then paused at 2.5 s for 10 s; the count resumes at 12.5 s from 3.
    const auto seen =
        Watch(prompt, kPurgeTemplate, {2000, 2500, 12500, 13499, 13500, 15499, 15500}, [](DialogScript& s, uint32_t t) {
            if (t == 12500 || t == 13499) s.Click(kPauseResume);
        });
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[1].remaining, "3");
    EXPECT_EQ(seen[2].remaining, "3"); // paused: 10 s pass uncounted
    EXPECT_EQ(seen[4].remaining, "2"); // one whole second after the resume at 12.5 s
    EXPECT_EQ(seen[5].remaining, "1");
    EXPECT_EQ(result_, platform::IDOK); // 15.5 s: 5 s of purge plus the 10 s pause
}

TEST_F(PromptTest, CountSurvivesTheWrapOfTheTickCounterAndALateTimerShowsANegativeCount)
{
    clock_.Advance(4294967295u - 1499u - clock_.Now()); // 1.5 s before the counter wraps
    CCleanPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = 3;
    const auto seen = Watch(prompt, kCleanTemplate, {2000, 7000});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].remaining, "1");
    // The late message subtracts all five seconds and shows the result as it closes.
    EXPECT_EQ(result_, platform::IDOK);
    EXPECT_EQ(prompt.m_nRemaining, -4);
    EXPECT_EQ(host_.Dialogs().back().result, platform::IDOK);
}

TEST_F(PromptTest, EndButtonClosesWithCancel)
{
    CStirPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = 30;
    host_.QueueDialog(DialogScript(kStirTemplate).Cancel());
    EXPECT_EQ(prompt.DoModal(), platform::IDCANCEL);
}

TEST_F(PromptTest, StepPromptCountsCompletedStepsAndClosesAfterTheLast)
{
    // n = 3, duration 1 s, times 0.5 s and 0.2 s: T = 1 + 2 x 0.5 + 1 x 0.2 = 2.2 s.
    CStepPrm prompt;
    prompt.m_nSteps = 3;
    prompt.m_fDuration = 1.0f;
    prompt.m_fTime1 = 0.5f;
    prompt.m_fTime2 = 0.2f;
    struct Row {
        uint32_t ms;
        const char* done;
        const char* remaining;
        const char* time;
    };
    const Row rows[] = {{1000, "0", "3", "1.2"}, {1501, "1", "2", "0.7"}, {1701, "2", "1", "0.5"}};
    DialogScript s(kStepTemplate);
    std::string opened[3];
    s.Do([&](platform::Dialog& d) {
        opened[0] = d.GetItemText(kTotal);
        opened[1] = d.GetItemText(kRemaining);
        opened[2] = d.GetItemText(kRemainingTime);
    });
    std::vector<std::vector<std::string>> seen;
    uint32_t now = 0;
    for (const Row& r : rows) {
        s.Do([this, r, now](platform::Dialog&) { clock_.Advance(r.ms - now); }).Timer(kTimerId);
        s.Do([&seen](platform::Dialog& d) {
            seen.push_back({d.GetItemText(kTotal), d.GetItemText(kRemaining), d.GetItemText(kRemainingTime)});
        });
        now = r.ms;
    }
    bool openAt2200 = false;
    s.Do([this](platform::Dialog&) { clock_.Advance(499); }).Timer(kTimerId);
    s.Do([&](platform::Dialog& d) { openAt2200 = d.IsOpen(); });
    s.Do([this](platform::Dialog&) { clock_.Advance(1); }).Timer(kTimerId);
    host_.QueueDialog(s);
    EXPECT_EQ(prompt.DoModal(), platform::IDOK);
    EXPECT_EQ(opened[0], "0");
    EXPECT_EQ(opened[1], "3");
    EXPECT_EQ(opened[2], "2.2");
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].ms);
        EXPECT_EQ(seen[i][0], rows[i].done);
        EXPECT_EQ(seen[i][1], rows[i].remaining);
        EXPECT_EQ(seen[i][2], rows[i].time);
    }
    EXPECT_TRUE(openAt2200); // the third step completes just after 2.2 s
    EXPECT_EQ(prompt.m_nLastRemaining, 0);
}

TEST_F(PromptTest, ClockShowsTheDateOnceAndTheTimeOfDayZeroPadded)
{
    std::string date, time, later;
    {
        platform::ScopedLocalTime fixed({2018, 12, 9, 7, 5, 9});
        host_.QueueDialog(
            DialogScript(kClockTemplate)
                .Do([&](platform::Dialog& d) {
                    date = d.GetItemText(kClockDate);
                    time = d.GetItemText(kClockTime);
                })
                .Do([](platform::Dialog&) {
                    platform::SetLocalTimeSource([] { return platform::LocalDateTime{2019, 1, 1, 23, 59, 58}; });
                })
                .Timer(kTimerId)
                .Do([&](platform::Dialog& d) { later = d.GetItemText(kClockDate) + " / " + d.GetItemText(kClockTime); })
                .Ok());
        ASSERT_TRUE(target_.ExecuteCommand(ID_CLOCK));
    }
    EXPECT_EQ(date, "9-Dec-2018");
    EXPECT_EQ(time, "07 : 05 : 09");
    EXPECT_EQ(later, "9-Dec-2018 / 23 : 59 : 58"); // only the time is refreshed
}

} // namespace
} // namespace qrx
