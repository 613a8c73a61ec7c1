// srvsim: the server stand-in as a program, to run beside cashdesk and
// kktsim. See README.md.

#include "CommandLine.h"
#include "SrvSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Set only by the signal handler and polled by the main loop; volatile sig_atomic_t lets the
// handler's write be seen there.
volatile std::sig_atomic_t g_stop = 0;

void OnStop(int)
{
    g_stop = 1;
}

// Exits 0 when the text goes to stdout, as a help request, and 2 when it goes to stderr after a
// bad option.
int Usage(FILE *to)
{
    std::fputs("usage: srvsim [--scenario FILE] [--dir DIR] [--port N] [--port-file FILE] [--journal FILE] [--check]\n"
               "  --scenario FILE   faults and refusals (default: DIR/scenario when present)\n"
               "  --dir DIR         the stand-in's files (default: the current folder)\n"
               "  --port N          the port on 127.0.0.1 (default 0: any free one)\n"
               "  --port-file FILE  where the port goes (default: DIR/srvsim.port)\n"
               "  --journal FILE    JSON lines of every accept, request, answer, fault and close\n"
               "                    (default: DIR/journal.jsonl)\n"
               "  --check           read the scenario and exit\n"
               "signals: TERM/INT stop\n",
               to);
    return to == stdout ? 0 : 2;
}

// Writes to path.new and renames it over path, so a reader never sees a half-written file; it
// fails if the open, write, close or rename fails, and leaves the .new file behind.
bool WriteFile(const std::string &path, const std::string &text)
{
    std::string tmp = path + ".new";
    FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    bool ok = std::fputs(text.c_str(), f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    srvsim::Config config;
    std::string scenario, portFile;
    bool check = false;
    // A status of zero or more means exit with it at once. The extra handler returns -1 for any
    // option other than --port.
    const int status = commandline::Read(
        argc, argv, "srvsim",
        {{"--scenario", &scenario}, {"--dir", &config.dir}, {"--journal", &config.journal}, {"--port-file", &portFile}},
        {{"--check", &check}}, Usage,
        [&](const std::string &a, const std::function<bool(std::string &)> &next) {
            if (a != "--port")
                return -1;
            std::string port;
            char *end = nullptr;
            // config.port is reset to 0 first. "70000" and "-1" both parse above 65535, and "80x"
            // leaves end on 'x', so each is refused.
            if (!next(port) || port.empty() || (config.port = 0, std::strtoul(port.c_str(), &end, 10) > 65535) ||
                *end != '\0') {
                std::fprintf(stderr, "srvsim: --port needs a number 0-65535\n");
                return 2;
            }
            // The text was checked above, so this second parse fits in 16 bits.
            config.port = static_cast<uint16_t>(std::strtoul(port.c_str(), nullptr, 10));
            return 0;
        });
    if (status >= 0)
        return status;
    // Without --scenario, DIR/scenario is used only if it is readable.
    if (scenario.empty() && access((config.dir + "/scenario").c_str(), R_OK) == 0)
        scenario = config.dir + "/scenario";
    srvsim::Server server(config);
    if (!scenario.empty()) {
        std::string error;
        if (!server.LoadFile(scenario, &error)) {
            std::fprintf(stderr, "srvsim: %s: %s\n", scenario.c_str(), error.c_str());
            return 2;
        }
    }
    // --check ends here, before any socket, signal handler or file is set up.
    if (check)
        return 0;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // With SIGPIPE ignored, writing to a peer that has closed gives an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    if (server.Open(&error) != 0) {
        std::fprintf(stderr, "srvsim: %s\n", error.c_str());
        return 1;
    }
    if (!scenario.empty())
        server.Note("scenario " + scenario);
    if (portFile.empty())
        portFile = config.dir + "/srvsim.port";
    std::string pidPath = config.dir + "/srvsim.pid";
    // Written only after Open, so the port file holds the bound port even when --port 0 lets the
    // system choose.
    if (!WriteFile(pidPath, std::to_string(getpid()) + "\n") ||
        !WriteFile(portFile, std::to_string(server.Port()) + "\n")) {
        std::fprintf(stderr, "srvsim: cannot write %s or %s\n", pidPath.c_str(), portFile.c_str());
        return 1;
    }
    std::fprintf(stderr, "srvsim: serving 127.0.0.1:%u, files in %s\n", server.Port(), config.dir.c_str());
    // A signal ends the loop only once the current Pump call returns.
    while (!g_stop)
        server.Pump(20);
    server.Close();
    unlink(pidPath.c_str());
    unlink(portFile.c_str());
    return 0;
}
