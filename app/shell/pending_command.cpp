#include "pending_command.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "drive_outcome.h"
#include "safe_file.h"
#include "terminal_helpers.h"

namespace {

const char kFile[] = "./data/pending_command";
const char kBadFile[] = "./data/pending_command.bad";
const size_t kMaxFile = 16384; // a registration's fields are the longest key
const int kMaxSetAside = 99;   // damaged records kept for inspection

const char kHex[] = "0123456789ABCDEF";
const char kSumWord[] = "sum ";
const size_t kSumLine = sizeof kSumWord - 1 + 8 + 1; // "sum XXXXXXXX\n"

// CRC-32 (polynomial 0xEDB88320 reflected, start and final inversion all
// ones): any one changed byte, any burst of up to 32 bits, changes it.
uint32_t crc32(const char *data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string hex(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unhex(const std::string &text, std::string &out)
{
    if (text.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

// A hex number of at most digits digits, whole.
bool hexNumber(const std::string &text, size_t digits, uint32_t &out)
{
    if (text.empty() || text.size() > digits)
        return false;
    out = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        out = out << 4 | static_cast<uint32_t>(d);
    }
    return true;
}

// A decimal money text as the drive writes it: digits with at most one
// point, at most size - 1 characters; "-" stands for an empty one.
bool money(const std::string &text, char *out, size_t size)
{
    if (text == "-") {
        out[0] = 0;
        return true;
    }
    if (text.empty() || text.size() >= size)
        return false;
    bool point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point && i > 0) {
            point = true;
            continue;
        }
        if ((c < '0' || c > '9') && !(c == '-' && i == 0 && text.size() > 1))
            return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::string moneyText(const char *text) { return *text ? text : "-"; }

// One line on stderr and in the controller service's log.
__attribute__((format(printf, 1, 2))) void logLine(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "pending command: %s\n", text);
    log_format("pending command: %s", text);
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        const size_t stop = end == std::string::npos ? line.size() : end;
        if (stop == at)
            return {}; // two spaces, or one at an end: not a line we write
        out.push_back(line.substr(at, stop - at));
        at = stop + 1;
        if (end != std::string::npos && at == line.size())
            return {};
    }
    return out;
}

bool parseBefore(const std::vector<std::string> &w, DriveCounters &c)
{
    if (w.size() != 8)
        return false;
    uint32_t v[7];
    const size_t digits[7] = {1, 2, 4, 2, 1, 8, 4};
    for (size_t i = 0; i < 7; ++i)
        if (!hexNumber(w[i + 1], digits[i], v[i]))
            return false;
    if (v[0] > 1 || v[4] > 1)
        return false;
    c.read = v[0] != 0;
    c.fatal = static_cast<uint8_t>(v[1]);
    c.current = static_cast<uint16_t>(v[2]);
    c.document = static_cast<uint8_t>(v[3]);
    c.shiftOpen = v[4] != 0;
    c.lastDocument = v[5];
    c.shiftNumber = static_cast<uint16_t>(v[6]);
    return true;
}

} // namespace

std::string pending_format(const PendingCommand &p)
{
    const DriveCounters &b = p.before;
    char line[128];
    std::string text;
    snprintf(line, sizeof line, "code %02X\n", static_cast<unsigned>(p.code & 0xFF));
    text += line;
    text += "key " + (p.key.empty() ? std::string("-") : hex(p.key)) + "\n";
    text += "amount " + moneyText(p.amount.c_str()) + "\n";
    snprintf(line, sizeof line, "before %d %02X %04X %02X %d %08X %04X\n", b.read ? 1 : 0,
             static_cast<unsigned>(b.fatal), static_cast<unsigned>(b.current), static_cast<unsigned>(b.document),
             b.shiftOpen ? 1 : 0, static_cast<unsigned>(b.lastDocument), static_cast<unsigned>(b.shiftNumber));
    text += line;
    text += "deposits " + moneyText(b.deposits) + "\n";
    text += "withdrawals " + moneyText(b.withdrawals) + "\n";
    text += "drawer " + moneyText(b.drawer) + "\n";
    snprintf(line, sizeof line, "%s%08X\n", kSumWord, static_cast<unsigned>(crc32(text.data(), text.size())));
    text += line;
    return text;
}

bool pending_parse(const char *text, size_t size, PendingCommand &out)
{
    out = PendingCommand();
    // The last line sums the lines before it: a record changed on the disk
    // after it was written (a digit of the code or of an amount) does not
    // read whole, however well formed. A record without it is not known to
    // be the one written either.
    if (size < kSumLine)
        return false;
    const char *sumLine = text + size - kSumLine;
    uint32_t sum = 0;
    if ((sumLine != text && sumLine[-1] != '\n') || memcmp(sumLine, kSumWord, sizeof kSumWord - 1) != 0 ||
        sumLine[kSumLine - 1] != '\n' ||
        !hexNumber(std::string(sumLine + sizeof kSumWord - 1, 8), 8, sum) ||
        sum != crc32(text, static_cast<size_t>(sumLine - text)))
        return false;
    size = static_cast<size_t>(sumLine - text);
    PendingCommand p;
    unsigned seen = 0;
    size_t at = 0;
    while (at < size) {
        const char *nl = static_cast<const char *>(memchr(text + at, '\n', size - at));
        if (!nl)
            return false; // cut short
        const std::string line(text + at, static_cast<size_t>(nl - (text + at)));
        at = static_cast<size_t>(nl - text) + 1;
        const std::vector<std::string> w = words(line);
        if (w.size() < 2)
            return false;
        unsigned bit;
        bool ok;
        uint32_t v = 0;
        if (w[0] == "code") {
            bit = 1;
            // Only a command the drive's counters judge is ever written.
            ok = w.size() == 2 && hexNumber(w[1], 2, v) && outcome_judged(static_cast<int>(v));
            p.code = static_cast<int>(v);
        } else if (w[0] == "key") {
            bit = 2;
            ok = w.size() == 2 && (w[1] == "-" ? (p.key.clear(), true) : unhex(w[1], p.key) && !p.key.empty());
        } else if (w[0] == "amount") {
            bit = 4;
            char amount[24];
            ok = w.size() == 2 && money(w[1], amount, sizeof amount);
            if (ok)
                p.amount = amount;
        } else if (w[0] == "before") {
            bit = 8;
            ok = parseBefore(w, p.before);
        } else if (w[0] == "deposits") {
            bit = 16;
            ok = w.size() == 2 && money(w[1], p.before.deposits, sizeof p.before.deposits);
        } else if (w[0] == "withdrawals") {
            bit = 32;
            ok = w.size() == 2 && money(w[1], p.before.withdrawals, sizeof p.before.withdrawals);
        } else if (w[0] == "drawer") {
            bit = 64;
            ok = w.size() == 2 && money(w[1], p.before.drawer, sizeof p.before.drawer);
        } else {
            return false;
        }
        if (!ok || (seen & bit))
            return false;
        seen |= bit;
    }
    if (seen != 127)
        return false;
    out = p;
    return true;
}

bool pending_store(const PendingCommand &p, int *error)
{
    const std::string text = pending_format(p);
    SafeFile file(kFile, SAFE_MODE_FILE);
    const bool kept = file.Write(text.data(), text.size()) && file.Commit();
    if (!kept) {
        file.LogFailure("pending command");
        if (error)
            *error = file.Error();
        return false;
    }
    if (file.FolderSynced())
        return true;
    // In place, but not surely on the disk: a record that a power cut may
    // take is no record to send the command on.
    const int reason = errno;
    logLine("%s not saved: its folder cannot be flushed (%s)", kFile, strerror(reason));
    pending_remove();
    if (error)
        *error = reason;
    return false;
}

PendingFile pending_load(PendingCommand &out)
{
    out = PendingCommand();
    const int fd = open(kFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return PENDING_NONE;
        // Something is there: a record that cannot be read is not known to
        // be nothing.
        logLine("%s cannot be read (%s)", kFile, strerror(errno));
        return PENDING_DAMAGED;
    }
    std::string text;
    char buffer[4096];
    bool failed = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + static_cast<size_t>(n) > kMaxFile) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    PendingCommand p;
    if (failed || !pending_parse(text.data(), text.size(), p)) {
        logLine("%s is not a whole record", kFile);
        return PENDING_DAMAGED;
    }
    out = p;
    return PENDING_WHOLE;
}

namespace {

// A failure logged, its reason kept for the caller: false.
bool failWith(int *error, int reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool pending_remove(int *error)
{
    if (unlink(kFile) != 0 && errno != ENOENT) {
        const int reason = errno;
        logLine("%s cannot be removed (%s)", kFile, strerror(reason));
        return failWith(error, reason);
    }
    // Flushed, so that a power cut does not bring a settled record back to
    // be judged again against newer counters.
    if (!safe_sync_folder(kFile)) {
        const int reason = errno;
        logLine("%s removed, but its folder cannot be flushed (%s)", kFile, strerror(reason));
        return failWith(error, reason);
    }
    return true;
}

bool pending_set_aside(int *error)
{
    // Nothing is judged from a part of a record; it is kept aside for
    // whoever looks into it, beside any set aside before: the first free
    // of "<file>.bad", "<file>.bad.2", ...
    // Only the program writes its data folder, so a name seen free stays
    // free for the rename (renameat2's no-replace flag needs a C library
    // and a kernel the terminal may not have).
    char bad[sizeof kBadFile + 8];
    struct stat st;
    for (int n = 1; n <= kMaxSetAside; ++n) {
        if (n == 1)
            snprintf(bad, sizeof bad, "%s", kBadFile);
        else
            snprintf(bad, sizeof bad, "%s.%d", kBadFile, n);
        if (lstat(bad, &st) != 0)
            break;
    }
    if (rename(kFile, bad) != 0) {
        const int reason = errno;
        logLine("%s cannot be set aside as %s (%s)", kFile, bad, strerror(reason));
        return failWith(error, reason);
    }
    if (!safe_sync_folder(kFile)) {
        const int reason = errno;
        logLine("%s set aside as %s, but the folder cannot be flushed (%s)", kFile, bad, strerror(reason));
        return failWith(error, reason);
    }
    logLine("%s set aside as %s", kFile, bad);
    return true;
}
