// The registrar frame: buffer, header, field encoders, trailer, reply check
// and field readers, and the free hex and checksum helpers.
#include "TMCommand.h"

#include "CodePage.h"
#include "PacketIds.h"
#include "osal.h"

#include <atomic>
#include <limits.h>
#include <new>
#include <stdio.h>
#include <string.h>

namespace {

// Used whenever SetTransferPassword is given null; as a static array it stays valid for the whole
// run, so its address can be stored.
const char kDefaultPassword[] = "KVMZ";

// Only the pointer is held, so a text given to SetTransferPassword must stay alive while requests
// are begun. The atomic makes each read see a whole pointer; the relaxed order gives no ordering
// with the bytes it points at.
std::atomic<const char *> g_password{kDefaultPassword};

// The next packet identifier: one that no request still at the controller
// carries, whoever sent it (PacketIds.h).
uint8_t NextPacketId()
{
    return PacketIds().Next();
}

uint32_t PasswordLength()
{
    // HeaderLength uses this to tell a request header, P+3 characters long, from a reply header of
    // 3.
    return static_cast<uint32_t>(strlen(CurrentTransferPassword()));
}

int HexValue(char c)
{
    // Characters that are not hex digits give 0, not an error; HexToBytes and every hex reader
    // built on it rely on this.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// STX first, more than 5 bytes, ETX 5 bytes before the end and the
// upper-case checksum of everything before the checksum in the last 4.
bool FrameIsValid(const uint8_t *p, uint32_t n)
{
    // ETX and the four checksum digits take 5 bytes, so n must be above 5; with n = 6, ETX sits at
    // offset 1 straight after STX.
    if (!p || n <= 5 || p[0] != FRAME_STX || p[n - 5] != FRAME_ETX)
        return false;
    // The sum covers STX through ETX, the same span End sums. The digits are compared in the order
    // End writes them, low byte's pair first: a sum of 0x01A3 must end the frame with "A301".
    // Lower-case digits fail.
    const uint16_t sum = FrameSum16(p, n - 4);
    const uint8_t lo = static_cast<uint8_t>(sum & 0xFF);
    const uint8_t hi = static_cast<uint8_t>(sum >> 8);
    return p[n - 4] == static_cast<uint8_t>(HexDigit(lo, 0)) && p[n - 3] == static_cast<uint8_t>(HexDigit(lo, 1)) &&
           p[n - 2] == static_cast<uint8_t>(HexDigit(hi, 0)) && p[n - 1] == static_cast<uint8_t>(HexDigit(hi, 1));
}

void TwoDigits(char *out, int v)
{
    // Folds any int into 0..99, negatives included: -1 becomes 99 and a tm_year of 124 becomes 24.
    v = ((v % 100) + 100) % 100;
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

bool AllDigits(const char *text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Bytes that would end a field or the frame early.
bool IsFrameControl(char c)
{
    return c == static_cast<char>(FRAME_STX) || c == static_cast<char>(FRAME_ETX) || c == static_cast<char>(FRAME_FS);
}

// Field k of the held frame when it is exactly len characters long, else null.
const char *FieldOfLength(TMCommand &c, uint32_t k, uint32_t len)
{
    // Null is returned both for a missing field and for a length mismatch, so callers cannot tell
    // the two apart.
    uint32_t n = 0;
    const char *f = c.FieldAt(k, &n);
    return f && n == len ? f : nullptr;
}

} // namespace

// Nothing is held at first: FrameData is null, FrameSize 0, and every reader returns its failure
// value until Begin, SetFrame or Accept.
TMCommand::TMCommand() : buf_(nullptr), len_(0), cap_(0), id_(0), fields_(0) {}

TMCommand::~TMCommand()
{
    delete[] buf_;
}

int TMCommand::Reserve(uint32_t n)
{
    // Because len_ never exceeds cap_ and n is at most 4095, growing by one block always suffices:
    // cap_ + 4096 >= len_ + 4096 > len_ + n. If the allocation fails, the old buffer and length
    // stay.
    if (n > FRAME_BLOCK - 1)
        return -1;
    if (cap_ >= len_ + n)
        return 0;
    uint8_t *grown = new (std::nothrow) uint8_t[cap_ + FRAME_BLOCK];
    if (!grown)
        return -1;
    if (buf_ && len_)
        memcpy(grown, buf_, len_);
    delete[] buf_;
    buf_ = grown;
    cap_ += FRAME_BLOCK;
    return 0;
}

const char *TMCommand::FieldAt(uint32_t k, uint32_t *len)
{
    // The bound is fields_, not a scan, so a frame from SetFrame shows no fields until
    // CountFields. Field k ends at the (k+1)-th FS from offset 1. Example: STX "ABC" FS "12" FS
    // gives field 1 at offset 5 with length 2.
    if (!buf_ || k >= fields_)
        return nullptr;
    uint32_t index = 0;
    uint32_t start = 1;
    for (uint32_t pos = 1; pos < len_; ++pos) {
        if (buf_[pos] != FRAME_FS)
            continue;
        if (index == k) {
            if (len)
                *len = pos - start;
            return reinterpret_cast<const char *>(buf_ + start);
        }
        ++index;
        start = pos + 1;
    }
    return nullptr;
}

int TMCommand::SetFrame(const void *data, int n)
{
    if (n < 0 || static_cast<uint32_t>(n) > FRAME_BLOCK || (!data && n > 0))
        return -1;
    // The bytes are copied before the held frame goes: they may lie in it.
    uint8_t *copy = new (std::nothrow) uint8_t[FRAME_BLOCK];
    if (copy && n)
        memcpy(copy, data, static_cast<size_t>(n));
    delete[] buf_;
    buf_ = copy;
    // A failed allocation leaves nothing held; the old frame is already gone.
    len_ = cap_ = fields_ = 0;
    if (!copy)
        return -1;
    len_ = static_cast<uint32_t>(n);
    // The capacity is the full block even when n is smaller, so later appends can use the rest.
    cap_ = FRAME_BLOCK;
    return n;
}

uint32_t TMCommand::CountFields()
{
    uint32_t count = 0;
    // The scan stops at len_-6, the byte before ETX at len_-5, so the trailer is never counted; a
    // 20-byte frame is scanned at offsets 1..14.
    if (buf_ && len_ > 5)
        for (uint32_t pos = 1; pos <= len_ - 6; ++pos)
            if (buf_[pos] == FRAME_FS)
                ++count;
    fields_ = count;
    return count;
}

int TMCommand::Begin(uint8_t code)
{
    // The old frame is dropped first, so any failure below leaves nothing held.
    delete[] buf_;
    buf_ = nullptr;
    len_ = cap_ = fields_ = 0;
    const char *password = CurrentTransferPassword();
    const uint32_t p = static_cast<uint32_t>(strlen(password));
    // P+5 covers STX, the password, the identifier, two code digits and FS; a password of 4092
    // bytes or more fails.
    if (p + 5 > FRAME_BLOCK)
        return -1;
    buf_ = new (std::nothrow) uint8_t[FRAME_BLOCK];
    if (!buf_)
        return -1;
    cap_ = FRAME_BLOCK;
    // The identifier is drawn only after the checks. It stays in id_ until the next Begin, and
    // Accept does not change it. With a 4-character password and code 0x29, the frame is 9 bytes
    // long and field 0 is 7 characters, which is P+3.
    id_ = NextPacketId();
    buf_[0] = FRAME_STX;
    memcpy(buf_ + 1, password, p);
    buf_[p + 1] = id_;
    buf_[p + 2] = static_cast<uint8_t>(HexDigit(code, 0));
    buf_[p + 3] = static_cast<uint8_t>(HexDigit(code, 1));
    buf_[p + 4] = FRAME_FS;
    len_ = p + 5;
    // The header's FS already closes field 0, so the count starts at 1.
    fields_ = 1;
    return static_cast<int>(len_);
}

// Appends n bytes of text and FS after reserving `reserve` bytes for the text
// and then 1 for FS; returns the new length or -1.
int TMCommand::AppendField(const void *text, uint32_t n, uint32_t reserve)
{
    // Text and FS are reserved separately so that each request stays within Reserve's 4095 limit
    // and a 4095-byte text still gets its FS. After Accept, cap_ equals the frame length, so any
    // append must grow the buffer first.
    if (!buf_ || Reserve(reserve) < 0 || Reserve(1) < 0)
        return -1;
    if (n)
        memcpy(buf_ + len_, text, n);
    len_ += n;
    buf_[len_++] = FRAME_FS;
    ++fields_;
    return static_cast<int>(len_);
}

int TMCommand::AddDateNow()
{
    OsTime now;
    if (OsGetTime(&now) != 0)
        return -1;
    char text[6];
    // Only the last two decimal digits of each part are sent: day 5, month 3 and a Year of 2024
    // give "050324".
    TwoDigits(text, now.Day);
    TwoDigits(text + 2, now.Month);
    TwoDigits(text + 4, now.Year);
    return AppendField(text, 6, 6);
}

int TMCommand::AddDate(const struct tm *t)
{
    if (!t)
        return -1;
    char text[6];
    TwoDigits(text, t->tm_mday);
    // tm_mon counts from 0 and tm_year from 1900, so tm_mon 2 is sent as "03" and tm_year 124 as
    // "24".
    TwoDigits(text + 2, t->tm_mon + 1);
    TwoDigits(text + 4, t->tm_year);
    return AppendField(text, 6, 6);
}

int TMCommand::AddTimeNow()
{
    OsTime now;
    if (OsGetTime(&now) != 0)
        return -1;
    char text[4];
    TwoDigits(text, now.Hour);
    TwoDigits(text + 2, now.Minute);
    return AppendField(text, 4, 4);
}

int TMCommand::AddTimeText(const char *hhmm)
{
    // Only the length and the digits are checked, not whether the value is a real time.
    if (!hhmm || strlen(hhmm) != 4 || !AllDigits(hhmm, 4))
        return -1;
    return AppendField(hhmm, 4, 4);
}

int TMCommand::AddDateText(const char *ddmmyy)
{
    if (!ddmmyy || strlen(ddmmyy) != 6 || !AllDigits(ddmmyy, 6))
        return -1;
    return AppendField(ddmmyy, 6, 6);
}

int TMCommand::AddTime(const struct tm *t)
{
    if (!t)
        return -1;
    char text[4];
    TwoDigits(text, t->tm_hour);
    TwoDigits(text + 2, t->tm_min);
    return AppendField(text, 4, 4);
}

int TMCommand::AddByte(uint8_t v)
{
    // High nibble first: 0x3A gives "3A".
    const char text[2] = {HexDigit(v, 0), HexDigit(v, 1)};
    return AppendField(text, 2, 2);
}

int TMCommand::AddWord(uint16_t v)
{
    // Bytes go low first, each written high nibble first: 0x1234 gives "3412".
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    char text[4];
    BytesToHex(bytes, 2, text);
    return AppendField(text, 4, 4);
}

int TMCommand::AddDword(uint32_t v)
{
    // Lowest byte first: 0x12345678 gives "78563412".
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    char text[8];
    BytesToHex(bytes, 4, text);
    return AppendField(text, 8, 8);
}

int TMCommand::AddRawString(const char *text)
{
    // Null text appends an empty field, FS alone. Bytes go in as they are, control bytes included.
    const size_t n = text ? strlen(text) : 0;
    if (n > FRAME_BLOCK - 1)
        return -1;
    return AppendField(text, static_cast<uint32_t>(n), static_cast<uint32_t>(n));
}

int TMCommand::AddString(const char *text, int keep)
{
    const size_t n = text ? strlen(text) : 0;
    if (n > FRAME_BLOCK - 1)
        return -1;
    // start marks where the text lands. buf_ may move inside AppendField, so the field pointer is
    // formed only after it returns.
    const uint32_t start = len_;
    const int r = AppendField(text, static_cast<uint32_t>(n), static_cast<uint32_t>(n));
    if (r < 0)
        return r;
    char *field = reinterpret_cast<char *>(buf_ + start);
    // Every byte below 0x20 becomes a space, and STX, ETX and FS are all below 0x20. The changes
    // are made to the copy in the frame, so the caller's text is untouched.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<uint8_t>(field[i]) < 0x20)
            field[i] = ' ';
    if (!keep)
        Cp1251ToCp866(field, static_cast<int>(n));
    return r;
}

int TMCommand::AddStringPair(const char *a, const char *b)
{
    if (!buf_)
        return -1;
    const size_t na = a ? strlen(a) : 0;
    // b is ignored when a is null. When b is empty, no '|' is written and the field is a alone.
    const size_t nb = (a && b) ? strlen(b) : 0;
    // The second limit counts the '|' along with b, so a b of 4095 bytes fails.
    if (na > FRAME_BLOCK - 1 || (nb && nb + 1 > FRAME_BLOCK - 1))
        return -1;
    if (Reserve(static_cast<uint32_t>(na)) < 0)
        return -1;
    // Taken after Reserve, which may move buf_.
    char *field = reinterpret_cast<char *>(buf_ + len_);
    if (na)
        memcpy(field, a, na);
    len_ += static_cast<uint32_t>(na);
    // Only the frame's own control bytes are replaced: any of them inside
    // the pair would cut the field short and shift every later field.
    for (size_t i = 0; i < na; ++i)
        if (IsFrameControl(field[i]))
            field[i] = ' ';
    // Only a is converted to CP866; b keeps its bytes and only has its frame control bytes
    // replaced.
    Cp1251ToCp866(field, static_cast<int>(na));
    if (nb) {
        if (Reserve(static_cast<uint32_t>(nb + 1)) < 0)
            return -1;
        buf_[len_++] = '|';
        char *second = reinterpret_cast<char *>(buf_ + len_);
        memcpy(second, b, nb);
        len_ += static_cast<uint32_t>(nb);
        for (size_t i = 0; i < nb; ++i)
            if (IsFrameControl(second[i]))
                second[i] = ' ';
    }
    // Closes the pair with FS alone; no text and nothing more to reserve.
    return AppendField(nullptr, 0, 0);
}

int TMCommand::AddHex(const void *data, int n)
{
    if (n < 0)
        return -1;
    // Null data or n of 0 appends an empty field rather than failing.
    if (!data || n == 0)
        return AppendField(nullptr, 0, 0);
    // The cap of 2047 keeps 2n within Reserve's 4095 limit: 2047 bytes give 4094 characters.
    if (static_cast<uint32_t>(n) > (FRAME_BLOCK - 1) / 2)
        return -1;
    const uint32_t chars = 2 * static_cast<uint32_t>(n);
    if (!buf_ || Reserve(chars) < 0)
        return -1;
    BytesToHex(data, static_cast<uint32_t>(n), reinterpret_cast<char *>(buf_ + len_));
    len_ += chars;
    return AppendField(nullptr, 0, 0);
}

int TMCommand::End()
{
    // Five bytes: ETX and the four checksum digits.
    if (!buf_ || Reserve(5) < 0)
        return -1;
    buf_[len_++] = FRAME_ETX;
    const uint16_t sum = FrameSum16(buf_, len_);
    const uint8_t lo = static_cast<uint8_t>(sum & 0xFF);
    const uint8_t hi = static_cast<uint8_t>(sum >> 8);
    buf_[len_++] = static_cast<uint8_t>(HexDigit(lo, 0));
    buf_[len_++] = static_cast<uint8_t>(HexDigit(lo, 1));
    buf_[len_++] = static_cast<uint8_t>(HexDigit(hi, 0));
    buf_[len_++] = static_cast<uint8_t>(HexDigit(hi, 1));
    // The count is taken again from the FS bytes in the finished frame, between offset 1 and ETX.
    CountFields();
    return static_cast<int>(len_);
}

// ---- reply ------------------------------------------------------------------

int TMCommand::Accept(const void *data, uint32_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // An n above INT_MAX is refused because the length is returned as an int. Until the copy
    // below, a failed check leaves the held frame and id_ as they were.
    if (n > static_cast<uint32_t>(INT_MAX) || !FrameIsValid(p, n))
        return -1;
    // The frame is copied before the held one goes: it may be the held one.
    uint8_t *copy = new (std::nothrow) uint8_t[n];
    if (copy)
        memcpy(copy, p, n);
    delete[] buf_;
    buf_ = copy;
    len_ = cap_ = fields_ = 0;
    // Only a failed allocation after the checks leaves nothing held.
    if (!copy)
        return -1;
    len_ = cap_ = n;
    CountFields();
    return static_cast<int>(n);
}

int TMCommand::ErrorCode()
{
    // Field 3 holds the code and then the detail as two hex pairs: "0A12" gives 0x0A here and 0x12
    // from ErrorDetail.
    const char *f = FieldOfLength(*this, 3, 4);
    return f ? HexByte(f) : -1;
}

int TMCommand::ErrorDetail()
{
    const char *f = FieldOfLength(*this, 3, 4);
    return f ? HexByte(f + 2) : -1;
}

// Offset of the packet identifier in the held frame (1 in a reply, P+1 in
// a request), or -1 when field 0 is neither 3 nor P+3 characters long.
int TMCommand::HeaderLength(uint32_t *idOffset) const
{
    if (!buf_ || fields_ < 1)
        return -1;
    uint32_t n = 0;
    const char *f = const_cast<TMCommand *>(this)->FieldAt(0, &n);
    if (!f || n == 0)
        return -1;
    const uint32_t p = PasswordLength();
    // A 3-character field 0 (identifier plus two code digits) is read as a reply and P+3 as a
    // request. Any other length fails.
    if (n == 3)
        *idOffset = 1;
    else if (n == p + 3)
        *idOffset = p + 1;
    else
        return -1;
    return static_cast<int>(n);
}

int TMCommand::CommandCode()
{
    uint32_t at = 0;
    if (HeaderLength(&at) < 0)
        return -1;
    // The two code digits follow the identifier byte.
    return HexByte(reinterpret_cast<const char *>(buf_ + at + 1));
}

int TMCommand::PacketId()
{
    uint32_t at = 0;
    if (HeaderLength(&at) < 0)
        return -1;
    // The identifier is a raw byte, not hex.
    return buf_[at];
}

bool TMCommand::IsReplyTo()
{
    // id_ comes from the last Begin and survives Accept. After a reply is adopted, this compares
    // the reply's identifier with the request's.
    return buf_ && PacketId() == static_cast<int>(id_);
}

int TMCommand::Answers(const void *frame, uint32_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(frame);
    uint8_t id = 0, code = 0;
    // The raw frame's header is compared with the held frame's code and the last Begin's
    // identifier. Only after that match is the whole frame checked, so a reply that names the
    // request but is damaged gives -1 rather than 0.
    if (!ReplyNames(p, n, &id, &code) || CommandCode() != code || id != id_)
        return 0;
    return n <= static_cast<uint32_t>(INT_MAX) && FrameIsValid(p, n) ? 1 : -1;
}

uint32_t TMCommand::FieldLength(uint32_t k)
{
    uint32_t n = 0;
    // A missing field and an empty one both give 0.
    return FieldAt(k, &n) ? n : 0;
}

int TMCommand::FieldText(uint32_t k, char *out, uint32_t size)
{
    uint32_t n = 0;
    const char *f = FieldAt(k, &n);
    if (!f || !out)
        return -1;
    // With size 0 nothing is copied, but the length is still returned, so a caller can size a
    // buffer first. A 10-character field with size 4 copies 3 characters and returns 10.
    if (size > 0) {
        const uint32_t copy = n < size ? n : size - 1;
        memcpy(out, f, copy);
        out[copy] = '\0';
    }
    return static_cast<int>(n);
}

int TMCommand::FieldText1251(uint32_t k, char *out, uint32_t size)
{
    const int n = FieldText(k, out, size);
    if (n > 0 && size > 0) {
        // Converts only what FieldText copied, with the same cut to size-1.
        const uint32_t copied = static_cast<uint32_t>(n) < size ? static_cast<uint32_t>(n) : size - 1;
        Cp866ToCp1251(out, static_cast<int>(copied));
    }
    return n;
}

int TMCommand::FieldBytes(uint32_t k, uint8_t *out, uint32_t size)
{
    uint32_t n = 0;
    const char *f = FieldAt(k, &n);
    if (!f || !out)
        return -1;
    // Odd lengths round up: 5 characters give 3 bytes, the last with only its high nibble. If out
    // is too small it is left untouched, but the needed count is still returned.
    const uint32_t count = (n + 1) / 2;
    if (n > 0 && size >= count)
        HexToBytes(f, n, out);
    return static_cast<int>(count);
}

uint32_t TMCommand::FieldDword(uint32_t k)
{
    const char *f = FieldOfLength(*this, k, 8);
    return f ? HexDwordLE(f) : 0;
}

uint16_t TMCommand::FieldWord(uint32_t k)
{
    uint32_t n = 0;
    const char *f = FieldAt(k, &n);
    if (!f)
        return 0;
    // "3412" gives 0x1234. A 2-digit field is read as a byte, so "7F" gives 0x007F.
    if (n == 4)
        return HexWordLE(f);
    if (n == 2)
        return HexByte(f);
    return 0;
}

uint8_t TMCommand::FieldByte(uint32_t k)
{
    const char *f = FieldOfLength(*this, k, 2);
    return f ? HexByte(f) : 0;
}

uint16_t TMCommand::FieldWordBE(uint32_t k)
{
    const char *f = FieldOfLength(*this, k, 4);
    // The high pair comes first, unlike FieldWord: "1234" gives 0x1234.
    return f ? static_cast<uint16_t>(HexByte(f) << 8 | HexByte(f + 2)) : 0;
}

int TMCommand::FatalStatus()
{
    const char *f = FieldOfLength(*this, 1, 2);
    return f ? HexByte(f) : -1;
}

int TMCommand::CurrentStatus()
{
    const char *f = FieldOfLength(*this, 2, 4);
    // The low pair comes first: "0100" gives 1.
    return f ? HexWordLE(f) : -1;
}

// ---- free functions -----------------------------------------------------------

uint16_t FrameSum16(const void *data, uint32_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t sum = 0;
    // Unsigned wrap-around at 2^32 keeps the low 16 bits correct, so the cast gives the sum modulo
    // 65536 whatever n is. Null data sums to 0.
    if (p)
        for (uint32_t i = 0; i < n; ++i)
            sum += p[i];
    return static_cast<uint16_t>(sum);
}

void BytesToHex(const void *data, uint32_t n, char *out)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    if (!p || !out)
        return;
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * i] = HexDigit(p[i], 0);
        out[2 * i + 1] = HexDigit(p[i], 1);
    }
}

void HexToBytes(const char *text, uint32_t nchars, uint8_t *out)
{
    if (!text || !out)
        return;
    for (uint32_t i = 0; i < nchars; i += 2) {
        const int hi = HexValue(text[i]);
        // With an odd nchars, the final low nibble is 0 and no character past the end is read:
        // "ABC" gives 0xAB, 0xC0.
        const int lo = i + 1 < nchars ? HexValue(text[i + 1]) : 0;
        out[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
}

uint8_t HexByte(const char *text)
{
    uint8_t b = 0;
    HexToBytes(text, 2, &b);
    return b;
}

char HexDigit(uint8_t value, int which)
{
    static const char digits[] = "0123456789ABCDEF";
    // Any which other than 0 selects the low nibble.
    return digits[which == 0 ? value >> 4 : value & 0x0F];
}

uint16_t HexWordLE(const char *text)
{
    uint8_t b[2] = {0, 0};
    HexToBytes(text, 4, b);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t HexDwordLE(const char *text)
{
    uint8_t b[4] = {0, 0, 0, 0};
    HexToBytes(text, 8, b);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

int DecimalText(int32_t value, char *out)
{
    if (!out)
        return 0;
    char text[16];
    // Any int32_t prints in at most 11 characters, -2147483648 being the longest. So the 16-byte
    // buffer holds it, and copying n+1 bytes, terminator included, needs 12 bytes at out.
    const int n = snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    memcpy(out, text, static_cast<size_t>(n) + 1);
    return n;
}

int FrameErrorByte(const void *frame, uint32_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(frame);
    if (!FrameIsValid(p, n))
        return -1;
    // Field 3 runs from after the third FS to the fourth, before ETX.
    uint32_t seen = 0;
    uint32_t start = 0;
    // pos + 5 < n stops before ETX at n-5, so only FS bytes in the body count. The frame is read
    // in place, without adopting it into a TMCommand.
    for (uint32_t pos = 1; pos + 5 < n; ++pos) {
        if (p[pos] != FRAME_FS)
            continue;
        ++seen;
        if (seen == 3)
            start = pos + 1;
        else if (seen == 4)
            return pos - start == 4 ? HexByte(reinterpret_cast<const char *>(p + start)) : -1;
    }
    return -1;
}

const char *CurrentTransferPassword()
{
    return g_password.load(std::memory_order_relaxed);
}

void SetTransferPassword(const char *text)
{
    // Later Begin calls write the new password; frames already built keep the one they were begun
    // with.
    g_password.store(text ? text : kDefaultPassword, std::memory_order_relaxed);
}
