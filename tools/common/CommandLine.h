// A stand-in's command line, read the same way by every stand-in program:
// "--NAME VALUE" options into strings, "--NAME" flags, "--help" or "-h",
// and whatever else a program takes on its own.
#ifndef TOOLS_COMMON_COMMANDLINE_H
#define TOOLS_COMMON_COMMANDLINE_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace commandline {

struct Value {
    const char *name;
    std::string *out;
};

struct Flag {
    const char *name;
    bool *out;
};

// What a program takes beyond the listed options: other(arg, next) with
// next(out) taking the argument after it (false when there is none); -1
// when arg is not its own, 0 when taken, else the exit status to end with.
using Other = std::function<int(const std::string &arg, const std::function<bool(std::string &)> &next)>;

// Reads argv from argv[1]: -1 when the program goes on, else its exit
// status: usage(stdout)'s after "--help" or "-h", usage(stderr)'s after an
// option without its value or an argument nothing takes (said first as
// "PROGRAM: unknown argument ARG").
inline int Read(int argc, char **argv, const char *program, const std::vector<Value> &values,
                const std::vector<Flag> &flags, int (*usage)(FILE *), const Other &other = nullptr)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        bool taken = false;
        for (const Value &v : values) {
            if (a == v.name) {
                if (!next(*v.out))
                    return usage(stderr);
                taken = true;
            }
        }
        for (const Flag &f : flags) {
            if (a == f.name)
                *f.out = taken = true;
        }
        if (taken)
            continue;
        if (a == "--help" || a == "-h")
            return usage(stdout);
        const int own = other ? other(a, next) : -1;
        if (own > 0)
            return own;
        if (own < 0) {
            std::fprintf(stderr, "%s: unknown argument %s\n", program, a.c_str());
            return usage(stderr);
        }
    }
    return -1;
}

} // namespace commandline

#endif
