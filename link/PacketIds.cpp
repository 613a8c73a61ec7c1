// The pool of packet identifiers shared by every request at the controller.
#include "PacketIds.h"

#include "TMCommand.h"

#include <string.h>

namespace {

// STX opens every frame and FS closes its field 0; FrameNames and ReplyNames check for both at
// fixed positions.
const uint8_t kStx = 0x02, kFs = 0x1C;

// Only digits and upper-case A-F count, so a code written in lower case makes a frame name
// nothing.
int UpperHex(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// last_ starts at the final index so that the first search, from (last_ + 1) % Count, begins at
// index 0, identifier 0x20.
PacketIdPool::PacketIdPool() : last_(Count - 1)
{
    memset(entries_, 0, sizeof entries_);
}

// Oldest takes no lock itself, so it is called only with lock_ held; it gives -1 when nothing is
// in flight.
int PacketIdPool::Oldest() const
{
    int oldest = -1;
    // The signed difference keeps the order across a tick wrap: since 0xFFFFFFF0 against 0x10
    // gives int32 -32, so 0xFFFFFFF0 is older.
    for (uint32_t i = 0; i < Count; ++i) {
        // Ages as seen from the newest send, so the clock need not be read.
        if (entries_[i].inFlight && (oldest < 0 || int32_t(entries_[i].since - entries_[oldest].since) < 0))
            oldest = int(i);
    }
    return oldest;
}

uint8_t PacketIdPool::Next()
{
    std::lock_guard<std::mutex> guard(lock_);
    // The search starts just after last_, so identifiers rotate: with last_ 5 it tries 6, 7, ...
    // wraps through 0 and ends at 5.
    for (uint32_t i = 1; i <= Count; ++i) {
        const uint32_t at = (last_ + i) % Count;
        if (!entries_[at].inFlight) {
            last_ = at;
            return uint8_t(First + at);
        }
    }
    // Every entry is in flight here, so Oldest finds one and the cast never sees -1.
    const int oldest = Oldest();
    last_ = uint32_t(oldest);
    return uint8_t(First + uint32_t(oldest));
}

int PacketIdPool::Take(uint8_t code, uint32_t now)
{
    std::lock_guard<std::mutex> guard(lock_);
    int at = -1;
    for (uint32_t i = 1; i <= Count && at < 0; ++i) {
        const uint32_t look = (last_ + i) % Count;
        if (!entries_[look].inFlight)
            at = int(look);
    }
    if (at < 0) {
        const int oldest = Oldest();
        // The unsigned subtraction survives a tick wrap: since 0xFFFFFF00 and now 0x100 give 512
        // ms, under HoldMs, so -1.
        if (oldest < 0 || now - entries_[oldest].since < HoldMs)
            return -1;
        at = oldest;
    }
    last_ = uint32_t(at);
    // Take claims the entry under the same lock it searched under, so two callers cannot both get
    // one free identifier.
    entries_[at] = Entry{1, code, now};
    return int(First) + at;
}

void PacketIdPool::Sent(uint8_t id, uint8_t code, uint32_t now)
{
    if (id < First || id >= First + Count)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    // Whatever the entry held is overwritten, and its age restarts at now.
    entries_[id - First] = Entry{1, code, now};
}

bool PacketIdPool::Done(uint8_t id, uint8_t code)
{
    if (id < First || id >= First + Count)
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    Entry &e = entries_[id - First];
    // An answer whose identifier matches but whose code differs leaves the entry in flight.
    if (!e.inFlight || e.code != code)
        return false;
    e.inFlight = 0;
    return true;
}

bool PacketIdPool::Requested(const uint8_t *frame, uint32_t len, uint32_t now)
{
    uint8_t id = 0, code = 0;
    if (!FrameNames(frame, len, &id, &code))
        return false;
    Sent(id, code, now);
    return true;
}

bool PacketIdPool::Answered(const uint8_t *reply, uint32_t len)
{
    uint8_t id = 0, code = 0;
    return ReplyNames(reply, len, &id, &code) && Done(id, code);
}

void PacketIdPool::Release(uint8_t id)
{
    if (id < First || id >= First + Count)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    // Unlike Done, this frees the identifier whatever code it was sent with.
    entries_[id - First].inFlight = 0;
}

bool PacketIdPool::InFlight(uint8_t id)
{
    if (id < First || id >= First + Count)
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    return entries_[id - First].inFlight != 0;
}

bool PacketIdPool::InFlight(uint8_t id, uint8_t code)
{
    if (id < First || id >= First + Count)
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    const Entry &e = entries_[id - First];
    return e.inFlight != 0 && e.code == code;
}

uint32_t PacketIdPool::Busy()
{
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t n = 0;
    for (const Entry &e : entries_)
        n += e.inFlight;
    return n;
}

void PacketIdPool::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    memset(entries_, 0, sizeof entries_);
    // last_ is reset as well, so the next search starts again at 0x20.
    last_ = Count - 1;
}

PacketIdPool &PacketIds()
{
    static PacketIdPool pool;
    return pool;
}

bool FrameNames(const uint8_t *frame, uint32_t len, uint8_t *id, uint8_t *code)
{
    const char *password = CurrentTransferPassword();
    // fs is the index of the FS closing field 0, after STX, the password, the identifier and two
    // hex digits; a password of 2 bytes gives 6. A null password counts as empty.
    const uint32_t fs = 1 + uint32_t(strlen(password ? password : "")) + 3;
    // Requiring len > fs keeps frame[fs] within the frame.
    if (!frame || len <= fs || frame[0] != kStx || frame[fs] != kFs)
        return false;
    // An earlier FS would make field 0 shorter than the password requires.
    for (uint32_t i = 1; i < fs; ++i)
        if (frame[i] == kFs)
            return false;
    const int hi = UpperHex(frame[fs - 2]), lo = UpperHex(frame[fs - 1]);
    const uint8_t named = frame[fs - 3];
    if (hi < 0 || lo < 0 || named < PacketIdPool::First || named >= PacketIdPool::First + PacketIdPool::Count)
        return false;
    if (id)
        *id = named;
    if (code)
        *code = uint8_t(hi << 4 | lo);
    return true;
}

bool ReplyNames(const uint8_t *reply, uint32_t len, uint8_t *id, uint8_t *code)
{
    // A reply's identifier is not range-checked here; Done then rejects one outside the pool.
    if (!reply || len < 5 || reply[0] != kStx || reply[4] != kFs)
        return false;
    const int hi = UpperHex(reply[2]), lo = UpperHex(reply[3]);
    if (hi < 0 || lo < 0)
        return false;
    if (id)
        *id = reply[1];
    if (code)
        *code = uint8_t(hi << 4 | lo);
    return true;
}
