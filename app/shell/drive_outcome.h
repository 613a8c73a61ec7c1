// The drive's word on the commands that change what it holds.
//
// Closing a receipt (or a correction receipt), opening and closing the
// shift, a deposit and a withdrawal, registration (and re-registration) and
// closing the fiscal drive change what the fiscal drive holds. When the
// reply to one of them is late, lost, broken or not its own, nothing on the
// program's side tells whether it took effect; the drive's own counters do.
// outcome_run, the one way such a command is sent, reads them before the
// command goes and, when its reply is of no use, again after, and judges
// from the two readings, by exactly what the command itself makes:
//
//   receipt close     one fiscal document more and no document open
//   shift open        one document more and the next shift open
//   shift close       one document more and that shift closed
//   deposit/withdrawal  the same shift, its deposits (withdrawals) total
//                     grown by exactly the amount
//   registration, closing the drive   one document more
//
// Nothing moved is not done; anything else (two documents more, a total
// grown by another amount, another shift) means someone else changed the
// drive as well, and the outcome cannot be told from the counters: the
// cashier is told so and how to check, never "done" or "not done".
//
// Before such a command goes, its record is written ahead, in a file that
// outlives the program (pending_command.h): no record, no command. The
// record stays until the cashier has read the outcome, so that a program
// cut off while the outcome is on the screen tells it again at its next
// start ("ФН ЕЕ ВЫПОЛНИЛ") and the cashier does not make the operation
// twice:
//   - told in a box of the outcome's own (the drive's word that it was
//     not done, counters moved by others, a pending command settled), it
//     goes once that box is closed;
//   - told by the caller (a reply, the drive's word that it was done, a
//     second try the drive already did, the receipt's quiet settle), it
//     goes once the caller's telling is over: its boxes, a print question
//     before them, or the screen that shows the result. That is when the
//     screen that ran the command returns to its menu (outcome_told), or
//     when the cashier goes on to another command that settles first.
// While the drive cannot be asked the program keeps asking in a wait the
// cashier may end; then the outcome is not known, the cashier is told so,
// and the command stays pending. The program asks about a pending command,
// and tells a record that does not read whole, before anything else
// changes the drive: at start, before the next command that makes a
// document (or opens or annuls one), before the work with a PC. A second
// try of the pending command (the same code and the same fields but its
// date and time) that the drive already did is reported as done and
// nothing is sent. Without a screen nothing is told, so nothing is
// settled: on every outcome the record waits for an exchange with a
// screen, and a command that would move its counters is held meanwhile.
//
// The record is the UI thread's (the thread of the screens): only the
// commands that settle first, the settles and the end of a telling touch
// it, and from any other thread they are refused (and stop a debug build).
// The workers' exchanges on their own threads do neither and may run
// beside.
#ifndef APP_SHELL_DRIVE_OUTCOME_H
#define APP_SHELL_DRIVE_OUTCOME_H

#include <stdint.h>

#include <functional>

#include "pending_command.h"

class TMCommand;
class vuUI;

enum DriveOutcome {
    OUTCOME_NOT_DONE = 0,
    OUTCOME_DONE = 1,
    OUTCOME_UNKNOWN = 2,     // the drive could not be asked
    OUTCOME_UNDECIDABLE = 3, // the drive answered, but its counters moved by more than the command
};

// True for the commands the drive's counters judge.
bool outcome_judged(int code);
// The judgement of a command from the readings before and after it; amount
// is a deposit's or withdrawal's (ignored for the others).
DriveOutcome outcome_judge(int code, const char *amount, const DriveCounters &before, const DriveCounters &now);
// The counters of a 0x29 reply and, for a deposit or withdrawal, a 0x34
// reply (totals null for the others): false, and nothing read, when a
// field the judgement uses is missing or malformed.
bool outcome_counters(TMCommand &status, TMCommand *totals, DriveCounters &out);

// ---- the one judged exchange -------------------------------------------------

// What a runner's own exchange of the command gave.
enum ExchangeEnd {
    EXCHANGE_REPLIED, // the command holds its reply
    EXCHANGE_NO_USE,  // sent, and its reply is of no use: none in the wait, the wait ended, a broken frame
    EXCHANGE_FAILED,  // a failure the exchange told already (not sent, a refusal it took)
};
struct ExchangeResult {
    ExchangeEnd end;
    int result; // the runner's result for it
};

struct JudgedExchange {
    // Sends the command and awaits its reply.
    std::function<ExchangeResult()> send;
    // Tells a reply of no use when the command is not judged or the drive
    // did not do it.
    std::function<void(int result)> failed;
};

enum RunEnd {
    RUN_REPLIED,   // the command holds its reply: the caller goes on as with any reply
    RUN_DONE,      // the drive did it, its reply lost or a pending same operation (readings)
    RUN_FAILED,    // result: told (by the exchange, its failed, or the outcome's box); the drive
                   // did not do it, or could not be asked and the command stays pending
    RUN_UNDECIDED, // the drive answered, but its counters moved by more than the command, on
                   // this try or on the second try of a pending same operation: told so, with
                   // how to check, and forgotten. The caller concludes nothing from it: not
                   // done, not annulled, and nothing is offered to be made again
    RUN_BLOCKED,   // nothing sent: told; or, left to the caller, a pending close whose receipt is
                   // gone, or (without a screen) a command held while another is pending
};
// What kfn_exec and kfn_exec_print return for a run that ended RUN_UNDECIDED:
// neither success, nor the drive's error, nor a service result.
enum { KFN_UNDECIDED = -100 };
// The readings around a command the drive, not its reply, told done.
struct OutcomeReadings {
    bool byDrive = false;
    DriveCounters before;
    DriveCounters now;
};
struct RunResult {
    RunResult(RunEnd e = RUN_BLOCKED, int r = 0, const OutcomeReadings &o = OutcomeReadings())
        : end(e), result(r), readings(o)
    {
    }
    RunEnd end;
    int result;
    OutcomeReadings readings; // RUN_DONE
};

// Runs one command through x. Before a judged command, and before opening,
// annulling or reporting on a document, a pending command is settled first
// (asked of the drive in the wait the cashier may end; what became of it
// told in a box unless this is the same operation); a judged command then
// has the counters read before it goes and its record written ahead, and is
// judged by the drive when its reply is of no use. RUN_REPLIED and RUN_DONE
// leave the telling to the caller, the record kept until it is over. A
// null ui shows nothing, asks once and settles nothing.
RunResult outcome_run(vuUI *ui, TMCommand &cmd, const JudgedExchange &x);

// ---- the pending command -----------------------------------------------------

// The command whose outcome is not known yet: its code; -1 for a record
// that does not read whole, not told yet; 0 when none, or when its outcome
// is known and being told (read from the file the first time).
int outcome_pending();

// Asks the drive about the pending command now; done and not done forget
// it once told (SETTLE_QUIET: once the caller's telling is over). OUTCOME_NOT_DONE when nothing is pending; a damaged record is told
// and set aside (OUTCOME_UNDECIDABLE); with a null ui nothing is asked
// (OUTCOME_UNKNOWN).
enum SettleTell {
    SETTLE_QUIET,  // the caller tells done and not done; unknown is told, and it stays pending
    SETTLE_TELL,   // what became of it is told in a box; unknown too, and it stays pending
    SETTLE_OTHERS, // as SETTLE_TELL, before others may change the drive (the work with a PC): when
                   // it cannot be asked (OUTCOME_UNKNOWN), the cashier is told how to check and it
                   // is forgotten
};
DriveOutcome outcome_settle(vuUI *ui, SettleTell tell);
// At start: a command an earlier run of the program left pending is asked
// about as SETTLE_TELL does; one that became pending in this run was told
// of just now and waits for the next command.
DriveOutcome outcome_settle_earlier(vuUI *ui);

// The caller's telling of a known outcome is over (the screen that ran the
// command returned to its menu): its record goes.
void outcome_told();

// Forgets the pending command, file and all (a new drive, a test); a
// record found there later is read as at a start.
void outcome_forget();

#endif
