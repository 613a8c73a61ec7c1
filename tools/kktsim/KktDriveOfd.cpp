// The fiscal drive's documents waiting for the OFD, their read-out and the
// OFD's answers.

#include "KktDriveOfd.h"

#include "KktDrive.h"
#include "KktDriveCommands.h"
#include "KktDriveWire.h"
#include "KktJson.h"
#include "KktText.h"

#include "JsonLines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace kktsim {

namespace {

using wire::HexB;
using wire::HexD;
using wire::HexW;
using wire::PutDword;
using wire::PutWord;
using wire::ReadHexLE;

const uint16_t kDocumentTag = 3; // a receipt's tag; the OFD takes the body as it is
// Bytes of the message header before the document: 'F','N' at 0-1, the document number lowest byte
// first at 4-7, zeros elsewhere.
const size_t kMessageHeader = 32;
// Largest body size; OfdReadStart reports the size as a word, and OfdDocumentBody clamps the
// requested size to this.
const size_t kMaxBody = 0xFFFF;

// One tag written as tag word, length word, then the value, lowest byte first; the length is cut
// to 16 bits, and the values written in this file are at most 1000 bytes.
void PutTag(std::string &o, uint16_t tag, const std::string &value)
{
    PutWord(o, tag);
    PutWord(o, static_cast<uint16_t>(value.size()));
    o += value;
}

} // namespace

// Builds the document's own tags (number 1040, drive number 1041, clock time 1012, and 1209 with
// the FFD byte when tag1209 is set), adds 1084 filler tags to reach size, then puts the header and
// the document's tag and length in front. The time is the current clock, so two bodies built for
// one number can differ.
std::string OfdDocumentBody(const DriveState &s, uint32_t number, size_t size)
{
    std::string tags;
    std::string number4;
    PutDword(number4, number);
    PutTag(tags, 1040, number4);
    // The drive number is cut or padded with spaces to exactly 16 bytes, which fixes the tag's
    // length.
    std::string fn = s.fnNumber.substr(0, 16);
    fn.resize(16, ' ');
    PutTag(tags, 1041, fn);
    std::string when;
    PutDword(when, static_cast<uint32_t>(std::time(nullptr)));
    PutTag(tags, 1012, when);
    if (s.ofd.tag1209)
        PutTag(tags, 1209, std::string(1, static_cast<char>(s.ffd)));
    if (size > kMaxBody)
        size = kMaxBody;
    // Filler tags of at most 1000 bytes make the size exact; a size 1 to 3
    // bytes above the document's own cannot be met (a tag takes 4).
    for (;;) {
        // total counts the header, the document's tag and length words and the tags so far, and a
        // filler needs 4 bytes of its own. Example: 36 bytes of tags give total 72; size 100 gives
        // chunk 24, a 28-byte tag, total reaches 100 and the next round stops.
        size_t total = kMessageHeader + 4 + tags.size();
        if (size < total + 4)
            break;
        size_t chunk = size - total - 4;
        if (chunk > 1000) {
            chunk = 1000;
            // After a 1000-byte filler, a rest of 1 to 3 bytes could not hold another tag, so this
            // filler is made 4 shorter. Example: size - total of 1006 would write 1000 and leave
            // 2; instead 996 is written, and a second filler of 2 bytes (6 with its header) ends
            // exactly.
            size_t left = size - total - 4 - chunk;
            if (left > 0 && left < 4)
                chunk -= 4;
        }
        PutTag(tags, 1084, std::string(chunk, 'F'));
    }
    // Bytes 2-3 and 8-31 stay zero; the number is set byte by byte at offset 4 because PutDword
    // only appends.
    std::string body(kMessageHeader, '\0');
    body[0] = 'F';
    body[1] = 'N';
    for (int i = 0; i < 4; ++i)
        body[4 + i] = static_cast<char>(number >> (8 * i));
    // The document's tag and tags length follow the header; with size clamped to kMaxBody, the
    // tags length fits the word.
    PutWord(body, kDocumentTag);
    PutWord(body, static_cast<uint16_t>(tags.size()));
    body += tags;
    return body;
}

// Queues the document numbered s.lastDocument as it stands, so the call belongs after that number
// has been advanced. The list is synced first, so the count it extends is the real one; at 0xFFFF
// queued documents nothing is added, as the count is kept in a word.
void OfdDocumentMade(DriveState &s)
{
    OfdSyncDocuments(s);
    if (s.ofd.documents.size() >= 0xFFFF)
        return;
    OfdDocument d;
    d.number = s.lastDocument;
    d.body = OfdDocumentBody(s, d.number, s.ofd.documentSize);
    s.ofd.documents.push_back(d);
    // The waiting count is set from the list, so the next sync finds them equal.
    s.ofdWaiting = static_cast<uint16_t>(s.ofd.documents.size());
}

// s.ofdWaiting wins over the list: extra documents are dropped from the front, missing ones are
// built, and the list is sorted by number.
void OfdSyncDocuments(DriveState &s)
{
    auto &docs = s.ofd.documents;
    // The front holds the lowest number when the list is sorted as this function leaves it.
    while (docs.size() > s.ofdWaiting)
        docs.erase(docs.begin());
    if (docs.size() == s.ofdWaiting)
        return;
    // The missing ones are the latest documents not in the list.
    std::vector<uint32_t> have;
    for (const OfdDocument &d : docs)
        have.push_back(d.number);
    // Counts down from lastDocument, adding each number not yet listed; once n reaches 0 it stays
    // there, and documents numbered 0 are added until the count is met. Example: lastDocument 10,
    // list {9}, waiting 3 adds 10 and 8, and the sort gives 8, 9, 10.
    for (uint32_t n = s.lastDocument; docs.size() < s.ofdWaiting; n = n > 0 ? n - 1 : 0) {
        if (n == 0 || std::find(have.begin(), have.end(), n) == have.end()) {
            OfdDocument d;
            d.number = n;
            d.body = OfdDocumentBody(s, n, s.ofd.documentSize);
            docs.push_back(d);
        }
    }
    // The sort puts the oldest document at the front, the one that status and read-out use; being
    // stable, it keeps equal numbers in their order.
    std::stable_sort(docs.begin(), docs.end(),
                     [](const OfdDocument &a, const OfdDocument &b) { return a.number < b.number; });
}

namespace {

// The server a 0x66/0x67 index names: none or 00 the OFD, 01 the marking
// system's server, 02 the key service; null for anything else.
OfdServer *ServerOf(OfdDriveState &o, const std::string &index)
{
    // A request without the index field passes an empty text and gets the OFD server.
    if (index.empty() || index == "00")
        return &o.server;
    if (index == "01")
        return &o.oism;
    if (index == "02")
        return &o.keys;
    return nullptr;
}

} // namespace

namespace {

// The documents waiting as the waiting count says, before any command.
OfdDriveState &Synced(DriveState &s)
{
    OfdSyncDocuments(s);
    return s.ofd;
}

} // namespace

// Status (bit 0 connected, bit 1 a message waits, bit 2 a read open), read
// in progress, messages waiting, the first one's number and time (as filed
// in the archive).
uint8_t OfdStatus(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    // Example: connected, two waiting and no read open give 03.
    uint8_t status =
        static_cast<uint8_t>((o.connected ? 0x01 : 0) | (o.documents.empty() ? 0 : 0x02) | (o.reading ? 0x04 : 0));
    c.data.push_back(HexB(status));
    c.data.push_back(HexB(o.reading ? 1 : 0));
    c.data.push_back(HexW(static_cast<uint16_t>(o.documents.size())));
    // With nothing waiting, the number is 0 and the time is the ten zero digits below.
    c.data.push_back(HexD(o.documents.empty() ? 0 : o.documents.front().number));
    std::string when = "0000000000";
    if (!o.documents.empty()) {
        const ArchivedDocument *d = c.s.archive.Find(o.documents.front().number);
        // The archive's time for the oldest document; the last document's time when the archive
        // has no such number.
        when = d ? d->when : c.s.lastDocumentTime;
    }
    c.data.push_back(when);
    return 0;
}

uint8_t OfdReadStart(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    if (o.documents.empty())
        return c.Refuse(kErrNothingWaits, "no document waits for the OFD");
    // Opening a read clears readDone, so an answer needs a fresh close of this read.
    o.reading = true;
    o.readDone = false;
    c.res.changed = true;
    // Bodies built in this file are clamped to kMaxBody bytes, so the size fits the word.
    c.data.push_back(HexW(static_cast<uint16_t>(o.documents.front().body.size())));
    return 0;
}

// A piece of the oldest document: offset and length (W, W).
uint8_t OfdRead(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    const std::string name = c.Name();
    uint32_t offset = 0, length = 0;
    // The field count is checked before Raw(1) and Raw(2) are read.
    if (c.fields.size() < 2)
        return c.Refuse(kErrFormat, name + " needs an offset and a length");
    // Each field must be exactly four hex digits, lowest byte first.
    if (!ReadHexLE(c.Raw(1), 2, offset) || !ReadHexLE(c.Raw(2), 2, length))
        return c.Refuse(kErrField, name + "'s offset or length cannot be read");
    if (!o.reading || o.documents.empty())
        return c.Refuse(kErrNothingWaits, name + " without a read open (0x5A)");
    const std::string &body = o.documents.front().body;
    // The sum is taken in size_t, so two words cannot wrap. Example: a 100-byte body refuses 20
    // bytes at 90, since 110 passes 100; a zero length is refused too.
    if (length == 0 || static_cast<size_t>(offset) + length > body.size())
        return c.Refuse(kErrField, name + " of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                                       " passes the " + std::to_string(body.size()) + "-byte document");
    c.data.push_back(HexOf(reinterpret_cast<const uint8_t *>(body.data()) + offset, length));
    return 0;
}

uint8_t OfdReadCancel(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    // Cancel succeeds with or without a read; the state counts as changed only when an open or a
    // closed read is dropped.
    if (o.reading || o.readDone)
        c.res.changed = true;
    o.reading = false;
    o.readDone = false;
    return 0;
}

uint8_t OfdReadClose(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    if (!o.reading)
        return c.Refuse(kErrNothingWaits, c.Name() + " without a read open (0x5A)");
    o.reading = false;
    // readDone marks the read as closed and awaiting OfdAnswer; the document stays at the front
    // until an acknowledgement removes it.
    o.readDone = true;
    c.res.changed = true;
    return 0;
}

// The OFD's answer to the document read (hex): srvsim's acknowledgement
// removes it; its refusal is answered with the OFD's code and message.
uint8_t OfdAnswer(DriveCall &c)
{
    DriveState &s = c.s;
    OfdDriveState &o = Synced(s);
    const std::string name = c.Name();
    // Answers are taken only after OfdReadClose, and only until an acknowledgement clears
    // readDone.
    if (!o.readDone || o.documents.empty())
        return c.Refuse(kErrDocState, name + " without a document read (0x5A-0x5D)");
    std::string answer;
    if (c.fields.empty() || !wire::Unhex(c.Raw(1), answer) || answer.empty())
        return c.Refuse(kErrField, name + "'s answer is no hexadecimal data");
    // Only the answer's first line is read, as space-separated words.
    std::string line = answer.substr(0, answer.find('\n'));
    std::istringstream in(line);
    std::string magic, kind;
    in >> magic >> kind;
    const OfdDocument &doc = o.documents.front();
    if (magic == "SRVSIM" && kind == "ACK") {
        std::string fn, number, more;
        in >> fn >> number;
        // The acknowledgement must name this drive's number and the front document's number in
        // decimal, with nothing after them.
        if (fn == s.fnNumber && number == std::to_string(doc.number) && !(in >> more)) {
            // Removing the front and lowering the waiting count together keeps the next sync from
            // rebuilding the document; clearing readDone makes a second answer to it refused.
            o.documents.erase(o.documents.begin());
            s.ofdWaiting = static_cast<uint16_t>(o.documents.size());
            o.readDone = false;
            c.res.changed = true;
            c.data.push_back(HexW(0));
            c.data.push_back("");
            return 0;
        }
        // A mismatched acknowledgement leaves the document queued.
        return c.Refuse(kErrField, "the acknowledgement names " + fn + " " + number + ", not the document read (" +
                                       s.fnNumber + " " + std::to_string(doc.number) + ")");
    }
    if (magic == "SRVSIM" && kind == "ERR") {
        std::string codeText;
        in >> codeText;
        char *end = nullptr;
        unsigned long code = std::strtoul(codeText.c_str(), &end, 10);
        // The code must be the whole word, in decimal, from 1 to 65535.
        if (!codeText.empty() && *end == '\0' && code > 0 && code <= 0xFFFF) {
            // The search starts at 11, the length of "SRVSIM ERR ", and the message is the text
            // after the one character that follows the code. Example: "SRVSIM ERR 14 bad sign"
            // finds 14 at 11, at is 13, and the message is "bad sign".
            size_t at = line.find(codeText, 11) + codeText.size();
            std::string message = at < line.size() ? line.substr(at + 1) : std::string();
            // A refusal keeps both the document and readDone, so the same document remains the one
            // read and answered.
            c.data.push_back(HexW(static_cast<uint16_t>(code)));
            c.data.push_back(Utf8ToCp866(message));
            c.res.note = "the OFD refused document " + std::to_string(doc.number) + " with code " + codeText;
            return 0;
        }
    }
    // Anything else is refused, showing up to 32 bytes of the first line in hex.
    return c.Refuse(kErrField, "the OFD's answer is not understood: " +
                                   HexOf(reinterpret_cast<const uint8_t *>(line.data()),
                                         line.size() > 32 ? 32 : line.size()));
}

uint8_t OfdConnection(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    // Only the texts 00 and 01 are taken; changed is set only when the connection flips.
    if (c.fields.empty() || (c.Raw(1) != "00" && c.Raw(1) != "01"))
        return c.Refuse(kErrField, c.Name() + " needs 00 or 01");
    bool up = c.Raw(1) == "01";
    if (up != o.connected)
        c.res.changed = true;
    o.connected = up;
    return 0;
}

// Port, period, receive and send time-outs (words), host, and for the
// marking and key servers their index.
uint8_t OfdSetServer(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    const std::string name = c.Name();
    // Five fields, or six when the last one names the server by index.
    if (c.fields.size() != 5 && c.fields.size() != 6)
        return c.Refuse(kErrFormat, name + " needs port, period, time-outs, host and an optional index");
    uint32_t words[4] = {};
    // Any field that is not four hex digits is refused before the server is touched.
    for (size_t k = 0; k < 4; ++k)
        if (!ReadHexLE(c.Raw(k + 1), 2, words[k]))
            return c.Refuse(kErrField, name + " field " + std::to_string(k + 1) + " is not a word");
    // The host is stored in UTF-8, while the 255 limit applies to the raw field.
    std::string host = Cp866ToUtf8(c.Raw(5));
    if (c.Raw(5).size() > 255)
        return c.Refuse(kErrField, name + " host is longer than 255 characters");
    // Without a sixth field, the empty index picks the OFD server.
    OfdServer *server = ServerOf(o, c.fields.size() == 6 ? c.Raw(6) : std::string());
    if (!server)
        return c.Refuse(kErrField, "server index " + c.Raw(6) + " is not known");
    server->port = static_cast<uint16_t>(words[0]);
    server->period = static_cast<uint16_t>(words[1]);
    server->recvTimeout = static_cast<uint16_t>(words[2]);
    server->sendTimeout = static_cast<uint16_t>(words[3]);
    server->host = host;
    c.res.changed = true;
    return 0;
}

uint8_t OfdGetServer(DriveCall &c)
{
    OfdDriveState &o = Synced(c.s);
    // Fields come back in the order OfdSetServer takes them, with the host converted back by
    // Utf8ToCp866.
    const OfdServer *server = ServerOf(o, c.fields.empty() ? std::string() : c.Raw(1));
    if (!server)
        return c.Refuse(kErrField, "server index " + c.Raw(1) + " is not known");
    c.data.push_back(HexW(server->port));
    c.data.push_back(HexW(server->period));
    c.data.push_back(HexW(server->recvTimeout));
    c.data.push_back(HexW(server->sendTimeout));
    c.data.push_back(Utf8ToCp866(server->host));
    return 0;
}

std::string OfdToJson(const DriveState &state)
{
    // A waiting count set apart from the list ("drive waiting N") is written
    // as the documents it stands for.
    DriveState synced;
    // The state is const, so a copy is synced only when the list and the count disagree; otherwise
    // the state is written as it is.
    const DriveState *from = &state;
    if (state.ofd.documents.size() != state.ofdWaiting) {
        synced = state;
        OfdSyncDocuments(synced);
        from = &synced;
    }
    const DriveState &s = *from;
    const OfdDriveState &o = s.ofd;
    jsonl::Json docs = jsonl::Json::array();
    for (const OfdDocument &d : o.documents)
        docs.push_back({{"number", d.number}, {"body", jsonl::Hex(d.body)}});
    auto server = [](const OfdServer &v) {
        return jsonl::Json{{"host", v.host},
                           {"port", v.port},
                           {"period", v.period},
                           {"recv_timeout", v.recvTimeout},
                           {"send_timeout", v.sendTimeout}};
    };
    jsonl::Json j = {{"documents", docs},
                     {"server", server(o.server)},
                     {"oism_server", server(o.oism)},
                     {"keys_server", server(o.keys)},
                     {"tag1209", o.tag1209},
                     {"document_size", o.documentSize},
                     {"connected", o.connected},
                     {"reading", o.reading},
                     {"read_done", o.readDone}};
    return jsonl::Dump(j);
}

bool OfdFromJson(const JsonValue *member, DriveState &s, std::string &why)
{
    // The section is read into a fresh OfdDriveState and assigned to s only after every member has
    // been read, so a failed member leaves s.ofd as it was.
    return ReadSection(member, why, "ofd.", [&] { OfdSyncDocuments(s); }, [&](MemberReader &r) {
        OfdDriveState n;
        // Up to 0xFFFF documents of at most kMaxBody bytes each; the last callback accepts every
        // entry.
        if (!r.NumberedBodies("documents", n.documents, 0xFFFF, kMaxBody, true,
                              [](const JsonValue &, OfdDocument &) { return true; }))
            return false;
        auto server = [&](const char *name, OfdServer &out) {
            // A missing server member keeps the default server, while a present one must be an
            // object.
            const JsonValue *sv = member->Find(name);
            if (!sv)
                return true;
            if (sv->type != JsonValue::Object)
                return r.Bad(name);
            MemberReader sr(*sv, why, "ofd.", MemberReader::Bare);
            if (const JsonValue *h = sv->Find("host")) {
                if (h->type != JsonValue::String || h->text.size() > 255)
                    return r.Bad(std::string(name) + ".host");
                out.host = h->text;
            }
            return sr.Int("port", out.port, 0, 0xFFFF) && sr.Int("period", out.period, 0, 0xFFFF) &&
                   sr.Int("recv_timeout", out.recvTimeout, 0, 0xFFFF) &&
                   sr.Int("send_timeout", out.sendTimeout, 0, 0xFFFF);
        };
        if (!server("server", n.server) || !server("oism_server", n.oism) || !server("keys_server", n.keys))
            return false;
        if (!r.Flag("tag1209", n.tag1209) || !r.Int("document_size", n.documentSize, 0, 0xFFFF) ||
            !r.Flag("connected", n.connected) || !r.Flag("reading", n.reading) || !r.Flag("read_done", n.readDone))
            return false;
        s.ofd = n;
        // On load, the waiting count is taken from the list read here.
        s.ofdWaiting = static_cast<uint16_t>(s.ofd.documents.size());
        return true;
    });
}

// Reads one drive setting by name. A name it does not handle sets known to false and returns true,
// so failing with why happens only for a handled name with a bad value.
bool OfdDriveLine(const std::string &name, const std::string &value, DriveState &d, std::string &why, bool &known)
{
    known = true;
    std::istringstream in(value);
    std::vector<std::string> tok;
    for (std::string t; in >> t;)
        tok.push_back(t);
    auto num = [](const std::string &t, unsigned long max, unsigned long &out) {
        // At most six decimal digits, so strtoul cannot overflow before the max test; signs and
        // spaces are refused.
        if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::strtoul(t.c_str(), nullptr, 10);
        return out <= max;
    };
    unsigned long a = 0, b = 0, c = 0;
    // "oism-server HOST PORT", "oism-times PERIOD RECEIVE SEND" and the
    // same for the key service ("keys-...")
    OfdServer *other = name.compare(0, 5, "oism-") == 0 ? &d.ofd.oism
                       : name.compare(0, 5, "keys-") == 0 ? &d.ofd.keys
                                                          : nullptr;
    // The oism- and keys- prefixes pick the server; substr(5) is reached only after one of those
    // five-character prefixes matched.
    if (other && name.substr(5) == "server") {
        if (tok.size() != 2 || tok[0].size() > 255 || !num(tok[1], 65535, a)) {
            why = "drive " + name + " needs a host name or address and a port 0-65535";
            return false;
        }
        other->host = tok[0];
        other->port = static_cast<uint16_t>(a);
        return true;
    }
    if (other && name.substr(5) == "times") {
        if (tok.size() != 3 || !num(tok[0], 65535, a) || !num(tok[1], 65535, b) || !num(tok[2], 65535, c)) {
            why = "drive " + name + " needs PERIOD RECEIVE SEND in seconds";
            return false;
        }
        other->period = static_cast<uint16_t>(a);
        other->recvTimeout = static_cast<uint16_t>(b);
        other->sendTimeout = static_cast<uint16_t>(c);
        return true;
    }
    if (name == "ofd-host") {
        // One word only, so a host with spaces is refused.
        if (tok.size() != 1 || tok[0].size() > 255) {
            why = "drive ofd-host needs a host name or address";
            return false;
        }
        d.ofd.server.host = tok[0];
        return true;
    }
    if (name == "ofd-port") {
        if (tok.size() != 1 || !num(tok[0], 65535, a)) {
            why = "drive ofd-port needs a port 0-65535";
            return false;
        }
        d.ofd.server.port = static_cast<uint16_t>(a);
        return true;
    }
    if (name == "ofd-times") {
        if (tok.size() != 3 || !num(tok[0], 65535, a) || !num(tok[1], 65535, b) || !num(tok[2], 65535, c)) {
            why = "drive ofd-times needs PERIOD RECEIVE SEND in seconds";
            return false;
        }
        d.ofd.server.period = static_cast<uint16_t>(a);
        d.ofd.server.recvTimeout = static_cast<uint16_t>(b);
        d.ofd.server.sendTimeout = static_cast<uint16_t>(c);
        return true;
    }
    if (name == "ofd-tag1209") {
        if (tok.size() != 1 || (tok[0] != "yes" && tok[0] != "no")) {
            why = "drive ofd-tag1209 is yes or no";
            return false;
        }
        d.ofd.tag1209 = tok[0] == "yes";
        return true;
    }
    if (name == "ofd-size") {
        if (tok.size() != 1 || !num(tok[0], 65535, a)) {
            why = "drive ofd-size needs a size up to 65535";
            return false;
        }
        d.ofd.documentSize = static_cast<uint16_t>(a);
        return true;
    }
    if (name == "ofd-documents") {
        // N documents of SIZE bytes wait (made as fiscal documents: the
        // last document's number counts on)
        if (tok.empty() || tok.size() > 2 || !num(tok[0], 1000, a) || (tok.size() == 2 && !num(tok[1], 65535, b))) {
            why = "drive ofd-documents needs COUNT (up to 1000) [SIZE]";
            return false;
        }
        // Syncing first lists the documents the waiting count already stands for, before the new
        // ones follow. Each new document advances lastDocument and takes its number; SIZE, when
        // given, overrides documentSize for these only. Example: lastDocument 5 and "ofd-documents
        // 2" queue 6 and 7.
        OfdSyncDocuments(d);
        for (unsigned long i = 0; i < a; ++i) {
            ++d.lastDocument;
            OfdDocument doc;
            doc.number = d.lastDocument;
            doc.body = OfdDocumentBody(d, doc.number, tok.size() == 2 ? b : d.ofd.documentSize);
            d.ofd.documents.push_back(doc);
        }
        // At most 1000 are added per line; the count is cut to 16 bits.
        d.ofdWaiting = static_cast<uint16_t>(d.ofd.documents.size());
        return true;
    }
    // An unhandled name is left to the caller, with no error.
    known = false;
    return true;
}

} // namespace kktsim
