/*
 * Takes over fsync, rename and unlink for the whole test program, forwarding each to the next
 * definition found by dlsym. While a FileCallSpy lives, each call adds one text line to a list
 * shared by all threads under one mutex. An fsync of one chosen folder can return a set error
 * instead of flushing. SpyPath writes every path in one form, so a path from a descriptor and a
 * name compare alike.
 */
#include "FileCallSpy.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one lock over the four values below; each access holds it only for a short copy or change.
pthread_mutex_t spyLock = PTHREAD_MUTEX_INITIALIZER;
bool spying = false;
std::vector<std::string> *calls = nullptr;
std::string failFolder;
int failError = 0;

template <typename F> F realCall(const char *name)
{
    // RTLD_NEXT skips this program's own definition and finds the next one, the C library's.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void note(const std::string &call)
{
    pthread_mutex_lock(&spyLock);
    // Checked under the lock, so a destructor in another thread cannot free the list between the
    // test and the push.
    if (spying && calls)
        calls->push_back(call);
    pthread_mutex_unlock(&spyLock);
}

bool isSpying()
{
    pthread_mutex_lock(&spyLock);
    const bool on = spying;
    pthread_mutex_unlock(&spyLock);
    return on;
}

std::string fdPath(int fd)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink does not end the text with a zero, so only n bytes are taken; a descriptor with no
    // readable link reads as "?".
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n < 0 ? std::string("?") : std::string(target, static_cast<size_t>(n));
}

} // namespace

std::string SpyPath(const std::string &path)
{
    // The folder resolved, the last name as given: a name just removed or
    // not made yet has no real path of its own.
    const size_t slash = path.rfind('/');
    // "d/f" splits into "d" and "f", "/f" into "/" and "f", and "f" into "." and "f".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char real[PATH_MAX];
    // A folder that cannot be resolved leaves the path as given.
    if (!realpath(folder.c_str(), real))
        return path;
    const std::string base(real);
    if (name.empty() || name == ".")
        return base;
    // With base "/" this gives "/f" rather than "//f".
    return base == "/" ? "/" + name : base + "/" + name;
}

FileCallSpy::FileCallSpy()
{
    pthread_mutex_lock(&spyLock);
    // A spy made while another lives drops the earlier calls.
    delete calls;
    calls = new std::vector<std::string>;
    failFolder.clear();
    failError = 0;
    spying = true;
    pthread_mutex_unlock(&spyLock);
}

FileCallSpy::~FileCallSpy()
{
    pthread_mutex_lock(&spyLock);
    spying = false;
    failFolder.clear();
    failError = 0;
    delete calls;
    calls = nullptr;
    pthread_mutex_unlock(&spyLock);
}

std::vector<std::string> FileCallSpy::Calls(const std::string &under) const
{
    std::vector<std::string> out;
    pthread_mutex_lock(&spyLock);
    if (calls)
        for (const std::string &c : *calls)
            if (under.empty() || c.find(under) != std::string::npos || c.compare(0, 5, "mark ") == 0)
                out.push_back(c);
    pthread_mutex_unlock(&spyLock);
    return out;
}

void FileCallSpy::Mark(const std::string &what) { note("mark " + what); }

void FileCallSpy::FailFolder(const std::string &path, int error)
{
    pthread_mutex_lock(&spyLock);
    failFolder = path;
    failError = error;
    pthread_mutex_unlock(&spyLock);
}

extern "C" int fsync(int fd)
{
    static const auto real = realCall<int (*)(int)>("fsync");
    if (!isSpying())
        return real(fd);
    // fstat, readlink and realpath can change errno, so the caller's value is put back before the
    // real call.
    const int was = errno;
    struct stat st;
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const std::string path = fdPath(fd);
    note((folder ? "fsync-folder " : "fsync ") + path);
    pthread_mutex_lock(&spyLock);
    // Only a folder whose descriptor path equals failFolder exactly fails, and only while
    // failError is not zero.
    const int error = folder && failError && path == failFolder ? failError : 0;
    pthread_mutex_unlock(&spyLock);
    if (error) {
        errno = error;
        return -1;
    }
    errno = was;
    return real(fd);
}

// Noted once done: a rename or unlink that fails changed nothing.
extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto real = realCall<int (*)(const char *, const char *)>("rename");
    const int r = real(from, to);
    if (r == 0 && isSpying()) {
        // SpyPath's realpath may set errno even after a successful rename.
        const int error = errno;
        note("rename " + SpyPath(from) + " " + SpyPath(to));
        errno = error;
    }
    return r;
}

extern "C" int unlink(const char *path) noexcept
{
    static const auto real = realCall<int (*)(const char *)>("unlink");
    const int r = real(path);
    if (r == 0 && isSpying()) {
        const int error = errno;
        note("unlink " + SpyPath(path));
        errno = error;
    }
    return r;
}
