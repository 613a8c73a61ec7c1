/*
 * Implements the worker thread of the OFD exchange, its parameters and its lifetime. workerMain
 * loops until a stop is requested and acts on the shared state word. Connect and send go to the
 * shared exchange helpers, receive reads the answer, and idle and done only sleep. In periodic
 * mode the worker also takes the UI side's turns itself: when idle it begins the next due
 * document, and when done it writes the answer through ofd_step_poll. The connect, send and recv
 * wrappers bind the shared helpers to this record's error text, stop check and connect poll.
 */
#include "ofd_worker.h"

#include "exchange_io.h"
#include "kfn_state.h"
#include "error_box.h"
#include "osal.h"
#include "str_helpers.h"
#include "TMCommand.h"

#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

ofd_worker_record ofd_worker = {};

namespace {

const int kIdleSleepMs = 200;
const int kConnectPollMs = 500;

const exchange_io kIo = {ofd_worker.error_text, ofd_stop_requested, kConnectPollMs};

exchange_params params()
{
    return exchange_worker_params(ofd_worker);
}

// The socket is shut down before closing and is always left at -1, so this can run on every idle
// pass.
void closeSocket()
{
    if (ofd_worker.socket >= 0) {
        shutdown(ofd_worker.socket, SHUT_RDWR);
        close(ofd_worker.socket);
    }
    ofd_worker.socket = -1;
}

// Buffer and length are cleared first, so a failed receive leaves length 0. The header gives the
// body length, at most 65535 as a uint16, which fits the buffer. A length of 0 counts as success
// with an empty body. Any failure sets result to -1, and either way the state becomes OFD_DONE
// with release, so the UI side sees buffer and length.
void receive()
{
    memset(ofd_worker.buffer, 0, sizeof ofd_worker.buffer);
    ofd_worker.length = 0;
    bool ok = ofd_recv(ofd_worker.socket, ofd_worker.header, CONTAINER_HEADER_SIZE, ofd_worker.recv_ms) == 1;
    uint16_t n = ok ? container_header_length(ofd_worker.header) : 0;
    if (ok && n > 0)
        ok = ofd_recv(ofd_worker.socket, ofd_worker.buffer, n, ofd_worker.recv_ms) == 1;
    if (ok)
        ofd_worker.length = n;
    else
        ofd_worker.result = -1;
    ofd_worker.state.store(OFD_DONE, std::memory_order_release);
}

// The periodic mode's turn in the idle state: true when a document was read
// and handed over (the worker goes on at once).
bool periodicBegin()
{
    // The drive is read only when a read is due; otherwise the short-circuit skips it.
    return exchange_worker_read_due(ofd_worker) && ofd_step_begin(nullptr) > 0;
}

// The periodic mode's turn in the done state: the answer written into the
// drive (or the failure told), the record back to idle.
void periodicFinish()
{
    exchange_worker_count(ofd_worker, ofd_step_poll(nullptr), "ofd: a document");
}

void *workerMain(void *)
{
    ofd_worker.socket = -1;
    while (!ofd_stop_requested()) {
        const int state = ofd_worker.state.load(std::memory_order_acquire);
        // If no document was begun, control falls into the switch, where the idle state sleeps.
        if (ofd_worker.periodic && state == OFD_IDLE) {
            closeSocket();
            if (periodicBegin())
                continue;
        } else if (ofd_worker.periodic && state == OFD_DONE) {
            closeSocket();
            periodicFinish();
            // Skips the switch so that the record, now back at idle, is looked at again at once.
            continue;
        }
        switch (state) {
        case OFD_CONNECT:
            closeSocket();
            exchange_worker_connect(ofd_worker, kIo, &ofd_worker.socket, OFD_DONE);
            break;
        case OFD_SEND:
            exchange_worker_send(ofd_worker, kIo, ofd_worker.socket, ofd_worker.buffer, ofd_worker.length);
            break;
        case OFD_RECEIVE:
            receive();
            break;
        default:
            // Idle or done: result and error_text were cleared by the UI
            // side before it handed the record back; writing them here would
            // race with the UI side filling the next document.
            closeSocket();
            OsSleep(kIdleSleepMs);
            break;
        }
    }
    // Runs after the loop, then the socket is closed last.
    exchange_worker_stopped(ofd_worker, kIo);
    closeSocket();
    return nullptr;
}

bool paramsComplete()
{
    return exchange_params_complete(params());
}

} // namespace

bool ofd_stop_requested()
{
    return exchange_worker_stop_requested(ofd_worker);
}

int ofd_connect(const char *host, uint16_t port, int wait_ms)
{
    return exchange_connect(kIo, host, port, wait_ms);
}

int ofd_send(int sock, const uint8_t *data, uint32_t n, int wait_ms)
{
    return exchange_send(kIo, sock, data, n, wait_ms);
}

int ofd_recv(int sock, uint8_t *buffer, uint32_t n, int wait_ms)
{
    return exchange_recv(kIo, sock, buffer, n, wait_ms);
}

// Parameters already complete return at once. Otherwise the drive's reply fills them first and the
// settings section after it. A command that cannot be built shows a box only when ui is given, and
// a failed exec falls through to the section silently.
int ofd_load_params(vuUI *ui, mxml_node_t *section)
{
    if (paramsComplete())
        return 0;
    TMCommand cmd;
    if (cmd.OFDGetParam() <= 0) {
        if (ui)
            error_box(ui, "Ошибка создания команды OFDGetParam.");
    } else if (kfn_exec(ui, &cmd, 5000) == 0) {
        exchange_params_from_reply(params(), cmd);
    }
    exchange_params_from_section(params(), section);
    return paramsComplete() ? 0 : -1;
}

void ofd_forget_params()
{
    exchange_worker_forget_params(ofd_worker);
}

// A running worker returns 0 without reloading parameters. Incomplete parameters do not stop the
// start; they are passed on as configured = false.
int ofd_start(vuUI *ui, int periodic, mxml_node_t *section)
{
    if (ofd_worker.running)
        return 0;
    const bool configured = ofd_load_params(ui, section) == 0;
    ofd_worker.socket = -1;
    return exchange_worker_start(ofd_worker, ui, "ОФД", configured, periodic, workerMain);
}

void ofd_stop(vuUI *ui)
{
    exchange_worker_stop(ofd_worker, ui, "ПОДОЖДИТЕ ЗАВЕРШЕНИЯ ПОТОКА ОБМЕНА С ОФД");
}
