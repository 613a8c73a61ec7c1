/*
 * Parses a line-based script into Steps, then plays them over one link: a TCP connection, or a
 * pseudo-terminal master whose slave path is symlinked at ptyLink. ParseScript checks every line
 * before anything runs and turns arguments into num[] and bytes, so Run only has to dispatch. Run
 * opens the link lazily, on a connect step or the first send. It writes through Send, which
 * applies the chunk size and pause set by split steps, and reads through Receive, which buffers in
 * pending_ and hands out one frame or one stray byte at a time. The password and the request id
 * carry over from step to step, every exchange goes to an optional JSON-lines journal, and the
 * first failure ends Run.
 */
#include "HostSim.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "HexDigit.h"
#include "KktFrame.h"

namespace hostsim {

namespace {

// Process-wide so that the static Stop can reach whichever Host is running; atomic so that a
// signal handler or another thread may set it while Run, Open or Receive poll it.
std::atomic<bool> g_stop{false};

// Deadlines use the monotonic clock, so a change of the wall clock neither stretches nor cuts a
// time-out.
long nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Only a whole word inside [lo, hi] passes: with base 16, "1F" gives 31, while "1G", "" or an
// out-of-range value setting errno fails and leaves *out unchanged.
bool parseNum(const std::string &w, long lo, long hi, int base, long *out)
{
    if (w.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    long v = strtol(w.c_str(), &end, base);
    if (errno || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// TEXT with \xNN, \\ and \s (space) escapes.
bool unescape(const std::string &in, std::string &out, std::string *why)
{
    // Example: "a\sb\x41" gives "a b" followed by byte 0x41; "\x4" or "\q" fails with why set, and
    // out then holds only what was decoded so far.
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 >= in.size()) {
            *why = "a lone \\ at the end";
            return false;
        }
        char c = in[++i];
        if (c == '\\')
            out += '\\';
        else if (c == 's')
            out += ' ';
        else if (c == 'x' && i + 2 < in.size() && HexDigitValue(in[i + 1]) >= 0 && HexDigitValue(in[i + 2]) >= 0) {
            out += char(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2]));
            i += 2;
        } else {
            *why = std::string("bad escape \\") + c;
            return false;
        }
    }
    return true;
}

// Two uppercase digits per byte with no separators, e.g. bytes 0x01 0xAB give "01AB"; used for the
// journal and for failure messages.
std::string hexText(const std::string &b)
{
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

std::string jsonText(const std::string &s)
{
    std::string o;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char b[8];
            snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o += char(c);
        }
    }
    return o;
}

// Code and error of a reply frame; false when it is none (bad checksum too).
bool readReply(const std::string &f, int *code, int *error)
{
    // Nine bytes is the smallest shape: STX, one byte, two code digits at 2..3, ETX, then four
    // checksum characters.
    if (f.size() < 9 || f[0] != char(kktsim::K_STX) || f[f.size() - 5] != char(kktsim::K_ETX))
        return false;
    // The sum covers STX through ETX, and the last four characters carry it in hex, low byte
    // first: a sum of 0x1234 must appear as "3412".
    uint16_t sum = kktsim::Sum16(reinterpret_cast<const uint8_t *>(f.data()), f.size() - 4);
    char want[5];
    snprintf(want, sizeof want, "%02X%02X", sum & 0xFF, sum >> 8);
    if (f.compare(f.size() - 4, 4, want) != 0)
        return false;
    *code = HexDigitValue(f[2]) * 16 + HexDigitValue(f[3]);
    *error = -1;
    // Field 3: error and detail, after the third FS.
    size_t pos = 0;
    // Searching from pos + 1 with pos starting at 0 skips the STX; error stays -1 when there are
    // fewer than three FS bytes or no two hex digits after the third.
    for (int k = 0; k < 3 && pos != std::string::npos; ++k)
        pos = f.find(char(kktsim::K_FS), pos + 1);
    if (pos != std::string::npos && pos + 2 < f.size() && HexDigitValue(f[pos + 1]) >= 0 &&
        HexDigitValue(f[pos + 2]) >= 0)
        *error = HexDigitValue(f[pos + 1]) * 16 + HexDigitValue(f[pos + 2]);
    return true;
}

} // namespace

// Splits each line on whitespace; blank lines and lines whose first word starts with '#' are
// skipped but still counted, so "line N" points at the script text. On the first bad line it
// returns false, and out keeps the steps parsed before it.
bool ParseScript(const std::string &text, std::vector<Step> &out, std::string *error)
{
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    out.clear();
    while (std::getline(in, raw)) {
        ++line;
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.empty() || w[0][0] == '#')
            continue;
        // num[] starts at 0; commands whose arguments are optional preset -1 where Run reads -1 as
        // "use the default".
        Step s{};
        s.line = line;
        s.args.assign(w.begin() + 1, w.end());
        std::string why;
        const std::string &c = w[0];
        const size_t n = s.args.size();
        // num(i, ...) fails when argument i is missing, so every optional argument is guarded by a
        // check on n.
        auto num = [&](size_t i, long lo, long hi, int base, long *o) {
            return i < n && parseNum(s.args[i], lo, hi, base, o);
        };
        bool ok = true;
        // args[0] keeps the code text, and the remaining args are replaced by their unescaped
        // form, which Run sends as the request fields.
        if (c == "frame") {
            s.kind = Step::Frame;
            ok = num(0, 0, 255, 16, &s.num[0]);
            for (size_t i = 1; ok && i < n; ++i) {
                std::string f;
                ok = unescape(s.args[i], f, &why);
                s.args[i] = f;
            }
            // why is empty here only when the code itself failed, because unescape fills why
            // whenever it fails.
            if (!ok && why.empty())
                why = "frame needs a hex code 00..FF";
        } else if (c == "short") {
            s.kind = Step::Short;
            ok = n == 1 && num(0, 0, 255, 16, &s.num[0]);
            // why is set whether or not the line is good; it is read only when ok is false.
            why = "short needs one hex byte";
        } else if (c == "nak") {
            s.kind = Step::Nak;
            ok = n == 0;
            why = "nak takes nothing";
        } else if (c == "raw") {
            s.kind = Step::Raw;
            // The unescaped text goes into bytes, while args[0] keeps the escaped form.
            ok = n == 1 && unescape(s.args[0], s.bytes, &why);
            if (n != 1)
                why = "raw needs one text (\\s for a space)";
        } else if (c == "hex") {
            // Several words are joined: "hex 0102 FF" gives three bytes; a word of odd length or
            // with a non-hex digit fails the line.
            s.kind = Step::Hex;
            ok = n >= 1;
            for (const std::string &h : s.args) {
                if (h.size() % 2) {
                    ok = false;
                    break;
                }
                for (size_t i = 0; ok && i < h.size(); i += 2) {
                    if (HexDigitValue(h[i]) < 0 || HexDigitValue(h[i + 1]) < 0)
                        ok = false;
                    else
                        s.bytes += char(HexDigitValue(h[i]) * 16 + HexDigitValue(h[i + 1]));
                }
            }
            why = "hex needs pairs of hex digits";
        } else if (c == "raster") {
            s.kind = Step::Raster;
            // WIDTH and HEIGHT are decimal and the fill byte is hex.
            ok = (n == 2 || n == 3) && num(0, 1, 255, 10, &s.num[0]) && num(1, 1, 255, 10, &s.num[1]) &&
                 (n == 2 || num(2, 0, 255, 16, &s.num[2]));
            why = "raster needs WIDTH and HEIGHT (1..255) and an optional hex fill byte";
            if (ok) {
                // Without a fill byte: a diagonal stripe pattern.
                size_t total = size_t(s.num[0]) * size_t(s.num[1]) * 8;
                for (size_t i = 0; i < total; ++i)
                    s.bytes += n == 3 ? char(s.num[2]) : char(0x80 >> (i % 8));
            }
        } else if (c == "split") {
            s.kind = Step::Split;
            // Chunk 0 means one write per send; the pause stays 0 unless given, since num[1]
            // starts at 0.
            ok = (n == 1 || n == 2) && num(0, 0, 4096, 10, &s.num[0]) && (n == 1 || num(1, 0, 10000, 10, &s.num[1]));
            why = "split needs a chunk size 0..4096 (0: whole) and an optional pause 0..10000 ms";
        } else if (c == "password") {
            s.kind = Step::Password;
            // The length is counted in bytes of the word as written, with no escapes applied.
            ok = n == 1 && s.args[0].size() == 4;
            why = "password needs four characters";
        } else if (c == "expect") {
            s.kind = Step::Expect;
            // An error of -1 accepts any error; "-1" parses in base 16 because strtol takes the
            // sign.
            s.num[1] = -1;
            s.num[2] = -1;
            ok = n >= 1 && n <= 3 && num(0, 0, 255, 16, &s.num[0]) && (n < 2 || num(1, -1, 255, 16, &s.num[1])) &&
                 (n < 3 || num(2, 0, 600000, 10, &s.num[2]));
            why = "expect needs a hex code, an optional hex error (-1 any) and time-out in ms";
        } else if (c == "expect-damaged") {
            s.kind = Step::ExpectDamaged;
            s.num[2] = -1;
            // The time-out is the second argument but is stored in num[2], because Run takes every
            // expect step's wait from num[2].
            ok = (n == 1 || n == 2) && num(0, 0, 255, 16, &s.num[0]) && (n == 1 || num(1, 0, 600000, 10, &s.num[2]));
            why = "expect-damaged needs a hex code and an optional time-out in ms";
        } else if (c == "expect-short") {
            s.kind = Step::ExpectShort;
            s.num[2] = -1;
            ok = (n == 1 || n == 2) && num(0, 0, 255, 16, &s.num[0]) && (n == 1 || num(1, 0, 600000, 10, &s.num[2]));
            why = "expect-short needs a hex byte and an optional time-out in ms";
        } else if (c == "expect-none") {
            s.kind = Step::ExpectNone;
            // The time goes in num[0], which ExpectNone reads directly instead of the shared wait.
            ok = n == 1 && num(0, 0, 600000, 10, &s.num[0]);
            why = "expect-none needs a time in ms";
        } else if (c == "wait") {
            s.kind = Step::Wait;
            ok = n == 1 && num(0, 0, 600000, 10, &s.num[0]);
            why = "wait needs a time in ms";
        } else if (c == "connect" || c == "await-open") {
            s.kind = c == "connect" ? Step::Connect : Step::AwaitOpen;
            // -1 makes Run use opt_.timeoutMs for the open.
            s.num[0] = -1;
            ok = n == 0 || (n == 1 && num(0, 0, 600000, 10, &s.num[0]));
            why = c + " takes an optional time-out in ms";
        } else if (c == "close") {
            s.kind = Step::Close;
            ok = n == 0;
            why = "close takes nothing";
        } else if (c == "half-close") {
            s.kind = Step::HalfClose;
            ok = n == 0;
            why = "half-close takes nothing";
        } else {
            ok = false;
            why = "unknown command \"" + c + "\"";
        }
        if (!ok) {
            if (error)
                *error = "line " + std::to_string(line) + ": " + why;
            return false;
        }
        out.push_back(s);
    }
    return true;
}

// The journal is opened in append mode; if it fails to open, journal_ stays null and journalling
// is silently off.
Host::Host(const Options &o) : opt_(o)
{
    if (!o.journal.empty())
        journal_ = fopen(o.journal.c_str(), "a");
}

Host::~Host()
{
    // CloseLink runs before fclose because it writes a "closed" event to the journal.
    CloseLink();
    // slave_ is set only once a pty was made, so a TCP run never removes anything at ptyLink.
    if (!slave_.empty())
        unlink(opt_.ptyLink.c_str());
    if (journal_)
        fclose(journal_);
}

void Host::Stop() { g_stop.store(true); }

// One JSON object per line: realtime seconds with milliseconds, dir unescaped, escaped what, then
// len and hex when there are bytes. extra is pasted in verbatim, so it must be empty or begin with
// a comma. Every line is flushed so the journal can be read while the script runs.
void Host::Journal(const std::string &dir, const std::string &what, const std::string &bytes,
                   const std::string &extra)
{
    if (!journal_)
        return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    fprintf(journal_, "{\"time\":%ld.%03ld,\"dir\":\"%s\",\"what\":\"%s\"", long(ts.tv_sec), ts.tv_nsec / 1000000,
            dir.c_str(), jsonText(what).c_str());
    if (!bytes.empty())
        fprintf(journal_, ",\"len\":%zu,\"hex\":\"%s\"", bytes.size(), hexText(bytes).c_str());
    fprintf(journal_, "%s}\n", extra.c_str());
    fflush(journal_);
}

// Returns at once when a link exists. A ptyLink takes precedence over tcp, and the pty path makes
// one attempt without using waitMs. The TCP path resolves IPv4 only and retries every 50 ms until
// waitMs passes or Stop is called; waitMs 0 gives a single try.
bool Host::Open(int waitMs)
{
    if (fd_ >= 0)
        return true;
    if (!opt_.ptyLink.empty()) {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
            CloseLink();
            return false;
        }
        slave_ = ptsname(fd_);
        // A master whose slave was never open reports no hang-up: open and
        // close it once, so that await-open sees the terminal's own open.
        int once = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (once >= 0)
            close(once);
        termios t;
        if (tcgetattr(fd_, &t) == 0) {
            cfmakeraw(&t);
            // Raw mode keeps the pty from translating or echoing frame bytes.
            tcsetattr(fd_, TCSANOW, &t);
        }
        // Whatever already sits at the link path is removed first, or symlink would fail with
        // EEXIST.
        unlink(opt_.ptyLink.c_str());
        if (symlink(slave_.c_str(), opt_.ptyLink.c_str()) != 0) {
            Journal("event", "cannot link " + opt_.ptyLink + ": " + strerror(errno), "");
            CloseLink();
            return false;
        }
        Journal("event", "pty " + slave_ + " linked at " + opt_.ptyLink, "");
        return true;
    }
    size_t colon = opt_.tcp.rfind(':');
    std::string host = opt_.tcp.substr(0, colon), port = opt_.tcp.substr(colon + 1);
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res)
        return false;
    long until = nowMs() + waitMs;
    for (;;) {
        // A new socket for each attempt, since a socket whose connect failed is not retried.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, res->ai_addr, res->ai_addrlen) == 0) {
            fd_ = fd;
            break;
        }
        if (fd >= 0)
            close(fd);
        if (nowMs() >= until || g_stop.load())
            break;
        usleep(50000);
    }
    freeaddrinfo(res);
    if (fd_ >= 0)
        Journal("event", "connected to " + opt_.tcp, "");
    return fd_ >= 0;
}

// pending_ is cleared even without a link, so bytes left from an old connection never answer a
// later expect.
void Host::CloseLink()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
        Journal("event", "closed", "");
    }
    pending_.clear();
}

// Each chunk is written in full, retrying short writes and EINTR, and is journalled on its own.
// The pause falls only between chunks: 10 bytes with split 4 are written as 4, 4 and 2 with two
// pauses. An empty string writes and journals nothing and returns true.
bool Host::Send(const std::string &bytes, const char *what)
{
    if (fd_ < 0)
        return false;
    size_t chunk = split_ ? split_ : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        std::string part = bytes.substr(at, chunk);
        size_t done = 0;
        while (done < part.size()) {
            ssize_t n = write(fd_, part.data() + done, part.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        Journal("out", what, part);
        if (split_ && splitPauseMs_ && at + chunk < bytes.size())
            usleep(useconds_t(splitPauseMs_) * 1000);
    }
    return true;
}

// Buffered bytes are served before the link is read. A first byte other than STX is returned alone
// as a short reply. A frame is complete once an ETX is followed by four checksum characters, so
// etx + 5 bytes are taken. Polling in slices of at most 100 ms lets the deadline and Stop be seen.
bool Host::Receive(std::string &reply, int ms)
{
    long until = nowMs() + ms;
    for (;;) {
        // A whole frame, or a single byte that is no frame's start.
        if (!pending_.empty()) {
            if (pending_[0] != char(kktsim::K_STX)) {
                reply = pending_.substr(0, 1);
                pending_.erase(0, 1);
                return true;
            }
            size_t etx = pending_.find(char(kktsim::K_ETX));
            if (etx != std::string::npos && etx + 5 <= pending_.size()) {
                reply = pending_.substr(0, etx + 5);
                pending_.erase(0, etx + 5);
                return true;
            }
        }
        long left = until - nowMs();
        if (left <= 0 || fd_ < 0 || g_stop.load())
            return false;
        pollfd p = {fd_, POLLIN, 0};
        int r = poll(&p, 1, int(left < 100 ? left : 100));
        if (r == 1 && (p.revents & POLLIN)) {
            char b[4096];
            ssize_t n = read(fd_, b, sizeof b);
            if (n > 0)
                pending_.append(b, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EIO))
                return false;
        } else if (r == 1 && (p.revents & (POLLHUP | POLLERR)) && opt_.ptyLink.empty()) {
            return false;
        } else if (r == 1) {
            usleep(20000); // a pty's master without its slave open hangs up
        }
    }
}

// Always false, so callers can write ok = Fail(...) and Run stops after the step.
bool Host::Fail(const Step &s, const std::string &why)
{
    std::string text = "line " + std::to_string(s.line) + ": " + why;
    fprintf(stderr, "hostsim: %s\n", text.c_str());
    Journal("event", "failed " + text, "");
    return false;
}

int Host::Run(const std::vector<Step> &steps)
{
    bool ok = true;
    for (const Step &s : steps) {
        // Stop is checked between steps and ends the run with failure.
        if (g_stop.load())
            return 1;
        // -1 in num[2] means the default time-out; only the expect steps use wait.
        const int wait = s.num[2] >= 0 ? int(s.num[2]) : opt_.timeoutMs;
        switch (s.kind) {
        case Step::Connect:
        case Step::AwaitOpen: {
            int ms = s.num[0] >= 0 ? int(s.num[0]) : opt_.timeoutMs;
            if (!Open(ms))
                ok = Fail(s, "no link to " + (opt_.tcp.empty() ? opt_.ptyLink : opt_.tcp));
            else if (s.kind == Step::AwaitOpen && !opt_.ptyLink.empty()) {
                // The terminal has the slave open once the master stops
                // reporting a hang-up.
                long until = nowMs() + ms;
                // POLLHUP is checked with a zero time-out every 20 ms until it clears or the
                // time-out passes.
                for (;;) {
                    pollfd p = {fd_, POLLOUT, 0};
                    poll(&p, 1, 0);
                    if (!(p.revents & POLLHUP))
                        break;
                    if (nowMs() >= until || g_stop.load()) {
                        ok = Fail(s, "the terminal did not open the port");
                        break;
                    }
                    usleep(20000);
                }
                if (ok)
                    Journal("event", "port opened by the terminal", "");
            }
            break;
        }
        case Step::Close:
            CloseLink();
            break;
        case Step::HalfClose:
            // TCP only: the terminal reads the end of the input, the
            // answers still come.
            if (opt_.tcp.empty() || fd_ < 0 || shutdown(fd_, SHUT_WR) != 0)
                ok = Fail(s, "no TCP link to shut the sending side of");
            else
                Journal("event", "sending side shut", "");
            break;
        case Step::Password:
            password_ = s.args[0];
            break;
        case Step::Split:
            split_ = size_t(s.num[0]);
            splitPauseMs_ = int(s.num[1]);
            break;
        case Step::Wait:
            usleep(useconds_t(s.num[0]) * 1000);
            break;
        case Step::Frame: {
            kktsim::Request r;
            r.password = password_;
            r.id = id_;
            // The id used is the one before this increment: the first frame carries 0x20, and
            // after 0x7F it wraps back to 0x20.
            id_ = uint8_t(id_ >= 0x7F ? 0x20 : id_ + 1);
            r.code = uint8_t(s.num[0]);
            // args[0] is the code text, already in num[0], so the fields start from args[1].
            r.fields.assign(s.args.begin() + 1, s.args.end());
            char what[16];
            snprintf(what, sizeof what, "frame %02X", r.code);
            // Open returns at once when already linked, so only the first send waits up to the
            // default time-out.
            if (!(Open(opt_.timeoutMs) && Send(kktsim::BuildRequest(r), what)))
                ok = Fail(s, "sending failed");
            break;
        }
        case Step::Short:
            // A short command is K_DLE followed by the one byte.
            if (!(Open(opt_.timeoutMs) && Send(std::string(1, char(kktsim::K_DLE)) + char(s.num[0]), "short")))
                ok = Fail(s, "sending failed");
            break;
        case Step::Nak:
            if (!(Open(opt_.timeoutMs) && Send(std::string(1, '\x15'), "nak")))
                ok = Fail(s, "sending failed");
            break;
        case Step::Raw:
        case Step::Hex:
        case Step::Raster:
            if (!(Open(opt_.timeoutMs) && Send(s.bytes, s.kind == Step::Raster ? "raster" : "raw")))
                ok = Fail(s, "sending failed");
            break;
        case Step::Expect: {
            std::string reply;
            int code = -1, error = -1;
            if (!Receive(reply, wait)) {
                ok = Fail(s, "no reply within " + std::to_string(wait) + " ms");
                break;
            }
            // The reply is journalled before it is checked, so a rejected reply still appears in
            // the journal.
            bool frame = readReply(reply, &code, &error);
            char extra[64];
            // A negative code is shown as 00; an error of -1 means no error field was found.
            snprintf(extra, sizeof extra, ",\"code\":\"%02X\",\"error\":%d", code < 0 ? 0 : code, error);
            Journal("in", frame ? "reply" : "not a frame", reply, frame ? extra : "");
            if (!frame)
                ok = Fail(s, "not a reply frame: " + hexText(reply));
            else if (code != s.num[0])
                ok = Fail(s, "reply code " + std::to_string(code) + " instead of " + std::to_string(s.num[0]));
            else if (s.num[1] >= 0 && error != s.num[1])
                ok = Fail(s, "reply error " + std::to_string(error) + " instead of " + std::to_string(s.num[1]));
            break;
        }
        case Step::ExpectDamaged: {
            // A frame of that code whose check sum is wrong, as the
            // controller damaged it.
            std::string reply;
            int code = -1, error = -1;
            if (!Receive(reply, wait)) {
                ok = Fail(s, "no reply within " + std::to_string(wait) + " ms");
                break;
            }
            // good means the checksum held; framed checks only the shape. The step passes only
            // when the reply is framed, its checksum is wrong and its code matches.
            const bool good = readReply(reply, &code, &error);
            const bool framed = reply.size() >= 9 && reply[0] == char(kktsim::K_STX) &&
                                reply[reply.size() - 5] == char(kktsim::K_ETX);
            code = framed ? HexDigitValue(reply[2]) * 16 + HexDigitValue(reply[3]) : -1;
            char extra[32];
            snprintf(extra, sizeof extra, ",\"code\":\"%02X\"", code < 0 ? 0 : code);
            Journal("in", good ? "reply" : framed ? "damaged reply" : "not a frame", reply, framed ? extra : "");
            if (!framed || good)
                ok = Fail(s, std::string(good ? "a good reply" : "not a frame") + " instead of a damaged one: " +
                                 hexText(reply));
            else if (code != s.num[0])
                ok = Fail(s, "reply code " + std::to_string(code) + " instead of " + std::to_string(s.num[0]));
            break;
        }
        case Step::ExpectShort: {
            std::string reply;
            if (!Receive(reply, wait)) {
                ok = Fail(s, "no reply within " + std::to_string(wait) + " ms");
                break;
            }
            Journal("in", "short reply", reply);
            // The reply must be exactly one byte equal to the expected one; a whole frame fails
            // here.
            if (reply.size() != 1 || uint8_t(reply[0]) != s.num[0])
                ok = Fail(s, "short reply " + hexText(reply) + " instead of " + hexText(std::string(1, char(s.num[0]))));
            break;
        }
        case Step::ExpectNone: {
            std::string reply;
            // The step passes when Receive returns false; a missing or closed link does the same
            // as silence.
            if (Receive(reply, int(s.num[0]))) {
                Journal("in", "unexpected", reply);
                ok = Fail(s, "unexpected bytes " + hexText(reply));
            }
            break;
        }
        }
        // The first failed step ends the run with 1, and later steps are not played.
        if (!ok)
            return 1;
    }
    return 0;
}

} // namespace hostsim
