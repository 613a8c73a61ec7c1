// The marking notifications' worker in its periodic mode, reading the
// drive on its own thread (kfn_exec without a screen), beside a deposit on
// the UI side whose reply is lost, so that the drive tells it done: the
// deposit's box shows the drawer from the readings of its own run, whatever
// the worker's exchanges did meanwhile, and the program's status line reads
// the statuses the worker's exchanges write. The exchange dialogs' fixture
// (ExchangeDialogFixture.h: the toolkit in its own UI thread with the real
// status line, kktsim in a thread, srvsim as a process of its own); run
// under ThreadSanitizer by scripts/tsan.sh.
#include "ExchangeDialogFixture.h"
#include "OismFixture.h"

#include <algorithm>

#include "TestTime.h"
#include "drive_outcome.h"
#include "kfn_state.h"
#include "oism_worker.h"
#include "shift_cash.h"

namespace {

using fiscaltest::Digits;
using shelltest::KEY_ENTER;

class OismBesideDeposit : public exchangetest::ExchangeDialogTest {
protected:
    OismBesideDeposit() : ExchangeDialogTest(oismtest::kOismSide) {}

    void TearDown() override
    {
        ExchangeDialogTest::TearDown();
        kfn_state.marking_mode = -1;
    }
    // How many reads of a notification (0x28) the stand-in took, from a
    // position in its list of commands.
    size_t Reads(size_t from = 0)
    {
        const std::vector<std::string> codes = Taken(from);
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), "28"));
    }
    // Waits for what the test can observe; two minutes at most.
    static bool Eventually(const std::function<bool()> &done) { return testtime::Eventually(done, 120000); }
};

TEST_F(OismBesideDeposit, TheDepositIsToldFromTheReadingsOfItsOwnRun)
{
    // The server resets every exchange: the worker reads the one
    // notification (27, 28, eight pieces, 2E) again each second for as long
    // as it runs.
    std::string error;
    ASSERT_TRUE(server.Start(SRVSIM_PATH, root + "/srvsim", "fault oism reset\n", &error)) << error;
    Drive("drive ffd 1.2\ndrive notify 2000\ndrive oism-server 127.0.0.1 " + std::to_string(server.Port()) +
          "\ndrive oism-times 1 5 5\ndrive shift open 4\nfault 32 no-reply times 1\n");
    kfn_state.marking_mode = 1;
    ASSERT_EQ(oism_start(nullptr, 1, nullptr), 0);
    ASSERT_TRUE(Eventually([&] { return Reads() >= 1; })) << "the worker reads the drive";

    const size_t from = TakenCount(), boxes = Boxes().size();
    Script({{"kkt_dlg_to_cash.xml", Digits("100000")}, {u8"ВНЕСЕНИЕ", {KEY_ENTER}}});
    CmdToCash(ui, "ВНЕСЕНИЕ");
    EndScript();
    // The worker went on reading the drive past the deposit's command.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<std::string> codes = Taken(from);
        const auto deposit = std::find(codes.begin(), codes.end(), "32");
        return deposit != codes.end() && std::find(deposit, codes.end(), "28") != codes.end();
    })) << ::testing::PrintToString(Taken(from));
    oism_stop(nullptr);

    EXPECT_EQ(Told(boxes), std::vector<std::string>{u8"ВНЕСЕНИЕ|ЗАВЕРШЕННО УСПЕШНО!\n\nСУММА ДЕН.ЯЩИКА\n"
                                                    u8"ДО ПОДКРЕПЛЕНИЯ:\n0.00\nПОСЛЕ ПОДКРЕПЛЕНИЯ:\n1000.00"});
    const std::vector<std::string> codes = Taken(from);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "32"), 1) << "not sent again";
    EXPECT_EQ(sim->Drive().drawer, 100000);
    EXPECT_EQ(outcome_pending(), 0);
    EXPECT_GE(oism_worker.periodic_failed, 1u);
    EXPECT_EQ(kktsim::NoticesWaiting(sim->Drive()), 1u) << "the notification stays in the drive";
}

} // namespace
