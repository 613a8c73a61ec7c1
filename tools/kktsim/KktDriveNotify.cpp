// The fiscal drive's marking notifications, their read-out for the marking
// system's server and their unload.

#include "KktDriveNotify.h"

#include "KktDrive.h"
#include "KktDriveCommands.h"
#include "KktDriveWire.h"
#include "KktJson.h"
#include "KktText.h"

#include "JsonLines.h"

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace kktsim {

namespace {

using wire::HexB;
using wire::HexD;
using wire::HexW;
using wire::PutDword;
using wire::PutWord;

// Both limits hold within two bytes: a body length is stored as a 16-bit word, and one read or
// unload piece is at most 256 bytes.
const size_t kMaxBody = 0xFFFF;
const uint16_t kMaxPiece = 256;
// When this bit is set in regFlags, NoticeReceiptClosed makes no notification.
const uint8_t kAutonomous = 0x02; // registration flag

// Little-endian: bytes 01 02 03 04 at at give 0x04030201; the caller must make sure four bytes
// exist there.
uint32_t Dword(const std::string &b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Cut or padded with spaces to exactly 16 bytes, e.g. "123" followed by 13 spaces.
std::string FnField(const std::string &fn)
{
    std::string f = fn.substr(0, 16);
    f.resize(16, ' ');
    return f;
}

// Add appends, so the first match is the oldest one at that stage.
Notice *FirstAt(NotifyDriveState &n, NoticeStage stage)
{
    for (Notice &x : n.list)
        if (x.stage == stage)
            return &x;
    return nullptr;
}

uint16_t CountAt(const NotifyDriveState &n, NoticeStage stage)
{
    size_t c = 0;
    for (const Notice &x : n.list)
        c += x.stage == stage;
    // The count saturates at 0xFFFF to fit the 16-bit count fields.
    return static_cast<uint16_t>(c > 0xFFFF ? 0xFFFF : c);
}

// Nothing is added once 0xFFFF notifications wait. Numbers come from ++lastNumber, so they keep
// rising even after entries leave the list, and the waiting count follows the list.
void Add(DriveState &s, const std::vector<std::string> &codes, size_t size)
{
    NotifyDriveState &n = s.notify;
    if (CountAt(n, NoticeStage::Waiting) >= 0xFFFF)
        return;
    Notice x;
    x.number = ++n.lastNumber;
    x.body = NoticeBody(s, x.number, codes, size);
    n.list.push_back(x);
    s.notifications = CountAt(n, NoticeStage::Waiting);
}

// The field as a little-endian hex number of bytes bytes.
bool HexField(const Request &req, size_t k, size_t bytes, uint32_t &out)
{
    // k counts fields from 1; field 0 or one past the end fails instead of indexing out of range.
    return k >= 1 && k <= req.fields.size() && wire::ReadHexLE(req.fields[k - 1], bytes, out);
}

} // namespace

// Bitwise CRC-16 with polynomial 0x1021, most significant bit first and no reflection; start lets
// a second call continue the first.
uint16_t NoticeCrc16(const std::string &data, uint16_t start)
{
    uint16_t crc = start;
    for (unsigned char c : data) {
        crc = static_cast<uint16_t>(crc ^ (c << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

uint16_t NoticeCrc(const std::string &body)
{
    // Covers bytes 0..1 (the length) and everything from byte 4 on, skipping bytes 2..3 where the
    // CRC itself is stored, so it can be computed first and written in afterwards.
    uint16_t crc = NoticeCrc16(body.substr(0, 2));
    return body.size() > 4 ? NoticeCrc16(body.substr(4), crc) : crc;
}

std::string NoticeBody(const DriveState &s, uint32_t number, const std::vector<std::string> &codes, size_t size)
{
    std::string b;
    // The length and CRC words start as zero placeholders and are filled in last. The header is 32
    // bytes: length, CRC, "NTFY", number, 16-byte drive number and time.
    PutWord(b, 0);
    PutWord(b, 0);
    b += "NTFY";
    PutDword(b, number);
    b += FnField(s.fnNumber);
    PutDword(b, static_cast<uint32_t>(std::time(nullptr)));
    // A code that no longer fits under 0xFFFF bytes is skipped, but later shorter codes may still
    // be added.
    for (const std::string &c : codes)
        if (b.size() + c.size() + 1 <= kMaxBody)
            b += c + "\n";
    if (size > kMaxBody)
        size = kMaxBody;
    // Padding with 'F' only grows the body: size 100 with no codes gives 32 header bytes and 68
    // 'F's, while a size below 32 leaves the header whole.
    if (b.size() < size)
        b.resize(size, 'F');
    b[0] = static_cast<char>(b.size() & 0xFF);
    b[1] = static_cast<char>(b.size() >> 8);
    const uint16_t crc = NoticeCrc(b);
    b[2] = static_cast<char>(crc & 0xFF);
    b[3] = static_cast<char>(crc >> 8);
    return b;
}

// Built in the shape NoticeReceipt(DriveCall&) checks: a size word, a zero word, "NTFR", the
// number and the 16-byte drive number.
std::string NoticeReceipt(uint32_t number, const std::string &fnNumber)
{
    std::string r;
    PutWord(r, static_cast<uint16_t>(kNoticeReceiptSize));
    PutWord(r, 0);
    r += "NTFR";
    PutDword(r, number);
    r += FnField(fnNumber);
    return r;
}

void NoticeReceiptClosed(DriveState &s, const std::vector<std::string> &codes)
{
    // Only a receipt that carried codes, and only on a drive not registered as autonomous; syncing
    // first lets the new notice follow the list as it was made to match the count.
    if (codes.empty() || (s.regFlags & kAutonomous))
        return;
    NoticeSync(s);
    Add(s, codes, s.notify.size);
}

uint16_t NoticesWaiting(const DriveState &s)
{
    return CountAt(s.notify, NoticeStage::Waiting);
}

// s.notifications wins over the list. Surplus waiting notices are erased oldest first, and missing
// ones are made without codes at notify.size. For example, with a count of 3 and five waiting, the
// two oldest go. Notices at other stages are never touched.
void NoticeSync(DriveState &s)
{
    NotifyDriveState &n = s.notify;
    uint16_t waiting = CountAt(n, NoticeStage::Waiting);
    // Surplus waiting ones go oldest first; missing ones are made.
    for (auto it = n.list.begin(); waiting > s.notifications && it != n.list.end();) {
        if (it->stage == NoticeStage::Waiting) {
            it = n.list.erase(it);
            --waiting;
        } else {
            ++it;
        }
    }
    // want is kept because each Add rewrites s.notifications.
    const uint16_t want = s.notifications;
    while (waiting < want) {
        Add(s, {}, n.size);
        ++waiting;
    }
    s.notifications = want;
    // lastNumber never falls below the newest entry, so numbers made later stay unique.
    if (!n.list.empty() && n.lastNumber < n.list.back().number)
        n.lastNumber = n.list.back().number;
}

namespace {

// What every notification command starts from: the list made to match the
// waiting count, and the oldest waiting notification.
struct NoticeCall {
    // Each command first syncs the list, so waiting points at the oldest waiting notice as the
    // count says.
    explicit NoticeCall(DriveCall &call) : c(call), s(call.s), n(call.s.notify)
    {
        NoticeSync(s);
        waiting = FirstAt(n, NoticeStage::Waiting);
    }
    void Data(const std::string &text) { c.data.push_back(text); }
    // A notification changed its stage or left: the waiting count follows.
    void Changed()
    {
        c.res.changed = true;
        s.notifications = CountAt(n, NoticeStage::Waiting);
    }
    // The request's field k as a hex number of the given bytes.
    bool Hex(size_t k, size_t bytes, uint32_t &out) const { return HexField(c.req, k, bytes, out); }

    DriveCall &c;
    DriveState &s;
    NotifyDriveState &n;
    Notice *waiting = nullptr;
};

// A piece of the notification being read (0x2C) or unloaded (0x89):
// offset and length.
uint8_t NoticePiece(DriveCall &c, bool NotifyDriveState::*open, const char *outOfOrder)
{
    // Checks run in order: field count, then hex fields, then the open state, then bounds. The
    // piece must be 1..256 bytes and lie inside the body: at 300 bytes, offset 256 with length 44
    // passes, length 45 fails. open selects reading or unloading, so one routine serves both
    // exchanges.
    NoticeCall k(c);
    const std::string name = c.Name();
    uint32_t offset = 0, length = 0;
    if (c.fields.size() < 2)
        return c.Refuse(kErrFormat, name + " needs an offset and a length");
    if (!k.Hex(1, 2, offset) || !k.Hex(2, 2, length))
        return c.Refuse(kErrField, name + "'s offset or length cannot be read");
    if (!(k.n.*open) || !k.waiting)
        return c.Refuse(kErrDocState, name + outOfOrder);
    const std::string &body = k.waiting->body;
    if (length == 0 || length > kMaxPiece || offset + length > body.size())
        return c.Refuse(kErrField, name + " of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                                       " does not fit the " + std::to_string(body.size()) +
                                       "-byte notification (at most 256 a piece)");
    k.Data(HexOf(reinterpret_cast<const uint8_t *>(body.data()) + offset, length));
    return 0;
}

} // namespace

// State of the exchange: reading, waiting, the first one's number, its time, 0.
uint8_t NoticeState(DriveCall &c)
{
    NoticeCall k(c);
    // The flag stays 1 after EndRead until a receipt or cancel, so a read that is done but
    // unanswered still counts as open.
    k.Data(HexB(k.n.reading || k.n.readDone ? 1 : 0));
    k.Data(HexW(CountAt(k.n, NoticeStage::Waiting)));
    k.Data(HexD(k.waiting ? k.waiting->number : 0));
    k.Data(k.waiting ? c.s.lastDocumentTime : std::string());
    k.Data(HexB(0));
    return 0;
}

uint8_t NoticeStartRead(DriveCall &c)
{
    NoticeCall k(c);
    if (!k.waiting)
        return c.Refuse(kErrNothingWaits, "no notification waits");
    // Starting a read clears readDone, so every receipt needs its own finished read.
    k.n.reading = true;
    k.n.readDone = false;
    c.res.changed = true;
    k.Data(HexW(static_cast<uint16_t>(k.waiting->body.size())));
    return 0;
}

uint8_t NoticeReadPiece(DriveCall &c)
{
    return NoticePiece(c, &NotifyDriveState::reading, " before a read is open (0x28)");
}

uint8_t NoticeCancelRead(DriveCall &c)
{
    NoticeCall k(c);
    // Cancel always succeeds; the state is marked changed only if something was open.
    if (k.n.reading || k.n.readDone)
        c.res.changed = true;
    k.n.reading = false;
    k.n.readDone = false;
    return 0;
}

uint8_t NoticeEndRead(DriveCall &c)
{
    NoticeCall k(c);
    if (!k.n.reading)
        return c.Refuse(kErrDocState, c.Name() + " before a read is open (0x28)");
    k.n.reading = false;
    // readDone is what NoticeReceipt requires before it accepts a receipt.
    k.n.readDone = true;
    c.res.changed = true;
    return 0;
}

// The server's receipt for the notification read: it leaves the list.
uint8_t NoticeReceipt(DriveCall &c)
{
    NoticeCall k(c);
    if (!k.n.readDone || !k.waiting)
        return c.Refuse(kErrDocState, "a receipt before a notification was read (0x28-0x2E)");
    std::string r;
    // The receipt's own little-endian length must equal its decoded size, and its tag must be
    // "NTFR".
    if (c.fields.empty() || !wire::Unhex(c.fields[0], r) || r.size() < kNoticeReceiptSize ||
        r.compare(4, 4, "NTFR") != 0 ||
        static_cast<size_t>(static_cast<uint8_t>(r[0]) | static_cast<uint8_t>(r[1]) << 8) != r.size())
        return c.Refuse(kErrField, "the receipt is not one of the marking system's");
    // The number sits at byte 8 and the drive number at bytes 12..27, as NoticeReceipt(uint32_t,
    // ...) lays them out.
    const uint32_t number = Dword(r, 8);
    const std::string fn = r.substr(12, 16);
    if (number != k.waiting->number || fn != FnField(c.s.fnNumber))
        return c.Refuse(kErrOtherOne, "the receipt names notification " + std::to_string(number) +
                                          ", not the one read (" + std::to_string(k.waiting->number) + ")");
    // The entry is found by address because waiting points into the list; after the erase that
    // pointer dangles and is not used again.
    for (auto it = k.n.list.begin(); it != k.n.list.end(); ++it)
        if (&*it == k.waiting) {
            k.n.list.erase(it);
            break;
        }
    k.n.readDone = false;
    k.Changed();
    return 0;
}

// Counts: waiting, the first waiting one's number, acknowledged not confirmed.
uint8_t NoticeCounts(DriveCall &c)
{
    NoticeCall k(c);
    k.Data(HexW(CountAt(k.n, NoticeStage::Waiting)));
    k.Data(HexD(k.waiting ? k.waiting->number : 0));
    k.Data(HexW(CountAt(k.n, NoticeStage::Acknowledged)));
    return 0;
}

// Sub-command 0 lists the acknowledged ones to confirm; 1 confirms the next
// by its number and CRC.
uint8_t NoticeConfirm(DriveCall &c)
{
    NoticeCall k(c);
    uint32_t sub = 0, value = 0, crc = 0;
    // All three fields are required even for sub-command 0, which ignores value and crc.
    if (!k.Hex(1, 1, sub) || sub > 1 || !k.Hex(2, 4, value) || !k.Hex(3, 2, crc))
        return c.Refuse(kErrField, c.Name() + " takes a sub-command 0 or 1, a value and a CRC");
    Notice *next = FirstAt(k.n, NoticeStage::Acknowledged);
    if (sub == 0) {
        k.Data(HexW(CountAt(k.n, NoticeStage::Acknowledged)));
        k.Data(HexD(next ? next->number : 0));
        return 0;
    }
    if (!next)
        return c.Refuse(kErrNothingWaits, "no notification awaits confirmation");
    // Only the oldest acknowledged notice can be confirmed; its number and its CRC from NoticeCrc
    // must both match. Confirmed notices stay in the list.
    if (value != next->number || crc != NoticeCrc(next->body)) {
        char b[96];
        std::snprintf(b, sizeof b, "confirmation %u/%04X does not match notification %u/%04X",
                      static_cast<unsigned>(value), static_cast<unsigned>(crc), static_cast<unsigned>(next->number),
                      static_cast<unsigned>(NoticeCrc(next->body)));
        return c.Refuse(kErrField, b);
    }
    next->stage = NoticeStage::Confirmed;
    k.Changed();
    return 0;
}

uint8_t NoticeUnloadPiece(DriveCall &c)
{
    return NoticePiece(c, &NotifyDriveState::unloading, " before the next notification is named (0x8A 0)");
}

// Step 0 names the oldest waiting one for the unload, 1 acknowledges it.
uint8_t NoticeStep(DriveCall &c)
{
    NoticeCall k(c);
    uint32_t step = 0;
    if (!k.Hex(1, 1, step) || step > 1)
        return c.Refuse(kErrField, c.Name() + " takes 0 or 1");
    if (!k.waiting) {
        // Having nothing to unload also cancels any unload that was named.
        k.n.unloading = false;
        return c.Refuse(kErrNoData, "no notification left to unload");
    }
    // Repeating step 0 names the same oldest waiting notice again and returns its size.
    if (step == 0) {
        k.n.unloading = true;
        c.res.changed = true;
        k.Data(HexW(static_cast<uint16_t>(k.waiting->body.size())));
        return 0;
    }
    if (!k.n.unloading)
        return c.Refuse(kErrDocState, "an acknowledgement before the notification was named (0x8A 0)");
    // After acknowledging, that notice leaves the waiting count and the next oldest becomes the
    // one to unload.
    k.waiting->stage = NoticeStage::Acknowledged;
    k.n.unloading = false;
    k.Changed();
    return 0;
}

namespace {

const char *StageName(NoticeStage s)
{
    // Every stage other than the first two reads as "confirmed".
    return s == NoticeStage::Waiting ? "waiting" : s == NoticeStage::Acknowledged ? "acknowledged" : "confirmed";
}

} // namespace

std::string NoticeToJson(const DriveState &state)
{
    // A copy is synced when the list disagrees with the count, so the const state stays untouched
    // and the JSON shows what the next command would see.
    DriveState synced;
    const DriveState *from = &state;
    if (NoticesWaiting(state) != state.notifications) {
        synced = state;
        NoticeSync(synced);
        from = &synced;
    }
    const NotifyDriveState &n = from->notify;
    jsonl::Json list = jsonl::Json::array();
    for (const Notice &x : n.list)
        list.push_back({{"number", x.number}, {"stage", StageName(x.stage)}, {"body", jsonl::Hex(x.body)}});
    jsonl::Json j = {{"list", list},         {"last_number", n.lastNumber}, {"size", n.size},
                     {"reading", n.reading}, {"read_done", n.readDone},     {"unloading", n.unloading}};
    return jsonl::Dump(j);
}

bool NoticeFromJson(const JsonValue *member, DriveState &s, std::string &why)
{
    return ReadSection(member, why, "notify.", [&] { NoticeSync(s); }, [&](MemberReader &r) {
        // Reading into a fresh n means a failure partway leaves s.notify as it was.
        NotifyDriveState n;
        auto readStage = [&](const JsonValue &e, Notice &x) {
            const JsonValue *st = e.Find("stage");
            std::string stage = st && st->type == JsonValue::String ? st->text : "";
            if (stage == "waiting")
                x.stage = NoticeStage::Waiting;
            else if (stage == "acknowledged")
                x.stage = NoticeStage::Acknowledged;
            else if (stage == "confirmed")
                x.stage = NoticeStage::Confirmed;
            else
                return r.Bad("list.stage");
            // An absent or unknown stage rejects the entry through r.Bad.
            return true;
        };
        if (!r.NumberedBodies("list", n.list, 0x20000, kMaxBody, false, readStage))
            return false;
        if (!r.Int("last_number", n.lastNumber, 0, 0xFFFFFFFFll) || !r.Int("size", n.size, 0, 0xFFFF) ||
            !r.Flag("reading", n.reading) || !r.Flag("read_done", n.readDone) || !r.Flag("unloading", n.unloading))
            return false;
        s.notify = n;
        // The waiting count is derived from the list that was read, not stored on its own, and
        // lastNumber is raised to the newest entry as in NoticeSync.
        s.notifications = CountAt(s.notify, NoticeStage::Waiting);
        if (!s.notify.list.empty() && s.notify.lastNumber < s.notify.list.back().number)
            s.notify.lastNumber = s.notify.list.back().number;
        return true;
    });
}

bool NoticeDriveLine(const std::string &name, const std::string &value, DriveState &d, std::string &why, bool &known)
{
    // Names other than these two return true with known false, leaving d untouched.
    known = name == "notify" || name == "notify-size";
    if (!known)
        return true;
    std::istringstream in(value);
    std::vector<unsigned long> sizes;
    for (std::string t; in >> t;) {
        // The five-digit limit comes before strtoul, so very long numbers can never overflow; "0"
        // is allowed and gives a header-only notice.
        if (t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos ||
            std::strtoul(t.c_str(), nullptr, 10) > kMaxBody) {
            why = "drive " + name + " needs sizes up to 65535, not \"" + t + "\"";
            return false;
        }
        sizes.push_back(std::strtoul(t.c_str(), nullptr, 10));
    }
    if (name == "notify-size") {
        if (sizes.size() != 1) {
            why = "drive notify-size needs one SIZE";
            return false;
        }
        // notify-size sets only the size of notices made later.
        d.notify.size = static_cast<uint16_t>(sizes[0]);
        return true;
    }
    if (sizes.empty() || sizes.size() > 1000) {
        why = "drive notify needs 1 to 1000 SIZEs";
        return false;
    }
    // "notify 100 2000" first syncs, then adds two waiting notices of 100 and 2000 bytes, each at
    // least the 32-byte header.
    NoticeSync(d);
    for (unsigned long size : sizes)
        Add(d, {}, size);
    return true;
}

} // namespace kktsim
