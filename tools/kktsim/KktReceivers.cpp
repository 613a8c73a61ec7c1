// The service queue's receivers.

#include "KktReceivers.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

namespace kktsim {

Receivers::Receivers(int queue, const std::vector<long> &types, size_t max) : queue_(queue), max_(max)
{
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    for (long t : types)
        threads_.emplace_back(&Receivers::Run, this, t);
}

Receivers::~Receivers()
{
    for (std::thread &t : threads_)
        t.join();
    if (fd_ >= 0)
        close(fd_);
}

std::deque<Receivers::Message> Receivers::Take()
{
    uint64_t count;
    while (read(fd_, &count, sizeof count) > 0) {
    }
    std::lock_guard<std::mutex> lock(mu_);
    std::deque<Message> out;
    out.swap(taken_);
    return out;
}

void Receivers::Run(long type)
{
    std::vector<char> buf(sizeof(long) + max_);
    for (;;) {
        ssize_t n = msgrcv(queue_, buf.data(), max_, type, MSG_NOERROR);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // the queue is gone
        }
        pid_t sender = 0;
        if (type == 10) {
            // The caller holds its queue lock while it waits, so the last
            // sender is the caller, unless an answer of ours went in between.
            msqid_ds ds;
            sender = msgctl(queue_, IPC_STAT, &ds) == 0 ? ds.msg_lspid : 0;
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            taken_.push_back(Message{type, std::string(buf.data() + sizeof(long), static_cast<size_t>(n)), sender});
        }
        const uint64_t one = 1;
        while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

} // namespace kktsim
