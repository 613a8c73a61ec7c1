// The judgement of a command from the drive's counters: every judged command
// with its counters moved by it alone, moved by others as well and not
// moved; and the readings taken from real 0x29 and 0x34 reply frames, a
// field missing or malformed giving no reading at all.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "ReplyFrames.h"
#include "TMCodes.h"
#include "drive_outcome.h"

namespace {

using fiscaltest::Hex4;
using fiscaltest::Hex8;
using fiscaltest::ReplyOf;

// A drive in its shift 4, its last document 100, with cash in the shift.
DriveCounters OpenShift()
{
    // read is set so the judge takes this as a reading actually made; a default-built
    // DriveCounters stands for one never taken.
    DriveCounters c;
    c.read = true;
    c.current = 0x0800;
    c.shiftOpen = true;
    c.lastDocument = 100;
    c.shiftNumber = 4;
    // The totals are held as decimal text, as the 0x34 reply gives them, copied into fixed char
    // fields.
    strcpy(c.deposits, "1000.00");
    strcpy(c.withdrawals, "200.00");
    strcpy(c.drawer, "800.00");
    return c;
}

// The same drive after its shift 4 was closed.
DriveCounters ClosedShift()
{
    // Only current and shiftOpen differ from OpenShift: the shift number is still 4 and the last
    // document still 100.
    DriveCounters c = OpenShift();
    c.current = 0;
    c.shiftOpen = false;
    return c;
}

// A change applied to a copy of the counters from before a command, giving the counters after it.
typedef std::function<void(DriveCounters &)> Change;

const Change kNothing = [](DriveCounters &) {};

Change Documents(int n)
{
    // Moves only the last document number: Documents(2) from 100 gives 102.
    return [n](DriveCounters &c) { c.lastDocument += static_cast<uint32_t>(n); };
}

// The shift closed and the next one opened: two documents more.
const Change kNextShift = [](DriveCounters &c) {
    // Shift 4 becomes 5 and is open, so the shift number alone shows that more than a close
    // happened.
    c.lastDocument += 2;
    c.shiftNumber += 1;
    c.shiftOpen = true;
};

Change Deposits(const char *total)
{
    // Sets the shift total rather than adding to it: Deposits("1100.00") after 1000.00 is a growth
    // of 100.00.
    return [total](DriveCounters &c) { strcpy(c.deposits, total); };
}

Change Withdrawals(const char *total)
{
    return [total](DriveCounters &c) { strcpy(c.withdrawals, total); };
}

Change Both(Change a, Change b)
{
    // a runs before b, so Both(opened, Documents(1)) on the closed shift leaves document 102 and
    // shift 5.
    return [a, b](DriveCounters &c) {
        a(c);
        b(c);
    };
}

// One row: the command code, its amount (empty for commands without one), the counters before, how
// they move, and the judgement expected.
struct JudgeCase {
    const char *what;
    int code;
    const char *amount; // the deposit's or withdrawal's
    DriveCounters before;
    Change change;
    DriveOutcome expected;
};

// The judgement is compared as text so that a failing row shows names rather than numbers; any
// value not listed reads as undecidable.
const char *OutcomeName(DriveOutcome o)
{
    switch (o) {
    case OUTCOME_NOT_DONE:
        return "not done";
    case OUTCOME_DONE:
        return "done";
    case OUTCOME_UNKNOWN:
        return "unknown";
    default:
        return "undecidable";
    }
}

TEST(DriveOutcome, JudgedByWhatTheCommandAloneMakes)
{
    const Change closed = [](DriveCounters &c) {
        c.lastDocument += 1;
        c.shiftOpen = false;
    };
    const Change opened = [](DriveCounters &c) {
        c.lastDocument += 1;
        c.shiftOpen = true;
        c.shiftNumber += 1;
    };
    const Change oneOpen = [](DriveCounters &c) {
        c.lastDocument += 1;
        c.document = 4; // a receipt of someone else's open after the close
    };
    // The last document falls from 100 to 3, which no command on the same drive does.
    const Change numberFell = [](DriveCounters &c) { c.lastDocument = 3; };
    const DriveOutcome done = OUTCOME_DONE, notDone = OUTCOME_NOT_DONE, undecidable = OUTCOME_UNDECIDABLE;
    const DriveCounters open = OpenShift(), shut = ClosedShift();
    // For each command, its own single move is done and no move is not done, while any extra or
    // foreign move is undecidable. Deposits and withdrawals go by their own total alone: extra
    // receipts still give done, and growth of only the other total gives not done.
    const JudgeCase kCases[] = {
        {"close: one document more", TM_CLOSE_DOCUMENT, "", open, Documents(1), done},
        {"close: nothing moved", TM_CLOSE_DOCUMENT, "", open, kNothing, notDone},
        {"close: two documents more", TM_CLOSE_DOCUMENT, "", open, Documents(2), undecidable},
        {"close: one more, a document open again", TM_CLOSE_DOCUMENT, "", open, oneOpen, undecidable},
        {"close: another drive", TM_CLOSE_DOCUMENT, "", open, numberFell, undecidable},

        {"shift open: the next shift open", TM_OPEN_SHIFT, "", shut, opened, done},
        {"shift open: nothing moved", TM_OPEN_SHIFT, "", shut, kNothing, notDone},
        {"shift open: opened and a document more", TM_OPEN_SHIFT, "", shut, Both(opened, Documents(1)), undecidable},
        {"shift open: a document, no shift", TM_OPEN_SHIFT, "", shut, Documents(1), undecidable},
        {"shift open: a shift further", TM_OPEN_SHIFT, "", shut,
         Both(opened, [](DriveCounters &c) { c.shiftNumber += 1; }), undecidable},

        {"shift close: the shift closed", TM_CLOSE_SHIFT, "", open, closed, done},
        {"shift close: nothing moved", TM_CLOSE_SHIFT, "", open, kNothing, notDone},
        {"shift close: a receipt, still open", TM_CLOSE_SHIFT, "", open, Documents(1), undecidable},
        {"shift close: closed and the next opened", TM_CLOSE_SHIFT, "", open, kNextShift, undecidable},
        {"shift close: closed after a receipt", TM_CLOSE_SHIFT, "", open, Both(closed, Documents(1)), undecidable},

        {"deposit: grown by the amount", TM_CASH_IN, "100.00", open, Both(Documents(1), Deposits("1100.00")), done},
        {"deposit: grown by it, receipts besides", TM_CASH_IN, "100.00", open,
         Both(Documents(3), Deposits("1100.00")), done},
        {"deposit: nothing moved", TM_CASH_IN, "100.00", open, kNothing, notDone},
        {"deposit: only withdrawals grew", TM_CASH_IN, "100.00", open, Withdrawals("300.00"), notDone},
        {"deposit: grown by another amount", TM_CASH_IN, "100.00", open, Deposits("1150.00"), undecidable},
        {"deposit: grown by twice the amount", TM_CASH_IN, "100.00", open, Deposits("1200.00"), undecidable},
        {"deposit: another shift", TM_CASH_IN, "100.00", open, Both(kNextShift, Deposits("100.00")), undecidable},
        {"deposit: the shift closed", TM_CASH_IN, "100.00", open, Both(closed, Deposits("1100.00")), undecidable},

        {"withdrawal: grown by the amount", TM_CASH_OUT, "50.00", open, Withdrawals("250.00"), done},
        {"withdrawal: nothing moved", TM_CASH_OUT, "50.00", open, kNothing, notDone},
        {"withdrawal: only deposits grew", TM_CASH_OUT, "50.00", open, Deposits("1050.00"), notDone},
        {"withdrawal: grown by another amount", TM_CASH_OUT, "50.00", open, Withdrawals("260.00"), undecidable},
        {"withdrawal: another shift", TM_CASH_OUT, "50.00", open, Both(kNextShift, Withdrawals("50.00")),
         undecidable},

        {"registration: one document more", TM_REGISTER, "", shut, Documents(1), done},
        {"registration: nothing moved", TM_REGISTER, "", shut, kNothing, notDone},
        {"registration: two documents more", TM_REGISTER, "", shut, Documents(2), undecidable},
        {"registration: another drive", TM_REGISTER, "", shut, numberFell, undecidable},

        {"drive close: one document more", TM_CLOSE_FN, "", shut, Documents(1), done},
        {"drive close: nothing moved", TM_CLOSE_FN, "", shut, kNothing, notDone},
        {"drive close: two documents more", TM_CLOSE_FN, "", shut, Documents(2), undecidable},
    };
    for (const JudgeCase &c : kCases) {
        // Each row starts from its own copy, so one row's change never reaches another row's
        // counters.
        DriveCounters now = c.before;
        c.change(now);
        EXPECT_STREQ(OutcomeName(outcome_judge(c.code, c.amount, c.before, now)), OutcomeName(c.expected)) << c.what;
    }
    // Every judged command gives unknown when either reading was never taken, whatever moved.
    for (int code : {TM_CLOSE_DOCUMENT, TM_OPEN_SHIFT, TM_CLOSE_SHIFT, TM_CASH_IN, TM_CASH_OUT, TM_REGISTER,
                     TM_CLOSE_FN}) {
        EXPECT_TRUE(outcome_judged(code)) << std::hex << code;
        const DriveCounters unread;
        EXPECT_EQ(outcome_judge(code, "100.00", unread, open), OUTCOME_UNKNOWN) << std::hex << code;
        EXPECT_EQ(outcome_judge(code, "100.00", open, unread), OUTCOME_UNKNOWN) << std::hex << code;
    }
}

// ---- readings from reply frames ---------------------------------------------

// The data of a 0x29 reply (fields 5 to 17): a receipt open (field 6),
// the shift open (8), last document 100 (12), shift 4 (16).
std::vector<std::string> StatusData()
{
    // Entry i is field i + 5: field 6 "04" is index 1, field 8 "01" is index 3, field 12 Hex8(100)
    // is index 7 and field 16 Hex4(4) is index 11.
    return {"03", "04", "01", "01", "00", "1503261012", "9999078900012345", Hex8(100), "311228",
            "fn v 2", "01", Hex4(4), Hex4(3)};
}

// The data of a 0x34 reply (fields 5 to 31): the shift's deposits,
// withdrawals and the drawer last.
std::vector<std::string> TotalsData()
{
    // Twenty-four zero totals fill fields 5 to 28, so the deposits land at field 29, the
    // withdrawals at 30 and the drawer at 31.
    std::vector<std::string> d(24, "0.00");
    d.push_back("1000.00");
    d.push_back("200.00");
    d.push_back("800.00");
    return d;
}

struct Reading {
    std::vector<std::string> status;
    std::vector<std::string> totals; // empty: no 0x34 asked
};

// A reading with one field of a reply set to text; erase: the reply's
// fields from that one on left out.
Reading WithField(bool totals, int field, const std::string &text, bool erase = false)
{
    Reading r{StatusData(), totals ? TotalsData() : std::vector<std::string>()};
    std::vector<std::string> &d = totals ? r.totals : r.status;
    // Field 29 gives index 24, the deposits; field 6 gives index 1.
    const size_t at = static_cast<size_t>(field - 5);
    // Erasing at field 12 of the status leaves seven entries, fields 5 to 11; erasing at field 6
    // of the totals leaves only field 5.
    if (erase)
        d.erase(d.begin() + static_cast<long>(at), d.end());
    else
        d[at] = text;
    return r;
}

bool Counters(const Reading &r, DriveCounters &out)
{
    // The fields are built into a 0x29 reply; ok is checked, but the reading still goes on so that
    // outcome_counters gives its own verdict.
    ReplyOf status(TM_GET_FN_STATUS, r.status);
    EXPECT_TRUE(status.ok);
    // With no totals reply the pointer is null, and the money fields stay empty.
    if (r.totals.empty())
        return outcome_counters(status.cmd, nullptr, out);
    ReplyOf totals(TM_GET_MONEY_TOTALS, r.totals);
    EXPECT_TRUE(totals.ok);
    return outcome_counters(status.cmd, &totals.cmd, out);
}

TEST(DriveOutcome, ReadingsFromReplyFrames)
{
    {
        kktsim::Reply r;
        r.code = TM_GET_FN_STATUS;
        // Set in the frame's header and expected back unchanged in c.fatal and c.current.
        r.fatal = 0x08;
        r.status = 0x0801;
        for (const std::string &f : StatusData())
            r.data.push_back(f);
        const std::string frame = kktsim::BuildReply(r);
        TMCommand status;
        // The frame is built by the simulator and taken back by TMCommand, as a real reply
        // arrives.
        ASSERT_GT(status.Accept(frame.data(), static_cast<uint32_t>(frame.size())), 0);
        ReplyOf totals(TM_GET_MONEY_TOTALS, TotalsData());
        DriveCounters c;
        ASSERT_TRUE(outcome_counters(status, &totals.cmd, c));
        EXPECT_TRUE(c.read);
        EXPECT_EQ(c.fatal, 0x08);
        EXPECT_EQ(c.current, 0x0801);
        // The open document comes from field 6, "04".
        EXPECT_EQ(c.document, 4);
        EXPECT_TRUE(c.shiftOpen);
        EXPECT_EQ(c.lastDocument, 100u);
        EXPECT_EQ(c.shiftNumber, 4);
        EXPECT_STREQ(c.deposits, "1000.00");
        EXPECT_STREQ(c.withdrawals, "200.00");
        EXPECT_STREQ(c.drawer, "800.00");
    }
    {
        // A shift number of two digits reads; no totals asked, none read.
        DriveCounters c;
        ASSERT_TRUE(Counters(WithField(false, 16, "07"), c));
        EXPECT_EQ(c.shiftNumber, 7);
        // Without a 0x34 reply the deposits stay an empty string.
        EXPECT_STREQ(c.deposits, "");
    }
    {
        // Two readings of real frames judge a deposit.
        DriveCounters before, now;
        ASSERT_TRUE(Counters(WithField(true, 29, "1000.00"), before));
        ASSERT_TRUE(Counters(WithField(true, 29, "1100.00"), now));
        // Only the deposits moved, by exactly the amount, so the deposit is done.
        EXPECT_EQ(outcome_judge(TM_CASH_IN, "100.00", before, now), OUTCOME_DONE);
    }

    // Each reading below spoils one field, by text of the wrong length or form or by cutting the
    // reply short there.
    const struct {
        const char *what;
        Reading reading;
    } kBad[] = {
        {"open document empty", WithField(false, 6, "")},
        {"open document of one digit", WithField(false, 6, "4")},
        {"shift state empty", WithField(false, 8, "")},
        {"shift state of three digits", WithField(false, 8, "001")},
        {"last document of seven digits", WithField(false, 12, "6400000")},
        {"last document missing", WithField(false, 12, "", true)},
        {"shift number of three digits", WithField(false, 16, "040")},
        {"shift number missing", WithField(false, 16, "", true)},
        {"deposits empty", WithField(true, 29, "")},
        {"withdrawals not a number", WithField(true, 30, "2O0.00")},
        {"drawer too long", WithField(true, 31, std::string(24, '9'))},
        {"drawer missing", WithField(true, 31, "", true)},
        {"totals cut after the receipts", WithField(true, 6, "", true)},
    };
    const DriveCounters good = OpenShift();
    for (const auto &b : kBad) {
        // Each case starts from a full reading, so a failed read must be seen to clear it.
        DriveCounters c = good;
        EXPECT_FALSE(Counters(b.reading, c)) << b.what;
        EXPECT_FALSE(c.read) << b.what;
        // lastDocument back at 0 shows that the earlier 100 was not kept.
        EXPECT_EQ(c.lastDocument, 0u) << b.what << ": nothing read";
        // A spoilt totals field is judged on a deposit, which the table judges by the totals; a
        // spoilt status field is judged on a document close.
        const int code = b.reading.totals.empty() ? TM_CLOSE_DOCUMENT : TM_CASH_IN;
        EXPECT_EQ(outcome_judge(code, "100.00", good, c), OUTCOME_UNKNOWN) << b.what;
    }
}

} // namespace
