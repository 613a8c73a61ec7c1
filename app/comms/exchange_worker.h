// What the two exchange workers (the OFD's and the marking system's) share:
// the part of their records both have, and the steps both take with it —
// the stop signal, the connect and the send, the periodic mode's turns, a
// stop between two steps, and the thread's start and stop.
//
// The record is shared by the UI side and the worker without a lock; the
// state word hands it over (each worker's header says how).
#ifndef APP_COMMS_EXCHANGE_WORKER_H
#define APP_COMMS_EXCHANGE_WORKER_H

#include <atomic>
#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include "exchange_container.h"
#include "exchange_io.h"

class vuUI;

// The states both workers go through; a worker may have more after these.
enum exchange_state {
    EXCHANGE_IDLE = 0,
    EXCHANGE_CONNECT = 1,
    EXCHANGE_SEND = 2,
    EXCHANGE_RECEIVE = 3,
    EXCHANGE_DONE = 4,
};

struct exchange_worker_core {
    std::atomic<int> state;
    int result;               // 0, or -1 after a failed connect, send or receive
    char error_text[256];     // the worker's last failure
    char ui_error_text[256];  // the UI side's last failure
    char message[384];        // the text the server's answer carried
    uint8_t header[CONTAINER_HEADER_SIZE]; // sent, then overwritten by the answer's
    char host[256];
    uint16_t port;
    int period_ms, send_ms, recv_ms;
    uint16_t waiting;         // what waits in the drive, as last counted
    sem_t stop_sem;
    bool stop_latched;        // the worker's: a stop was seen
    pthread_t thread;
    bool running;
    // The periodic mode: the worker reads what waits in the drive itself
    // (at once at its start, then once a period has passed since its last
    // read, and the next at once after a success) and writes the answers
    // itself; nothing else drives the steps meanwhile.
    bool periodic;
    uint32_t last_read;       // tick of the last read; 0 read at once
    unsigned periodic_sent;   // what the periodic mode moved
    unsigned periodic_failed; // attempts of it that failed (each told on stderr)
};

// One look at the stop semaphore; once seen, the stop stays.
bool exchange_worker_stop_requested(exchange_worker_core &w);

// The record's server parameters, and their forgetting.
exchange_params exchange_worker_params(exchange_worker_core &w);
void exchange_worker_forget_params(exchange_worker_core &w);

// The connect step: *sock the connected socket and the state send, or -1,
// the result -1 and the state failed_state.
void exchange_worker_connect(exchange_worker_core &w, const exchange_io &io, int *sock, int failed_state);
// The send step: the header and n bytes of body, then the state receive;
// on a failure the result -1 and the state done.
void exchange_worker_send(exchange_worker_core &w, const exchange_io &io, int sock, const uint8_t *body, uint32_t n);
// A stop seen between two steps of an exchange: a failure of the next step,
// as a stop inside it would be.
void exchange_worker_stopped(exchange_worker_core &w, const exchange_io &io);

// The periodic mode's turn in the idle state: true when the next read is
// due (at once, or a period after the last), which it then counts as made.
bool exchange_worker_read_due(exchange_worker_core &w);
// The periodic mode's count of a finished exchange, poll the UI side's poll
// step (1 when it went well): a failure is told on stderr as what ("ofd: a
// document") "was not sent".
void exchange_worker_count(exchange_worker_core &w, int poll, const char *what);

// Starts the worker thread running main with the record idle: 0, or -1
// after a box (with ui) naming the server, when its parameters are not
// configured or the thread cannot start. A running worker is left as it is.
int exchange_worker_start(exchange_worker_core &w, vuUI *ui, const char *server, bool configured, int periodic,
                          void *(*main)(void *));
// Stops and joins a running worker, showing wait_text (with ui) meanwhile.
void exchange_worker_stop(exchange_worker_core &w, vuUI *ui, const char *wait_text);

#endif
