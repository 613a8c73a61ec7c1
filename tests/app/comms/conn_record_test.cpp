// The connection record: reading `conn` elements, writing them back, parking
// the record for the external-host mode, and the host-name resolver.
#include "conn_record.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "settings.h"

namespace {

// Each test works in its own temporary directory with a fresh settings tree, so files saved by one
// test never reach another.
class ConnRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX and creates the directory, so the template must be a
        // writable array.
        char tmpl[] = "/tmp/conn_record_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // TERMINAL_ROOT and the working directory both point at the temporary directory, so
        // relative paths such as data/kktsettings.xml land inside it.
        setenv("TERMINAL_ROOT", dir.c_str(), 1);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // data/ must exist for a save to succeed; SaveFailureIsNotReportedAsSuccess replaces it
        // with a plain file.
        ASSERT_EQ(mkdir("data", 0777), 0);
        settings_new();
        conn_clear_active();
    }
    void TearDown() override
    {
        settings_free();
        conn_clear_active();
        // Frees the last document parsed by Element.
        if (doc)
            mxmlDelete(doc);
        (void)chdir("/");
        (void)system(("rm -rf " + dir).c_str());
    }
    // The first element of a piece of XML.
    mxml_node_t *Element(const std::string &xml)
    {
        // Each call frees the previous call's document, so an element returned earlier must not be
        // used after the next call.
        if (doc)
            mxmlDelete(doc);
        doc = mxmlLoadString(nullptr, xml.c_str(), MXML_OPAQUE_CALLBACK);
        return doc;
    }
    static std::string Attr(mxml_node_t *e, const char *name)
    {
        const char *v = mxmlElementGetAttr(e, name);
        // "(none)" marks an absent attribute, as distinct from an empty one.
        return v ? v : "(none)";
    }
    static std::string SavedFile()
    {
        // Reads the settings file from disk, to see what a save wrote.
        std::ifstream in("data/kktsettings.xml");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir;
    mxml_node_t *doc = nullptr;
};

// One row of the reader's table: the XML, the SIM socket count to register, the expected result
// and checks on the record. A null xml and check select the long-text case.
struct FromXmlCase {
    const char *what;
    const char *xml;
    int simSockets;
    int result;
    std::function<void(const conn_record &)> check;
};

TEST_F(ConnRecordTest, ReadsEveryKindOfElement)
{
    // Texts of 70, 70 and 40 characters, each longer than the field it goes into.
    const std::string k63(70, 'k'), n70(70, 'n'), a40(40, 'a');
    // The table also checks these rules. A type keyword is compared with case, so wifi is unknown,
    // and the number 4 is no type. dhcp keeps its low 8 bits, so 257 (0x101) reads as 1. An
    // address is cut to 15 characters, and two sockets let the slot be read.
    const FromXmlCase cases[] = {
        {"no type", "<conn name='x'/>", 1, -1,
         [](const conn_record &r) {
             // Without a type the reader returns -1 but still fills its defaults: type 0, timeout
             // 45000 ms, DHCP, and the name.
             EXPECT_EQ(r.type, 0);
             EXPECT_EQ(r.timeout_ms, 45000u);
             EXPECT_EQ(r.dhcp, 1);
             EXPECT_STREQ(r.name, "x");
         }},
        {"unknown keyword (case counts)", "<conn type='wifi' apn='a'/>", 1, -1,
         [](const conn_record &r) { EXPECT_EQ(r.type, 0); }},
        {"type 4 has no keyword", "<conn type='4'/>", 1, -1, [](const conn_record &r) { EXPECT_EQ(r.type, 0); }},
        {"WIFI without apn", "<conn type='WIFI' ip='1.2.3.4'/>", 1, -1,
         [](const conn_record &r) {
             // WiFi without an apn fails, and its IP attributes are not read.
             EXPECT_EQ(r.type, CONN_WIFI);
             EXPECT_STREQ(r.ip, "") << "IP attributes only for a usable element";
         }},
        {"ETH1 defaults", "<conn type='ETH1'/>", 1, 0,
         [](const conn_record &r) {
             // ETH1 with no other attribute reads as DHCP with the 45000 ms default.
             EXPECT_EQ(r.type, CONN_ETH1);
             EXPECT_EQ(r.dhcp, 1);
             EXPECT_EQ(r.timeout_ms, 45000u);
         }},
        {"ETH1 static", "<conn type='ETH1' dhcp='0' ip='10.0.0.5' mask='255.255.255.0' gw='10.0.0.1' dns='8.8.8.8'/>",
         1, 0,
         [](const conn_record &r) {
             EXPECT_EQ(r.dhcp, 0);
             EXPECT_STREQ(r.ip, "10.0.0.5");
             EXPECT_STREQ(r.mask, "255.255.255.0");
             EXPECT_STREQ(r.gw, "10.0.0.1");
             EXPECT_STREQ(r.dns, "8.8.8.8");
         }},
        {"dhcp low 8 bits", "<conn type='ETH1' dhcp='257'/>", 1, 0,
         [](const conn_record &r) { EXPECT_EQ(r.dhcp, 1); }},
        {"ip cut to 15", "<conn type='ETH1' ip='123.123.123.1234567'/>", 1, 0,
         [](const conn_record &r) { EXPECT_STREQ(r.ip, "123.123.123.123"); }},
        {"WIFI keyword auth", "<conn type='WIFI' apn='Home' auth='WPA' encrypt='AES' pass='secret'/>", 1, 0,
         [](const conn_record &r) {
             EXPECT_EQ(r.type, CONN_WIFI);
             EXPECT_STREQ(r.wifi.Essid, "Home");
             // The keywords map to numbers: WPA to mode 5 and AES to cipher 0x10. KeyLen counts
             // the key's 6 characters.
             EXPECT_EQ(r.wifi.AuthMode, 5);
             EXPECT_EQ(r.wifi.SecMode, 0x10u);
             EXPECT_STREQ(r.wifi.u.Psk.Key, "secret");
             EXPECT_EQ(r.wifi.u.Psk.KeyLen, 6u);
         }},
        {"WIFI numeric auth as the editor writes it", "<conn type='WIFI' apn='Home' auth='5' encrypt='16'/>", 1, 0,
         [](const conn_record &r) {
             // Decimal numbers, as the editor writes them, read the same as their keywords.
             EXPECT_EQ(r.wifi.AuthMode, 5);
             EXPECT_EQ(r.wifi.SecMode, 16u);
         }},
        {"WIFI other keywords", "<conn type='WIFI' apn='H' auth='WPA2' encrypt='TKIP'/>", 1, 0,
         [](const conn_record &r) {
             // WPA2 is mode 9 and TKIP is cipher 0x20.
             EXPECT_EQ(r.wifi.AuthMode, 9);
             EXPECT_EQ(r.wifi.SecMode, 0x20u);
         }},
        {"WIFI WPA_WPA2 and WEP", "<conn type='WIFI' apn='H' auth='WPA_WPA2' encrypt='WEP'/>", 1, 0,
         [](const conn_record &r) {
             // WPA_WPA2 is mode 7 and WEP is cipher 0x04; the next case shows encrypt is matched
             // whole, so "AES TKIP" gives 0.
             EXPECT_EQ(r.wifi.AuthMode, 7);
             EXPECT_EQ(r.wifi.SecMode, 0x04u);
         }},
        {"encrypt compared whole", "<conn type='WIFI' apn='H' encrypt='AES TKIP'/>", 1, 0,
         [](const conn_record &r) { EXPECT_EQ(r.wifi.SecMode, 0u); }},
        {"WIFI EAP", "<conn type='WIFI' apn='Corp' auth='WPA2_EAP' pass='pw' eap_type='3' eap_id='ivan' "
                     "eap_ca='ca.pem' eap_client='c.pem' eap_pkey='k.pem' eap_pkey_pass='kp'/>",
         1, 0,
         [](const conn_record &r) {
             // With mode 10 the pass attribute goes to the EAP password, and the certificate and
             // key file names get the ./data/ prefix.
             EXPECT_EQ(r.wifi.AuthMode, 10);
             EXPECT_EQ(r.wifi.u.Eap.Type, 3);
             EXPECT_STREQ(r.wifi.u.Eap.Password, "pw");
             EXPECT_STREQ(r.wifi.u.Eap.Identity, "ivan");
             EXPECT_STREQ(r.wifi.u.Eap.CaCert, "./data/ca.pem");
             EXPECT_STREQ(r.wifi.u.Eap.ClientCert, "./data/c.pem");
             EXPECT_STREQ(r.wifi.u.Eap.PrivateKey, "./data/k.pem");
             EXPECT_STREQ(r.wifi.u.Eap.PrivateKeyPass, "kp");
         }},
        {"EAP attributes ignored without an EAP mode", "<conn type='WIFI' apn='H' auth='WPA' eap_type='3'/>", 1, 0,
         [](const conn_record &r) {
             // With a PSK mode the eap_ attributes are not read, and the key stays empty.
             EXPECT_EQ(r.wifi.u.Psk.Key[0], 0);
             EXPECT_EQ(r.wifi.u.Psk.KeyLen, 0u);
         }},
        {"WIFI cut texts", nullptr, 1, 0, nullptr},
        {"GPRS, one SIM socket", "<conn type='GPRS' apn='internet' login='u' pass='p' pin='1234' slot='1'/>", 1, 0,
         [](const conn_record &r) {
             // One socket is registered for this case, so the slot attribute is skipped.
             EXPECT_EQ(r.type, CONN_GPRS);
             EXPECT_STREQ(r.gprs_apn, "internet");
             EXPECT_STREQ(r.gprs_login, "u");
             EXPECT_STREQ(r.gprs_pass, "p");
             EXPECT_STREQ(r.gprs_pin, "1234");
             EXPECT_EQ(r.gprs_slot, 0) << "slot ignored with one socket";
         }},
        {"GPRS, two SIM sockets", "<conn type='GPRS' slot='1'/>", 2, 0,
         [](const conn_record &r) { EXPECT_EQ(r.gprs_slot, 1); }},
        {"Bluetooth", "<conn type='Bluetooth' btTimeScan='x14' btPinCode='0000' btname='PC' btmac='AA:BB' "
                      "btTimeWaitConnect='10'/>",
         1, 0,
         [](const conn_record &r) {
             EXPECT_EQ(r.type, CONN_BT);
             // btTimeScan x14 reads as 20 here, while the editor's pages give 10 for the same
             // text.
             EXPECT_EQ(r.bt_scan_time, 20);
             EXPECT_STREQ(r.bt_pin, "0000");
             EXPECT_STREQ(r.bt_name, "PC");
             EXPECT_STREQ(r.bt_mac, "AA:BB");
             EXPECT_EQ(r.bt_wait_connect_ms, 10000u);
         }},
        {"BluetoothCOM, wait below 5 s", "<conn type='BluetoothCOM' btTimeWaitConnect='3'/>", 1, 0,
         [](const conn_record &r) {
             EXPECT_EQ(r.type, CONN_BT_COM);
             // A wait outside 5..60 s, such as 3 here or 61, or no wait at all, falls back to
             // 30000 ms; 60 itself stays 60000.
             EXPECT_EQ(r.bt_wait_connect_ms, 30000u);
         }},
        {"Bluetooth wait above 60 s", "<conn type='Bluetooth' btTimeWaitConnect='61'/>", 1, 0,
         [](const conn_record &r) { EXPECT_EQ(r.bt_wait_connect_ms, 30000u); }},
        {"Bluetooth wait absent", "<conn type='Bluetooth'/>", 1, 0,
         [](const conn_record &r) { EXPECT_EQ(r.bt_wait_connect_ms, 30000u); }},
        {"Bluetooth wait 60 s", "<conn type='Bluetooth' btTimeWaitConnect='60'/>", 1, 0,
         [](const conn_record &r) { EXPECT_EQ(r.bt_wait_connect_ms, 60000u); }},
    };
    for (const FromXmlCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml;
        if (c.xml) {
            xml = c.xml;
        } else {
            // Texts longer than their fields are cut, terminated.
            xml = "<conn type='WIFI' name='" + n70 + "' apn='" + a40 + "' pass='" + k63 + "'/>";
        }
        // The reader takes the socket count from this registry value, so it is set for each case
        // before reading.
        ASSERT_EQ(OsRegSetValue("ro.fac.simsocket", std::to_string(c.simSockets).c_str()), 0);
        conn_record r;
        // Filling with 0x5A makes any field the reader leaves untouched show up as garbage, so the
        // checks prove the fields they look at were written.
        memset(&r, 0x5A, sizeof r);
        EXPECT_EQ(conn_from_xml(Element(xml), &r), c.result);
        if (c.check) {
            c.check(r);
        } else {
            // name and key are cut to 63 characters and Essid to 32, each terminated; KeyLen
            // counts the 63 characters kept.
            EXPECT_EQ(std::string(r.name), n70.substr(0, 63));
            EXPECT_EQ(std::string(r.wifi.Essid), a40.substr(0, 32));
            EXPECT_EQ(std::string(r.wifi.u.Psk.Key), k63.substr(0, 63));
            EXPECT_EQ(r.wifi.u.Psk.KeyLen, 63u);
        }
    }
    conn_record r;
    // A null element fails but still leaves the defaults in the record.
    EXPECT_EQ(conn_from_xml(nullptr, &r), -1);
    EXPECT_EQ(r.timeout_ms, 45000u);
    EXPECT_EQ(r.type, 0);
}

// What the editor's pages read of an element, over the record they edit:
// only the kind's fields (the rest of the record stays), numbers decimal,
// the WiFi security as conn_to_xml writes it, and the pages' limits.
TEST_F(ConnRecordTest, PagesReadTheirKindsFieldsOverTheRecord)
{
    ASSERT_EQ(OsRegSetValue("ro.fac.simsocket", "2"), 0);
    conn_record r;
    // Puts sentinel values in fields that other kinds own, so a read of one kind can be seen to
    // leave them alone.
    auto fresh = [&r]() {
        memset(&r, 0, sizeof r);
        strcpy(r.name, "kept");
        strcpy(r.gprs_apn, "old apn");
        strcpy(r.bt_mac, "old mac");
        r.timeout_ms = 7000;
        r.dhcp = 1;
    };

    fresh();
    mxml_node_t *wifi = Element("<conn type='WIFI' apn='Net' auth='9' encrypt='16' pass='k' dhcp='2' ip='10.0.0.2'/>");
    conn_pages_from_xml(wifi, CONN_WIFI, &r);
    EXPECT_STREQ(r.wifi.Essid, "Net");
    EXPECT_EQ(r.wifi.AuthMode, 9);
    EXPECT_EQ(r.wifi.SecMode, 16u);
    EXPECT_STREQ(r.wifi.u.Psk.Key, "k");
    EXPECT_EQ(r.dhcp, 1) << "any number but 0 is DHCP";
    EXPECT_STREQ(r.ip, "10.0.0.2");
    EXPECT_EQ(r.timeout_ms, 7000u) << "no timeout: the record's stays";
    EXPECT_STREQ(r.name, "kept");
    EXPECT_STREQ(r.gprs_apn, "old apn");
    conn_record link;
    // The link's reader gets the same element, to show that both readers agree on the mode.
    ASSERT_EQ(conn_from_xml(wifi, &link), 0);
    EXPECT_EQ(link.wifi.AuthMode, 9) << "the link reads what the pages read";

    fresh();
    // An ETH1 element read as GPRS pages clears the cellular fields and reads nothing from the
    // element.
    conn_pages_from_xml(Element("<conn type='ETH1' apn='x' slot='1'/>"), CONN_GPRS, &r);
    EXPECT_STREQ(r.gprs_apn, "") << "the cellular fields are cleared, another kind is not read";
    // 20s reads as 20000 ms, and with two sockets the slot is read.
    conn_pages_from_xml(Element("<conn type='GPRS' apn='a' slot='1' timeout='20s'/>"), CONN_GPRS, &r);
    EXPECT_STREQ(r.gprs_apn, "a");
    EXPECT_EQ(r.gprs_slot, 1);
    EXPECT_EQ(r.timeout_ms, 20000u);

    fresh();
    mxml_node_t *bt = Element("<conn type='Bluetooth' btTimeScan='x14' btTimeWaitConnect='90' dhcp='0'/>");
    conn_pages_from_xml(bt, CONN_BT, &r);
    // x14 is not decimal and 90 is above 60 s, so the pages fall back to 10 and 30000 ms.
    EXPECT_EQ(r.bt_scan_time, 10) << "not a decimal number: the page's default";
    EXPECT_EQ(r.bt_wait_connect_ms, 30000u);
    EXPECT_EQ(r.dhcp, 0);
    EXPECT_STREQ(r.bt_mac, "old mac");

    // A 16-byte buffer holds the 10 UTF-8 bytes of this Cyrillic name plus its terminator.
    char name[16];
    mxml_node_t *named = Element("<conn name='old'/>");
    conn_name_to_xml(named, "Новое");
    EXPECT_STREQ(conn_name_from_xml(named, name, sizeof name), "Новое");
    // An element without a name gives null, not an empty string.
    EXPECT_EQ(conn_name_from_xml(Element("<conn/>"), name, sizeof name), nullptr);
}

// The WiFi mode and cipher the editor saves come back from the element as
// they were saved, for the link and for the editor's pages alike; a file
// written by hand with keywords reads the same way.
TEST_F(ConnRecordTest, WifiSecurityReadsBackAsSaved)
{
    mxml_node_t *root = settings_root();
    ASSERT_NE(root, nullptr);
    // One element is rewritten for every mode and cipher pair, 36 in all, and each pair must read
    // back the same through both readers.
    mxml_node_t *e = mxmlNewElement(mxmlNewElement(root, "connections"), "conn");
    const int32_t modes[] = {0, 1, 2, 5, 7, 9}; // the editor's rows
    const uint32_t ciphers[] = {0, 0x01, 0x02, 0x04, 0x10, 0x20};
    for (int32_t mode : modes) {
        for (uint32_t cipher : ciphers) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(cipher));
            conn_clear_active();
            conn_active.type = CONN_WIFI;
            strcpy(conn_active.wifi.Essid, "Net");
            conn_active.wifi.AuthMode = mode;
            conn_active.wifi.SecMode = cipher;
            // A null first argument writes conn_active into the element.
            ASSERT_EQ(conn_to_xml(nullptr, e), 0);
            conn_record link, page;
            ASSERT_EQ(conn_from_xml(e, &link), 0);
            EXPECT_EQ(link.wifi.AuthMode, mode);
            EXPECT_EQ(link.wifi.SecMode, cipher);
            // The page record is zeroed, so any value found came from the element.
            memset(&page, 0, sizeof page);
            conn_pages_from_xml(e, CONN_WIFI, &page);
            EXPECT_EQ(page.wifi.AuthMode, mode);
            EXPECT_EQ(page.wifi.SecMode, cipher);
        }
    }

    const struct {
        const char *auth, *encrypt;
        int32_t mode;
        uint32_t cipher;
    } texts[] = {
        {"WPA2", "TKIP", 9, 0x20},
        {"WPA_WPA2_EAP", "WEP", 8, 0x04},
        {"10", "48", 10, 0x30},    // numbers: any mode of the platform, cipher bits together
        {"3", "64", 0, 0},         // no such mode, no such bit
        {"5x", "16 ", 0, 0},       // not a number
        {"-5", "", 0, 0},
        {"wpa2", "aes", 0, 0},     // keywords are exact
        {"99999999999", "4294967312", 0, 0},
    };
    // 10 and 48 read as numbers, where 48 is 0x30, the two cipher bits 0x10 and 0x20 together.
    // 4294967312 is 16 above 2 to the 32nd, so it reads as 0 rather than wrapping to 16.
    for (const auto &t : texts) {
        SCOPED_TRACE(std::string(t.auth) + "/" + t.encrypt);
        mxml_node_t *hand = Element(std::string("<conn type='WIFI' apn='Net' auth='") + t.auth + "' encrypt='" +
                                    t.encrypt + "'/>");
        conn_record link, page;
        ASSERT_EQ(conn_from_xml(hand, &link), 0);
        EXPECT_EQ(link.wifi.AuthMode, t.mode);
        EXPECT_EQ(link.wifi.SecMode, t.cipher);
        memset(&page, 0, sizeof page);
        conn_pages_from_xml(hand, CONN_WIFI, &page);
        EXPECT_EQ(page.wifi.AuthMode, t.mode);
        EXPECT_EQ(page.wifi.SecMode, t.cipher);
    }
}

TEST_F(ConnRecordTest, ReadsTimeOutsInEveryForm)
{
    // 45 reads as seconds and 45000 as milliseconds. A result under 1000 ms, as from 500ms or 0,
    // is raised to 1000, and text that is not a number, such as x10, gives the 45000 ms default.
    const struct {
        const char *value;
        uint32_t ms;
    } cases[] = {{"45", 45000}, {"45000", 45000}, {"500ms", 1000}, {"20s", 20000}, {"x10", 45000}, {"0", 1000}};
    for (const auto &c : cases) {
        conn_record r;
        ASSERT_EQ(conn_from_xml(Element(std::string("<conn type='ETH1' timeout='") + c.value + "'/>"), &r), 0);
        EXPECT_EQ(r.timeout_ms, c.ms) << c.value;
    }
}

TEST_F(ConnRecordTest, WritesEachKindAndReadsItBack)
{
    mxml_node_t *root = settings_root();
    ASSERT_NE(root, nullptr);
    mxml_node_t *e = mxmlNewElement(mxmlNewElement(root, "connections"), "conn");
    // The name is set here, and writing back must not touch it.
    mxmlElementSetAttr(e, "name", "Office");

    // WIFI with a key, mode and cipher numbers, static IP.
    conn_clear_active();
    conn_active.type = CONN_WIFI;
    conn_active.timeout_ms = 30000;
    conn_active.dhcp = 0;
    strcpy(conn_active.wifi.Essid, "Office");
    conn_active.wifi.AuthMode = 9;
    conn_active.wifi.SecMode = 0x10;
    strcpy(conn_active.wifi.u.Psk.Key, "k3y");
    conn_active.wifi.u.Psk.KeyLen = 3;
    strcpy(conn_active.ip, "10.1.1.2");
    strcpy(conn_active.mask, "255.0.0.0");
    // Writes conn_active into e and saves the settings file, which the check on SavedFile
    // confirms.
    EXPECT_EQ(conn_to_xml(nullptr, e), 0);
    EXPECT_EQ(Attr(e, "type"), "WIFI");
    EXPECT_EQ(Attr(e, "apn"), "Office");
    EXPECT_EQ(Attr(e, "auth"), "9");
    EXPECT_EQ(Attr(e, "encrypt"), "16");
    EXPECT_EQ(Attr(e, "pass"), "k3y");
    // 30000 ms is written with the ms suffix.
    EXPECT_EQ(Attr(e, "timeout"), "30000ms");
    EXPECT_EQ(Attr(e, "dhcp"), "0");
    EXPECT_EQ(Attr(e, "ip"), "10.1.1.2");
    // Without a gateway, no gw attribute is written.
    EXPECT_EQ(Attr(e, "gw"), "(none)");
    EXPECT_EQ(Attr(e, "name"), "Office") << "the name is the editor's";
    EXPECT_NE(SavedFile().find("pass=\"k3y\""), std::string::npos) << "the file is saved";

    conn_record back;
    ASSERT_EQ(conn_from_xml(e, &back), 0);
    EXPECT_STREQ(back.wifi.u.Psk.Key, "k3y");
    EXPECT_EQ(back.timeout_ms, 30000u);
    EXPECT_EQ(back.wifi.AuthMode, 9) << "the saved mode reads back";
    EXPECT_EQ(back.wifi.SecMode, 0x10u);

    // The key, mode and IP cleared in the editor leave the element.
    conn_active.wifi.AuthMode = 0;
    // Cleared values remove their attributes rather than leaving them empty.
    conn_active.wifi.SecMode = 0;
    memset(conn_active.wifi.u.Psk.Key, 0, sizeof conn_active.wifi.u.Psk.Key);
    conn_active.wifi.u.Psk.KeyLen = 0;
    conn_active.ip[0] = 0;
    conn_active.mask[0] = 0;
    conn_active.dhcp = 1;
    EXPECT_EQ(conn_to_xml(nullptr, e), 0);
    EXPECT_EQ(Attr(e, "auth"), "(none)");
    EXPECT_EQ(Attr(e, "encrypt"), "(none)");
    EXPECT_EQ(Attr(e, "pass"), "(none)");
    EXPECT_EQ(Attr(e, "ip"), "(none)");
    // The old key is gone from the file as well.
    EXPECT_EQ(SavedFile().find("k3y"), std::string::npos);
    ASSERT_EQ(conn_from_xml(e, &back), 0);
    EXPECT_EQ(back.wifi.u.Psk.KeyLen, 0u);

    // An EAP mode keeps the element's password: the key's place holds the
    // EAP parameters, which are no key.
    conn_active.wifi.AuthMode = 10;
    // Even with a long EAP password in the record, the element's pass stays pw.
    conn_active.wifi.u.Eap.Type = 3;
    strcpy(conn_active.wifi.u.Eap.Password, "eap-secret-that-is-long-enough-to-reach-the-key-length-field-xx");
    mxmlElementSetAttr(e, "pass", "pw");
    EXPECT_EQ(conn_to_xml(nullptr, e), 0);
    EXPECT_EQ(Attr(e, "pass"), "pw");
    EXPECT_EQ(Attr(e, "auth"), "10");

    // GPRS: the login, password and PIN cleared leave the element too.
    mxml_node_t *g = mxmlNewElement(mxmlGetParent(e), "conn");
    // A second element, for GPRS, under the same section.
    conn_clear_active();
    conn_active.type = CONN_GPRS;
    conn_active.timeout_ms = 45000;
    conn_active.gprs_slot = 1;
    strcpy(conn_active.gprs_apn, "internet");
    strcpy(conn_active.gprs_login, "u");
    strcpy(conn_active.gprs_pass, "p");
    strcpy(conn_active.gprs_pin, "1234");
    strcpy(conn_active.ip, "1.2.3.4");
    EXPECT_EQ(conn_to_xml(nullptr, g), 0);
    EXPECT_EQ(Attr(g, "pin"), "1234");
    EXPECT_EQ(Attr(g, "slot"), "1");
    EXPECT_EQ(Attr(g, "timeout"), "45000ms");
    EXPECT_EQ(Attr(g, "ip"), "(none)") << "no IP attributes for GPRS";
    // Login, password and PIN are emptied together; each then leaves the element, while apn stays.
    conn_active.gprs_login[0] = conn_active.gprs_pass[0] = conn_active.gprs_pin[0] = 0;
    EXPECT_EQ(conn_to_xml(nullptr, g), 0);
    EXPECT_EQ(Attr(g, "login"), "(none)");
    EXPECT_EQ(Attr(g, "pass"), "(none)");
    EXPECT_EQ(Attr(g, "pin"), "(none)");
    EXPECT_EQ(Attr(g, "apn"), "internet");

    // ETH1: only the IP attributes.
    mxml_node_t *eth = mxmlNewElement(mxmlGetParent(e), "conn");
    conn_clear_active();
    conn_active.type = CONN_ETH1;
    conn_active.dhcp = 1;
    // ETH1 writes type and dhcp, but here no timeout attribute.
    EXPECT_EQ(conn_to_xml(nullptr, eth), 0);
    EXPECT_EQ(Attr(eth, "type"), "ETH1");
    EXPECT_EQ(Attr(eth, "dhcp"), "1");
    EXPECT_EQ(Attr(eth, "timeout"), "(none)");

    // Bluetooth PAN and the serial kind.
    const struct {
        uint16_t type;
        const char *keyword;
        // Whether the kind carries IP attributes; the serial kind writes none.
        bool ip;
    } bts[] = {{CONN_BT, "Bluetooth", true}, {CONN_BT_COM, "BluetoothCOM", false}};
    for (const auto &b : bts) {
        mxml_node_t *bt = mxmlNewElement(mxmlGetParent(e), "conn");
        conn_clear_active();
        conn_active.type = b.type;
        conn_active.timeout_ms = 30000;
        conn_active.bt_scan_time = 10;
        strcpy(conn_active.bt_pin, "7351");
        strcpy(conn_active.bt_mac, "00:11:22:33:44:55");
        strcpy(conn_active.ip, "192.168.44.2");
        EXPECT_EQ(conn_to_xml(nullptr, bt), 0);
        EXPECT_EQ(Attr(bt, "type"), b.keyword);
        EXPECT_EQ(Attr(bt, "btTimeScan"), "10");
        EXPECT_EQ(Attr(bt, "btPinCode"), "7351");
        EXPECT_EQ(Attr(bt, "btmac"), "00:11:22:33:44:55");
        EXPECT_EQ(Attr(bt, "btname"), "(none)");
        EXPECT_EQ(Attr(bt, "timeout"), "30000ms");
        EXPECT_EQ(Attr(bt, "ip"), b.ip ? "192.168.44.2" : "(none)");
        conn_record r;
        ASSERT_EQ(conn_from_xml(bt, &r), 0);
        EXPECT_EQ(r.type, b.type);
        EXPECT_STREQ(r.bt_mac, "00:11:22:33:44:55");
    }

    // A null element is refused with -1.
    EXPECT_EQ(conn_to_xml(nullptr, nullptr), -1);
}

TEST_F(ConnRecordTest, SaveFailureIsNotReportedAsSuccess)
{
    mxml_node_t *e = mxmlNewElement(mxmlNewElement(settings_root(), "connections"), "conn");
    conn_active.type = CONN_ETH1;
    // data becomes a plain file, so the settings file cannot be written and the save must return
    // -1.
    ASSERT_EQ(system("rm -rf data && touch data"), 0); // no folder to write into
    EXPECT_EQ(conn_to_xml(nullptr, e), -1);
}

TEST_F(ConnRecordTest, ParksAndRestoresTheRecordByteForByte)
{
    // Every byte is set to i * 7 + 1, so a byte-wise compare catches any byte that park and
    // restore would change.
    conn_record sample;
    for (size_t i = 0; i < sizeof sample; ++i)
        reinterpret_cast<unsigned char *>(&sample)[i] = static_cast<unsigned char>(i * 7 + 1);
    sample.type = CONN_GPRS;
    conn_active = sample;
    // The kind is published before parking, so the parked state includes it.
    conn_publish_type();
    conn_new_type = CONN_ETH1;

    // Parking leaves a fresh record: type 0, DHCP, a 20000 ms timeout, no WiFi mode, WiFi as the
    // new type and nothing published.
    conn_save_active();
    EXPECT_EQ(conn_active.type, 0);
    EXPECT_EQ(conn_active.dhcp, 1);
    EXPECT_EQ(conn_active.timeout_ms, 20000u);
    EXPECT_EQ(conn_active.wifi.AuthMode, 0);
    EXPECT_EQ(conn_new_type, CONN_WIFI);
    EXPECT_EQ(conn_published_type(), 0);
    EXPECT_EQ(conn_is_up(), 0);

    // The active record is changed while parked, and restore must overwrite these changes.
    conn_active.type = CONN_WIFI;
    strcpy(conn_active.name, "WIFI");
    conn_restore_active();
    // Restore brings back every byte, as well as the new type and the published kind.
    EXPECT_EQ(memcmp(&conn_active, &sample, sizeof sample), 0);
    EXPECT_EQ(conn_new_type, CONN_ETH1);
    EXPECT_EQ(conn_published_type(), CONN_GPRS);
    EXPECT_EQ(conn_is_gprs(), 1);
}

TEST_F(ConnRecordTest, AccessorsReadTheParsedRecord)
{
    struct Case {
        const char *xml;
        const char *keyword;
        int btCom;
        uint32_t timeout;
    } cases[] = {
        {"<conn name=\"Desk\" type=\"BluetoothCOM\" btname=\"Printer-7\" btmac=\"00:11:22:33:44:55\" timeout=\"7s\"/>",
         "BluetoothCOM", 1, 7000},
        {"<conn name=\"Desk\" type=\"Bluetooth\" btname=\"Printer-7\" btmac=\"00:11:22:33:44:55\"/>", "Bluetooth", 0,
         45000},
        {"<conn name=\"Desk\" type=\"ETH1\" timeout=\"1500\"/>", "ETH1", 0, 1500},
    };
    for (const Case &c : cases) {
        // Reads straight into conn_active and then publishes, so the accessors see this element.
        ASSERT_EQ(conn_from_xml(Element(c.xml), &conn_active), 0) << c.xml;
        conn_publish_type();
        EXPECT_STREQ(conn_type_name(), c.keyword);
        EXPECT_EQ(conn_is_bt_com(), c.btCom) << c.keyword;
        // 7s gives 7000 ms, no timeout gives 45000 ms, and the bare 1500 is taken as milliseconds.
        EXPECT_EQ(conn_timeout_ms(), c.timeout) << c.keyword;
        EXPECT_STREQ(conn_name(), "Desk");
        // The Bluetooth name and address read as empty for a kind that is not Bluetooth.
        EXPECT_STREQ(conn_bt_name(), c.keyword[0] == 'B' ? "Printer-7" : "");
        EXPECT_STREQ(conn_bt_mac(), c.keyword[0] == 'B' ? "00:11:22:33:44:55" : "");
    }
    // CONN_NONE and the numbers 4 and 99 have no type keyword, so the name is null.
    const uint16_t unnamed[] = {CONN_NONE, 4, 99};
    for (uint16_t type : unnamed) {
        conn_reset(type);
        EXPECT_EQ(conn_type_name(), nullptr) << type;
    }
}

TEST_F(ConnRecordTest, ResetClearsTheRecordAndPublishesTheKind)
{
    ASSERT_EQ(conn_from_xml(Element("<conn name=\"Shop\" type=\"GPRS\" apn=\"net.example\" pin=\"1234\"/>"),
                            &conn_active), 0);
    // Reset clears the whole record except the kind, and publishes that kind at once.
    conn_reset(CONN_BT_COM);
    conn_record expected;
    memset(&expected, 0, sizeof expected);
    expected.type = CONN_BT_COM;
    EXPECT_EQ(memcmp(&conn_active, &expected, sizeof expected), 0) << "everything but the kind is cleared";
    EXPECT_EQ(conn_published_type(), CONN_BT_COM) << "the level functions see the new kind";
    // After a reset to CONN_BT_COM, conn_is_up reports 1; after CONN_NONE, it reports 0.
    EXPECT_EQ(conn_is_up(), 1);
    conn_reset(CONN_NONE);
    EXPECT_EQ(conn_is_up(), 0);
    EXPECT_EQ(conn_published_type(), CONN_NONE);
}

TEST_F(ConnRecordTest, LastConnectedNameIsKeptUntilCleared)
{
    // The name is written straight into conn_last_name and read back through the accessor.
    strcpy(conn_last_name, "Shop");
    EXPECT_STREQ(conn_last_connected(), "Shop");
    conn_forget_last_connected();
    EXPECT_STREQ(conn_last_connected(), "");
}

TEST_F(ConnRecordTest, SwapExchangesTheActiveAndTheParkedRecord)
{
    ASSERT_EQ(conn_from_xml(Element("<conn name=\"Shop\" type=\"ETH1\" ip=\"10.0.0.5\" dhcp=\"0\"/>"),
                            &conn_active), 0);
    conn_publish_type();
    conn_new_type = CONN_ETH1;
    const conn_record first = conn_active;
    conn_save_active(); // parks it; the active record is the borrowed one
    // The borrowed record is a WiFi one, so it differs from the parked ETH1 record in every check
    // below.
    conn_reset(CONN_WIFI);
    strcpy(conn_active.name, "WIFI");
    const conn_record second = conn_active;
    // Kept to show that the second swap brings back the borrowed record's new type.
    const uint16_t borrowedType = conn_new_type;

    // A swap exchanges the active and parked records together with their published kind and new
    // type, so two swaps restore the starting state.
    conn_swap_saved();
    EXPECT_EQ(memcmp(&conn_active, &first, sizeof first), 0);
    EXPECT_EQ(memcmp(&conn_saved, &second, sizeof second), 0);
    EXPECT_EQ(conn_published_type(), CONN_ETH1);
    EXPECT_EQ(conn_new_type, CONN_ETH1);
    conn_swap_saved();
    EXPECT_EQ(memcmp(&conn_active, &second, sizeof second), 0);
    EXPECT_EQ(memcmp(&conn_saved, &first, sizeof first), 0);
    EXPECT_EQ(conn_published_type(), CONN_WIFI);
    EXPECT_EQ(conn_new_type, borrowedType);
}

TEST_F(ConnRecordTest, ExternalLevelStartsUnusable)
{
    // Before any level is set, the external level reads -1.
    EXPECT_EQ(conn_net_level(), -1);
}

TEST_F(ConnRecordTest, ResolvesNamesPerThread)
{
    // Null, empty and unknown names give null; names under .invalid never resolve.
    EXPECT_EQ(hosts_resolve(nullptr), nullptr);
    EXPECT_EQ(hosts_resolve(""), nullptr);
    EXPECT_EQ(hosts_resolve("no-such-host.invalid"), nullptr);
    // A dotted address gives one 4-byte IPv4 address, no aliases, and itself as h_name.
    const hostent *h = hosts_resolve("127.0.0.2");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(h->h_length, 4);
    ASSERT_NE(h->h_addr_list[0], nullptr);
    const unsigned char *a = reinterpret_cast<const unsigned char *>(h->h_addr_list[0]);
    EXPECT_EQ(a[0], 127);
    EXPECT_EQ(a[3], 2);
    EXPECT_EQ(h->h_addr_list[1], nullptr);
    EXPECT_EQ(h->h_aliases[0], nullptr);

    // Another thread's answer does not overwrite this one.
    std::thread other([] {
        // Runs in another thread while h is still held.
        const hostent *o = hosts_resolve("localhost");
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(reinterpret_cast<const unsigned char *>(o->h_addr_list[0])[0], 127);
    });
    other.join();
    // h still holds its own answer, so each thread keeps its own result storage.
    EXPECT_STREQ(h->h_name, "127.0.0.2");
    EXPECT_EQ(a[3], 2);
}

} // namespace
