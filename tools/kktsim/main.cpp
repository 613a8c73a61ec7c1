// kktsim: the controller-service stand-in as a program, to run beside
// cashdesk. See README.md.

#include "CommandLine.h"
#include "KktSim.h"

#include "osal.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The handlers only set these flags; the work they ask for runs in the goOn callback passed to
// Serve, which Serve calls before every sleep.
volatile std::sig_atomic_t g_stop = 0;
// Only the last paper signal counts: USR1 then USR2 arriving before goOn runs applies just "paper
// in".
volatile std::sig_atomic_t g_paper = 0; // 1 out, 2 back in
volatile std::sig_atomic_t g_release = 0;

void OnStop(int)
{
    g_stop = 1;
}

void OnPaperOut(int)
{
    g_paper = 1;
}

void OnPaperIn(int)
{
    g_paper = 2;
}

// SIGHUP sends every reply a delay holds back, through ReleaseDelayed.
void OnRelease(int)
{
    g_release = 1;
}

int Usage(FILE *to)
{
    std::fputs("usage: kktsim [--scenario FILE] [--dir DIR] [--usb DIR] [--journal FILE] [--state FILE] [--new-drive]\n"
               "              [--check] [--print-state] [ARG]\n"
               "  --scenario FILE  answers and faults (default: DIR/scenario when present)\n"
               "  --dir DIR        the stand-in's files (default: /data/kktsim under $TERMINAL_ROOT)\n"
               "  --usb DIR        the folder standing for the USB flash drive (default: DIR/usb)\n"
               "  --journal FILE   JSON lines of every message (default: DIR/journal.jsonl)\n"
               "  --state FILE     the fiscal drive's store (default: DIR/drive.db; FILE.json: FILE.db, FILE.json read once)\n"
               "  --new-drive      forget the state left by an earlier run: a new drive as the scenario says\n"
               "  --check          read the scenario and exit\n"
               "  --print-state    print the stored state as JSON and exit\n"
               "  ARG              the start argument the cash register passes; noted in the journal\n"
               "signals: TERM/INT stop (the queue is removed), USR1 paper out, USR2 paper in\n",
               to);
    // Help asked for goes to stdout and exits 0; a usage error goes to stderr and exits 2.
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    kktsim::Config config;
    config.separateProcess = true;
    std::string scenario, startArg;
    bool check = false, newDrive = false, printState = false;
    const int status = commandline::Read(
        argc, argv, "kktsim",
        {{"--scenario", &scenario},
         {"--dir", &config.dir},
         {"--usb", &config.usbDir},
         {"--journal", &config.journal},
         {"--state", &config.state}},
        {{"--new-drive", &newDrive}, {"--check", &check}, {"--print-state", &printState}}, Usage,
        [&](const std::string &a, const std::function<bool(std::string &)> &) {
            // One start argument not starting with '-' is accepted; a second one, an empty one or
            // an unknown option is refused with -1.
            if (a.empty() || a[0] == '-' || !startArg.empty())
                return -1;
            startArg = a;
            return 0;
        });
    // A status of zero or more is the exit code Read chose (help or a bad option); a negative one
    // means go on.
    if (status >= 0)
        return status;

    kktsim::Simulator sim(config);
    // The stored state is printed before any scenario is read; with no store file, error stays
    // empty and "no store" is printed with exit 2.
    if (printState) {
        std::string json, error;
        if (access(sim.StatePath().c_str(), F_OK) != 0 || !kktsim::DriveStore::ReadJson(sim.StatePath(), json, &error)) {
            std::fprintf(stderr, "kktsim: %s: %s\n", sim.StatePath().c_str(),
                         error.empty() ? "no store" : error.c_str());
            return 2;
        }
        std::fputs(json.c_str(), stdout);
        return 0;
    }
    // DIR/scenario is used only when readable, so a missing file quietly means no scenario.
    if (scenario.empty()) {
        std::string fallback = sim.Dir() + "/scenario";
        if (access(fallback.c_str(), R_OK) == 0)
            scenario = fallback;
    }
    if (!scenario.empty()) {
        std::string error;
        if (!sim.LoadFile(scenario, &error)) {
            std::fprintf(stderr, "kktsim: %s: %s\n", scenario.c_str(), error.c_str());
            return 2;
        }
    }
    // --check stops after the scenario loaded, without opening the queue or touching the drive.
    if (check)
        return 0;
    bool drive = false;
    // Update is used only to read the scenario's drive flag under the simulator's lock.
    sim.Update([&](kktsim::Scenario &s) { drive = s.drive; });
    // Forgetting before StartDrive makes the start build the drive from the scenario instead of
    // from the old store.
    if (newDrive)
        sim.ForgetDrive();
    if (drive) {
        std::string error;
        if (!sim.StartDrive(&error)) {
            std::fprintf(stderr, "kktsim: %s (--new-drive starts afresh)\n", error.c_str());
            return 2;
        }
    }

    // sa_mask is empty and sa_flags zero; the same struct is reused, changing only the handler for
    // each signal.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnPaperOut;
    sigaction(SIGUSR1, &sa, nullptr);
    sa.sa_handler = OnPaperIn;
    sigaction(SIGUSR2, &sa, nullptr);
    sa.sa_handler = OnRelease;
    sigaction(SIGHUP, &sa, nullptr);

    // Open removes a queue left by an earlier run before creating its own.
    if (sim.Open() != 0) {
        std::perror("kktsim: cannot create the service queue");
        return 1;
    }
    sim.Note("started" + (startArg.empty() ? std::string() : " with argument " + startArg) +
             (scenario.empty() ? std::string() : ", scenario " + scenario));
    // The file holds this process's id and is removed after Serve returns; if it cannot be
    // created, serving goes on without it.
    std::string pidPath = sim.Dir() + "/kktsim.pid";
    if (FILE *f = std::fopen(pidPath.c_str(), "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
    }
    std::fprintf(stderr, "kktsim: serving queue %d, files in %s\n", sim.QueueId(), sim.Dir().c_str());

    // The same five signals make up the wake set, so any of them ends Serve's sleep and goOn sees
    // its flag at once.
    sigset_t wake;
    sigemptyset(&wake);
    for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP})
        sigaddset(&wake, sig);
    sim.Serve(wake, [&] {
        if (g_stop)
            return false;
        if (g_paper) {
            sim.SetPaperOut(g_paper == 1);
            sim.Note(g_paper == 1 ? "paper out" : "paper in");
            g_paper = 0;
        }
        // The flag is cleared before ReleaseDelayed, so a SIGHUP arriving during the release is
        // kept for the next call.
        if (g_release) {
            g_release = 0;
            sim.ReleaseDelayed();
        }
        return true;
    });
    // Close comes after Serve returned, removing the queue and ending its receivers.
    sim.Close();
    unlink(pidPath.c_str());
    return 0;
}
