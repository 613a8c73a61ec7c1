/*
 * Menu commands that read totals, counters and status from the fiscal unit and show them as
 * on-screen reports, plus a printed shift report of payment types and a browser that lists stored
 * documents newest first and prints the chosen one. Each on-screen report runs one or more
 * TMCommand requests through kfn_run, stops at the first failure, and passes the answers to a text
 * formatter before show_report. The printed report reads all 16 payment types first. It then sends
 * a begin command, one command per line and an end command, and cancels the document if the end
 * fails. The browser keeps a stack of page start numbers so it can move back and forward.
 */
#include "reports.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ServiceCommand.h"
#include "ServiceQueue.h"
#include "TMCommand.h"
#include "dec_money.h"
#include "error_box.h"
#include "kfn_run.h"
#include "kfn_state.h"
#include "list_page.h"
#include "message_box.h"
#include "print_runner.h"
#include "report_text.h"
#include "scoped_dialog.h"
#include "screen_common.h"
#include "str_helpers.h"
#include "vuMenu.h"
#include "wait_form.h"
#include "widget_text.h"

namespace {

// The validators passed to show_until_valid return these messages when a check fails.
const char *kBadIndex = "НЕДОПУСТИМЫЙ ИНДЕКС ВИДА ОПЛАТЫ\n\nДОПУСТИМОЕ ЗНАЧЕНИЕ 0..15";
const char *kBadDepartment = "НЕДОПУСТИМЫЙ НОМЕР ОТДЕЛА\n\nДОПУСТИМОЕ ЗНАЧЕНИЕ 1..40";

// One command without fields, run and shown as a report.
typedef int (TMCommand::*Builder)();
// Builder fills the command and returns its build result for kfn_run. Text writes the report for
// the answered command into a buffer.
typedef void (*Text)(TMCommand &, char *, size_t);

void simpleReport(vuUI *ui, const char *title, Builder build, Text make)
{
    TMCommand cmd;
    // If the run fails, nothing is shown. The build result is passed to kfn_run, so a failed build
    // also goes through it.
    if (!kfn_run(ui, cmd, (cmd.*build)()))
        return;
    char text[REPORT_TEXT_SIZE];
    make(cmd, text, sizeof text);
    show_report(ui, title, text);
}

// The payment-type index of the report dialogs: items 1 to 5 are the first
// five types, any other item (or none) takes the typed index.
unsigned paymentIndex(vuObject *type, vuObject *index)
{
    // Item 3 gives index 2. With no item in 1..5, a typed "12" gives 12, and a typed negative
    // number wraps to a large unsigned value that the >= 16 checks reject. Non-numeric text gives
    // 0.
    unsigned item = radio_item(type);
    if (item >= 1 && item <= 5)
        return item - 1;
    return static_cast<unsigned>(atoi(widget_text(index)));
}

} // namespace

// menu: prn_stat
void CmdPrnStat(vuUI *ui, const char *title)
{
    int r;
    ServiceStatusBlock status;
    {
        // The lock is held only while the status is fetched and the shared last-status block is
        // copied, so the copy matches this call. It is released before any box is shown.
        KfnLock lock;
        r = GetPrnStatus(2000);
        memcpy(&status, ServiceLastStatus(), sizeof status);
    }
    if (r != 0) {
        // The C of "C КОДОМ" is Latin, as the screen has always shown it.
        error_box_f(ui, "ФУНКЦИЯ GetPrnStatus ВЕРНУЛА ОШИБКУ " "C" " КОДОМ %i", r);
        return;
    }
    char text[REPORT_PRINTER_SIZE];
    prn_stat_text(status, text, sizeof text);
    show_report(ui, title, text);
}

// menu: shift_doc_counter
void CmdShiftDocCounter(vuUI *ui, const char *title)
{
    TMCommand cmd;
    if (!kfn_run(ui, cmd, cmd.GetDocCounters()))
        return;
    char text[REPORT_TEXT_SIZE];
    // The counters text also depends on the current kfn_flags.
    doc_counters_text(cmd, kfn_flags(), text, sizeof text);
    show_report(ui, title, text);
}

// menu: money_info
void CmdMoneyInfo(vuUI *ui, const char *title)
{
    TMCommand cmd;
    if (!kfn_run(ui, cmd, cmd.GetMoneyTotals(0)))
        return;
    char text[REPORT_TEXT_SIZE];
    money_info_text(cmd, text, sizeof text);
    show_report(ui, title, text);
}

// menu: report_ext
void CmdReportExt(vuUI *ui, const char *title) { simpleReport(ui, title, &TMCommand::GetShiftTotals, report_ext_text); }

// menu: report_payment
void CmdReportPayment(vuUI *ui, const char *title)
{
    ScopedDialog d(ui, "kkt_dlg_report_payment.xml");
    if (!d)
        return;
    vuObject *type = d.field("type");
    vuObject *index = d.field("index");
    d.reset();
    // The validator rejects indexes of 16 or more. If the dialog is not accepted, nothing is
    // queried.
    if (!d.show_until_valid([&]() { return paymentIndex(type, index) >= 16 ? kBadIndex : nullptr; }))
        return;
    // The index is read again from the widgets after the dialog has closed.
    unsigned i = paymentIndex(type, index);
    TMCommand name, totals;
    // The type name is fetched before its totals. A failure of either ends the command with no
    // report.
    if (!kfn_run(ui, name, name.GetPaymentType(static_cast<uint8_t>(i))) ||
        !kfn_run(ui, totals, totals.GetPaymentTotals(static_cast<uint8_t>(i))))
        return;
    char text[REPORT_TEXT_SIZE];
    report_payment_text(i, name, totals, text, sizeof text);
    show_report(ui, title, text);
}

// menu: report_dep
void CmdReportDep(vuUI *ui, const char *title)
{
    ScopedDialog d(ui, "kkt_dlg_report_dep.xml");
    if (!d)
        return;
    vuObject *num = d.field("num");
    vuObject *type = d.field("type");
    vuObject *index = d.field("index");
    d.reset();
    // The department field starts at 1, the lowest accepted number.
    widget_set_text(num, "1");
    const bool accepted = d.show_until_valid([&]() -> const char * {
        // The index is checked first, so when both values are wrong only the index message
        // appears.
        if (paymentIndex(type, index) >= 16)
            return kBadIndex;
        int department = atoi(widget_text(num));
        return department < 1 || department > 40 ? kBadDepartment : nullptr;
    });
    if (!accepted)
        return;
    int department = atoi(widget_text(num));
    unsigned i = paymentIndex(type, index);
    TMCommand departments, name, totals;
    // The department list, payment-type name and department totals run in that order. The first
    // failure stops the rest, and no report is shown.
    if (kfn_run(ui, departments, departments.GetDepartments()) &&
        kfn_run(ui, name, name.GetPaymentType(static_cast<uint8_t>(i))) &&
        kfn_run(ui, totals, totals.GetDepartmentTotals(static_cast<uint8_t>(department), static_cast<uint8_t>(i)))) {
        char text[REPORT_TEXT_SIZE];
        report_dep_text(static_cast<unsigned>(department), i, departments, name, totals, text, sizeof text);
        show_report(ui, title, text);
    }
}

// ---- the printed payment report -------------------------------------------------------------------

namespace {

// The widths match reportLine's format: 25 name characters and 15 sum characters, each plus the
// terminator.
struct PaymentTotals {
    char name[26];
    char sums[4][16]; // income, return of income, expense, return of expense
};

// One line of the payment report: "%-25.25s%15.15s".
bool reportLine(vuUI *ui, const char *left, const char *right)
{
    char line[64];
    // Every line is 40 characters: the left text padded or cut to 25, and the right text
    // right-aligned or cut to 15.
    str_format(line, sizeof line, "%-25.25s%15.15s", left, right);
    TMCommand cmd;
    // Returns true only when the line command was built and its run returned 0.
    return cmd.PaymentReportLine(line) > 0 && kfn_exec(ui, &cmd, 5000) == 0;
}

} // namespace

void PrintPaymentReport(vuUI *ui)
{
    std::vector<PaymentTotals> types;
    // All 16 types are read up front, with no UI and a 3000 timeout, before the document is begun.
    // A failed name read leaves the name empty, a failed totals read drops the type, and a failed
    // sum field leaves that sum empty.
    for (unsigned i = 0; i < 16; ++i) {
        PaymentTotals t = {};
        TMCommand name;
        char text[256] = "";
        if (name.GetPaymentType(static_cast<uint8_t>(i)) > 0 && kfn_exec(nullptr, &name, 3000) == 0 &&
            name.FieldText1251(6, text, sizeof text) >= 0) {
            const char *from = strncmp(text, "В Т.Ч. ", 7) == 0 ? text + 7 : text;
            str_copy(t.name, from, sizeof t.name);
        }
        TMCommand totals;
        if (totals.GetPaymentTotals(static_cast<uint8_t>(i)) <= 0 || kfn_exec(nullptr, &totals, 3000) != 0)
            continue;
        for (uint32_t k = 0; k < 4; ++k)
            if (totals.FieldText(5 + k, t.sums[k], sizeof t.sums[k]) < 0)
                t.sums[k][0] = 0;
        types.push_back(t);
    }
    // If no type was read, nothing is begun or printed.
    if (types.empty())
        return;

    TMCommand begin;
    if (!kfn_run(ui, begin, begin.PaymentReportBegin()))
        return;
    static const char *const kSumNames[4] = {"ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД", "ВОЗВРАТ РАСХОДА"};
    // ok turns false at the first failed line, which stops all further lines, but the end command
    // is still tried.
    bool ok = reportLine(ui, "СМЕННЫЙ ОТЧЕТ ПО ПЛАТЕЖАМ", "");
    for (size_t i = 0; ok && i < types.size(); ++i) {
        const PaymentTotals &t = types[i];
        char all[DEC_RESULT_SIZE], a[DEC_RESULT_SIZE], b[DEC_RESULT_SIZE], net[DEC_RESULT_SIZE];
        // A type whose four totals add up to zero is left out. For totals of 100.00, 10.00, 30.00
        // and 5.00, the sum is 145.00 and the type's line shows 65.00.
        dec_add(dec_add(t.sums[0], t.sums[1], a), dec_add(t.sums[2], t.sums[3], b), all);
        if (dec_is_zero(all))
            continue;
        // income - return of income - expense + return of expense
        dec_add(dec_sub(dec_sub(t.sums[0], t.sums[1], a), t.sums[2], b), t.sums[3], net);
        ok = reportLine(ui, t.name, net);
        // Only non-zero totals get their own line, and a blank line then closes the type's block.
        for (int k = 0; ok && k < 4; ++k)
            if (!dec_is_zero(t.sums[k]))
                ok = reportLine(ui, kSumNames[k], t.sums[k]);
        if (ok)
            ok = reportLine(ui, " ", "");
    }
    TMCommand end;
    // A successful end waits for the print. If the end cannot be built or fails, the open document
    // is cancelled without UI.
    if (end.PaymentReportEnd() > 0 && kfn_exec(ui, &end, 5000) == 0) {
        print_wait_simple(ui, 0, 0);
        return;
    }
    TMCommand cancel;
    if (cancel.CancelDocument() > 0)
        kfn_exec(nullptr, &cancel, 2000);
}

// ---- the document browser -------------------------------------------------------------------------

namespace {

// The values equal the 1-based rows of the filter menu, so BrowseDocuments casts the choice
// directly.
enum Filter { FILTER_ALL = 1, FILTER_LAST_CLOSE = 2, FILTER_CLOSES = 3 };

// A listed document: its number, used for printing, and its menu text.
struct Listed {
    uint32_t number;
    std::string text;
};

int menuChoice(vuUI *ui, vuMenu *menu)
{
    // The first row is selected whenever the menu is reset.
    menu->SelectOnReset(0);
    return static_cast<int>(ListPage(ui, menu).choose());
}

// Reads one page backwards from number `from` (exclusive): up to `count`
// listed documents of the filter. `next` becomes where the following page
// starts (0: nothing older). 1 read, 0 cancelled, -1 a read failed.
int readPage(vuUI *ui, Filter filter, uint32_t from, size_t count, std::vector<Listed> &page, uint32_t &next)
{
    page.clear();
    WaitForm wait(ui, create_message_box(ui, "ПОДОЖДИТЕ", "ЧТЕНИЕ ДОКУМЕНТОВ", MB_CANCEL));
    // The wait box offers only cancel. wait.up() turns false once it is cancelled, which ends the
    // read with 0.
    wait.form()->SetOption(VU_FO_CANCEL | VU_FO_NO_CLOSE);
    wait.form()->ClearOption(VU_FO_OK);
    wait.reset();
    wait.show();
    int result = 1;
    uint32_t n = from;
    // Numbers go down from from - 1 and never below 1. For example, from 101 with count 20 reads
    // 100, 99 and so on until 20 documents are listed.
    while (n > 1 && page.size() < count) {
        if (!wait.up()) {
            result = 0;
            break;
        }
        --n;
        TMCommand cmd;
        if (cmd.GetDocument(n, 0) <= 0) {
            result = -1;
            break;
        }
        int r = kfn_exec(nullptr, &cmd, 10000);
        // An answer of 120 skips that number and reading goes on. Any other non-zero answer, or a
        // failed build, stops the read with -1.
        if (r == 120)
            continue;
        if (r != 0) {
            result = -1;
            break;
        }
        BrowseKind kind = browse_kind(cmd);
        // Documents with no browse kind are always skipped, and every filter other than all keeps
        // only shift closes.
        if (kind == BROWSE_NONE || (filter != FILTER_ALL && kind != BROWSE_SHIFT_CLOSE))
            continue;
        char text[128];
        browse_item_text(cmd, n, text, sizeof text);
        page.push_back({n, text});
    }
    // Still up unless the user has cancelled it.
    if (wait.up())
        wait.end();
    // next is the last number read, so the following page starts just below it. It is 0 after a
    // cancel or failure, once number 1 is reached, and always for the last-close filter, which
    // lists a single document.
    next = result == 1 && n > 1 && filter != FILTER_LAST_CLOSE ? n : 0;
    return result;
}

} // namespace

void BrowseDocuments(vuUI *ui)
{
    vuMenu *filterMenu = list_menu_new("ФИЛЬТР ДОКУМЕНТОВ");
    for (const char *row : {"ВСЕ", "ПОСЛЕДНЕЕ ЗАКР.СМЕНЫ", "ЗАКРЫТИЕ СМЕНЫ"})
        list_menu_add(filterMenu, row);
    int chosen = menuChoice(ui, filterMenu);
    if (chosen < FILTER_ALL || chosen > FILTER_CLOSES)
        return;
    Filter filter = static_cast<Filter>(chosen);
    // Page sizes are 20 for all documents, 3 for shift closes and 1 for the last close.
    size_t perPage = filter == FILTER_ALL ? 20 : filter == FILTER_CLOSES ? 3 : 1;

    TMCommand status;
    if (status.GetFNStatus() <= 0 || kfn_exec(ui, &status, 5000) != 0)
        return;
    // Pages start just above their newest document; the first above the last.
    std::vector<uint32_t> starts(1, status.FieldDword(12) + 1);
    std::vector<Listed> page;
    uint32_t older = 0;
    // reread is set only when starts changes, so after a document is chosen the same page returns
    // without being read again.
    bool reread = true;
    for (;;) {
        if (reread) {
            int r = readPage(ui, filter, starts.back(), perPage, page, older);
            // A failed read shows the failure box and a cancelled read just leaves; both end the
            // browser.
            if (r < 0)
                build_failed_box(ui);
            if (r <= 0)
                return;
            reread = false;
        }
        vuMenu *menu = list_menu_new("ВЫБОР ДОКУМЕНТА");
        menu->SetMaxLines(2);
        // Menu items are 1-based: back takes item 1 when a previous page exists, the documents
        // follow from first, and forward comes after them. On a second page of 20 documents, back
        // is 1, the documents are 2 to 21 and forward is 22. back and forward stay 0 when absent,
        // and item 0 or less has already left.
        int back = 0, forward = 0, first = 1;
        if (starts.size() > 1) {
            list_menu_add(menu, "НАЗАД");
            back = 1;
            first = 2;
        }
        for (const Listed &d : page)
            list_menu_add(menu, d.text.c_str());
        if (older) {
            list_menu_add(menu, "ДАЛЕЕ");
            forward = first + static_cast<int>(page.size());
        }
        int item = menuChoice(ui, menu);
        if (item <= 0)
            return;
        if (item == back) {
            starts.pop_back();
            reread = true;
        } else if (item == forward) {
            starts.push_back(older);
            reread = true;
        } else if (item >= first && item < first + static_cast<int>(page.size())) {
            TMCommand print;
            // The chosen document is requested with mode 2 and a 180000 timeout. Its result is
            // ignored and the same page is offered again.
            kfn_run(ui, print, print.GetDocument(page[static_cast<size_t>(item - first)].number, 2), 180000);
        }
    }
}
