// What the program under test does to its files, in order: every fsync
// (of a file or of a folder), rename and unlink the test program makes is
// noted while a FileCallSpy is alive, each with the absolute path it
// touched, beside the test's own marks. A folder's fsync can be made to
// fail as a full or broken disk would make it.
//
// The calls are the C library's own, taken over by this test program's
// definitions of fsync, rename and unlink (the program's libraries are
// linked into it statically, and a program's own definitions come first
// for the shared C library too): each passes to the real one unless told
// to fail. The product's code is the one shipped.
#ifndef TESTS_APP_SHELL_FILECALLSPY_H
#define TESTS_APP_SHELL_FILECALLSPY_H

#include <string>
#include <vector>

class FileCallSpy {
public:
    FileCallSpy();
    ~FileCallSpy();
    FileCallSpy(const FileCallSpy &) = delete;
    FileCallSpy &operator=(const FileCallSpy &) = delete;

    // "fsync PATH" (a file), "fsync-folder PATH", "rename FROM TO" and
    // "unlink PATH" (those that succeeded), and "mark WHAT", in the order
    // they happened: the calls whose text holds under (all when empty) and
    // every mark.
    std::vector<std::string> Calls(const std::string &under = "") const;
    // A mark of the test's own among the calls ("send").
    void Mark(const std::string &what);
    // From now on an fsync of the folder at path (absolute, no link in it)
    // fails with error, the folder left unflushed; error 0 lets it be.
    void FailFolder(const std::string &path, int error);
};

// The path as the spy writes it: absolute, "." and ".." taken out, links
// resolved (as /proc/self/fd shows a descriptor's file).
std::string SpyPath(const std::string &path);

#endif
