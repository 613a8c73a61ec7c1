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
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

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
        ASSERT_TRUE(EnterFolder());
        ASSERT_TRUE(mkdir("data", 0755) == 0 || errno == EEXIST);
        Start();
    }
    // The program's start: nothing pending, as it found its folder.
    static void Start()
    {
        outcome_forget();
        EXPECT_EQ(outcome_pending(), 0);
    }
    void TearDown() override
    {
        outcome_forget();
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

    FileCallSpy *spy = nullptr; // told of the send when set
    bool sent = false;
    std::vector<int> failed; // what the exchange's failed was told
    PendingCommand atSend;
    PendingFile atSendFile = PENDING_NONE;
};

// A reply: with a screen the caller tells it, and the record stays until
// that telling is over, so that a program cut off while the outcome is on
// the screen tells it at its next start; without one nobody was told, and
// it waits, pending, for the next exchange with a screen.
TEST_F(OutcomeRunTest, ARepliedCommandIsSavedBeforeItGoesAndKeptUntilItIsTold)
{
    for (const bool withUi : {true, false}) {
        SCOPED_TRACE(withUi ? "a screen" : "no screen");
        sim->ForgetDrive();
        Start();
        Scenario(OpenShift());
        const size_t codes = Codes().size();
        const RunResult run = Deposit(withUi ? ui : nullptr);
        ExpectSavedBeforeSending();
        EXPECT_EQ(run.end, RUN_REPLIED);
        EXPECT_EQ(run.result, 0);
        EXPECT_FALSE(run.readings.byDrive);
        EXPECT_TRUE(Exists(kRecord));
        EXPECT_EQ(outcome_pending(), withUi ? 0 : TM_CASH_IN) << "pending only when nobody was told";
        outcome_told();
        EXPECT_EQ(Exists(kRecord), !withUi);
        const std::vector<std::string> taken = Codes();
        EXPECT_EQ(std::vector<std::string>(taken.begin() + static_cast<long>(codes), taken.end()),
                  (std::vector<std::string>{"29", "34", "32"}));
        EXPECT_EQ(sim->Drive().drawer, 10000);
    }
}

// A reply told by the caller whose telling is not over when the cashier
// goes on: the next command that settles first ends it, without asking the
// drive about it, and writes its own record.
TEST_F(OutcomeRunTest, TheNextCommandEndsATellingLeftOpen)
{
    Scenario(OpenShift());
    ASSERT_EQ(Deposit(ui).end, RUN_REPLIED);
    const size_t codes = Codes().size(), boxes = Trace("msgbox").size();
    const RunResult second = Deposit(ui);
    EXPECT_EQ(second.end, RUN_REPLIED);
    EXPECT_EQ(atSendFile, PENDING_WHOLE);
    EXPECT_STREQ(atSend.before.drawer, "100.00") << "the second deposit's own record";
    const std::vector<std::string> taken = Codes();
    EXPECT_EQ(std::vector<std::string>(taken.begin() + static_cast<long>(codes), taken.end()),
              (std::vector<std::string>{"29", "34", "32"}))
        << "read once, as before any command";
    for (size_t i = boxes; i < Trace("msgbox").size(); ++i)
        EXPECT_EQ(Trace("msgbox")[i].Get("title"), u8"ПОДОЖДИТЕ") << "nothing told of the first";
    EXPECT_EQ(sim->Drive().drawer, 20000);
    outcome_told();
    EXPECT_FALSE(Exists(kRecord));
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

// The reply is of no use and the drive tells what became of the command:
// done, the caller tells it and the record stays until that is over; not
// done, the cashier is told so in a box of its own, and the record goes
// once it is closed. Without a screen the record stays on every outcome,
// for the next exchange with a screen to tell; and while the drive cannot
// be asked it stays.
TEST_F(OutcomeRunTest, ALostReplyKeepsTheRecordUntilTheDriveTellsAndItIsTold)
{
    const std::string notDone = u8"ОШИБКА|КОМАНДА 32 (ПОДКРЕПЛЕНИЕ):\nОТВЕТ НЕ ПОЛУЧЕН\n\nФН ЕЕ НЕ ВЫПОЛНИЛ";
    const struct {
        const char *what;
        const char *faults;
        bool withUi;
        RunEnd end;
        std::vector<std::string> told; // the boxes but the waits
        bool kept;                     // the record after the run
        bool pending;                  // and still to be asked about
        int64_t drawer;
    } kCases[] = {
        {"done, a screen", "fault 32 no-reply times 1\n", true, RUN_DONE, {}, true, false, 10000},
        {"not done, a screen", "fault 32 drop times 1\n", true, RUN_FAILED, {notDone}, false, false, 0},
        {"done, no screen", "fault 32 no-reply times 1\n", false, RUN_DONE, {}, true, true, 10000},
        {"not done, no screen", "fault 32 drop times 1\n", false, RUN_FAILED, {}, true, true, 0},
        {"the drive cannot be asked", "fault 32 no-reply times 1\nfault 29 no-reply after 1\n", false, RUN_FAILED,
         {}, true, true, 10000},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        sim->ForgetDrive();
        Start();
        Scenario(OpenShift(c.faults));
        const size_t boxes = Trace("msgbox").size();
        if (!c.told.empty())
            Key(KEY_ENTER);
        const RunResult run = Deposit(c.withUi ? ui : nullptr);
        ExpectSavedBeforeSending();
        EXPECT_EQ(run.end, c.end);
        EXPECT_TRUE(failed.empty()) << "the outcome's own box tells a lost reply";
        std::vector<std::string> shown;
        const std::vector<Entry> trace = Trace("msgbox");
        for (size_t i = boxes; i < trace.size(); ++i)
            if (trace[i].Get("title") != u8"ПОДОЖДИТЕ")
                shown.push_back(trace[i].Get("title") + "|" + trace[i].Get("text"));
        EXPECT_EQ(shown, c.told);
        EXPECT_EQ(run.readings.byDrive, c.end == RUN_DONE);
        if (c.end == RUN_DONE) {
            EXPECT_STREQ(run.readings.before.drawer, "0.00");
            EXPECT_STREQ(run.readings.now.drawer, "100.00");
        }
        EXPECT_EQ(Exists(kRecord), c.kept);
        EXPECT_EQ(outcome_pending(), c.pending ? TM_CASH_IN : 0);
        if (c.kept) {
            PendingCommand left;
            EXPECT_EQ(pending_load(left), PENDING_WHOLE);
            EXPECT_EQ(left.code, TM_CASH_IN);
            EXPECT_EQ(left.amount, "100.00");
        }
        outcome_told();
        EXPECT_EQ(Exists(kRecord), c.pending) << "a telling over; a pending record stays";
        EXPECT_EQ(sim->Drive().drawer, c.drawer);
    }
}

} // namespace
} // namespace shelltest

namespace shelltest {
namespace {

// A damaged record is never written over: while it cannot be set aside,
// each try of a judged command tells it and that it was not set aside, and
// sends nothing; once it can be, it is set aside whole and the next try
// goes.
TEST_F(OutcomeRunTest, ADamagedRecordThatCannotBeSetAsideHoldsEveryJudgedCommand)
{
    const std::string damaged = u8"ВНИМАНИЕ|РЕЗУЛЬТАТ ПРЕДЫДУЩЕЙ\nКОМАНДЫ НЕИЗВЕСТЕН:\nЕЕ ЗАПИСЬ ПОВРЕЖДЕНА\n\n"
                                u8"ПРОВЕРЬТЕ ПОСЛЕДНИЙ\nДОКУМЕНТ ФН И ИТОГИ\nСМЕНЫ В ОТЧЕТАХ";
    const std::string notMoved = u8"ОШИБКА|ЗАПИСЬ НЕ ПЕРЕНЕСЕНА:\nОШИБКА ЗАПИСИ ФАЙЛА\npending_command\n\n"
                                 u8"КОМАНДЫ, МЕНЯЮЩИЕ\nДАННЫЕ ФН, НЕ БУДУТ\nОТПРАВЛЕНЫ";
    Scenario(OpenShift());
    outcome_forget(); // a start that finds it
    const std::string garbage = "code 32\nkey 0A\ngarbage\n";
    {
        std::ofstream(kRecord, std::ios::binary) << garbage;
    }
    // Every name it could be set aside as is taken, the last by a folder
    // that is not empty: the rename fails.
    ASSERT_EQ(system("touch data/pending_command.bad; "
                     "for n in $(seq 2 98); do touch data/pending_command.bad.$n; done; "
                     "mkdir -p data/pending_command.bad.99/x"),
              0);
    auto shownSince = [this](size_t boxes) {
        std::vector<std::string> shown;
        const std::vector<Entry> trace = Trace("msgbox");
        for (size_t i = boxes; i < trace.size(); ++i)
            shown.push_back(trace[i].Get("title") + "|" + trace[i].Get("text"));
        return shown;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const size_t boxes = Trace("msgbox").size();
        Key(KEY_ENTER, 2);
        const RunResult run = Deposit(ui);
        EXPECT_EQ(run.end, RUN_BLOCKED);
        EXPECT_FALSE(sent);
        EXPECT_EQ(shownSince(boxes), (std::vector<std::string>{damaged, notMoved}));
        std::ifstream in(kRecord, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage) << "left whole";
        EXPECT_EQ(outcome_pending(), -1);
    }
    ASSERT_EQ(system("rm -rf data/pending_command.bad.99"), 0);
    size_t boxes = Trace("msgbox").size();
    Key(KEY_ENTER);
    EXPECT_EQ(Deposit(ui).end, RUN_BLOCKED) << "the cashier checks first";
    EXPECT_FALSE(sent);
    EXPECT_EQ(shownSince(boxes), std::vector<std::string>{damaged});
    std::ifstream in("data/pending_command.bad.99", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage) << "set aside whole";
    EXPECT_EQ(Deposit(ui).end, RUN_REPLIED);
    const std::vector<std::string> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "32"), 1);
}

// The record is the screens' thread's: a worker that ever runs a judged
// command stops the program at once instead of racing with the screens.
TEST_F(OutcomeRunTest, AJudgedCommandFromAnotherThreadStopsTheProgram)
{
    Scenario(OpenShift());
    EXPECT_DEATH(
        {
            std::thread worker([this] { Deposit(nullptr); });
            worker.join();
        },
        "touched from a thread not the screens'");
    EXPECT_FALSE(Exists(kRecord));
}

} // namespace
} // namespace shelltest
