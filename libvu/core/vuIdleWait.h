// The UI thread's pause between passes: it sleeps up to a given time, but
// ends at once when another thread wakes it (a command was announced) or
// when one of the input devices has something to read (a key record, a
// touch sample). The pass that follows reads the devices; the wait itself
// reads nothing from them.
//
// The wake is an eventfd: Wake may be called from any thread, before or
// during the wait; Clear forgets the wakes so far. A device whose writer is
// gone (a FIFO on a PC, which then reports a hang-up for ever) is left out
// for the rest of that wait instead of ending it again and again.
//
// Beside the devices, an application may name descriptors of its own whose
// input its pass reads (a link it relays, say): Watch replaces them, and
// they end the waits that start from then on like the devices' input does.
// A watched link that has hung up, failed or ended (a tty whose other side
// closed reports input, error and hang-up at once, for ever) ends no wait:
// it is left out of each wait that finds it so, as long as it is named, so
// the UI thread rests as it does with nothing watched; its pass still
// reads it at the pace of the passes and finds the failure there.
// WatchHangUp names descriptors whose input the pass does not read now (a
// link whose client's request waits, a socket whose peer sent its last
// byte): only their hang-up or failure ends a wait, so the pass sees it at
// once; the application stops naming one once it has seen it so.
// Limit shortens the waits while the application expects something it
// cannot wait on.
#ifndef VU_IDLE_WAIT_H
#define VU_IDLE_WAIT_H

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "vuExport.h"

class VU_API vuIdleWait {
public:
    enum Result {
        TimedOut = 0, // the whole time passed
        Woken = 1,    // Wake was called (since the last Clear)
        Input = 2,    // a device has something to read
        Limited = 3,  // the Limit ran out before the time asked
        HungUp = 4    // a descriptor named to WatchHangUp hung up or failed
    };

    vuIdleWait();
    ~vuIdleWait();

    // Creates the wake descriptor (again after Close); false when it could
    // not be made, and the waits then end only on input or time.
    bool Open();
    void Close();
    bool IsOpen() const { return wakeFd.load() >= 0; }

    // Any thread: ends the wait running now, or the next one.
    void Wake();
    // Forgets every wake so far.
    void Clear();

    // Any thread: the descriptors (count of them, at most MaxWatched; the
    // rest and negative ones are skipped) whose input also ends the waits
    // that start from now on, in place of those named before; none (count
    // 0) ends the watch. Whoever closes a watched descriptor takes it out
    // first, so that its number, given anew, is not waited on.
    void Watch(const int *fds, int count);
    enum { MaxWatched = 4 };
    // Any thread: the descriptors whose hang-up or failure (not their
    // input) ends the waits that start from now on, in place of those
    // named so before; count 0 names none. Closed as those of Watch.
    void WatchHangUp(const int *fds, int count);
    // Any thread: takes one descriptor out of both watches (the others
    // stay), before its closing.
    void Unwatch(int fd);
    // Any thread: the waits that start from now on last at most ms (0: as
    // long as each is asked to), for a pass that must soon look again at
    // something no descriptor tells of (an answer on a message queue).
    void Limit(uint32_t ms);

    // Waits up to ms on the wake, on the devices' descriptors (count of
    // them; negative ones are skipped) and on the watched ones. A wake that
    // is already there ends it at once, and so does input that is already
    // there.
    Result Wait(uint32_t ms, const int *devices, int count);

private:
    vuIdleWait(const vuIdleWait &) = delete;
    vuIdleWait &operator=(const vuIdleWait &) = delete;

    std::atomic<int> wakeFd;
    std::atomic<uint32_t> limitMs;
    std::mutex watchLock;
    int watched[MaxWatched];
    int watchedCount;
    int hangUps[MaxWatched];
    int hangUpCount;
};

#endif
