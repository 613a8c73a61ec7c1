#include "drive_outcome.h"

#include <assert.h>
#include <pthread.h>
#include <stdio.h>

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
#include "safe_file.h"
#include "terminal_helpers.h"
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

// The record on disk, as this run knows it. It is the UI thread's
// (ownedHere): only the commands that settle first (settlesFirst), the
// settles and the end of a telling reach it. A command that neither is
// judged nor settles first touches nothing here, so the workers' exchanges
// on their own threads may run beside.
struct Record {
    bool loaded = false;
    PendingFile file = PENDING_NONE; // NONE, or a record pending or damaged
    PendingCommand command;          // when WHOLE
    bool earlier = false;            // left by an earlier run of the program
    bool told = false;               // its outcome known, the caller telling it (known)
};
Record record;

// What this run knows of the file now: one just written, or none.
void setRecord(PendingFile file = PENDING_NONE, const PendingCommand &command = PendingCommand())
{
    record = Record();
    record.loaded = true;
    record.file = file;
    record.command = command;
}

Record &current()
{
    if (!record.loaded) {
        record.file = pending_load(record.command);
        // Written only with its reading before; without one it could never
        // be judged, and would hold every command back for good.
        if (record.file == PENDING_WHOLE && !record.command.before.read) {
            record.file = PENDING_DAMAGED;
            record.command = PendingCommand();
        }
        record.loaded = true;
        record.earlier = record.file != PENDING_NONE;
    }
    return record;
}

// The record belongs to the thread of the screens (the toolkit's host
// thread; without a toolkit, the first thread that touched it): from any
// other it would race with the screens' commands. Such a call is refused,
// logged, and stops a debug build at once.
pthread_t owner;
bool ownerPinned = false;

bool ownedHere()
{
    const pthread_t self = pthread_self();
    if (vuUI::handle) {
        owner = vuUI::hostId;
        ownerPinned = true;
    } else if (!ownerPinned) {
        owner = self;
        ownerPinned = true;
    }
    if (pthread_equal(owner, self))
        return true;
    fprintf(stderr, "drive outcome: the command's record touched from a thread not the screens'\n");
    log_format("drive outcome: the command's record touched from a thread not the screens'");
    assert(!"the command's record belongs to the screens' thread");
    return false;
}

// Something waits to be asked of the drive and told: a pending command, or
// a damaged record.
bool untold()
{
    const Record &r = current();
    return r.file != PENDING_NONE && !r.told;
}

// The record goes, from the disk first. A record that cannot be removed is
// logged; should it outlive a restart, the drive is asked about it again
// and says the same or, its counters moved since, that the cashier must
// check.
void forgetRecord()
{
    pending_remove();
    setRecord();
}

// Who tells the cashier an outcome now known.
enum Teller {
    TOLD_NOW,       // a box closed just now
    TOLD_BY_CALLER, // the caller: its own box, any print question before it, or the screen
                    // that shows the result
};

// The one place that decides a record's fate once its outcome is known. It
// stays on disk until the cashier has read the outcome, so that a program
// cut off while the outcome is on the screen tells it again at its next
// start: told in a box now closed, it goes now; told by the caller, it goes
// once that telling is over (endTelling). Without a screen nobody was told:
// it stays pending for the next exchange with a screen.
void known(vuUI *ui, Teller teller)
{
    if (!ui)
        return;
    if (teller == TOLD_NOW)
        forgetRecord();
    else
        record.told = true;
}

// The telling of a known outcome is over: the screen that ran the command
// returned, or the cashier went on to another command.
void endTelling()
{
    if (record.loaded && record.told)
        forgetRecord();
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

// The lost reply of a command the drive did not do: why the reply was of
// no use, and that the cashier may make it again.
void tellNotDone(vuUI *ui, int code, int result)
{
    if (!ui)
        return;
    // Any other end of no use is a wait the cashier ended.
    const char *why = result == SERVICE_NO_ANSWER || result == SERVICE_BAD_ANSWER ? ServiceResultText(result)
                                                                                  : "ОЖИДАНИЕ ОТВЕТА ПРЕРВАНО";
    char text[256];
    str_format(text, sizeof text, "КОМАНДА %02X (%s):\n%s\n\nФН ЕЕ НЕ ВЫПОЛНИЛ", static_cast<unsigned>(code),
               operationName(code), why);
    message_box(ui, "ОШИБКА", text, MB_OK | MB_ALERT);
}

// The record could not be written ahead: the command did not go.
void tellNotSent(vuUI *ui, int code, int error)
{
    if (!ui)
        return;
    char text[256];
    str_format(text, sizeof text, "КОМАНДА %02X (%s)\nНЕ ОТПРАВЛЕНА В ФН:\n%s\npending_command",
               static_cast<unsigned>(code), operationName(code), file_error_text(error));
    message_box(ui, "ОШИБКА", text, MB_OK | MB_ALERT);
}

// An earlier command's record does not read whole: what it was and what
// became of it are not known; both ways to check are given.
void tellDamaged(vuUI *ui)
{
    if (!ui)
        return;
    message_box(ui, "ВНИМАНИЕ",
                "РЕЗУЛЬТАТ ПРЕДЫДУЩЕЙ\nКОМАНДЫ НЕИЗВЕСТЕН:\nЕЕ ЗАПИСЬ ПОВРЕЖДЕНА\n\nПРОВЕРЬТЕ ПОСЛЕДНИЙ\n"
                "ДОКУМЕНТ ФН И ИТОГИ\nСМЕНЫ В ОТЧЕТАХ",
                MB_OK | MB_ALERT);
}

// A damaged record told, then set aside. One that cannot be set aside stays
// where it is, and the cashier is told: the next judged command's record
// would be written over it, so none goes until it is moved (each try tells
// it and tries again).
void tellAndSetAside(vuUI *ui)
{
    tellDamaged(ui);
    int error = 0;
    if (pending_set_aside(&error)) {
        setRecord();
        return;
    }
    char text[256];
    str_format(text, sizeof text,
               "ЗАПИСЬ НЕ ПЕРЕНЕСЕНА:\n%s\npending_command\n\nКОМАНДЫ, МЕНЯЮЩИЕ\nДАННЫЕ ФН, НЕ БУДУТ\n"
               "ОТПРАВЛЕНЫ",
               file_error_text(error));
    message_box(ui, "ОШИБКА", text, MB_OK | MB_ALERT);
    // Read again at the next try: it may have moved, its folder unflushed.
    record = Record();
}

// The pending command asked about; nothing told, nothing removed.
DriveOutcome ask(vuUI *ui, DriveCounters &now)
{
    const PendingCommand &p = current().command;
    if (!readAfter(ui, p.code, now))
        return OUTCOME_UNKNOWN;
    return outcome_judge(p.code, p.amount.c_str(), p.before, now);
}

// The pending command asked about (ui given) and what became of it told
// (known): done and not done in a box, or quietly for the caller to tell;
// undecidable in a box. Unknown is told and it stays pending, or, before
// others may change the drive, the cashier is told how to check and it is
// forgotten.
DriveOutcome settle(vuUI *ui, SettleTell tell)
{
    const int code = current().command.code;
    DriveCounters now;
    const DriveOutcome o = ask(ui, now);
    switch (o) {
    case OUTCOME_UNKNOWN:
        if (tell != SETTLE_OTHERS) {
            tellUnknown(ui, code);
            return o;
        }
        tellUndecided(ui, code, "ФН НЕ ОТВЕЧАЕТ");
        break;
    case OUTCOME_UNDECIDABLE:
        tellUndecided(ui, code, kCountersMoved);
        break;
    default:
        if (tell == SETTLE_QUIET) {
            known(ui, TOLD_BY_CALLER);
            return o;
        }
        tellSettled(ui, code, o);
        break;
    }
    known(ui, TOLD_NOW);
    return o;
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

namespace {

// Commands that make a document of their own: sent while a command is
// pending, they would move the counters its outcome is judged by.
bool makesDocument(int code) { return outcome_judged(code) || code == TM_SHIFT_REPORT; }

// Before a command that settles first: what an earlier command left is
// asked about and told. False, with stop the run's result, when the
// command must not go; else before may hold the reading that settled it.
bool settleFirst(vuUI *ui, const PendingCommand &next, DriveCounters &before, RunResult &stop)
{
    const int code = next.code;
    if (ui)
        endTelling(); // the cashier went on
    if (!untold())
        return true;
    if (!ui) {
        // Nobody to tell: the record waits for the next exchange with a
        // screen. A command that would move its counters is held.
        if (!makesDocument(code))
            return true;
        stop = {RUN_BLOCKED, SERVICE_NO_ANSWER};
        return false;
    }
    stop = {RUN_BLOCKED, SERVICE_NO_ANSWER};
    if (current().file == PENDING_DAMAGED) {
        tellAndSetAside(ui); // the cashier checks first; the next try goes
        return false;
    }
    const PendingCommand earlier = current().command;
    DriveCounters now;
    const DriveOutcome o = ask(ui, now);
    if (o == OUTCOME_UNKNOWN) {
        tellUnknown(ui, earlier.code);
        return false;
    }
    const bool same = earlier.code == code && earlier.key == next.key;
    if (o == OUTCOME_UNDECIDABLE) {
        tellUndecided(ui, earlier.code, kCountersMoved);
        known(ui, TOLD_NOW);
        if (same) {
            // This operation's own outcome: the cashier checks by hand.
            stop = {RUN_UNDECIDED, KFN_UNDECIDED};
            return false;
        }
    } else if (same) {
        // The caller tells what became of its own operation, as it would
        // tell its reply; not done, the record written for it next takes
        // this one's place.
        known(ui, TOLD_BY_CALLER);
        if (o == OUTCOME_DONE) {
            stop = {RUN_DONE, 0, {true, earlier.before, now}};
            return false;
        }
        // A close whose receipt the drive no longer holds has nothing to
        // close: the caller tells of the receipt.
        if (code == TM_CLOSE_DOCUMENT && now.document == 0)
            return false;
    } else {
        tellSettled(ui, earlier.code, o);
        known(ui, TOLD_NOW);
    }
    // The reading that settled it serves as this command's reading before
    // when it holds what this one is judged by.
    if (now.read && (!isCash(code) || isCash(earlier.code)))
        before = now;
    return true;
}

// Sends a command that neither is judged nor settles first: nothing here
// is touched, so any thread may.
RunResult runPlain(const JudgedExchange &x)
{
    const ExchangeResult r = x.send();
    if (r.end == EXCHANGE_REPLIED)
        return {RUN_REPLIED, r.result};
    if (r.end == EXCHANGE_NO_USE)
        x.failed(r.result);
    return {RUN_FAILED, r.result};
}

} // namespace

RunResult outcome_run(vuUI *ui, TMCommand &cmd, const JudgedExchange &x)
{
    const int code = cmd.CommandCode();
    if (!settlesFirst(code))
        return runPlain(x);
    if (!ownedHere())
        return {RUN_BLOCKED, SERVICE_BAD_ARGS};
    PendingCommand p;
    p.code = code;
    p.key = operationKey(cmd);
    p.amount = cashAmount(cmd);
    RunResult stop;
    if (!settleFirst(ui, p, p.before, stop))
        return stop;
    if (!outcome_judged(code))
        return runPlain(x);
    // Without a reading before, a lost reply could not be judged: the
    // command does not go.
    if (!p.before.read && !readBefore(ui, code, p.before))
        return {RUN_BLOCKED, SERVICE_NO_ANSWER};
    // Written ahead: from here on a restart at any moment finds the record
    // and asks the drive. No record, no command.
    int error = 0;
    if (!pending_store(p, &error)) {
        tellNotSent(ui, code, error);
        return {RUN_BLOCKED, SERVICE_SEND_FAILED};
    }
    setRecord(PENDING_WHOLE, p);
    const ExchangeResult r = x.send();
    if (r.end == EXCHANGE_REPLIED) {
        known(ui, TOLD_BY_CALLER);
        return {RUN_REPLIED, r.result};
    }
    if (r.end == EXCHANGE_FAILED) {
        // Before the drive had it, told in the exchange's box, closed.
        known(ui, TOLD_NOW);
        return {RUN_FAILED, r.result};
    }
    DriveCounters now;
    if (!readAfter(ui, code, now)) {
        tellUnknown(ui, code); // its record stays
        return {RUN_FAILED, r.result};
    }
    switch (outcome_judge(code, p.amount.c_str(), p.before, now)) {
    case OUTCOME_DONE:
        known(ui, TOLD_BY_CALLER);
        return {RUN_DONE, 0, {true, p.before, now}};
    case OUTCOME_NOT_DONE:
        tellNotDone(ui, code, r.result);
        known(ui, TOLD_NOW);
        return {RUN_FAILED, r.result};
    default:
        tellUndecided(ui, code, kCountersMoved);
        known(ui, TOLD_NOW);
        return {RUN_UNDECIDED, KFN_UNDECIDED};
    }
}

int outcome_pending()
{
    if (!ownedHere() || !untold())
        return 0;
    return record.file == PENDING_WHOLE ? record.command.code : -1;
}

DriveOutcome outcome_settle(vuUI *ui, SettleTell tell)
{
    if (!ownedHere())
        return OUTCOME_UNKNOWN;
    if (ui)
        endTelling();
    if (!untold())
        return OUTCOME_NOT_DONE;
    if (!ui)
        return OUTCOME_UNKNOWN; // nobody to tell: left for an exchange with a screen
    if (current().file == PENDING_DAMAGED) {
        tellAndSetAside(ui);
        return OUTCOME_UNDECIDABLE;
    }
    return settle(ui, tell);
}

DriveOutcome outcome_settle_earlier(vuUI *ui)
{
    if (!ownedHere() || !untold() || !current().earlier)
        return OUTCOME_NOT_DONE;
    return outcome_settle(ui, SETTLE_TELL);
}

void outcome_told()
{
    if (ownedHere())
        endTelling();
}

void outcome_forget()
{
    // Whoever forgets it for a new drive or a test holds it from now on.
    if (!vuUI::handle)
        ownerPinned = false;
    if (!ownedHere())
        return;
    pending_remove();
    record = Record(); // whatever is written there next is read as at a start
}
