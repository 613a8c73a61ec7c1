// Every screen that runs a command the drive's counters judge, when the
// counters cannot tell: the command's reply is lost while someone else's
// document moves them on, so the drive holds the operation but the program
// cannot know it. The cashier is told the outcome is unknown and how to
// check, and nothing after that box says annulled, done or not done, or
// offers to make the operation again; the drive holds it once.
#include "FiscalFixture.h"
#include "RegistrationSettings.h"

#include <algorithm>

#include "TMCommand.h"
#include "fn_close.h"
#include "kfn_state.h"
#include "list_editor_keys.h"
#include "receipt_wizard.h"
#include "registration_wizard.h"
#include "shift_cash.h"

namespace fiscaltest {
// Its own names: the fiscal screens' tests build as one unit.
namespace undecided {

const char *kAttention = u8"ВНИМАНИЕ";

// How the counters come to move while the command's reply is awaited.
enum Moved {
    // The cashier ends the command's own wait once the drive has it; the
    // counters move first.
    InThePrintWait,
    // No status question is answered after the command until the counters
    // moved: they move once the wait for the drive's answer is up.
    InTheReadWait,
    // The drive answers no status question until the cashier was told the
    // outcome is unknown; the counters move then, and the cashier tries
    // the same operation again.
    BeforeTheSecondTry,
};

struct UndecidedRow {
    const char *name;
    std::string scenario;
    std::function<void()> prepare;      // settings and the program's state before the screen
    std::function<void(vuUI *)> run;    // the screen
    std::vector<Step> toTheCommand;     // its forms up to the command's wait
    std::string code;                   // the command, as the journal has it
    Moved moved;
    std::function<void(const kktsim::DriveState &before, const kktsim::DriveState &now)> holds;
};

std::string undecidedBox(const std::string &code, const char *operation, bool cash)
{
    return std::string(kAttention) + u8"|КОМАНДА " + code + " (" + operation +
           u8"):\nРЕЗУЛЬТАТ НЕИЗВЕСТЕН,\nСЧЕТЧИКИ ФН ИЗМЕНИЛИСЬ\n\nПРОВЕРЬТЕ " +
           (cash ? u8"ИТОГИ СМЕНЫ\nВ ОТЧЕТАХ" : u8"ПОСЛЕДНИЙ\nДОКУМЕНТ ФН");
}

const char *operationOf(const std::string &code)
{
    if (code == "14")
        return u8"ЗАКРЫТИЕ ЧЕКА";
    if (code == "02")
        return u8"ОТКРЫТИЕ СМЕНЫ";
    if (code == "31")
        return u8"ЗАКРЫТИЕ СМЕНЫ";
    if (code == "32")
        return u8"ПОДКРЕПЛЕНИЕ";
    if (code == "33")
        return u8"ИНКАССАЦИЯ";
    if (code == "04")
        return u8"РЕГИСТРАЦИЯ";
    return u8"ЗАКРЫТИЕ АРХИВА ФН";
}

// ---- the screens' ways to the command ------------------------------------------

const char *kReceiptPayment = "kkt_dlg_receipt_payment.xml";
const char *kClient = "kkt_dlg_receipt_client.xml";
const char *kList = "kkt_dlg_poss_cheque.xml";
const uint16_t KEY_ADD = LIST_KEY_ADD;

// One goods line at its defaults, from the list of the receipt's lines.
std::vector<Step> GoodsLine()
{
    std::vector<Step> steps = {{kList, {KEY_ADD}}};
    for (const char *page : {"kkt_dlg_receipt_calc_object_1_1.xml", "kkt_dlg_receipt_good_1.xml",
                             "kkt_dlg_select_tax_type.xml", "kkt_dlg_receipt_calc_method.xml",
                             "kkt_dlg_receipt_agent_1.xml", "kkt_dlg_receipt_good_2.xml"})
        steps.push_back({page, {KEY_ENTER}});
    steps.push_back({kList, {KEY_ENTER}});
    steps.push_back({kReceiptPayment, {KEY_ENTER}});
    steps.push_back({kClient, {KEY_ENTER}});
    return steps;
}

std::vector<Step> SalePages()
{
    return Flow({{{"kkt_dlg_receipt_open_1.xml", {KEY_ENTER}},
                  {"kkt_dlg_receipt_open_2.xml", {KEY_ENTER}},
                  {"kkt_dlg_receipt_open_3.xml", {KEY_ENTER}}},
                 GoodsLine()});
}

std::vector<Step> CorrectionPages()
{
    return Flow({{{"kkt_dlg_receipt_corr105_1.xml", {KEY_ENTER}},
                  {"kkt_dlg_receipt_corr_2.xml", {KEY_ENTER}},
                  {"kkt_dlg_receipt_corr_3.xml", {KEY_ENTER}}},
                 GoodsLine()});
}

// List item n (1-based) of a freshly shown list made current and checked,
// then OK (8 moves down, 5 checks).
std::vector<uint16_t> Choose(int n)
{
    std::vector<uint16_t> keys(static_cast<size_t>(n), DigitKey('8'));
    keys.push_back(DigitKey('5'));
    keys.push_back(KEY_ENTER);
    return keys;
}

std::vector<Step> RegistrationPages()
{
    return {{u8"ИТОГИ РЕГИСТРАЦИИ", {KEY_ENTER}},
            {"kkt_dlg_registration_1.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_2.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_3.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_4.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_oper_inn.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_5.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_6.xml", {KEY_ENTER}},
            {kAttention, {KEY_ENTER}}};
}

std::vector<Step> ReregistrationPages()
{
    return {{"kkt_dlg_select_registration.xml", Choose(3)},
            {u8"ИТОГИ РЕГИСТРАЦИИ", {KEY_CANCEL}},
            {"kkt_dlg_registration_1.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_2.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_3.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_4.xml", {KEY_ENTER}},
            {"kkt_dlg_registration12_5.xml", {KEY_ENTER}},
            {"kkt_dlg_registration_oper_inn.xml", {KEY_ENTER}},
            {"kkt_dlg_registration12_8.xml", {KEY_ENTER}},
            {"kkt_dlg_registration12_7.xml", {KEY_ENTER}},
            {kAttention, {KEY_ENTER}}};
}

// The controller's FFD level as the start-up read it.
std::function<void()> Level(int level, const char *modes)
{
    return [level, modes] {
        kfn_state.ffd_kind = static_cast<uint16_t>(level);
        kfn_state.ffd_version = -1;
        RegistrationSettings(modes);
    };
}

void ReceiptState()
{
    kfn_state.ffd_version = -1;
    kfn_state.marking_mode = -1;
    kfn_state.current_status = 0;
    settings_set("FiscalReceipt", "Seller", u8"Иванов И.И.");
    settings_set("FiscalCorr", "Seller", u8"Иванов И.И.");
}

void Cashiers()
{
    settings_set("CmdShiftOpen", "Operator", u8"Иванов И.И.");
    settings_set("CmdCloseShift", "Operator", u8"Петров П.П.");
    settings_set("CmdToCash", "Seller", u8"Сидорова");
    settings_set("CmdFromCash", "Seller", u8"Сидорова");
    settings_set("CmdFNClose", "UserName", u8"Иванов И.И.");
    settings_set("CmdFNClose", "UserINN", "771234567890");
    kfn_set_state(0x08, 0);
}

// The operation made once, beside the other party's document.
void OneDocumentEach(const kktsim::DriveState &before, const kktsim::DriveState &now)
{
    EXPECT_EQ(now.lastDocument, before.lastDocument + 2);
}

const char kRegistered[] = "mode normal\npaper in\ndrive registered yes\ndrive drawer 0.00\n";

const UndecidedRow kRows[] = {
    {"Sale", std::string(kRegistered) + "drive shift open 1\nfault 14 no-reply times 1\n", ReceiptState,
     [](vuUI *u) { CmdReceiptFiscal(u, "КАССОВЫЙ ЧЕК"); }, SalePages(), "14", InThePrintWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_EQ(n.receipts, 1);
         EXPECT_EQ(n.docType, 0);
     }},
    {"Correction", std::string(kRegistered) + "drive shift open 1\nfault 14 no-reply times 1\n", ReceiptState,
     [](vuUI *u) { CmdReceiptCorrect(u, "ЧЕК КОРРЕКЦИИ"); }, CorrectionPages(), "14", InThePrintWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_EQ(n.docType, 0);
     }},
    {"SaleClosedAgain",
     std::string(kRegistered) + "drive shift open 1\nfault 14 no-reply times 1\nfault 29 no-reply after 1\n",
     ReceiptState, [](vuUI *u) { CmdReceiptFiscal(u, "КАССОВЫЙ ЧЕК"); }, SalePages(), "14", BeforeTheSecondTry,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_EQ(n.receipts, 1);
         EXPECT_EQ(n.docType, 0);
     }},
    {"ShiftOpen",
     std::string(kRegistered) + "drive shift closed 4\nfault 02 no-reply times 1\nfault 29 no-reply after 1\n",
     Cashiers, [](vuUI *u) { CmdShiftOpen(u, "ОТКРЫТИЕ СМЕНЫ"); }, {{"kkt_dlg_shift_open.xml", {KEY_ENTER}}}, "02",
     InTheReadWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_TRUE(n.shiftOpen);
         EXPECT_EQ(n.shiftNumber, 5);
     }},
    {"ShiftClose", std::string(kRegistered) + "drive shift open 3\nfault 31 no-reply times 1\n", Cashiers,
     [](vuUI *u) { CmdCloseShift(u, "ЗАКРЫТИЕ СМЕНЫ"); }, {{"kkt_dlg_shift_close.xml", {KEY_ENTER}}}, "31",
     InThePrintWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_FALSE(n.shiftOpen);
     }},
    {"Deposit",
     std::string(kRegistered) + "drive shift open 4\nfault 32 no-reply times 1\nfault 29 no-reply after 1\n",
     Cashiers, [](vuUI *u) { CmdToCash(u, "ВНЕСЕНИЕ"); }, {{"kkt_dlg_to_cash.xml", Digits("100000")}}, "32",
     InTheReadWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         EXPECT_EQ(n.shift.deposits, b.shift.deposits + 100000 + 500);
         EXPECT_EQ(n.drawer, 100000);
     }},
    {"Withdrawal",
     std::string(kRegistered) + "drive drawer 50.00\ndrive shift open 4\nfault 33 no-reply times 1\n"
                                "fault 29 no-reply after 1\n",
     Cashiers, [](vuUI *u) { CmdFromCash(u, "ИЗЪЯТИЕ"); }, {{"kkt_dlg_from_cash.xml", Digits("2000")}}, "33",
     InTheReadWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         EXPECT_EQ(n.shift.withdrawals, b.shift.withdrawals + 2000 + 500);
         EXPECT_EQ(n.drawer, 3000);
     }},
    {"Registration",
     "mode normal\npaper in\ndrive registered no\ndrive firmware K105320\nfault 04 no-reply times 1\n",
     Level(2, "1792"), [](vuUI *u) { CmdRegisterKkt(u, "РЕГИСТРАЦИЯ ККТ"); }, RegistrationPages(), "04",
     InThePrintWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_EQ(n.phase, 0x03);
     }},
    {"Reregistration",
     "mode normal\npaper in\ndrive registered yes\ndrive ffd 1.2\ndrive firmware K120400\n"
     "fault 04 no-reply times 1\n",
     Level(4, "0"), [](vuUI *u) { CmdRegisterKkt(u, "РЕГИСТРАЦИЯ ККТ"); }, ReregistrationPages(), "04",
     InThePrintWait, OneDocumentEach},
    {"DriveClose",
     std::string(kRegistered) + "drive shift closed 5\nfault 8D no-reply times 1\nfault 29 no-reply after 1\n",
     Cashiers, [](vuUI *u) { CmdFNClose(u, "ЗАКРЫТИЕ ФН"); },
     {{"kkt_dlg_pass_input.xml", Digits("3846")}, {"kkt_dlg_fn_close.xml", {KEY_ENTER}}, {kAttention, {KEY_ENTER}}},
     "8D", InTheReadWait,
     [](const kktsim::DriveState &b, const kktsim::DriveState &n) {
         OneDocumentEach(b, n);
         EXPECT_EQ(n.phase, kktsim::kPhaseClosed);
     }},
};

// A failing row is named by its name, not its bytes.
void PrintTo(const UndecidedRow &row, std::ostream *out) { *out << row.name; }

class UndecidedOutcomeTest : public FiscalTest, public ::testing::WithParamInterface<UndecidedRow> {
};

TEST_P(UndecidedOutcomeTest, NothingAfterTheUndecidedBoxConcludesMore)
{
    const UndecidedRow &row = GetParam();
    outcome_forget();
    Scenario(row.scenario);
    row.prepare();
    // Someone else's document: a receipt, or for the cash commands a
    // deposit or withdrawal of its own.
    const std::function<void()> others = [&] {
        sim->UpdateDrive([&](kktsim::DriveState &d) {
            d.lastDocument += 1;
            if (row.code == "32")
                d.shift.deposits += 500;
            else if (row.code == "33")
                d.shift.withdrawals += 500;
        });
    };
    const std::function<void()> driveAnswers = [this] { sim->SetFault(0x29, kktsim::Fault()); };
    const std::function<void()> reached = Reached(row.code);
    // Once the drive has the command, the other document is made.
    const std::function<void()> meanwhile = [&] {
        reached();
        others();
    };

    std::vector<Step> steps = row.toTheCommand;
    const bool cash = row.code == "32" || row.code == "33"; // judged by the shift's cash totals
    const std::string undecided = undecidedBox(row.code, operationOf(row.code), cash);
    std::vector<std::string> told = {undecided};
    switch (row.moved) {
    case InThePrintWait:
        steps.push_back({kWait, {KEY_CANCEL}, meanwhile});
        break;
    case InTheReadWait:
        steps.push_back({kWait, {}, [&] {
                             meanwhile();
                             driveAnswers();
                         }});
        break;
    case BeforeTheSecondTry:
        told.insert(told.begin(), std::string(kAttention) + u8"|КОМАНДА 14 (ЗАКРЫТИЕ ЧЕКА):\nРЕЗУЛЬТАТ "
                                                            u8"НЕИЗВЕСТЕН,\nФН НЕ ОТВЕЧАЕТ\n\nФН БУДЕТ ОПРОШЕН\nПРИ "
                                                            u8"СЛЕДУЮЩЕЙ ПОПЫТКЕ");
        steps.push_back({kWait, {KEY_CANCEL}, reached});
        steps.push_back({kWait, {KEY_CANCEL}});
        steps.push_back({kAttention, {KEY_ENTER}, [&] {
                             others();
                             driveAnswers();
                         }});
        steps.push_back({kClient, {KEY_ENTER}});
        break;
    }
    steps.push_back({kAttention, {KEY_ENTER}});
    const kktsim::DriveState before = sim->Drive();
    const size_t taken = TakenCount();
    const size_t boxes = Boxes().size();
    Script(steps);
    row.run(ui);
    EndScript();

    // The undecided box is the last word, after the boxes that led to it.
    std::vector<std::string> shown = Told(boxes);
    const auto at = std::find(shown.begin(), shown.end(), told.front());
    ASSERT_NE(at, shown.end()) << ::testing::PrintToString(shown);
    EXPECT_EQ(std::vector<std::string>(at, shown.end()), told);

    // The drive holds the operation once; it was not sent again.
    std::vector<std::string> codes = Taken(taken);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), row.code), 1) << ::testing::PrintToString(codes);
    row.holds(before, sim->Drive());
    EXPECT_EQ(outcome_pending(), 0) << "told, and nothing left to ask";
}

INSTANTIATE_TEST_SUITE_P(Callers, UndecidedOutcomeTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<UndecidedRow> &info) { return std::string(info.param.name); });

} // namespace undecided
} // namespace fiscaltest
