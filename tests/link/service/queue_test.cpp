// The queue itself: queries, monitor text, flush, a full queue, and every
// call while no queue is attached.

#include "ServiceApi.h"
#include "ServiceFixture.h"
#include "TMCommand.h"

#include <cstring>
#include <functional>
#include <sys/ipc.h>
#include <sys/msg.h>

using namespace servicetest;

namespace {

// The number of messages on the queue as IPC_STAT reports it; a failing msgctl, as for a removed
// queue, reads as zero.
size_t Waiting(int queue)
{
    msqid_ds ds;
    return msgctl(queue, IPC_STAT, &ds) == 0 ? ds.msg_qnum : 0;
}

// Each query is answered with a kind and a payload: the version text as kind 2 with ten bytes, the
// version as kind 4 with four 32-bit numbers, and a one-byte kind-0 message with a one-byte kind-0
// answer.
TEST_F(ServiceTest, QueriesAndControlByteAreAnswered)
{
    uint8_t kind = 0xFF;
    uint8_t buf[64];
    ASSERT_EQ(ServiceQueryVersionText(), 0);
    int n = ServiceReceive(&kind, buf, sizeof buf, 500);
    ASSERT_EQ(n, 10);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 10), "KKTSIM 1.0");

    ASSERT_EQ(ServiceQueryVersion(), 0);
    ASSERT_EQ(ServiceReceive(&kind, buf, sizeof buf, 500), 16);
    EXPECT_EQ(kind, 4);
    uint32_t v[4];
    // memcpy out of the byte buffer rather than a cast, since buf has no alignment guarantee for
    // uint32_t.
    std::memcpy(v, buf, sizeof v);
    EXPECT_EQ(v[0], 1u);
    EXPECT_EQ(v[3], 1u);

    const uint8_t one = 1;
    ASSERT_EQ(ServiceSend(0, &one, 1), 0);
    ASSERT_EQ(ServiceReceive(&kind, buf, sizeof buf, 500), 1);
    EXPECT_EQ(kind, 0);

    EXPECT_EQ(ServiceSend(1, nullptr, 3), -1) << "null data with a length";
    // A 4096-byte payload and an empty frame are refused with -1 as well.
    EXPECT_EQ(ServiceSend(1, buf, 4096), -1);
    EXPECT_EQ(ServiceSendFrame(buf, 0), -1);

    // Nothing waiting: one try without a pause, or polls until the time-out.
    uint32_t start = OsGetTickCount();
    // -4 means nothing arrived within the time-out.
    EXPECT_EQ(ServiceReceive(&kind, buf, sizeof buf, 0), -4);
    // These exact comparisons require the tick count to advance only by the call's own pauses: not
    // at all with a time-out of 0, exactly 100 ms with 100.
    EXPECT_EQ(OsGetTickCount(), start);
    EXPECT_EQ(ServiceReceive(&kind, buf, sizeof buf, 100), -4);
    EXPECT_EQ(OsGetTickCount() - start, 100u);
}

// Every short command the cash register sends (DLE and one character) gets
// one status byte back as a kind-1 answer; an unknown one gets none.
TEST_F(ServiceTest, ShortCommandsGetOneStatusByte)
{
    struct Case {
        char command;
        kktsim::Mode mode;
        int status; // -1: no answer
    } cases[] = {
        {'9', kktsim::Mode::Normal, 0x00}, {'9', kktsim::Mode::Service, 0x04}, {'9', kktsim::Mode::Update, 'C'},
        {'0', kktsim::Mode::Normal, 0x28}, {'7', kktsim::Mode::Normal, 0x00}, {'6', kktsim::Mode::Normal, 0x00},
        {'8', kktsim::Mode::Normal, 0x00}, {'C', kktsim::Mode::Normal, 0x00}, {'X', kktsim::Mode::Normal, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.command));
        // The answer to '9' depends on the mode: 0x00 in Normal, 0x04 in Service, 'C' in Update.
        sim_->SetMode(c.mode);
        // A short command is DLE (0x10) followed by one character, sent as a raw frame.
        const uint8_t request[2] = {0x10, static_cast<uint8_t>(c.command)};
        ASSERT_EQ(ServiceSendFrame(request, sizeof request), 0);
        uint8_t kind = 0xFF;
        uint8_t buf[16];
        const int n = ServiceReceive(&kind, buf, sizeof buf, 100);
        if (c.status < 0) {
            EXPECT_EQ(n, -4);
            continue;
        }
        ASSERT_EQ(n, 1);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(buf[0], c.status);
    }
    // The count includes the unanswered 'X', so a short command is journalled even when it gets no
    // answer.
    EXPECT_EQ(Journal(1).size(), sizeof cases / sizeof cases[0]) << "each one journalled";
}

// An empty message gets the prompt '>' alone; text is echoed with its CR followed by LF and then
// the prompt. Null data with a length and a 4097-byte message are refused with -1.
TEST_F(ServiceTest, MonitorEchoesWithAPrompt)
{
    char out[64];
    ASSERT_EQ(ServiceMonitorSend(nullptr, 0), 0) << "an empty message asks for the prompt";
    ASSERT_EQ(ServiceMonitorReceive(out, sizeof out, 500), 1);
    EXPECT_EQ(out[0], '>');
    ASSERT_EQ(ServiceMonitorSend("ver\r", 4), 0);
    int n = ServiceMonitorReceive(out, sizeof out, 500);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), "ver\r\n>");
    EXPECT_EQ(ServiceMonitorSend(nullptr, 1), -1);
    EXPECT_EQ(ServiceMonitorSend(out, 4097), -1);
}

TEST_F(ServiceTest, OversizeMessagesAreCutForReceivesAndGoWithTheFlush)
{
    sim_->Stop();
    struct {
        long type;
        char text[6000];
    } big;
    big.type = 2;
    std::memset(big.text, 'z', sizeof big.text);
    struct {
        long type;
        char text[2];
    } small = {2, {1, 'k'}};
    ASSERT_EQ(msgsnd(ServiceQueueId(), &big, sizeof big.text, IPC_NOWAIT), 0);
    ASSERT_EQ(msgsnd(ServiceQueueId(), &small, sizeof small.text, IPC_NOWAIT), 0);
    uint8_t kind = 0;
    uint8_t buf[16];
    // The 6000-byte answer comes back as its first byte 'z' for the kind and the next 16 bytes;
    // the rest of it is discarded.
    EXPECT_EQ(ServiceReceive(&kind, buf, sizeof buf, 0), 16) << "cut to the buffer";
    EXPECT_EQ(kind, 'z');
    EXPECT_EQ(ServiceReceive(&kind, buf, sizeof buf, 0), 1) << "the next answer is not hidden behind it";
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(buf[0], 'k');

    ASSERT_EQ(msgsnd(ServiceQueueId(), &big, sizeof big.text, IPC_NOWAIT), 0);
    ASSERT_EQ(ServiceQueryState(), 0) << "a request the service has not taken";
    EXPECT_EQ(ServiceFlush(), 0);
    EXPECT_EQ(Waiting(ServiceQueueId()), 0u) << "the flush takes every type, over-size ones too";
}

// Every operation that flushes before its exchange drains the stale request
// and print job waiting before it, but a log line sent just before reaches
// the service's log. The stand-in runs in lock-step: it takes nothing from
// the queue until the operation's first pause, after its flush.
TEST_F(ServiceTest, FlushLeavesLogLinesForTheService)
{
    struct Case {
        const char *name;
        // An ASSERT inside a lambda only returns from that lambda, so a failed frame build in
        // Execute ends that case alone, with the failure still recorded.
        std::function<void()> run;
    } cases[] = {
        {"Execute", [] { TMCommand c; ASSERT_GT(c.GetFNStatus(), 0); EXPECT_EQ(ServiceExecute(c, 1000), 0); }},
        {"GetPrnStatus", [] { EXPECT_EQ(GetPrnStatus(1000), 0); }},
        {"PrintText", [] { EXPECT_EQ(ServicePrintText("job", 0, 1000), 0); }},
        {"WaitReady", [] { EXPECT_EQ(ServiceWaitReady(1, 1000), 1); }},
    };
    // The log file keeps every earlier case's line, so the expected text grows with each case.
    std::string expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Before each operation a stale print job and a version query are queued, then a log line.
        // The operation's flush must drain the first two but not the log line, which the checks of
        // Journal(5) and Journal(1) after the loop confirm.
        ASSERT_EQ(ServicePrintText("stale", 0, 0), 0);
        ASSERT_EQ(ServiceQueryVersion(), 0);
        const std::string line = std::string("before ") + c.name + "\n";
        ASSERT_EQ(ServiceLogText(line.c_str()), 0);
        expected += line;
        c.run();
        sim_->Sync();
        EXPECT_EQ(ReadFile(sim_->LogPath()), expected);
    }
    for (const Entry &e : Journal(5))
        EXPECT_EQ(e.Get("text").find("stale"), std::string::npos) << e.line;
    for (const Entry &e : Journal(1))
        EXPECT_NE(e.Num("kind"), 4) << "the version query was drained: " << e.line;
}

TEST_F(ServiceTest, StandInKeepsAnswersWhileTheQueueIsFull)
{
    // Three inputs of 2000 line ends echo 18000 bytes: more than the queue
    // holds (16384), so part of the echo waits inside the stand-in.
    std::string input(2000, '\n');
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ServiceMonitorSend(input.data(), input.size()), 0);
    sim_->Sync();
    std::string got;
    char out[4096];
    // At most 20 receives of up to 4096 bytes, each waiting up to 100 ms, stopping once 18000
    // bytes are in; 20 times 4096 is well above what is expected.
    for (int i = 0; i < 20 && got.size() < 18000; ++i) {
        int n = ServiceMonitorReceive(out, sizeof out, 100);
        if (n > 0)
            got.append(out, n);
    }
    // Each line end comes back as CR, LF and the prompt, three bytes, so 2000 of them give 6000
    // bytes per input, and all three inputs must arrive whole and in order.
    std::string one;
    for (int i = 0; i < 2000; ++i)
        one += "\r\n>";
    EXPECT_EQ(got, one + one + one);
}

class NoQueueTest : public TempRootTest {};

TEST_F(NoQueueTest, EveryCallFailsWithoutAQueue)
{
    EXPECT_EQ(ServiceQueueId(), -1);
    uint32_t start = OsGetTickCount();
    // -2 is the answer for a missing queue, here and for most calls below.
    EXPECT_EQ(ServiceOpen(), -2);
    EXPECT_EQ(OsGetTickCount() - start, 3000u) << "one more try after 3000 ms";
    EXPECT_EQ(ServiceApi_Open(), -2);

    // Static storage lets the captureless lambdas in the table use these objects without capturing
    // them.
    static uint8_t buf[64];
    static const uint8_t settings[5] = {0};
    static TMCommand frame;
    ASSERT_GT(frame.GetFNStatus(), 0);
    struct Call {
        const char *name;
        std::function<int()> call;
        int result;
    };
    // Most calls answer -2 without a queue; CopyLog and UnloadEnd answer -13, and UnloadStep -12.
    // Argument checks run before the queue lookup, so bad arguments give -1 even here. Each
    // ServiceApi_ entry must answer like its counterpart, and Api_QueueId gives -1 like
    // ServiceQueueId.
    const Call calls[] = {
        {"Send", [] { return ServiceSend(1, buf, 1); }, -2},
        {"SendFrame", [] { return ServiceSendFrame(buf, 2); }, -2},
        {"QueryVersionText", [] { return ServiceQueryVersionText(); }, -2},
        {"QueryState", [] { return ServiceQueryState(); }, -2},
        {"QueryVersion", [] { return ServiceQueryVersion(); }, -2},
        {"MonitorSend", [] { return ServiceMonitorSend(buf, 1); }, -2},
        {"Receive", [] { uint8_t k; return ServiceReceive(&k, buf, 10, 100); }, -2},
        {"MonitorReceive", [] { return ServiceMonitorReceive(buf, 10, 100); }, -2},
        {"Flush", [] { return ServiceFlush(); }, -2},
        {"Execute", [] { return ServiceExecute(frame, 100); }, -2},
        {"WaitReady", [] { return ServiceWaitReady(3, 100); }, -2},
        {"GetPrnStatus", [] { return GetPrnStatus(0); }, -2},
        {"PrintRaw", [] { return ServicePrintRaw(buf, 3, 0); }, -2},
        {"PrintText", [] { return ServicePrintText("x", 0, 0); }, -2},
        {"PrintRequest2", [] { return ServicePrintRequest2("x", 0); }, -2},
        {"PrintRequest4", [] { return ServicePrintRequest4("x", 1, 2, 0); }, -2},
        {"PrinterSettings", [] { return ServicePrinterSettings(settings, 0); }, -2},
        {"PrintRequest5", [] { return ServicePrintRequest5(1, 0); }, -2},
        {"Log", [] { return ServiceLog(buf, 3, 30); }, -2},
        {"LogText", [] { return ServiceLogText("x"); }, -2},
        {"CopyLog", [] { return ServiceCopyLog(); }, -13},
        {"UnloadEnd", [] { return ServiceUnloadEnd(); }, -13},
        {"UnloadStep", [] { return ServiceUnloadStep("f", buf, 10, 0); }, -12},
        {"UnloadPut", [] { return ServiceUnloadPut("f", buf, 10); }, -2},
        {"UnloadGet", [] { return ServiceUnloadGet("f", buf, 10, 0); }, -2},
        // argument checks come first
        {"SendNullData", [] { return ServiceSend(1, nullptr, 5); }, -1},
        {"PrintTextNull", [] { return ServicePrintText(nullptr, 0, 0); }, -1},
        {"PrintRawEmpty", [] { return ServicePrintRaw(buf, 0, 0); }, -1},
        {"LogTextNull", [] { return ServiceLogText(nullptr); }, -1},
        {"UnloadPutEmpty", [] { return ServiceUnloadPut("f", nullptr, 0); }, -1},
        {"ReceiveNoKind", [] { return ServiceReceive(nullptr, buf, 10, 0); }, -1},
        // the flat interface answers the same
        {"Api_Send", [] { return ServiceApi_Send(1, buf, 1); }, -2},
        {"Api_SendFrame", [] { return ServiceApi_SendFrame(buf, 2); }, -2},
        {"Api_QueryVersionText", [] { return ServiceApi_QueryVersionText(); }, -2},
        {"Api_QueryState", [] { return ServiceApi_QueryState(); }, -2},
        {"Api_QueryVersion", [] { return ServiceApi_QueryVersion(); }, -2},
        {"Api_MonitorSend", [] { return ServiceApi_MonitorSend(buf, 1); }, -2},
        {"Api_Receive", [] { uint8_t k; return ServiceApi_Receive(&k, buf, 10, 0); }, -2},
        {"Api_MonitorReceive", [] { return ServiceApi_MonitorReceive(buf, 10, 0); }, -2},
        {"Api_WaitReady", [] { return ServiceApi_WaitReady(1, 100); }, -2},
        {"Api_GetPrnStatus", [] { return ServiceApi_GetPrnStatus(0); }, -2},
        {"Api_PrintRaw", [] { return ServiceApi_PrintRaw(buf, 3, 0); }, -2},
        {"Api_PrintText", [] { return ServiceApi_PrintText("x", 0, 0); }, -2},
        {"Api_PrintRequest4", [] { return ServiceApi_PrintRequest4("x", 1, 2, 0); }, -2},
        {"Api_PrintRequest2", [] { return ServiceApi_PrintRequest2("x", 0); }, -2},
        {"Api_PrinterSettings", [] { return ServiceApi_PrinterSettings(settings, 0); }, -2},
        {"Api_PrintRequest5", [] { return ServiceApi_PrintRequest5(1, 0); }, -2},
        {"Api_Log", [] { return ServiceApi_Log(buf, 3, 30); }, -2},
        {"Api_LogText", [] { return ServiceApi_LogText("x"); }, -2},
        {"Api_UnloadStep", [] { return ServiceApi_UnloadStep("f", buf, 10, 0); }, -12},
        {"Api_UnloadPut", [] { return ServiceApi_UnloadPut("f", buf, 10); }, -2},
        {"Api_UnloadGet", [] { return ServiceApi_UnloadGet("f", buf, 10, 0); }, -2},
        {"Api_Flush", [] { return ServiceApi_Flush(); }, -2},
        {"Api_QueueId", [] { return ServiceApi_QueueId(); }, -1},
        {"Api_InstallFiscalHeader", [] { return ServiceApi_InstallFiscalHeader(nullptr); }, -1},
        {"Api_RunServiceApp", [] { return ServiceApi_RunServiceApp(1); }, -2},
    };
    for (const Call &c : calls)
        EXPECT_EQ(c.call(), c.result) << c.name;
    // The flat LastStatus must read the same value as ServiceLastStatus.
    EXPECT_EQ(ServiceApi_LastStatus(), ServiceLastStatus());
    EXPECT_STREQ(ServiceApi_ClientVersion(), "3.1.0.395");
    // EXPECT_EQ on two char pointers compares addresses, so this holds only if every call returns
    // the same buffer.
    EXPECT_EQ(ServiceClientVersion(), ServiceClientVersion()) << "one static text";
}

} // namespace

namespace {

// The stand-in replaces a queue left behind by an earlier run, opens its own
// to every user, never takes the service's answers (types 2 and 4) off the
// queue, and removes its queue when it goes.
TEST_F(NoQueueTest, StandInReplacesAStaleQueueAndLeavesAnswersAlone)
{
    const int stale = msgget(111, IPC_CREAT | 0600);
    ASSERT_GE(stale, 0);
    struct {
        long type;
        char text[8];
    } msg = {1, "old"};
    ASSERT_EQ(msgsnd(stale, &msg, 4, IPC_NOWAIT), 0);
    {
        kktsim::Simulator sim;
        // Open must remove that queue and create a fresh, empty one under the same key, readable
        // and writable by every user (mode 0666).
        ASSERT_EQ(sim.Open(), 0);
        msqid_ds ds;
        EXPECT_NE(msgctl(stale, IPC_STAT, &ds), 0) << "the stale queue is gone";
        ASSERT_EQ(msgctl(sim.QueueId(), IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.msg_perm.mode & 0777, 0666u);
        EXPECT_EQ(ds.msg_qnum, 0u) << "nothing of the old queue is served";
        EXPECT_EQ(msgget(111, 0), sim.QueueId());

        for (long type : {2L, 4L}) {
            msg.type = type;
            ASSERT_EQ(msgsnd(sim.QueueId(), &msg, 4, IPC_NOWAIT), 0);
        }
        sim.Pump();
        EXPECT_EQ(Waiting(sim.QueueId()), 2u) << "answers stay for the cash register";
    }
    EXPECT_LT(msgget(111, 0), 0) << "the stand-in removes its queue";
}

} // namespace
