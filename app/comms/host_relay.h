// The external-host relay's consume rules, apart from any queue, port or
// file: host bytes and the relay state go in, the actions to carry out come
// out through a RelayEffects sink. The host-mode dialog's tick carries them
// out against the controller queue, the link and "./data/graph"; the tests
// and the fuzz target record them.
#ifndef APP_COMMS_HOST_RELAY_H
#define APP_COMMS_HOST_RELAY_H

#include <cstdint>

#include "PacketIds.h"

enum : uint32_t {
    kRelayBufferSize = 4096, // host bytes not yet consumed
    kRelayReplySize = 4096,  // one whole queue message
    // Frames at the controller carry packet identifiers taken from the
    // pool the program's own commands take theirs from (PacketIds.h), one
    // per frame awaiting its answer; the host's own goes back into the
    // answer.
    kRelayIdFirst = PacketIdPool::First,
    kRelayIdCount = PacketIdPool::Count,
    // Short commands (and the relay's marks between clients) at the
    // controller, oldest first.
    kRelayShortsMax = 64,
    // A request unanswered this long (the program's own too) gives up its
    // identifier when no other is free: the longest wait the program itself
    // allows a controller command. Until then it holds it, however long.
    // A short command unanswered this long gives up its place likewise.
    kRelayInFlightMs = PacketIdPool::HoldMs,
    // A request younger than this is awaited at the queue layer's pace.
    kRelayAwaitMs = 10000,
};

enum : uint16_t {
    kRelayHostNak = 0x1500, // last_host_command after a NAK
};

// The relay's own requests (the 0x1D after raw print): their answers reach
// no client.
enum : uint32_t { kRelayOwnClient = 0xFFFFFFFFu };

// A frame at the controller under one of the relay's identifiers.
struct RelayRequest {
    uint32_t client;   // the client that sent it, or kRelayOwnClient
    uint32_t sent;     // when, in ms
    uint8_t used;      // 1 while its answer is awaited
    uint8_t code;      // the command code the answer carries
    uint8_t host_code; // the code the client asked for (0x4F for its stand-in 0x70)
    uint8_t host_id;   // the client's packet identifier
};

// A short command at the controller (its answer is one status byte, which
// names nothing; nothing longer answers one), or a mark the relay put behind a gone client's short
// commands: the controller answers in turn, so once the mark's answer is
// in, those before it that are still unanswered will never be.
struct RelayShort {
    uint32_t client;
    uint32_t sent;
    uint8_t mark; // 1: the relay's mark, answered by the version text
};

struct RelayState {
    uint8_t host_buffer[kRelayBufferSize];
    uint32_t host_count;         // 0..4096
    uint16_t last_host_command;  // frame code, 0x1500 after NAK, DLE pair
    uint8_t held_reply[kRelayReplySize];
    uint32_t held_reply_len;     // 0 = none held
    uint16_t pending_work_modes; // field 1 of the host's last 0x4C
    uint8_t graph_width;         // raster bytes per row
    uint8_t graph_height;        // raster height in units of 8 rows
    uint32_t bytes_from_host;
    uint32_t bytes_to_host;      // bytes the host was sent
    uint32_t client;             // the current client's number
    RelayRequest frames[kRelayIdCount]; // by identifier - kRelayIdFirst
    uint8_t last_answered;       // the identifier of the last frame answered
    RelayShort shorts[kRelayShortsMax]; // oldest first
    uint32_t shorts_count;
    // The request at the buffer's front waits for a free identifier or
    // place: the relay reads no more host bytes until it has gone.
    uint8_t waiting;
};

// Zeroes the counters, the last command, the buffer count, the held reply
// and the raster size (what the dialog resets when it starts). The frames
// and short commands of an earlier session are forgotten: those still at
// the controller keep their identifiers in the pool until their answers
// come, and those answers reach nobody.
void relay_reset(RelayState &state);

class RelayEffects;

// A client ended, failed or was replaced: what it left behind (bytes of an
// unfinished frame, its last command, the reply held for it, a raster
// under way and its partial file) is dropped, so the next client starts
// clean, and the replies to its requests still at the controller will
// reach nobody (behind its short commands still unanswered goes a mark,
// see RelayShort). The counters and the work modes asked for stay.
void relay_end_client(RelayState &state, RelayEffects &fx);

// What the rules ask of the world. Results are the callee's, as stated.
class RelayEffects {
public:
    virtual ~RelayEffects() = default;
    virtual void keep_awake() {}
    // Request frame or short command to the controller (ServiceSendFrame).
    virtual int send_frame(const uint8_t *data, uint32_t len) = 0;
    // Command 0x1D run and awaited (5000 ms) after the queue is emptied;
    // its outcome is not looked at.
    virtual void execute_1d() = 0;
    // The mark behind a gone client's short commands: a query of the
    // version text, which changes nothing (ServiceQueryVersionText).
    virtual int send_mark() = 0;
    virtual uint16_t work_modes() = 0;
    virtual void set_work_modes(uint16_t value) = 0;
    // Raw print (10000 ms): 0 printed, else the failure. Like execute_1d
    // it first empties the queue.
    virtual int print_raw(const uint8_t *data, uint32_t len) = 0;
    // The first two words of the last status block.
    virtual void last_status(int32_t *printer_state, int32_t *print_error) = 0;
    // Bytes to the host: 0 all sent, else the failure.
    virtual int send_host(const uint8_t *data, uint32_t len) = 0;
    // The raster file: its size (0 when absent); a write of len bytes,
    // appending or creating it afresh, giving the bytes written or -1 when
    // it could not be opened; deletion; conversion to the installed picture.
    virtual uint32_t graph_size() = 0;
    virtual int graph_write(const uint8_t *data, uint32_t len, bool append) = 0;
    virtual void graph_delete() = 0;
    virtual void graph_done(uint8_t width, uint8_t height) = 0;
    // One line of the dialog's log (text in the program's code page).
    virtual void log(const char *text) = 0;
    // A millisecond clock, for the age of the requests at the controller.
    virtual uint32_t now_ms() { return 0; }
    // The pool of packet identifiers the frames passed on take theirs
    // from: the process's, which the program's commands share.
    virtual PacketIdPool &ids() { return PacketIds(); }
};

// Command code of a frame: for len > 2 the code of the frame TMCommand
// accepts (-1 when it is none), for shorter ones (byte 0 << 8) | byte 1.
int frame_command_code(const uint8_t *frame, uint32_t len);

// Rebuilds the four checksum characters at the end of a frame of len bytes
// (len >= 4).
void relay_rebuild_sum(uint8_t *frame, uint32_t len);

// One controller reply of n bytes (n > 0) on its way to the host: takes
// the host's work modes on a good 0x4C, finds the request it answers (a
// frame by the identifier and code its header names, ReplyNames, the rule
// the queue freed that identifier by, whatever its length and check sum;
// the last frame answered again; a single status byte by the order of the
// short commands); the answer to a request of a client that has gone, of
// the relay itself, or of none the relay passed on (the program's own,
// late) reaches nobody. Otherwise it puts the client's identifier back
// (moving the check sum by as much, so a damaged reply stays damaged),
// holds a good 0x70, sends, counts what went and logs. A reply of more
// than one byte that names no request answers none, not even a short
// command: it goes to the current client as it came. The buffer may be
// rewritten in place.
void relay_take_reply(RelayState &state, RelayEffects &fx, uint8_t *reply, uint32_t n);

// The answer to a mark came: the short commands before it that are still
// unanswered never will be.
void relay_take_mark(RelayState &state);

// How long ago (ms) the current client sent its youngest request that
// still awaits its answer; kRelayNoAwait when none younger than
// kRelayAwaitMs does.
uint32_t relay_await_age(const RelayState &state, uint32_t now_ms);
enum : uint32_t { kRelayNoAwait = 0xFFFFFFFFu };

// True while the current client still has something to be answered: a
// request waiting to go, or one at the controller for less than
// kRelayInFlightMs. A client whose input ended is kept until then.
bool relay_client_pending(const RelayState &state, uint32_t now_ms);

// Appends up to n host bytes to the buffer (as many as fit); returns how
// many went in. For callers that do not read into the buffer directly.
uint32_t relay_append(RelayState &state, const uint8_t *data, uint32_t n);

// Consumes the buffer from its front by the rules until it is empty, a
// rule waits for more bytes, or a request waits for an identifier or a
// place (state.waiting) until answers free one.
void relay_consume(RelayState &state, RelayEffects &fx);

#endif
