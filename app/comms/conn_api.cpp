/*
 * Chooses a link from the settings file's "connections" section, or lets the user pick a kind for
 * a link not yet configured, loads it into the shared record conn_active and brings it up by its
 * kind. A configured element goes through conn_from_xml, while a new link is filled with defaults,
 * brought up and, on success, written back as a new "conn" element with the settings saved. A
 * failure tears down what the bring-up opened and leaves no active record. The entry points that
 * take conn_mutex serialise connecting, checking and tearing down; conn_connect_named and
 * conn_up_record rely on their callers for it.
 */
#include "conn_api.h"

#include <string.h>

#include <vector>

#include "bt_link.h"
#include "conn_bringup.h"
#include "conn_level.h"
#include "conn_record.h"
#include "error_box.h"
#include "list_page.h"
#include "settings.h"
#include "status_line.h"
#include "str_helpers.h"
#include "terminal_helpers.h"
#include "ui_values.h"
#include "vuMenu.h"
#include "vuMenuItem.h"
#include "vuProgressObject.h"
#include "vuUI.h"

// Statically initialised, so it is usable before any thread starts; ConnLock holds it for a scope.
pthread_mutex_t conn_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

// Wait given to a new WiFi, GPRS or Ethernet link, in milliseconds; Bluetooth gets 30000 instead.
const uint32_t kDefaultTimeoutMs = 45000;
// At most this many stored WiFi access points appear in the chooser; later ones are left out.
const int kMaxStoredAps = 20;

class ConnLock {
public:
    ConnLock() { pthread_mutex_lock(&conn_mutex); }
    ~ConnLock() { pthread_mutex_unlock(&conn_mutex); }
    ConnLock(const ConnLock &) = delete;
    ConnLock &operator=(const ConnLock &) = delete;
};

bool isElement(mxml_node_t *node, const char *name)
{
    // Null nodes, non-element nodes and other element names all give false.
    return node && mxmlGetType(node) == MXML_ELEMENT && strcmp(mxmlGetElement(node), name) == 0;
}

mxml_node_t *connections()
{
    mxml_node_t *root = settings_root();
    // Only the first level below the root is searched, so a "connections" element nested deeper is
    // not found; no root gives null.
    return root ? mxmlFindElement(root, root, "connections", nullptr, nullptr, MXML_DESCEND_FIRST) : nullptr;
}

std::vector<mxml_node_t *> connElements(mxml_node_t *section)
{
    std::vector<mxml_node_t *> out;
    // Only "conn" elements directly under the section, in document order; a null section gives an
    // empty list.
    for (mxml_node_t *c = section ? mxmlGetFirstChild(section) : nullptr; c; c = mxmlGetNextSibling(c))
        if (isElement(c, "conn"))
            out.push_back(c);
    return out;
}

// The link-type menu when nothing is configured: the type into
// conn_new_type when a row is accepted.
void chooseType(vuUI *ui)
{
    ListPage page(ui, conn_menu_new("ТИП СОЕДИНЕНИЯ"));
    vuMenu *menu = page.menu();
    conn_menu_add(menu, "GPRS/GSM моб.сеть", CONN_GPRS);
    conn_menu_add(menu, "WiFi точка доступа", CONN_WIFI);
    conn_menu_add(menu, "LAN-USB адаптер", CONN_ETH1);
    if (bt_available())
        conn_menu_add(menu, "Bluetooth", CONN_BT);
    // Example: a "Default" of "2" preselects the second row; values outside 1..3, or no value,
    // leave the menu's own selection.
    const char *preset = settings_get("conn", "Default");
    uint32_t row = preset ? parse_number(preset) : 0;
    if (row >= 1 && row <= 3)
        menu->SelectOnReset(static_cast<unsigned short>(row - 1));
    // Any end other than an accepted row leaves conn_new_type as conn_find set it, CONN_NONE.
    if (page.show() == 1)
        if (MENU_ITEM_EXT *ext = menu->GetSelectedExt())
            conn_new_type = static_cast<uint16_t>(ext->tag);
}

// The connection menu over several elements: the chosen one, or null.
mxml_node_t *chooseConn(vuUI *ui, const std::vector<mxml_node_t *> &elements)
{
    ListPage page(ui, conn_menu_new("ВЫБОР СОЕДИНЕНИЯ"));
    vuMenu *menu = page.menu();
    unsigned number = 0;
    for (mxml_node_t *e : elements) {
        char text[128];
        // Named elements show their name converted from UTF-8 to CP1251; an unnamed one shows its
        // 1-based position, e.g. the third element shows number 3.
        const char *name = mxmlElementGetAttr(e, "name");
        ++number;
        if (name)
            utf8_to_cp1251(name, text, sizeof text);
        else
            str_format(text, sizeof text, "СОЕДИНЕНИЕ %u", number);
        // The element's address is the row's tag and is cast back on acceptance, so the element
        // must stay in the tree while the menu is shown.
        conn_menu_add(menu, text, reinterpret_cast<unsigned long>(e));
    }
    menu->SetItemsBorder(1);
    menu->SetItemsTransparency(1);
    mxml_node_t *taken = nullptr;
    if (page.show() == 1)
        if (MENU_ITEM_EXT *ext = menu->GetSelectedExt())
            taken = reinterpret_cast<mxml_node_t *>(ext->tag);
    return taken;
}

void setIpZero(mxml_node_t *e, const conn_record &r)
{
    mxmlElementSetAttrf(e, "dhcp", "%u", static_cast<unsigned>(r.dhcp));
    for (const char *name : {"ip", "mask", "gw", "dns"})
        mxmlElementSetAttr(e, name, "0.0.0.0");
}

void setIfAny(mxml_node_t *e, const char *name, const char *value)
{
    // Null and empty values write nothing, so the attribute stays absent.
    if (value && *value)
        mxmlElementSetAttr(e, name, value);
}

// A link brought up without a configured element is stored as a new `conn`
// element of its type, and the settings file saved.
void storeNewConn(uint16_t type)
{
    // A kind without a keyword, or no settings root, stores nothing and saves nothing.
    const char *keyword = conn_type_keyword(type);
    mxml_node_t *root = settings_root();
    if (!keyword || !root)
        return;
    mxml_node_t *section = connections();
    // A missing section is created under the root, so the next conn_find sees the new element.
    if (!section)
        section = mxmlNewElement(root, "connections");
    mxml_node_t *e = mxmlNewElement(section, "conn");
    // Name and type both take the kind's keyword.
    mxmlElementSetAttr(e, "name", keyword);
    mxmlElementSetAttr(e, "type", keyword);
    const conn_record &r = conn_active;
    switch (type) {
    case CONN_WIFI:
        mxmlElementSetAttr(e, "apn", r.wifi.Essid);
        // Encryption and key are written only when set, so an open network gets neither attribute.
        if (r.wifi.SecMode)
            mxmlElementSetAttrf(e, "encrypt", "%u", static_cast<unsigned>(r.wifi.SecMode));
        if (r.wifi.u.Psk.KeyLen)
            mxmlElementSetAttr(e, "pass", r.wifi.u.Psk.Key);
        mxmlElementSetAttr(e, "timeout", "45s");
        setIpZero(e, r);
        break;
    case CONN_GPRS:
        setIfAny(e, "apn", r.gprs_apn);
        setIfAny(e, "login", r.gprs_login);
        setIfAny(e, "pass", r.gprs_pass);
        setIfAny(e, "pin", r.gprs_pin);
        mxmlElementSetAttrf(e, "slot", "%u", static_cast<unsigned>(r.gprs_slot));
        mxmlElementSetAttr(e, "timeout", "45s");
        break;
    case CONN_ETH1:
        setIpZero(e, r);
        break;
    case CONN_BT:
        // The scan time, PIN, name and address are those bt_connect_pan left in the record on
        // success.
        mxmlElementSetAttrf(e, "btTimeScan", "%u", static_cast<unsigned>(r.bt_scan_time));
        setIfAny(e, "btPinCode", r.bt_pin);
        setIfAny(e, "btname", r.bt_name);
        setIfAny(e, "btmac", r.bt_mac);
        setIpZero(e, r);
        break;
    default:
        break;
    }
    // Saved once, after all attributes are set.
    settings_save();
}

// Brings up the active record by its kind.
int bringUp(vuUI *ui)
{
    // Kinds without a case, CONN_BT_COM among them, return 0 without doing anything.
    switch (conn_active.type) {
    case CONN_WIFI:
        return conn_up_wifi(ui, &conn_active);
    case CONN_GPRS:
        return conn_up_gprs(ui, &conn_active);
    case CONN_ETH1:
        return conn_up_ip(ui, CONN_IF_ETH1, &conn_active);
    case CONN_BT:
        return bt_connect_pan(ui, &conn_active);
    default:
        return 0;
    }
}

// A failed bring-up of a new link: the module it opened is closed (the
// teardown goes by the record's kind) and the record cleared.
void teardownAs(uint16_t type)
{
    // The type is set first because the teardown goes by it, and a new link's record does not
    // carry it yet.
    conn_active.type = type;
    conn_teardown();
}

// Hooks a level function to the status line's "netlevel" and shows it.
void hookLevel(vuUI *ui, vuLevelFunc func)
{
    // Without a UI or a "netlevel" item of the progress kind nothing changes.
    vuProgressObject *item = dynamic_cast<vuProgressObject *>(status_netlevel_item(ui));
    if (!ui || !item)
        return;
    conn_level_reset();
    // The change guard spans the item's changes; the item is remembered in conn_net_item so
    // conn_disconnect can unhook it.
    StatusLineChange change(ui);
    conn_net_item = item;
    item->SetUserFunc(func);
    item->SetVisible(1);
}

// The end of a connect under the lock: a failure leaves no active record;
// a success is published, remembered by name and shown on the status line.
int finishConnect(vuUI *ui, int result)
{
    if (result != 0) {
        conn_clear_active();
        return result;
    }
    conn_publish_type();
    // conn_last_name remembers the link that came up last.
    str_copy(conn_last_name, conn_active.name, sizeof conn_last_name);
    if (ui)
        hookLevel(ui, conn_netlevel_draw);
    return 0;
}

} // namespace

int conn_connect(vuUI *ui, const char *name)
{
    ConnLock lock;
    // A link already up is kept and counted a success, then still published and hooked again on
    // the status line.
    int result = conn_is_up() ? 0 : conn_connect_named(ui, name);
    return finishConnect(ui, result);
}

int conn_connect_named(vuUI *ui, const char *name)
{
    // conn_find resets conn_new_type and, with a UI and nothing configured, may set it through the
    // type menu.
    mxml_node_t *element = conn_find(ui, name);
    if (element) {
        if (conn_from_xml(element, &conn_active) != 0) {
            conn_clear_active();
            error_box(ui, "НЕПРАВИЛЬНЫЕ ПАРАМЕТРЫ СОЕДИНЕНИЯ");
            return -1;
        }
        conn_publish_type();
        int result = bringUp(ui);
        // The teardown is skipped when the record has already dropped to CONN_NONE.
        if (result != 0 && conn_active.type != CONN_NONE)
            conn_teardown();
        return result;
    }
    uint16_t type = conn_new_type;
    // No configured element and no kind chosen: -1 with nothing brought up.
    if (type == CONN_NONE)
        return -1;
    // New links start with DHCP on and the default wait.
    conn_active.dhcp = 1;
    conn_active.timeout_ms = kDefaultTimeoutMs;
    int result = -1;
    switch (type) {
    case CONN_WIFI:
        result = conn_up_wifi(ui, &conn_active);
        str_copy(conn_active.name, "WIFI", sizeof conn_active.name);
        break;
    case CONN_GPRS:
        // An operator menu that does not end with 1 gives -5 without a bring-up.
        result = gprs_operator_menu(ui) == 1 ? conn_up_gprs(ui, &conn_active) : -5;
        str_copy(conn_active.name, "GPRS", sizeof conn_active.name);
        break;
    case CONN_ETH1:
        result = conn_up_ip(ui, CONN_IF_ETH1, &conn_active);
        str_copy(conn_active.name, "ETH1", sizeof conn_active.name);
        break;
    case CONN_BT:
        // A new Bluetooth link waits 30 s, scans 10 s, starts with no address so bt_connect_pan
        // scans and offers the chooser, and uses the default PIN.
        conn_active.timeout_ms = 30000;
        conn_active.bt_scan_time = 10;
        memset(conn_active.bt_mac, 0, sizeof conn_active.bt_mac);
        str_copy(conn_active.bt_pin, "7351", sizeof conn_active.bt_pin);
        result = bt_connect_pan(ui, &conn_active);
        str_copy(conn_active.name, "BLUETOOTH", sizeof conn_active.name);
        break;
    default:
        break;
    }
    // The type reaches the record only after the bring-up; a failure hands it to teardownAs
    // instead.
    if (result != 0) {
        teardownAs(type);
        return result;
    }
    conn_active.type = type;
    conn_publish_type();
    // Only a new link that came up is written to the settings file.
    storeNewConn(type);
    return 0;
}

mxml_node_t *conn_find(vuUI *ui, const char *name)
{
    // Reset on every search, so a kind chosen earlier does not carry into this one.
    conn_new_type = CONN_NONE;
    std::vector<mxml_node_t *> elements = connElements(connections());
    // No section, or a UI and no elements: the type menu is offered with a UI and null is
    // returned; without a UI and with an empty section the search below finds nothing.
    if (!connections() || (ui && elements.empty())) {
        if (ui)
            chooseType(ui);
        return nullptr;
    }
    mxml_node_t *taken = nullptr;
    // Without a UI, or with a name: the first element whose "name" equals it, or the first element
    // when no name is given.
    if (!ui || name) {
        for (mxml_node_t *e : elements) {
            const char *own = mxmlElementGetAttr(e, "name");
            if (!name || (own && strcmp(own, name) == 0)) {
                taken = e;
                break;
            }
        }
        // Without a UI an unknown name falls back to the first element; e.g. name "X" with
        // elements A and B returns A.
        if (!ui && !taken && !elements.empty())
            taken = elements.front();
    }
    // With a UI and no match, a single element is taken directly and several go to the chooser,
    // whose unaccepted end gives null.
    if (ui && !taken)
        taken = elements.size() == 1 ? elements.front() : chooseConn(ui, elements);
    return taken;
}

mxml_node_t *conn_find_configured(vuUI *ui, const char *name)
{
    conn_new_type = CONN_NONE;
    mxml_node_t *section = connections();
    // Unlike conn_find, a missing or empty section is reported with an error box, so the type menu
    // is never offered here.
    if (!section) {
        error_box(ui, "НЕ НАЙДЕН РАЗДЕЛ 'connections' В ФАЙЛЕ НАСТРОЕК\nsettings.xml");
        return nullptr;
    }
    std::vector<mxml_node_t *> elements = connElements(section);
    if (elements.empty()) {
        error_box(ui, "В ФАЙЛЕ НАСТРОЕК НЕ НАЙДЕНО ОПИСАНИЙ СОЕДИНЕНИЙ (РАЗДЕЛ 'conn')\nsettings.xml");
        return nullptr;
    }
    return conn_find(ui, name);
}

int conn_up_record(vuUI *ui, mxml_node_t *element)
{
    if (conn_from_xml(element, &conn_active) != 0) {
        conn_clear_active();
        error_box(ui, "НЕПРАВИЛЬНЫЕ ПАРАМЕТРЫ СОЕДИНЕНИЯ");
        return -1;
    }
    conn_publish_type();
    int result;
    switch (conn_active.type) {
    // The serial Bluetooth link comes up only through here; bringUp has no case for it.
    case CONN_BT_COM:
        result = bt_connect_spp(ui, &conn_active);
        break;
    case CONN_WIFI:
    case CONN_GPRS:
    case CONN_ETH1:
    case CONN_BT:
        result = bringUp(ui);
        break;
    default:
        // Unknown kinds clear the record and report -1 without a bring-up.
        conn_clear_active();
        error_box(ui, "НЕ ЗАДАН ТИП СОЕДИНЕНИЯ");
        return -1;
    }
    if (result != 0 && conn_active.type != CONN_NONE)
        conn_teardown();
    return result;
}

int conn_connect_element(vuUI *ui, mxml_node_t *element)
{
    ConnLock lock;
    // Unlike conn_connect, a link already up is torn down so the given element replaces it.
    if (conn_is_up())
        conn_teardown();
    int result = conn_up_record(ui, element);
    return finishConnect(ui, result);
}

int wifi_retry_connect()
{
    // Only when ext_net_level is -2 is it set to -1 and WiFi reconnected with the active record,
    // returning -2; any other level is returned unchanged with nothing done, e.g. 3 gives 3. The
    // compare-exchange keeps two callers from both reconnecting.
    int expected = -2;
    if (!ext_net_level.compare_exchange_strong(expected, -1))
        return expected;
    OsWifiDisconnect();
    OsWifiConnect(&conn_active.wifi, 0);
    return -2;
}

int conn_ensure(vuUI *ui, int force)
{
    // A link that is up is rechecked and reported as 1; otherwise the result is 0 after a
    // successful connect and -1 after a failed one.
    if (conn_is_up()) {
        conn_recheck(ui, force);
        return 1;
    }
    const char *name = nullptr;
    // The name comes from the "name" of the node settings_ofd_node returns, else the card module's
    // name; with neither, conn_find picks by its own rules.
    if (mxml_node_t *ofd = settings_ofd_node())
        name = mxmlElementGetAttr(ofd, "name");
    if (!name)
        name = settings_get("cardmodule", "name");
    return conn_connect(ui, name) != 0 ? -1 : 0;
}

int conn_open(vuUI *ui)
{
    return conn_ensure(ui, 0);
}

void conn_close(int keep)
{
    // keep only sets the route of the link that stays; otherwise the link goes down.
    if (keep)
        conn_set_route();
    else
        conn_disconnect();
}

void conn_disconnect()
{
    // The status item is unhooked before the lock is taken, and only when one was hooked.
    if (vuProgressObject *item = conn_net_item) {
        StatusLineChange change(vuUI::GetUI());
        item->SetVisible(0);
        item->SetUserFunc(nullptr);
        conn_net_item = nullptr;
    }
    ConnLock lock;
    conn_teardown();
}

int conn_recheck(vuUI *ui, int force)
{
    // -1 with no link up; kinds without a case answer 0.
    if (!conn_is_up())
        return -1;
    switch (conn_active.type) {
    case CONN_GPRS: {
        ConnLock lock;
        // GPRS comes up again when forced or when OsWlCheck answers not 0.
        return force || OsWlCheck() != 0 ? conn_up_gprs(ui, &conn_active) : 0;
    }
    case CONN_BT: {
        ConnLock lock;
        // Bluetooth is reconnected only when forced; no state check runs.
        return force ? bt_connect_pan(ui, &conn_active) : 0;
    }
    case CONN_WIFI: {
        ConnLock lock;
        // Buffers for OsWifiCheck's answer, of which only the result is used: not 0, or force,
        // brings WiFi up again.
        char essid[33], bssid[20];
        int rssi = 0;
        return force || OsWifiCheck(essid, bssid, &rssi) != 0 ? conn_up_wifi(ui, &conn_active) : 0;
    }
    default:
        return 0;
    }
}

int ext_connect_bt_pan(vuUI *ui)
{
    // The record's other Bluetooth fields are used as they are, so a stored address makes
    // bt_connect_pan skip the scan.
    conn_active.type = CONN_BT;
    conn_active.timeout_ms = 30000;
    conn_publish_type();
    int result = bt_connect_pan(ui, &conn_active);
    if (result != 0) {
        conn_teardown();
        return result;
    }
    if (ui)
        hookLevel(ui, ext_netlevel_draw);
    return 0;
}

int ext_connect_wifi(vuUI *ui)
{
    // Mode 1, so the access-point chooser runs; the name argument is not read.
    int result = wifi_choose_ap(ui, "", 1);
    if (result == 0 && ui)
        hookLevel(ui, ext_netlevel_draw);
    return result;
}

int wifi_choose_ap(vuUI *ui, const char *, int mode)
{
    // Only mode 1 is handled; any other gives -1 with nothing changed.
    if (mode != 1)
        return -1;
    conn_new_type = CONN_WIFI;
    conn_record &r = conn_active;
    r.dhcp = 1;
    r.timeout_ms = kDefaultTimeoutMs;
    str_copy(r.name, "WIFI", sizeof r.name);
    // The SSID and key are emptied so a new point starts blank.
    memset(r.wifi.Essid, 0, sizeof r.wifi.Essid);
    memset(r.wifi.u.Psk.Key, 0, sizeof r.wifi.u.Psk.Key);
    r.wifi.u.Psk.KeyLen = 0;

    // Access points stored with their key.
    struct Stored {
        const char *ssid;
        const char *key;
    };
    std::vector<Stored> stored;
    // Up to 20 WiFi elements with both an "apn" and a "pass"; their attribute texts are used in
    // place while the tree stays unchanged.
    for (mxml_node_t *e : connElements(connections())) {
        const char *type = mxmlElementGetAttr(e, "type");
        const char *apn = mxmlElementGetAttr(e, "apn");
        const char *pass = mxmlElementGetAttr(e, "pass");
        if (type && strcmp(type, "WIFI") == 0 && apn && pass && static_cast<int>(stored.size()) < kMaxStoredAps)
            stored.push_back({apn, pass});
    }
    bool isNew = true;
    if (ui && !stored.empty()) {
        ListPage page(ui, conn_menu_new("ВЫБОР WIFI"));
        // Row 1 is the new point; row n from 2 on is stored[n-2], e.g. row 3 gives the second
        // stored point.
        conn_menu_add(page.menu(), "НОВАЯ ТОЧКА");
        for (const Stored &s : stored)
            conn_menu_add(page.menu(), s.ssid);
        int state = page.show();
        unsigned row = page.menu()->GetSelected();
        // The selection is read before the page closes.
        page.close();
        if (state != 1)
            return -1;
        // A stored point fills SSID, key and key length, and is not stored again on success.
        if (row > 1 && row - 2 < stored.size()) {
            str_copy(r.wifi.Essid, stored[row - 2].ssid, sizeof r.wifi.Essid);
            str_copy(r.wifi.u.Psk.Key, stored[row - 2].key, sizeof r.wifi.u.Psk.Key);
            r.wifi.u.Psk.KeyLen = static_cast<uint32_t>(strlen(r.wifi.u.Psk.Key));
            isNew = false;
        }
    }
    // Without a UI or stored points, or with row 1, the record goes to conn_up_wifi with an empty
    // SSID and key.
    int result = conn_up_wifi(ui, &r);
    if (result != 0) {
        teardownAs(CONN_WIFI);
        return result;
    }
    // conn_new_type was set to CONN_WIFI at the start and becomes the record's type on success.
    r.type = conn_new_type;
    conn_publish_type();
    // Only a new point is written to the settings.
    if (isNew)
        storeNewConn(CONN_WIFI);
    return 0;
}
