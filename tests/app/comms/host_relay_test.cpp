// The host relay's consume rules with a recording sink: host bytes in
// given splits, the relay state, and every action the rules ask for.
#include "host_relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TMCommand.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }
std::string text(const uint8_t *p, uint32_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

// A host request: code and byte fields, framed as the controller expects.
Bytes request(uint8_t code, std::vector<uint8_t> fields = {})
{
    TMCommand cmd;
    cmd.Begin(code);
    for (uint8_t f : fields)
        cmd.AddByte(f);
    cmd.End();
    return Bytes(cmd.FrameData(), cmd.FrameData() + cmd.FrameSize());
}

// A controller reply: STX, id, code, the fields, ETX and a good checksum.
Bytes reply(uint8_t id, uint8_t code, std::vector<std::string> fields)
{
    char head[4];
    snprintf(head, sizeof head, "%02X", code);
    std::string s = std::string("\x02") + char(id) + head + "\x1C";
    for (auto &f : fields)
        s += f + "\x1C";
    s += "\x03" "0000";
    Bytes b = bytes(s);
    relay_rebuild_sum(b.data(), uint32_t(b.size()));
    return b;
}

bool sum_ok(const Bytes &b)
{
    TMCommand cmd;
    return cmd.Accept(b.data(), uint32_t(b.size())) > 0;
}

// A request frame passed on reads as its code ("frame 45", "bad sum" after
// it when its check sum is wrong); anything else as its bytes.
std::string describe(const uint8_t *d, uint32_t n)
{
    if (n < 13 || d[0] != 0x02)
        return text(d, n);
    TMCommand cmd;
    return text(d + 6, 2) + (cmd.Accept(d, n) > 0 ? "" : " bad sum");
}

struct Recorder : RelayEffects {
    std::vector<std::string> acts;
    std::vector<Bytes> sent; // every frame and short command, as passed on
    std::vector<Bytes> to_host;
    int marks = 0;
    int host_result = 0;
    Bytes graph;
    uint16_t modes = 0;
    int print_result = 0;
    int32_t printer_state = 0, print_error = 0;
    int write_limit = -2; // -2 no limit, -1 cannot open, else bytes per write

    int send_frame(const uint8_t *d, uint32_t n) override
    {
        acts.push_back("frame " + describe(d, n));
        sent.emplace_back(d, d + n);
        // As the service queue sends it: the identifier it names is in
        // flight.
        pool->Requested(d, n, clock);
        return 0;
    }
    void execute_1d() override { acts.push_back("1D awaited"); }
    int send_mark() override
    {
        ++marks;
        acts.push_back("mark");
        return 0;
    }
    uint16_t work_modes() override { return modes; }
    void set_work_modes(uint16_t v) override
    {
        modes = v;
        acts.push_back("modes " + std::to_string(v));
    }
    int print_raw(const uint8_t *d, uint32_t n) override
    {
        acts.push_back("print " + std::to_string(n) + " " + text(d, n < 8 ? n : 8));
        return print_result;
    }
    void last_status(int32_t *s, int32_t *e) override
    {
        *s = printer_state;
        *e = print_error;
    }
    int send_host(const uint8_t *d, uint32_t n) override
    {
        if (host_result)
            return host_result;
        to_host.emplace_back(d, d + n);
        acts.push_back("host " + std::to_string(n));
        return 0;
    }
    uint32_t graph_size() override { return uint32_t(graph.size()); }
    int graph_write(const uint8_t *d, uint32_t n, bool append) override
    {
        if (write_limit == -1)
            return -1;
        if (!append)
            graph.clear();
        uint32_t w = write_limit >= 0 && uint32_t(write_limit) < n ? uint32_t(write_limit) : n;
        graph.insert(graph.end(), d, d + w);
        acts.push_back("graph " + std::to_string(w) + (append ? " append" : " new"));
        return int(w);
    }
    void graph_delete() override
    {
        graph.clear();
        acts.push_back("graph delete");
    }
    void graph_done(uint8_t w, uint8_t h) override
    {
        acts.push_back("graph done " + std::to_string(w) + "x" + std::to_string(h));
    }
    void log(const char *t) override { acts.push_back(std::string("log ") + t); }
    uint32_t now_ms() override { return clock; }
    PacketIdPool &ids() override { return *pool; }
    uint32_t clock = 0;
    // A pool of its own, as the program's commands and the relay share
    // one in the process.
    std::unique_ptr<PacketIdPool> pool{new PacketIdPool};
};

class HostRelay : public ::testing::Test {
protected:
    void SetUp() override { relay_reset(st); }
    void feed(const Bytes &b)
    {
        ASSERT_EQ(relay_append(st, b.data(), uint32_t(b.size())), b.size());
        relay_consume(st, fx);
    }
    void feed(const std::string &s) { feed(bytes(s)); }
    RelayState st{};
    Recorder fx;
};

// ---- host bytes in splits, table-driven --------------------------------------

struct SplitCase {
    const char *name;
    uint16_t last_before;
    std::vector<Bytes> reads;
    std::vector<std::string> acts;
    uint32_t left;
    uint16_t last_after;
};

class HostRelaySplits : public HostRelay, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(HostRelaySplits, ConsumesByTheRules)
{
    const SplitCase &c = GetParam();
    st.last_host_command = c.last_before;
    for (const Bytes &r : c.reads)
        feed(r);
    EXPECT_EQ(fx.acts, c.acts);
    EXPECT_EQ(st.host_count, c.left);
    EXPECT_EQ(st.last_host_command, c.last_after);
}

const Bytes k45 = request(0x45);
const std::string f45 = "45";
Bytes part(const Bytes &b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + std::min(to, b.size())); }
Bytes cat(std::vector<Bytes> parts)
{
    Bytes out;
    for (auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes wrong_password()
{
    Bytes b = k45;
    b[2] = 'X';
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HostRelaySplits,
    ::testing::Values(
        SplitCase{"WholeFrame", 0, {k45}, {"log Норм. команда: 45", "frame " + f45}, 0, 0x45},
        SplitCase{"FrameSplitThrice", 0, {part(k45, 0, 3), part(k45, 3, 9), part(k45, 9, k45.size() - 2)},
                  {}, uint32_t(k45.size() - 2), 0},
        SplitCase{"FrameSplitCompleted", 0,
                  {part(k45, 0, 3), part(k45, 3, k45.size() - 1), part(k45, k45.size() - 1, 99)},
                  {"log Норм. команда: 45", "frame " + f45}, 0, 0x45},
        SplitCase{"LoneDleWaits", 0, {bytes("\x10")}, {}, 1, 0},
        SplitCase{"DleCompleted", 0, {bytes("\x10"), bytes("\x06")},
                  {"frame \x10\x06", "log Кор. команда: 1006"}, 0, 0x1006},
        SplitCase{"Nak", 0x45, {bytes("\x15")}, {"frame \x15", "log Получен NAK 0x15"}, 0, 0x1500},
        SplitCase{"WrongPasswordThenGood", 0, {cat({wrong_password(), k45})},
                  {"log Норм. команда: 45", "frame " + f45}, 0, 0x45},
        SplitCase{"GarbageSkippedToDle", 0, {bytes("abc\x10\x31zz")},
                  {"frame \x10\x31", "log Кор. команда: 1031"}, 0, 0x1031},
        SplitCase{"GarbageAlone", 0, {bytes("\xff\x03xyz")}, {}, 0, 0},
        SplitCase{"ShortStxWaits", 0, {bytes("\x02KV")}, {}, 3, 0},
        SplitCase{"EtxWithoutSumWaits", 0, {part(k45, 0, k45.size() - 3)}, {}, uint32_t(k45.size() - 3), 0},
        SplitCase{"RawUntilEscEsc", 0x70, {bytes("abc\x1b\x1b")}, {"print 3 abc", "frame 1D"}, 0, 0x70},
        SplitCase{"RawWaitsForEscEsc", 0x70, {bytes("abc\x1b")}, {}, 4, 0x70},
        SplitCase{"RawEscEscSplit", 0x70, {bytes("abc\x1b"), bytes("\x1bq")}, {"print 3 abc", "frame 1D"}, 1, 0x70},
        SplitCase{"RawEscEscFirst", 0x70, {bytes("\x1b\x1b")}, {"frame 1D"}, 0, 0x70},
        SplitCase{"RawThenFrame", 0x70, {cat({bytes("ab\x1b\x1b"), k45})},
                  {"print 2 ab", "frame 1D", "log Норм. команда: 45", "frame " + f45}, 0, 0x45}),
    [](const ::testing::TestParamInfo<SplitCase> &i) { return std::string(i.param.name); });

// ---- buffer limits ------------------------------------------------------------

TEST_F(HostRelay, FullBufferWithoutFrameWaitsAndTakesNoMore)
{
    Bytes b = cat({part(k45, 0, 8), Bytes(kRelayBufferSize - 8, 'x')});
    feed(b);
    EXPECT_EQ(st.host_count, kRelayBufferSize);
    EXPECT_TRUE(fx.acts.empty());
    uint8_t more = 0x15;
    EXPECT_EQ(relay_append(st, &more, 1), 0u);
}

TEST_F(HostRelay, RawFullBufferKeepsTrailingEscForTheNextRead)
{
    st.last_host_command = 0x70;
    Bytes b(kRelayBufferSize - 1, 'p');
    b.push_back(0x1B);
    feed(b);
    EXPECT_EQ(fx.acts, (std::vector<std::string>{"print 4095 pppppppp"}));
    ASSERT_EQ(st.host_count, 1u);
    feed(std::string("\x1b"));
    EXPECT_EQ(fx.acts.back(), "frame 1D");
    EXPECT_EQ(st.host_count, 0u);
}

TEST_F(HostRelay, RawFullBufferWithoutEscPrintsItAll)
{
    st.last_host_command = 0x70;
    fx.print_result = -5;
    feed(Bytes(kRelayBufferSize, 'p'));
    EXPECT_EQ(fx.acts, (std::vector<std::string>{"print 4096 pppppppp", "log Ошибка печати: -5"}));
    EXPECT_EQ(st.host_count, 0u);
}

// ---- 0x70: held reply, paper out, work modes --------------------------------

TEST_F(HostRelay, RawPrintSendsHeldReplyMarkedWhenPaperIsOut)
{
    fx.modes = 0x10;
    feed(request(0x70));
    EXPECT_EQ(fx.acts[1], "1D awaited");
    Bytes r = reply(fx.sent.back()[5], 0x70, {"00", "0000", "0000"});
    relay_take_reply(st, fx, r.data(), uint32_t(r.size()));
    ASSERT_EQ(fx.to_host.size(), 1u);
    EXPECT_EQ(st.held_reply_len, r.size());
    fx.printer_state = 2;
    fx.acts.clear();
    feed(std::string("hello\x1b\x1b"));
    EXPECT_EQ(fx.acts, (std::vector<std::string>{"print 5 hello", "host " + std::to_string(r.size())}));
    ASSERT_EQ(fx.to_host.size(), 2u);
    const Bytes &marked = fx.to_host[1];
    EXPECT_EQ(text(&marked[13], 2), "19");
    EXPECT_TRUE(sum_ok(marked));
    EXPECT_EQ(st.held_reply_len, 0u);
}

TEST_F(HostRelay, RawPrintFailureMarks28)
{
    feed(request(0x70));
    Bytes r = reply(fx.sent.back()[5], 0x70, {"00", "0000", "0000"});
    relay_take_reply(st, fx, r.data(), uint32_t(r.size()));
    fx.print_error = 7;
    fx.print_result = -3;
    fx.acts.clear();
    feed(std::string("x\x1b\x1b"));
    EXPECT_EQ(fx.acts, (std::vector<std::string>{"print 1 x", "host " + std::to_string(r.size()),
                                                 "log Ошибка печати: -3", "frame 1D"}));
    EXPECT_EQ(text(&fx.to_host[1][13], 2), "28");
    EXPECT_TRUE(sum_ok(fx.to_host[1]));
}

// ---- controller replies --------------------------------------------------------

TEST_F(HostRelay, ShortReplyLogsItsFirstByte)
{
    feed(bytes("\x10\x30"));
    fx.acts.clear();
    uint8_t ack = 0x06;
    relay_take_reply(st, fx, &ack, 1);
    EXPECT_EQ(fx.acts, (std::vector<std::string>{"host 1", "log Ответ на кор. команду 06"}));
}

TEST_F(HostRelay, Command4CTakesTheHostsWorkModesOnSuccessOnly)
{
    TMCommand cmd;
    cmd.Begin(0x4C);
    cmd.AddWord(0x1234);
    cmd.End();
    feed(Bytes(cmd.FrameData(), cmd.FrameData() + cmd.FrameSize()));
    EXPECT_EQ(st.pending_work_modes, 0x1234);
    Bytes bad = reply(0x21, 0x4C, {"00", "0000", "0500"});
    relay_take_reply(st, fx, bad.data(), uint32_t(bad.size()));
    EXPECT_EQ(fx.modes, 0);
    Bytes good = reply(0x21, 0x4C, {"00", "0000", "0000"});
    relay_take_reply(st, fx, good.data(), uint32_t(good.size()));
    EXPECT_EQ(fx.modes, 0x1234);
}

TEST_F(HostRelay, LongReplyIsHeldWhole)
{
    feed(request(0x70));
    std::string big(3000, 'A');
    Bytes r = reply(fx.sent[0][5], 0x70, {"00", "0000", "0000", big});
    relay_take_reply(st, fx, r.data(), uint32_t(r.size()));
    EXPECT_EQ(st.held_reply_len, r.size());
    EXPECT_EQ(0, memcmp(st.held_reply, r.data(), r.size()));
}

// ---- the raster ---------------------------------------------------------------

class HostRelayRaster : public HostRelay {
protected:
    // Host 0x4F for a 2-byte wide, 8-row raster, then the controller's 0x70
    // answer to the relay's own request.
    void start()
    {
        Bytes f = request(0x4F, {0, 2, 1});
        feed(f);
        ASSERT_EQ(st.graph_width, 2);
        ASSERT_EQ(st.graph_height, 1);
        ASSERT_GE(fx.acts.size(), 3u);
        // The relay's own request: built-in password, an identifier of the
        // relay's; the answer to it comes back as the host's 0x4F.
        ASSERT_EQ(fx.sent.size(), 1u);
        const Bytes own = fx.sent[0];
        ASSERT_EQ(own.size(), 14u);
        EXPECT_EQ(text(own.data(), 5), "\x02KVMZ");
        EXPECT_EQ(text(own.data() + 6, 4), "70\x1c\x03");
        EXPECT_TRUE(sum_ok(own));
        EXPECT_EQ(fx.acts[2], "graph delete");
        Bytes r = reply(own[5], 0x70, {"00", "0000", "0000"});
        relay_take_reply(st, fx, r.data(), uint32_t(r.size()));
        ASSERT_EQ(fx.to_host.size(), 1u);
        EXPECT_EQ(fx.to_host[0], reply(f[5], 0x4F, {"00", "0000", "0000"}));
        EXPECT_EQ(text(&fx.to_host[0][2], 2), "4F");
        EXPECT_TRUE(sum_ok(fx.to_host[0]));
        fx.acts.clear();
    }
};

TEST_F(HostRelayRaster, ArrivesInPiecesAndTheReplyIsRepeated)
{
    start();
    Bytes raster(16);
    for (size_t i = 0; i < raster.size(); ++i)
        raster[i] = uint8_t(i * 17);
    feed(part(raster, 0, 10));
    feed(cat({part(raster, 10, 16), bytes("\x10\x31")}));
    EXPECT_EQ(fx.graph, raster);
    EXPECT_EQ(fx.acts, (std::vector<std::string>{"graph 10 new", "graph 6 append", "host " +
                                                     std::to_string(fx.to_host[0].size()),
                                                 "graph done 2x1", "log Уст. граф.заголовок 16x8",
                                                 "frame \x10\x31", "log Кор. команда: 1031"}));
    ASSERT_EQ(fx.to_host.size(), 2u);
    EXPECT_EQ(fx.to_host[1], fx.to_host[0]);
    EXPECT_EQ(st.graph_width, 0);
}

TEST_F(HostRelayRaster, PartialWritesGoOn)
{
    start();
    fx.write_limit = 5;
    feed(Bytes(16, 0xAA));
    EXPECT_EQ(fx.graph.size(), 16u);
    EXPECT_EQ(fx.acts[3], "graph 1 append");
    EXPECT_EQ(st.host_count, 0u);
}

TEST_F(HostRelayRaster, FailedWriteMarksTheHeldReply02)
{
    start();
    fx.write_limit = -1;
    feed(Bytes(4, 0xAA));
    EXPECT_EQ(fx.acts[0], "log Сбой -1 граф.заголовок");
    ASSERT_EQ(fx.to_host.size(), 2u);
    EXPECT_EQ(text(&fx.to_host[1][13], 2), "02");
    EXPECT_TRUE(sum_ok(fx.to_host[1]));
    EXPECT_EQ(st.graph_width, 0);
    EXPECT_EQ(st.held_reply_len, 0u);
    EXPECT_EQ(st.host_count, 0u); // no frame in them: skipped
}

// A client gone: what it left behind goes, so the next client's bytes
// are read by the rules from a clean start; the counters and the work
// modes asked for stay.
TEST_F(HostRelayRaster, AClientsEndDropsWhatItLeftBehind)
{
    const struct {
        const char *what;
        bool raster; // a raster announced, some of it in
        Bytes left;  // then these bytes
    } cases[] = {
        {"half a frame", false, part(request(0x45), 0, 7)},
        {"a raster under way", true, Bytes(5, 0xAA)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        relay_reset(st);
        fx = Recorder();
        if (c.raster)
            start();
        feed(c.left);
        st.pending_work_modes = 0x10;
        const uint32_t from = st.bytes_from_host, to = st.bytes_to_host;
        relay_end_client(st, fx);
        EXPECT_EQ(st.host_count, 0u);
        EXPECT_EQ(st.last_host_command, 0);
        EXPECT_EQ(st.held_reply_len, 0u);
        EXPECT_EQ(st.graph_width, 0);
        EXPECT_EQ(st.graph_height, 0);
        EXPECT_EQ(st.bytes_from_host, from);
        EXPECT_EQ(st.bytes_to_host, to);
        EXPECT_EQ(st.pending_work_modes, 0x10);
        EXPECT_EQ(fx.graph.empty(), true) << "no partial picture stays";
        // the next client's frame goes to the controller whole
        fx.acts.clear();
        Bytes next = request(0x45);
        feed(next);
        const std::string whole = "frame 45";
        EXPECT_NE(std::find(fx.acts.begin(), fx.acts.end(), whole), fx.acts.end());
        for (const std::string &a : fx.acts)
            EXPECT_EQ(a.rfind("graph", 0), std::string::npos) << "not picture data: " << a;
        EXPECT_EQ(st.host_count, 0u);
    }
}

// ---- replies and the clients they belong to ---------------------------------

// A host request with the packet identifier given.
Bytes request_id(uint8_t code, uint8_t id, std::vector<uint8_t> fields = {})
{
    Bytes f = request(code, fields);
    f[5] = id;
    relay_rebuild_sum(f.data(), uint32_t(f.size()));
    return f;
}

// count requests of code 45 in a row, their identifiers as a PC gives them
// (0x20 on, 0x7F followed by 0x20).
Bytes pipelined(int count)
{
    Bytes all;
    for (int i = 0; i < count; ++i) {
        Bytes f = request_id(0x45, uint8_t(0x20 + i % 0x60));
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

Bytes ok(uint8_t id, uint8_t code = 0x45) { return reply(id, code, {"00", "0000", "0000"}); }

// What happens, in order: host bytes of the current client; its end (the
// next one comes); the controller's answer to the n-th request passed on
// (a frame's: its identifier and code, error 00), a status byte, any other
// reply; the answer to the relay's mark; every frame passed on and not yet
// answered answered, oldest or newest first, until none is left; the clock
// moving on; the mode entered anew. After each the relay takes what
// waited, as the tick does.
struct Event {
    enum Kind { Host, End, Reset, Answer, Status, Reply, Mark, Rest, RestNewestFirst, Later } kind;
    Bytes bytes;
    uint32_t n;
};
Event host(const Bytes &b) { return {Event::Host, b, 0}; }
Event answer(uint32_t nth) { return {Event::Answer, {}, nth}; }
Event status(uint8_t byte) { return {Event::Status, {byte}, 0}; }
Event other(const Bytes &b) { return {Event::Reply, b, 0}; }
Event later(uint32_t ms) { return {Event::Later, {}, ms}; }
const Event kEnd = {Event::End, {}, 0};
const Event kMark = {Event::Mark, {}, 0};
const Event kNewSession = {Event::Reset, {}, 0};
const Event kRest = {Event::Rest, {}, 0};
const Event kRestNewestFirst = {Event::RestNewestFirst, {}, 0};

class HostRelayClients : public HostRelay {
protected:
    void run(const std::vector<Event> &events)
    {
        std::vector<bool> answered;
        auto answerFrame = [&](size_t at) {
            const Bytes &f = fx.sent[at];
            answered[at] = true;
            Bytes r = ok(f[5], HexByte(reinterpret_cast<const char *>(f.data() + 6)));
            take(r);
        };
        for (const Event &e : events) {
            answered.resize(fx.sent.size() + 1000, false);
            switch (e.kind) {
            case Event::Host: feed(e.bytes); break;
            case Event::End: relay_end_client(st, fx); break;
            case Event::Reset: relay_reset(st); break;
            case Event::Later: fx.clock += e.n; break;
            case Event::Mark: relay_take_mark(st); break;
            case Event::Answer: answerFrame(e.n); break;
            case Event::Status:
            case Event::Reply: take(e.bytes); break;
            case Event::Rest:
            case Event::RestNewestFirst:
                for (bool more = true; more;) {
                    more = false;
                    answered.resize(fx.sent.size() + 1000, false);
                    for (size_t i = 0; i < fx.sent.size(); ++i) {
                        size_t at = e.kind == Event::Rest ? i : fx.sent.size() - 1 - i;
                        if (!answered[at] && fx.sent[at][0] == 0x02) {
                            answerFrame(at);
                            more = true;
                            break;
                        }
                    }
                }
                break;
            }
            if (st.waiting)
                relay_consume(st, fx);
        }
    }
    // A reply as the program takes it: the service queue frees the
    // identifier of the request it names (ServiceReceive), then the relay
    // passes it on.
    void take(Bytes r)
    {
        fx.ids().Answered(r.data(), uint32_t(r.size()));
        relay_take_reply(st, fx, r.data(), uint32_t(r.size()));
        if (st.waiting)
            relay_consume(st, fx);
    }
    uint32_t sentToHost()
    {
        uint32_t n = 0;
        for (const Bytes &b : fx.to_host)
            n += uint32_t(b.size());
        return n;
    }
};

// A reply reaches the host only when the client it answers is still there,
// with the client's own identifier; a reply that answers no request the
// relay passed on reaches nobody. The count of bytes sent counts what went.
TEST_F(HostRelayClients, RepliesReachOnlyTheClientWhoseRequestTheyAnswer)
{
    const Bytes dle30 = bytes("\x10\x30");
    const struct {
        const char *what;
        std::vector<Event> events;
        std::vector<Bytes> to_host;
        size_t passed; // requests the controller was sent, the marks apart
    } cases[] = {
        {"replaced before the answer",
         {host(request_id(0x45, 0x41)), kEnd, host(request_id(0x45, 0x42)), answer(0), answer(1)},
         {ok(0x42)}, 2},
        {"the next client with the same identifier, answered in turn",
         {host(request_id(0x45, 0x41)), kEnd, host(request_id(0x45, 0x41)), answer(0), answer(1)},
         {ok(0x41)}, 2},
        {"the next client with the same identifier, answered first",
         {host(request_id(0x45, 0x41)), kEnd, host(request_id(0x45, 0x41)), answer(1), answer(0)},
         {ok(0x41)}, 2},
        {"a gone client's frame and short command never answered, the next client's the same",
         {host(cat({request_id(0x45, 0x41), dle30})), kEnd, kMark, host(cat({request_id(0x45, 0x41), dle30})),
          answer(2), status(0x28)},
         {ok(0x41), {0x28}}, 4},
        {"a gone client's short command answered late, before the mark",
         {host(dle30), kEnd, host(dle30), status(0x11), kMark, status(0x28)},
         {{0x28}}, 2},
        {"the answer after the mark is the next client's",
         {host(dle30), kEnd, host(bytes("\x10\x39")), kMark, status(0x00)},
         {{0x00}}, 2},
        {"one client's answers out of order",
         {host(cat({request_id(0x45, 0x41), request_id(0x45, 0x42), dle30})), answer(1), status(0x28),
          answer(0)},
         {ok(0x42), {0x28}, ok(0x41)}, 3},
        {"17 in flight, then a new client", {host(pipelined(17)), kEnd, host(request_id(0x45, 0x20)), kRest},
         {ok(0x20)}, 18},
        {"200 in flight, then a new client: the rest of the 200 never goes",
         {host(pipelined(200)), kEnd, host(request_id(0x45, 0x20)), kRestNewestFirst},
         {ok(0x20)}, kRelayIdCount + 1},
        {"a gone client's frame unanswered for three minutes gives its identifier up when none is free",
         {host(pipelined(kRelayIdCount)), kEnd, host(request_id(0x45, 0x20)), later(kRelayInFlightMs - 1),
          later(1), answer(kRelayIdCount)},
         {ok(0x20)}, kRelayIdCount + 1},
        {"frames of an earlier session of the mode keep their identifiers until their answers come, "
         "which reach nobody",
         {host(pipelined(kRelayIdCount)), kNewSession, host(request_id(0x45, 0x20)), answer(5),
          answer(kRelayIdCount)},
         {ok(0x20)}, kRelayIdCount + 1},
        {"the raster's stand-in request of a gone client",
         {host(request_id(0x4F, 0x41, {0, 2, 1})), kEnd, host(request_id(0x45, 0x42)), answer(0), answer(1)},
         {ok(0x42)}, 2},
        {"the relay's own 0x1D reaches nobody, the host's 0x1D its host",
         {host(cat({request_id(0x70, 0x41), bytes("abc\x1b\x1b"), request_id(0x1D, 0x42)})), answer(2),
          answer(1), answer(0)},
         {ok(0x42, 0x1D), ok(0x41, 0x70)}, 3},
        {"an answer to no request passed on (the program's own, late) reaches nobody",
         {host(request_id(0x45, 0x41)), other(ok(0x10)), other(ok(0x21, 0x39)), other({0x28})}, {}, 1},
        {"the last answer again, as after a NAK, goes where the first went",
         {host(request_id(0x45, 0x41)), answer(0), host(bytes("\x15")), other(ok(0x20))},
         {ok(0x41), ok(0x41)}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        relay_reset(st);
        fx = Recorder();
        run(c.events);
        EXPECT_EQ(fx.to_host, c.to_host);
        EXPECT_EQ(fx.sent.size(), c.passed);
        EXPECT_EQ(st.bytes_to_host, sentToHost());
        for (const Bytes &f : fx.sent) {
            if (f[0] == 0x02) {
                EXPECT_TRUE(sum_ok(f)) << text(f.data(), uint32_t(f.size()));
            }
        }
    }
}

// However many a client has at the controller, and in whatever order the
// controller answers, each request gets its own answer once.
TEST_F(HostRelayClients, EveryPipelinedRequestGetsItsOwnAnswer)
{
    for (int count : {17, 200}) {
        for (Event order : {kRest, kRestNewestFirst}) {
            SCOPED_TRACE(std::to_string(count) + (order.kind == Event::Rest ? " oldest first" : " newest first"));
            relay_reset(st);
            fx = Recorder();
            run({host(pipelined(count)), order});
            std::vector<Bytes> expected;
            for (int i = 0; i < count; ++i)
                expected.push_back(ok(uint8_t(0x20 + i % 0x60)));
            std::vector<Bytes> got = fx.to_host;
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected);
            EXPECT_EQ(fx.sent.size(), size_t(count));
            EXPECT_EQ(st.host_count, 0u);
        }
    }
}

// The frame passed on is the host's but for the identifier: a right check
// sum stays right, a wrong one wrong, so the controller still refuses it;
// the refusal comes back with the host's identifier.
TEST_F(HostRelayClients, FramePassedOnKeepsItsCheckSumRightOrWrong)
{
    Bytes good = request_id(0x45, 0x41), bad = good;
    bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
    feed(cat({good, bad}));
    ASSERT_EQ(fx.sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        Bytes passed = fx.sent[i], host = i == 0 ? good : bad;
        EXPECT_NE(passed[5], 0x41);
        EXPECT_EQ(sum_ok(passed), i == 0);
        passed[5] = 0x41;
        passed.resize(passed.size() - 4);
        host.resize(host.size() - 4);
        EXPECT_EQ(passed, host);
    }
    Bytes refused = reply(fx.sent[1][5], 0x45, {"00", "0000", "0400"});
    take(refused);
    EXPECT_EQ(fx.to_host, (std::vector<Bytes>{reply(0x41, 0x45, {"00", "0000", "0400"})}));
}

// A reply as a controller damages it: its check sum off by d, as the relay
// reads a sum (the first pair of characters the low byte).
Bytes damaged(Bytes b, int d)
{
    const size_t n = b.size();
    auto hex = [&](size_t at) { return std::stoi(std::string(b.begin() + long(at), b.begin() + long(at) + 2), nullptr, 16); };
    const uint16_t sum = uint16_t((hex(n - 4) | hex(n - 2) << 8) + d);
    char text[5];
    snprintf(text, sizeof text, "%02X%02X", sum & 0xFF, sum >> 8);
    std::copy(text, text + 4, b.end() - 4);
    return b;
}

// A damaged reply goes to the client whose request its header names,
// damaged as it came (the client's identifier put back, the check sum off
// by as much), its identifier freed by the queue that took it; one of a
// gone client's request, or of none passed on, reaches nobody; one too
// broken to name a request goes to the client there as it came.
TEST_F(HostRelayClients, ADamagedReplyGoesWhereItsHeaderSaysDamagedAsItCame)
{
    const Bytes nameless = bytes("\x02\x41" "45\x03" "0000");
    const struct {
        const char *what;
        bool gone;      // the client left before the reply came
        int named;      // the reply names the request passed on (1) or 0x50 (0)
        Bytes reply;    // when not named: the reply itself
        std::vector<Bytes> to_host;
    } cases[] = {
        {"the current client's", false, 1, {}, {damaged(ok(0x41), 7)}},
        {"a gone client's", true, 1, {}, {}},
        {"of no request passed on", false, 0, damaged(ok(0x50), 7), {}},
        {"too broken to name one", false, 0, nameless, {nameless}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        relay_reset(st);
        fx = Recorder();
        feed(request_id(0x45, 0x41));
        ASSERT_EQ(fx.sent.size(), 1u);
        const uint8_t id = fx.sent[0][5];
        if (c.gone)
            relay_end_client(st, fx);
        take(c.named ? damaged(ok(id), 7) : c.reply);
        EXPECT_EQ(fx.to_host, c.to_host);
        EXPECT_EQ(fx.ids().InFlight(id), !c.named) << "its identifier freed by its answer";
        EXPECT_EQ(st.bytes_to_host, sentToHost());
    }
}

// The queue, the relay and the program read a reply alike: the request
// whose identifier the queue frees is the one the relay no longer awaits
// and, were it the program's own, the one whose wait it ends (as its
// answer, or cut short or damaged as a reply of no use); a reply that
// names none (no reply header where a reply has it, a code in lower case)
// frees nothing, ends no wait of the program's and goes to the client
// there as it came. A short command's status is one byte: nothing longer
// answers one. In the replies '@' stands for the identifier the frame went
// under.
TEST_F(HostRelayClients, TheQueueTheRelayAndTheProgramAgreeOnWhichRequestAReplyAnswers)
{
    enum Goes { Nowhere, AsItCame, WithTheHostsId };
    enum Program { PassedOver = 0, ItsAnswer = 1, OfNoUse = -1 }; // TMCommand::Answers
    const struct {
        const char *what;
        std::string reply;
        bool sum;   // its check sum made right
        Goes goes;
        bool frame_awaited, short_awaited;
        Program program;
    } cases[] = {
        {"a header alone (5 bytes)", "\x02@2A\x1C", false, WithTheHostsId, false, true, OfNoUse},
        {"a header and ETX (6 bytes)", "\x02@2A\x1C\x03", false, WithTheHostsId, false, true, OfNoUse},
        {"7 bytes", "\x02@2A\x1C\x03" "0", false, WithTheHostsId, false, true, OfNoUse},
        {"a whole reply", "\x02@2A\x1C" "00\x1C" "0000\x1C" "0000\x1C\x03" "0000", true, WithTheHostsId, false, true,
         ItsAnswer},
        {"a whole reply, its code in lower case", "\x02@2a\x1C" "00\x1C" "0000\x1C" "0000\x1C\x03" "0000", true,
         AsItCame, true, true, PassedOver},
        {"a header of another code", "\x02@03\x1C", false, Nowhere, true, true, PassedOver},
        {"a header naming an identifier not awaited", "\x02\x7E" "2A\x1C", false, Nowhere, true, true, PassedOver},
        {"the separator a byte late", "\x02X@2A\x1C\x03" "0000", false, AsItCame, true, true, PassedOver},
        {"a request's header, its check sum right", "\x02KVMZ@2A\x1C\x03" "0000", true, AsItCame, true, true,
         PassedOver},
        {"too short for a header", "\x02@", false, AsItCame, true, true, PassedOver},
        {"a status byte", "\x28", false, AsItCame, true, false, PassedOver},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        relay_reset(st);
        fx = Recorder();
        feed(cat({request_id(0x2A, 0x41), bytes("\x10\x30")}));
        ASSERT_EQ(fx.sent.size(), 2u);
        const uint8_t id = fx.sent[0][5];
        auto with = [&](uint8_t named) {
            Bytes b = bytes(c.reply);
            std::replace(b.begin(), b.end(), uint8_t('@'), named);
            if (c.sum)
                relay_rebuild_sum(b.data(), uint32_t(b.size()));
            return b;
        };
        take(with(id));
        std::vector<Bytes> expected;
        if (c.goes != Nowhere)
            expected.push_back(with(c.goes == WithTheHostsId ? 0x41 : id));
        EXPECT_EQ(fx.to_host, expected);
        EXPECT_EQ(st.frames[id - kRelayIdFirst].used != 0, c.frame_awaited) << "the relay awaits the frame";
        EXPECT_EQ(fx.ids().InFlight(id), c.frame_awaited) << "the queue holds its identifier";
        EXPECT_EQ(st.shorts_count, c.short_awaited ? 1u : 0u) << "the short command awaits its status";

        // The same reply naming the program's own request of that code.
        TMCommand own;
        do {
            own.Begin(0x2A);
            ASSERT_GT(own.End(), 0);
        } while (own.PacketId() == 0x7E); // the identifier a row names as not awaited
        const uint8_t ownId = uint8_t(own.PacketId());
        const Bytes mine = with(ownId);
        EXPECT_EQ(own.Answers(mine.data(), uint32_t(mine.size())), c.program) << "the program's wait";
        PacketIdPool pool;
        pool.Sent(ownId, 0x2A, 0);
        pool.Answered(mine.data(), uint32_t(mine.size()));
        EXPECT_EQ(!pool.InFlight(ownId), c.program != PassedOver) << "the queue frees it as the program's wait ends";
    }
}

// A host frame whose field 0 is longer than a request's goes under an
// identifier of the relay's like any other; the queue reads no identifier
// in it, so the one a request of another code awaits its answer under stays
// that request's: its answer, not the answer the odd frame's field 0 names,
// ends the wait on both sides.
TEST_F(HostRelayClients, AnOddFieldZeroTakesNoIdentifierFromARequestInFlight)
{
    feed(request_id(0x45, 0x41));
    ASSERT_EQ(fx.sent.size(), 1u);
    const uint8_t id = fx.sent[0][5];
    Bytes odd = bytes(std::string("\x02KVMZ\x42" "03") + char(id) + "03\x1C\x03" "0000");
    relay_rebuild_sum(odd.data(), uint32_t(odd.size()));
    feed(odd);
    ASSERT_EQ(fx.sent.size(), 2u);
    take(reply(id, 0x03, {"00", "0000", "0000"}));
    EXPECT_TRUE(fx.to_host.empty());
    EXPECT_TRUE(st.frames[id - kRelayIdFirst].used);
    EXPECT_TRUE(fx.ids().InFlight(id)) << "still the 0x45's";
    take(ok(id));
    EXPECT_EQ(fx.to_host, std::vector<Bytes>{ok(0x41)});
    EXPECT_FALSE(fx.ids().InFlight(id));
}

// The queue frees a reply's identifier as it takes it; the relay, which
// passes the reply on after, leaves it alone: by then a request of the
// program's own may have gone under it.
TEST_F(HostRelayClients, AReplyPassedOnLeavesItsIdentifierToTheQueue)
{
    feed(request_id(0x45, 0x41));
    ASSERT_EQ(fx.sent.size(), 1u);
    const uint8_t id = fx.sent[0][5];
    Bytes r = ok(id);
    ASSERT_TRUE(fx.ids().Done(id, 0x45)) << "the queue took it";
    fx.ids().Sent(id, 0x45, 0); // the program's own request under it
    relay_take_reply(st, fx, r.data(), uint32_t(r.size()));
    EXPECT_EQ(fx.to_host, std::vector<Bytes>{r});
    EXPECT_TRUE(fx.ids().InFlight(id));
}

// The queue emptied under the relay (the 0x1D it awaits before a print)
// threw a frame's answer away, freeing its identifier: the relay awaits
// that frame no more, so the answer to a later request of the program's
// under the same identifier and code reaches no client.
TEST_F(HostRelayClients, AFrameWhoseAnswerTheQueueThrewAwayIsAwaitedNoMore)
{
    feed(request_id(0x45, 0x41));
    ASSERT_EQ(fx.sent.size(), 1u);
    const uint8_t id = fx.sent[0][5];
    const Bytes answer = ok(id);
    ASSERT_TRUE(fx.ids().Answered(answer.data(), uint32_t(answer.size()))) << "thrown away with the queue";
    fx.modes = 0x10;
    feed(request_id(0x70, 0x42));
    ASSERT_NE(std::find(fx.acts.begin(), fx.acts.end(), "1D awaited"), fx.acts.end());
    fx.ids().Sent(id, 0x45, fx.clock); // the program's own request under it
    const std::vector<Bytes> toHost = fx.to_host;
    take(answer);
    EXPECT_EQ(fx.to_host, toHost) << "the program's answer went to the client";
}

// A client whose input ended is kept while a request of its own waits to
// go or awaits its answer, for kRelayInFlightMs at most; a gone client's
// requests keep nobody.
TEST_F(HostRelayClients, AClientIsPendingWhileItsRequestsAwaitAnswers)
{
    EXPECT_FALSE(relay_client_pending(st, 0));
    feed(cat({request_id(0x45, 0x41), bytes("\x10\x30")}));
    EXPECT_TRUE(relay_client_pending(st, 0));
    take({0x28});
    EXPECT_TRUE(relay_client_pending(st, kRelayInFlightMs - 1)) << "the frame still awaits";
    EXPECT_FALSE(relay_client_pending(st, kRelayInFlightMs)) << "given up";
    take(ok(fx.sent[0][5]));
    EXPECT_FALSE(relay_client_pending(st, 0));

    for (uint32_t i = 0; i < kRelayIdCount; ++i)
        ASSERT_GE(fx.ids().Take(0x45, 0), 0);
    feed(request_id(0x45, 0x42));
    EXPECT_TRUE(st.waiting);
    EXPECT_TRUE(relay_client_pending(st, kRelayInFlightMs + 1)) << "waiting to go";
    relay_end_client(st, fx);
    EXPECT_FALSE(relay_client_pending(st, 0));
}

// A reply that could not be sent is not counted as sent.
TEST_F(HostRelayClients, FailedSendIsNotCounted)
{
    feed(request_id(0x45, 0x41));
    fx.host_result = -1;
    Bytes r = ok(fx.sent[0][5]);
    take(r);
    EXPECT_EQ(st.bytes_to_host, 0u);
    EXPECT_EQ(fx.acts.back(), "log Сбой -1 ответа на команду 45 [" + std::to_string(r.size()) + "байт]");
}

// The controller took the work modes a gone client asked for: the program
// knows them, though the answer reaches nobody.
TEST_F(HostRelayClients, GoneClientsWorkModesAreTakenAndItsAnswerDropped)
{
    TMCommand cmd;
    cmd.Begin(0x4C);
    cmd.AddWord(0x0010);
    cmd.End();
    feed(Bytes(cmd.FrameData(), cmd.FrameData() + cmd.FrameSize()));
    relay_end_client(st, fx);
    take(reply(fx.sent.back()[5], 0x4C, {"00", "0000", "0000"}));
    EXPECT_EQ(fx.modes, 0x0010);
    EXPECT_TRUE(fx.to_host.empty());
}

// While the current client awaits an answer the dialog looks for it often:
// the age of its youngest request still unanswered, none once it is
// answered, once the client has gone, or after kRelayAwaitMs.
TEST_F(HostRelayClients, AwaitAgeIsThatOfTheCurrentClientsYoungestOpenRequest)
{
    EXPECT_EQ(relay_await_age(st, 0), kRelayNoAwait);
    feed(request_id(0x45, 0x41));
    fx.clock = 30;
    feed(bytes("\x10\x30"));
    EXPECT_EQ(relay_await_age(st, 50), 20u) << "the short command, sent last";
    take({0x28});
    EXPECT_EQ(relay_await_age(st, 50), 50u) << "the frame still awaits its answer";
    EXPECT_EQ(relay_await_age(st, kRelayAwaitMs), kRelayNoAwait) << "awaited long enough";
    take(ok(fx.sent[0][5]));
    EXPECT_EQ(relay_await_age(st, 60), kRelayNoAwait) << "answered";

    feed(request_id(0x45, 0x42));
    relay_end_client(st, fx);
    EXPECT_EQ(relay_await_age(st, 60), kRelayNoAwait) << "its client has gone";
}

TEST(FrameCommandCode, ShortLongAndInvalid)
{
    Bytes f = request(0x45);
    EXPECT_EQ(frame_command_code(f.data(), uint32_t(f.size())), 0x45);
    f[3] ^= 1;
    EXPECT_EQ(frame_command_code(f.data(), uint32_t(f.size())), -1);
    const uint8_t dle[] = {0x10, 0x31};
    EXPECT_EQ(frame_command_code(dle, 2), 0x1031);
    EXPECT_EQ(frame_command_code(dle, 1), 0x1000);
}

} // namespace
