#include "drive_outcome.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServiceCommand.h"
#include "ServiceQueue.h"
#include "ServiceResult.h"
#include "TMCodes.h"
#include "TMCommand.h"
#include "dec_money.h"
#include "kfn_run.h"
#include "kfn_state.h"
#include "message_box.h"
#include "osal.h"
#include "status_line.h"
#include "str_helpers.h"
#include "wait_form.h"
#include "vuForm.h"
#include "vuUI.h"

namespace {

const uint32_t kQuietMs = 5000;       // asked without a box to end it this long
const uint32_t kResendMs = 3000;      // a question unanswered this long goes again...
const uint32_t kResendMaxMs = 24000;  // ...each time after twice as long, up to this
const uint32_t kRefusedMs = 1000;     // a broken or refused answer: asked again after this
const uint32_t kPollMs = 100;
const uint32_t kUnattendedMs = 20000; // without the UI thread nobody can end the wait

PendingCommand pending;
bool pendingLoaded = false;
bool pendingEarlier = false; // left by an earlier run of the program
OutcomeReadings told;
bool toldByDrive = false;

PendingCommand &current()
{
    if (!pendingLoaded) {
        pending = pending_load();
        pendingLoaded = true;
        pendingEarlier = pending.code != 0;
    }
    return pending;
}

void keep(const PendingCommand &p)
{
    pending = p;
    pendingLoaded = true;
    pendingEarlier = false;
    pending_store(p); // a failure is logged; the command stays pending in memory
}

void clearPending()
{
    pending = PendingCommand();
    pendingLoaded = true;
    pending_remove();
}

bool isCash(int code) { return code == TM_CASH_IN || code == TM_CASH_OUT; }

const char *operationName(int code)
{
    switch (code) {
    case TM_CLOSE_DOCUMENT:
        return "ЗАКРЫТИЕ ЧЕКА";
    case TM_OPEN_SHIFT:
        return "ОТКРЫТИЕ СМЕНЫ";
    case TM_CLOSE_SHIFT:
        return "ЗАКРЫТИЕ СМЕНЫ";
    case TM_CASH_IN:
        return "ПОДКРЕПЛЕНИЕ";
    case TM_CASH_OUT:
        return "ИНКАССАЦИЯ";
    case TM_REGISTER:
        return "РЕГИСТРАЦИЯ";
    default:
        return "ЗАКРЫТИЕ АРХИВА ФН";
    }
}

// Before these a pending command is settled too: a new receipt is not the
// pending close's receipt, nor is an annulled one, and a report on the
// shift is a document of its own.
bool settlesFirst(int code)
{
    return outcome_judged(code) || code == TM_OPEN_DOCUMENT || code == TM_CANCEL_DOCUMENT ||
           code == TM_SHIFT_REPORT;
}

// Whether the request carries its date and time in fields 1 and 2.
bool datedRequest(int code) { return code != TM_CLOSE_DOCUMENT; }

// What makes two requests of one code the same operation: all their fields
// but the date and time they were sent at.
std::string operationKey(TMCommand &cmd)
{
    std::string key;
    const uint32_t n = cmd.FieldCount();
    for (uint32_t k = datedRequest(cmd.CommandCode()) ? 3 : 1; k < n; ++k) {
        const uint32_t length = cmd.FieldLength(k);
        std::string field(length + 1, '\0');
        if (cmd.FieldText(k, &field[0], length + 1) >= 0)
            key.append(field.c_str(), length);
        key += '\x1C';
    }
    return key;
}

std::string cashAmount(TMCommand &cmd)
{
    if (!isCash(cmd.CommandCode()))
        return std::string();
    char amount[24] = "";
    cmd.FieldText(3, amount, sizeof amount);
    return amount;
}

// ---- asking ----------------------------------------------------------------

// One question, sent again while it is not answered: every copy sent counts,
// so a drive that answers each later than the next goes is still heard. The
// copies go ever more rarely, so that a drive that answers slowly is not
// buried under them.
class Question {
public:
    explicit Question(std::function<int(TMCommand &)> build) : build_(std::move(build)) {}

    // Asks while keepOn holds: true with the reply held by q. A broken or
    // refused answer is asked again after a pause.
    bool Ask(TMCommand &q, const std::function<bool()> &keepOn)
    {
        std::vector<uint8_t> reply(SERVICE_DATA_MAX);
        KfnLock lock;
        while (keepOn()) {
            if (due_ && !Send())
                return false;
            uint8_t kind = 0;
            const int r = ServiceReceive(&kind, reply.data(), static_cast<int>(reply.size()), 0);
            if (r < 0) {
                Tick();
                continue;
            }
            if (kind != SERVICE_KIND_FRAME || r <= 1)
                continue;
            const uint32_t n = static_cast<uint32_t>(r);
            int answers = 0;
            for (const std::unique_ptr<TMCommand> &sent : sent_)
                if ((answers = sent->Answers(reply.data(), n)) != 0)
                    break;
            if (answers == 0)
                continue; // late, to another question
            if (answers > 0 && q.Accept(reply.data(), n) >= 0 && q.ErrorCode() == 0)
                return true;
            Again(); // broken or refused
        }
        return false;
    }

    // An answer of no use: the next copy goes after a short pause, and the
    // copies go at their first pace again.
    void Again()
    {
        nextAt_ = OsGetTickCount() + kRefusedMs;
        interval_ = kResendMs;
    }

private:
    bool Send()
    {
        std::unique_ptr<TMCommand> c(new TMCommand);
        if (build_(*c) <= 0)
            return false;
        // A copy that cannot go counts as one unanswered: the next goes
        // after the same pause.
        if (ServiceSendFrame(c->FrameData(), static_cast<int>(c->FrameSize())) == 0)
            sent_.push_back(std::move(c));
        due_ = false;
        nextAt_ = OsGetTickCount() + interval_;
        interval_ = interval_ * 2 > kResendMaxMs ? kResendMaxMs : interval_ * 2;
        return true;
    }

    void Tick()
    {
        OsSleep(kPollMs);
        if (static_cast<int32_t>(OsGetTickCount() - nextAt_) >= 0)
            due_ = true;
    }

    std::function<int(TMCommand &)> build_;
    std::vector<std::unique_ptr<TMCommand>> sent_;
    bool due_ = true;
    uint32_t nextAt_ = 0;
    uint32_t interval_ = kResendMs;
};

// The counters asked while keepOn holds. A reply without a field the
// judgement uses is no reading: the drive is asked again.
bool readCountersWith(int code, DriveCounters &out, Question &status, Question &totals,
                      const std::function<bool()> &keepOn)
{
    out = DriveCounters();
    while (keepOn()) {
        TMCommand s, t;
        if (!status.Ask(s, keepOn))
            return false;
        if (isCash(code) && !totals.Ask(t, keepOn))
            return false;
        if (outcome_counters(s, isCash(code) ? &t : nullptr, out))
            return true;
        status.Again();
        totals.Again();
    }
    return false;
}

// The reading before a command: asked once, a failure told when ui is
// given.
bool readBefore(vuUI *ui, int code, DriveCounters &out)
{
    out = DriveCounters();
    TMCommand status, totals;
    const auto ask = [ui](TMCommand &q, int built) {
        const int r = built > 0 ? kfn_exchange_locked(q, static_cast<int>(kQuietMs)) : SERVICE_BAD_ARGS;
        if (r == 0 && q.ErrorCode() == 0)
            return true;
        if (r != 0)
            report_kfn_io_error(ui, q.CommandCode() < 0 ? TM_GET_FN_STATUS : q.CommandCode(), r);
        else
            report_command_error(ui, &q);
        return false;
    };
    if (!ask(status, status.GetFNStatus()))
        return false;
    if (isCash(code) && !ask(totals, totals.GetMoneyTotals(0)))
        return false;
    if (outcome_counters(status, isCash(code) ? &totals : nullptr, out))
        return true;
    report_kfn_io_error(ui, isCash(code) ? TM_GET_MONEY_TOTALS : TM_GET_FN_STATUS, SERVICE_BAD_ANSWER);
    return false;
}

void waitText(char *text, uint32_t size)
{
    if (hide_command_code())
        str_copy(text, "ПОДОЖДИТЕ", size);
    else
        str_format(text, size, "ВЫПОЛНЯЕТСЯ\n%02X КОМАНДА", static_cast<unsigned>(TM_GET_FN_STATUS));
}

// Reads the counters after a command: a while quietly, then, while the
// drive does not answer, in a wait the cashier may end (a null ui: the
// quiet while only). An answer to any question asked counts, the quiet
// ones' too. The statuses read are stored and the status line follows them.
bool readAfter(vuUI *ui, int code, DriveCounters &now)
{
    char text[64];
    waitText(text, sizeof text);
    if (ui)
        message_box(ui, "ПОДОЖДИТЕ", text, MB_NOWAIT);
    Question status([](TMCommand &c) { return c.GetFNStatus(); });
    Question totals([](TMCommand &c) { return c.GetMoneyTotals(0); });
    const uint32_t start = OsGetTickCount();
    const std::function<bool()> quiet = [&]() { return OsGetTickCount() - start < kQuietMs; };
    bool read = readCountersWith(code, now, status, totals, quiet);
    if (!read && ui) {
        vuForm *form = create_message_box(ui, "ПОДОЖДИТЕ", text, MB_CANCEL);
        form->SetOption(VU_FO_CANCEL | VU_FO_NO_CLOSE);
        form->ClearOption(VU_FO_OK);
        WaitForm wait(ui, form);
        wait.reset();
        wait.show();
        const bool unattended = (vuUI::GetOption() & VU_UI_CALLER_THREAD) != 0;
        const std::function<bool()> keepOn = [&]() {
            return wait.up() && (!unattended || OsGetTickCount() - start < kUnattendedMs);
        };
        read = readCountersWith(code, now, status, totals, keepOn);
        wait.end();
    }
    if (!read)
        return false;
    kfn_set_state(now.fatal, now.current);
    if (ui)
        update_shift_status(ui);
    return true;
}

// ---- telling ---------------------------------------------------------------

void tellUnknown(vuUI *ui, int code)
{
    if (!ui)
        return;
    char text[256];
    str_format(text, sizeof text,
               "КОМАНДА %02X (%s):\nРЕЗУЛЬТАТ НЕИЗВЕСТЕН,\nФН НЕ ОТВЕЧАЕТ\n\nФН БУДЕТ ОПРОШЕН\nПРИ СЛЕДУЮЩЕЙ ПОПЫТКЕ",
               static_cast<unsigned>(code), operationName(code));
    message_box(ui, "ВНИМАНИЕ", text, MB_OK | MB_ALERT);
}

// The outcome will not be known: the drive did not answer before others may
// change it, or its counters moved by more than the command. How to check
// by hand: a document shows in the drive's last document, cash in the
// shift's totals.
void tellUndecided(vuUI *ui, int code, const char *why)
{
    if (!ui)
        return;
    char text[256];
    str_format(text, sizeof text, "КОМАНДА %02X (%s):\nРЕЗУЛЬТАТ НЕИЗВЕСТЕН,\n%s\n\nПРОВЕРЬТЕ %s",
               static_cast<unsigned>(code), operationName(code), why,
               isCash(code) ? "ИТОГИ СМЕНЫ\nВ ОТЧЕТАХ" : "ПОСЛЕДНИЙ\nДОКУМЕНТ ФН");
    message_box(ui, "ВНИМАНИЕ", text, MB_OK | MB_ALERT);
}

const char kCountersMoved[] = "СЧЕТЧИКИ ФН ИЗМЕНИЛИСЬ";

void tellSettled(vuUI *ui, int code, DriveOutcome o)
{
    if (!ui)
        return;
    char text[256];
    str_format(text, sizeof text, "КОМАНДА %02X (%s)\nС НЕИЗВЕСТНЫМ РЕЗУЛЬТАТОМ:\n%s", static_cast<unsigned>(code),
               operationName(code), o == OUTCOME_DONE ? "ФН ЕЕ ВЫПОЛНИЛ" : "ФН ЕЕ НЕ ВЫПОЛНИЛ");
    message_box(ui, "ВНИМАНИЕ", text, MB_OK | MB_ALERT);
}

// The pending command asked about: done, not done and undecidable clear
// it (the last told here).
DriveOutcome settle(vuUI *ui, DriveCounters &now, SettleTell tell)
{
    const PendingCommand p = current();
    if (!readAfter(ui, p.code, now)) {
        if (tell != SETTLE_OTHERS) {
            tellUnknown(ui, p.code);
            return OUTCOME_UNKNOWN;
        }
        tellUndecided(ui, p.code, "ФН НЕ ОТВЕЧАЕТ");
        clearPending();
        return OUTCOME_UNDECIDABLE;
    }
    const DriveOutcome o = outcome_judge(p.code, p.amount.c_str(), p.before, now);
    clearPending();
    if (o == OUTCOME_UNDECIDABLE)
        tellUndecided(ui, p.code, kCountersMoved);
    else if (tell != SETTLE_QUIET)
        tellSettled(ui, p.code, o);
    return o;
}

void tellByDrive(const DriveCounters &before, const DriveCounters &now)
{
    told.before = before;
    told.now = now;
    toldByDrive = true;
}

} // namespace

bool outcome_judged(int code)
{
    switch (code) {
    case TM_CLOSE_DOCUMENT:
    case TM_OPEN_SHIFT:
    case TM_CLOSE_SHIFT:
    case TM_CASH_IN:
    case TM_CASH_OUT:
    case TM_REGISTER:
    case TM_CLOSE_FN:
        return true;
    default:
        return false;
    }
}

DriveOutcome outcome_judge(int code, const char *amount, const DriveCounters &before, const DriveCounters &now)
{
    if (!before.read || !now.read)
        return OUTCOME_UNKNOWN;
    if (now.lastDocument < before.lastDocument)
        return OUTCOME_UNDECIDABLE; // another drive
    const uint32_t made = now.lastDocument - before.lastDocument;
    const bool sameShift = now.shiftNumber == before.shiftNumber && now.shiftOpen == before.shiftOpen;
    switch (code) {
    case TM_CLOSE_DOCUMENT:
        if (made == 0)
            return OUTCOME_NOT_DONE; // still open, or annulled
        return made == 1 && now.document == 0 ? OUTCOME_DONE : OUTCOME_UNDECIDABLE;
    case TM_OPEN_SHIFT:
        if (made == 0 && sameShift)
            return OUTCOME_NOT_DONE;
        return made == 1 && !before.shiftOpen && now.shiftOpen && now.shiftNumber == before.shiftNumber + 1
                   ? OUTCOME_DONE
                   : OUTCOME_UNDECIDABLE;
    case TM_CLOSE_SHIFT:
        if (made == 0 && sameShift)
            return OUTCOME_NOT_DONE;
        return made == 1 && before.shiftOpen && !now.shiftOpen && now.shiftNumber == before.shiftNumber
                   ? OUTCOME_DONE
                   : OUTCOME_UNDECIDABLE;
    case TM_CASH_IN:
    case TM_CASH_OUT: {
        const char *was = code == TM_CASH_IN ? before.deposits : before.withdrawals;
        const char *is = code == TM_CASH_IN ? now.deposits : now.withdrawals;
        if (!sameShift)
            return OUTCOME_UNDECIDABLE;
        char grown[64];
        dec_sub(is, was, grown);
        if (dec_is_zero(grown))
            return OUTCOME_NOT_DONE;
        return amount && *amount && dec_compare(grown, amount) == 0 ? OUTCOME_DONE : OUTCOME_UNDECIDABLE;
    }
    default:
        if (made == 0)
            return OUTCOME_NOT_DONE;
        return made == 1 ? OUTCOME_DONE : OUTCOME_UNDECIDABLE;
    }
}

bool outcome_counters(TMCommand &status, TMCommand *totals, DriveCounters &out)
{
    out = DriveCounters();
    // Field 16 (the shift number) is the last one read; each is checked for
    // its length, as a missing field reads as 0.
    if (status.FieldCount() <= 16 || status.FieldLength(6) != 2 || status.FieldLength(8) != 2 ||
        status.FieldLength(12) != 8 || (status.FieldLength(16) != 4 && status.FieldLength(16) != 2))
        return false;
    DriveCounters c;
    c.fatal = static_cast<uint8_t>(status.FatalStatus());
    c.current = static_cast<uint16_t>(status.CurrentStatus());
    c.document = status.FieldByte(6);
    c.shiftOpen = status.FieldByte(8) != 0;
    c.lastDocument = status.FieldDword(12);
    c.shiftNumber = status.FieldWord(16);
    if (totals) {
        if (totals->FieldCount() <= 31)
            return false;
        char *texts[3] = {c.deposits, c.withdrawals, c.drawer};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t length = totals->FieldLength(29 + k);
            if (length == 0 || length >= sizeof c.deposits || totals->FieldText(29 + k, texts[k], sizeof c.deposits) < 0)
                return false;
            if (!str_is_number(texts[k]))
                return false;
        }
    }
    c.read = true;
    out = c;
    return true;
}

RunResult outcome_run(vuUI *ui, TMCommand &cmd, const JudgedExchange &x)
{
    const int code = cmd.CommandCode();
    const bool judged = outcome_judged(code);
    toldByDrive = false;
    DriveCounters before;
    if (settlesFirst(code) && current().code) {
        const PendingCommand earlier = current();
        DriveCounters now;
        const DriveOutcome o = settle(ui, now, SETTLE_QUIET);
        if (o == OUTCOME_UNKNOWN)
            return {RUN_BLOCKED, SERVICE_NO_ANSWER};
        const bool same = earlier.code == code && earlier.key == operationKey(cmd);
        if (same && o == OUTCOME_UNDECIDABLE)
            return {RUN_BLOCKED, SERVICE_NO_ANSWER}; // the cashier checks first
        if (same && o == OUTCOME_DONE) {
            tellByDrive(earlier.before, now);
            return {RUN_DONE, 0};
        }
        // A close whose receipt the drive no longer holds has nothing to
        // close: the caller tells of the receipt.
        if (same && code == TM_CLOSE_DOCUMENT && now.document == 0)
            return {RUN_BLOCKED, SERVICE_NO_ANSWER};
        if (!same && o != OUTCOME_UNDECIDABLE)
            tellSettled(ui, earlier.code, o);
        // The reading that settled it serves as this command's reading
        // before when it holds what this one is judged by.
        if (now.read && (!isCash(code) || isCash(earlier.code)))
            before = now;
    }
    // Without a reading before, a lost reply could not be judged: the
    // command does not go.
    if (judged && !before.read && !readBefore(ui, code, before))
        return {RUN_BLOCKED, SERVICE_NO_ANSWER};
    const ExchangeResult r = x.send();
    if (r.end == EXCHANGE_REPLIED)
        return {RUN_REPLIED, r.result};
    if (r.end == EXCHANGE_FAILED)
        return {RUN_FAILED, r.result};
    if (!judged) {
        x.failed(r.result);
        return {RUN_FAILED, r.result};
    }
    DriveCounters now;
    if (!readAfter(ui, code, now)) {
        PendingCommand p;
        p.code = code;
        p.key = operationKey(cmd);
        p.amount = cashAmount(cmd);
        p.before = before;
        keep(p);
        tellUnknown(ui, code);
        return {RUN_FAILED, r.result};
    }
    switch (outcome_judge(code, cashAmount(cmd).c_str(), before, now)) {
    case OUTCOME_DONE:
        tellByDrive(before, now);
        return {RUN_DONE, 0};
    case OUTCOME_NOT_DONE:
        x.failed(r.result);
        break;
    default:
        tellUndecided(ui, code, kCountersMoved);
        break;
    }
    return {RUN_FAILED, r.result};
}

int outcome_pending() { return current().code; }

DriveOutcome outcome_settle(vuUI *ui, SettleTell tell)
{
    if (!current().code)
        return OUTCOME_NOT_DONE;
    DriveCounters now;
    return settle(ui, now, tell);
}

DriveOutcome outcome_settle_earlier(vuUI *ui)
{
    if (!current().code || !pendingEarlier)
        return OUTCOME_NOT_DONE;
    return outcome_settle(ui, SETTLE_TELL);
}

void outcome_forget()
{
    clearPending();
    toldByDrive = false;
}

const OutcomeReadings *outcome_told_by_drive() { return toldByDrive ? &told : nullptr; }
