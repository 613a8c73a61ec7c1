// cashdesk end to end around a command whose outcome it must not lose: the
// record it writes ahead of a deposit or a receipt's close outlives the
// program killed at any moment of the wait for the reply, and the program
// killed again while it tells the outcome, and killed while the box that
// tells the cashier the command's own outcome is up; a record that cannot
// be written keeps the command from going; a record that does not read
// whole is told and set aside. Whatever the drive did is told once and
// never made twice, and an outcome the cashier has seen is not told again.
#include "CashdeskE2e.h"

#include <sched.h>
#include <sys/mount.h>

namespace {

using namespace e2e;

const char kDeposit[] = u8"32 (ПОДКРЕПЛЕНИЕ)";
const char kClose[] = u8"14 (ЗАКРЫТИЕ ЧЕКА)";
const char kShiftClose[] = u8"31 (ЗАКРЫТИЕ СМЕНЫ)";
const char kDeposited[] = "\"deposits\": \"100.00\"";
const char kDamaged[] = u8"РЕЗУЛЬТАТ ПРЕДЫДУЩЕЙ\nКОМАНДЫ НЕИЗВЕСТЕН:\nЕЕ ЗАПИСЬ ПОВРЕЖДЕНА\n\nПРОВЕРЬТЕ "
                        u8"ПОСЛЕДНИЙ\nДОКУМЕНТ ФН И ИТОГИ\nСМЕНЫ В ОТЧЕТАХ";
const char kDepositMade[] =
    u8"ЗАВЕРШЕННО УСПЕШНО!\n\nСУММА ДЕН.ЯЩИКА\nДО ПОДКРЕПЛЕНИЯ:\n0.00\nПОСЛЕ ПОДКРЕПЛЕНИЯ:\n100.00";
const char kCashDone[] = u8"ЗАВЕРШЕННО УСПЕШНО!\n";
const char kReceipt[] = u8"КАССОВЫЙ ЧЕК";
const char kReceiptMade[] = u8"ЧЕК УСПЕШНО ЗАВЕРШЕН!";

class CashdeskPending : public Cashdesk {
protected:
    std::string RecordPath() const { return dir + "/data/pending_command"; }

    // A registered drive with its shift open, the faults after it; the
    // program started, its main menu up.
    void StartWithTheShiftOpen(const std::string &faults)
    {
        WriteSettings(u8"<CmdToCash Seller=\"Иванов И.И.\"/><FiscalReceipt Seller=\"Иванов И.И.\"/>"
                      u8"<CmdCloseShift Operator=\"Иванов И.И.\"/>");
        StartSim(shippedScenario("registered") + "drive shift open 5\n" + faults);
        StartCashdesk();
        WaitForm("kkt_menu_main.xml");
    }

    // A deposit of 100.00 from the main menu; the 0x32 goes.
    void DepositFromTheMainMenu()
    {
        Choose("kkt_menu_main.xml", "shift");
        WaitForm("kkt_menu_shift.xml");
        Deposit("10000");
    }

    // A sale of one goods line from the main menu, paid in cash and
    // printed; the close goes.
    void SaleFromTheMainMenu()
    {
        Choose("kkt_menu_main.xml", "sales");
        WaitForm("kkt_menu_sales.xml");
        Choose("kkt_menu_sales.xml", "receipt_fiscal");
        SaleToTheClose();
    }

    // The shift closed from the main menu, its report printed; the 0x31
    // goes.
    void ShiftCloseFromTheMainMenu()
    {
        Choose("kkt_menu_main.xml", "shift");
        WaitForm("kkt_menu_shift.xml");
        Choose("kkt_menu_shift.xml", "shift_close");
        WaitForm("kkt_dlg_shift_close.xml");
        Key(KEY_DOWN, 2); // past the INN to the check box: 5 makes it current, 5 again checks it
        Key(KEY_FIVE, 2);
        Key(KEY_ENTER);
    }

    // The stand-in has taken the command and stopped itself (its fault
    // ends with "stop"): nothing answers from here on.
    void TakenAndStopped(const std::string &code)
    {
        Taken(code, 1);
        ASSERT_TRUE(testtime::Eventually([&]() { return SimStopped(); }, kWaitMs)) << "the stand-in did not stop";
    }

    // The deposit of 100.00 once more from the shift menu, which kept its
    // selection; the 0x32 goes, or the drive is asked about the first.
    void DepositAgain()
    {
        Pick("kkt_menu_shift.xml", "cashbox_to");
        WaitForm("kkt_dlg_to_cash.xml");
        TypeDigits("10000");
        Key(KEY_ENTER);
    }
    // The same, made: its box closed, the shift menu back.
    void DepositMadeAgain()
    {
        DepositAgain();
        Box(u8"ВНЕСЕНИЕ", kDepositMade);
        WaitForm("kkt_menu_shift.xml");
    }

    // The program asks the drive about a command sent: its quiet reading
    // has begun.
    void ReadingBegun()
    {
        WaitFor("msgbox", [](const Entry &e) {
            return e.Get("title") == u8"ПОДОЖДИТЕ" && e.Get("text") == u8"ВЫПОЛНЯЕТСЯ\n29 КОМАНДА";
        });
    }

    // The program killed while the stand-in is stopped, then the stand-in
    // goes on (answering what the killed program asked, to nobody).
    void KilledWhileTheDriveIsSilent()
    {
        KillCashdesk();
        ASSERT_EQ(kill(sim, SIGCONT), 0);
    }

    // A deposit of 100.00 the drive made without a reply, the program
    // killed while it waits for the reply.
    void DepositLeftPending()
    {
        StartWithTheShiftOpen("fault 32 no-reply times 1 stop\n");
        DepositFromTheMainMenu();
        TakenAndStopped("32");
        KilledWhileTheDriveIsSilent();
        ASSERT_TRUE(PendingFileLeft());
    }

    // The program started again: what comes first, a box of its start's
    // ("ВНИМАНИЕ") or its main menu.
    Entry Restarted()
    {
        Rerun();
        StartCashdesk();
        return WaitForLine(
            [](const Entry &e) {
                return (e.Get("event") == "msgbox" && e.Get("title") == u8"ВНИМАНИЕ") ||
                       (e.Get("event") == "form" && e.Get("file") == "kkt_menu_main.xml");
            },
            "start's box or main menu");
    }
    // At its start, before its main menu, it tells what became of the
    // command, in a box left up.
    void RestartedTells(const std::string &text)
    {
        const Entry first = Restarted();
        ASSERT_EQ(first.Get("event"), "msgbox") << "nothing told at the start: the main menu came";
        EXPECT_EQ(first.Get("text"), text);
    }

    // No box of this run of the program so far told of a command of
    // unknown outcome, nor of a damaged record.
    void NoOutcomeTold()
    {
        for (const std::string &text : BoxTexts()) {
            EXPECT_EQ(text.find(u8"С НЕИЗВЕСТНЫМ РЕЗУЛЬТАТОМ"), std::string::npos) << text;
            EXPECT_EQ(text.find(u8"ЗАПИСЬ ПОВРЕЖДЕНА"), std::string::npos) << text;
        }
    }

    // The commands of that code the stand-in took, all runs together.
    int TakenTimes(const std::string &code)
    {
        std::vector<std::string> t = Taken();
        return static_cast<int>(std::count(t.begin(), t.end(), code));
    }
};

// ---- killed in the middle of the wait for the reply -----------------------------------------------

enum Operation { DEPOSIT, SALE, SHIFT_CLOSE };
enum Moment {
    WHEN_TAKEN,   // the stand-in has just taken the command
    WHILE_ASKING, // a while into the quiet reading of the drive's counters
    IN_THE_WAIT,  // the wait box the cashier may end is up
};

struct KillCase {
    const char *what;
    Operation op;
    const char *fault; // "no-reply": the drive did it; "drop": the request was lost
    Moment moment;
};

class CashdeskKilledMidCommand : public CashdeskPending, public ::testing::WithParamInterface<KillCase> {
};

// The command's reply never comes and the program is killed: the record
// written ahead survives it. Started again once the drive answers, the
// program tells at its start what the drive did; the cashier repeats only
// what was lost, and the drive holds the operation once.
TEST_P(CashdeskKilledMidCommand, TellsTheOutcomeAtTheNextStart)
{
    const KillCase &c = GetParam();
    const bool done = std::string(c.fault) == "no-reply";
    const char *code = c.op == DEPOSIT ? "32" : "14";
    const char *command = c.op == DEPOSIT ? kDeposit : kClose;
    StartWithTheShiftOpen(std::string("fault ") + code + " " + c.fault + " times 1 stop\n");
    if (c.op == DEPOSIT) {
        DepositFromTheMainMenu();
    } else {
        SaleFromTheMainMenu();
        WaitForm("", u8"ПОДОЖДИТЕ"); // the print's wait
    }
    TakenAndStopped(code);
    if (c.moment != WHEN_TAKEN) {
        if (c.op == SALE)
            Key(KEY_CANCEL); // the cashier ends the print's wait: the drive is asked
        ReadingBegun();
        if (c.moment == WHILE_ASKING) {
            sleep(2); // any moment of the reading will do
        } else {
            WaitForm("", u8"ПОДОЖДИТЕ");
        }
    }
    ASSERT_TRUE(PendingFileLeft()) << "written ahead of the command";
    KilledWhileTheDriveIsSilent();
    ASSERT_TRUE(PendingFileLeft());

    ASSERT_NO_FATAL_FAILURE(RestartedTells(SettledText(command, done)));
    Key(KEY_ENTER);
    WaitForm("kkt_menu_main.xml");
    EXPECT_FALSE(PendingFileLeft());
    if (!done) { // the cashier deposits again
        DepositFromTheMainMenu();
        Box(u8"ВНЕСЕНИЕ", kDepositMade);
        WaitForm("kkt_menu_shift.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
    }
    Quit();

    EXPECT_EQ(TakenTimes(code), done ? 1 : 2) << "sent once, and again when lost";
    const std::string state = driveState(dir + "/kktsim");
    if (c.op == DEPOSIT) {
        EXPECT_NE(state.find(kDeposited), std::string::npos) << state;
        EXPECT_NE(state.find("\"drawer\": \"100.00\""), std::string::npos) << state;
    } else {
        EXPECT_NE(state.find("\"receipts\": 1,"), std::string::npos) << state;
        EXPECT_EQ(TakenTimes("17"), 0) << "nothing annulled";
    }
    EXPECT_FALSE(PendingFileLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CashdeskKilledMidCommand,
    ::testing::Values(KillCase{"DepositDoneKilledWhenTaken", DEPOSIT, "no-reply", WHEN_TAKEN},
                      KillCase{"DepositDoneKilledWhileAsking", DEPOSIT, "no-reply", WHILE_ASKING},
                      KillCase{"DepositDoneKilledInTheWait", DEPOSIT, "no-reply", IN_THE_WAIT},
                      KillCase{"SaleCloseDoneKilledWhenTaken", SALE, "no-reply", WHEN_TAKEN},
                      KillCase{"SaleCloseDoneKilledWhileAsking", SALE, "no-reply", WHILE_ASKING},
                      KillCase{"SaleCloseDoneKilledInTheWait", SALE, "no-reply", IN_THE_WAIT},
                      KillCase{"DepositLostKilledWhenTaken", DEPOSIT, "drop", WHEN_TAKEN}),
    [](const ::testing::TestParamInfo<KillCase> &info) { return std::string(info.param.what); });

// ---- killed while the start tells the outcome ------------------------------------------------------

// The outcome is forgotten only once the cashier has closed its box: killed
// while the box is up, the program tells it again at the next start, and
// the deposit is not made again.
TEST_F(CashdeskPending, OutcomeToldAgainWhenKilledBeforeItsBoxWasClosed)
{
    DepositLeftPending();
    ASSERT_NO_FATAL_FAILURE(RestartedTells(SettledText(kDeposit, true)));
    EXPECT_TRUE(PendingFileLeft()) << "not yet closed";
    KillCashdesk();

    ASSERT_NO_FATAL_FAILURE(RestartedTells(SettledText(kDeposit, true)));
    Key(KEY_ENTER);
    WaitForm("kkt_menu_main.xml");
    EXPECT_FALSE(PendingFileLeft());
    Quit();
    EXPECT_EQ(TakenTimes("32"), 1);
    EXPECT_NE(driveState(dir + "/kktsim").find(kDeposited), std::string::npos);
}

// ---- killed while the box telling the command's own outcome is up -----------------------------

// How the outcome came to be known, and told in the box the program is
// killed at.
enum Route {
    ANSWERED,  // the reply came: the success box
    READ_DONE, // the reply lost; the drive's reading after it told done: the success box
    // The reply lost and the drive silent: not known. The cashier's second
    // try finds it done: the success box.
    TRIED_AGAIN,
    // The close's reply lost and the drive silent: not known. Leaving the
    // receipt, the cashier asks it annulled; the quiet settle first finds
    // it done: the success box.
    SETTLED_QUIETLY,
    // The reply came while the paper ran out in the print: the print's
    // question.
    PAPER_RAN_OUT,
};

struct OutcomeBoxCase {
    const char *what;
    Operation op;
    Route route;
};

class CashdeskKilledAtTheOutcomeBox : public CashdeskPending, public ::testing::WithParamInterface<OutcomeBoxCase> {
protected:
    static const char *Code(Operation op) { return op == DEPOSIT ? "32" : op == SALE ? "14" : "31"; }
    static const char *Command(Operation op) { return op == DEPOSIT ? kDeposit : op == SALE ? kClose : kShiftClose; }
    // What the drive's state holds once it did the command.
    static const char *Made(Operation op)
    {
        return op == DEPOSIT ? kDeposited : op == SALE ? "\"receipts\": 1," : "\"shift_open\": false";
    }
    static std::string Faults(const OutcomeBoxCase &c)
    {
        const std::string fault = std::string("fault ") + Code(c.op);
        switch (c.route) {
        case ANSWERED:
            return "";
        case READ_DONE:
            return fault + " no-reply times 1\n";
        case TRIED_AGAIN:
        case SETTLED_QUIETLY:
            return fault + " no-reply times 1 stop\n";
        case PAPER_RAN_OUT: // the reply held back until the test lets it go; the print left undone
            return fault + " delay 3600000 times 1\nprint-error -7\ndata-state 1\n";
        }
        return "";
    }
    // The box the program is killed at: its title and text.
    static std::pair<std::string, std::string> KilledAt(const OutcomeBoxCase &c)
    {
        if (c.route == PAPER_RAN_OUT)
            return {u8"ОШИБКА", u8"ЗАКОНЧИЛАСЬ БУМАГА\nПОВТОРИТЬ ПЕЧАТЬ?"};
        if (c.op == DEPOSIT)
            return {u8"ВНЕСЕНИЕ", kDepositMade};
        return {kReceipt, kReceiptMade};
    }
};

// The drive did the command and the cashier is being told so (the success
// box, or the print's question after the reply), when the program is
// killed, as a terminal switched off there would be. The cashier may have
// read nothing: the next start asks the drive and tells that the command
// was done; the record goes once that box is closed. The drive holds the
// operation once.
TEST_P(CashdeskKilledAtTheOutcomeBox, TellsTheOutcomeAtTheNextStart)
{
    const OutcomeBoxCase &c = GetParam();
    const char *code = Code(c.op);
    StartWithTheShiftOpen(Faults(c));
    switch (c.op) {
    case DEPOSIT:
        DepositFromTheMainMenu();
        break;
    case SALE:
        SaleFromTheMainMenu();
        break;
    case SHIFT_CLOSE:
        ShiftCloseFromTheMainMenu();
        break;
    }
    switch (c.route) {
    case ANSWERED:
        break;
    case READ_DONE:
        ReadingBegun();
        break;
    case TRIED_AGAIN: // the controller goes on once the cashier was told; the deposit is tried again
        GivenUp(code, Command(c.op), Made(c.op), false);
        ASSERT_EQ(kill(sim, SIGCONT), 0);
        Key(KEY_ENTER);
        WaitForm("kkt_menu_shift.xml");
        DepositAgain();
        break;
    case SETTLED_QUIETLY: // the controller goes on once the cashier was told; the receipt is left
        GivenUp(code, Command(c.op), Made(c.op), true);
        ASSERT_EQ(kill(sim, SIGCONT), 0);
        Key(KEY_ENTER);
        At("kkt_dlg_receipt_client.xml", {KEY_CANCEL});
        Box(kReceipt, u8"АННУЛИРОВАТЬ ЧЕК?");
        ReadingBegun(); // the close is asked about before anything is annulled
        break;
    case PAPER_RAN_OUT: // done and printed in part: the paper runs out before the reply goes
        Taken(code, 1);
        DriveHolds(Made(c.op));
        PaperSignal(SIGUSR1);
        ASSERT_EQ(kill(sim, SIGHUP), 0); // the reply held back goes
        break;
    }
    const std::pair<std::string, std::string> box = KilledAt(c);
    const Entry up = WaitFor("msgbox", [&](const Entry &e) {
        return e.Get("title") == box.first && e.Get("text") == box.second;
    });
    ASSERT_FALSE(up.line.empty()) << "the box to be killed at did not come";
    KillCashdesk();
    EXPECT_TRUE(PendingFileLeft()) << "the record went before the cashier closed the box";

    ASSERT_NO_FATAL_FAILURE(RestartedTells(SettledText(Command(c.op), true)));
    EXPECT_TRUE(PendingFileLeft()) << "kept until this box is closed";
    Key(KEY_ENTER);
    WaitForm("kkt_menu_main.xml");
    EXPECT_FALSE(PendingFileLeft());
    const std::vector<std::string> told = BoxTexts();
    Quit();

    EXPECT_EQ(told, std::vector<std::string>{SettledText(Command(c.op), true)}) << "told once, nothing else";
    EXPECT_EQ(TakenTimes(code), 1) << "sent once; a second try sends nothing";
    const std::string state = driveState(dir + "/kktsim");
    EXPECT_NE(state.find(Made(c.op)), std::string::npos) << state;
    switch (c.op) {
    case DEPOSIT:
        EXPECT_NE(state.find("\"drawer\": \"100.00\""), std::string::npos) << state;
        break;
    case SALE:
        EXPECT_EQ(TakenTimes("17"), 0) << "nothing annulled";
        break;
    case SHIFT_CLOSE:
        EXPECT_NE(state.find("\"shift_number\": 5,"), std::string::npos) << state;
        EXPECT_EQ(count(readFile(dir + "/kktsim/paper.txt"), u8"ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ"), 1);
        break;
    }
    EXPECT_FALSE(PendingFileLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CashdeskKilledAtTheOutcomeBox,
    ::testing::Values(OutcomeBoxCase{"DepositAnswered", DEPOSIT, ANSWERED},
                      OutcomeBoxCase{"DepositReplyLostReadDone", DEPOSIT, READ_DONE},
                      OutcomeBoxCase{"DepositUnknownTriedAgain", DEPOSIT, TRIED_AGAIN},
                      OutcomeBoxCase{"SaleAnswered", SALE, ANSWERED},
                      OutcomeBoxCase{"SaleCloseUnknownSettledQuietly", SALE, SETTLED_QUIETLY},
                      OutcomeBoxCase{"ShiftClosePrintedPaperRanOut", SHIFT_CLOSE, PAPER_RAN_OUT}),
    [](const ::testing::TestParamInfo<OutcomeBoxCase> &info) { return std::string(info.param.what); });

// ---- an ordinary day, ended after each operation --------------------------------------------------

// The shift opened, two sales, a deposit, a withdrawal, the shift closed,
// the program ended at the main menu after each (killed, or through its
// quit question every other time) and started again: each outcome was told
// as it came and the cashier closed its box, so no start tells one again,
// no record is left, and the drive holds each operation once.
TEST_F(CashdeskPending, OrdinaryDayEndedAfterEachOperationTellsNothingAtTheStarts)
{
    WriteSettings(u8"<CmdShiftOpen Operator=\"Иванов И.И.\" OperatorINN=\"\"/><CmdCloseShift Operator=\"Иванов И.И.\"/>"
                  u8"<CmdToCash Seller=\"Иванов И.И.\"/><CmdFromCash Seller=\"Иванов И.И.\"/>"
                  u8"<FiscalReceipt Seller=\"Иванов И.И.\"/>");
    StartSim(shippedScenario("registered"));
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    // Each from the main menu back to it, its outcome's box closed.
    const auto sale = [&] {
        SaleFromTheMainMenu();
        Box(kReceipt, kReceiptMade);
        WaitForm("kkt_menu_sales.xml");
    };
    const auto cashDone = [&](const char *title) {
        const Entry done = WaitBox(title);
        EXPECT_EQ(done.Get("text").rfind(kCashDone, 0), 0u) << done.Get("text");
        Key(KEY_ENTER);
        WaitForm("kkt_menu_shift.xml");
    };
    const std::vector<std::pair<const char *, std::function<void()>>> day = {
        {"shift opened",
         [&] {
             Choose("kkt_menu_main.xml", "shift");
             WaitForm("kkt_menu_shift.xml");
             Choose("kkt_menu_shift.xml", "shift_open");
             At("kkt_dlg_shift_open.xml", {KEY_ENTER});
             WaitForm("kkt_menu_shift.xml");
         }},
        {"first sale", sale},
        {"second sale", sale},
        {"deposit",
         [&] {
             DepositFromTheMainMenu();
             cashDone(u8"ВНЕСЕНИЕ");
         }},
        {"withdrawal",
         [&] {
             Choose("kkt_menu_main.xml", "shift");
             WaitForm("kkt_menu_shift.xml");
             Choose("kkt_menu_shift.xml", "cashbox_from");
             WaitForm("kkt_dlg_from_cash.xml");
             TypeDigits("5000");
             Key(KEY_ENTER);
             cashDone(u8"ИЗЪЯТИЕ");
         }},
        {"shift closed",
         [&] {
             ShiftCloseFromTheMainMenu();
             WaitForm("kkt_menu_shift.xml");
         }},
    };
    for (size_t i = 0; i < day.size(); ++i) {
        SCOPED_TRACE(day[i].first);
        day[i].second();
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
        NoOutcomeTold(); // at this run's start, or since
        EXPECT_FALSE(PendingFileLeft()) << "told, and its box closed";
        if (i % 2 == 0)
            KillCashdesk();
        else
            Quit();
        const Entry first = Restarted();
        ASSERT_EQ(first.Get("file"), "kkt_menu_main.xml") << "the start told: " << first.Get("text");
        ASSERT_FALSE(HasFatalFailure());
    }
    NoOutcomeTold();
    Quit();

    for (const std::pair<const char *, int> &sent :
         std::vector<std::pair<const char *, int>>{{"02", 1}, {"14", 2}, {"32", 1}, {"33", 1}, {"31", 1}})
        EXPECT_EQ(TakenTimes(sent.first), sent.second) << sent.first;
    EXPECT_EQ(TakenTimes("17"), 0) << "nothing annulled";
    const std::string state = driveState(dir + "/kktsim");
    for (const char *held : {"\"shift_open\": false", "\"shift_number\": 1,", "\"deposits\": \"100.00\"",
                             "\"withdrawals\": \"50.00\""})
        EXPECT_NE(state.find(held), std::string::npos) << held << " in " << state;
    EXPECT_FALSE(PendingFileLeft());
}

// ---- a record that cannot be written -------------------------------------------------------------

// In the program's process, before it starts: a mount namespace of its own
// with a small tmpfs over data/, the settings file carried over. Only
// system calls: the test process may hold locks of other threads.
void OnASmallFilesystem()
{
    static char settings[64 * 1024];
    ssize_t size = 0;
    int fd = open("data/kktsettings.xml", O_RDONLY);
    if (fd >= 0) {
        size = read(fd, settings, sizeof settings);
        close(fd);
    }
    if (size < 0 || unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "data", "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
        _exit(125);
    fd = open("data/kktsettings.xml", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, settings, static_cast<size_t>(size)) != size || close(fd) != 0)
        _exit(125);
}

// Whether this machine lets a process mount a tmpfs in a namespace of its
// own (root with CAP_SYS_ADMIN, as the tests run here and in CI).
bool MountNamespacesWork(const std::string &scratch)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", scratch.c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(1);
        _exit(0);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum Unwritable { READ_ONLY, FULL };

struct UnwritableCase {
    const char *what;
    Unwritable how;
    const char *why; // as the box says it
};

class CashdeskUnwritableRecord : public CashdeskPending, public ::testing::WithParamInterface<UnwritableCase> {
protected:
    // data/ as the running program sees it.
    std::string ProgramsData() const { return "/proc/" + std::to_string(cashdesk) + "/root" + dir + "/data"; }

    void Block(Unwritable how)
    {
        if (how == READ_ONLY) {
            ASSERT_EQ(chmod((dir + "/data").c_str(), 0555), 0);
            return;
        }
        const int fd = open((ProgramsData() + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << strerror(errno);
        static const char block[4096] = {};
        ssize_t n;
        while ((n = write(fd, block, sizeof block)) > 0) {
        }
        const int error = errno;
        close(fd);
        ASSERT_EQ(error, ENOSPC);
    }
    void Unblock(Unwritable how)
    {
        if (how == READ_ONLY) {
            ASSERT_EQ(chmod((dir + "/data").c_str(), 0755), 0);
        } else {
            ASSERT_EQ(unlink((ProgramsData() + "/filler").c_str()), 0) << strerror(errno);
        }
    }
};

// data/ cannot take the record under the running program: the deposit is
// not sent and the cashier is told why; once data/ may be written again the
// deposit goes, once.
TEST_P(CashdeskUnwritableRecord, KeepsTheCommandFromGoing)
{
    const UnwritableCase &c = GetParam();
    if (c.how == READ_ONLY) {
        cashdeskChild = WithoutFileCapabilities;
    } else {
        if (!MountNamespacesWork(dir + "/kktsim"))
            GTEST_SKIP() << "no mount namespace with a tmpfs here";
        cashdeskChild = OnASmallFilesystem;
    }
    StartWithTheShiftOpen("");
    Block(c.how);
    DepositFromTheMainMenu();
    Box(u8"ОШИБКА", std::string(u8"КОМАНДА 32 (ПОДКРЕПЛЕНИЕ)\nНЕ ОТПРАВЛЕНА В ФН:\n") + c.why + "\npending_command");
    Box(u8"ОШИБКА", std::string(u8"НАСТРОЙКИ НЕ СОХРАНЕНЫ\n\n") + c.why + "\nkktsettings.xml"); // the seller's name
    WaitForm("kkt_menu_shift.xml");
    for (const char *name : {"/pending_command", "/pending_command.new"})
        EXPECT_NE(access((ProgramsData() + name).c_str(), F_OK), 0) << name << " left";
    Unblock(c.how);
    EXPECT_EQ(driveState(dir + "/kktsim").find(kDeposited), std::string::npos);

    DepositMadeAgain();
    EXPECT_NE(access((ProgramsData() + "/pending_command").c_str(), F_OK), 0) << "removed once told";
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
    EXPECT_EQ(TakenTimes("32"), 1) << "the first deposit never went";
    EXPECT_NE(driveState(dir + "/kktsim").find(kDeposited), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CashdeskUnwritableRecord,
    ::testing::Values(UnwritableCase{"ReadOnly", READ_ONLY, u8"ЗАПИСЬ ФАЙЛА ЗАПРЕЩЕНА"},
                      UnwritableCase{"Full", FULL, u8"НЕТ МЕСТА ДЛЯ ФАЙЛА"}),
    [](const ::testing::TestParamInfo<UnwritableCase> &info) { return std::string(info.param.what); });

// ---- a record that does not read whole -----------------------------------------------------------

struct DamagedCase {
    const char *what;
    std::string bytes; // the record file as an earlier run left it
};

// A whole record, of a shift's closing an earlier run sent, but its sum
// line (the CRC-32 of the lines before it), as an earlier version wrote it.
const std::string kUnsummedRecord = "code 31\nkey -\namount -\nbefore 1 00 0800 00 1 0000000A 0001\ndeposits -\n"
                                    "withdrawals -\ndrawer -\n";
const std::string kWholeRecord = kUnsummedRecord + "sum 4B2F3FE0\n";

const char kGarbage[] = "\x00\xFF\x7F" "code\tZZ\r\n\x01";

class CashdeskDamagedRecord : public CashdeskPending, public ::testing::WithParamInterface<DamagedCase> {
};

// A record that does not read whole is told at the start, nothing judged
// from it; once the box is closed it is set aside, byte for byte, and the
// main menu comes.
TEST_P(CashdeskDamagedRecord, IsToldAndSetAsideAtTheStart)
{
    const std::string &bytes = GetParam().bytes;
    std::ofstream(RecordPath(), std::ios::binary) << bytes;
    StartSim(shippedScenario("registered"));
    StartCashdesk();
    EXPECT_EQ(WaitBox(u8"ВНИМАНИЕ").Get("text"), kDamaged);
    EXPECT_TRUE(PendingFileLeft()) << "kept until told";
    Key(KEY_ENTER);
    WaitForm("kkt_menu_main.xml");
    EXPECT_FALSE(PendingFileLeft());
    EXPECT_EQ(access((RecordPath() + ".bad").c_str(), F_OK), 0);
    EXPECT_EQ(readFile(RecordPath() + ".bad"), bytes);
    EXPECT_EQ(BoxTexts().size(), 1u) << "nothing told of a command";
    Quit();
}

INSTANTIATE_TEST_SUITE_P(
    Records, CashdeskDamagedRecord,
    ::testing::Values(DamagedCase{"Garbage", std::string(kGarbage, sizeof kGarbage - 1)},
                      DamagedCase{"CutInHalf", kWholeRecord.substr(0, kWholeRecord.size() / 2)},
                      DamagedCase{"Empty", ""},
                      // whole, but without the reading before it could be judged by
                      DamagedCase{"NoReadingBefore", "code 31\nkey -\namount -\nbefore 0 00 0000 00 0 00000000 "
                                                     "0000\ndeposits -\nwithdrawals -\ndrawer -\nsum 783A35D0\n"},
                      // left by the version before the sum line: what it says
                      // is not known to be what was written
                      DamagedCase{"WithoutItsSum", kUnsummedRecord}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.what); });

// The start could not read the drive's status (its reply came damaged), so
// nothing was settled there: the damaged record is met at the first
// command instead. It is told and set aside, and that command does not go;
// the cashier's next try goes, once.
TEST_F(CashdeskPending, DamagedRecordMetAtACommandKeepsThatCommandFromGoing)
{
    std::ofstream(RecordPath()) << "code\n";
    StartSim(shippedScenario("registered") + "drive shift open 5\nfault 29 bad-checksum times 1\n");
    WriteSettings(u8"<CmdToCash Seller=\"Иванов И.И.\"/>");
    StartCashdesk();
    WaitBox(u8"ОШИБКА"); // the status not read
    Key(KEY_ENTER);
    WaitForm("kkt_menu_main.xml");
    EXPECT_TRUE(PendingFileLeft()) << "nothing told yet";

    DepositFromTheMainMenu();
    Box(u8"ВНИМАНИЕ", kDamaged);
    WaitForm("kkt_menu_shift.xml");
    EXPECT_FALSE(PendingFileLeft());
    EXPECT_EQ(readFile(RecordPath() + ".bad"), "code\n");
    DepositMadeAgain();
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
    EXPECT_EQ(TakenTimes("32"), 1) << "the first try never went";
    EXPECT_NE(driveState(dir + "/kktsim").find(kDeposited), std::string::npos);
}

} // namespace
