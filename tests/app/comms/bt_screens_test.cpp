// The Bluetooth links' screens in-process: the toolkit in its own UI thread
// (real time), keys through the keypad FIFO as each screen comes up in the
// trace, the library's stand-in loaded as the program loads it and scripted
// by its control file. Every failure box of the SPP and PAN links, the
// device chooser and its cancel, stored-address matching as the boxes show
// it.
#include "FiscalFixture.h"

#include <string.h>
#include <sys/stat.h>

#include "BtFixture.h"
#include "JsonLines.h"
#include "CommsFixture.h"
#include "bt_link.h"
#include "conn_record.h"
#include "ext_mode.h"
#include "vuMenu.h"

namespace commstest {
namespace {

using fiscaltest::DigitKey;
using fiscaltest::KEY_CANCEL;
using fiscaltest::KEY_ENTER;
using fiscaltest::Step;

// Title of the boxes with an error in the cases below.
const char *kError = u8"ОШИБКА";
const char *kChooser = u8"ВЫБОР BLUETOOTH";
// Box title used where a case has no title of its own, and for the SPP link's progress boxes.
const char *kName = "T300_0000000001";

class BtScreensTest : public fiscaltest::FiscalTest, public NetRoot, public BtRoot {
protected:
    void SetUp() override
    {
        FiscalTest::SetUp();
        if (HasFatalFailure())
            return;
        NetRoot::root = FiscalTest::root;
        ASSERT_EQ(system(("mkdir -p " + NetRoot::root + "/data/osal").c_str()), 0);
        // Dropping any test script makes the network calls follow the file script again, and the
        // fakes' state starts afresh for each test.
        OsTestNetScript(nullptr, nullptr, 0);
        conn_clear_active();
        Install(FiscalTest::root, BT_LIBRARY);
        ASSERT_EQ(bt_load_library(), 1);
    }
    void TearDown() override
    {
        // The module is closed before the fixture's own teardown, so no test leaves it open.
        bt_close(0);
        OsTestNetScript(nullptr, nullptr, 0);
        conn_clear_active();
        FiscalTest::TearDown();
    }
    // An empty mac means no stored device, so the connect calls scan and show the chooser; waitMs
    // goes to bt_wait_connect_ms.
    conn_record Record(const char *mac = "", uint32_t waitMs = 5000)
    {
        conn_record r;
        memset(&r, 0, sizeof r);
        r.type = CONN_BT;
        r.dhcp = 1;
        r.timeout_ms = 10000;
        r.bt_scan_time = 10;
        r.bt_wait_connect_ms = waitMs;
        strcpy(r.bt_mac, mac);
        return r;
    }
    // The keys are queued per screen before the call, and the script is ended before the call's
    // result is handed back.
    int Run(std::vector<Step> steps, const std::function<int()> &call)
    {
        Script(std::move(steps));
        int r = call();
        EndScript();
        return r;
    }
    // The last box's title and text and its flags.
    std::string LastBox() { return Boxes().empty() ? "" : Boxes().back(); }
    // The flags of the last msgbox traced; every failure case expects "9".
    std::string LastFlags() { return Trace("msgbox").empty() ? "" : Trace("msgbox").back().Get("flags"); }
};

// One scripted failure: the control line, the box it must show, the call's result and whether the
// module ends up closed.
struct FailureCase {
    const char *control;
    const char *title; // null: the terminal's name
    const char *text;
    int result;
    bool closes; // the module is closed after the box
};

TEST_F(BtScreensTest, EverySppFailureHasItsBox)
{
    // Each control lists the stored device, so only the case's own line makes the connect fail.
    const std::string devices = "device AA:BB:CC:DD:EE:01 Printer\n";
    const FailureCase cases[] = {
        {"fail OsBluetoothOpen -1004\n", kError, u8"Bluetooth модуль не открыт (не найден)\n(ret = -1004)", -1006, true},
        {"fail OsBluetoothSetSecurityCallback -7\n", kError, "OsBluetoothSetSecurityCallback(), ret = -7", -41, true},
        {"fail OsBREDRSetCallback -8\n", nullptr, "OsBREDRSetCallback ret = -8", -8, false},
        {"fail OsBluetoothSetPairAuth -9\n", nullptr, "OsBluetoothSetPairAuth ret = -9", -9, false},
        {"fail OsBREDRStartScan -10\n", nullptr, "OsBREDRStartScan ret = -10", -10, false},
        {"scan none\n", kError, u8"Время ожидания соединения истекло", -3, true},
        {"fail OsBREDRStartPair -11\n", nullptr, "OsBREDRStartPair ret = -11", -11, false},
        {"fail OsBREDRStartSPPConnect -12\n", nullptr, "OsBREDRStartSPPConnect ret = -12", -12, false},
    };
    for (const FailureCase &c : cases) {
        Control(devices + c.control);
        conn_record r = Record("AA:BB:CC:DD:EE:01", 600);
        size_t mark = BtMark();
        const std::string title = c.title ? c.title : kName;
        // The only step is ENTER on the failure box, whose title is the case's title or kName.
        EXPECT_EQ(Run({{title, {KEY_ENTER}}}, [&] { return bt_connect_spp(ui, &r); }), c.result) << c.control;
        EXPECT_EQ(LastBox(), title + "|" + c.text) << c.control;
        EXPECT_EQ(LastFlags(), "9") << c.control;
        // SPP leaves the module open after some failures: closes is false there, and the last
        // library call since the mark must then be another one.
        EXPECT_EQ(BtCalls(mark).back() == "OsBluetoothClose", c.closes) << c.control;
    }
    // Nothing found: the count, under the terminal's name.
    Control("# nothing near\n");
    conn_record r = Record("AA:BB:CC:DD:EE:01");
    EXPECT_EQ(Run({{kName, {KEY_ENTER}}}, [&] { return bt_connect_spp(ui, &r); }), -1);
    EXPECT_EQ(LastBox(), std::string(kName) + u8"|Найдено: 0 устройств");
}

TEST_F(BtScreensTest, EveryPanFailureHasItsBoxAndClosesTheModule)
{
    const std::string devices = "device AA:BB:CC:DD:EE:01 Office\n";
    const FailureCase cases[] = {
        {"fail OsBluetoothOpen -1004\n", kError, u8"Bluetooth модуль не открыт (не найден)\n(ret = -1004)", -1006, true},
        {"fail OsBluetoothSetSecurityCallback -7\n", kError, "OsBluetoothSetSecurityCallback(), ret = -7", -41, true},
        {"fail OsPanSetCallback -8\n", kError, "OsPANSetCallback(), ret = -8", -41, true},
        {"fail OsBluetoothSetPairAuth -9\n", kError, "OsBluetoothSetPairAuth(), ret = -9", -41, true},
        {"fail OsPanStartScan -10\n", kError, "OsPanStartScan ret = -10\nDuration: 10\nServices: 4", -41, true},
        {"scan none\n", kError, u8"Время сканирования истекло", -3, true},
        {"# nothing near\n", kError, u8"Bluetooth устройства не найдены!", -41, true},
    };
    for (const FailureCase &c : cases) {
        // The nothing-near case uses its control alone, so no device is listed; every other case
        // adds the device first.
        Control(c.control[0] == '#' ? std::string(c.control) : devices + c.control);
        // No stored address, so each of these fails during the scan part of the PAN connect.
        conn_record r = Record("", 5000);
        size_t mark = BtMark();
        EXPECT_EQ(Run({{c.title, {KEY_ENTER}}}, [&] { return bt_connect_pan(ui, &r); }), c.result) << c.control;
        EXPECT_EQ(LastBox(), std::string(c.title) + "|" + c.text) << c.control;
        EXPECT_EQ(LastFlags(), "9") << c.control;
        EXPECT_EQ(BtCalls(mark).back(), "OsBluetoothClose") << c.control;
    }
    // With a stored device: the role, the connect request, the wait.
    const FailureCase stored[] = {
        {"fail OsPanSetRole -11\n", kError, "OsPanSetRole ret = -11", -41, true},
        {"fail OsPanConnect -12\n", kError, u8"Ошибка в параметрах подключения\nOsPanConnect ret = -12", -41, true},
        {"pan-check 5\n", kError, u8"Время ожидания соединения истекло", -3, true},
    };
    // With a stored address the scan is skipped and the failures come from the role, the connect
    // request or the wait.
    for (const FailureCase &c : stored) {
        Control(devices + c.control);
        conn_record r = Record("AA:BB:CC:DD:EE:01", 5000);
        size_t mark = BtMark();
        EXPECT_EQ(Run({{c.title, {KEY_ENTER}}}, [&] { return bt_connect_pan(ui, &r); }), c.result) << c.control;
        EXPECT_EQ(LastBox(), std::string(c.title) + "|" + c.text) << c.control;
        EXPECT_EQ(BtCalls(mark).back(), "OsBluetoothClose") << c.control;
        EXPECT_EQ(BtCount("OsPanStartScan", mark), 0) << "a stored device is not looked for";
    }
}

// However many devices (up to the 32 of a scan), every row of the chooser
// carries its number once: in its text, the menu drawing none beside it.
TEST_F(BtScreensTest, EveryChooserRowCarriesItsNumberOnce)
{
    // One row, the last one-digit count, the first two-digit count and the full 32.
    for (int count : {1, 9, 10, 32}) {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i)
            names.push_back("Device " + std::to_string(i));
        // The pointers point into names, which stays unchanged for the whole pass.
        std::vector<const char *> list;
        for (const std::string &n : names)
            list.push_back(n.c_str());
        std::vector<std::string> texts;
        bool numbersBeside = true;
        // The step runs while the chooser is the modal form: it records the accelerator option and
        // every row's text, then cancels.
        Script({Step(kChooser, {KEY_CANCEL}, [&] {
            vuMenu *menu = dynamic_cast<vuMenu *>(ui->modalForm.load());
            ASSERT_NE(menu, nullptr);
            numbersBeside = menu->IsOption(VU_MO_ACCEL) != 0;
            for (vuViewObject *o = menu->GetFirst(); o; o = menu->GetNext(o))
                if (vuMenuItem *row = dynamic_cast<vuMenuItem *>(o))
                    texts.push_back(row->GetText());
        })});
        // Starts at 5 so that the cancel is seen to write -1 rather than leave the index alone.
        int index = 5;
        EXPECT_EQ(bt_choose_device(list.data(), count, &index), -1);
        EndScript();
        EXPECT_EQ(index, -1);
        // numbersBeside starts true, so a step that never ran fails here too.
        EXPECT_FALSE(numbersBeside);
        ASSERT_EQ(texts.size(), names.size());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(texts[static_cast<size_t>(i)], std::to_string(i + 1) + " " + names[static_cast<size_t>(i)]);
    }
}

TEST_F(BtScreensTest, PanChooserTakesTheChosenDeviceAndItsCancelEndsQuietly)
{
    Control("device AA:BB:CC:DD:EE:01 Office\ndevice AA:BB:CC:DD:EE:02 Laptop\n"
            "device AA:BB:CC:DD:EE:03 Receipt printer of the back office with a long name\n");
    Net("dhcp-start bt 0\n");
    conn_record r = Record("", 5000);
    strcpy(r.bt_pin, "1234");
    r.bt_scan_time = 20;
    // Digit 2 picks the second row, Laptop.
    EXPECT_EQ(Run({{kChooser, {DigitKey('2')}}}, [&] { return bt_connect_pan(ui, &r); }), 0);
    // Each row is its number and the name, a long one ending in "..."
    // within its row.
    std::vector<jsonl::Json> rows;
    for (const auto &e : Trace("screen")) {
        jsonl::Json screen;
        // Rows come only from screens with the chooser's header; at least the three listed devices
        // must be among them.
        if (e.Get("header") == u8"ВЫБОР BLUETOOTH" && jsonl::Parse(e.line, &screen))
            for (const jsonl::Json &item : screen["items"])
                if (jsonl::Text(item, "kind") == "row")
                    rows.push_back(item);
    }
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(jsonl::Text(rows[0], "label"), "1 Office");
    EXPECT_EQ(jsonl::Text(rows[1], "label"), "2 Laptop");
    const std::string cut = jsonl::Text(rows[2], "label");
    // The long name is cut so that its label ends in "..." and its drawn width (tw) stays within
    // the row's width (w).
    EXPECT_EQ(cut.rfind("3 Receipt print", 0), 0u) << cut;
    EXPECT_EQ(cut.substr(cut.size() - 3), "...") << cut;
    for (const jsonl::Json &row : rows)
        EXPECT_LE(jsonl::Number(row, "tw"), jsonl::Number(row, "w")) << jsonl::Text(row, "label");
    // The library gets the chosen address, the record's PIN and its scan time of 20.
    EXPECT_EQ(BtLast("OsPanConnect").Arg("addr"), "AA:BB:CC:DD:EE:02");
    EXPECT_EQ(BtLast("OsBluetoothSetPairAuth").Arg("pin"), "1234");
    EXPECT_EQ(BtLast("OsPanStartScan").Arg("duration"), "20");
    EXPECT_STREQ(r.bt_mac, "AA:BB:CC:DD:EE:02");
    EXPECT_STREQ(r.bt_name, "Laptop");
    EXPECT_STREQ(r.bt_pin, "1234");
    EXPECT_EQ(r.bt_scan_time, 20);
    std::vector<std::string> boxes = Boxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), u8"СОЕДИНЕНИЕ|Соединяемся с Bluetooth\nLaptop"), boxes.end());
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), u8"СОЕДИНЕНИЕ|Инициализация соединения с точкой Bluetooth"),
              boxes.end());
    // The first link is closed before the second connect opens the module again.
    bt_close(0);

    conn_record other = Record("", 5000);
    size_t box = Boxes().size(), mark = BtMark();
    // A cancelled PAN chooser answers -41 with no error box and no connect request, and leaves the
    // record's address empty.
    EXPECT_EQ(Run({{kChooser, {KEY_CANCEL}}}, [&] { return bt_connect_pan(ui, &other); }), -41);
    for (const std::string &b : Boxes(box))
        EXPECT_EQ(b.find(kError), std::string::npos) << b;
    EXPECT_EQ(BtCount("OsPanConnect", mark), 0);
    EXPECT_STREQ(other.bt_mac, "");
}

TEST_F(BtScreensTest, SppChooserStoresTheDeviceAndCancelGivesMinusOne)
{
    Control("device AA:BB:CC:DD:EE:01 Printer\ndevice AA:BB:CC:DD:EE:02 Scales\ndelay pair 2000\n");
    conn_record r = Record("", 5000);
    EXPECT_EQ(Run({{kChooser, {DigitKey('1')}}}, [&] { return bt_connect_spp(ui, &r); }), 0);
    EXPECT_STREQ(r.bt_mac, "AA:BB:CC:DD:EE:01");
    EXPECT_STREQ(r.bt_name, "Printer");
    std::vector<std::string> boxes = Boxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), std::string(kName) + u8"|Поиск Bluetooth устройств..."),
              boxes.end());
    EXPECT_EQ(boxes.back(), std::string(kName) + u8"|MAC: AA:BB:CC:DD:EE:01\nName: Printer\nСоединение...");
    // Ends the SPP link before the cancel run.
    bt_com_close();

    conn_record other = Record("", 5000);
    size_t mark = BtMark();
    // A cancelled SPP chooser answers -1 before any pairing starts.
    EXPECT_EQ(Run({{kChooser, {KEY_CANCEL}}}, [&] { return bt_connect_spp(ui, &other); }), -1);
    EXPECT_EQ(BtCount("OsBREDRStartPair", mark), 0);
}

TEST_F(BtScreensTest, SppStoredAddressMatchesAcrossSeparatorsOrLeavesTheNameEmpty)
{
    // The scan lists addresses with dashes while the record holds colons; the stored address must
    // still find the name Scales.
    Control("device AA-BB-CC-DD-EE-01 Printer\ndevice AA-BB-CC-DD-EE-02 Scales\ndelay pair 2000\n");
    conn_record r = Record("AA:BB:CC:DD:EE:02", 5000);
    // No steps: a successful connect leaves only boxes that need no key.
    EXPECT_EQ(Run({}, [&] { return bt_connect_spp(ui, &r); }), 0);
    EXPECT_EQ(LastBox(), std::string(kName) + u8"|MAC: AA:BB:CC:DD:EE:02\nName: Scales\nСоединение...");
    EXPECT_STREQ(r.bt_name, "Scales");
    bt_com_close();

    conn_record unknown = Record("11:22:33:44:55:66", 5000);
    // An address that the scan does not find still gets a connect attempt with an empty name, and
    // its failure box is dismissed with ENTER.
    EXPECT_EQ(Run({{kName, {KEY_ENTER}}}, [&] { return bt_connect_spp(ui, &unknown); }), -1012);
    std::vector<std::string> boxes = Boxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2], std::string(kName) + u8"|MAC: 11:22:33:44:55:66\nName: \nСоединение...");
    EXPECT_EQ(boxes.back(), std::string(kName) + "|OsBREDRStartSPPConnect ret = -1012");
}

// The serial device opened by name: a box names it once; the descriptor
// already open is handed back without a box.
TEST_F(BtScreensTest, NamedSerialDeviceIsShownOnce)
{
    // Its result is ignored: the folder may already exist.
    mkdir((NetRoot::root + "/dev").c_str(), 0777); // the screen's folder may be there
    // The pty's slave stands for the serial device at /dev/rfcomm0 under the root; an empty slave
    // path ends the test.
    PtyDevice pty(NetRoot::root + "/dev/rfcomm0");
    ASSERT_FALSE(pty.slave.empty());
    Control("device AA:BB:CC:DD:EE:01 Printer\ndelay pair 2000\n");
    conn_record r = Record("AA:BB:CC:DD:EE:01", 5000);
    ASSERT_EQ(Run({}, [&] { return bt_connect_spp(ui, &r); }), 0);
    size_t boxes = Boxes().size();
    int fd = -1;
    // The descriptor is kept from inside the call; Run's own result is not used.
    Run({{"DEVNAME", {KEY_ENTER}}}, [&] { return fd = bt_com_open_named(ui); });
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Boxes(boxes), std::vector<std::string>{"DEVNAME|Device name:\n/dev/rfcomm0"});
    // A second open returns the same descriptor and shows no further box.
    EXPECT_EQ(bt_com_open_named(ui), fd);
    EXPECT_EQ(Boxes().size(), boxes + 1) << "no second box";
    bt_com_close();
}

// The work with a PC's wait for a PC over the serial port, with the toolkit
// in this thread on the virtual clock: the box is redrawn with a pause
// between passes, not as fast as the loop turns, for the whole minute, and
// then the time-out's box comes.
class BtWaitTest : public BtScreensTest {
protected:
    // The toolkit runs in this thread rather than in its own UI thread.
    BtWaitTest() { threadMode = false; }
};

TEST_F(BtWaitTest, TheSerialWaitPausesBetweenItsRedrawsAndEndsAfterAMinute)
{
    Control("# no PC comes\n");
    ext_link_kind = EXT_LINK_BT_SPP;
    // A user's PAN link up: the mode closes the module, so it is down after.
    conn_active.type = CONN_BT;
    // An active BT connection is published, so the mode starts with a user's link up.
    conn_publish_type();
    // Queued before the run: the ENTER waits for the time-out's box.
    Key(KEY_ENTER); // the time-out's box
    uint32_t start = OsGetTickCount();
    run_external_mode(ui);
    uint32_t spent = OsGetTickCount() - start;
    // Counts the wait box's redraws by their fixed opening text.
    int waits = 0;
    for (const auto &e : Trace("msgbox"))
        waits += e.Get("text").rfind(u8"ЖДЕМ ПОДКЛЮЧЕНИЯ ПО BLUETOOTH\nОСТАЛОСЬ ", 0) == 0;
    // At least 120 and at most 301 redraws in the minute: a pause of between 200 and 500 ms per
    // pass.
    EXPECT_GE(waits, 60000 / 500);
    EXPECT_LE(waits, 60000 / 200 + 1);
    EXPECT_GT(spent, 60000u);
    EXPECT_EQ(LastBox(), std::string(kError) + u8"|ВРЕМЯ ОЖИДАНИЯ СОЕДИНЕНИЯ ИСТЕКЛО");
    EXPECT_EQ(BtCalls().back(), "OsBluetoothClose") << "the module closed at the end";
    // The connection published above is down once the mode ends.
    EXPECT_EQ(conn_is_up(), 0);
}

} // namespace
} // namespace commstest
