// The order of a judged command's run against the controller-service
// stand-in and a real ./data folder: its record is on disk, whole and
// naming the command, when the command is sent; it is gone once the outcome
// is known (a reply, the drive's word) and stays while the drive cannot be
// asked; a record that cannot be saved, or whose folder cannot be flushed,
// keeps the command from being sent.
#include "ShellFixture.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "FileCallSpy.h"
#include "ServiceResult.h"
#include "TMCodes.h"
#include "TMCommand.h"
#include "drive_outcome.h"
#include "kfn_run.h"
#include "pending_command.h"

namespace shelltest {
namespace {

const char kRecord[] = "data/pending_command";

bool Exists(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// A shift open with an empty drawer; extra scenario lines after it.
std::string OpenShift(const std::string &extra = "")
{
    return "mode normal\npaper in\ndrive registered yes\ndrive shift open 4\ndrive drawer 0.00\n" + extra;
}

class OutcomeRunTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
        ASSERT_EQ(chdir(root.c_str()), 0);
        ASSERT_TRUE(mkdir("data", 0755) == 0 || errno == EEXIST);
        outcome_forget();
    }
    void TearDown() override
    {
        outcome_forget();
        if (oldCwd[0])
            (void)chdir(oldCwd);
        ShellTest::TearDown();
    }

    // A deposit of 100.00 run through outcome_run: its exchange notes what
    // the record on disk was as it sent the command, then sends it for real.
    RunResult Deposit(vuUI *on)
    {
        sent = false;
        failed.clear();
        atSend = PendingCommand();
        atSendFile = PENDING_NONE;
        TMCommand cmd;
        EXPECT_GT(cmd.CashIn("100.00", "Seller"), 0);
        JudgedExchange x;
        x.send = [&]() -> ExchangeResult {
            sent = true;
            if (spy)
                spy->Mark("send");
            atSendFile = pending_load(atSend);
            const int r = kfn_exchange_locked(cmd, 5000);
            if (r == 0)
                return {EXCHANGE_REPLIED, cmd.ErrorCode()};
            if (r == SERVICE_NO_ANSWER || r == SERVICE_BAD_ANSWER)
                return {EXCHANGE_NO_USE, r};
            return {EXCHANGE_FAILED, r};
        };
        x.failed = [&](int r) { failed.push_back(r); };
        return outcome_run(on, cmd, x);
    }

    // The record as it was when the command went: whole, and this deposit's.
    void ExpectSavedBeforeSending()
    {
        EXPECT_TRUE(sent);
        EXPECT_EQ(atSendFile, PENDING_WHOLE);
        EXPECT_EQ(atSend.code, TM_CASH_IN);
        EXPECT_EQ(atSend.amount, "100.00");
        EXPECT_TRUE(atSend.before.read) << "the counters were read before";
        EXPECT_STREQ(atSend.before.drawer, "0.00");
    }

    char oldCwd[4096] = "";
    FileCallSpy *spy = nullptr; // told of the send when set
    bool sent = false;
    std::vector<int> failed; // what the exchange's failed was told
    PendingCommand atSend;
    PendingFile atSendFile = PENDING_NONE;
};

TEST_F(OutcomeRunTest, ARepliedCommandIsSavedBeforeItGoesAndForgottenAfter)
{
    Scenario(OpenShift());
    const RunResult run = Deposit(nullptr);
    ExpectSavedBeforeSending();
    EXPECT_EQ(run.end, RUN_REPLIED);
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.readings.byDrive);
    EXPECT_FALSE(Exists(kRecord));
    EXPECT_EQ(outcome_pending(), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"29", "34", "32"}));
    EXPECT_EQ(sim->Drive().drawer, 10000);
}

// The record reaches the disk before the command goes: written, flushed,
// renamed into place, and its folder flushed, all before the send.
TEST_F(OutcomeRunTest, TheRecordAndItsFolderAreFlushedBeforeTheSend)
{
    Scenario(OpenShift());
    FileCallSpy calls;
    spy = &calls;
    const std::string data = SpyPath("data"), record = data + "/pending_command";
    const RunResult run = Deposit(nullptr);
    spy = nullptr;
    ExpectSavedBeforeSending();
    EXPECT_EQ(run.end, RUN_REPLIED);
    std::vector<std::string> seen = calls.Calls(data);
    const auto send = std::find(seen.begin(), seen.end(), "mark send");
    ASSERT_NE(send, seen.end());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), send + 1),
              (std::vector<std::string>{"fsync " + record + ".new", "rename " + record + ".new " + record,
                                        "fsync-folder " + data, "mark send"}));
}

// Something in the record's way after the program started, or a folder that
// cannot be flushed: the counters are read, nothing is sent, no record is
// left, and the cashier is told in one box.
TEST_F(OutcomeRunTest, ARecordThatCannotBeSavedSendsNothing)
{
    FileCallSpy calls;
    const std::string data = SpyPath("data");
    const std::string box = u8"ОШИБКА|КОМАНДА 32 (ПОДКРЕПЛЕНИЕ)\nНЕ ОТПРАВЛЕНА В ФН:\nОШИБКА ЗАПИСИ ФАЙЛА\npending_command";
    const struct {
        const char *what;
        std::function<void()> block;
        bool withUi;
    } kCases[] = {
        {"a folder at its name, a screen", [] { ASSERT_EQ(mkdir(kRecord, 0755), 0); }, true},
        {"a folder at its name, no screen", [] { ASSERT_EQ(mkdir(kRecord, 0755), 0); }, false},
        {"no data folder, a screen", [] { ASSERT_EQ(rmdir("data"), 0); }, true},
        {"no data folder, no screen", [] { ASSERT_EQ(rmdir("data"), 0); }, false},
        {"the folder not flushed, a screen", [&] { calls.FailFolder(data, EIO); }, true},
        {"the folder not flushed, no screen", [&] { calls.FailFolder(data, EIO); }, false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        Scenario(OpenShift());
        const size_t codes = Codes().size(), boxes = Trace("msgbox").size();
        c.block();
        if (c.withUi)
            Key(KEY_ENTER);
        const RunResult run = Deposit(c.withUi ? ui : nullptr);
        EXPECT_FALSE(sent);
        EXPECT_EQ(run.end, RUN_BLOCKED);
        EXPECT_EQ(run.result, SERVICE_SEND_FAILED);
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(outcome_pending(), 0);
        const std::vector<std::string> taken = Codes();
        EXPECT_EQ(std::vector<std::string>(taken.begin() + static_cast<long>(codes), taken.end()),
                  (std::vector<std::string>{"29", "34"}));
        EXPECT_EQ(sim->Drive().drawer, 0);
        std::vector<std::string> shown;
        const std::vector<Entry> trace = Trace("msgbox");
        for (size_t i = boxes; i < trace.size(); ++i)
            shown.push_back(trace[i].Get("title") + "|" + trace[i].Get("text"));
        EXPECT_EQ(shown, c.withUi ? std::vector<std::string>{box} : std::vector<std::string>{});
        struct stat st;
        EXPECT_FALSE(lstat(kRecord, &st) == 0 && S_ISREG(st.st_mode)) << "a record is left";
        EXPECT_FALSE(Exists("data/pending_command.new"));
        calls.FailFolder("", 0);
        ASSERT_EQ(system("rm -rf data && mkdir data"), 0);
    }
}

// The reply is of no use: the record goes once the drive has told what
// became of the command, and stays while the drive cannot be asked.
TEST_F(OutcomeRunTest, ALostReplyKeepsTheRecordUntilTheDriveTells)
{
    const struct {
        const char *what;
        const char *faults;
        RunEnd end;
        bool toldFailed; // the exchange's failed was called
        bool kept;       // the record after the run
        int64_t drawer;
    } kCases[] = {
        {"the drive did it", "fault 32 no-reply times 1\n", RUN_DONE, false, false, 10000},
        {"the drive did not have it", "fault 32 drop times 1\n", RUN_FAILED, true, false, 0},
        {"the drive cannot be asked", "fault 32 no-reply times 1\nfault 29 no-reply after 1\n", RUN_FAILED, false,
         true, 10000},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        sim->ForgetDrive();
        outcome_forget();
        Scenario(OpenShift(c.faults));
        const RunResult run = Deposit(nullptr);
        ExpectSavedBeforeSending();
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(failed, c.toldFailed ? std::vector<int>{SERVICE_NO_ANSWER} : std::vector<int>{});
        EXPECT_EQ(run.readings.byDrive, c.end == RUN_DONE);
        if (c.end == RUN_DONE) {
            EXPECT_STREQ(run.readings.before.drawer, "0.00");
            EXPECT_STREQ(run.readings.now.drawer, "100.00");
        }
        EXPECT_EQ(Exists(kRecord), c.kept);
        EXPECT_EQ(outcome_pending(), c.kept ? TM_CASH_IN : 0);
        if (c.kept) {
            PendingCommand left;
            EXPECT_EQ(pending_load(left), PENDING_WHOLE);
            EXPECT_EQ(left.code, TM_CASH_IN);
            EXPECT_EQ(left.amount, "100.00");
        }
        EXPECT_EQ(sim->Drive().drawer, c.drawer);
    }
}

} // namespace
} // namespace shelltest
