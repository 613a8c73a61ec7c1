// The drive's word on the commands that change what it holds.
//
// Closing a receipt (or a correction receipt), opening and closing the
// shift, a deposit and a withdrawal, registration (and re-registration) and
// closing the fiscal drive change what the fiscal drive holds. When the
// reply to one of them is late, lost, broken or not its own, nothing on the
// program's side tells whether it took effect; the drive's own counters do.
// The runners (kfn_exec, kfn_exec_print) read them before such a command
// goes and, when its reply is of no use, again after, and judge from the
// two readings:
//
//   receipt close     the last document number moved on and no document is
//                     open (a receipt the controller annulled is not done)
//   shift open        a shift is open under a new number
//   shift close       the shift is closed and the last document number moved
//   deposit/withdrawal  the shift is the same and its deposits (withdrawals)
//                     total grew
//   registration, closing the drive   the last document number moved
//
// While the drive cannot be asked the program keeps asking in a wait the
// cashier may end. Then the outcome is not known: the cashier is told so,
// and the command stays pending. The next command of this kind asks the
// drive first; when the drive did the pending one and the new one is the
// same operation (any second try of a close, an opening, a registration; a
// deposit or withdrawal of the same amount), it is reported as done and
// nothing is sent.
#ifndef APP_SHELL_DRIVE_OUTCOME_H
#define APP_SHELL_DRIVE_OUTCOME_H

#include <stdint.h>

class TMCommand;
class vuUI;

// What the drive holds that the judgement needs (0x29, and for deposits and
// withdrawals 0x34).
struct DriveCounters {
    bool read = false;         // false: the drive could not tell
    uint8_t fatal = 0;         // the statuses of the 0x29 reply
    uint16_t current = 0;
    uint8_t document = 0;      // the open document's kind, 0 none (field 6)
    bool shiftOpen = false;    // field 8
    uint32_t lastDocument = 0; // the last fiscal document's number (field 12)
    uint16_t shiftNumber = 0;  // field 16
    // Deposits and withdrawals only: the shift's totals and the cash in the
    // drawer as the drive writes them (0x34 fields 29 to 31).
    char deposits[24] = "";
    char withdrawals[24] = "";
    char drawer[24] = "";
};

enum DriveOutcome { OUTCOME_NOT_DONE = 0, OUTCOME_DONE = 1, OUTCOME_UNKNOWN = 2 };

// True for the commands the drive's counters judge.
bool outcome_judged(int code);
// The judgement of a command from the readings before and after it.
DriveOutcome outcome_judge(int code, const DriveCounters &before, const DriveCounters &now);

// Before a command goes. Before a judged one, and before opening or
// annulling a document (a new receipt is not the pending close's receipt),
// a pending command is settled first (its outcome asked of the drive, in
// the wait the cashier may end; the outcome told in a box unless this is
// the same operation); then, for a judged command, the counters are read
// into before. Any other command just goes.
enum OutcomeGate {
    GATE_SEND,    // send the command
    GATE_DONE,    // the same operation, pending, was done by the drive: send nothing, it succeeded
    GATE_BLOCKED, // the drive could not be asked (told on the screen): send nothing
};
OutcomeGate outcome_before(vuUI *ui, TMCommand &cmd, DriveCounters &before);

// After a judged command's reply was of no use (none within the wait, the
// wait ended by the cashier, a broken frame): asks the drive, first quietly
// and then, while it does not answer, in a cancellable wait. Done or not
// done, the drive's statuses are stored and the status line follows them;
// unknown is told in a box and leaves the command pending. A null ui shows
// nothing and asks once.
DriveOutcome outcome_after(vuUI *ui, TMCommand &cmd, const DriveCounters &before);

// The command whose outcome is not known yet: its code, 0 when none.
int outcome_pending();
// Asks the drive about the pending command now (as outcome_after asks);
// done and not done clear it, unknown is told again. OUTCOME_NOT_DONE when
// nothing is pending.
DriveOutcome outcome_resolve(vuUI *ui);
// Forgets the pending command (a new drive, a test).
void outcome_forget();

// The readings around the last judged command when the drive, not its
// reply, told that it was done; null when its reply told, or it failed.
struct OutcomeReadings {
    DriveCounters before;
    DriveCounters now;
};
const OutcomeReadings *outcome_told_by_drive();

#endif
