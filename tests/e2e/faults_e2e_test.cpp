// cashdesk end to end under faults of its surroundings: special files in
// place of its own files, a controller service killed and started again, a
// data folder it may not write, a link planted at the settings' temporary
// name, a file-size limit. The program must neither hang nor die, show what
// it shows for a missing file, keep the old settings file whole, say when a
// save failed, and go on with the settings the file holds.
#include "CashdeskE2e.h"
#include "JsonLines.h"

#include <sys/resource.h>

namespace {

using namespace e2e;

const char kSettings[] = "/data/kktsettings.xml";

class CashdeskFaults : public Cashdesk {
protected:
    // The screens shown so far: forms of a file with its header, message
    // boxes with their title and text. (A message box's own form line is
    // left out: it may come before or after the box's line.)
    std::vector<std::string> Screens()
    {
        std::vector<std::string> out;
        for (const Entry &e : Trace()) {
            if (e.Get("event") == "form" && !e.Get("file").empty())
                out.push_back("form " + e.Get("file") + " | " + e.Get("header"));
            else if (e.Get("event") == "msgbox")
                out.push_back("msgbox " + e.Get("title") + " | " + e.Get("text"));
        }
        return out;
    }

    // Starts the program, shows the shift sub-menu and quits: a session
    // that saves the settings once, at its end.
    void SessionThroughTheShiftMenu()
    {
        StartCashdesk();
        WaitForm("kkt_menu_main.xml", "SN: 0000000000123456");
        Choose("kkt_menu_main.xml", "shift");
        WaitForm("kkt_menu_shift.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
        Quit();
    }

    // Waits until the controller service's log has the line: the program sends
    // it without waiting, so it may be written after the program ended.
    void ServiceLogGets(const std::string &line)
    {
        long end = testtime::Deadline(kWaitMs);
        while (readFile(dir + "/kktsim/zizirize.log").find(line) == std::string::npos) {
            if (nowMs() > end) {
                ADD_FAILURE() << "not in the service log: " << line << "\n" << readFile(dir + "/kktsim/zizirize.log");
                return;
            }
            pause10ms();
        }
    }
};

// Opened without waiting, a FIFO at the settings file's name is refused as
// an unreadable file: the same screens as without a file, and the FIFO is
// left as it is (no save replaces it).
TEST_F(CashdeskFaults, FifoAsTheSettingsFileShowsWhatAMissingFileShows)
{
    StartSim(kRegistered);
    SessionThroughTheShiftMenu();
    std::vector<std::string> missing = Screens();
    ASSERT_FALSE(missing.empty());

    ASSERT_EQ(unlink((dir + kSettings).c_str()), 0);
    ASSERT_EQ(mkfifo((dir + kSettings).c_str(), 0666), 0);
    Rerun();
    SessionThroughTheShiftMenu();
    EXPECT_EQ(Screens(), missing);
    struct stat st;
    ASSERT_EQ(lstat((dir + kSettings).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A FIFO as a sub-menu's file: the sub-menu cannot be built, as when the
// file is missing, and the program goes on with the other menus.
TEST_F(CashdeskFaults, FifoAsASubmenuFileShowsTheMissingFileError)
{
    const std::string shift = dir + "/res/kkt_menu_shift.xml";
    ASSERT_EQ(unlink(shift.c_str()), 0);
    ASSERT_EQ(mkfifo(shift.c_str(), 0666), 0);
    // The main menu keeps its selection: the item after "shift" is one down.
    std::vector<std::string> items = menuItems(dir + "/res/kkt_menu_main.xml");
    size_t at = 0;
    while (at < items.size() && items[at] != "shift")
        ++at;
    ASSERT_LT(at + 1, items.size());
    const std::string next = items[at + 1];
    ASSERT_TRUE(next != "info" && next != "term") << next;

    StartSim(kRegistered);
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    Choose("kkt_menu_main.xml", "shift");
    Entry box = WaitBox(u8"ОШИБКА");
    EXPECT_EQ(box.Get("text"), u8"НЕ УДАЛОСЬ СОЗДАТЬ МЕНЮ\n\nКОД ОШИБКИ -1");
    Key(KEY_ENTER);
    WaitForm("kkt_menu_main.xml");
    Key(KEY_DOWN);
    Key(KEY_ENTER);
    WaitForm("kkt_menu_" + next + ".xml");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

// A FIFO as the UI root's file: the program cannot start its screen and
// ends at once, as without the file, instead of waiting for a writer.
TEST_F(CashdeskFaults, FifoAsTheUiRootEndsTheProgramAtOnce)
{
    const std::string ui = dir + "/res/kkt_ui.xml";
    ASSERT_EQ(unlink(ui.c_str()), 0);
    ASSERT_EQ(mkfifo(ui.c_str(), 0666), 0);
    StartSim(kRegistered);
    StartCashdesk();
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_TRUE(Trace().empty());
    EXPECT_TRUE(Taken().empty());
}

// The controller service dies and is started again while the program runs:
// the next command reaches the new service, once, and works.
TEST_F(CashdeskFaults, NextCommandAfterTheServiceRestartedWorks)
{
    WriteSettings(u8"<CmdShiftOpen Operator=\"Иванов И.И.\" OperatorINN=\"\"/>");
    const std::string scenario = shippedScenario("registered");
    StartSim(scenario);
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    Choose("kkt_menu_main.xml", "shift");
    WaitForm("kkt_menu_shift.xml");

    ASSERT_EQ(kill(sim, SIGKILL), 0);
    ASSERT_EQ(waitpid(sim, nullptr, 0), sim);
    sim = -1;
    ASSERT_EQ(unlink((dir + "/kktsim/kktsim.pid").c_str()), 0);
    StartSim(scenario); // the drive's state stays in its file
    size_t before = TakenCount();
    size_t lines = Trace().size();

    ASSERT_EQ(menuItems(dir + "/res/kkt_menu_shift.xml").at(0), "shift_open");
    Key(KEY_ENTER);
    WaitForm("kkt_dlg_shift_open.xml");
    Key(KEY_ENTER);
    WaitForm("kkt_menu_shift.xml");
    std::vector<Entry> shown = Trace();
    for (size_t i = lines; i < shown.size(); ++i) { // the wait text only
        if (shown[i].Get("event") == "msgbox") {
            EXPECT_EQ(shown[i].Get("title"), u8"ПОДОЖДИТЕ") << shown[i].line;
        }
    }
    std::vector<std::string> taken;
    for (const std::string &code : Taken(before))
        if (code != "39" && code != "88") // the status line's counts, the marking mode
            taken.push_back(code);
    EXPECT_EQ(taken, (std::vector<std::string>{"29", "02"})) << "the drive's counters, then the opening";
    EXPECT_NE(driveState(dir + "/kktsim").find("\"shift_open\": true"), std::string::npos);
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

// The status line's shift text on the last screen drawn.
std::string shiftOnScreen(const std::string &trace)
{
    std::string text = "(none)";
    for (auto &line : jsonl::ReadLines(trace)) {
        if (jsonl::Text(line, "event") != "screen" || !line.contains("items"))
            continue;
        for (auto &item : line["items"])
            if (jsonl::Text(item, "kind") == "status" && jsonl::Text(item, "name") == "status")
                text = jsonl::Text(item, "label");
    }
    return text;
}

// The controller service dies while it prints the shift's closing report
// (the drive has closed the shift; the reply is lost with the service) and
// is started again; the cashier ends the wait: the program asks the drive,
// and its status line shows the shift closed.
TEST_F(CashdeskFaults, ShiftClosedByAServiceKilledMidPrintShowsClosed)
{
    WriteSettings(u8"<CmdCloseShift Operator=\"Петров П.П.\" OperatorINN=\"\"/>");
    const std::string scenario = shippedScenario("registered") + "drive shift open 5\n";
    StartSim(scenario + "fault 31 delay 600000\n");
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    Choose("kkt_menu_main.xml", "shift");
    WaitForm("kkt_menu_shift.xml");
    EXPECT_EQ(shiftOnScreen(trace), u8"СМЕНА ОТКРЫТА");
    Choose("kkt_menu_shift.xml", "shift_close");
    WaitForm("kkt_dlg_shift_close.xml");
    size_t before = TakenCount();
    Key(KEY_ENTER);
    ServiceDiesDuringThePrint("31", scenario);
    WaitForm("kkt_menu_shift.xml");
    EXPECT_EQ(shiftOnScreen(trace), u8"СМЕНА ЗАКРЫТА");
    EXPECT_NE(driveState(dir + "/kktsim").find("\"shift_open\": false"), std::string::npos);
    std::vector<std::string> taken = Taken(before);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "31"), 1);
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

struct LateReplyE2eCase {
    const char *what;
    const char *scenario; // after a registered drive
    const char *item;     // in the shift menu
    const char *typed;    // into the dialog's first field ("" nothing)
    const char *box;      // the text told, "" none
    const char *code;
    const char *state;    // in the drive's state afterwards
};

class CashdeskLateReply : public CashdeskFaults, public ::testing::WithParamInterface<LateReplyE2eCase> {
};

// A deposit or a shift opening answered later than the runner waits: the
// drive is asked, the screen tells what it did, and the command went once.
TEST_P(CashdeskLateReply, IsDecidedByTheDrive)
{
    const LateReplyE2eCase &c = GetParam();
    WriteSettings(u8"<CmdShiftOpen Operator=\"Иванов И.И.\" OperatorINN=\"\"/><CmdToCash Seller=\"Иванов И.И.\"/>");
    StartSim(shippedScenario("registered") + c.scenario);
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    Choose("kkt_menu_main.xml", "shift");
    WaitForm("kkt_menu_shift.xml");
    Choose("kkt_menu_shift.xml", c.item);
    Entry dialog = WaitFor("form", [](const Entry &e) { return !e.Get("file").empty(); });
    for (const char *d = c.typed; *d; ++d)
        Key(DigitKey(*d));
    Key(KEY_ENTER);
    if (*c.box) {
        Entry told = WaitBox(u8"ВНЕСЕНИЕ");
        EXPECT_EQ(told.Get("text"), c.box);
        Key(KEY_ENTER);
    }
    WaitForm("kkt_menu_shift.xml");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), c.code), 1) << "not sent again";
    EXPECT_NE(driveState(dir + "/kktsim").find(c.state), std::string::npos) << driveState(dir + "/kktsim");
    for (const Entry &e : Trace()) {
        if (e.Get("event") == "msgbox") {
            EXPECT_EQ(e.Get("text").find(u8"ОТВЕТ НЕ ПОЛУЧЕН"), std::string::npos) << e.line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CashdeskLateReply,
    ::testing::Values(
        LateReplyE2eCase{"Deposit", "drive shift open 5\nfault 32 delay 8000 times 1\n", "cashbox_to", "100000",
                         u8"ЗАВЕРШЕННО УСПЕШНО!\n\nСУММА ДЕН.ЯЩИКА\nДО ПОДКРЕПЛЕНИЯ:\n0.00\nПОСЛЕ ПОДКРЕПЛЕНИЯ:\n1000.00",
                         "32", "\"drawer\": \"1000.00\""},
        LateReplyE2eCase{"ShiftOpening", "fault 02 delay 8000 times 1\n", "shift_open", "", "", "02",
                         "\"shift_open\": true"}),
    [](const ::testing::TestParamInfo<LateReplyE2eCase> &info) { return std::string(info.param.what); });

// The registration wizard's settings: the user's INN and the
// registration number as the first page shows them.
std::string registrationSettings(const char *inn, const char *reg)
{
    return u8"<CmdFiscalization FirmName=\"ООО Ромашка\" FirmINN=\"" + std::string(inn) +
           u8"\" FirmAddr=\"г. Москва, д. 1\" FirmPlace=\"Магазин\" SellerName=\"Иванов\" SellerINN=\"\" "
           u8"OFD_INN=\"7704358518\" OFD=\"ОФД\" Reg=\"" + reg + u8"\" TaxMode=\"1\" KKTmode=\"0\" Agent=\"0\"/>";
}

// The registration is taken (the drive registers, its reply held back),
// then the controller stops: the cashier ends the print wait and the wait
// for the drive and is told the outcome is not known. Once the controller
// answers again, the cashier goes through the wizard again, which now
// makes a re-registration (the address changed, a reason chosen): the drive
// is asked first, the registration is told as done, not made a second
// time, and the re-registration, another operation, is made: the drive and
// the settings hold the new address.
TEST_F(CashdeskFaults, RegistrationOfUnknownOutcomeIsNotMadeTwice)
{
    // The first registration is refused (the user's INN); the second one
    // is held back.
    WriteSettings(registrationSettings("77012345678", "12345"));
    StartSim(shippedScenario("unregistered") + "fault 04 delay 600000 after 1 times 1\n");
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    Choose("kkt_menu_main.xml", "fn");
    WaitForm("kkt_menu_fn.xml");
    Choose("kkt_menu_fn.xml", "fn_reg");
    const std::vector<std::string> &pages = RegistrationPages();
    WaitBox(u8"ИТОГИ РЕГИСТРАЦИИ");
    Key(KEY_ENTER);
    WaitForm(pages[0]);
    Key(KEY_ENTER);
    RegistrationPagesAfterTheFirst();
    WaitBox(u8"ОШИБКА"); // the registration number too short
    Key(KEY_ENTER);
    WaitForm(pages[0]);
    Key(KEY_DOWN, 4);
    TypeDigits("67");
    Key(KEY_ENTER);
    RegistrationPagesAfterTheFirst();
    WaitBox(u8"ВНИМАНИЕ"); // the confirmation
    Key(KEY_ENTER);
    WaitBox(u8"ОШИБКА"); // refused: the user's INN
    Key(KEY_ENTER);
    WaitForm(pages[0]);
    Key(KEY_UP, 3);
    TypeDigits("9");
    Key(KEY_ENTER);
    RegistrationPagesAfterTheFirst();
    WaitBox(u8"ВНИМАНИЕ");
    Key(KEY_ENTER);
    WaitForm("", u8"ПОДОЖДИТЕ");
    ASSERT_TRUE(testtime::Eventually(
        [&]() {
            std::vector<std::string> t = Taken();
            return std::count(t.begin(), t.end(), "04") == 2;
        },
        kWaitMs));
    ASSERT_EQ(kill(sim, SIGSTOP), 0);
    Key(KEY_CANCEL);
    WaitForm("", u8"ПОДОЖДИТЕ"); // asking the drive, in vain
    Key(KEY_CANCEL);
    Entry unknown = WaitBox(u8"ВНИМАНИЕ");
    EXPECT_EQ(unknown.Get("text"), UnknownText(u8"04 (РЕГИСТРАЦИЯ)"));
    ASSERT_EQ(kill(sim, SIGCONT), 0);
    Key(KEY_ENTER);
    WaitForm("kkt_menu_fn.xml");

    // Again: the program has read the drive registered since, so the wizard
    // comes as a re-registration (a reason chosen on its last page); the
    // drive is asked first and nothing is sent.
    Key(KEY_ENTER);
    WaitBox(u8"ИТОГИ РЕГИСТРАЦИИ");
    Key(KEY_CANCEL);
    WaitForm(pages[0]); // the address changed: the house's number
    Key(KEY_DOWN, 2);
    Key(KEY_BACKSPACE);
    TypeDigits("2");
    Key(KEY_ENTER);
    for (size_t i = 1; i + 1 < pages.size(); ++i) {
        WaitForm(pages[i]);
        Key(KEY_ENTER);
    }
    WaitForm(pages.back());
    Key(KEY_EIGHT, 2); // the third reason
    Key(KEY_FIVE);
    Key(KEY_ENTER);
    WaitBox(u8"ВНИМАНИЕ"); // the confirmation
    Key(KEY_ENTER);
    Entry settled = WaitBox(u8"ВНИМАНИЕ");
    EXPECT_EQ(settled.Get("text"), SettledText(u8"04 (РЕГИСТРАЦИЯ)", true));
    Key(KEY_ENTER);
    Entry done = WaitBox(u8"ВНИМАНИЕ");
    EXPECT_EQ(done.Get("text"), u8"РЕГИСТРАЦИЯ ФН ВЫПОЛНЕНА УСПЕШНО!");
    Key(KEY_ENTER);
    WaitForm("kkt_menu_fn.xml");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();

    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "04"), 3) << "refused once, registered once, re-registered once";
    std::string state = driveState(dir + "/kktsim");
    EXPECT_NE(state.find("\"phase\": 3,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"reregistrations_left\": 10"), std::string::npos) << state;
    jsonl::Json drive;
    ASSERT_TRUE(jsonl::Parse(state, &drive)) << state;
    EXPECT_EQ(jsonl::Text(drive, "address"), u8"г. Москва, д. 2");
    const std::string saved = readFile(dir + kSettings);
    EXPECT_NE(saved.find(u8"FirmAddr=\"г. Москва, д. 2\""), std::string::npos) << saved;
}

enum PendingOperation { PENDING_DEPOSIT, PENDING_SALE, PENDING_REGISTRATION };

struct RestartCase {
    const char *what;
    PendingOperation op;
    const char *fault; // what became of the command: "no-reply" (carried out) or "drop"
    bool killed;       // the program killed, else left through its quit question
};

class CashdeskPendingAcrossARestart : public CashdeskFaults, public ::testing::WithParamInterface<RestartCase> {
protected:
    // The command and what the drive holds once it did it.
    static const char *Code(PendingOperation op) { return op == PENDING_DEPOSIT ? "32" : op == PENDING_SALE ? "14" : "04"; }
    static const char *Command(PendingOperation op)
    {
        return op == PENDING_DEPOSIT ? u8"32 (ПОДКРЕПЛЕНИЕ)" : op == PENDING_SALE ? u8"14 (ЗАКРЫТИЕ ЧЕКА)"
                                                                                  : u8"04 (РЕГИСТРАЦИЯ)";
    }
    static const char *Made(PendingOperation op)
    {
        return op == PENDING_DEPOSIT ? "\"deposits\": \"100.00\"" : op == PENDING_SALE ? "\"receipts\": 1," : "\"phase\": 3,";
    }
};

// The command's reply never comes (the drive did it, or the request was
// lost) and the controller stops: the cashier ends both waits and is told
// the outcome is not known. The program ends, killed or through its quit
// question; the controller goes on. At the next start the program asks the
// drive and says what became of the command; the drive holds it once, and a
// lost deposit, repeated, is made once.
TEST_P(CashdeskPendingAcrossARestart, IsToldAtTheNextStart)
{
    const RestartCase &c = GetParam();
    const bool done = std::string(c.fault) == "no-reply";
    const std::string made =
        u8"ЗАВЕРШЕННО УСПЕШНО!\n\nСУММА ДЕН.ЯЩИКА\nДО ПОДКРЕПЛЕНИЯ:\n0.00\nПОСЛЕ ПОДКРЕПЛЕНИЯ:\n100.00";
    const std::string fault = std::string("fault ") + Code(c.op) + " " + c.fault + " times 1 stop\n";
    if (c.op == PENDING_REGISTRATION) {
        WriteSettings(registrationSettings("770123456789", "1234567"));
        StartSim(shippedScenario("unregistered") + fault);
    } else {
        WriteSettings(u8"<CmdToCash Seller=\"Иванов И.И.\"/><FiscalReceipt Seller=\"Иванов И.И.\"/>");
        StartSim(shippedScenario("registered") + "drive shift open 5\n" + fault);
    }
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    std::string back; // the menu the cashier is back at
    switch (c.op) {
    case PENDING_DEPOSIT:
        Choose("kkt_menu_main.xml", "shift");
        WaitForm("kkt_menu_shift.xml");
        Deposit("10000");
        back = "kkt_menu_shift.xml";
        break;
    case PENDING_SALE:
        Choose("kkt_menu_main.xml", "sales");
        WaitForm("kkt_menu_sales.xml");
        Choose("kkt_menu_sales.xml", "receipt_fiscal");
        SaleToTheClose();
        back = "kkt_dlg_receipt_client.xml";
        break;
    case PENDING_REGISTRATION:
        Choose("kkt_menu_main.xml", "fn");
        WaitForm("kkt_menu_fn.xml");
        Choose("kkt_menu_fn.xml", "fn_reg");
        WaitBox(u8"ИТОГИ РЕГИСТРАЦИИ");
        Key(KEY_ENTER);
        WaitForm(RegistrationPages()[0]);
        Key(KEY_ENTER);
        RegistrationPagesAfterTheFirst();
        WaitBox(u8"ВНИМАНИЕ"); // the confirmation
        Key(KEY_ENTER);
        back = "kkt_menu_fn.xml";
        break;
    }
    GivenUp(Code(c.op), Command(c.op), done ? Made(c.op) : "", c.op != PENDING_DEPOSIT);
    ASSERT_TRUE(PendingFileLeft());
    if (c.killed) { // while the controller is still stopped
        Key(KEY_ENTER);
        WaitForm(back);
        KillCashdesk();
        ASSERT_EQ(kill(sim, SIGCONT), 0);
    } else { // the controller answers again: the program asks nothing more of it
        ASSERT_EQ(kill(sim, SIGCONT), 0);
        Key(KEY_ENTER);
        WaitForm(back);
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
        Quit();
    }

    Rerun();
    StartCashdesk();
    Box(u8"ВНИМАНИЕ", SettledText(Command(c.op), done));
    WaitForm("kkt_menu_main.xml");
    EXPECT_FALSE(PendingFileLeft());
    if (!done) { // the cashier makes the deposit again
        Choose("kkt_menu_main.xml", "shift");
        WaitForm("kkt_menu_shift.xml");
        Deposit("10000");
        Box(u8"ВНЕСЕНИЕ", made);
        WaitForm("kkt_menu_shift.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
    }
    std::vector<std::string> boxes = BoxTexts();
    Quit();

    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), done ? SettledText(Command(c.op), true) : made) << "the screen's last word";
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), Code(c.op)), done ? 1 : 2) << "sent once, and again when lost";
    const std::string state = driveState(dir + "/kktsim");
    EXPECT_NE(state.find(Made(c.op)), std::string::npos) << state;
    if (c.op == PENDING_DEPOSIT) {
        EXPECT_NE(state.find("\"drawer\": \"100.00\""), std::string::npos) << state;
    } else if (c.op == PENDING_SALE) {
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "17"), 0) << "nothing annulled";
    } else {
        EXPECT_NE(state.find("\"reregistrations_left\": 11,"), std::string::npos) << "no re-registration: " << state;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CashdeskPendingAcrossARestart,
    ::testing::Values(RestartCase{"DepositDoneProgramKilled", PENDING_DEPOSIT, "no-reply", true},
                      RestartCase{"DepositDoneProgramQuit", PENDING_DEPOSIT, "no-reply", false},
                      RestartCase{"SaleCloseDoneProgramKilled", PENDING_SALE, "no-reply", true},
                      RestartCase{"RegistrationDoneProgramQuit", PENDING_REGISTRATION, "no-reply", false},
                      RestartCase{"DepositLostProgramKilled", PENDING_DEPOSIT, "drop", true}),
    [](const ::testing::TestParamInfo<RestartCase> &info) { return std::string(info.param.what); });

const char kOldSettings[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><common a=\"1\"/></settings>\n";

TEST_F(CashdeskFaults, ReadOnlyDataFolderFailsTheSaveLoudlyAndKeepsTheFile)
{
    std::ofstream(dir + kSettings) << kOldSettings;
    ASSERT_EQ(chmod((dir + "/data").c_str(), 0555), 0);
    cashdeskChild = WithoutFileCapabilities;
    StartSim(kRegistered);
    SessionThroughTheShiftMenu(); // the stop sequence saves, and goes on
    chmod((dir + "/data").c_str(), 0755);
    EXPECT_EQ(readFile(dir + kSettings), kOldSettings);
    EXPECT_NE(access((dir + kSettings + std::string(".new")).c_str(), F_OK), 0);
    ServiceLogGets("settings: ./data/kktsettings.xml not saved: ./data/kktsettings.xml.new cannot be created "
                   "(Permission denied)");
}

// The OFD server's parameters saved while the data folder is read-only: the
// save fails, the cashier leaves the dialog. What was typed is not kept: a
// shift opened once the folder may be written again saves the settings, and
// neither the file nor the controller's record has the abandoned port.
TEST_F(CashdeskFaults, OfdParametersNotSavedAreNotWrittenByTheNextSave)
{
    WriteSettings(u8"<CmdOFDParam URL=\"10.0.0.5\" port=\"7777\"/><CmdShiftOpen Operator=\"Петров П.П.\"/>");
    StartSim(shippedScenario("registered") + "drive ofd-host 10.0.0.5\ndrive ofd-port 7777\n");
    cashdeskChild = WithoutFileCapabilities;
    StartCashdesk();
    WaitForm("kkt_menu_main.xml");
    ASSERT_EQ(chmod((dir + "/data").c_str(), 0555), 0);
    Choose("kkt_menu_main.xml", "ofd");
    WaitForm("kkt_menu_ofd.xml");
    Choose("kkt_menu_ofd.xml", "ofd_par");
    WaitForm("kkt_dlg_ofd_param.xml");
    Key(KEY_DOWN);
    Key(KEY_BACKSPACE, 4);
    for (char c : std::string("9999"))
        Key(DigitKey(c));
    Key(KEY_ENTER);
    WaitBox(u8"ВНИМАНИЕ");
    Key(KEY_ENTER);
    EXPECT_EQ(WaitBox(u8"ОШИБКА").Get("text"), u8"НАСТРОЙКИ НЕ СОХРАНЕНЫ\n\nЗАПИСЬ ФАЙЛА ЗАПРЕЩЕНА\nkktsettings.xml");
    Key(KEY_ENTER);
    // Up again, with what was typed.
    Entry again = WaitFor("screen", [](const Entry &e) { return e.Get("file") == "kkt_dlg_ofd_param.xml"; });
    jsonl::Json screen;
    ASSERT_TRUE(jsonl::Parse(again.line, &screen)) << again.line;
    std::string port = "(none)";
    for (const jsonl::Json &item : screen["items"])
        if (jsonl::Text(item, "name") == "port")
            port = jsonl::Text(item, "label");
    EXPECT_EQ(port, "9999");
    Key(KEY_CANCEL); // the controller knows all five: no question
    WaitForm("kkt_menu_ofd.xml");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");

    ASSERT_EQ(chmod((dir + "/data").c_str(), 0755), 0);
    Pick("kkt_menu_main.xml", "shift");
    WaitForm("kkt_menu_shift.xml");
    Choose("kkt_menu_shift.xml", "shift_open");
    WaitForm("kkt_dlg_shift_open.xml");
    Key(KEY_ENTER);
    WaitForm("kkt_menu_shift.xml");
    const std::string saved = readFile(dir + kSettings);
    EXPECT_NE(saved.find("OperatorINN="), std::string::npos) << "the shift's save went through: " << saved;
    EXPECT_NE(saved.find("<CmdOFDParam URL=\"10.0.0.5\" port=\"7777\" />"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("9999"), std::string::npos) << saved;
    EXPECT_EQ(LastRequest("66"), "") << "the controller was told nothing";
    jsonl::Json state;
    ASSERT_TRUE(jsonl::Parse(driveState(dir + "/kktsim"), &state));
    EXPECT_EQ(state["ofd"]["server"]["port"], 7777) << state.dump();
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

// A link planted at the temporary name: removed, not followed; its target
// stays as it was and a regular file takes the settings' place.
TEST_F(CashdeskFaults, LinkAtTheTemporaryNameLeavesItsTargetAlone)
{
    std::ofstream(dir + kSettings) << kOldSettings;
    std::ofstream(dir + "/target") << "not the settings";
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + kSettings + std::string(".new")).c_str()), 0);
    StartSim(kRegistered);
    SessionThroughTheShiftMenu();
    EXPECT_EQ(readFile(dir + "/target"), "not the settings");
    struct stat st;
    ASSERT_EQ(lstat((dir + kSettings).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(readFile(dir + kSettings).find("<common a=\"1\""), std::string::npos);
    EXPECT_NE(lstat((dir + kSettings + std::string(".new")).c_str(), &st), 0);
}

// Under a file-size limit smaller than the settings the save cannot be
// written: the program is not killed, the old file stays whole, no
// temporary file is left, and the service's log says why.
TEST_F(CashdeskFaults, FileSizeLimitFailsTheSaveWithoutKillingTheProgram)
{
    const std::string big = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><common a=\"" +
                            std::string(256 * 1024, 'x') + "\"/></settings>\n";
    std::ofstream(dir + kSettings) << big;
    cashdeskChild = [] {
        rlimit small = {128 * 1024, 128 * 1024}; // the trace stays far below it
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(126);
    };
    StartSim(kRegistered);
    SessionThroughTheShiftMenu(); // Quit expects the exit status 0
    EXPECT_EQ(readFile(dir + kSettings), big);
    EXPECT_NE(access((dir + kSettings + std::string(".new")).c_str(), F_OK), 0);
    ServiceLogGets("settings: ./data/kktsettings.xml not saved: write failed (File too large)");
}

} // namespace
