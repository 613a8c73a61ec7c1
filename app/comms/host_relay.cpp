#include "host_relay.h"

#include "TMCommand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const uint8_t kStx = 0x02, kEtx = 0x03, kDle = 0x10, kNak = 0x15, kEsc = 0x1B, kFs = 0x1C;

void logf(RelayEffects &fx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void logf(RelayEffects &fx, const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    fx.log(line);
}

void drop_front(RelayState &s, uint32_t n)
{
    if (n >= s.host_count) {
        s.host_count = 0;
        return;
    }
    memmove(s.host_buffer, s.host_buffer + n, s.host_count - n);
    s.host_count -= n;
}

// The four check sum characters of a frame of len bytes as a number (the
// first pair the low byte); false when they are not upper-case hex, the
// only form a check sum is ever right in.
bool read_sum(const uint8_t *frame, uint32_t len, uint16_t *sum)
{
    uint16_t value = 0;
    const int shifts[] = {4, 0, 12, 8};
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = frame[len - 4 + uint32_t(i)];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        value = uint16_t(value | digit << shifts[i]);
    }
    *sum = value;
    return true;
}

void write_sum(uint8_t *frame, uint32_t len, uint16_t sum)
{
    const uint8_t lo = uint8_t(sum & 0xFF), hi = uint8_t(sum >> 8);
    frame[len - 4] = uint8_t(HexDigit(lo, 0));
    frame[len - 3] = uint8_t(HexDigit(lo, 1));
    frame[len - 2] = uint8_t(HexDigit(hi, 0));
    frame[len - 1] = uint8_t(HexDigit(hi, 1));
}

// Puts value at offset at of a frame and moves its check sum (a plain sum
// of the bytes) by as much: a right sum stays right and a wrong one stays
// wrong, so the controller still refuses what the host sent damaged.
void rewrite_byte(uint8_t *frame, uint32_t len, uint32_t at, uint8_t value)
{
    uint16_t sum = 0;
    const bool readable = read_sum(frame, len, &sum);
    const int delta = int(value) - int(frame[at]);
    frame[at] = value;
    if (readable)
        write_sum(frame, len, uint16_t(sum + delta));
}

// A free identifier (its index) for a frame of code, from the pool the
// program's commands share; one in flight for kRelayInFlightMs gives its
// own up when none is free. -1: none yet.
int take_id(RelayEffects &fx, uint8_t code)
{
    const int id = fx.ids().Take(code, fx.now_ms());
    return id < 0 ? -1 : id - int(kRelayIdFirst);
}

// Sends a frame (len bytes, its identifier at offset 5) under the
// identifier at index and, once it went, remembers whose it is and what
// answers it.
void send_under(RelayState &s, RelayEffects &fx, int index, uint8_t *frame, uint32_t len, uint8_t code,
                uint8_t host_code, uint32_t client)
{
    const uint8_t host_id = frame[5];
    rewrite_byte(frame, len, 5, uint8_t(kRelayIdFirst + index));
    RelayRequest &r = s.frames[index];
    r.used = 0;
    if (fx.send_frame(frame, len) == 0)
        r = RelayRequest{client, fx.now_ms(), 1, code, host_code, host_id};
    else
        fx.ids().Release(uint8_t(kRelayIdFirst + uint32_t(index)));
}

// A place in the list of short commands; one that has waited
// kRelayInFlightMs gives its own up when the list is full. False: none.
bool short_room(RelayState &s, RelayEffects &fx)
{
    if (s.shorts_count < kRelayShortsMax)
        return true;
    if (fx.now_ms() - s.shorts[0].sent < kRelayInFlightMs)
        return false;
    memmove(s.shorts, s.shorts + 1, sizeof s.shorts[0] * (kRelayShortsMax - 1));
    s.shorts_count = kRelayShortsMax - 1;
    return true;
}

// The queue was emptied (raw print, the awaited 0x1D): the short commands
// waiting there and the status bytes answering them went with it, and so
// did the answers to frames that waited there. The queue freed the
// identifiers those answers name as it threw them away: a frame whose
// request is no longer in flight will not be answered, and is awaited no
// more, so that its identifier, given to another request, takes no answer
// of that one's to this client.
void queue_emptied(RelayState &s, RelayEffects &fx)
{
    s.shorts_count = 0;
    for (uint32_t i = 0; i < kRelayIdCount; ++i) {
        RelayRequest &r = s.frames[i];
        if (r.used && !fx.ids().InFlight(uint8_t(kRelayIdFirst + i), r.code))
            r.used = 0;
    }
}

// Sends bytes to the host and counts them once they went.
int to_host(RelayState &s, RelayEffects &fx, const uint8_t *data, uint32_t len)
{
    const int r = fx.send_host(data, len);
    if (r == 0)
        s.bytes_to_host += len;
    return r;
}

// The command 0x1D the relay sends after raw print: under an identifier
// of its own when one is free, so that its answer reaches no client.
void send_own_1d(RelayState &s, RelayEffects &fx)
{
    TMCommand cmd;
    if (cmd.Command1D() <= 0 || cmd.FrameSize() < 10)
        return;
    fx.keep_awake();
    uint8_t frame[64];
    const uint32_t len = cmd.FrameSize() < sizeof frame ? cmd.FrameSize() : 0;
    if (len == 0)
        return;
    memcpy(frame, cmd.FrameData(), len);
    const int index = take_id(fx, 0x1D);
    if (index >= 0)
        send_under(s, fx, index, frame, len, 0x1D, 0x1D, kRelayOwnClient);
    else
        fx.send_frame(frame, len);
}

// Takes the frame a reply of n bytes answers off its list: the one under
// id, of code, that the reply names (ReplyNames). Its client, or
// kRelayOwnClient; *found false when the relay awaits no such frame. Its
// answer gets the client's identifier (and, for the stand-in 0x70, the
// code it asked for) back.
uint32_t answered_frame(RelayState &s, uint8_t *reply, uint32_t n, uint8_t id, uint8_t code, bool *found)
{
    *found = false;
    if (id < kRelayIdFirst || id >= kRelayIdFirst + kRelayIdCount)
        return 0;
    RelayRequest &r = s.frames[id - kRelayIdFirst];
    // The last frame answered may be answered again (the host's NAK asks
    // for it); its identifier is not given anew meanwhile.
    const bool again = !r.used && id == s.last_answered && r.client != kRelayOwnClient;
    if ((!r.used && !again) || r.code != code)
        return 0;
    r.used = 0;
    s.last_answered = id;
    *found = true;
    if (r.client == s.client) {
        if (r.host_code != r.code) {
            char hex[2];
            BytesToHex(&r.host_code, 1, hex);
            rewrite_byte(reply, n, 2, uint8_t(hex[0]));
            rewrite_byte(reply, n, 3, uint8_t(hex[1]));
        }
        rewrite_byte(reply, n, 1, r.host_id);
    }
    return r.client;
}

// Takes the oldest short command off its list: a status byte answers it,
// as the controller answers them in turn. Its client; *found false when
// none awaits one.
uint32_t answered_short(RelayState &s, bool *found)
{
    *found = false;
    for (uint32_t i = 0; i < s.shorts_count; ++i) {
        if (s.shorts[i].mark)
            continue;
        const uint32_t client = s.shorts[i].client;
        memmove(s.shorts + i, s.shorts + i + 1, sizeof s.shorts[0] * (s.shorts_count - i - 1));
        --s.shorts_count;
        *found = true;
        return client;
    }
    return 0;
}

// Puts the hex of code into the held reply's result characters (bytes 13
// and 14) and mends its checksum; only a reply long enough to carry them
// and its sum is touched.
void mark_held_reply(RelayState &s, uint8_t code)
{
    if (s.held_reply_len <= 15)
        return;
    char hex[2];
    BytesToHex(&code, 1, hex);
    s.held_reply[13] = static_cast<uint8_t>(hex[0]);
    s.held_reply[14] = static_cast<uint8_t>(hex[1]);
    relay_rebuild_sum(s.held_reply, s.held_reply_len);
}

// Raster download: false when the rule does not apply.
bool take_raster(RelayState &s, RelayEffects &fx)
{
    if (s.last_host_command != 0x4F || s.graph_width == 0 || s.graph_height == 0)
        return false;
    uint32_t total = uint32_t(s.graph_width) * s.graph_height * 8;
    uint32_t size = fx.graph_size();
    uint32_t want = size < total ? total - size : 0;
    if (want > s.host_count)
        want = s.host_count;
    int written = want ? fx.graph_write(s.host_buffer, want, size > 0) : 0;
    if (written >= 1) {
        if (uint32_t(written) > want)
            written = int(want);
        if (size + uint32_t(written) >= total) {
            if (s.held_reply_len > 7)
                to_host(s, fx, s.held_reply, s.held_reply_len);
            s.held_reply_len = 0;
            fx.graph_done(s.graph_width, s.graph_height);
            logf(fx, "Уст. граф.заголовок %ux%u", 8u * s.graph_width, 8u * s.graph_height);
            s.graph_width = s.graph_height = 0;
        }
        drop_front(s, uint32_t(written));
        return true;
    }
    logf(fx, "Сбой %i граф.заголовок", written);
    if (s.held_reply_len > 15) {
        mark_held_reply(s, 0x02);
        to_host(s, fx, s.held_reply, s.held_reply_len);
    }
    s.held_reply_len = 0;
    s.graph_width = s.graph_height = 0;
    return true;
}

// A whole frame of len bytes at the buffer's front, its password checked.
// False: it waits for a free identifier.
bool take_frame(RelayState &s, RelayEffects &fx, uint32_t len)
{
    uint8_t *frame = s.host_buffer;
    uint8_t code = 0;
    // A frame too short to carry its code counts as code 0; the controller
    // rejects it. One too short to carry an identifier, a code and its end
    // goes as it is, and what answers it goes to the client there.
    if (len >= 8)
        HexToBytes(reinterpret_cast<const char *>(frame + 6), 2, &code);
    const bool whole = len >= 13;
    // The raster's 0x4F goes as a 0x70 of the relay's making.
    const int index = whole ? take_id(fx, code == 0x4F ? 0x70 : code) : -1;
    if (whole && index < 0) {
        s.waiting = 1;
        return false;
    }
    s.last_host_command = code;
    logf(fx, "Норм. команда: %02X", code);
    if (code == 0x70 && (fx.work_modes() & 0x10)) {
        fx.execute_1d();
        queue_emptied(s, fx);
    }
    if (code == 0x4F) {
        TMCommand cmd;
        if (cmd.Accept(frame, len) > 0) {
            s.graph_width = cmd.FieldByte(2);
            s.graph_height = cmd.FieldByte(3);
        }
        uint8_t *req = s.held_reply;
        req[0] = kStx;
        memcpy(req + 1, "KVMZ", 4);
        req[5] = frame[5];
        req[6] = '7';
        req[7] = '0';
        req[8] = kFs;
        req[9] = kEtx;
        relay_rebuild_sum(req, 14);
        fx.keep_awake();
        if (whole)
            send_under(s, fx, index, req, 14, 0x70, 0x4F, s.client);
        else
            fx.send_frame(req, 14);
        s.held_reply_len = 0;
        fx.graph_delete();
    } else {
        if (code == 0x4C) {
            TMCommand cmd;
            if (cmd.Accept(frame, len) > 0)
                s.pending_work_modes = cmd.FieldWord(1);
        }
        fx.keep_awake();
        if (whole)
            send_under(s, fx, index, frame, len, code, code, s.client);
        else
            fx.send_frame(frame, len);
    }
    drop_front(s, len);
    return true;
}

// Raw print data while the host's last command is 0x70. False = wait.
bool take_raw(RelayState &s, RelayEffects &fx)
{
    if (s.host_count < 2)
        return false;
    uint32_t j = 0;
    bool found = false;
    for (; j + 1 < s.host_count; ++j) {
        if (s.host_buffer[j] == kEsc && s.host_buffer[j + 1] == kEsc) {
            found = true;
            break;
        }
    }
    if (found) {
        if (j > 0) {
            int r = fx.print_raw(s.host_buffer, j);
            queue_emptied(s, fx);
            if (s.held_reply_len) {
                int32_t state = 0, error = 0;
                fx.last_status(&state, &error);
                if (state || error)
                    mark_held_reply(s, state == 2 ? 0x19 : 0x28);
                to_host(s, fx, s.held_reply, s.held_reply_len);
                s.held_reply_len = 0;
            }
            if (r)
                logf(fx, "Ошибка печати: %i", r);
        }
        drop_front(s, j + 2);
        if (!(fx.work_modes() & 0x10))
            send_own_1d(s, fx);
        return true;
    }
    if (s.host_count == kRelayBufferSize) {
        uint32_t n = s.host_buffer[kRelayBufferSize - 1] == kEsc ? kRelayBufferSize - 1 : kRelayBufferSize;
        int r = fx.print_raw(s.host_buffer, n);
        queue_emptied(s, fx);
        if (r)
            logf(fx, "Ошибка печати: %i", r);
        drop_front(s, n);
    }
    return false;
}

} // namespace

void relay_reset(RelayState &s)
{
    s.host_count = 0;
    s.last_host_command = 0;
    s.held_reply_len = 0;
    s.graph_width = s.graph_height = 0;
    s.bytes_from_host = s.bytes_to_host = 0;
    s.waiting = 0;
    s.shorts_count = 0;
    for (RelayRequest &r : s.frames)
        r.used = 0;
    s.last_answered = 0;
    ++s.client;
}

void relay_end_client(RelayState &s, RelayEffects &fx)
{
    if (s.graph_width || s.graph_height)
        fx.graph_delete();
    s.host_count = 0;
    s.last_host_command = 0;
    s.held_reply_len = 0;
    s.graph_width = s.graph_height = 0;
    s.waiting = 0;
    bool unanswered = false;
    for (uint32_t i = 0; i < s.shorts_count; ++i)
        unanswered |= !s.shorts[i].mark && s.shorts[i].client == s.client;
    // Every request in the list now is a gone client's: when it is full,
    // the oldest makes room for the mark.
    if (unanswered && fx.send_mark() == 0) {
        if (s.shorts_count >= kRelayShortsMax) {
            memmove(s.shorts, s.shorts + 1, sizeof s.shorts[0] * (kRelayShortsMax - 1));
            s.shorts_count = kRelayShortsMax - 1;
        }
        s.shorts[s.shorts_count++] = RelayShort{s.client, fx.now_ms(), 1};
    }
    ++s.client;
}

int frame_command_code(const uint8_t *frame, uint32_t len)
{
    if (!frame)
        return -1;
    if (len <= 2)
        return len == 2 ? (frame[0] << 8) | frame[1] : len == 1 ? frame[0] << 8 : 0;
    TMCommand cmd;
    if (cmd.Accept(frame, len) < 1)
        return -1;
    return cmd.CommandCode();
}

void relay_rebuild_sum(uint8_t *frame, uint32_t len)
{
    if (len >= 4)
        write_sum(frame, len, FrameSum16(frame, len - 4));
}

void relay_take_reply(RelayState &s, RelayEffects &fx, uint8_t *reply, uint32_t n)
{
    if (!reply || n == 0)
        return;
    bool whole = false; // its check sum holds
    if (n > 7) {
        const int checked = frame_command_code(reply, n);
        whole = checked >= 0;
        // The controller took the work modes whoever asked for them.
        if (checked == 0x4C) {
            TMCommand cmd;
            if (cmd.Accept(reply, n) >= 1 && cmd.ErrorCode() == 0)
                fx.set_work_modes(s.pending_work_modes);
        }
    }
    // The request it answers is the one the queue freed as it took it, by
    // the same rule (ReplyNames), whatever its check sum and length: freeing
    // it here again could free a request sent since under it. A single byte
    // is a short command's status; anything else that names no request is
    // too broken to say whose it is, and goes to the one who is there.
    uint8_t id = 0, named = 0;
    const bool names = ReplyNames(reply, n, &id, &named);
    const int code = names ? named : -1;
    bool found = false;
    uint32_t client = 0;
    if (names)
        client = answered_frame(s, reply, n, id, named, &found);
    else if (n == 1)
        client = answered_short(s, &found);
    const bool nameless = !names && n > 1;
    if (!nameless && (!found || client != s.client))
        return;
    if (code == 0x70 && whole) {
        uint32_t keep = n < kRelayReplySize ? n : kRelayReplySize;
        memcpy(s.held_reply, reply, keep);
        s.held_reply_len = keep;
    }
    int r = to_host(s, fx, reply, n);
    if (r)
        logf(fx, "Сбой %i ответа на команду %02X [%uбайт]", r, code < 0 ? reply[0] : unsigned(code), n);
    else if (n == 1)
        logf(fx, "Ответ на кор. команду %02X", reply[0]);
    else
        logf(fx, "Ответ на команду %02X [%uбайт]", code < 0 ? reply[0] : unsigned(code), n);
}

void relay_take_mark(RelayState &s)
{
    for (uint32_t i = 0; i < s.shorts_count; ++i) {
        if (!s.shorts[i].mark)
            continue;
        memmove(s.shorts, s.shorts + i + 1, sizeof s.shorts[0] * (s.shorts_count - i - 1));
        s.shorts_count -= i + 1;
        return;
    }
}

uint32_t relay_await_age(const RelayState &s, uint32_t now)
{
    uint32_t youngest = kRelayNoAwait;
    auto consider = [&](uint32_t client, uint32_t sent) {
        const uint32_t age = now - sent;
        if (client == s.client && age < kRelayAwaitMs && age < youngest)
            youngest = age;
    };
    for (const RelayRequest &r : s.frames)
        if (r.used)
            consider(r.client, r.sent);
    for (uint32_t i = 0; i < s.shorts_count && i < kRelayShortsMax; ++i)
        if (!s.shorts[i].mark)
            consider(s.shorts[i].client, s.shorts[i].sent);
    return youngest;
}

bool relay_client_pending(const RelayState &s, uint32_t now)
{
    if (s.waiting)
        return true;
    for (const RelayRequest &r : s.frames)
        if (r.used && r.client == s.client && now - r.sent < kRelayInFlightMs)
            return true;
    for (uint32_t i = 0; i < s.shorts_count && i < kRelayShortsMax; ++i)
        if (!s.shorts[i].mark && s.shorts[i].client == s.client && now - s.shorts[i].sent < kRelayInFlightMs)
            return true;
    return false;
}

uint32_t relay_append(RelayState &s, const uint8_t *data, uint32_t n)
{
    if (s.host_count > kRelayBufferSize)
        s.host_count = 0;
    uint32_t room = kRelayBufferSize - s.host_count;
    if (n > room)
        n = room;
    if (n && data)
        memcpy(s.host_buffer + s.host_count, data, n);
    else
        n = 0;
    s.host_count += n;
    s.bytes_from_host += n;
    return n;
}

void relay_consume(RelayState &s, RelayEffects &fx)
{
    if (s.host_count > kRelayBufferSize)
        s.host_count = kRelayBufferSize;
    s.waiting = 0;
    while (s.host_count > 0) {
        const uint8_t *b = s.host_buffer;
        if (take_raster(s, fx))
            continue;
        if (b[0] == kNak) {
            fx.keep_awake();
            fx.send_frame(b, 1);
            logf(fx, "Получен NAK 0x15");
            s.last_host_command = kRelayHostNak;
            drop_front(s, 1);
            continue;
        }
        if (b[0] == kDle) {
            if (s.host_count < 2)
                return;
            if (!short_room(s, fx)) {
                s.waiting = 1;
                return;
            }
            fx.keep_awake();
            if (fx.send_frame(b, 2) == 0)
                s.shorts[s.shorts_count++] = RelayShort{s.client, fx.now_ms(), 0};
            logf(fx, "Кор. команда: %02X%02X", b[0], b[1]);
            s.last_host_command = uint16_t(b[0] << 8 | b[1]);
            drop_front(s, 2);
            continue;
        }
        if (b[0] == kStx) {
            fx.keep_awake();
            if (s.host_count < 5)
                return;
            char password[4] = {0, 0, 0, 0};
            const char *current = CurrentTransferPassword();
            strncpy(password, current ? current : "", sizeof password);
            if (memcmp(b + 1, password, sizeof password) != 0) {
                drop_front(s, 1);
                continue;
            }
            uint32_t etx = 1;
            while (etx < s.host_count && b[etx] != kEtx)
                ++etx;
            if (etx >= s.host_count || etx + 5 > s.host_count)
                return;
            if (!take_frame(s, fx, etx + 5))
                return;
            continue;
        }
        if (s.last_host_command == 0x70) {
            if (!take_raw(s, fx))
                return;
            continue;
        }
        uint32_t next = 1;
        while (next < s.host_count && b[next] != kStx && b[next] != kDle && b[next] != kNak)
            ++next;
        drop_front(s, next);
    }
}
