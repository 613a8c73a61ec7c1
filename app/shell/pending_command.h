// The record of a command that changes what the fiscal drive holds, kept on
// disk from before the command leaves until its outcome is known and told.
//
// The record is written ahead (drive_outcome.h): it reaches the disk, the
// file and then its folder flushed, before the command is sent, and is
// removed, the folder flushed again, only once the drive's outcome is known
// and told. A restart of the program, a crash or a power cut at any moment
// in between leaves it for the next start, which asks the drive about it
// before anything else changes the drive. It is kept in
// "./data/pending_command".
//
// The file is text, one "name value" line each, written whole or not at all
// (safe_file.h):
//
//   code 32                       the command code (hex)
//   key 0A3130302E303000...       what makes a second try the same
//                                 operation: the request's fields after
//                                 its date and time, in hex
//   amount 100.00                 a deposit's or withdrawal's amount
//   before 1 08 0800 00 1 17 4    the reading before it: read, statuses,
//                                 open document, shift open, last document
//                                 number, shift number (hex but the flags)
//   deposits 1000.00              the shift's totals and the drawer then
//   withdrawals 0.00
//   drawer 1000.00
//   sum 1C291CA3                  the CRC-32 of every byte before this
//                                 line (hex), the last line
//
// A file that does not read whole is never judged from: it is reported as
// damaged, and once the cashier has been told it is set aside as
// "<file>.bad" (or .bad.2, ...) for whoever looks into it. Whole means
// every line there once, well formed, the code one of the commands the
// drive's counters judge (outcome_judged), and the sum that of the lines
// before it: a record changed on the disk (a digit of the code or an
// amount) is damaged, not another command. So is a record without the sum
// line, as written before it was added: what it says cannot be trusted,
// and the cashier is told to check the drive by hand.
#ifndef APP_SHELL_PENDING_COMMAND_H
#define APP_SHELL_PENDING_COMMAND_H

#include <stddef.h>
#include <stdint.h>

#include <string>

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

struct PendingCommand {
    int code = 0; // 0: nothing pending
    std::string key;
    std::string amount;
    DriveCounters before;
};

// The file's text, and the text read back: false when it is not a whole
// record (any line missing, twice, unknown or out of range, a code not
// judged, a sum that does not match).
std::string pending_format(const PendingCommand &p);
bool pending_parse(const char *text, size_t size, PendingCommand &out);

// The file at ./data/pending_command.
enum PendingFile {
    PENDING_NONE,    // there is none
    PENDING_WHOLE,   // a whole record
    PENDING_DAMAGED, // something that is not a whole record, left where it is
};
// Reads it: out holds the record when it is whole, else an empty one.
PendingFile pending_load(PendingCommand &out);
// Writes p in its place, the file and then its folder flushed to the disk:
// true when a power cut now would leave p there. Else false, logged, with
// the reason (an errno value) in *error; no half-written file is left.
bool pending_store(const PendingCommand &p, int *error = nullptr);
// Removes it, the folder flushed: false (logged) when it may still be
// there after a power cut, with the reason (an errno value) in *error.
bool pending_remove(int *error = nullptr);
// Moves a damaged one aside to ./data/pending_command.bad (.bad.2, ... up
// to .bad.99 when that is taken: none set aside before is replaced but
// the last), the folder flushed; false (logged) when it could not be moved
// (it is left as it was) or the folder could not be flushed (it may be
// back after a power cut), with the reason (an errno value) in *error.
bool pending_set_aside(int *error = nullptr);

#endif
