// The external-host mode end to end: kktsim, cashdesk and hostsim (the PC)
// as processes of their own; the PC speaks over the USB device port (a pty
// hostsim links where the OS stand-in looks for port 11).
#include "CashdeskE2e.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#include <algorithm>
#include <sstream>

#include "JsonLines.h"
#include "TMCommand.h"
#include "osal.h"

namespace {

using namespace e2e;

class HostMode : public Cashdesk {
protected:
    void TearDown() override
    {
        if (host > 0) {
            kill(host, SIGTERM);
            waitpid(host, nullptr, 0);
            host = -1;
        }
        Cashdesk::TearDown();
    }
    void StartHost(const std::vector<std::string> &link, const std::string &script)
    {
        std::ofstream(dir + "/host.script") << script;
        std::vector<std::string> args = {HOSTSIM_PATH, "--script", dir + "/host.script", "--journal",
                                         dir + "/host.jsonl", "--timeout", std::to_string(testtime::Ms(20000))};
        args.insert(args.end(), link.begin(), link.end());
        host = spawn(dir, args);
        ASSERT_GT(host, 0);
    }
    int WaitHost()
    {
        long end = testtime::Deadline(60000);
        int status = 0;
        while (waitpid(host, &status, WNOHANG) == 0) {
            if (nowMs() > end) {
                ADD_FAILURE() << "hostsim did not finish";
                return -1;
            }
            pause10ms();
        }
        host = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void OpenHostMode()
    {
        WaitForm("kkt_menu_main.xml");
        Choose("kkt_menu_main.xml", "service");
        WaitForm("kkt_menu_service.xml");
        Choose("kkt_menu_service.xml", "ext_mode");
        WaitForm("kkt_dlg_select_external.xml");
    }
    // The Bluetooth library's stand-in where the program looks for it, its
    // control file, the terminal's Bluetooth name.
    void InstallBt(const char *library, const std::string &control)
    {
        ASSERT_EQ(system(("mkdir -p '" + root + "/data/opt/lib' '" + root + "/data/osal'").c_str()), 0);
        ASSERT_EQ(symlink(library, (root + "/data/opt/lib/libbt.so").c_str()), 0);
        std::ofstream(root + "/data/osal/bt") << control;
        ASSERT_EQ(OsRegSetValue("ro.fac.mach", "T300"), 0);
        ASSERT_EQ(OsRegSetValue("ro.fac.sn", "0000000001"), 0);
    }
    // The stand-in's journal: one JSON object a line.
    std::vector<jsonl::Json> BtLog() { return jsonl::ReadLines(root + "/data/osal/bt.log"); }
    // Waits until the stand-in has journaled that call; the last of them.
    jsonl::Json AwaitBtCall(const std::string &call)
    {
        long end = testtime::Deadline(kWaitMs);
        for (;;) {
            std::vector<jsonl::Json> log = BtLog();
            for (auto it = log.rbegin(); it != log.rend(); ++it)
                if (jsonl::Text(*it, "call") == call)
                    return *it;
            if (nowMs() > end) {
                ADD_FAILURE() << "the library never saw " << call;
                return jsonl::Json::object();
            }
            pause10ms();
        }
    }
    // The chooser's rows as drawn: whether the Bluetooth ones are there.
    bool ChooserOffersBluetooth()
    {
        Entry screen = WaitFor("screen", [](const Entry &e) { return e.line.find("\"WIFI (TCP)\"") != std::string::npos; });
        bool pan = screen.line.find("\"BLUETOOTH (PAN)\"") != std::string::npos;
        bool com = screen.line.find("\"BLUETOOTH (COM)\"") != std::string::npos;
        EXPECT_EQ(pan, com);
        return pan && com;
    }
    void Said(const std::string &file, const std::string &text)
    {
        long end = testtime::Deadline(20000);
        while (readFile(file).find(text) == std::string::npos) {
            if (nowMs() > end) {
                ADD_FAILURE() << file << " never said " << text;
                return;
            }
            pause10ms();
        }
    }
    // Bluetooth off: the chooser has two rows, and a Bluetooth connection
    // (sending to the OFD) says the module is not there.
    void BluetoothIsOff()
    {
        WriteSettings("<connections><conn name=\"bt\" type=\"Bluetooth\"/></connections>");
        StartSim(shippedScenario("registered") + "drive ofd-documents 1\n");
        StartCashdesk();
        OpenHostMode();
        EXPECT_FALSE(ChooserOffersBluetooth());
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_service.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
        // The main menu keeps "service" selected.
        std::vector<std::string> items = menuItems(dir + "/res/kkt_menu_main.xml");
        long from = std::find(items.begin(), items.end(), "service") - items.begin();
        long to = std::find(items.begin(), items.end(), "ofd") - items.begin();
        ASSERT_LT(to, static_cast<long>(items.size()));
        Key(to > from ? KEY_DOWN : 103, static_cast<int>(to > from ? to - from : from - to));
        Key(KEY_ENTER);
        WaitForm("kkt_menu_ofd.xml");
        Choose("kkt_menu_ofd.xml", "ofd_conn");
        Entry box = WaitBox(u8"ОШИБКА");
        EXPECT_EQ(box.Get("text"), u8"Bluetooth модуль не открыт (не найден)\n(ret = -1004)");
        EXPECT_EQ(box.Num("flags"), 9);
        Key(KEY_ENTER);
        WaitForm("kkt_menu_ofd.xml");
    }
    // The mode over WiFi on the network script's access point, the dialog
    // listening on loopback.
    void OpenWifiMode(const std::string &scenario = "")
    {
        StartSim(std::string(kRegistered) + "\n" + scenario);
        ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
        std::ofstream(root + "/data/osal/network") << "wifi-ap 9 16 -40 Home\nwifi-connect 0\nwifi-check 0\n";
        StartCashdesk();
        OpenHostMode();
        Choose("kkt_dlg_select_external.xml", "ext_wifi");
        JoinTheAccessPoint();
    }
    // The network script's access point chosen and its password typed: the
    // mode's dialog listens.
    void JoinTheAccessPoint()
    {
        WaitFor("form", [&](const Entry &e) { return e.Get("header") == u8"ВЫБОР WIFI ТОЧКИ"; });
        Key(KEY_ENTER);
        WaitForm("common_conn_dlg_wifi_pass.xml");
        Key(static_cast<uint16_t>(2 + 6)); // 7
        Key(KEY_ENTER);
        WaitForm("kkt_dlg_external.xml");
        Said(trace, "127.0.0.1:4000");
    }
    // A client of its own beside the one StartHost runs.
    pid_t Client(const std::string &name, const std::string &script)
    {
        std::ofstream(dir + "/" + name + ".script") << script;
        return spawn(dir, {HOSTSIM_PATH, "--tcp", "127.0.0.1:4000", "--journal", dir + "/" + name + ".jsonl",
                           "--script", dir + "/" + name + ".script", "--timeout", "20000"});
    }
    // cashdesk's processor time so far (all its threads), in clock ticks.
    long CpuTicks()
    {
        std::string stat = readFile("/proc/" + std::to_string(cashdesk) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            return -1;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        return utime + stime;
    }
    // The share of one core cashdesk spends over a few seconds: processor
    // time, not a wait for anything, so a loaded machine gives the same.
    double CpuShareOverSeconds(int seconds)
    {
        const long before = CpuTicks();
        timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        sleep(unsigned(seconds));
        clock_gettime(CLOCK_MONOTONIC, &end);
        const long after = CpuTicks();
        const double wall = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        return double(after - before) / double(sysconf(_SC_CLK_TCK)) / wall;
    }
    // A PC of its own: over TCP to the dialog's port, or over the USB
    // port's pty.
    pid_t Pc(const std::string &name, bool pty, const std::string &script)
    {
        std::ofstream(dir + "/" + name + ".script") << script;
        std::vector<std::string> args = {HOSTSIM_PATH, "--journal", dir + "/" + name + ".jsonl", "--script",
                                         dir + "/" + name + ".script", "--timeout", std::to_string(testtime::Ms(20000))};
        if (pty) {
            args.push_back("--pty");
            args.push_back(root + "/data/osal/port11");
        } else {
            args.push_back("--tcp");
            args.push_back("127.0.0.1:4000");
        }
        return spawn(dir, args);
    }
    int WaitPc(pid_t pc)
    {
        long end = testtime::Deadline(60000);
        int status = 0;
        while (waitpid(pc, &status, WNOHANG) == 0) {
            if (nowMs() > end) {
                ADD_FAILURE() << "hostsim did not finish";
                kill(pc, SIGTERM);
                waitpid(pc, &status, 0);
                return -1;
            }
            pause10ms();
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A PC's requests and the answers it took, each as its packet
    // identifier, or the short command's character and the status byte
    // (negated), in the order of its journal.
    void Exchanged(const std::string &name, std::vector<int> *asked, std::vector<int> *answered)
    {
        for (const jsonl::Json &e : jsonl::ReadLines(dir + "/" + name + ".jsonl")) {
            const std::string hex = jsonl::Text(e, "hex"), way = jsonl::Text(e, "dir");
            auto byte = [&](size_t at) { return hex.size() >= 2 * at + 2 ? std::stoi(hex.substr(2 * at, 2), nullptr, 16) : -1; };
            if (way == "out" && byte(0) == 0x02)
                asked->push_back(byte(5));
            else if (way == "out" && byte(0) == 0x10)
                asked->push_back(-byte(1));
            else if (way == "in" && byte(0) == 0x02)
                answered->push_back(byte(1));
            else if (way == "in")
                answered->push_back(-byte(0));
        }
    }
    // Bytes the USB port took from the PC so far (the OS stand-in's log).
    long PortReceived()
    {
        std::istringstream events(readFile(root + "/data/osal/events.log"));
        long total = 0;
        for (std::string line; std::getline(events, line);) {
            size_t at = line.find("port recv 11: ");
            if (at != std::string::npos)
                total += std::stol(line.substr(at + 14));
        }
        return total;
    }
    // The service menu, from which the cashier enters the mode again and
    // again (it keeps its selection).
    void ToServiceMenu()
    {
        WaitForm("kkt_menu_main.xml");
        Choose("kkt_menu_main.xml", "service");
        WaitForm("kkt_menu_service.xml");
    }
    void EnterMode(int row)
    {
        Pick("kkt_menu_service.xml", "ext_mode");
        WaitForm("kkt_dlg_select_external.xml");
        Key(KEY_DOWN, row);
        Key(KEY_ENTER);
        WaitForm("kkt_dlg_external.xml");
    }
    // The mode over the USB port for a PC that has linked its pty.
    void EnterUsbMode(const std::string &pc)
    {
        Said(dir + "/" + pc + ".jsonl", "linked at");
        EnterMode(0);
    }
    void LeaveMode()
    {
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_service.xml");
    }
    // One PC after another over the USB port or TCP: the first does
    // "first", then goes (over TCP the second replaces it; over the port
    // it hangs up once the port took its bytes, and the cashier enters the
    // mode again), then the second does "second". Each gets exactly the
    // answers to its own requests, with its own identifiers: the first
    // none when its requests were still at the controller
    // (controllerHeld: the stand-in stopped until the second has sent).
    void OneAfterAnother(bool pty, const std::string &firstScript, long firstBytes, const std::string &secondScript,
                         bool controllerHeld, std::vector<int> expected)
    {
        const std::string open = pty ? "await-open 60000\n" : "connect 20000\n";
        const std::string first = "one" + std::to_string(++round), second = "two" + std::to_string(round);
        if (controllerHeld) {
            ASSERT_EQ(kill(sim, SIGSTOP), 0);
        }
        const long before = PortReceived();
        pid_t one = -1;
        if (!firstScript.empty()) {
            one = Pc(first, pty, open + firstScript + "expect-none 600000\n");
            ASSERT_GT(one, 0);
            if (pty) {
                EnterUsbMode(first);
                ASSERT_TRUE(testtime::Eventually([&] { return PortReceived() - before >= firstBytes; }, kWaitMs))
                    << "the port took " << PortReceived() - before << " bytes";
                kill(one, SIGTERM);
                waitpid(one, nullptr, 0);
                LeaveMode();
            } else {
                Said(dir + "/" + first + ".jsonl", "\"dir\":\"out\"");
            }
        }
        pid_t two = Pc(second, pty, open + secondScript + "expect-none 1500\n");
        ASSERT_GT(two, 0);
        if (pty)
            EnterUsbMode(second);
        if (controllerHeld) {
            Said(dir + "/" + second + ".jsonl", "\"dir\":\"out\"");
            ASSERT_EQ(kill(sim, SIGCONT), 0);
        }
        EXPECT_EQ(WaitPc(two), 0) << readFile(dir + "/" + second + ".jsonl");
        if (pty) {
            LeaveMode();
        } else if (one > 0) {
            EXPECT_EQ(WaitPc(one), 0) << "not replaced: " << readFile(dir + "/" + first + ".jsonl");
        }
        std::vector<int> asked, answered;
        Exchanged(first, &asked, &answered);
        EXPECT_TRUE(answered.empty()) << readFile(dir + "/" + first + ".jsonl");
        asked.clear();
        answered.clear();
        Exchanged(second, &asked, &answered);
        EXPECT_EQ(answered, expected) << readFile(dir + "/" + second + ".jsonl");
    }
    // The program up at the service menu, the stand-in with the scenario
    // behind the registered drive; over TCP the network script's access
    // point is there for the mode.
    void StartAtServiceMenu(bool pty, const std::string &scenario)
    {
        StartSim(std::string(kRegistered) + "\n" + scenario);
        ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
        if (!pty)
            std::ofstream(root + "/data/osal/network") << "wifi-ap 9 16 -40 Home\nwifi-connect 0\nwifi-check 0\n";
        StartCashdesk();
        ToServiceMenu();
    }
    // The mode entered from the service menu for the PC named: over its
    // pty once it is linked, or over WiFi with the dialog listening.
    void EnterModeFor(bool pty, const std::string &pc)
    {
        if (pty) {
            EnterUsbMode(pc);
            return;
        }
        Pick("kkt_menu_service.xml", "ext_mode");
        WaitForm("kkt_dlg_select_external.xml");
        Key(KEY_DOWN);
        Key(KEY_ENTER);
        JoinTheAccessPoint();
    }
    static std::string Open(bool pty) { return pty ? "await-open 60000\n" : "connect 20000\n"; }
    static std::string Times(int n, const std::string &line)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += line;
        return out;
    }
    // Messages on the controller's queue (requests the stopped stand-in
    // has not taken, and log lines).
    long QueueHolds()
    {
        const int q = msgget(111, 0);
        msqid_ds info;
        if (q < 0 || msgctl(q, IPC_STAT, &info) != 0)
            return -1;
        return long(info.msg_qnum);
    }
    // The stand-in's frames in and out, in the journal's order: which way,
    // the packet identifier, the code and the bytes.
    struct SimFrame {
        bool in;
        int id;
        std::string code;
        std::string bytes;
    };
    std::vector<SimFrame> SimFrames()
    {
        std::vector<SimFrame> out;
        for (const Entry &e : ReadJournal(journal, "", 0)) {
            const long type = e.Num("type");
            const std::string hex = e.Get("hex");
            // The kind byte 01 and a frame behind it.
            if ((type != 1 && type != 2) || hex.size() < 12 || hex.compare(0, 4, "0102") != 0)
                continue;
            std::string bytes;
            for (size_t i = 2; i + 1 < hex.size(); i += 2)
                bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
            out.push_back({e.Get("dir") == "in", uint8_t(bytes[type == 1 ? 5 : 1]),
                           bytes.substr(type == 1 ? 6 : 2, 2), bytes});
        }
        return out;
    }
    int round = 0;
    pid_t host = -1;
};

TEST_F(HostMode, UsbRelaysFramesShortCommandsARasterAndRawPrintWithThePaperOut)
{
    StartSim(std::string(kRegistered) + "\nanswer 70\nanswer 4F\npaper out\n");
    ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
    StartHost({"--pty", root + "/data/osal/port11"}, R"(# the terminal opens the port when the mode starts
await-open 60000
short 30
expect-short 28
frame 45
expect 45 06
# a frame in pieces of three bytes
split 3 20
frame 45 1 2
expect 45 06
split 0
# a wrong password loses the frame's first byte only
password XXXX
frame 45
password KVMZ
frame 45
expect 45 06
nak
# the receipt-header picture: the reply at once, and once the raster is in
frame 4F 00 02 01
expect 4F 00
split 5 10
raster 2 1
split 0
expect 4F 00
# raw print with the paper out: the held reply says so
frame 70
expect 70 00
raw hello\x1b\x1b
expect 70 19
expect-none 300
)");
    StartCashdesk();
    OpenHostMode();
    Choose("kkt_dlg_select_external.xml", "ext_usb");
    WaitForm("kkt_dlg_external.xml");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");

    // The controller saw the host's requests; the relay's own 0x70 stood in
    // for the picture's 0x4F.
    std::vector<std::string> taken = Taken();
    auto count = [&](const std::string &what) { return std::count(taken.begin(), taken.end(), what); };
    EXPECT_GE(count("DLE 0"), 1);
    EXPECT_EQ(count("45"), 3);
    EXPECT_EQ(count("4F"), 0);
    EXPECT_EQ(count("70"), 2);
    // The picture, 16 x 8 pixels, installed as the receipt header.
    std::string bmp = readFile(root + "/data/tmp/fiscal_header");
    ASSERT_EQ(bmp.size(), 92u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(access((dir + "/data/graph").c_str(), F_OK), -1);
    // Nothing printed without paper.
    EXPECT_EQ(readFile(dir + "/kktsim/paper.txt").find("hello"), std::string::npos);
    std::string events = readFile(root + "/data/osal/events.log");
    EXPECT_NE(events.find("port open 11 57600,8,n,1"), std::string::npos) << events;
    EXPECT_NE(events.find("port close 11"), std::string::npos) << events;
}

TEST_F(HostMode, UsbWithoutAPortShowsItsBox)
{
    StartSim(kRegistered);
    StartCashdesk();
    OpenHostMode();
    Choose("kkt_dlg_select_external.xml", "ext_usb");
    Entry box = WaitBox(u8"ОШИБКА");
    EXPECT_EQ(box.Get("text"), u8"USB_DEV не открыт\n(err = -1004)\nУстройство не найдено.");
    Key(KEY_ENTER);
    WaitForm("kkt_menu_service.xml");
}

TEST_F(HostMode, ChooserHasTwoRowsWithoutBluetoothAndCancels)
{
    StartSim(kRegistered);
    StartCashdesk();
    OpenHostMode();
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");
}

TEST_F(HostMode, WifiClientsReplaceEachOtherLeaveAndComeBackAfterALostLink)
{
    StartSim(kRegistered);
    ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
    const std::string net = root + "/data/osal/network";
    std::ofstream(net) << "wifi-ap 9 16 -40 Home\nwifi-connect 0\nwifi-check 0\n";
    StartCashdesk();
    OpenHostMode();
    Choose("kkt_dlg_select_external.xml", "ext_wifi");
    auto header = [&](const std::string &h) {
        return WaitFor("form", [&](const Entry &e) { return e.Get("header") == h; });
    };
    // No access point stored: the scan's menu at once.
    header(u8"ВЫБОР WIFI ТОЧКИ");
    Key(KEY_ENTER);
    WaitForm("common_conn_dlg_wifi_pass.xml");
    Key(static_cast<uint16_t>(2 + 6)); // 7
    Key(KEY_ENTER);
    WaitForm("kkt_dlg_external.xml");
    // What the relay logs in the dialog it also logs in the controller
    // service's log, which the stand-in keeps.
    const std::string serviceLog = dir + "/kktsim/zizirize.log";
    auto said = [&](const std::string &file, const std::string &text) {
        long end = testtime::Deadline(20000);
        while (readFile(file).find(text) == std::string::npos) {
            if (nowMs() > end) {
                ADD_FAILURE() << file << " never said " << text;
                return;
            }
            pause10ms();
        }
    };
    said(trace, "127.0.0.1:4000");

    // The first client, replaced by a second one while it waits.
    const std::string first = dir + "/first.jsonl";
    std::ofstream(dir + "/one.script") << "connect 20000\nframe 45\nexpect 45 06\nexpect-none 2000\n";
    pid_t one = spawn(dir, {HOSTSIM_PATH, "--tcp", "127.0.0.1:4000", "--journal", first, "--script",
                            dir + "/one.script"});
    ASSERT_GT(one, 0);
    long end = testtime::Deadline(20000);
    while (readFile(first).find("\"dir\":\"in\"") == std::string::npos && nowMs() < end)
        pause10ms();
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nframe 45 2\nexpect 45 06\nclose\n");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    int status = 0;
    waitpid(one, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(first);
    said(serviceLog, "ext_mode: client connected 127.0.0.1:");
    said(serviceLog, "ext_mode: client replaced 127.0.0.1:");
    said(serviceLog, "ext_mode: client left 127.0.0.1:");

    // The link lost: the sockets close; back again: the listener reopens.
    std::ofstream(net) << "wifi-ap 9 16 -40 Home\nwifi-connect 0\nwifi-check -1012\n";
    said(serviceLog, "ext_mode: link lost");
    std::ofstream(net) << "wifi-ap 9 16 -40 Home\nwifi-connect 0\nwifi-check 0\n";
    said(serviceLog, "ext_mode: listening again on port 4000");
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nshort 30\nexpect-short 28\n");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");

    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 2);
}

// A client that sends half a frame and goes quiet, then is replaced: the
// next client's frame reaches the controller alone and is answered.
TEST_F(HostMode, ClientReplacedMidFrameLeavesNothingForTheNext)
{
    OpenWifiMode();
    const std::string serviceLog = dir + "/kktsim/zizirize.log";
    // STX, the password, the packet identifier and one character of a code
    pid_t first = Client("first", "connect 20000\nhex 024B564D5A2030\nwait 600000\n");
    ASSERT_GT(first, 0);
    // Once the bytes are written they wait in the terminal's socket: the
    // relay reads a client's bytes before it takes a newcomer.
    Said(dir + "/first.jsonl", "\"dir\":\"out\"");
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nframe 45 2\nexpect 45 06\nclose\n");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    kill(first, SIGTERM);
    waitpid(first, nullptr, 0);
    Said(serviceLog, "ext_mode: client replaced 127.0.0.1:");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 1);
}

// A client replaced while its command is at the controller: the answer to
// it reaches nobody, and the next client gets its own answer alone. The
// controller is held (stopped) until the first client has been replaced.
TEST_F(HostMode, AnswerToAReplacedClientReachesNobody)
{
    OpenWifiMode();
    ASSERT_EQ(kill(sim, SIGSTOP), 0);
    // The first client ends once the terminal has closed its connection.
    pid_t first = Client("first", "connect 20000\nframe 45\nexpect-none 600000\n");
    ASSERT_GT(first, 0);
    // Bytes waiting in the terminal's socket are read before a newcomer is
    // taken: the first frame goes to the controller before the second.
    Said(dir + "/first.jsonl", "\"dir\":\"out\"");
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nframe 45\nexpect 45 06\nexpect-none 1500\nclose\n");
    long end = testtime::Deadline(60000);
    int status = -1;
    while (waitpid(first, &status, WNOHANG) == 0 && nowMs() < end)
        pause10ms();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not replaced: " << readFile(dir + "/first.jsonl");
    ASSERT_EQ(kill(sim, SIGCONT), 0);
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    if (!WIFEXITED(status)) {
        kill(first, SIGTERM);
        waitpid(first, nullptr, 0);
    }
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 2) << "both frames were answered";
    EXPECT_EQ(readFile(dir + "/first.jsonl").find("\"dir\":\"in\""), std::string::npos);
}

// A client that announces a receipt-header raster and leaves: the next
// client's frame is a command again, not picture data, and no picture is
// left behind.
TEST_F(HostMode, RasterAnnouncedByALeavingClientIsNotTheNextClientsPicture)
{
    OpenWifiMode("answer 70\nanswer 4F\n");
    const std::string serviceLog = dir + "/kktsim/zizirize.log";
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nframe 4F 00 02 01\nexpect 4F 00\nclose\n");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Said(serviceLog, "ext_mode: client left 127.0.0.1:");
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nframe 45\nexpect 45 06\nclose\n");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 1);
    EXPECT_EQ(access((dir + "/data/graph").c_str(), F_OK), -1);
    EXPECT_EQ(access((root + "/data/tmp/fiscal_header").c_str(), F_OK), -1);
}

// One client over the USB device port whose frame comes in two pieces
// with a quiet second between them: a pause is not an end, the pieces
// make one frame.
TEST_F(HostMode, UsbFrameInPiecesWithAPauseIsOneFrame)
{
    StartSim(kRegistered);
    ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
    StartHost({"--pty", root + "/data/osal/port11"}, "await-open 60000\nsplit 7 1000\nframe 45 1 2\nexpect 45 06\n");
    StartCashdesk();
    OpenHostMode();
    Choose("kkt_dlg_select_external.xml", "ext_usb");
    WaitForm("kkt_dlg_external.xml");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 1);
}

// PAN: the PC reaches the terminal over TCP on the Bluetooth network; the
// device comes from the scan's chooser, the address from DHCP on
// interface 9.
TEST_F(HostMode, BluetoothPanRelaysOverTcpOnTheChosenDevicesNetwork)
{
    InstallBt(BT_LIBRARY, "device AA:BB:CC:DD:EE:01 Office\ndevice AA:BB:CC:DD:EE:02 Laptop\n");
    std::ofstream(root + "/data/osal/network") << "dhcp-start bt 0\n";
    StartSim(kRegistered);
    StartCashdesk();
    OpenHostMode();
    EXPECT_TRUE(ChooserOffersBluetooth());
    Key(KEY_DOWN, 2);
    Key(KEY_ENTER);
    WaitFor("form", [](const Entry &e) { return e.Get("header") == u8"ВЫБОР BLUETOOTH"; });
    Key(KEY_DOWN);
    Key(KEY_ENTER);
    WaitForm("kkt_dlg_external.xml");
    Said(trace, "127.0.0.1:4000");
    StartHost({"--tcp", "127.0.0.1:4000"}, "connect 20000\nframe 45\nexpect 45 06\nshort 30\nexpect-short 28\nclose\n");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Said(dir + "/kktsim/zizirize.log", "ext_mode: client connected 127.0.0.1:");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");

    jsonl::Json connect = AwaitBtCall("OsPanConnect");
    EXPECT_EQ(jsonl::Text(connect["args"], "addr"), "AA:BB:CC:DD:EE:02");
    EXPECT_EQ(jsonl::Text(AwaitBtCall("OsBluetoothOpen")["args"], "name"), "T300_0000000001");
    // The mode's end takes the link down: the PAN link and the module.
    AwaitBtCall("OsPanDisconnect");
    AwaitBtCall("OsBluetoothClose");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 1);
}

// SPP: the terminal waits for the PC to pair and open the serial link, then
// relays over the link's serial device (a pty hostsim links where the
// library says the device is).
TEST_F(HostMode, BluetoothSerialWaitsForThePcAndRelaysOverTheSerialDevice)
{
    InstallBt(BT_LIBRARY, "host-connect 1500\nspp-device /dev/rfcomm0\n");
    StartSim(kRegistered);
    // The terminal flushes the device as it sets it raw: the PC starts a
    // moment after the open.
    StartHost({"--pty", root + "/dev/rfcomm0"}, R"(await-open 60000
wait 500
short 30
expect-short 28
frame 45
expect 45 06
split 2
frame 45 1
expect 45 06
)");
    StartCashdesk();
    OpenHostMode();
    Key(KEY_DOWN, 3);
    Key(KEY_ENTER);
    Entry waiting = WaitBox(u8"ОШИБКА");
    EXPECT_EQ(waiting.Get("text").rfind(u8"ЖДЕМ ПОДКЛЮЧЕНИЯ ПО BLUETOOTH\nОСТАЛОСЬ ", 0), 0u) << waiting.line;
    EXPECT_EQ(waiting.Num("flags"), 4);
    WaitForm("kkt_dlg_external.xml");
    EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");

    jsonl::Json open = AwaitBtCall("OsBluetoothOpen");
    EXPECT_EQ(jsonl::Text(open["args"], "mode"), "1");
    EXPECT_EQ(jsonl::Text(AwaitBtCall("OsBREDRGetSPPDevice")["args"], "path"), "/dev/rfcomm0");
    jsonl::Json drop = AwaitBtCall("OsBREDRSPPDisconnect");
    EXPECT_EQ(jsonl::Number(drop, "answer", -1), 0) << "the connection the device request named";
    AwaitBtCall("OsBluetoothClose");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), 2);
}

TEST_F(HostMode, BluetoothOffByPropertyHasTwoRowsAndNoModule)
{
    InstallBt(BT_LIBRARY, "device AA:BB:CC:DD:EE:01 Office\n");
    ASSERT_EQ(OsRegSetValue("ro.fac.bt", "0"), 0);
    BluetoothIsOff();
    EXPECT_TRUE(BtLog().empty()) << "the library was never called";
}

TEST_F(HostMode, BluetoothOffWithALibraryLackingAnEntryPoint)
{
    InstallBt(BT_PARTIAL_LIBRARY, "device AA:BB:CC:DD:EE:01 Office\n");
    BluetoothIsOff();
    EXPECT_TRUE(BtLog().empty()) << "the library was never called";
}

// The PC hangs up its side of the USB port's pty, then of the Bluetooth
// serial device's: the UI thread rests as it does at the main menu until
// the cashier leaves the mode (processor time, not a count of waits).
TEST_F(HostMode, TheTerminalRestsAfterThePcHangsUp)
{
    InstallBt(BT_LIBRARY, "host-connect 1500\nspp-device /dev/rfcomm0\n");
    StartSim(kRegistered);
    StartCashdesk();
    ToServiceMenu();
    const struct {
        const char *what;
        std::string link;
        int row; // in the chooser, from the top
    } links[] = {
        {"the USB port", root + "/data/osal/port11", 0},
        {"the Bluetooth serial device", root + "/dev/rfcomm0", 3},
    };
    for (const auto &l : links) {
        SCOPED_TRACE(l.what);
        StartHost({"--pty", l.link}, "await-open 60000\nwait 500\nshort 30\nexpect-short 28\n");
        EnterMode(l.row);
        EXPECT_EQ(WaitHost(), 0) << readFile(dir + "/host.jsonl");
        const double share = CpuShareOverSeconds(3);
        EXPECT_LT(share, 0.05) << "of a core after the PC hung up";
        LeaveMode();
    }
}

// Clients one after another, over TCP on loopback and over the USB port's
// pty: many requests at the controller when a client goes; a gone client's
// frame and short command never answered and the next client's with the
// same identifier; answers out of order. Every client gets exactly the
// answers to its own requests.
class HostModeClients : public HostMode, public ::testing::WithParamInterface<bool> {};

TEST_P(HostModeClients, EachGetsTheAnswersToItsOwnRequests)
{
    const bool pty = GetParam();
    // 46: its first request is never answered; 47: its first comes late.
    const std::string faults = "fault 46 no-reply times 1\nfault 47 delay 1500 times 1\n";
    if (pty) {
        StartSim(std::string(kRegistered) + "\n" + faults);
        ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
        StartCashdesk();
        ToServiceMenu();
    } else {
        OpenWifiMode(faults);
    }
    for (int count : {17, 200}) {
        SCOPED_TRACE(std::to_string(count) + " in flight");
        std::string frames;
        for (int i = 0; i < count; ++i)
            frames += "frame 45\n";
        // At most one request per packet identifier (0x20-0x7F) is at the
        // controller; the port takes no more until answers come.
        OneAfterAnother(pty, frames, 14L * std::min(count, 0x60), "frame 45\nexpect 45 06\n", true, {0x20});
    }
    {
        SCOPED_TRACE("a gone client's frame and short command never answered");
        // DLE '1' is a short command the controller does not answer.
        const size_t before = Taken().size();
        OneAfterAnother(pty, "frame 46\nshort 31\n", 16, "frame 46\nexpect 46 06\nshort 30\nexpect-short 28\n",
                        false, {0x20, -0x28});
        std::vector<std::string> taken = Taken(before);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "46"), 2);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "DLE 1"), 1);
    }
    {
        SCOPED_TRACE("answers out of order");
        OneAfterAnother(pty, "", 0,
                        "frame 47\nframe 47\nshort 30\nexpect 47 06\nexpect-short 28\nexpect 47 06\n", false,
                        {0x21, -0x28, 0x20});
    }
}

INSTANTIATE_TEST_SUITE_P(Links, HostModeClients, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "UsbPty" : "LoopbackTcp"; });

// The same, once over loopback TCP and once over the USB port's pty.
class HostModeLinks : public HostMode, public ::testing::WithParamInterface<bool> {};

// The program's own 0x03 answered late (the cashier was told no answer
// came), then a PC's 0x03s fill every packet identifier but the one the
// program's answer still holds: the last waits for it and goes under it
// once that answer has come and reached nobody. The PC gets exactly the
// answers to its own requests. The stand-in holds the late answer back
// until the test lets it go, and is stopped while the PC's requests go, so
// the late answer comes while they are all at it.
TEST_P(HostModeLinks, TheProgramsLateAnswerReachesNobodyWhileAPcsRequestOfTheSameCodeWaits)
{
    const bool pty = GetParam();
    StartAtServiceMenu(pty, "fault 03 delay 600000 times 1\n");
    Pick("kkt_menu_service.xml", "tech_info");
    Entry told = WaitBox(u8"ОШИБКА");
    EXPECT_NE(told.Get("text").find(u8"ОТВЕТ НЕ ПОЛУЧЕН"), std::string::npos) << told.line;
    ASSERT_EQ(kill(sim, SIGSTOP), 0);
    Key(KEY_ENTER);
    WaitForm("kkt_menu_service.xml");
    const int count = 0x60;
    pid_t pc = Pc("pc", pty, Open(pty) + Times(count, "frame 03\n") + Times(count, "expect 03\n") + "expect-none 1500\n");
    ASSERT_GT(pc, 0);
    EnterModeFor(pty, "pc");
    // The PC's requests at the queue but for those waiting for the
    // program's identifiers (the program may have asked the stopped
    // stand-in more meanwhile): until no more come. Then the late answer
    // due at the stopped stand-in.
    long held = -1;
    EXPECT_TRUE(testtime::Eventually(
        [&] {
            const long now = QueueHolds();
            const bool settled = now == held && now >= count - 4;
            held = now;
            if (!settled)
                usleep(200 * 1000);
            return settled;
        },
        kWaitMs))
        << QueueHolds();
    ASSERT_EQ(kill(sim, SIGCONT), 0);
    ASSERT_EQ(kill(sim, SIGHUP), 0); // the program's late answer
    EXPECT_EQ(WaitPc(pc), 0) << readFile(dir + "/pc.jsonl");
    LeaveMode();

    std::vector<int> asked, answered;
    Exchanged("pc", &asked, &answered);
    EXPECT_EQ(answered, asked);
    // No request took the program's identifier before its answer went.
    std::vector<SimFrame> frames = SimFrames();
    auto program = std::find_if(frames.begin(), frames.end(), [](const SimFrame &f) { return f.in && f.code == "03"; });
    ASSERT_NE(program, frames.end());
    auto late = std::find_if(program, frames.end(), [&](const SimFrame &f) { return !f.in && f.id == program->id; });
    ASSERT_NE(late, frames.end()) << "the program's answer went";
    EXPECT_EQ(std::count_if(program + 1, late, [&](const SimFrame &f) { return f.id == program->id; }), 0);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const SimFrame &f) { return f.in && f.code == "03"; }),
              count + 1);
}

// The reverse: a PC's shift report (0x30), one the drive refuses, is
// answered late, after the cashier left the mode, while the program's own
// shift report awaits its answer: the stand-in holds both answers until the
// program's request has reached it, then sends them in turn. The program's
// request went under another identifier; it passes the PC's refusal over,
// takes its own answer and shows no error.
TEST_P(HostModeLinks, APcsLateAnswerAfterTheModeIsNotTheProgramsAnswer)
{
    const bool pty = GetParam();
    StartAtServiceMenu(pty, "drive shift open 5\nfault 30 delay 600000 times 2\n");
    // A report whose check sum is wrong: the controller refuses it.
    pid_t pc = Pc("pc", pty,
                  Open(pty) + "hex 024B564D5A2033301C3132313232361C313230301C0344373033\nexpect-none 600000\n");
    ASSERT_GT(pc, 0);
    EnterModeFor(pty, "pc");
    Taken("30", 1);
    LeaveMode();
    kill(pc, SIGTERM);
    waitpid(pc, nullptr, 0);
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Pick("kkt_menu_main.xml", "shift");
    WaitForm("kkt_menu_shift.xml");
    const size_t boxes = BoxTexts().size();
    Pick("kkt_menu_shift.xml", "shift_report");
    Taken("30", 2);
    ASSERT_EQ(kill(sim, SIGHUP), 0); // the PC's answer, then the program's
    ASSERT_TRUE(testtime::Eventually([&] { return readFile(journal).find("delayed replies released: 2") != std::string::npos; },
                                     kWaitMs));
    WaitForm("kkt_menu_shift.xml");
    std::vector<std::string> shown = BoxTexts();
    for (size_t i = boxes; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].find(u8"ОШИБКА"), std::string::npos) << shown[i];

    std::vector<SimFrame> frames = SimFrames();
    std::vector<SimFrame> asked, answered;
    for (const SimFrame &f : frames)
        if (f.code == "30")
            (f.in ? asked : answered).push_back(f);
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_NE(asked[0].id, asked[1].id) << "the PC's request was still at the controller";
    EXPECT_EQ(answered[0].id, asked[0].id) << "the PC's answer went first";
    EXPECT_EQ(answered[1].id, asked[1].id);
    EXPECT_NE(readFile(journal).find("bad checksum"), std::string::npos) << "the PC's report was refused";
}

// The controller damages its replies to 0x45: each reaches the PC whose
// request it answers, with the PC's identifier and the damage as it came
// (its check sum off by as much), and frees its identifier: more requests
// than there are identifiers are all answered at once.
TEST_P(HostModeLinks, ADamagedReplyReachesItsPcDamaged)
{
    const bool pty = GetParam();
    StartAtServiceMenu(pty, "fault 45 bad-checksum\n");
    const int count = 0x60 + 4;
    pid_t pc = Pc("pc", pty,
                  Open(pty) + Times(count, "frame 45\n") + Times(count, "expect-damaged 45\n") +
                      "expect-none 500\n");
    ASSERT_GT(pc, 0);
    EnterModeFor(pty, "pc");
    EXPECT_EQ(WaitPc(pc), 0) << readFile(dir + "/pc.jsonl");
    LeaveMode();

    std::vector<int> asked, answered;
    Exchanged("pc", &asked, &answered);
    EXPECT_EQ(answered, asked);
    // The damage: what the check sum is off by.
    auto offBy = [](const std::string &f) {
        auto hex = [&](size_t at) { return std::stoi(f.substr(at, 2), nullptr, 16); };
        const int carried = hex(f.size() - 4) | hex(f.size() - 2) << 8;
        return uint16_t(carried - FrameSum16(reinterpret_cast<const uint8_t *>(f.data()), uint32_t(f.size() - 4)));
    };
    std::vector<uint16_t> sent, got;
    for (const SimFrame &f : SimFrames())
        if (!f.in && f.code == "45")
            sent.push_back(offBy(f.bytes));
    for (const jsonl::Json &e : jsonl::ReadLines(dir + "/pc.jsonl")) {
        if (jsonl::Text(e, "what") != "damaged reply")
            continue;
        const std::string hex = jsonl::Text(e, "hex");
        std::string f;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            f += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        got.push_back(offBy(f));
    }
    ASSERT_EQ(sent.size(), size_t(count));
    EXPECT_EQ(got, sent);
    EXPECT_NE(sent[0], 0);
}

// After 97 frames the controller never answers the PC hangs up: the UI
// thread rests meanwhile and after (processor time, not a count of
// waits); over TCP a new client is still taken and answered.
TEST_P(HostModeLinks, TheTerminalRestsWhileARequestWaitsAndAfterTheHangUp)
{
    const bool pty = GetParam();
    StartAtServiceMenu(pty, "fault 45 no-reply\n");
    const int count = 0x60 + 1;
    pid_t pc = Pc("pc", pty, Open(pty) + Times(count, "frame 45\n") + "expect-none 2000\n");
    ASSERT_GT(pc, 0);
    EnterModeFor(pty, "pc");
    auto taken45 = [&] {
        std::vector<std::string> taken = Taken();
        return long(std::count(taken.begin(), taken.end(), "45"));
    };
    ASSERT_TRUE(testtime::Eventually([&] { return taken45() >= count - 1; }, kWaitMs)) << taken45();
    EXPECT_LT(CpuShareOverSeconds(2), 0.05) << "of a core while a request waits";
    EXPECT_EQ(WaitPc(pc), 0) << readFile(dir + "/pc.jsonl");
    const double share = CpuShareOverSeconds(3);
    EXPECT_LT(share, 0.05) << "of a core after the PC hung up";
    if (!pty) {
        pid_t next = Pc("next", false, "connect 20000\nshort 30\nexpect-short 28\nclose\n");
        EXPECT_EQ(WaitPc(next), 0) << readFile(dir + "/next.jsonl");
    }
    LeaveMode();
    EXPECT_EQ(taken45(), count - 1) << "the waiting request never went";
}

INSTANTIATE_TEST_SUITE_P(Links, HostModeLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "UsbPty" : "LoopbackTcp"; });

// Clients that shut their sending side after a frame while they still
// read, one after another without a pause: each gets its answer.
TEST_F(HostMode, AClientThatShutsItsSendingSideIsStillAnswered)
{
    OpenWifiMode();
    const int clients = 20;
    int answered = 0;
    for (int i = 0; i < clients; ++i) {
        const std::string name = "half" + std::to_string(i);
        pid_t c = Pc(name, false, "connect 20000\nframe 45\nhalf-close\nexpect 45 06\n");
        ASSERT_GT(c, 0);
        answered += WaitPc(c) == 0;
    }
    EXPECT_EQ(answered, clients);
    Said(dir + "/kktsim/zizirize.log", "ext_mode: client left 127.0.0.1:");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_service.xml");
    std::vector<std::string> taken = Taken();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "45"), clients);
}

} // namespace

namespace {

const char kDeposit[] = u8"32 (ПОДКРЕПЛЕНИЕ)";
const char kClose[] = u8"14 (ЗАКРЫТИЕ ЧЕКА)";

// A command of unknown outcome left when the cashier enters the work with a
// PC over the USB port: the drive is asked before the PC may change it.
class HostModePending : public HostMode {
protected:
    // The program on a registered drive with its shift open, the
    // stand-in's fault added, at the main menu.
    void Start(const std::string &settings, const std::string &fault)
    {
        WriteSettings(settings);
        StartSim(Scenario() + fault);
        ASSERT_EQ(system(("mkdir -p '" + root + "/data/osal'").c_str()), 0);
        StartCashdesk();
        WaitForm("kkt_menu_main.xml");
    }
    static std::string Scenario() { return shippedScenario("registered") + "drive shift open 5\n"; }
    // From the main menu, a deposit of 100.00 that is given up; the
    // stand-in stays stopped, the cashier back at the main menu.
    void DepositGivenUp(const std::string &made)
    {
        Choose("kkt_menu_main.xml", "shift");
        WaitForm("kkt_menu_shift.xml");
        Deposit("10000");
        GivenUp("32", kDeposit, made, false);
        Key(KEY_ENTER);
        WaitForm("kkt_menu_shift.xml");
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
    }
    // A PC over the USB port doing the script once the terminal opened the
    // port; the cashier, from the main menu, chooses the mode over it.
    pid_t ChooseUsbMode(const std::string &script)
    {
        pid_t pc = Pc("pc", true, "await-open 60000\n" + script);
        EXPECT_GT(pc, 0);
        Said(dir + "/pc.jsonl", "linked at");
        Pick("kkt_menu_main.xml", "service");
        WaitForm("kkt_menu_service.xml");
        Choose("kkt_menu_service.xml", "ext_mode");
        WaitForm("kkt_dlg_select_external.xml");
        Key(KEY_ENTER); // USB, the first row
        return pc;
    }
    // The PC has done its script; the cashier leaves the mode for the main
    // menu.
    void PcDone(pid_t pc)
    {
        EXPECT_EQ(WaitPc(pc), 0) << readFile(dir + "/pc.jsonl");
        LeaveMode();
        Key(KEY_CANCEL);
        WaitForm("kkt_menu_main.xml");
    }
    long Count(const std::string &code)
    {
        std::vector<std::string> taken = Taken();
        return static_cast<long>(std::count(taken.begin(), taken.end(), code));
    }
};

// A deposit of 100.00 lost on its way and given up while the controller
// is stopped; the controller goes on. Entering the work with a PC, the
// program asks the drive first and tells the deposit was not made; the PC
// deposits 50.00; back from the mode the cashier repeats the 100.00, which
// is sent and made, and its box shows the drawer as the drive holds it.
TEST_F(HostModePending, DepositLostIsToldNotDoneBeforeThePcAndMadeWhenRepeated)
{
    Start(u8"<CmdToCash Seller=\"Иванов И.И.\"/>", "fault 32 drop times 1 stop\n");
    DepositGivenUp("");
    ASSERT_EQ(kill(sim, SIGCONT), 0);
    pid_t pc = ChooseUsbMode("frame 32 121226 1200 50.00 PC\nexpect 32 00\n");
    Box(u8"ВНИМАНИЕ", SettledText(kDeposit, false));
    WaitForm("kkt_dlg_external.xml");
    PcDone(pc);
    EXPECT_FALSE(PendingFileLeft());

    Pick("kkt_menu_main.xml", "shift");
    WaitForm("kkt_menu_shift.xml");
    Deposit("10000");
    Box(u8"ВНЕСЕНИЕ", u8"ЗАВЕРШЕННО УСПЕШНО!\n\nСУММА ДЕН.ЯЩИКА\nДО ПОДКРЕПЛЕНИЯ:\n50.00\nПОСЛЕ ПОДКРЕПЛЕНИЯ:\n150.00");
    WaitForm("kkt_menu_shift.xml");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();

    EXPECT_EQ(Count("32"), 3) << "lost, the PC's, the repeat";
    const std::string state = driveState(dir + "/kktsim");
    EXPECT_NE(state.find("\"deposits\": \"150.00\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"drawer\": \"150.00\""), std::string::npos) << state;
}

// A sale's close lost on its way and given up, then given up again when
// the cashier leaves the receipt; the controller is started again and
// annuls the receipt left open. Entering the work with a PC, the program
// asks the drive first and tells the close was not made; the PC makes a
// receipt of its own. The cashier's next receipt is not taken for the lost
// one: no box says it was done; the cashier leaves it, annulled. The drive
// holds the PC's receipt only.
TEST_F(HostModePending, SaleCloseLostIsToldNotDoneBeforeThePcAndThePcsReceiptIsNotIt)
{
    Start(u8"<FiscalReceipt Seller=\"Иванов И.И.\"/>", "fault 14 drop times 1 stop\n");
    Choose("kkt_menu_main.xml", "sales");
    WaitForm("kkt_menu_sales.xml");
    Choose("kkt_menu_sales.xml", "receipt_fiscal");
    SaleToTheClose();
    GivenUp("14", kClose, "", true);
    Key(KEY_ENTER);
    At("kkt_dlg_receipt_client.xml", {KEY_CANCEL});
    Box(u8"КАССОВЫЙ ЧЕК", u8"АННУЛИРОВАТЬ ЧЕК?");
    EndTheReading(); // the close is asked about before anything is annulled
    Box(u8"ВНИМАНИЕ", UnknownText(kClose));
    WaitForm("kkt_menu_sales.xml");
    KillAndRestartSim(Scenario() + "open-document annul\n");
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");

    pid_t pc = ChooseUsbMode("frame 10 121226 1200 00 PC\nexpect 10 00\nframe 11 Goods 1 1.00 1.000\nexpect 11 00\n"
                             "frame 13 00 1.00\nexpect 13 00\nframe 14\nexpect 14 00\n");
    Box(u8"ВНИМАНИЕ", SettledText(kClose, false));
    WaitForm("kkt_dlg_external.xml");
    PcDone(pc);
    EXPECT_FALSE(PendingFileLeft());

    Pick("kkt_menu_main.xml", "sales");
    WaitForm("kkt_menu_sales.xml");
    Choose("kkt_menu_sales.xml", "receipt_fiscal");
    const size_t before = BoxTexts().size();
    Pages("kkt_dlg_receipt_open_1.xml", "kkt_dlg_receipt_open_2.xml", "kkt_dlg_receipt_open_3.xml");
    AddGoods();
    At("kkt_dlg_poss_cheque.xml", {KEY_ENTER});
    At("kkt_dlg_receipt_payment.xml", {KEY_ENTER});
    At("kkt_dlg_receipt_client.xml", {KEY_CANCEL});
    Box(u8"КАССОВЫЙ ЧЕК", u8"АННУЛИРОВАТЬ ЧЕК?");
    Box(u8"КАССОВЫЙ ЧЕК", u8"ЧЕК АННУЛИРОВАН!");
    WaitForm("kkt_menu_sales.xml");
    std::vector<std::string> boxes = BoxTexts();
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(std::min(before, boxes.size())), boxes.end()),
              (std::vector<std::string>{u8"АННУЛИРОВАТЬ ЧЕК?", u8"ЧЕК АННУЛИРОВАН!"}));
    Key(KEY_CANCEL);
    WaitForm("kkt_menu_main.xml");
    Quit();

    EXPECT_NE(readFile(journal).find("the open document annulled at start"), std::string::npos);
    EXPECT_EQ(Count("10"), 3) << "the lost sale's, the PC's, the next receipt's";
    EXPECT_EQ(Count("14"), 2) << "the lost close, the PC's";
    EXPECT_EQ(Count("17"), 1) << "the next receipt's annul only";
    const std::string state = driveState(dir + "/kktsim");
    EXPECT_NE(state.find("\"receipts\": 1,"), std::string::npos) << state;
}

// The work with a PC entered while the controller is stopped, a deposit's
// outcome not known: the cashier ends the wait for the drive and is told
// how to check, the pending deposit is forgotten, and the mode goes on (the
// PC is answered once the controller goes on).
TEST_F(HostModePending, EnteredWhileTheDriveCannotBeAskedSaysHowToCheckAndGoesOn)
{
    Start(u8"<CmdToCash Seller=\"Иванов И.И.\"/>", "fault 32 no-reply times 1 stop\n");
    DepositGivenUp("\"deposits\": \"100.00\"");
    pid_t pc = ChooseUsbMode("short 30\nexpect-short 28\n");
    EndTheReading();
    Box(u8"ВНИМАНИЕ", CheckText(kDeposit, u8"ИТОГИ СМЕНЫ\nВ ОТЧЕТАХ"));
    WaitForm("kkt_dlg_external.xml");
    EXPECT_FALSE(PendingFileLeft());
    ASSERT_EQ(kill(sim, SIGCONT), 0);
    PcDone(pc);
    std::vector<std::string> boxes = BoxTexts();
    Quit();

    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), CheckText(kDeposit, u8"ИТОГИ СМЕНЫ\nВ ОТЧЕТАХ")) << "the screen's last word";
    EXPECT_EQ(Count("32"), 1);
    const std::string state = driveState(dir + "/kktsim");
    EXPECT_NE(state.find("\"deposits\": \"100.00\""), std::string::npos) << state;
}

} // namespace
