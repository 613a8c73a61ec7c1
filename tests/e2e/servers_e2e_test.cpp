// The servers' parameters, the connection editor and ping end to end:
// kktsim and cashdesk as processes of their own, keys through the keypad
// FIFO as each screen comes up, the OS stand-in's network script and log
// in the terminal root, the settings file read back from the sandbox.
#include "CashdeskE2e.h"

namespace {

using namespace e2e;

const uint16_t KEY_NEXT_OCTET = 59;

class ServersE2e : public Cashdesk {
protected:
    // The eth1 carrier is set in the terminal root, then the optional network script and settings
    // are written, all before either process starts; the drive lines are appended to the
    // registered scenario, and the call returns with the OFD menu on screen.
    void Start(const std::string &drive = "", const std::string &settings = "", const std::string &net = "")
    {
        // mkdir -p makes both directories in one call and the carrier file gets "1"; a nonzero
        // exit of the shell stops the test here.
        ASSERT_EQ(system(("mkdir -p '" + root + "/sys/class/net/eth1' '" + root + "/data/osal' && echo 1 >'" + root +
                          "/sys/class/net/eth1/carrier'")
                             .c_str()),
                  0);
        // With an empty script no network file is written at all.
        if (!net.empty())
            std::ofstream(root + "/data/osal/network") << net;
        if (!settings.empty())
            WriteSettings(settings);
        StartSim(shippedScenario("registered") + drive);
        StartCashdesk();
        WaitForm("kkt_menu_main.xml");
        Choose("kkt_menu_main.xml", "ofd");
        WaitForm("kkt_menu_ofd.xml");
    }
    void Digits(const std::string &text)
    {
        // '0' maps to key 11 and '1'..'9' to keys 2..10, so "7777" sends 8 four times and '5'
        // sends 6; only digits are ever passed.
        for (char c : text)
            Key(static_cast<uint16_t>(c == '0' ? 11 : 2 + (c - '1')));
    }
    // The settings file is read from the sandbox directory, while the network log comes from the
    // terminal root.
    std::string Settings() { return readFile(dir + "/data/kktsettings.xml"); }
    std::string NetLog() { return readFile(root + "/data/osal/network.log"); }
    // Back from the editor's menu to the main menu, and out.
    void LeaveEditor()
    {
        // Each Cancel is sent only after the form it leaves is on screen, so the editor menu must
        // already be showing.
        WaitForm("common_menu_conn_menu.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_ofd.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
        Quit();
    }
};

TEST_F(ServersE2e, OfdParametersReadRefusedWrittenAndKept)
{
    // Port 0 makes the first Enter fail, and the three times come back as sleepTimeout,
    // readTimeout and writeTimeout in the settings.
    Start("drive ofd-host 10.0.0.5\ndrive ofd-port 0\ndrive ofd-times 120 40 50\n");
    Choose("kkt_menu_ofd.xml", "ofd_par");
    WaitForm("kkt_dlg_ofd_param.xml");
    // A non-empty 0x67 request shows the dialog read the parameters from the drive before it was
    // drawn.
    EXPECT_NE(LastRequest("67"), "");
    Key(KEY_ENTER);
    EXPECT_EQ(WaitBox(u8"ОШИБКА").Get("text"), u8"НЕ ВВЕДЕН ПОРТ ХОСТА ОФД!");
    Key(KEY_ENTER);
    WaitForm("kkt_dlg_ofd_param.xml");
    Key(KEY_DOWN);
    // 70000 is above 65535, so the same refusal as for port 0 comes; the five backspaces at 243
    // then clear it for 7777.
    Key(KEY_BACKSPACE, 2);
    Digits("70000");
    Key(KEY_ENTER);
    EXPECT_EQ(WaitBox(u8"ОШИБКА").Get("text"), u8"НЕ ВВЕДЕН ПОРТ ХОСТА ОФД!") << "above 65535";
    Key(KEY_ENTER);
    WaitForm("kkt_dlg_ofd_param.xml");
    Key(KEY_BACKSPACE, 5);
    Digits("7777");
    Key(KEY_ENTER);
    EXPECT_EQ(WaitBox(u8"ВНИМАНИЕ").Get("text"),
              u8"БУДЕТ ВЫПОЛНЕНА ОПЕРАЦИЯ СОХРАНЕНИЯ ПАРАМЕТРОВ СЕРВЕРА ОФД!\nВЫПОЛНИТЬ ОПЕРАЦИЮ?");
    Key(KEY_ENTER);
    WaitForm("kkt_menu_ofd.xml");
    std::string set = LastRequest("66");
    // Two-byte values go little-endian in hex: 7777 is 0x1E61, giving "611E", and 120, 40 and 50
    // give "7800", "2800" and "3200".
    EXPECT_NE(set.find("\"fields\":[\"611E\",\"7800\",\"2800\",\"3200\",\"10.0.0.5\"]"), std::string::npos) << set;
    EXPECT_NE(Settings().find("<CmdOFDParam URL=\"10.0.0.5\" port=\"7777\" sleepTimeout=\"120\" readTimeout=\"40\" "
                              "writeTimeout=\"50\""),
              std::string::npos)
        << Settings();
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

TEST_F(ServersE2e, ServersOutsideMarkingModeRefused)
{
    Start();
    Choose("kkt_menu_ofd.xml", "serv_par");
    Entry box = WaitBox(u8"ВНИМАНИЕ");
    EXPECT_EQ(box.Get("text"), u8"Доступ закрыт. ККТ не зарегистрирован для ФФД 1.2 с ТМТ");
    EXPECT_EQ(box.Num("flags"), 9);
    Key(KEY_ENTER);
    WaitForm("kkt_menu_ofd.xml");
    // A refused entry sends no 0x66 write to the drive.
    EXPECT_EQ(LastRequest("66"), "");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

TEST_F(ServersE2e, StaticEthernetMadeRenamedAndDeleted)
{
    Start();
    Choose("kkt_menu_ofd.xml", "Conn_SetParam");
    WaitForm("common_menu_conn_menu.xml");
    Choose("common_menu_conn_menu.xml", "new");
    // Type row 3 (the LAN-USB adapter), then the static row and 10.0.0.5.
    WaitForm("common_conn_dlg_type.xml");
    Key(KEY_DOWN);
    Digits("8885");
    Key(KEY_ENTER);
    WaitForm("common_conn_dlg_eth.xml");
    Digits("885");
    Key(KEY_DOWN);
    Digits("10");
    Key(KEY_NEXT_OCTET, 3);
    Digits("5");
    Key(KEY_ENTER);
    WaitBox(u8"УСПЕШНО");
    Key(KEY_ENTER);
    // A new connection takes the default name НОВОЕ; the settings are read only after the success
    // box is closed.
    EXPECT_NE(Settings().find(u8"<conn name=\"НОВОЕ\" type=\"ETH1\" dhcp=\"0\" ip=\"10.0.0.5\""), std::string::npos)
        << Settings();

    WaitForm("common_menu_conn_menu.xml");
    Choose("common_menu_conn_menu.xml", "rename");
    WaitFor("form", [](const Entry &e) { return e.Get("header") == u8"ВЫБОР СОЕДИНЕНИЯ"; });
    Key(KEY_ENTER);
    WaitForm("common_conn_dlg_rename.xml");
    // Six backspaces clear the default name before 42 is typed; the type ETH1 must survive the
    // rename.
    Key(KEY_BACKSPACE, 6);
    Digits("42");
    Key(KEY_ENTER);
    WaitForm("common_menu_conn_menu.xml");
    EXPECT_NE(Settings().find("<conn name=\"42\" type=\"ETH1\""), std::string::npos) << Settings();

    Choose("common_menu_conn_menu.xml", "delete");
    WaitFor("form", [](const Entry &e) { return e.Get("header") == u8"ВЫБОР СОЕДИНЕНИЯ"; });
    Key(KEY_ENTER);
    EXPECT_EQ(WaitBox(u8"ПОДТВЕРДИТЕ").Get("text"), u8"УДАЛИТЬ СОЕДИНЕНИЕ 42, ВЫ УВЕРЕНЫ?");
    Key(KEY_ENTER);
    WaitForm("common_menu_conn_menu.xml");
    // After the delete no conn element of any kind is left in the settings.
    EXPECT_EQ(Settings().find("<conn "), std::string::npos) << Settings();
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_ofd.xml");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();
}

TEST_F(ServersE2e, NewWifiThroughTheScanThenNewTakesItDownFirst)
{
    // The network script offers one access point, Home, for the scan and scripts the connect
    // call's result as 0.
    Start("", "", "wifi-ap 9 16 -50 Home\nwifi-connect 0\n");
    Choose("kkt_menu_ofd.xml", "Conn_SetParam");
    WaitForm("common_menu_conn_menu.xml");
    Choose("common_menu_conn_menu.xml", "new");
    WaitForm("common_conn_dlg_type.xml");
    Key(KEY_ENTER); // WIFI
    WaitFor("form", [](const Entry &e) { return e.Get("header") == u8"ВЫБОР WIFI ТОЧКИ"; });
    Key(KEY_ENTER);
    WaitForm("common_conn_dlg_wifi_pass.xml");
    Digits("5678");
    Key(KEY_ENTER);
    WaitBox(u8"УСПЕШНО");
    Key(KEY_ENTER);
    WaitForm("common_menu_conn_menu.xml");
    EXPECT_NE(Settings().find(u8"<conn name=\"НОВОЕ\" type=\"WIFI\" apn=\"Home\""), std::string::npos) << Settings();
    // The log's length here marks where the second "new" starts, so the substr at 348 sees only
    // the calls made since.
    std::string before = NetLog();
    EXPECT_NE(before.find("\"call\":\"OsWifiConnect\""), std::string::npos);
    EXPECT_EQ(before.find("\"call\":\"OsWifiDisconnect\""), std::string::npos) << "the link stays up";

    // New with the link up: it goes down before the new one's dialog.
    Choose("common_menu_conn_menu.xml", "new");
    WaitForm("common_conn_dlg_type.xml");
    std::string after = NetLog().substr(before.size());
    size_t down = after.find("\"call\":\"OsWifiDisconnect\"");
    EXPECT_NE(down, std::string::npos) << after;
    // The close is searched for from the disconnect's position, so it must come after it in the
    // log.
    EXPECT_NE(after.find("\"call\":\"OsWifiClose\"", down), std::string::npos) << after;
    Key(KEY_CANCEL);
    LeaveEditor();
}

TEST_F(ServersE2e, PingStoppedWithEsc)
{
    // The ping address and timeout come from the settings, and the network script scripts what a
    // ping to that address returns.
    Start("",
          "<connections><conn name=\"lan\" type=\"ETH1\" dhcp=\"1\"/></connections>"
          "<ConnPing Address=\"10.9.9.9\" Timeout=\"60\"/>",
          "ping 10.9.9.9 -3307 delay 150\n");
    Choose("kkt_menu_ofd.xml", "Conn_SetParam");
    WaitForm("common_menu_conn_menu.xml");
    Choose("common_menu_conn_menu.xml", "ping");
    WaitForm("common_dlg_ping_adr.xml");
    Key(KEY_ENTER);
    WaitForm("common_dlg_ping.xml");
    // A few answers, then Esc.
    long end = testtime::Deadline(10000);
    // Waits up to 10 s for the first OsNetPing call, then 50 pauses of 10 ms (about half a second)
    // so answers arrive; Esc is sent even if the deadline passes.
    while (NetLog().find("\"call\":\"OsNetPing\"") == std::string::npos && nowMs() < end)
        pause10ms();
    for (int i = 0; i < 50; ++i)
        pause10ms();
    Key(KEY_CANCEL);
    Entry box = WaitBox(u8"PING ПРЕРВАН");
    // rfind with position 0 tests that the text begins with the network-error line.
    EXPECT_EQ(box.Get("text").rfind(u8"\nОШИБКА СЕТЕВОГО СОЕДИНЕНИЯ", 0), 0u) << box.Get("text");
    EXPECT_EQ(box.Num("flags"), 0x119);
    Key(KEY_ENTER);
    LeaveEditor();
}

} // namespace
