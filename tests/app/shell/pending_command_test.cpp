// The pending command's file on a real folder: a record comes back as it
// was kept, every byte of its key included; a file that is not a whole
// record loads as damaged, never judged from, and is set aside when asked;
// a record that cannot be kept says why and leaves nothing half-written.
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

#include "TMCodes.h"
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

TEST_F(PendingCommandTest, ADamagedFileIsToldDamagedAndSetAsideWhole)
{
    const std::string good = pending_format(Deposit());
    const auto replaced = [&good](const std::string &from, const std::string &to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const size_t keyAt = good.find("key ");
    const std::string keyLine = good.substr(keyAt, good.find('\n', keyAt) + 1 - keyAt);
    const struct {
        const char *what;
        std::string text;
        bool record = false; // a record, only bigger than any the program writes
    } kCases[] = {
        {"empty", ""},
        {"cut in a line", good.substr(0, good.size() / 2)},
        {"last line cut", good.substr(0, good.size() - 1)},
        {"a line missing", replaced("amount 100.50\n", "")},
        {"the totals missing", good.substr(0, good.find("deposits "))},
        {"a line twice", good + "amount 100.50\n"},
        {"the key twice", good + keyLine},
        {"an unknown line", good + "note 1\n"},
        {"an empty line", good + "\n"},
        {"CR LF line ends", replaced("\n", "\r\n")},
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

} // namespace
