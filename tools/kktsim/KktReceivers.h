// The service queue's receivers: a thread for each message type the
// service takes, blocked in its receive, so that the program waits on the
// queue without polling it (a System V queue cannot be polled, and one
// receive cannot take some types but leave the service's own answers).
//
// The threads only take messages; they hand them over in the order taken,
// and whoever serves them (one thread) waits on Fd() becoming readable.
// They end when the queue is removed.
#ifndef KKTSIM_KKTRECEIVERS_H
#define KKTSIM_KKTRECEIVERS_H

#include <deque>
#include <mutex>
#include <stdint.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kktsim {

class Receivers {
public:
    struct Message {
        long type;
        std::string text;
        pid_t lastSender; // the queue's last sender right after the receive (type 10 only), else 0
    };

    // Starts a thread for each type; every receive takes at most max bytes
    // of text (more is cut). The threads start with the caller's signal mask.
    Receivers(int queue, const std::vector<long> &types, size_t max);
    // Joins the threads: the queue must be removed by then.
    ~Receivers();
    Receivers(const Receivers &) = delete;
    Receivers &operator=(const Receivers &) = delete;

    // Readable while messages wait to be taken (an eventfd).
    int Fd() const { return fd_; }
    // The messages taken since the last call, oldest first.
    std::deque<Message> Take();

private:
    void Run(long type);

    int queue_;
    size_t max_;
    int fd_ = -1;
    std::mutex mu_;
    std::deque<Message> taken_;
    std::vector<std::thread> threads_;
};

} // namespace kktsim

#endif
