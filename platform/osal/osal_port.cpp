// The USB device port (port 11) over a pseudo-terminal whose slave a host
// program links at "/data/osal/port11".
#include "osal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

const int kUsbPort = 11;
const int kErrParam = -1003, kErrNoDevice = -1004, kErrBusy = -1005, kErrNotOpen = -1006, kErrNoPort = -1011,
          kErrNoLink = -1012;

// Guards g_portFd. Each public call holds it for its whole run, so a Recv waiting up to timeoutMs
// holds off a Send or Close from another thread for that long.
std::mutex g_portMutex;
// The one open descriptor, -1 while closed; a second open while it is set answers kErrBusy.
int g_portFd = -1;

struct Baud {
    long value;
    speed_t speed;
};
// The only rates accepted: "57600,8,n,1" finds B57600, while a rate missing here, such as 300,
// makes the attribute string malformed.
const Baud kBauds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},   {9600, B9600},
                       {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
                       {230400, B230400}};

// "BAUD,DATA,PARITY,STOP" into the terminal mode; false when malformed.
bool parseAttr(const char *attr, termios *tio)
{
    // A null string is malformed, like a badly formed one.
    if (!attr)
        return false;
    long baud = 0;
    int data = 0, stop = 0, used = 0;
    char parity = 0;
    // %n records how far the four fields reached; a following character, as in "9600,8,n,1x", is
    // then not the terminator and the string is rejected.
    if (std::sscanf(attr, "%ld,%d,%c,%d%n", &baud, &data, &parity, &stop, &used) != 4 || attr[used] != '\0')
        return false;
    speed_t speed = 0;
    bool known = false;
    // Every entry is checked and the rates are distinct, so at most one matches.
    for (const Baud &b : kBauds)
        if (b.value == baud) {
            speed = b.speed;
            known = true;
        }
    // Data bits 5 to 8 and stop bits 1 or 2; anything else is malformed.
    if (!known || data < 5 || data > 8 || (stop != 1 && stop != 2))
        return false;
    // Raw mode first (no echo, no line editing, no byte translation); the size, parity and stop
    // bits it sets are then cleared and rebuilt from the string.
    cfmakeraw(tio);
    cfsetispeed(tio, speed);
    cfsetospeed(tio, speed);
    tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    // CREAD turns the receiver on; CLOCAL makes the line ignore modem control lines.
    tio->c_cflag |= CREAD | CLOCAL;
    tio->c_cflag |= data == 5 ? CS5 : data == 6 ? CS6 : data == 7 ? CS7 : CS8;
    // The parity letter may be either case; any other letter rejects the string, and OsPortOpen
    // then discards the partly filled mode.
    switch (parity) {
    case 'n': case 'N': break;
    case 'e': case 'E': tio->c_cflag |= PARENB; break;
    case 'o': case 'O': tio->c_cflag |= PARENB | PARODD; break;
    default: return false;
    }
    if (stop == 2)
        tio->c_cflag |= CSTOPB;
    // A read returns at once with whatever is there; waiting is done by poll in OsPortSend and
    // OsPortRecv.
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
    return true;
}

// The mapped device path, or "" when it does not fit, which makes the open fail and OsPortOpen
// answer kErrNoDevice.
std::string devicePath()
{
    char path[4096];
    return OsMapPath("/data/osal/port11", path, sizeof path) ? path : "";
}

} // namespace

extern "C" int OsPortOpen(int channel, const char *attr)
{
    if (channel != kUsbPort) {
        OsLogEvent("port open %d: no such port", channel);
        return kErrNoPort;
    }
    termios tio;
    std::memset(&tio, 0, sizeof tio);
    if (!parseAttr(attr, &tio)) {
        OsLogEvent("port open %d \"%s\": bad attributes", channel, attr ? attr : "(null)");
        return kErrParam;
    }
    // The channel and the attributes are checked before the lock, so a malformed string on an open
    // port answers -1003 rather than -1005.
    std::lock_guard<std::mutex> lock(g_portMutex);
    if (g_portFd >= 0) {
        OsLogEvent("port open %d: busy", channel);
        return kErrBusy;
    }
    // O_NONBLOCK keeps every read and write from blocking while the mutex is held; O_NOCTTY keeps
    // the pty from becoming the process's controlling terminal.
    int fd = open(devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        OsLogEvent("port open %d: no device (%s)", channel, std::strerror(errno));
        return kErrNoDevice;
    }
    // Only a terminal takes the mode; a path that is not one opens without it.
    if (isatty(fd) && tcsetattr(fd, TCSANOW, &tio) != 0) {
        OsLogEvent("port open %d: mode not set (%s)", channel, std::strerror(errno));
        close(fd);
        return kErrNoDevice;
    }
    // Recorded only after every step succeeded, so a failed open leaves the port closed.
    g_portFd = fd;
    OsLogEvent("port open %d %s", channel, attr);
    return 0;
}

extern "C" int OsPortSend(int channel, const void *data, int len)
{
    std::lock_guard<std::mutex> lock(g_portMutex);
    if (channel != kUsbPort || g_portFd < 0)
        return kErrNotOpen;
    // A zero length with a null pointer is accepted and sends nothing.
    if (len < 0 || (!data && len > 0))
        return kErrParam;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    int left = len;
    // Partial writes advance the pointer until every byte is out.
    while (left > 0) {
        ssize_t n = write(g_portFd, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full pty buffer waits up to 1000 ms for room; that limit applies to each stall, not to
        // the whole send. A time-out, hang-up, error or zero-byte write falls through as a lost
        // link.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd = {g_portFd, POLLOUT, 0};
            if (poll(&pfd, 1, 1000) == 1 && !(pfd.revents & (POLLERR | POLLHUP)))
                continue;
        }
        // Reports how many bytes went out before the link was lost.
        OsLogEvent("port send %d: %d of %d bytes, link lost", channel, len - left, len);
        return kErrNoLink;
    }
    OsLogEvent("port send %d: %d bytes", channel, len);
    return 0;
}

extern "C" int OsPortRecv(int channel, void *buf, int max, int timeoutMs)
{
    std::lock_guard<std::mutex> lock(g_portMutex);
    if (channel != kUsbPort || g_portFd < 0)
        return kErrNotOpen;
    if (!buf || max <= 0 || timeoutMs < 0)
        return kErrParam;
    // The wait is measured with unsigned subtraction of ticks, which stays right across a wrap of
    // the 32-bit count.
    unsigned int start = OsGetTickCount();
    for (;;) {
        // Returns the first non-empty chunk, which may be fewer than max bytes.
        ssize_t n = read(g_portFd, buf, size_t(max));
        if (n > 0) {
            OsLogEvent("port recv %d: %d bytes", channel, int(n));
            return int(n);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return kErrNoLink;
        // Nothing to read: a hung-up line (the host closed its side of the
        // pty) reads as empty too, so ask the line itself.
        pollfd hup = {g_portFd, POLLIN, 0};
        if (poll(&hup, 1, 0) == 1 && (hup.revents & (POLLHUP | POLLERR)))
            return kErrNoLink;
        // With timeoutMs 250 and 240 ms waited, the next wait is 10 ms; a timeoutMs of 0 makes one
        // read attempt and then answers 0.
        unsigned int waited = OsGetTickCount() - start;
        if (waited >= unsigned(timeoutMs))
            return 0;
        unsigned int step = unsigned(timeoutMs) - waited;
        // Under the virtual clock a real poll would not move the time, so OsSleep advances it in
        // steps of at most 10 ms, and the sleep hook lets a test's peer write in between.
        if (OsTestClockIsVirtual()) {
            OsSleep(step < 10 ? step : 10);
        } else {
            pollfd pfd = {g_portFd, POLLIN, 0};
            // Wakes on input or after the remaining time; its result is ignored because the loop
            // reads and checks the time again.
            poll(&pfd, 1, int(step));
        }
    }
}

extern "C" int OsPortClose(int channel)
{
    std::lock_guard<std::mutex> lock(g_portMutex);
    if (channel != kUsbPort || g_portFd < 0)
        return kErrNotOpen;
    // Closing the descriptor and resetting it under the lock lets the port be opened again.
    close(g_portFd);
    g_portFd = -1;
    OsLogEvent("port close %d", channel);
    return 0;
}

extern "C" int OsPortDescriptor(int channel)
{
    std::lock_guard<std::mutex> lock(g_portMutex);
    // -1 for any other channel, and also for port 11 while it is closed, since g_portFd is then
    // -1.
    return channel == kUsbPort ? g_portFd : -1;
}
