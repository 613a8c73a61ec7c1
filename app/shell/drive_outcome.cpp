#include "drive_outcome.h"

#include <functional>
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

const int kAskMs = 5000;             // the quiet question's wait
const uint32_t kResendMs = 3000;     // a question unanswered this long goes again
const uint32_t kPollMs = 100;
const uint32_t kUnattendedMs = 20000; // without the UI thread nobody can end the wait

// The command whose outcome is not known, with what tells its operation
// apart (the amount of a deposit or withdrawal) and the reading before it.
struct Pending {
    int code = 0;
    std::string key;
    DriveCounters before;
};

Pending pending;
OutcomeReadings told;
bool toldByDrive = false;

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

// What makes two requests of one code the same operation. A receipt's
// close, a shift's opening or closing, a registration and the archive's
// close happen once for what they act on: a second try is the same
// operation, whatever was typed anew. A deposit or a withdrawal is told
// apart by its fields after the date and time it carries (the amount, the
// cashier).
std::string operationKey(TMCommand &cmd)
{
    std::string key;
    if (!isCash(cmd.CommandCode()))
        return key;
    const uint32_t n = cmd.FieldCount();
    for (uint32_t k = 3; k < n; ++k) {
        const uint32_t length = cmd.FieldLength(k);
        std::string field(length + 1, '\0');
        if (cmd.FieldText(k, &field[0], length + 1) >= 0)
            key.append(field.c_str(), length);
        key += '\x1C';
    }
    return key;
}

// One question until its own reply comes while keepOn holds: a failed send,
// a broken or refused reply, or kResendMs without a reply sends it again,
// built anew. True with the reply held by q.
bool askPatiently(const std::function<int(TMCommand &)> &build, TMCommand &q, const std::function<bool()> &keepOn)
{
    std::vector<uint8_t> reply(SERVICE_DATA_MAX);
    KfnLock lock;
    ServiceFlush();
    while (keepOn()) {
        if (build(q) <= 0)
            return false;
        const uint32_t sent = OsGetTickCount();
        bool again = ServiceSendFrame(q.FrameData(), static_cast<int>(q.FrameSize())) != 0;
        while (!again && OsGetTickCount() - sent < kResendMs) {
            uint8_t kind = 0;
            const int r = ServiceReceive(&kind, reply.data(), static_cast<int>(reply.size()), 0);
            if (r < 0) {
                if (!keepOn())
                    return false;
                OsSleep(kPollMs);
                continue;
            }
            if (kind != SERVICE_KIND_FRAME || r <= 1)
                continue;
            const uint32_t n = static_cast<uint32_t>(r);
            const int answers = q.Answers(reply.data(), n);
            if (answers == 0)
                continue; // late, to another question
            if (answers > 0 && q.Accept(reply.data(), n) >= 0 && q.ErrorCode() == 0)
                return true;
            again = true;
        }
        // Not answered at once: a pause before the next try.
        for (uint32_t waited = 0; again && waited < kResendMs / 3; waited += kPollMs) {
            if (!keepOn())
                return false;
            OsSleep(kPollMs);
        }
    }
    return false;
}

// One question: asked once quietly (keepOn null; a failure is told when
// reportTo is given), or patiently.
bool ask(const std::function<int(TMCommand &)> &build, TMCommand &q, const std::function<bool()> *keepOn,
         vuUI *reportTo)
{
    if (keepOn)
        return askPatiently(build, q, *keepOn);
    const int r = build(q) > 0 ? kfn_exchange_locked(q, kAskMs) : SERVICE_BAD_ARGS;
    if (r == 0 && q.ErrorCode() == 0)
        return true;
    if (reportTo && r != 0)
        report_kfn_io_error(reportTo, q.CommandCode(), r);
    else if (reportTo)
        report_command_error(reportTo, &q);
    return false;
}

bool readCounters(int code, DriveCounters &out, const std::function<bool()> *keepOn, vuUI *reportTo = nullptr)
{
    out = DriveCounters();
    TMCommand status;
    if (!ask([](TMCommand &c) { return c.GetFNStatus(); }, status, keepOn, reportTo))
        return false;
    out.fatal = static_cast<uint8_t>(status.FatalStatus());
    out.current = static_cast<uint16_t>(status.CurrentStatus());
    out.document = status.FieldByte(6);
    out.shiftOpen = status.FieldByte(8) != 0;
    out.lastDocument = status.FieldDword(12);
    out.shiftNumber = status.FieldWord(16);
    if (isCash(code)) {
        TMCommand totals;
        if (!ask([](TMCommand &c) { return c.GetMoneyTotals(0); }, totals, keepOn, reportTo))
            return false;
        totals.FieldText(29, out.deposits, sizeof out.deposits);
        totals.FieldText(30, out.withdrawals, sizeof out.withdrawals);
        totals.FieldText(31, out.drawer, sizeof out.drawer);
    }
    out.read = true;
    return true;
}

void waitText(char *text, uint32_t size)
{
    if (hide_command_code())
        str_copy(text, "ПОДОЖДИТЕ", size);
    else
        str_format(text, size, "ВЫПОЛНЯЕТСЯ\n%02X КОМАНДА", static_cast<unsigned>(TM_GET_FN_STATUS));
}

// Reads the counters after a command: once quietly, then, while the drive
// does not answer, in a wait the cashier may end (a null ui: once only).
// The statuses read are stored and the status line follows them.
bool readAfter(vuUI *ui, int code, DriveCounters &now)
{
    char text[64];
    waitText(text, sizeof text);
    if (ui)
        message_box(ui, "ПОДОЖДИТЕ", text, MB_NOWAIT);
    bool read = readCounters(code, now, nullptr);
    if (!read && ui) {
        vuForm *form = create_message_box(ui, "ПОДОЖДИТЕ", text, MB_CANCEL);
        form->SetOption(VU_FO_CANCEL | VU_FO_NO_CLOSE);
        form->ClearOption(VU_FO_OK);
        WaitForm wait(ui, form);
        wait.reset();
        wait.show();
        const bool unattended = (vuUI::GetOption() & VU_UI_CALLER_THREAD) != 0;
        const uint32_t start = OsGetTickCount();
        const std::function<bool()> keepOn = [&]() {
            return wait.up() && (!unattended || OsGetTickCount() - start < kUnattendedMs);
        };
        read = readCounters(code, now, &keepOn);
        wait.end();
    }
    if (!read)
        return false;
    kfn_set_state(now.fatal, now.current);
    if (ui)
        update_shift_status(ui);
    return true;
}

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

// The pending command asked about: done and not done clear it.
DriveOutcome settlePending(vuUI *ui, DriveCounters &now)
{
    if (!readAfter(ui, pending.code, now)) {
        tellUnknown(ui, pending.code);
        return OUTCOME_UNKNOWN;
    }
    const DriveOutcome o = outcome_judge(pending.code, pending.before, now);
    pending.code = 0;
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

DriveOutcome outcome_judge(int code, const DriveCounters &before, const DriveCounters &now)
{
    if (!before.read || !now.read)
        return OUTCOME_UNKNOWN;
    const bool moved = now.lastDocument > before.lastDocument;
    bool done;
    switch (code) {
    case TM_CLOSE_DOCUMENT:
        done = moved && now.document == 0;
        break;
    case TM_OPEN_SHIFT:
        done = now.shiftOpen && now.shiftNumber != before.shiftNumber;
        break;
    case TM_CLOSE_SHIFT:
        done = before.shiftOpen && !now.shiftOpen && moved;
        break;
    case TM_CASH_IN:
        done = now.shiftNumber == before.shiftNumber && dec_compare(now.deposits, before.deposits) > 0;
        break;
    case TM_CASH_OUT:
        done = now.shiftNumber == before.shiftNumber && dec_compare(now.withdrawals, before.withdrawals) > 0;
        break;
    default:
        done = moved;
        break;
    }
    return done ? OUTCOME_DONE : OUTCOME_NOT_DONE;
}

OutcomeGate outcome_before(vuUI *ui, TMCommand &cmd, DriveCounters &before)
{
    const int code = cmd.CommandCode();
    // A new receipt is not the pending close's receipt, nor is an annulled
    // one: a pending command is settled before these too.
    if (!outcome_judged(code) && code != TM_OPEN_DOCUMENT && code != TM_CANCEL_DOCUMENT)
        return GATE_SEND;
    toldByDrive = false;
    DriveCounters now;
    if (pending.code) {
        const Pending earlier = pending;
        const DriveOutcome o = settlePending(ui, now);
        if (o == OUTCOME_UNKNOWN)
            return GATE_BLOCKED;
        if (earlier.code == code && earlier.key == operationKey(cmd)) {
            if (o == OUTCOME_DONE) {
                told.before = earlier.before;
                told.now = now;
                toldByDrive = true;
                return GATE_DONE;
            }
        } else if (ui) {
            char text[256];
            str_format(text, sizeof text, "КОМАНДА %02X (%s)\nС НЕИЗВЕСТНЫМ РЕЗУЛЬТАТОМ:\n%s",
                       static_cast<unsigned>(earlier.code), operationName(earlier.code),
                       o == OUTCOME_DONE ? "ФН ЕЕ ВЫПОЛНИЛ" : "ФН ЕЕ НЕ ВЫПОЛНИЛ");
            message_box(ui, "ВНИМАНИЕ", text, MB_OK | MB_ALERT);
        }
    }
    if (!outcome_judged(code))
        return GATE_SEND;
    // The reading that settled a pending command serves as this one's when
    // it holds what this one is judged by (the money totals for cash).
    if (now.read && (!isCash(code) || now.drawer[0])) {
        before = now;
        return GATE_SEND;
    }
    // Without a reading before, a lost reply could not be judged: the
    // command does not go.
    return readCounters(code, before, nullptr, ui) ? GATE_SEND : GATE_BLOCKED;
}

DriveOutcome outcome_after(vuUI *ui, TMCommand &cmd, const DriveCounters &before)
{
    const int code = cmd.CommandCode();
    DriveCounters now;
    if (!readAfter(ui, code, now)) {
        pending.code = code;
        pending.key = operationKey(cmd);
        pending.before = before;
        tellUnknown(ui, code);
        return OUTCOME_UNKNOWN;
    }
    const DriveOutcome o = outcome_judge(code, before, now);
    if (o == OUTCOME_DONE) {
        told.before = before;
        told.now = now;
        toldByDrive = true;
    }
    return o;
}

int outcome_pending() { return pending.code; }

DriveOutcome outcome_resolve(vuUI *ui)
{
    if (!pending.code)
        return OUTCOME_NOT_DONE;
    DriveCounters now;
    return settlePending(ui, now);
}

void outcome_forget()
{
    pending = Pending();
    toldByDrive = false;
}

const OutcomeReadings *outcome_told_by_drive() { return toldByDrive ? &told : nullptr; }
