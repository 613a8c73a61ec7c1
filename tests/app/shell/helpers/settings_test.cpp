// The settings store on real files in a folder of the test's own.
#include "settings.h"
#include "kfn_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test runs with its own fresh temporary folder as the current directory, so the store's
// relative data/kktsettings.xml lands there. The settings calls take no object, so their state
// lives across tests; TearDown frees it before deleting the folder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/settings_test_XXXXXX";
        dir_ = mkdtemp(tmpl);
        // Every path in these tests is relative, so without this chdir they would point into
        // whatever folder the runner started in.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        // Frees the loaded tree first, so the next test's settings_load does not start from this
        // one.
        settings_free();
        (void)chdir("/");
        (void)system(("rm -rf " + dir_).c_str());
    }
    static void writeFile(const std::string &text)
    {
        // The mkdir result is ignored on purpose: the corrupt-file loop calls writeFile again
        // while data already exists, and that second mkdir fails with EEXIST.
        mkdir("data", 0777);
        // The temporary ofstream closes at the end of this statement, so the whole text is on disk
        // before settings_load reads it.
        std::ofstream("data/kktsettings.xml") << text;
    }
    static std::string readFile()
    {
        std::ifstream in("data/kktsettings.xml");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Saves fail while a directory stands at the temporary file's name.
    static void failSaves(bool on)
    {
        // A failing ASSERT here only returns from this helper. rmdir succeeds only while the
        // blocking directory is still empty.
        if (on)
            ASSERT_EQ(mkdir("data/kktsettings.xml.new", 0777), 0);
        else
            ASSERT_EQ(rmdir("data/kktsettings.xml.new"), 0);
    }
    std::string dir_;
};

// A missing file loads as an empty tree rather than nullptr. A slash in a section name makes
// nested elements, and the second load proves the text reads back.
TEST_F(SettingsTest, MissingFileGivesAnEmptyTreeThatSavesAndReadsBack)
{
    ASSERT_NE(settings_load(), nullptr);
    EXPECT_EQ(settings_get("CmdToCash", "sum"), nullptr);
    settings_set("CmdToCash", "sum", "5.00");
    settings_set("shift/ofd", "addr", "ofd.example");
    ASSERT_EQ(settings_save(), 0);
    std::string text = readFile();
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the XML declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"", 0), 0u) << text;
    EXPECT_NE(text.find("<shift><ofd addr=\"ofd.example\""), std::string::npos) << "nested, not a literal name";

    settings_free();
    ASSERT_NE(settings_load(), nullptr);
    EXPECT_STREQ(settings_get("CmdToCash", "sum"), "5.00");
    EXPECT_STREQ(settings_get("shift/ofd", "addr"), "ofd.example");
    EXPECT_NE(settings_ofd_node(), nullptr);
}

// Indentation and the text inside ofd are ignored. Of two common sections only the first is read
// and written. An absent root attribute (info) reads as an empty string, while a null section or a
// missing path gives nullptr.
TEST_F(SettingsTest, IndentedFilesAndFirstOfTwoSections)
{
    writeFile("<?xml version=\"1.0\"?>\n<settings dt=\"2026\">\n  <common a=\"1\"/>\n  <common a=\"2\"/>\n"
              "  <shift>\n    <ofd port=\"7777\">text</ofd>\n  </shift>\n</settings>\n");
    ASSERT_NE(settings_load(), nullptr);
    EXPECT_STREQ(settings_get("common", "a"), "1");
    settings_set("common", "a", "3");
    EXPECT_STREQ(settings_get("common", "a"), "3");
    EXPECT_STREQ(settings_get("shift/ofd", "port"), "7777");
    EXPECT_STREQ(settings_root_dt(), "2026");
    EXPECT_STREQ(settings_root_info(), "");
    EXPECT_EQ(settings_get(nullptr, "a"), nullptr);
    EXPECT_EQ(settings_get("shift/none", "a"), nullptr);
}

TEST_F(SettingsTest, FileWithoutDeclarationIsRead)
{
    writeFile("<settings><printer linefeed=\"3\"/></settings>");
    ASSERT_NE(settings_load(), nullptr);
    EXPECT_STREQ(settings_get("printer", "linefeed"), "3");
}

// Covers an unclosed tag, the wrong root, text that is not XML, and extra content after the root.
// Each one fails to load, so set is ignored, get finds nothing, and save returns 1 rather than 0
// or -1, leaving the bytes on disk as they were.
TEST_F(SettingsTest, CorruptFileIsLeftUntouched)
{
    const std::string bad[] = {"<settings><common a=\"1\"", "<other/>", "garbage",
                               "<settings><common a=\"1\"/></settings></>left over"};
    for (const std::string &text : bad) {
        writeFile(text);
        EXPECT_EQ(settings_load(), nullptr) << text;
        settings_set("common", "a", "2");
        EXPECT_EQ(settings_get("common", "a"), nullptr);
        EXPECT_EQ(settings_save(), 1);
        EXPECT_EQ(readFile(), text);
    }
}

// A failed save returns -1 and rolls memory back to the file's contents. The discarded value "2"
// must not come back on the next successful save.
TEST_F(SettingsTest, FailedSaveKeepsTheOldFile)
{
    writeFile("<?xml version=\"1.0\"?><settings><common a=\"1\"/></settings>");
    ASSERT_NE(settings_load(), nullptr);
    settings_set("common", "a", "2");
    failSaves(true);
    EXPECT_EQ(settings_save(), -1);
    EXPECT_NE(readFile().find("a=\"1\""), std::string::npos);
    EXPECT_STREQ(settings_get("common", "a"), "1") << "memory holds what the file holds";
    failSaves(false);
    EXPECT_EQ(settings_save(), 0);
    EXPECT_NE(readFile().find("a=\"1\""), std::string::npos) << "the value not kept is not written later";
}

TEST_F(SettingsTest, SaveFailingHalfWayKeepsTheOldFile)
{
    const std::string old = "<?xml version=\"1.0\"?><settings><common a=\"1\"/></settings>";
    writeFile(old);
    ASSERT_NE(settings_load(), nullptr);
    // 20000 bytes is far over the 4096-byte limit set below, so the new file can only be written
    // in part.
    settings_set("common", "a", std::string(20000, 'x').c_str());
    // Files of this process may not grow past 4 KiB: the write of the
    // new text stops part of the way through.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is saved so that it can be put back. SIGXFSZ is ignored just above because
    // otherwise a write past RLIMIT_FSIZE would kill the whole test process. With the signal
    // ignored, the write fails with EFBIG and settings_save sees the failure.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = settings_save();
    // The limit is put back right after the save and before any check, so a failing check cannot
    // leave later writes and TearDown capped at 4 KiB.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(readFile(), old);
    EXPECT_NE(access("data/kktsettings.xml.new", F_OK), 0) << "the partial file is removed";
    EXPECT_STREQ(settings_get("common", "a"), "1");
    EXPECT_EQ(settings_save(), 0);
    EXPECT_EQ(readFile().find(std::string(20000, 'x')), std::string::npos);
}

// Every way a screen changes the tree, taken back by a failed save: the
// next save writes exactly what the file held, and the elements the file
// holds are the same ones in memory, where they were.
TEST_F(SettingsTest, FailedSavePutsTheTreeBackToTheFile)
{
    // b is listed before a, so the direct deletion of b below removes the first attribute of
    // common.
    writeFile("<?xml version=\"1.0\"?><settings dt=\"d\"><common b=\"2\" a=\"1\"><moditem sn=\"7\"/></common>"
              "<connections><conn name=\"one\"/><conn name=\"two\"/></connections><note>text</note></settings>");
    ASSERT_NE(settings_load(), nullptr);
    // Saving once first makes held the store's own output form. The checks after the failed and
    // the later save compare against it byte for byte.
    ASSERT_EQ(settings_save(), 0);
    const std::string held = readFile();
    // Node and string addresses are taken now so the rollback can be checked to restore these same
    // objects, not copies of them.
    mxml_node_t *common = settings_node("common");
    mxml_node_t *one = settings_node("connections/conn");
    mxml_node_t *two = mxmlGetNextSibling(one);
    const char *dt = settings_root_dt();

    settings_set("common", "a", "9");                    // a value changed
    settings_set("common", "c", "3");                    // an attribute added
    settings_set("fresh", "k", "v");                     // a section made
    settings_set("common/inner", "k", "v");              // an element made inside one held
    settings_set_attr("connections/conn", "name", "x");  // through the path setter
    // This edit goes through Mini-XML directly instead of the settings setters, yet the failed
    // save below is expected to undo it as well.
    mxmlElementDeleteAttr(common, "b");                  // Mini-XML on the tree itself (b comes first)
    mxmlElementSetAttr(mxmlNewElement(settings_node("connections"), "conn"), "name", "three");
    ASSERT_TRUE(settings_remove(one));
    ASSERT_TRUE(settings_remove(settings_node("fresh")));
    // settings_remove returns false for the root and leaves it in place.
    EXPECT_FALSE(settings_remove(settings_root())) << "the root stays";

    failSaves(true);
    EXPECT_EQ(settings_save(), -1);
    EXPECT_EQ(readFile(), held);
    EXPECT_STREQ(settings_get("common", "a"), "1");
    EXPECT_EQ(settings_get("common", "c"), nullptr);
    EXPECT_EQ(settings_node("fresh"), nullptr);
    EXPECT_EQ(settings_node("common/inner"), nullptr);
    EXPECT_EQ(settings_node("common"), common);
    EXPECT_EQ(settings_node("connections/conn"), one) << "back in its place";
    EXPECT_EQ(mxmlGetNextSibling(one), two);
    EXPECT_EQ(mxmlGetNextSibling(two), nullptr) << "the element made since is gone";
    EXPECT_STREQ(mxmlElementGetAttr(one, "name"), "one");
    EXPECT_EQ(settings_root_dt(), dt) << "an unchanged value keeps its address";
    EXPECT_STREQ(settings_get("common", "b"), "2");
    failSaves(false);
    ASSERT_EQ(settings_save(), 0);
    EXPECT_EQ(readFile(), held);
}

// A successful save is what the next failure goes back to: what it wrote
// stays, an element it removed stays removed.
TEST_F(SettingsTest, SuccessfulSaveIsWhatTheNextFailureKeeps)
{
    // After a successful save, that save becomes the new rollback point. A later failed save
    // returns to it: "made" comes back as the same node, and "old" stays removed.
    writeFile("<settings><common a=\"1\"/><old/></settings>");
    ASSERT_NE(settings_load(), nullptr);
    settings_set("common", "a", "2");
    settings_set("made", "k", "v");
    ASSERT_TRUE(settings_remove(settings_node("old")));
    ASSERT_EQ(settings_save(), 0);
    const std::string held = readFile();

    settings_set("common", "a", "3");
    mxml_node_t *made = settings_node("made");
    settings_remove(made);
    failSaves(true);
    EXPECT_EQ(settings_save(), -1);
    EXPECT_STREQ(settings_get("common", "a"), "2");
    EXPECT_EQ(settings_node("made"), made);
    EXPECT_EQ(settings_node("old"), nullptr);
    failSaves(false);
    ASSERT_EQ(settings_save(), 0);
    EXPECT_EQ(readFile(), held);
}

// Without a file the tree held is the empty one a next start makes.
TEST_F(SettingsTest, FailedFirstSaveLeavesTheEmptyTree)
{
    // With no file on disk, a failed first save leaves the tree with no children, just as a fresh
    // start would.
    ASSERT_NE(settings_load(), nullptr);
    settings_set("shift/ofd", "port", "7001");
    mkdir("data", 0777);
    failSaves(true);
    EXPECT_EQ(settings_save(), -1);
    // access returning -1 means the settings file was never created.
    EXPECT_EQ(access("data/kktsettings.xml", F_OK), -1);
    EXPECT_EQ(mxmlGetFirstChild(settings_root()), nullptr);
    failSaves(false);
    settings_set("common", "a", "1");
    ASSERT_EQ(settings_save(), 0);
    EXPECT_EQ(readFile().find("shift"), std::string::npos) << readFile();
}

// Each path step takes only the first matching child. "a/b" looks only inside the first a, which
// holds just c, and does not go on to the second a.
TEST_F(SettingsTest, PathLookupHasNoBacktracking)
{
    writeFile("<settings><a><c/></a><a><b x=\"1\"/></a></settings>");
    ASSERT_NE(settings_load(), nullptr);
    EXPECT_EQ(settings_node("a/b"), nullptr);
    EXPECT_NE(settings_node("a/c"), nullptr);
    EXPECT_EQ(find_xml_path(nullptr, "a"), nullptr);
}

// set_attr changes or adds attributes only on an element that already exists. A missing element,
// or a null path, name or value, does nothing.
TEST_F(SettingsTest, SetAttrChangesOnlyAnExistingElement)
{
    writeFile("<settings><shift><ofd host=\"a\"/></shift></settings>");
    ASSERT_NE(settings_load(), nullptr);
    settings_set_attr("shift/ofd", "host", "b");
    settings_set_attr("shift/ofd", "port", "7001");
    settings_set_attr("shift/oism", "host", "c"); // no such element: nothing is made
    settings_set_attr(nullptr, "host", "d");
    settings_set_attr("shift/ofd", nullptr, "d");
    settings_set_attr("shift/ofd", "host", nullptr);
    EXPECT_STREQ(settings_get("shift/ofd", "host"), "b");
    EXPECT_STREQ(settings_get("shift/ofd", "port"), "7001");
    EXPECT_EQ(settings_oism_node(), nullptr);
    ASSERT_EQ(settings_save(), 0);
    EXPECT_EQ(readFile().find("oism"), std::string::npos) << readFile();
}

// The count returned is the number of attributes copied, here 3 for a, b and c. An element with no
// attributes gives 0, and a null or text node on either side gives -1.
TEST_F(SettingsTest, CopyXmlAttributesCopiesEveryOneAndOverwrites)
{
    writeFile("<settings><from a=\"1\" b=\"two\" c=\"\"/><to b=\"old\" d=\"4\"/><text>x</text></settings>");
    ASSERT_NE(settings_load(), nullptr);
    mxml_node_t *from = settings_node("from"), *to = settings_node("to");
    EXPECT_EQ(copy_xml_attributes(from, to), 3);
    EXPECT_STREQ(settings_get("to", "a"), "1");
    EXPECT_STREQ(settings_get("to", "b"), "two") << "an attribute already there is replaced";
    EXPECT_STREQ(settings_get("to", "c"), "");
    EXPECT_STREQ(settings_get("to", "d"), "4") << "one the source lacks stays";
    EXPECT_STREQ(settings_get("from", "b"), "two") << "the source is unchanged";
    EXPECT_EQ(copy_xml_attributes(settings_node("text"), to), 0);
    EXPECT_EQ(copy_xml_attributes(nullptr, to), -1);
    EXPECT_EQ(copy_xml_attributes(from, nullptr), -1);
    EXPECT_EQ(copy_xml_attributes(from, mxmlGetFirstChild(settings_node("text"))), -1) << "a text node";
}

TEST_F(SettingsTest, AttrForDevicePrefersTheSerialNumberThenTheTaxpayerNumber)
{
    writeFile("<settings><printer linefeed=\"3\" qr=\"4\">"
              "<moditem inn=\"7700000001\" linefeed=\"5\"/>"
              "<moditem sn=\"0000000000000007\" qr=\"9\"/>"
              "<moditem sn=\"0000000000000007\" linefeed=\"8\"/>"
              "<moditem sn=\"0000000000000002\" linefeed=\"6\"/>"
              "</printer></settings>");
    ASSERT_NE(settings_load(), nullptr);
    // kfn_state is shared by the whole program, so the serial and taxpayer number are saved here
    // and restored at the end.
    const std::string savedSerial = kfn_state.kkt_serial, savedInn = kfn_state.inn;
    struct Case {
        const char *serial, *inn, *key, *expected;
    } cases[] = {
        {"0000000000000007", "7700000001", "qr", "9"},       // the serial's first entry
        {"0000000000000007", "7700000001", "linefeed", "3"}, // that entry lacks it: the section's
        {"0000000000000002", "7700000001", "linefeed", "6"}, // serial wins over the taxpayer number
        {"0000000000000005", "7700000001", "linefeed", "5"}, // no serial entry: by taxpayer number
        {"0000000000000005", "7700000009", "linefeed", "3"}, // neither: the section's
        {"", "", "linefeed", "3"},                           // unknown numbers match nothing
        {"0000000000000007", "7700000001", "absent", nullptr},
    };
    for (const Case &c : cases) {
        // snprintf with the field's size keeps each case's text within the fixed buffer.
        std::snprintf(kfn_state.kkt_serial, sizeof kfn_state.kkt_serial, "%s", c.serial);
        std::snprintf(kfn_state.inn, sizeof kfn_state.inn, "%s", c.inn);
        const char *v = settings_attr_for_device("printer", c.key);
        if (c.expected)
            EXPECT_STREQ(v, c.expected) << c.serial << " " << c.inn << " " << c.key;
        else
            EXPECT_EQ(v, nullptr) << c.key;
    }
    EXPECT_EQ(settings_attr_for_device("nosuch", "linefeed"), nullptr);
    EXPECT_EQ(settings_attr_for_device("printer", nullptr), nullptr);
    std::snprintf(kfn_state.kkt_serial, sizeof kfn_state.kkt_serial, "%s", savedSerial.c_str());
    std::snprintf(kfn_state.inn, sizeof kfn_state.inn, "%s", savedInn.c_str());
}

// Examples from the table: a bare "30" gives 30000 while "1500" stays 1500; "2s" and "20 s" give
// seconds in ms; "250ms", "3MS", empty and null all give 1000. Unreadable text gives the default,
// or 45000 when the default is 0 or negative, and a huge number stops at INT_MAX.
TEST(SettingsTimeouts, ParseTimeoutMs)
{
    struct Case {
        const char *text;
        int def;
        int expected;
    } cases[] = {
        {"30", 0, 30000},   {"1500", 0, 1500},  {"2s", 0, 2000},     {"250ms", 0, 1000}, {"20 s", 0, 20000},
        {"abc", 5000, 5000}, {"abc", 0, 45000}, {"", 0, 1000},       {nullptr, 0, 1000}, {"3MS", 0, 1000},
        {"5x", -1, 45000},  {"999999999999", 0, 2147483647},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_timeout_ms(c.text, c.def), c.expected) << (c.text ? c.text : "(null)");
}

TEST(SettingsDirs, CopiesAreBounded)
{
    char buf[4];
    // With a 4-byte buffer the copy is cut to three characters plus the terminator.
    EXPECT_STREQ(res_dir(buf, sizeof buf), "./r");
    // With no buffer, data_dir returns its own full string.
    EXPECT_STREQ(data_dir(nullptr, 0), "./data/");
}

} // namespace
