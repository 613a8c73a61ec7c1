// The pool of packet identifiers the program's commands and the host relay
// share, and the header readings that name a request's identifier and the
// request a reply answers, whatever their check sums.
#include "PacketIds.h"
#include "TMCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PacketIdPool, NextPassesOverTheIdentifiersInFlight)
{
    PacketIdPool pool;
    EXPECT_EQ(pool.Next(), 0x20);
    pool.Sent(0x21, 0x45, 0);
    pool.Sent(0x22, 0x45, 0);
    EXPECT_EQ(pool.Next(), 0x23);
    EXPECT_TRUE(pool.Done(0x21, 0x45));
    // Round the range: 0x7F, then the freed 0x21, never the busy 0x22.
    for (int id = 0x24; id <= 0x7F; ++id)
        EXPECT_EQ(pool.Next(), id);
    EXPECT_EQ(pool.Next(), 0x20);
    EXPECT_EQ(pool.Next(), 0x21);
    EXPECT_EQ(pool.Next(), 0x23);
    EXPECT_EQ(pool.Busy(), 1u);
}

// Only the answer that names a request's identifier and code frees it;
// with every identifier busy, Take waits (-1) until one has been in flight
// HoldMs and gives that one up, while Next gives the one busy longest.
TEST(PacketIdPool, AnIdentifierStaysTakenUntilItsOwnAnswerOrHoldMs)
{
    PacketIdPool pool;
    const int first = pool.Take(0x03, 1000);
    ASSERT_EQ(first, 0x20);
    EXPECT_FALSE(pool.Done(uint8_t(first), 0x45)) << "an answer of another code";
    EXPECT_TRUE(pool.InFlight(uint8_t(first)));
    for (uint32_t i = 1; i < PacketIdPool::Count; ++i)
        ASSERT_GE(pool.Take(0x45, 2000 + i), 0);
    EXPECT_EQ(pool.Take(0x45, 1000 + PacketIdPool::HoldMs - 1), -1);
    EXPECT_EQ(pool.Next(), first);
    EXPECT_EQ(pool.Take(0x45, 1000 + PacketIdPool::HoldMs), first);
    EXPECT_FALSE(pool.Done(uint8_t(first), 0x03)) << "given up to another request";
    pool.Release(0x30);
    EXPECT_EQ(pool.Take(0x45, 5000), 0x30);
    EXPECT_EQ(pool.Busy(), PacketIdPool::Count);
    pool.Clear();
    EXPECT_EQ(pool.Busy(), 0u);
}

TEST(FrameNames, ReadsARequestsHeaderWhateverTheCheckSum)
{
    TMCommand request;
    ASSERT_GT(request.Begin(0x45), 0);
    ASSERT_GT(request.End(), 0);
    Bytes sent(request.FrameData(), request.FrameData() + request.FrameSize());
    Bytes bad = sent;
    bad.back() = bad.back() == '0' ? '1' : '0';
    auto frame = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    const struct {
        const char *what;
        Bytes bytes;
        int id, code; // -1: names nothing
    } cases[] = {
        {"a request", sent, request.PacketId(), 0x45},
        {"a request with a wrong check sum", bad, request.PacketId(), 0x45},
        {"a request cut after its header", frame("\x02KVMZ\x41" "4C\x1C"), 0x41, 0x4C},
        {"a reply: no password", frame("\x02\x41" "4C\x1C" "00\x1C\x03" "0000"), -1, -1},
        {"a field 0 longer than a request's", frame("\x02KVMZ\x20" "45\x41" "4C\x1C\x03" "0000"), -1, -1},
        {"a field 0 shorter than a request's", frame("\x02KVM\x41" "4C\x1C\x03" "0000"), -1, -1},
        {"no FS", frame("\x02KVMZ\x41" "4C\x03" "0000"), -1, -1},
        {"a lower-case code", frame("\x02KVMZ\x41" "4c\x1C\x03" "0000"), -1, -1},
        {"an identifier out of range", frame("\x02KVMZ\x19" "45\x1C\x03" "0000"), -1, -1},
        {"no STX", frame("\x15KVMZ\x41" "45\x1C\x03" "0000"), -1, -1},
        {"a field 0 too short", frame("\x02" "4\x1C\x03" "0000"), -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t id = 0, code = 0;
        EXPECT_EQ(FrameNames(c.bytes.data(), uint32_t(c.bytes.size()), &id, &code), c.id >= 0);
        if (c.id >= 0) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(code, c.code);
        }
    }
    EXPECT_FALSE(FrameNames(nullptr, 10, nullptr, nullptr));
}

// A reply answers the request its first five bytes name, however it goes
// on; without a reply's header there it answers none, even where the
// reading of a request's field 0 would find an identifier. The pool frees
// exactly that request as the queue takes the reply.
TEST(ReplyNames, OnlyAReplysHeaderNamesItsRequest)
{
    auto frame = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    TMCommand request;
    ASSERT_GT(request.Begin(0x45), 0);
    ASSERT_GT(request.End(), 0);
    const struct {
        const char *what;
        Bytes bytes;
        int id, code; // -1: names nothing
    } cases[] = {
        {"a reply", frame("\x02\x41" "4C\x1C" "00\x1C\x03" "0000"), 0x41, 0x4C},
        {"its header alone", frame("\x02\x41" "4C\x1C"), 0x41, 0x4C},
        {"its header and ETX", frame("\x02\x41" "4C\x1C\x03"), 0x41, 0x4C},
        {"an identifier outside the pool", frame("\x02\x10" "45\x1C\x03" "0000"), 0x10, 0x45},
        {"four bytes", frame("\x02\x41" "4C"), -1, -1},
        {"one byte", frame("\x02"), -1, -1},
        {"the separator a byte late", frame("\x02X\x41" "4C\x1C\x03" "0000"), -1, -1},
        {"a request's header", Bytes(request.FrameData(), request.FrameData() + request.FrameSize()), -1, -1},
        {"a lower-case code", frame("\x02\x41" "4c\x1C\x03" "0000"), -1, -1},
        {"no STX", frame("\x15\x41" "45\x1C\x03" "0000"), -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t id = 0, code = 0;
        EXPECT_EQ(ReplyNames(c.bytes.data(), uint32_t(c.bytes.size()), &id, &code), c.id >= 0);
        if (c.id >= 0) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(code, c.code);
        }
        PacketIdPool pool;
        pool.Sent(0x41, 0x4C, 0);
        pool.Sent(0x10, 0x45, 0);
        EXPECT_EQ(pool.Answered(c.bytes.data(), uint32_t(c.bytes.size())), c.id == 0x41);
        EXPECT_EQ(pool.InFlight(0x41), c.id != 0x41);
    }
    EXPECT_FALSE(ReplyNames(nullptr, 10, nullptr, nullptr));
}

} // namespace
