/*
 * Binds the maker's Bluetooth library at run time and drives it for three operations: a bare SPP
 * set-up, an SPP serial link to a scanned or stored device, and a PAN link finished by IP set-up.
 * The library reports through callbacks running in its own threads; they only copy event records
 * into bt_events and raise atomic flags, which the connect functions poll with a 200 ms pause
 * until a limit passes. The serial device's descriptor lives in bt_com_fd and is swapped only
 * under g_comLock, the lock a BtComHold also takes, so a disconnect event cannot close it under a
 * reader. Every library call goes through bt_lib, so bt_load_library must run before any of them.
 */
#include "bt_link.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "conn_bringup.h"
#include "conn_record.h"
#include "error_box.h"
#include "list_page.h"
#include "menu_fit.h"
#include "message_box.h"
#include "osal.h"
#include "str_helpers.h"
#include "vuIdleWait.h"
#include "vuMenu.h"
#include "vuUI.h"

bt_binding bt_lib;
bt_event_state bt_events;
// -1 means no serial device is open; only replaceComFd stores into it.
std::atomic<int> bt_com_fd{-1};
// These three tables are defined before g_callbacksInit in this file, so they are already
// initialised when its constructor fills them during static initialisation.
OsBtSecurityCallbacks bt_security_callbacks;
OsBtPanCallbacks bt_pan_callbacks;
OsBtBredrCallbacks bt_bredr_callbacks;

namespace {

// Guards every swap of bt_com_fd and is the lock a BtComHold holds; std::mutex is not recursive,
// so a thread holding a BtComHold must not reach replaceComFd (bt_com_open, bt_com_close,
// bt_com_close_device) before the hold ends.
std::mutex g_comLock;

// Puts fd (-1 for none) in place of the serial device's descriptor and
// closes the one it replaces, out of the UI thread's watch first.
void replaceComFd(int fd)
{
    std::lock_guard<std::mutex> lock(g_comLock);
    // The exchange under the lock hands the old descriptor to one caller only, so a disconnect
    // callback and bt_com_close cannot both close the same number.
    int old = bt_com_fd.exchange(fd);
    if (old >= 0) {
        // Unwatching before the close keeps the UI thread's wait from polling a closed number, or
        // one the system has already reused for another file.
        vuUI::GetIdleWait().Unwatch(old);
        close(old);
    }
}

} // namespace

// Locks for the whole life of the object, blocking while a descriptor swap is under way and
// holding off any later one.
BtComHold::BtComHold() { g_comLock.lock(); }

BtComHold::~BtComHold() { g_comLock.unlock(); }

namespace {

const char kLibraryPath[] = "/data/opt/lib/libbt.so";
const char kDefaultPin[] = "7351";
// Result codes of this file: no library, module not opened, a library step failed, a wait timed
// out, nothing chosen or found.
const int kNoDevice = -1004, kNotOpen = -1006, kFailed = -41, kTimedOut = -3, kNone = -1;
// Poll interval of every waiting loop here, in milliseconds.
const unsigned kPauseMs = 200;
// The ones OsBluetoothCheck and OsPanCheck answer once connected.
const int kSppConnected = 3, kPanConnected = 10;
// PAN wait limits in milliseconds: a record's wait outside 5000..60000 is replaced by 20000, e.g.
// 3000 or 90000 become 20000 while 5000 stays.
const int kPanDefaultWaitMs = 20000, kPanMinWaitMs = 5000, kPanMaxWaitMs = 60000;
const int kPanServices = 4;

// 1 while the library is bound with all entry points; read by bt_available from any thread.
std::atomic<int> g_available{0};

// Runs the callback-table set-up during static initialisation.
struct CallbacksInit {
    CallbacksInit() { bt_callbacks_init(); }
} g_callbacksInit;

// The ninth 32-bit word of an event record: its status.
int32_t eventStatus(const void *record)
{
    int32_t status;
    // The status sits at byte offset 32 (eight words of four bytes); memcpy reads it whatever the
    // record's alignment.
    memcpy(&status, static_cast<const uint8_t *>(record) + 8 * sizeof(int32_t), sizeof status);
    return status;
}

bool elapsed(uint32_t start, uint32_t limit)
{
    // True only once strictly more than limit ticks have passed since start.
    return OsGetTickCount() - start > limit;
}

// "ro.fac.mach" "_" "ro.fac.sn", at most 63 characters.
void terminalName(char out[64])
{
    // Example: "ro.fac.mach" ABC and "ro.fac.sn" 123 give "ABC_123". A property that cannot be
    // read counts as empty, so a missing serial number gives "ABC_".
    char mach[OS_REG_VALUE_MAX] = "", sn[OS_REG_VALUE_MAX] = "";
    if (OsRegGetValue("ro.fac.mach", mach) < 0)
        mach[0] = '\0';
    if (OsRegGetValue("ro.fac.sn", sn) < 0)
        sn[0] = '\0';
    // Each part is cut to 63 characters first; if the machine name alone fills 63, no separator
    // fits and the serial number gets only the terminator's byte, so the name is the machine name
    // alone.
    mach[63] = sn[63] = '\0';
    str_copy(out, mach, 64);
    size_t len = strlen(out);
    if (len < 63)
        out[len++] = '_';
    out[len] = '\0';
    str_copy(out + len, sn, 64 - len);
}

void box(vuUI *ui, const char *title, uint16_t flags, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
void box(vuUI *ui, const char *title, uint16_t flags, const char *fmt, ...)
{
    // Without a UI nothing is formatted or shown; text longer than 511 characters is cut by
    // vsnprintf.
    if (!ui)
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    message_box(ui, title, text, flags);
}

const uint16_t kAlert = MB_OK | MB_ALERT;

// The pair-authentication record: mode 0, PIN in use, the PIN.
OsBtPairAuth pairAuth(const char *pin)
{
    OsBtPairAuth auth;
    // Zeroing first leaves the PIN terminated and every other field 0; strncpy copies at most one
    // byte less than the field, e.g. "7351" fills four bytes and the rest stays 0.
    memset(&auth, 0, sizeof auth);
    auth.Mode = 0;
    auth.UsePin = 1;
    strncpy(auth.Pin, pin, sizeof auth.Pin - 1);
    return auth;
}

enum class Op { Init, Spp, Pan };

// The start the three operations share: the module (re)opened, the
// callbacks registered, pairing set. 0, or the operation's result after its
// box.
int commonStart(vuUI *ui, Op op, const char *name, const char *pin)
{
    if (ui)
        message_box(ui, "СОЕДИНЕНИЕ", "Инициализация соединения с точкой Bluetooth", MB_NOWAIT);
    // A module left open by an earlier link (check not 0) is closed first, so the open below
    // starts from a closed module.
    if (bt_available() && bt_lib.OsBluetoothCheck() != 0)
        bt_close(0);
    // Only PAN opens in PAN mode; Init and SPP both open in SPP mode.
    int r = bt_open(name, op == Op::Pan ? OS_BT_OPEN_PAN : OS_BT_OPEN_SPP);
    if (r != 0) {
        bt_close(0);
        error_box_f(ui, "Bluetooth модуль не открыт (не найден)\n(ret = %d)", r);
        return kNotOpen;
    }
    r = bt_lib.OsBluetoothSetSecurityCallback(&bt_security_callbacks);
    if (r != 0) {
        bt_close(0);
        error_box_f(ui, "OsBluetoothSetSecurityCallback(), ret = %d", r);
        return kFailed;
    }
    // PAN registers the PAN table and the others the BR/EDR one; a BR/EDR registration failure
    // returns the library's code with an alert titled by the terminal name and leaves the module
    // open, unlike the PAN failures, which close it and return -41.
    if (op == Op::Pan) {
        r = bt_lib.OsPanSetCallback(&bt_pan_callbacks);
        if (r != 0) {
            bt_close(0);
            error_box_f(ui, "OsPANSetCallback(), ret = %d", r);
            return kFailed;
        }
    } else {
        r = bt_lib.OsBREDRSetCallback(&bt_bredr_callbacks);
        if (r != 0) {
            box(ui, name, kAlert, "OsBREDRSetCallback ret = %d", r);
            return r;
        }
    }
    OsBtPairAuth auth = pairAuth(pin);
    r = bt_lib.OsBluetoothSetPairAuth(&auth);
    // The pairing failure follows the same split by operation: PAN closes and returns -41, Init
    // and SPP return the library's code.
    if (r != 0) {
        if (op == Op::Pan) {
            bt_close(0);
            error_box_f(ui, "OsBluetoothSetPairAuth(), ret = %d", r);
            return kFailed;
        }
        box(ui, name, kAlert, "OsBluetoothSetPairAuth ret = %d", r);
        return r;
    }
    // 0 means the module is open with callbacks and pairing set.
    return 0;
}

// Waits for a scan's result: true once it came, false past the limit.
bool waitScan(uint32_t limit)
{
    // Callers clear bt_scan_done before starting the scan, so only that scan's result callback can
    // end this wait.
    uint32_t start = OsGetTickCount();
    // Acquire pairs with keepScan's release store, so the scan record copied before the flag is
    // complete when read.
    while (!bt_events.bt_scan_done.load(std::memory_order_acquire)) {
        if (elapsed(start, limit))
            return false;
        OsSleep(kPauseMs);
    }
    return true;
}

// The SPP address stored in the record against a scanned one: the stored
// one's separators (positions 2, 5, 8, 11, 14) taken as the scanned list's.
bool sameAddress(const char *stored, const char *scanned, char separator)
{
    // Example: stored "00:11:22:33:44:55" with separator '-' becomes "00-11-22-33-44-55" before
    // the comparison; a stored text shorter than a position leaves that position alone, and text
    // longer than 31 characters is cut by the copy.
    char copy[32];
    str_copy(copy, stored, sizeof copy);
    size_t len = strlen(copy);
    for (size_t at : {2u, 5u, 8u, 11u, 14u})
        if (at < len)
            copy[at] = separator;
    return strncmp(copy, scanned, 32) == 0;
}

// A text field of the library's records, zero-terminated within its size.
void field(char *out, size_t size, const char *in, size_t inSize)
{
    // Stops at the first zero or at inSize, then at size-1, so out is terminated even when the
    // library fills the field completely; size must be at least 1.
    size_t n = strnlen(in, inSize);
    if (n >= size)
        n = size - 1;
    memcpy(out, in, n);
    out[n] = '\0';
}

// A connected event of either kind (PAN, SPP): with status 0 the event is
// kept and the link is up, else it is down.
template <typename Event>
int keepConnected(void *record, Event &kept)
{
    // The record is copied before the release store, so a thread that reads bt_connected 1 with
    // acquire also sees the copied event; a null record or a non-zero status only lowers the flag.
    if (record && eventStatus(record) == 0) {
        memcpy(&kept, record, sizeof kept);
        bt_events.bt_connected.store(1, std::memory_order_release);
    } else {
        bt_events.bt_connected.store(0);
    }
    return 0;
}

// A scan result of either kind (PAN, BR/EDR): kept whole, then the scan is
// done.
template <typename Result>
int keepScan(void *record, Result &kept)
{
    // A null record leaves the flag as it was, so the waiting loop keeps waiting until its limit.
    if (record) {
        memcpy(&kept, record, sizeof kept);
        bt_events.bt_scan_done.store(1, std::memory_order_release);
    }
    return 0;
}

} // namespace

// ---- callbacks -------------------------------------------------------------

void bt_callbacks_init()
{
    // Fills the tables commonStart hands to the library; the last PAN and BR/EDR slots stay null.
    bt_security_callbacks = {bt_on_security_request, bt_on_security_confirm};
    bt_pan_callbacks = {bt_on_pan_connect, bt_on_pan_reset, bt_on_pan_scan_list, nullptr};
    bt_bredr_callbacks = {bt_on_bredr_connect, bt_on_bredr_disconnect, bt_on_bredr_scan_list, nullptr};
}

int bt_on_security_request(void *)
{
    // Answers every security request with 0 and records nothing.
    return 0;
}

int bt_on_security_confirm(void *record)
{
    // bt_connect_spp clears this flag before pairing and stops waiting once it reads 1.
    bt_events.bt_pair_ok.store(record && eventStatus(record) == 0 ? 1 : 0);
    return 0;
}

int bt_on_pan_connect(void *record)
{
    return keepConnected(record, bt_events.pan_connected);
}

int bt_on_pan_reset(void *)
{
    // A PAN reset only lowers the connection flag; the kept PAN records stay as they were.
    bt_events.bt_connected.store(0);
    return 0;
}

int bt_on_pan_scan_list(void *record)
{
    return keepScan(record, bt_events.pan_scan);
}

int bt_on_bredr_connect(void *record)
{
    return keepConnected(record, bt_events.spp_connected);
}

int bt_on_bredr_disconnect(void *record)
{
    // The record is kept before the descriptor goes, so bt_close can later read its first word as
    // the handle to disconnect.
    if (record)
        memcpy(&bt_events.spp_disconnected, record, sizeof bt_events.spp_disconnected);
    bt_events.bt_connected.store(0);
    // Whoever takes the descriptor closes it: this thread or bt_com_close.
    replaceComFd(-1);
    return 0;
}

int bt_on_bredr_scan_list(void *record)
{
    return keepScan(record, bt_events.bredr_scan);
}

// ---- the binding -------------------------------------------------------------

int bt_load_library()
{
    // A handle already set means an earlier call got as far as dlopen, so its result is reused;
    // the early returns before dlopen leave no handle, so a later call repeats those checks.
    if (bt_lib.handle)
        return g_available.load();
    g_available = 1;
    char off[OS_REG_VALUE_MAX] = "";
    // Only a value that is present, non-empty and reads as 0 with atoi turns Bluetooth off, e.g.
    // "0"; "1" or an unread property leaves it on, while text that is not a number also reads as
    // 0.
    if (OsRegGetValue("ro.fac.bt", off) >= 1 && off[0] && atoi(off) == 0) {
        g_available = 0;
        return 0;
    }
    // OsMapPath may redirect the fixed path; when it fails the path is used as written.
    char path[4096];
    if (!OsMapPath(kLibraryPath, path, sizeof path))
        str_copy(path, kLibraryPath, sizeof path);
    // A terminal without the library has no Bluetooth: one plain line says
    // so. A library that is there and does not load is a fault, with the
    // loader's reason.
    struct stat st;
    // Only a missing file is the quiet case; any other stat failure goes on to dlopen, whose error
    // then says why.
    if (stat(path, &st) != 0 && errno == ENOENT) {
        fprintf(stderr, "Bluetooth: no library, Bluetooth links off\n");
        g_available = 0;
        return 0;
    }
    bt_lib.handle = dlopen(path, RTLD_NOW);
    if (!bt_lib.handle) {
        const char *why = dlerror();
        fprintf(stderr, "cashdesk: no Bluetooth: %s\n", why ? why : path);
        g_available = 0;
        return 0;
    }
    // Every name is tried, so that each missing one is reported.
#define BT_BIND(name)                                                                                                \
    {                                                                                                                \
        void *symbol = dlsym(bt_lib.handle, #name);                                                                  \
        if (!symbol) {                                                                                               \
            fprintf(stderr, "cashdesk: no Bluetooth: %s lacks %s\n", path, #name);                                   \
            g_available = 0;                                                                                         \
        }                                                                                                            \
        bt_lib.name = reinterpret_cast<decltype(bt_lib.name)>(symbol);                                               \
    }
    // Expands to one lookup per name of BT_ENTRY_POINTS, filling the pointer of the same name in
    // bt_lib; a missing name leaves its pointer null and Bluetooth off, while the handle stays
    // open.
    BT_ENTRY_POINTS(BT_BIND)
#undef BT_BIND
    return g_available.load();
}

int bt_available()
{
    return g_available.load();
}

int bt_spp_connected()
{
    // Read with acquire so that, when it reads 1, the connected event copied by keepConnected is
    // visible.
    return bt_events.bt_connected.load(std::memory_order_acquire);
}

int bt_open(const char *name, int mode)
{
    // Every open goes through here, so a terminal without the library gets -1004 instead of a call
    // through a null pointer.
    return bt_available() ? bt_lib.OsBluetoothOpen(name, mode) : kNoDevice;
}

int bt_close(int value)
{
    if (!bt_available())
        return value;
    // The PAN disconnect uses the first 32-bit word of the last disconnected-event record as its
    // handle.
    int32_t handle;
    memcpy(&handle, &bt_events.spp_disconnected, sizeof handle);
    bt_lib.OsPanDisconnect(handle);
    OsNetStopDhcp(CONN_IF_BT);
    int r = bt_lib.OsBluetoothClose();
    // The flags are lowered after the close so no later wait reads a connection or scan result
    // left from this session.
    bt_events.bt_connected.store(0);
    bt_events.bt_scan_done.store(0);
    return r;
}

int tty_set_raw(int fd)
{
    termios tio;
    if (tcgetattr(fd, &tio) != 0)
        return -1;
    // Raw input: no break handling, parity marking, stripping, CR/NL translation or XON/XOFF; no
    // output processing; no echo, line editing or signals; 8 data bits without parity.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB);
    tio.c_cflag |= CS8;
    // The speed is set in the copy, and any failing step returns -1 before tcsetattr, leaving the
    // device's settings unchanged.
    if (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0)
        return -1;
    // Flushing drops whatever was queued before the mode change.
    if (tcflush(fd, TCIOFLUSH) != 0)
        return -1;
    return tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : -1;
}

int bt_com_open()
{
    if (!bt_available())
        return kNoDevice;
    // The handle comes from the last successful connected event, and the device request is keyed
    // by it.
    int32_t handle = bt_events.spp_connected.SppHandle;
    bt_events.spp_device.Handle = handle;
    int r = bt_lib.OsBREDRGetSPPDevice(&bt_events.spp_device);
    // On either failure, here or at open(), the SPP connection is asked to disconnect before the
    // code is returned.
    if (r != 0) {
        bt_lib.OsBREDRSPPDisconnect(handle);
        return r;
    }
    char path[4096];
    char device[sizeof bt_events.spp_device.Path + 1];
    // Path is the library's fixed-size text field, terminated here; OsMapPath may redirect it,
    // else it is used as written.
    field(device, sizeof device, bt_events.spp_device.Path, sizeof bt_events.spp_device.Path);
    if (!OsMapPath(device, path, sizeof path))
        str_copy(path, device, sizeof path);
    int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        bt_lib.OsBREDRSPPDisconnect(handle);
        return fd;
    }
    tty_set_raw(fd);
    // Replacing closes any descriptor opened earlier, so repeated opens leave only the newest one.
    replaceComFd(fd);
    return 0;
}

int bt_com_open_named(vuUI *ui)
{
    // An open descriptor is returned as it is, without a new device request or box.
    int fd = bt_com_fd.load();
    if (fd >= 0)
        return fd;
    int r = bt_com_open();
    if (r != 0)
        return r;
    char device[sizeof bt_events.spp_device.Path + 1];
    field(device, sizeof device, bt_events.spp_device.Path, sizeof bt_events.spp_device.Path);
    if (ui) {
        char text[sizeof device + 16];
        str_format(text, sizeof text, "Device name:\n%s", device);
        message_box(ui, "DEVNAME", text, MB_OK);
    }
    // Read again, because bt_com_open stored the descriptor through replaceComFd rather than
    // returning it.
    return bt_com_fd.load();
}

void bt_com_close_device() { replaceComFd(-1); }

int bt_base_info(char *info, int size)
{
    // info is emptied first, so every failing return leaves an empty string.
    if (info && size > 0)
        info[0] = '\0';
    if (!bt_available())
        return kNoDevice;
    // OS_BT_CHECK_CLOSED means nobody holds the module; only then is it opened here and closed
    // afterwards, so a module opened by a link stays open.
    const bool opened = bt_lib.OsBluetoothCheck() == OS_BT_CHECK_CLOSED;
    if (opened) {
        int r = bt_lib.OsBluetoothOpen("info", OS_BT_OPEN_PAN);
        if (r < 0)
            return r;
    }
    char text[201] = "";
    int r = bt_lib.OsBluetoothGetBaseInfo(text, sizeof text);
    // The library's answer is cut to 200 characters; its result code is returned as it is,
    // together with whatever text came.
    text[sizeof text - 1] = '\0';
    if (info && size > 0)
        str_copy(info, text, static_cast<size_t>(size));
    if (opened)
        bt_lib.OsBluetoothClose();
    return r;
}

int bt_com_close()
{
    int r = 0;
    if (bt_available()) {
        // Disconnects only while the connection flag is up, using the connection value from
        // bt_com_open's device request.
        if (bt_spp_connected())
            bt_lib.OsBREDRSPPDisconnect(bt_events.spp_device.Connection);
        r = bt_lib.OsBluetoothClose();
    }
    // Runs even without the library, so the descriptor held at this point is closed in every case.
    replaceComFd(-1);
    bt_events.bt_connected.store(0);
    return r;
}

// ---- the chooser ------------------------------------------------------------


int bt_choose_device(const char *const *names, int count, int *index)
{
    int result = kNone;
    vuUI *ui = vuUI::GetUI();
    // Without a UI, names or a positive count the result is -1 and no menu is shown.
    if (ui && names && count > 0) {
        vuMenu *menu = conn_menu_new("ВЫБОР BLUETOOTH");
        // Each row carries its number, for every count of devices; the
        // menu draws none of its own beside the rows, which it would do for
        // up to nine (digits still choose those). A name too long for its
        // row ends in "..." inside it.
        menu->ClearOption(VU_MO_ACCEL);
        // Example: names "A" and "B" become rows "1 A" and "2 B"; a null name gives "1 ".
        for (int i = 0; i < count; ++i) {
            char row[50];
            str_format(row, sizeof row, "%d %s", i + 1, names[i] ? names[i] : "");
            menu->AddItem(row, nullptr, 0, 1);
        }
        ListPage page(ui, menu);
        menu_fit_rows(menu);
        // choose gives the row's 1-based number, e.g. 2 for "2 B" gives index 1; any value outside
        // 1..count leaves -1.
        int selected = static_cast<int>(page.choose()) - 1;
        if (selected >= 0 && selected < count)
            result = selected;
    }
    if (index)
        *index = result;
    return result;
}

// ---- the links --------------------------------------------------------------

namespace {

// The user chooses one of the count devices of a scan result of either kind
// (PAN, BR/EDR): its address and name, or false when nothing was chosen.
template <typename Scan>
bool chooseScanned(const Scan &scan, int count, char *addr, size_t addrSize, char *name, size_t nameSize)
{
    // count must be at most OS_BT_SCAN_MAX; both callers clamp it. Each name gets one byte more
    // than the library's field for its terminator.
    char names[OS_BT_SCAN_MAX][sizeof scan.Devices[0].Name + 1];
    const char *rows[OS_BT_SCAN_MAX];
    for (int i = 0; i < count; ++i) {
        field(names[i], sizeof names[i], scan.Devices[i].Name, sizeof scan.Devices[i].Name);
        rows[i] = names[i];
    }
    int chosen = kNone;
    // Past this check the chosen index lies within 0..count-1.
    if (bt_choose_device(rows, count, &chosen) < 0)
        return false;
    field(addr, addrSize, scan.Devices[chosen].Addr, sizeof scan.Devices[chosen].Addr);
    field(name, nameSize, scan.Devices[chosen].Name, sizeof scan.Devices[chosen].Name);
    return true;
}

} // namespace

int bt_init(vuUI *ui)
{
    char name[64];
    terminalName(name);
    // The same start as the SPP link, with the terminal name and the default PIN, and nothing
    // after it.
    return commonStart(ui, Op::Init, name, kDefaultPin);
}

int bt_connect_spp(vuUI *ui, conn_record *record)
{
    char name[64];
    terminalName(name);
    int r = commonStart(ui, Op::Spp, name, kDefaultPin);
    if (r != 0)
        return r;

    if (ui)
        message_box(ui, name, "Поиск Bluetooth устройств...", MB_NOWAIT);
    // Cleared before the scan starts, so a result left from an earlier scan cannot end the wait.
    bt_events.bt_scan_done.store(0);
    // The record's bt_scan_time goes to the library as it is; unlike the PAN link, no range is
    // applied here.
    r = bt_lib.OsBREDRStartScan(record->bt_scan_time);
    if (r != 0) {
        box(ui, name, kAlert, "OsBREDRStartScan ret = %d", r);
        return r;
    }
    // The scan wait uses the record's connect wait as its limit; on timeout the module is closed.
    if (!waitScan(record->bt_wait_connect_ms)) {
        bt_close(0);
        error_box_f(ui, "Время ожидания соединения истекло");
        return kTimedOut;
    }
    const OsBtBredrScanResult &scan = bt_events.bredr_scan;
    // The library's count is held to 0..OS_BT_SCAN_MAX, so a negative count reads as none and a
    // larger one lists only the first OS_BT_SCAN_MAX devices.
    int count = scan.Count < 0 ? 0 : scan.Count > OS_BT_SCAN_MAX ? OS_BT_SCAN_MAX : scan.Count;
    if (count == 0) {
        box(ui, name, kAlert, "Найдено: %d устройств", count);
        return kNone;
    }
    char addr[32] = "", devName[64] = "";
    // A stored address skips the chooser: it is used as stored, and the scan only supplies the
    // name of a device whose address matches; without a match the name stays empty and pairing
    // still goes to the stored address.
    if (record->bt_mac[0]) {
        str_copy(addr, record->bt_mac, sizeof addr);
        // The first scanned address's third character gives the separator the scan uses, e.g. ':'
        // in "00:11:22:33:44:55".
        const char separator = scan.Devices[0].Addr[2];
        for (int i = 0; i < count; ++i) {
            if (sameAddress(record->bt_mac, scan.Devices[i].Addr, separator)) {
                field(devName, sizeof devName, scan.Devices[i].Name, sizeof scan.Devices[i].Name);
                break;
            }
        }
    } else {
        if (!chooseScanned(scan, count, addr, sizeof addr, devName, sizeof devName))
            return kNone;
    }

    box(ui, name, MB_NOWAIT, "MAC: %s\nName: %s\nСоединение...", addr, devName);
    // A pairing of an earlier link must not end this one's wait.
    bt_events.bt_pair_ok.store(0);
    r = bt_lib.OsBREDRStartPair(addr, 0);
    if (r != 0) {
        box(ui, name, kAlert, "OsBREDRStartPair ret = %d", r);
        return r;
    }
    r = bt_lib.OsBREDRStartSPPConnect(addr);
    if (r != 0) {
        box(ui, name, kAlert, "OsBREDRStartSPPConnect ret = %d", r);
        return r;
    }
    // Polls until the library reports the SPP state, the pair flag comes up, or the record's wait
    // passes; none of these exits closes the module.
    uint32_t start = OsGetTickCount();
    for (;;) {
        if (bt_lib.OsBluetoothCheck() == kSppConnected) {
            // Only an empty stored address is filled; the name is refreshed from this connection,
            // empty when no scanned device matched.
            if (!record->bt_mac[0])
                str_copy(record->bt_mac, addr, sizeof record->bt_mac);
            str_copy(record->bt_name, devName, sizeof record->bt_name);
            return 0;
        }
        // r is 0 here, the result of the SPP connect request, so a reported pair status of 0 ends
        // the wait with 0.
        if (bt_events.bt_pair_ok.load())
            return r;
        if (elapsed(start, record->bt_wait_connect_ms))
            return kNone;
        OsSleep(kPauseMs);
    }
}

int bt_connect_pan(vuUI *ui, conn_record *record)
{
    int wait = static_cast<int>(record->bt_wait_connect_ms);
    if (record->bt_wait_connect_ms < uint32_t(kPanMinWaitMs) || record->bt_wait_connect_ms > uint32_t(kPanMaxWaitMs))
        wait = kPanDefaultWaitMs;
    char name[64];
    terminalName(name);
    char pin[sizeof record->bt_pin];
    // An empty record PIN falls back to the default one; the PIN used is written back to the
    // record only on success.
    str_copy(pin, record->bt_pin[0] ? record->bt_pin : kDefaultPin, sizeof pin);
    int r = commonStart(ui, Op::Pan, name, pin);
    if (r != 0)
        return r;

    // Example: a scan time of 0 or 60 seconds becomes 10, while 1 through 45 are kept; the value
    // used is written back on success.
    const int duration = record->bt_scan_time >= 1 && record->bt_scan_time <= 45 ? record->bt_scan_time : 10;
    char addr[32] = "", devName[64] = "";
    // A stored address skips the scan and the chooser, and the stored name is shown and kept.
    if (record->bt_mac[0]) {
        str_copy(addr, record->bt_mac, sizeof addr);
        str_copy(devName, record->bt_name, sizeof devName);
    } else {
        // The scan asks for the services value 4, the same one the connect request below carries.
        OsPanScanParam scanParam = {duration, kPanServices};
        bt_events.bt_scan_done.store(0);
        r = bt_lib.OsPanStartScan(&scanParam);
        if (r != 0) {
            bt_close(0);
            error_box_f(ui, "OsPanStartScan ret = %d\nDuration: %d\nServices: %d", r, duration, kPanServices);
            return kFailed;
        }
        if (!waitScan(uint32_t(wait))) {
            bt_close(0);
            error_box_f(ui, "Время сканирования истекло");
            return kTimedOut;
        }
        const OsBtPanScanResult &scan = bt_events.pan_scan;
        int count = scan.Count < 0 ? 0 : scan.Count > OS_BT_SCAN_MAX ? OS_BT_SCAN_MAX : scan.Count;
        if (count == 0) {
            bt_close(0);
            error_box_f(ui, "Bluetooth устройства не найдены!");
            return kFailed;
        }
        if (!chooseScanned(scan, count, addr, sizeof addr, devName, sizeof devName))
            return kFailed;
    }

    OsPanConnectParam request;
    memset(&request, 0, sizeof request);
    str_copy(request.Addr, addr, sizeof request.Addr);
    // The connect request and the role both carry the role value 1; the role also carries the
    // terminal name.
    request.Role = 1;
    request.Services = kPanServices;
    OsPanRoleParam role;
    memset(&role, 0, sizeof role);
    role.Role = 1;
    str_copy(role.Name, name, sizeof role.Name);
    // The role is set before the connect, and any failure closes the module and returns -41.
    r = bt_lib.OsPanSetRole(&role);
    if (r != 0) {
        bt_close(0);
        error_box_f(ui, "OsPanSetRole ret = %d", r);
        return kFailed;
    }
    box(ui, "СОЕДИНЕНИЕ", MB_NOWAIT, "Соединяемся с Bluetooth\n%s", devName);
    r = bt_lib.OsPanConnect(&request);
    if (r != 0) {
        bt_close(0);
        error_box_f(ui, "Ошибка в параметрах подключения\nOsPanConnect ret = %d", r);
        return kFailed;
    }
    uint32_t start = OsGetTickCount();
    // Polls the PAN state every 200 ms up to the clamped wait; a timeout closes the module and
    // returns -3.
    while (bt_lib.OsPanCheck() != kPanConnected) {
        if (elapsed(start, uint32_t(wait))) {
            bt_close(0);
            error_box_f(ui, "Время ожидания соединения истекло");
            return kTimedOut;
        }
        OsSleep(kPauseMs);
    }
    // The record keeps what this connection used, so the next connect through it skips the scan;
    // the IP set-up on the Bluetooth interface decides the final result.
    str_copy(record->bt_name, devName, sizeof record->bt_name);
    str_copy(record->bt_mac, addr, sizeof record->bt_mac);
    str_copy(record->bt_pin, pin, sizeof record->bt_pin);
    record->bt_scan_time = static_cast<uint16_t>(duration);
    return conn_up_ip(ui, CONN_IF_BT, record);
}
