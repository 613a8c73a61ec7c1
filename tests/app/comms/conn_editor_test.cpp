// The connection editor: its radio tables, and its menu and dialogs
// in-process with the toolkit in its own UI thread, keys through the keypad
// as each screen comes up, the settings in ./data/ and the OS stand-in's
// network calls scripted.
#include "FiscalFixture.h"

#include "CommsFixture.h"
#include "conn_api.h"
#include "conn_editor.h"
#include "conn_record.h"
#include "osal.h"
#include "settings.h"

namespace commstest {
namespace {

using fiscaltest::Digits;
using fiscaltest::DigitKey;
using fiscaltest::KEY_BACKSPACE;
using fiscaltest::KEY_CANCEL;
using fiscaltest::KEY_DOWN;
using fiscaltest::KEY_ENTER;
using fiscaltest::Step;

const uint16_t KEY_NEXT_OCTET = 59;
// These are the screens the Script steps match by name: the menu layout file, the connection
// chooser's title, and the title of the box shown once an element is saved.
const char *kMenu = "common_menu_conn_menu.xml";
const char *kChooser = u8"ВЫБОР СОЕДИНЕНИЯ";
const char *kSaved = u8"УСПЕШНО";

TEST(ConnEditorTables, RowsAndValues)
{
    // Row r of the security and mode lists holds sec[r - 1] and auth[r - 1], so row 4 is cipher
    // 0x04 and mode 5. Each value must map back to its own row, or an element would not be written
    // back unchanged.
    const uint32_t sec[] = {0, 0x01, 0x02, 0x04, 0x10, 0x20};
    const int32_t auth[] = {0, 1, 2, 5, 7, 9};
    for (unsigned row = 1; row <= 6; ++row) {
        EXPECT_EQ(conn_sec_row(sec[row - 1]), row);
        EXPECT_EQ(conn_sec_value(row), sec[row - 1]);
        EXPECT_EQ(conn_auth_row(auth[row - 1]), row);
        EXPECT_EQ(conn_auth_value(row), auth[row - 1]);
    }
    // A value without a row shows row 1; a row outside reads as row 1's.
    EXPECT_EQ(conn_sec_row(0x30), 1u);
    // The mode 6 lies between the table's 5 and 7, so it has no row.
    EXPECT_EQ(conn_auth_row(6), 1u);
    // Rows 0 and 7 fall outside 1..6 and read as row 1's value, 0.
    EXPECT_EQ(conn_sec_value(0), 0u);
    EXPECT_EQ(conn_sec_value(7), 0u);
    EXPECT_EQ(conn_auth_value(7), 0);
    // "dhcp": row 1 DHCP, row 2 static; both values have their row, so a
    // static element stays static.
    EXPECT_EQ(conn_dhcp_row(1), 1u);
    EXPECT_EQ(conn_dhcp_row(0), 2u);
    EXPECT_EQ(conn_dhcp_value(1), 1);
    EXPECT_EQ(conn_dhcp_value(2), 0);
    // Rows outside 1..2 read as DHCP, so a row out of range never makes an element static.
    EXPECT_EQ(conn_dhcp_value(0), 1);
    EXPECT_EQ(conn_dhcp_value(3), 1);
    // These are the rows of the type list, counted from 1; row 0 lies before the list.
    EXPECT_EQ(conn_type_of_row(1), CONN_WIFI);
    EXPECT_EQ(conn_type_of_row(2), CONN_GPRS);
    EXPECT_EQ(conn_type_of_row(3), CONN_ETH1);
    EXPECT_EQ(conn_type_of_row(4), CONN_NONE); // no Bluetooth library
    EXPECT_EQ(conn_type_of_row(0), CONN_NONE);
}

// Drives the editor's menu and dialogs over the settings tree of FiscalTest and the scripted
// network calls of NetRoot, both working in one root directory.
class EditorTest : public fiscaltest::FiscalTest, public NetRoot {
protected:
    void SetUp() override
    {
        FiscalTest::SetUp();
        if (HasFatalFailure())
            return;
        // NetRoot takes FiscalTest's root, so the data/ and sys/ trees made next serve both bases.
        NetRoot::root = FiscalTest::root;
        // Creates an eth1 interface whose carrier file holds 1, so the Ethernet link reads as
        // plugged in.
        ASSERT_EQ(system(("mkdir -p " + NetRoot::root + "/data/osal " + NetRoot::root + "/sys/class/net/eth1").c_str()),
                  0);
        std::ofstream(NetRoot::root + "/sys/class/net/eth1/carrier") << "1\n";
        // Every test starts with no network script, two SIM sockets and an empty active record; a
        // test changes these before it runs the editor.
        OsTestNetScript(nullptr, nullptr, 0);
        OsRegSetValue("ro.fac.simsocket", "2");
        conn_clear_active();
    }
    void TearDown() override
    {
        // Drops a link left up by a test, so the next test does not start connected.
        if (conn_is_up())
            conn_disconnect();
        OsTestNetScript(nullptr, nullptr, 0);
        conn_clear_active();
        FiscalTest::TearDown();
    }
    void Connections(const std::string &xml)
    {
        // The whole connections section is replaced. The old section is deleted first so that
        // Section and Conn find only the new one.
        if (mxml_node_t *old = Section())
            mxmlDelete(old);
        mxml_node_t *section = mxmlNewElement(settings_root(), "connections");
        mxmlLoadString(section, xml.c_str(), MXML_OPAQUE_CALLBACK);
    }
    mxml_node_t *Section()
    {
        // Returns the first connections element directly under the settings root, or null when
        // there is none.
        return mxmlFindElement(settings_root(), settings_root(), "connections", nullptr, nullptr, MXML_DESCEND_FIRST);
    }
    mxml_node_t *Conn(int n)
    {
        // Conn(n) counts from 0 and walks siblings with MXML_NO_DESCEND, so nested elements are
        // not counted; past the last sibling it returns null.
        mxml_node_t *e = mxmlFindElement(Section(), Section(), "conn", nullptr, nullptr, MXML_DESCEND_FIRST);
        for (; e && n > 0; --n)
            e = mxmlFindElement(e, Section(), "conn", nullptr, nullptr, MXML_NO_DESCEND);
        return e;
    }
    std::string Attr(mxml_node_t *e, const char *name)
    {
        const char *v = e ? mxmlElementGetAttr(e, name) : nullptr;
        // "-" marks a missing element or attribute, so a check can tell an absent attribute from
        // an empty one.
        return v ? v : "-";
    }
    // Reads the settings file as written to disk, to see what a save put there.
    std::string Saved() { return fiscaltest::ReadFile("data/kktsettings.xml"); }
    void Menu(std::vector<Step> steps)
    {
        // The closing cancel on the menu makes conn_menu return once the scripted screens are
        // done; the script must be set before conn_menu is called.
        steps.push_back({kMenu, {KEY_CANCEL}});
        Script(std::move(steps));
        conn_menu(ui);
        EndScript();
    }
    // The menu's item n (from 1) chosen.
    static std::vector<uint16_t> Item(int n)
    {
        // Item(3) gives DOWN, DOWN, ENTER: n - 1 moves down from the first item, then ENTER.
        std::vector<uint16_t> keys(static_cast<size_t>(n - 1), KEY_DOWN);
        keys.push_back(KEY_ENTER);
        return keys;
    }
};

TEST_F(EditorTest, WifiEditedThroughItsPagesKeepsItsValues)
{
    // auth 9 is row 6, encrypt 16 row 5, a static address row 2: each is
    // shown on its row and written back unchanged.
    Connections("<conn name='office' type='WIFI' apn='Office' pass='secret12' auth='9' encrypt='16' dhcp='0' "
                "ip='10.1.2.3' mask='255.255.255.0' gw='10.1.2.1' dns='10.1.2.2' timeout='20s'/>");
    // Pages 1 to 3 are accepted as shown, so every value written back must be the one read, after
    // passing through its list row.
    Menu({{kMenu, Item(1)},
          {kChooser, {KEY_ENTER}},
          {"common_conn_dlg_wifi_1.xml", {KEY_ENTER}},
          {"common_conn_dlg_wifi_2.xml", {KEY_ENTER}},
          {"common_conn_dlg_wifi_3.xml", {KEY_ENTER}},
          {kSaved, {KEY_ENTER}}});
    mxml_node_t *e = Conn(0);
    EXPECT_EQ(Attr(e, "auth"), "9");
    EXPECT_EQ(Attr(e, "encrypt"), "16");
    EXPECT_EQ(Attr(e, "dhcp"), "0");
    EXPECT_EQ(Attr(e, "ip"), "10.1.2.3");
    EXPECT_EQ(Attr(e, "gw"), "10.1.2.1");
    EXPECT_EQ(Attr(e, "pass"), "secret12");
    // The timeout is written back in milliseconds whatever form the element held: 20s becomes
    // 20000ms.
    EXPECT_EQ(Attr(e, "timeout"), "20000ms");
    EXPECT_EQ(Attr(e, "apn"), "Office");
    EXPECT_EQ(conn_active.type, CONN_NONE) << "the active type is put back";
    // Editing brings no link up.
    EXPECT_EQ(conn_is_up(), 0);
}

// The editor stores the mode and the cipher as numbers, and the connect
// reads them back: an element saved by the editor joins with its own mode
// and cipher, not with what a scan finds.
TEST_F(EditorTest, WifiSavedByTheEditorConnects)
{
    // Mode 7 and cipher 32 go through the pages and are saved; the connect below must then use
    // them.
    Connections("<conn name='office' type='WIFI' apn='Office' pass='secret12' auth='7' encrypt='32'/>");
    Menu({{kMenu, Item(1)},
          {kChooser, {KEY_ENTER}},
          {"common_conn_dlg_wifi_1.xml", {KEY_ENTER}},
          {"common_conn_dlg_wifi_2.xml", {KEY_ENTER}},
          {"common_conn_dlg_wifi_3.xml", {KEY_ENTER}},
          {kSaved, {KEY_ENTER}}});
    ASSERT_EQ(Attr(Conn(0), "auth"), "7");
    // The scripted scan lists Office with numbers other than the saved 7 and 32, so a join
    // carrying 7 and 32 shows the element's own values were used.
    Net("wifi-ap 1 0 -70 Guest\nwifi-ap 9 16 -50 Office\nwifi-connect 0\n");
    // Only calls logged after this mark count, which leaves out the calls the editor made.
    const size_t from = Mark();
    Script({});
    EXPECT_EQ(conn_connect(ui, "office"), 0);
    EndScript();
    bool joined = false, scanned = false;
    std::vector<NetCall> log = Log();
    for (size_t i = from; i < log.size(); ++i) {
        // The log shows the key as ***, so the match checks essid, mode and cipher but not the key
        // itself.
        joined = joined || (log[i].call == "OsWifiConnect" &&
                            log[i].Has("\"essid\":\"Office\",\"auth\":7,\"cipher\":32,\"key\":\"***\""));
        scanned = scanned || log[i].call == "OsWifiScan";
    }
    EXPECT_TRUE(joined) << "joined with the saved mode and cipher";
    // This element is joined without any scan.
    EXPECT_FALSE(scanned);
    EXPECT_EQ(conn_active.type, CONN_WIFI);
}

TEST_F(EditorTest, WifiPagesWalkBackAndCancel)
{
    Connections("<conn name='office' type='WIFI' apn='Office' auth='5'/>");
    size_t saved = Saved().size();
    // Cancel on page 2 goes back to page 1, and cancel there leaves the editor.
    Menu({{kMenu, Item(1)},
          {kChooser, {KEY_ENTER}},
          {"common_conn_dlg_wifi_1.xml", {KEY_ENTER}},
          {"common_conn_dlg_wifi_2.xml", {KEY_CANCEL}},
          {"common_conn_dlg_wifi_1.xml", {KEY_CANCEL}}});
    // The file keeps its size and the element keeps its mode, so nothing was written.
    EXPECT_EQ(Saved().size(), saved);
    EXPECT_EQ(Attr(Conn(0), "auth"), "5");
}

TEST_F(EditorTest, EthernetMadeStaticRenamedAndDeleted)
{
    // New: "type" row 3 (ETH1), "dhcp" row 2 (static), 10.0.0.5.
    std::vector<uint16_t> eth = {DigitKey('8'), DigitKey('8'), DigitKey('5'), KEY_DOWN};
    // ENTER after the address accepts the Ethernet page, and the new element is saved.
    for (uint16_t k : std::initializer_list<uint16_t>{DigitKey('1'), DigitKey('0'), KEY_NEXT_OCTET, KEY_NEXT_OCTET, KEY_NEXT_OCTET, DigitKey('5'),
                       KEY_ENTER})
        eth.push_back(k);
    // Menu item 3 creates a new element, beginning with the type list.
    Menu({{kMenu, Item(3)},
          {"common_conn_dlg_type.xml", {KEY_DOWN, DigitKey('8'), DigitKey('8'), DigitKey('8'), DigitKey('5'), KEY_ENTER}},
          {"common_conn_dlg_eth.xml", eth},
          {kSaved, {KEY_ENTER}}});
    mxml_node_t *e = Conn(0);
    ASSERT_NE(e, nullptr) << Saved();
    // A new element gets the editor's default name.
    EXPECT_EQ(Attr(e, "name"), u8"НОВОЕ");
    EXPECT_EQ(Attr(e, "type"), "ETH1");
    EXPECT_EQ(Attr(e, "dhcp"), "0");
    EXPECT_EQ(Attr(e, "ip"), "10.0.0.5");
    // Nothing was brought up: the record does not claim a link.
    EXPECT_EQ(conn_is_up(), 0);

    // Renamed: an empty name is refused, then "42".
    size_t box = Trace("msgbox").size();
    // Eight backspaces clear the old name. Box counts are taken before each step, so Boxes reports
    // only the boxes that step raised.
    std::vector<uint16_t> clear(8, KEY_BACKSPACE);
    std::vector<uint16_t> typed = clear;
    for (uint16_t k : Digits("42"))
        typed.push_back(k);
    // ENTER is added only after typed was copied, so only clear ends in ENTER and submits the
    // empty name that raises the error box.
    clear.push_back(KEY_ENTER);
    Menu({{kMenu, Item(2)},
          {kChooser, {KEY_ENTER}},
          {"common_conn_dlg_rename.xml", clear},
          {u8"ОШИБКА", {KEY_ENTER}},
          {"common_conn_dlg_rename.xml", typed}});
    EXPECT_EQ(Boxes(box), std::vector<std::string>{u8"ОШИБКА|НАЗВАНИЕ НЕ МОЖЕТ БЫТЬ ПУСТЫМ"});
    EXPECT_EQ(Attr(Conn(0), "name"), "42");
    // The new name also reaches the settings file.
    EXPECT_NE(Saved().find("name=\"42\""), std::string::npos);

    // Deleted: asked first; cancel keeps it, OK removes it.
    Menu({{kMenu, Item(4)}, {kChooser, {KEY_ENTER}}, {u8"ПОДТВЕРДИТЕ", {KEY_CANCEL}}});
    // Cancel in the confirmation box keeps the element.
    EXPECT_NE(Conn(0), nullptr);
    box = Trace("msgbox").size();
    Menu({{kMenu, Item(4)}, {kChooser, {KEY_ENTER}}, {u8"ПОДТВЕРДИТЕ", {KEY_ENTER}}});
    EXPECT_EQ(Boxes(box), std::vector<std::string>{u8"ПОДТВЕРДИТЕ|УДАЛИТЬ СОЕДИНЕНИЕ 42, ВЫ УВЕРЕНЫ?"});
    EXPECT_EQ(Trace("msgbox").back().Get("flags"), "11");
    EXPECT_EQ(Conn(0), nullptr);
    // With its only element deleted, the saved file holds no conn element.
    EXPECT_EQ(Saved().find("<conn "), std::string::npos);
}

TEST_F(EditorTest, WithoutConnectionsEditCreatesAndDeleteRefuses)
{
    size_t box = Trace("msgbox").size();
    // Without elements, edit opens the type list as New does, and delete raises an error box
    // instead of the chooser.
    Menu({{kMenu, Item(1)}, {"common_conn_dlg_type.xml", {KEY_CANCEL}}, {kMenu, Item(4)}, {u8"ОШИБКА", {KEY_ENTER}}});
    EXPECT_EQ(Boxes(box), std::vector<std::string>{u8"ОШИБКА|НЕТ НАСТРОЕННЫХ СОЕДИНЕНИЙ"});
    // PPP is not a type the editor knows; choosing it raises an error box that names it.
    Connections("<conn name='x' type='PPP'/>");
    box = Trace("msgbox").size();
    Menu({{kMenu, Item(1)}, {kChooser, {KEY_ENTER}}, {u8"ОШИБКА", {KEY_ENTER}}});
    EXPECT_EQ(Boxes(box), std::vector<std::string>{u8"ОШИБКА|НЕИЗВЕСТНЫЙ ТИП СОЕДИНЕНИЯ PPP"});
}

TEST_F(EditorTest, GprsPinZeroIsNotStoredAndOneSocketHidesTheSlot)
{
    Connections("<conn name='g' type='GPRS' apn='internet' slot='1' timeout='30s'/>");
    // Two sockets: the slot is read and edited; a PIN "0" is no PIN.
    std::vector<uint16_t> keys = {KEY_DOWN, KEY_DOWN, KEY_DOWN, DigitKey('0'), KEY_ENTER};
    // Three downs reach the field the digits go into, which the checks below show is the PIN.
    Script({{"common_conn_dlg_gprs.xml", keys}});
    // The dialog fills conn_active, so its type is set first here.
    conn_active.type = CONN_GPRS;
    // 1 means the page was accepted; the empty-APN case below gets -1 after a cancel.
    EXPECT_EQ(conn_gprs_dialog(ui, Conn(0)), 1);
    EndScript();
    EXPECT_STREQ(conn_active.gprs_pin, "");
    EXPECT_STREQ(conn_active.gprs_apn, "internet");
    EXPECT_EQ(conn_active.gprs_slot, 1);
    // 30s reads as 30000 ms.
    EXPECT_EQ(conn_active.timeout_ms, 30000u);
    // Any other PIN is.
    keys = {KEY_DOWN, KEY_DOWN, KEY_DOWN};
    for (uint16_t k : Digits("1234"))
        keys.push_back(k);
    Script({{"common_conn_dlg_gprs.xml", keys}});
    EXPECT_EQ(conn_gprs_dialog(ui, Conn(0)), 1);
    EndScript();
    // Any PIN other than 0 is stored as typed.
    EXPECT_STREQ(conn_active.gprs_pin, "1234");

    // One socket: "slot" and "slotn" hidden, the element's slot not read.
    OsRegSetValue("ro.fac.simsocket", "1");
    // Counting the screens first lets the check look at the screen this call showed.
    size_t screens = Trace("screen").size();
    Script({{"common_conn_dlg_gprs.xml", {KEY_ENTER}}});
    EXPECT_EQ(conn_gprs_dialog(ui, Conn(0)), 1);
    EndScript();
    // With one socket the slot attribute is not read, so gprs_slot stays 0 even though the element
    // says 1.
    EXPECT_EQ(conn_active.gprs_slot, 0);
    std::vector<fiscaltest::Entry> shown = Trace("screen");
    ASSERT_GT(shown.size(), screens);
    EXPECT_EQ(shown.back().line.find("\"slotn\""), std::string::npos) << shown.back().line;
    // Clears the record so the next element is read into a clean one.
    conn_clear_active();

    // An empty access point is refused with its box.
    Connections("<conn name='g' type='GPRS'/>");
    size_t box = Trace("msgbox").size();
    // ENTER on an empty APN raises the warning box; the page then comes back and is cancelled.
    Script({{"common_conn_dlg_gprs.xml", {KEY_ENTER}}, {u8"ВНИМАНИЕ", {KEY_ENTER}}, {"common_conn_dlg_gprs.xml", {KEY_CANCEL}}});
    EXPECT_EQ(conn_gprs_dialog(ui, Conn(0)), -1);
    EndScript();
    EXPECT_EQ(Boxes(box),
              std::vector<std::string>{u8"ВНИМАНИЕ|ТОЧКА ДОСТУПА AP НЕ МОЖЕТ ИМЕТЬ ПУСТОЕ ЗНАЧЕНИЕ\n\nПОВТОРИТЕ ВВОД"});
}

TEST_F(EditorTest, BluetoothPagesShowTheElementsValuesByTheirRules)
{
    // Both pages accepted as shown: the record holds what the pages showed.
    struct Case {
        // Each case gives the element's attributes and what the two pages, accepted as shown, must
        // leave in the record.
        const char *attrs;
        uint16_t scan;    // "timescan": 0 or above 45 gives 10
        uint32_t waitMs;  // btTimeWaitConnect outside 5..60 s gives 30 s
        const char *pin;  // none gives "7351"
        uint8_t dhcp;
        const char *ip;   // an empty field reads as 0.0.0.0
        uint32_t timeoutMs;
    } cases[] = {
        {"btTimeScan='50' btTimeWaitConnect='90'", 10, 30000, "7351", 1, "0.0.0.0", 30000},
        {"btTimeScan='0' btTimeWaitConnect='3' btPinCode='0000' timeout='20s'", 10, 30000, "0000", 1, "0.0.0.0", 20000},
        {"btTimeScan='45' btTimeWaitConnect='60'", 45, 60000, "7351", 1, "0.0.0.0", 30000},
        {"btTimeScan='7' btTimeWaitConnect='10' dhcp='0' ip='192.168.1.5'", 7, 10000, "7351", 0, "192.168.1.5", 30000},
        {"dhcp='0'", 10, 30000, "7351", 1, "0.0.0.0", 30000}, // static without an address counts as DHCP
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attrs);
        // Cleared before each case, so no value from the previous case carries over.
        conn_clear_active();
        Connections(std::string("<conn name='pc' type='Bluetooth' btmac='AA:BB:CC:DD:EE:FF' ") + c.attrs + "/>");
        // Screens are counted so that only this case's screens are searched for the address.
        const size_t screens = Trace("screen").size();
        Script({{"common_conn_dlg_bt_1.xml", {KEY_ENTER}}, {"common_conn_dlg_bt_2.xml", {KEY_ENTER}}});
        // As with GPRS above, the dialog fills conn_active, so its type is set first.
        conn_active.type = CONN_BT;
        EXPECT_EQ(conn_bt_dialog(ui, Conn(0)), 1);
        EndScript();
        EXPECT_EQ(conn_active.bt_scan_time, c.scan);
        EXPECT_EQ(conn_active.bt_wait_connect_ms, c.waitMs);
        EXPECT_STREQ(conn_active.bt_pin, c.pin);
        EXPECT_EQ(conn_active.dhcp, c.dhcp);
        EXPECT_STREQ(conn_active.ip, c.ip);
        EXPECT_EQ(conn_active.timeout_ms, c.timeoutMs);
        EXPECT_STREQ(conn_active.bt_mac, "AA:BB:CC:DD:EE:FF");
        std::vector<fiscaltest::Entry> shown = Trace("screen");
        bool mac = false;
        for (size_t i = screens; i < shown.size(); ++i)
            mac = mac || shown[i].line.find("AA:BB:CC:DD:EE:FF") != std::string::npos;
        EXPECT_TRUE(mac) << "the paired device's address is shown";
    }
}

TEST_F(EditorTest, BluetoothEditedThroughItsPagesIsWrittenBack)
{
    Connections("<conn name='pc' type='Bluetooth' btTimeScan='12' btPinCode='1111' btname='PC' "
                "btmac='AA:BB:CC:DD:EE:FF' dhcp='1' timeout='20s'/>");
    // Left from page 1 (page 2 goes back to it): nothing is saved.
    const std::string before = Saved();
    Menu({{kMenu, Item(1)},
          {kChooser, {KEY_ENTER}},
          {"common_conn_dlg_bt_1.xml", {KEY_ENTER}},
          {"common_conn_dlg_bt_2.xml", {KEY_CANCEL}},
          {"common_conn_dlg_bt_1.xml", {KEY_CANCEL}}});
    // Leaving from page 1 leaves the file byte for byte as it was.
    EXPECT_EQ(Saved(), before);

    // PIN 2468, scan time 30 s, a static 10.0.0.7, timeout 25 s.
    std::vector<uint16_t> page1(4, KEY_BACKSPACE);
    // Four backspaces clear the old PIN 1111 before 2468 is typed.
    for (uint16_t k : Digits("2468", KEY_DOWN))
        page1.push_back(k);
    // Two backspaces clear the old scan time 12, so 30 takes its place.
    page1.push_back(KEY_BACKSPACE);
    page1.push_back(KEY_BACKSPACE);
    for (uint16_t k : Digits("30"))
        page1.push_back(k);
    std::vector<uint16_t> page2 = {DigitKey('8'), DigitKey('8'), DigitKey('5'), KEY_DOWN, DigitKey('1'),
                                   DigitKey('0'), KEY_NEXT_OCTET, KEY_NEXT_OCTET, KEY_NEXT_OCTET, DigitKey('7'),
                                   KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_BACKSPACE, KEY_BACKSPACE};
    for (uint16_t k : Digits("25"))
        page2.push_back(k);
    Menu({{kMenu, Item(1)},
          {kChooser, {KEY_ENTER}},
          {"common_conn_dlg_bt_1.xml", page1},
          {"common_conn_dlg_bt_2.xml", page2},
          {kSaved, {KEY_ENTER}}});
    mxml_node_t *e = Conn(0);
    EXPECT_EQ(Attr(e, "type"), "Bluetooth");
    EXPECT_EQ(Attr(e, "btPinCode"), "2468");
    EXPECT_EQ(Attr(e, "btTimeScan"), "30");
    EXPECT_EQ(Attr(e, "btmac"), "AA:BB:CC:DD:EE:FF");
    // btmac and btname, which the pages do not edit, keep the element's values.
    EXPECT_EQ(Attr(e, "btname"), "PC");
    EXPECT_EQ(Attr(e, "dhcp"), "0");
    EXPECT_EQ(Attr(e, "ip"), "10.0.0.7");
    // 25 typed in seconds is written as 25000ms.
    EXPECT_EQ(Attr(e, "timeout"), "25000ms");
    EXPECT_EQ(conn_active.type, CONN_NONE) << "the active type is put back";
}

TEST_F(EditorTest, NewTakesTheLinkThatIsUpDownFirst)
{
    Connections("<conn name='g' type='GPRS' apn='internet'/>");
    // The scripted login brings the GPRS link up, with the wait screen shown meanwhile.
    Net("wl-login 0\n");
    Script({{"common_conn_dlg_wait.xml"}});
    ASSERT_EQ(conn_connect(ui, "g"), 0);
    EndScript();
    ASSERT_EQ(conn_active.type, CONN_GPRS);
    size_t from = Mark();
    // Choosing New takes the active link down even when its type list is then cancelled.
    Menu({{kMenu, Item(3)}, {"common_conn_dlg_type.xml", {KEY_CANCEL}}});
    std::vector<std::string> calls = Calls(from);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "OsWlUnLock") << "the cellular module is released";
    EXPECT_EQ(conn_is_up(), 0);
    // The active record's GPRS fields are cleared as well.
    EXPECT_STREQ(conn_active.gprs_apn, "");
}

TEST_F(EditorTest, NewWifiThatDoesNotComeUpLeavesNoLink)
{
    // No WiFi module: the bring-up's box, no element, and the record does
    // not claim a link (the next connect brings the configured one up).
    size_t box = Trace("msgbox").size();
    // No network script is set, so the WiFi bring-up fails with its error box.
    Menu({{kMenu, Item(3)}, {"common_conn_dlg_type.xml", {KEY_ENTER}}, {u8"ОШИБКА", {KEY_ENTER}}});
    std::vector<std::string> boxes = Boxes(box);
    ASSERT_FALSE(boxes.empty());
    // rfind from position 0 only checks that the box text begins with this prefix.
    EXPECT_EQ(boxes.back().rfind(u8"ОШИБКА|WiFi модуль не открыт", 0), 0u) << boxes.back();
    // A failed bring-up creates no element.
    EXPECT_EQ(Conn(0), nullptr);
    EXPECT_EQ(conn_is_up(), 0);
    EXPECT_EQ(conn_active.type, CONN_NONE);
}

TEST_F(EditorTest, NewWifiFoundByTheScanStaysUp)
{
    // The scan offers one access point, Home, and the join succeeds.
    Net("wifi-ap 9 16 -50 Home\nwifi-connect 0\n");
    Menu({{kMenu, Item(3)},
          {"common_conn_dlg_type.xml", {KEY_ENTER}},
          {u8"ВЫБОР WIFI ТОЧКИ", {KEY_ENTER}},
          {"common_conn_dlg_wifi_pass.xml", Digits("5678")},
          {kSaved, {KEY_ENTER}}});
    mxml_node_t *e = Conn(0);
    ASSERT_NE(e, nullptr) << Saved();
    EXPECT_EQ(Attr(e, "type"), "WIFI");
    EXPECT_EQ(Attr(e, "apn"), "Home");
    EXPECT_EQ(Attr(e, "name"), u8"НОВОЕ");
    // A WiFi element found by the scan is saved with DHCP and its address written as 0.0.0.0.
    EXPECT_EQ(Attr(e, "dhcp"), "1");
    EXPECT_EQ(Attr(e, "ip"), "0.0.0.0");
    EXPECT_EQ(conn_active.type, CONN_WIFI) << "the link stays up";
    // The join made while creating the element is the only one; saving does not join again.
    EXPECT_EQ(Count("OsWifiConnect"), 1);
}

} // namespace
} // namespace commstest
