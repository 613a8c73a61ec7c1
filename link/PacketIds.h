// The packet identifiers (0x20-0x7F) of the requests at the controller.
//
// The program's own commands and the frames the external-host relay passes
// on share one controller and one space of identifiers: no two requests in
// flight may carry the same one, or an answer reaches the wrong one of
// them. A request is in flight from its send until the answer that names
// it (its identifier and code) is taken off the queue, or until the queue
// is emptied of it or of that answer; one whose answer never comes stays in
// flight, so a late answer can still find only its own asker, and gives
// its identifier up only when none other is free.
//
// The service queue keeps the process's pool up to date by itself: every
// request frame it sends is in flight (Requested), every answer it takes or flushes
// away frees the identifier of the request it names (Answered), and every
// request it flushes back frees its own. Callers only choose:
// TMCommand::Begin takes the next identifier not in flight, and the relay
// takes one that is free or waits (Take).
#ifndef LINK_PACKETIDS_H
#define LINK_PACKETIDS_H

#include <stdint.h>

#include <mutex>

class PacketIdPool {
public:
    enum : uint32_t {
        First = 0x20,
        Count = 0x60,
        // A request unanswered this long may give its identifier up when
        // none is free: the longest the program ever waits for an answer.
        HoldMs = 180000,
    };

    PacketIdPool();

    // The identifier for a request about to be built: the first after the
    // last one given that is not in flight; when all are, the one in
    // flight longest (its late answer may then cross). Marks nothing: the
    // send does.
    uint8_t Next();
    // A free identifier for a request of code, in flight from now; when
    // none is free, the one in flight longest if that is at least HoldMs.
    // -1: none yet.
    int Take(uint8_t code, uint32_t now);
    // A request of code went under id: in flight from now.
    void Sent(uint8_t id, uint8_t code, uint32_t now);
    // A request frame of len bytes went: the identifier and code it names
    // (FrameNames) are in flight from now. False when it names none.
    bool Requested(const uint8_t *frame, uint32_t len, uint32_t now);
    // The answer to id's request of code came, or the request was taken
    // back unseen: id is free. False when no such request was in flight.
    bool Done(uint8_t id, uint8_t code);
    // A reply frame of len bytes was taken off the queue or flushed away:
    // the request it names (ReplyNames) is answered and its identifier
    // free. False when it names none, or none such was in flight.
    bool Answered(const uint8_t *reply, uint32_t len);
    // id's request will not be answered (its send failed): id is free.
    void Release(uint8_t id);
    bool InFlight(uint8_t id);
    // Whether id's request of code is in flight.
    bool InFlight(uint8_t id, uint8_t code);
    // How many are in flight.
    uint32_t Busy();
    // Forgets every request (tests).
    void Clear();

private:
    PacketIdPool(const PacketIdPool &) = delete;
    PacketIdPool &operator=(const PacketIdPool &) = delete;

    struct Entry {
        uint8_t inFlight;
        uint8_t code;
        uint32_t since;
    };
    int Oldest() const;

    std::mutex lock_;
    Entry entries_[Count];
    uint32_t last_; // index of the last identifier given
};

// The process's pool.
PacketIdPool &PacketIds();

// The packet identifier and command code a request frame names in its
// field 0 (the text between STX and the first FS), whatever its check sum,
// where every request has them: the current transfer password, the
// identifier, the code as an upper-case hex pair, then FS. False when the
// frame does not name them there (no STX, a field 0 of another length, a
// code that is no upper-case hex pair, an identifier outside 0x20-0x7F):
// such a frame, whoever sent it, holds no identifier, nor takes one from
// another request in flight.
bool FrameNames(const uint8_t *frame, uint32_t len, uint8_t *id, uint8_t *code);

// The request a reply answers: the packet identifier and command code its
// header names. Every reply opens with that header, STX, the identifier,
// the code as an upper-case hex pair and FS, in its first five bytes;
// whatever follows (fields, ETX, check sum) may be cut short or damaged,
// and the reply still answers the request it names (one whose identifier
// is outside the pool names a request no one here sent). Anything without
// that header names no request and answers none: false. So does a single
// byte (a short command's status, which answers the oldest short command),
// an FS elsewhere, a request's header with its password. The service queue
// frees the identifier a reply names as it takes it
// (PacketIdPool::Answered), and the external host relay stops awaiting the
// frame it names, by this rule alone: a reply that names none frees
// nothing, and the relay gives it to the client there as it came.
bool ReplyNames(const uint8_t *reply, uint32_t len, uint8_t *id, uint8_t *code);

#endif
