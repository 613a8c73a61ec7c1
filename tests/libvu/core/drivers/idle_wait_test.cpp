// The UI thread's pause: it ends on a wake or on input waiting on the
// keypad and touch-panel FIFOs, and otherwise sleeps its time out. Waits
// that must end early are given a minute: a fault shows as the wrong
// result, never as a test that waits for ever. Nothing here is timed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "terminal_fixture.h"
#include "vuIdleWait.h"
#include "vuKeyboard.h"
#include "vuTouchPad.h"

namespace {

const uint32_t kLong = 60000; // ends early, or the result shows the fault
const uint32_t kShort = 20;   // runs out: nothing is there to end it

class IdleWait : public TerminalRoot {
protected:
    void SetUp() override
    {
        TerminalRoot::SetUp();
        OsRegSetValue("ro.fac.touchscreen", "1");
        vuKeyboard::Init();
        vuTouchPad::Init();
        kp = writer("/dev/keypad");
        tp = writer("/dev/tp");
        ASSERT_TRUE(wait.Open());
    }
    void TearDown() override
    {
        wait.Close();
        vuTouchPad::Done();
        vuKeyboard::Done();
        TerminalRoot::TearDown();
    }
    vuIdleWait::Result Wait(uint32_t ms)
    {
        const int devices[] = {vuKeyboard::GetDescriptor(), vuTouchPad::GetDescriptor()};
        return wait.Wait(ms, devices, 2);
    }
    // A pseudo-terminal: its master side, and its line opened non-blocking
    // (-1 when it cannot be opened).
    static void OpenPty(int &master, int &line)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        line = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }

    vuIdleWait wait;
    int kp = -1, tp = -1;
};

TEST_F(IdleWait, DriversOfferTheirFifos)
{
    EXPECT_GE(vuKeyboard::GetDescriptor(), 0);
    EXPECT_GE(vuTouchPad::GetDescriptor(), 0);
}

TEST_F(IdleWait, WakeOrInputEndsTheWaitAndNothingElseDoes)
{
    struct {
        const char *what;
        std::function<void()> before;
        uint32_t ms;
        vuIdleWait::Result expected;
    } table[] = {
        {"nothing", [] {}, kShort, vuIdleWait::TimedOut},
        {"a wake before the wait", [this] { wait.Wake(); }, kLong, vuIdleWait::Woken},
        {"two wakes, then Clear", [this] { wait.Wake(); wait.Wake(); wait.Clear(); }, kShort,
         vuIdleWait::TimedOut},
        {"a key press", [this] { press(kp, 28); }, kLong, vuIdleWait::Input},
        {"a key release", [this] { release(kp, 28); }, kLong, vuIdleWait::Input},
        {"a touch sample", [this] { send(tp, vuInputRecord::Absolute, vuInputRecord::AxisX, 5); },
         kLong, vuIdleWait::Input},
        {"a wake and a key: the wake first", [this] { press(kp, 2); wait.Wake(); }, kLong,
         vuIdleWait::Woken},
    };
    for (const auto &c : table) {
        c.before();
        EXPECT_EQ(Wait(c.ms), c.expected) << c.what;
        // What the next pass would do: forget the wake, read the devices.
        wait.Clear();
        vuKeyboard::Flush();
        vuTouchPad::Flush();
        EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << c.what << ": once read, nothing is left";
    }
}

TEST_F(IdleWait, AWakeFromAnotherThreadDuringTheWaitEndsIt)
{
    std::thread waker([this] { wait.Wake(); });
    EXPECT_EQ(Wait(kLong), vuIdleWait::Woken);
    waker.join();
    EXPECT_EQ(Wait(kLong), vuIdleWait::Woken) << "a wake lasts until it is cleared";
    wait.Clear();
    std::thread typist([this] { tap(kp, 5); });
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input);
    typist.join();
    EXPECT_EQ(vuKeyboard::GetKey(), '4');
}

// Descriptors an application names end the wait on their input like the
// devices; once the watch names others (or none), the old ones wait on
// nothing, though their input stays unread.
TEST_F(IdleWait, WatchedDescriptorsEndItUntilTheWatchMovesOn)
{
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    char byte = 0;
    wait.Watch(a, 1);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "nothing to read yet";
    std::thread writer([&] { EXPECT_EQ(write(a[1], "x", 1), 1); });
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input);
    writer.join();
    ASSERT_EQ(read(a[0], &byte, 1), 1);

    const int both[] = {-1, b[0], a[0]};
    wait.Watch(both, 3);
    ASSERT_EQ(write(a[1], "y", 1), 1);
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input) << "the second one named";
    ASSERT_EQ(read(a[0], &byte, 1), 1);

    wait.Watch(b, 1);
    ASSERT_EQ(write(a[1], "z", 1), 1);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "no longer watched";
    wait.Watch(nullptr, 0);
    ASSERT_EQ(write(b[1], "w", 1), 1);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "the watch ended";
    EXPECT_EQ(read(a[0], &byte, 1), 1) << "what came meanwhile is still there";
    EXPECT_EQ(read(b[0], &byte, 1), 1);

    // A watched pipe whose writer has gone is no input either.
    close(b[1]);
    wait.Watch(b, 1);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
    wait.Watch(nullptr, 0);
    for (int fd : {a[0], a[1], b[0]})
        close(fd);
}

// A watched link whose other side hung up reports input, error and
// hang-up at once, and would again at every wait: it ends none, so the UI
// thread rests (its pass finds the failure when it reads). Input on a live
// link and on the devices still ends the wait.
TEST_F(IdleWait, AWatchedLinkThatHungUpEndsNoWait)
{
    int master = -1, line = -1;
    OpenPty(master, line);
    ASSERT_GE(line, 0);
    termios raw;
    ASSERT_EQ(tcgetattr(line, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(line, TCSANOW, &raw), 0);
    int ended[2];
    ASSERT_EQ(pipe(ended), 0);
    ASSERT_EQ(write(ended[1], "x", 1), 1);
    close(ended[1]); // a byte left, its writer gone: input and hang-up

    wait.Watch(&line, 1);
    ASSERT_EQ(write(master, "ab", 2), 2);
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input) << "the live line's input";
    char buf[4];
    EXPECT_EQ(read(line, buf, sizeof buf), 2);
    close(master);
    const int both[] = {line, ended[0]};
    wait.Watch(both, 2);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "pass " << pass;
    press(kp, 28);
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input) << "a key still ends it";
    vuKeyboard::Flush();
    wait.Watch(nullptr, 0);
    close(line);
    close(ended[0]);
}

// A link named for its hang-up only: its input ends no wait (the pass does
// not read it now), its hang-up ends the next one at once, over a pty and
// over a TCP connection whose peer is reset (a peer that only shut its
// sending side is no hang-up); Unwatch takes it out.
TEST_F(IdleWait, ALinkWatchedForItsHangUpEndsAWaitOnlyByIt)
{
    int master = -1, line = -1;
    OpenPty(master, line);
    ASSERT_GE(line, 0);
    wait.WatchHangUp(&line, 1);
    ASSERT_EQ(write(master, "ab\n", 3), 3);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "input unread";
    close(master);
    EXPECT_EQ(Wait(kLong), vuIdleWait::HungUp);
    wait.Unwatch(line);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
    close(line);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len), 0);
    int peer = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    int client = accept(listener, nullptr, nullptr);
    ASSERT_GE(client, 0);
    wait.WatchHangUp(&client, 1);
    ASSERT_EQ(shutdown(peer, SHUT_WR), 0);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "its input ended, its reading goes on";
    linger reset{1, 0};
    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    close(peer);
    EXPECT_EQ(Wait(kLong), vuIdleWait::HungUp);
    wait.WatchHangUp(nullptr, 0);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
    close(client);
    close(listener);
}

// Unwatch takes one descriptor out and leaves the others: one closed and
// its number given anew is not waited on.
TEST_F(IdleWait, UnwatchTakesOneOut)
{
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    const int both[] = {a[0], b[0]};
    wait.Watch(both, 2);
    wait.Unwatch(a[0]);
    ASSERT_EQ(write(a[1], "x", 1), 1);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
    ASSERT_EQ(write(b[1], "y", 1), 1);
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input);
    wait.Watch(nullptr, 0);
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}

// A limit shortens the waits longer than it, and says so; input and wakes
// still end them first; lifted, the waits last as asked again.
TEST_F(IdleWait, LimitShortensLongerWaitsUntilLifted)
{
    const struct {
        const char *what;
        uint32_t limit, ms;
        std::function<void()> before;
        vuIdleWait::Result expected;
    } table[] = {
        {"no limit", 0, kShort, [] {}, vuIdleWait::TimedOut},
        {"a long wait limited", kShort, kLong, [] {}, vuIdleWait::Limited},
        {"a wait shorter than the limit", kLong, kShort, [] {}, vuIdleWait::TimedOut},
        {"a key first", kShort, kLong, [this] { press(kp, 28); }, vuIdleWait::Input},
        {"a wake first", kShort, kLong, [this] { wait.Wake(); }, vuIdleWait::Woken},
    };
    for (const auto &c : table) {
        wait.Limit(c.limit);
        c.before();
        EXPECT_EQ(Wait(c.ms), c.expected) << c.what;
        wait.Clear();
        vuKeyboard::Flush();
    }
    wait.Limit(0);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "lifted";
}

// A FIFO whose last writer went away reads as hung up until a writer comes
// back: that is no input, and it must not end the wait (the UI thread would
// spin); the first record of a new writer is input again.
TEST_F(IdleWait, AKeypadWithoutWriterIsNoInput)
{
    for (int fd : writers)
        close(fd);
    writers.clear();
    int once = open((root + "/dev/keypad").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(once, 0);
    close(once);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut) << "and again on the next wait";

    int again = open((root + "/dev/keypad").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(again, 0);
    tap(again, 2);
    close(again);
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input) << "data left by a writer that has gone";
    EXPECT_EQ(vuKeyboard::GetKey(), '1');
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
}

TEST_F(IdleWait, ClosedWaitStillSleepsAndEndsOnInput)
{
    wait.Close();
    EXPECT_FALSE(wait.IsOpen());
    wait.Wake(); // harmless
    wait.Clear();
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
    tap(kp, 3);
    EXPECT_EQ(Wait(kLong), vuIdleWait::Input);
    const int none[] = {-1, -1};
    EXPECT_EQ(wait.Wait(kShort, none, 2), vuIdleWait::TimedOut) << "no descriptors at all";
    ASSERT_TRUE(wait.Open());
    EXPECT_EQ(Wait(0), vuIdleWait::TimedOut) << "no time to wait";
}

// A regular file in the device's place always reads as ready: the drivers
// do not offer it for waiting (the pass still reads it as before).
TEST_F(IdleWait, RegularFilesAreNotOfferedForWaiting)
{
    vuTouchPad::Done();
    vuKeyboard::Done();
    for (const char *dev : {"/dev/keypad", "/dev/tp"}) {
        ASSERT_EQ(unlink((root + dev).c_str()), 0);
        int fd = open((root + dev).c_str(), O_WRONLY | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    vuKeyboard::Init();
    vuTouchPad::Init();
    EXPECT_EQ(vuTouchPad::IsPresent(), 1) << "the panel is there";
    EXPECT_EQ(vuKeyboard::GetDescriptor(), -1);
    EXPECT_EQ(vuTouchPad::GetDescriptor(), -1);
    EXPECT_EQ(Wait(kShort), vuIdleWait::TimedOut);
}

} // namespace
