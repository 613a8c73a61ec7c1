// The UI thread's pause that input and commands cut short.
#include "vuIdleWait.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace {

const int kMaxDevices = 4;

int64_t monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The valid descriptors of fds, MaxWatched at most, into a watch list.
int takeDescriptors(const int *fds, int count, int *into)
{
    int taken = 0;
    for (int i = 0; fds && i < count && taken < vuIdleWait::MaxWatched; ++i)
        if (fds[i] >= 0)
            into[taken++] = fds[i];
    return taken;
}

} // namespace

vuIdleWait::vuIdleWait()
    : wakeFd(-1), limitMs(0), watched{-1, -1, -1, -1}, watchedCount(0), hangUps{-1, -1, -1, -1}, hangUpCount(0)
{
}

vuIdleWait::~vuIdleWait() { Close(); }

bool vuIdleWait::Open()
{
    if (wakeFd.load() >= 0)
        return true;
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd.store(fd);
    return fd >= 0;
}

void vuIdleWait::Close()
{
    int fd = wakeFd.exchange(-1);
    if (fd >= 0)
        close(fd);
}

void vuIdleWait::Wake()
{
    int fd = wakeFd.load();
    if (fd < 0)
        return;
    uint64_t one = 1;
    // A full counter (never in practice) still reads as woken.
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void vuIdleWait::Clear()
{
    int fd = wakeFd.load();
    if (fd < 0)
        return;
    uint64_t count;
    while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void vuIdleWait::Watch(const int *fds, int count)
{
    std::lock_guard<std::mutex> lock(watchLock);
    watchedCount = takeDescriptors(fds, count, watched);
}

void vuIdleWait::WatchHangUp(const int *fds, int count)
{
    std::lock_guard<std::mutex> lock(watchLock);
    hangUpCount = takeDescriptors(fds, count, hangUps);
}

void vuIdleWait::Unwatch(int fd)
{
    std::lock_guard<std::mutex> lock(watchLock);
    int kept = 0;
    for (int i = 0; i < watchedCount; ++i)
        if (watched[i] != fd)
            watched[kept++] = watched[i];
    watchedCount = kept;
    kept = 0;
    for (int i = 0; i < hangUpCount; ++i)
        if (hangUps[i] != fd)
            hangUps[kept++] = hangUps[i];
    hangUpCount = kept;
}

void vuIdleWait::Limit(uint32_t ms) { limitMs.store(ms); }

vuIdleWait::Result vuIdleWait::Wait(uint32_t ms, const int *devices, int count)
{
    const uint32_t limit = limitMs.load();
    const Result outOfTime = limit && ms > limit ? Limited : TimedOut;
    if (outOfTime == Limited)
        ms = limit;
    pollfd set[1 + kMaxDevices + 2 * MaxWatched];
    int n = 0;
    int wake = wakeFd.load();
    if (wake >= 0)
        set[n++] = {wake, POLLIN, 0};
    const int first = n;
    for (int i = 0; devices && i < count && i < kMaxDevices; ++i)
        if (devices[i] >= 0)
            set[n++] = {devices[i], POLLIN, 0};
    const int firstWatched = n;
    int firstHangUp = n;
    {
        std::lock_guard<std::mutex> lock(watchLock);
        for (int i = 0; i < watchedCount; ++i)
            set[n++] = {watched[i], POLLIN, 0};
        firstHangUp = n;
        // No events asked: poll reports a hang-up or an error all the same.
        for (int i = 0; i < hangUpCount; ++i)
            set[n++] = {hangUps[i], 0, 0};
    }

    const int64_t end = monotonicMs() + ms;
    for (;;) {
        int64_t left = end - monotonicMs();
        if (left <= 0)
            return outOfTime;
        int r = poll(set, static_cast<nfds_t>(n), static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            // Cannot wait on the descriptors: sleep the time out instead.
            timespec rest{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
            while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
            }
            return outOfTime;
        }
        if (r == 0)
            return outOfTime;
        if (first && (set[0].revents & POLLIN))
            return Woken;
        if (first && (set[0].revents & (POLLERR | POLLNVAL)))
            set[0].fd = -1; // the wake is gone: time and input still end the wait
        for (int i = firstHangUp; i < n; ++i) {
            if (set[i].revents & (POLLHUP | POLLERR))
                return HungUp;
            if (set[i].revents & POLLNVAL)
                set[i].fd = -1;
        }
        for (int i = first; i < firstHangUp; ++i) {
            const short ended = set[i].revents & (POLLHUP | POLLERR | POLLNVAL);
            // A watched link that hung up or failed may report input too,
            // and would again at once: it ends nothing. A device's last
            // records before its writer left are still input.
            if (set[i].revents & POLLIN && !(ended && i >= firstWatched))
                return Input;
            // Nothing to read and it would say so again at once: a device
            // without a writer, a link that ended (or a bad descriptor)
            // waits no more this time.
            if (ended)
                set[i].fd = -1;
        }
    }
}
