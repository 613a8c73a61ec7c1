// The pending command's file on a real folder: a record comes back as it
// was kept, every byte of its key included; a file that is not a whole
// record, or not the one written, loads as damaged, never judged from, and
// is set aside when asked; a record that cannot be kept, removed or set
// aside says why and leaves nothing half-written; each change of the file
// is flushed to the disk with its folder before it counts.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "FileCallSpy.h"
#include "TMCodes.h"
#include "checksums.h"
#include "pending_command.h"

namespace {

const char kFile[] = "data/pending_command";
const char kBad[] = "data/pending_command.bad";

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// The record's lines without their sum line.
std::string Unsummed(const std::string &text)
{
    const size_t at = text.rfind("sum ");
    return at == std::string::npos ? text : text.substr(0, at);
}

// The lines with the sum line a writer would give them: CRC-32, as the
// notification unload's checksum (JAMCRC) inverted.
std::string Summed(const std::string &lines)
{
    char sum[32];
    snprintf(sum, sizeof sum, "sum %08X\n",
             static_cast<unsigned>(~crc32_update(lines.data(), lines.size(), 0xFFFFFFFFu)));
    return lines + sum;
}

// A deposit with every counter set and a key holding each byte once.
PendingCommand Deposit()
{
    PendingCommand p;
    p.code = TM_CASH_IN;
    for (int b = 0; b < 256; ++b)
        p.key += static_cast<char>(b);
    p.amount = "100.50";
    DriveCounters &c = p.before;
    c.read = true;
    c.fatal = 0x08;
    c.current = 0x0801;
    c.document = 0x14;
    c.shiftOpen = true;
    c.lastDocument = 0xFEDCBA98;
    c.shiftNumber = 0xABCD;
    strcpy(c.deposits, "1234567.89");
    strcpy(c.withdrawals, "0.00");
    strcpy(c.drawer, "1234567.89");
    return p;
}

// A close of a receipt in a closed shift: no amount, no totals, no key.
PendingCommand Close()
{
    PendingCommand p;
    p.code = TM_CLOSE_DOCUMENT;
    p.before.read = true;
    p.before.lastDocument = 7;
    p.before.shiftNumber = 1;
    return p;
}

void ExpectSame(const PendingCommand &a, const PendingCommand &b)
{
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.amount, b.amount);
    EXPECT_EQ(a.before.read, b.before.read);
    EXPECT_EQ(a.before.fatal, b.before.fatal);
    EXPECT_EQ(a.before.current, b.before.current);
    EXPECT_EQ(a.before.document, b.before.document);
    EXPECT_EQ(a.before.shiftOpen, b.before.shiftOpen);
    EXPECT_EQ(a.before.lastDocument, b.before.lastDocument);
    EXPECT_EQ(a.before.shiftNumber, b.before.shiftNumber);
    EXPECT_STREQ(a.before.deposits, b.before.deposits);
    EXPECT_STREQ(a.before.withdrawals, b.before.withdrawals);
    EXPECT_STREQ(a.before.drawer, b.before.drawer);
}

class PendingCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        char tmpl[] = "/tmp/pending_command_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_EQ(mkdir("data", 0755), 0);
    }
    void TearDown() override
    {
        (void)chdir(oldCwd_);
        (void)system(("rm -rf " + dir_).c_str());
    }

    std::string dir_;
    char oldCwd_[4096] = "";
};

TEST_F(PendingCommandTest, AKeptRecordComesBackWhole)
{
    for (const PendingCommand &p : {Deposit(), Close()}) {
        SCOPED_TRACE(p.code);
        ASSERT_TRUE(pending_store(p));
        PendingCommand back;
        EXPECT_EQ(pending_load(back), PENDING_WHOLE);
        ExpectSame(back, p);
        EXPECT_TRUE(Exists(kFile)) << "reading it leaves it pending";
        EXPECT_EQ(pending_load(back), PENDING_WHOLE);
        ExpectSame(back, p);
        EXPECT_TRUE(pending_remove());
        EXPECT_FALSE(Exists(kFile));
        EXPECT_EQ(pending_load(back), PENDING_NONE);
        EXPECT_EQ(back.code, 0);
        EXPECT_TRUE(pending_remove()) << "nothing to remove is no failure";
    }
    EXPECT_FALSE(Exists(kBad));
}

// What stands in the record's way: the save fails with its reason, leaves
// no temporary file, and what was there stays as it was.
TEST_F(PendingCommandTest, ARecordThatCannotBeKeptSaysWhy)
{
    const struct {
        const char *what;
        std::function<void()> make;
        int error;
    } kCases[] = {
        {"a folder at its name", [] { ASSERT_EQ(mkdir(kFile, 0755), 0); }, EISDIR},
        {"no data folder", [] { ASSERT_EQ(rmdir("data"), 0); }, ENOENT},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        c.make();
        int error = 0;
        EXPECT_FALSE(pending_store(Deposit(), &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(Exists("data/pending_command.new"));
        PendingCommand back;
        EXPECT_NE(pending_load(back), PENDING_WHOLE);
        (void)system("rm -rf data && mkdir data");
    }
}

// The text with the first from replaced by to.
std::string Replaced(const std::string &text, const std::string &from, const std::string &to)
{
    std::string out = text;
    const size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? out : out.replace(at, from.size(), to);
}

// A record changed on the disk after it was written reads as damaged, not
// as another command; so does one without its sum line (as written before
// it had one), and one naming a command that is never written ahead, even
// summed right. The record as written reads whole.
TEST_F(PendingCommandTest, ARecordChangedOnTheDiskIsDamaged)
{
    const std::string good = pending_format(Deposit());
    const std::string lines = Unsummed(good);
    ASSERT_EQ(Summed(lines), good) << "the last line is the CRC-32 of the lines before it";
    const size_t sumAt = lines.size();
    const std::string flippedSum = good.substr(0, sumAt + 4) + (good[sumAt + 4] == '0' ? '1' : '0') +
                                   good.substr(sumAt + 5);
    const struct {
        const char *what;
        std::string text;
        bool whole;
    } kCases[] = {
        {"as written", good, true},
        {"a digit of the code: another judged command", Replaced(good, "code 32", "code 33"), false},
        {"a digit of the code: a command not judged", Replaced(good, "code 32", "code 22"), false},
        {"a digit of the amount", Replaced(good, "amount 100.50", "amount 900.50"), false},
        {"a digit of the key", Replaced(good, "key 00010203", "key 00010303"), false},
        {"a digit of the reading before", Replaced(good, "FEDCBA98", "FEDCBA99"), false},
        {"a digit of the deposits", Replaced(good, "deposits 1234567.89", "deposits 1234567.80"), false},
        {"a line removed", Replaced(good, "withdrawals 0.00\n", ""), false},
        {"a line twice", Replaced(good, "drawer ", "amount 100.50\ndrawer "), false},
        {"a digit of the sum", flippedSum, false},
        {"no sum line", lines, false},
        {"the sum line first", good.substr(sumAt) + lines, false},
        {"the sum line twice", good + good.substr(sumAt), false},
        {"a command not judged, summed right", Summed(Replaced(lines, "code 32", "code 29")), false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        PendingCommand parsed;
        EXPECT_EQ(pending_parse(c.text.data(), c.text.size(), parsed), c.whole);
        std::ofstream(kFile, std::ios::binary | std::ios::trunc) << c.text;
        PendingCommand loaded;
        EXPECT_EQ(pending_load(loaded), c.whole ? PENDING_WHOLE : PENDING_DAMAGED);
        if (c.whole) {
            ExpectSame(parsed, Deposit());
            ExpectSame(loaded, Deposit());
        } else {
            EXPECT_EQ(parsed.code, 0);
            EXPECT_EQ(loaded.code, 0);
        }
    }
}

TEST_F(PendingCommandTest, ADamagedFileIsToldDamagedAndSetAsideWhole)
{
    const std::string good = pending_format(Deposit());
    // Each change summed again, so that the rule it breaks is the one that
    // finds it, not the sum.
    const std::string lines = Unsummed(good);
    const auto replaced = [&lines](const std::string &from, const std::string &to) {
        return Summed(Replaced(lines, from, to));
    };
    const size_t keyAt = lines.find("key ");
    const std::string keyLine = lines.substr(keyAt, lines.find('\n', keyAt) + 1 - keyAt);
    const struct {
        const char *what;
        std::string text;
        bool record = false; // a record, only bigger than any the program writes
    } kCases[] = {
        {"empty", ""},
        {"cut in a line", good.substr(0, good.size() / 2)},
        {"last line cut", good.substr(0, good.size() - 1)},
        {"a line missing", replaced("amount 100.50\n", "")},
        {"the totals missing", Summed(lines.substr(0, lines.find("deposits ")))},
        {"a line twice", Summed(lines + "amount 100.50\n")},
        {"the key twice", Summed(lines + keyLine)},
        {"an unknown line", Summed(lines + "note 1\n")},
        {"an empty line", Summed(lines + "\n")},
        {"CR LF line ends", Replaced(good, "\n", "\r\n")},
        {"CR LF line ends, summed", replaced("\n", "\r\n")},
        {"bad hex in the key", replaced("key 00", "key 0G")},
        {"lower case hex in the key", replaced("key 00010203", "key 000102ab")},
        {"key of an odd length", replaced("key 00", "key 0")},
        {"no code", replaced("code 32", "code 00")},
        {"code too long", replaced("code 32", "code 132")},
        {"a read flag of 2", replaced("before 1 ", "before 2 ")},
        {"a word missing in before", replaced(" 08 0801", " 0801")},
        {"two spaces", replaced("amount ", "amount  ")},
        {"amount not a number", replaced("amount 100.50", "amount 1O0.50")},
        {"amount too long", replaced("amount 100.50", "amount " + std::string(24, '1'))},
        {"too long", replaced(keyLine, "key " + std::string(20000, '0') + "\n"), true},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        remove(kBad);
        std::ofstream(kFile, std::ios::binary) << c.text;
        PendingCommand parsed;
        EXPECT_EQ(pending_parse(c.text.data(), c.text.size(), parsed), c.record);
        EXPECT_EQ(parsed.code, c.record ? TM_CASH_IN : 0);
        PendingCommand loaded;
        EXPECT_EQ(pending_load(loaded), PENDING_DAMAGED);
        EXPECT_EQ(loaded.code, 0);
        EXPECT_EQ(ReadAll(kFile), c.text) << "left where it is until told";
        EXPECT_TRUE(pending_set_aside());
        EXPECT_FALSE(Exists(kFile));
        EXPECT_EQ(ReadAll(kBad), c.text) << "set aside as it was";
        EXPECT_EQ(pending_load(loaded), PENDING_NONE);
    }
    // One set aside before stays as it was: the next goes beside it.
    std::ofstream(kFile, std::ios::binary) << "second";
    EXPECT_TRUE(pending_set_aside());
    EXPECT_EQ(ReadAll(kBad), kCases[sizeof kCases / sizeof kCases[0] - 1].text);
    EXPECT_EQ(ReadAll(std::string(kBad) + ".2"), "second");
    // What cannot be read at all is no more known to be nothing.
    ASSERT_EQ(mkdir(kFile, 0755), 0);
    PendingCommand loaded;
    EXPECT_EQ(pending_load(loaded), PENDING_DAMAGED);
    ASSERT_EQ(rmdir(kFile), 0);
    // The good text, for the sake of the cases above, does load.
    std::ofstream(kFile, std::ios::binary) << good;
    EXPECT_EQ(pending_load(loaded), PENDING_WHOLE);
    EXPECT_EQ(loaded.code, TM_CASH_IN);
}

// Each change of the file counts only once its folder is flushed too, after
// the change: the record's name once it is written (its contents flushed
// first), its removal, its setting aside. Without the folder's flush a
// power cut could take the new name, or bring the old one back.
TEST_F(PendingCommandTest, EachChangeIsFlushedWithItsFolder)
{
    const std::string data = SpyPath("data");
    const std::string record = data + "/pending_command";
    const struct {
        const char *what;
        std::function<bool()> change;
        std::vector<std::string> calls;
    } kCases[] = {
        {"kept", [] { return pending_store(Deposit()); },
         {"fsync " + record + ".new", "rename " + record + ".new " + record, "fsync-folder " + data}},
        {"removed", [] { return pending_remove(); }, {"unlink " + record, "fsync-folder " + data}},
        {"set aside", [] { return pending_set_aside(); },
         {"rename " + record + " " + record + ".bad", "fsync-folder " + data}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pending_store(Close()));
        FileCallSpy spy;
        EXPECT_TRUE(c.change());
        EXPECT_EQ(spy.Calls(data), c.calls);
    }
}

// A change that cannot be made, or not made to last, says why: a record
// whose folder cannot be flushed is taken back (nothing is sent on it); one
// that cannot be removed or set aside stays as it was, byte for byte, and
// so does every one set aside before.
TEST_F(PendingCommandTest, AChangeThatFailsSaysWhy)
{
    const std::string data = SpyPath("data");
    const std::string damaged = "code 3";
    const auto setAsideBefore = [] {
        for (int n = 1; n < 99; ++n)
            std::ofstream(std::string(kBad) + (n == 1 ? "" : "." + std::to_string(n)), std::ios::binary)
                << "earlier " << n;
    };
    const struct {
        const char *what;
        std::function<void(FileCallSpy &)> block;
        std::function<bool(int *)> change;
        int error;
        const char *left; // the record after it, null when there is none
    } kCases[] = {
        {"kept, its folder not flushed", [&data](FileCallSpy &spy) { spy.FailFolder(data, EIO); },
         [](int *error) { return pending_store(Deposit(), error); }, EIO, nullptr},
        {"removed, a folder at its name",
         [](FileCallSpy &) {
             ASSERT_EQ(remove(kFile), 0);
             ASSERT_EQ(mkdir(kFile, 0755), 0);
             std::ofstream(std::string(kFile) + "/inside") << "x";
         },
         [](int *error) { return pending_remove(error); }, EISDIR, ""},
        {"removed, its folder not flushed", [&data](FileCallSpy &spy) { spy.FailFolder(data, EIO); },
         [](int *error) { return pending_remove(error); }, EIO, nullptr},
        {"set aside, a folder at the last free name",
         [&](FileCallSpy &) {
             setAsideBefore();
             ASSERT_EQ(mkdir((std::string(kBad) + ".99").c_str(), 0755), 0);
         },
         [](int *error) { return pending_set_aside(error); }, EISDIR, damaged.c_str()},
        {"set aside, its folder not flushed", [&data](FileCallSpy &spy) { spy.FailFolder(data, EIO); },
         [](int *error) { return pending_set_aside(error); }, EIO, nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system("rm -rf data && mkdir data"), 0);
        std::ofstream(kFile, std::ios::binary) << damaged;
        FileCallSpy spy;
        c.block(spy);
        int error = 0;
        EXPECT_FALSE(c.change(&error));
        EXPECT_EQ(error, c.error) << strerror(error);
        EXPECT_FALSE(Exists("data/pending_command.new"));
        struct stat st;
        if (!c.left) {
            EXPECT_FALSE(Exists(kFile));
        } else if (*c.left) {
            EXPECT_EQ(ReadAll(kFile), c.left);
        } else {
            EXPECT_TRUE(lstat(kFile, &st) == 0 && S_ISDIR(st.st_mode)) << "the folder left as it was";
        }
        if (Exists("data/pending_command.bad.2")) {
            for (int n = 1; n < 99; ++n)
                EXPECT_EQ(ReadAll(std::string(kBad) + (n == 1 ? "" : "." + std::to_string(n))),
                          "earlier " + std::to_string(n));
        }
    }
}

} // namespace
