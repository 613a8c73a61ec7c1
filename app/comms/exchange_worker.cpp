/*
 * Carries out the steps both exchange workers share on their common record: a latched look at the
 * stop semaphore, the connect and send steps that move the atomic state on, the failure kept when
 * a stop falls between steps, the periodic mode's timing and counting, and the thread's start and
 * join. Start sets up the semaphore and resets the record before the thread runs, and stop posts,
 * joins and destroys it, so the two come in pairs.
 */
#include "exchange_worker.h"

#include "error_box.h"
#include "message_box.h"
#include "osal.h"
#include "str_helpers.h"

#include <errno.h>
#include <stdio.h>

bool exchange_worker_stop_requested(exchange_worker_core &w)
{
    if (w.stop_latched)
        return true;
    // A successful sem_trywait means a stop was posted; any error other than EAGAIN (nothing
    // posted) is taken as a stop as well.
    if (sem_trywait(&w.stop_sem) == 0 || errno != EAGAIN)
        w.stop_latched = true;
    return w.stop_latched;
}

exchange_params exchange_worker_params(exchange_worker_core &w)
{
    // The host, port and timeouts are handed out as pointers into the record, so writes through
    // them change the worker's own values.
    return exchange_params{w.host, &w.port, &w.period_ms, &w.recv_ms, &w.send_ms};
}

void exchange_worker_forget_params(exchange_worker_core &w)
{
    w.host[0] = '\0';
    w.port = 0;
    w.period_ms = w.send_ms = w.recv_ms = 0;
}

void exchange_worker_connect(exchange_worker_core &w, const exchange_io &io, int *sock, int failed_state)
{
    *sock = exchange_connect(io, w.host, w.port, w.send_ms);
    if (*sock < 0) {
        w.result = -1;
        w.state.store(failed_state, std::memory_order_release);
    } else {
        w.state.store(EXCHANGE_SEND, std::memory_order_release);
    }
}

void exchange_worker_send(exchange_worker_core &w, const exchange_io &io, int sock, const uint8_t *body, uint32_t n)
{
    if (exchange_send(io, sock, w.header, CONTAINER_HEADER_SIZE, w.send_ms) < 0 ||
        exchange_send(io, sock, body, n, w.send_ms) < 0) {
        w.result = -1;
        w.state.store(EXCHANGE_DONE, std::memory_order_release);
    } else {
        w.state.store(EXCHANGE_RECEIVE, std::memory_order_release);
    }
}

void exchange_worker_stopped(exchange_worker_core &w, const exchange_io &io)
{
    // A step that already failed keeps its own failure; only a clean result becomes a stop
    // failure.
    if (w.result != 0)
        return;
    // Indexed by state, each entry naming the step the stop came before; the idle entry lies
    // outside the range checked below.
    static const char *const next[] = {nullptr, "connect", "send", "recv"};
    const int state = w.state.load(std::memory_order_acquire);
    if (state >= EXCHANGE_CONNECT && state <= EXCHANGE_RECEIVE) {
        w.result = -1;
        exchange_stopped_before(io, next[state]);
    }
}

bool exchange_worker_read_due(exchange_worker_core &w)
{
    const uint32_t now = OsGetTickCount();
    // The unsigned subtraction survives the tick counter wrapping: a last read at 0xFFFFFF00 and
    // now 0x100 gives 0x200 elapsed.
    if (w.last_read != 0 && now - w.last_read < static_cast<uint32_t>(w.period_ms))
        return false;
    w.last_read = now | 1; // never 0 once taken
    return true;
}

void exchange_worker_count(exchange_worker_core &w, int poll, const char *what)
{
    if (poll == 1) {
        ++w.periodic_sent;
        w.last_read = 0; // the next at once
    } else {
        ++w.periodic_failed;
        fprintf(stderr, "%s was not sent: %s\n", what, w.ui_error_text);
    }
}

int exchange_worker_start(exchange_worker_core &w, vuUI *ui, const char *server, bool configured, int periodic,
                          void *(*main)(void *))
{
    if (w.running)
        return 0;
    char text[160];
    if (!configured) {
        if (ui) {
            str_format(text, sizeof text, "Соединение с %s не настроено.\nОшибка в параметрах.", server);
            error_box(ui, text);
        }
        return -1;
    }
    // A stop latched or posted during a previous run must not end the new one, so the latch and
    // semaphore start clear.
    w.stop_latched = false;
    sem_init(&w.stop_sem, 0, 0);
    w.result = 0;
    w.error_text[0] = '\0';
    w.state.store(EXCHANGE_IDLE, std::memory_order_release);
    w.periodic = periodic != 0;
    w.last_read = 0;
    w.periodic_sent = w.periodic_failed = 0;
    // Running before the thread starts: the periodic worker begins its
    // steps itself, and a step begins only with a worker.
    w.running = true;
    // main is started with a null argument.
    if (pthread_create(&w.thread, nullptr, main, nullptr) != 0) {
        w.running = false;
        w.periodic = false;
        if (ui) {
            str_format(text, sizeof text, "Сбой при активации соединения с %s.\nРекомендуется перезагрузить кассу.",
                       server);
            error_box(ui, text);
        }
        // The semaphore was set up above, so this failure path destroys it too.
        sem_destroy(&w.stop_sem);
        return -1;
    }
    return 0;
}

void exchange_worker_stop(exchange_worker_core &w, vuUI *ui, const char *wait_text)
{
    if (!w.running)
        return;
    if (ui)
        message_box(ui, "ПОДОЖДИТЕ", wait_text, MB_NOWAIT);
    // The post is what exchange_worker_stop_requested sees; the join waits for main to return
    // before the semaphore goes.
    sem_post(&w.stop_sem);
    pthread_join(w.thread, nullptr);
    sem_destroy(&w.stop_sem);
    w.running = false;
    w.periodic = false;
    w.stop_latched = false;
}
