// The marking system's worker thread, its parameters and its lifetime.

#include "oism_worker.h"

#include "conn_api.h"
#include "conn_record.h"
#include "exchange_io.h"
#include "info_panel.h"
#include "kfn_state.h"
#include "osal.h"
#include "settings.h"
#include "str_helpers.h"
#include "TMCommand.h"
#include "vuUI.h"
#include "vuViewObject.h"
#include "vuWidget.h"

#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

oism_worker_record oism_worker = {};

namespace {

const int kIdleSleepMs = 200;
const int kConnectPollMs = 100;
const int kDefaultLineHeight = 8;

const exchange_io kIo = {oism_worker.error_text, oism_stop_requested, kConnectPollMs};

// The link's result kept by the session, for its close.
int sessionLink = 0;

exchange_params params()
{
    return exchange_worker_params(oism_worker);
}

void workerText(const char *text)
{
    str_copy(oism_worker.error_text, text, sizeof oism_worker.error_text);
}

void closeSocket()
{
    if (oism_worker.link.sock >= 0)
        net_close(&oism_worker.link);
    oism_worker.link.sock = -1;
}

void setState(int state)
{
    oism_worker.state.store(state, std::memory_order_release);
}


void receive()
{
    memset(oism_worker.header, 0, sizeof oism_worker.header);
    memset(oism_worker.answer, 0, sizeof oism_worker.answer);
    oism_worker.answer_length = 0;
    const int sock = oism_worker.link.sock;
    bool ok = oism_recv(sock, oism_worker.header, CONTAINER_HEADER_SIZE, oism_worker.recv_ms) == 1;
    if (ok) {
        const uint16_t n = oism_reply_body_length(oism_worker.header);
        if (n == 0) {
            str_format(oism_worker.error_text, sizeof oism_worker.error_text,
                       "НЕПРАВИЛЬНЫЙ ОТВЕТ СЕРВЕРА (РАЗМЕР БЛОКА): %i", 0);
            ok = false;
        } else if (oism_recv(sock, oism_worker.answer, n, oism_worker.recv_ms) == 1) {
            oism_worker.answer_length = n;
            if (oism_worker.mode != OISM_MODE_NOTIFICATIONS)
                oism_worker.waiting = 0;
        } else {
            ok = false;
        }
    }
    if (ok)
        oism_worker.exchange_start = 0; // the exchange is over
    else
        oism_worker.result = -1;
    setState(OISM_DONE);
}

// The periodic mode's turn in the idle state: true when a notification was
// read and handed over (the worker goes on at once).
bool periodicBegin()
{
    return oism_worker.mode == OISM_MODE_NOTIFICATIONS && exchange_worker_read_due(oism_worker) &&
           oism_step_begin(nullptr, OISM_MODE_NOTIFICATIONS) > 0;
}

// The periodic mode's turn in the done states: the receipt written into
// the drive (or the failure told), the record back to idle.
void periodicFinish()
{
    exchange_worker_count(oism_worker, oism_step_poll(nullptr), "oism: a notification");
    // The over-time and connect-failed states stay after a poll.
    oism_worker.error_text[0] = '\0';
    oism_worker.result = 0;
    oism_worker.exchange_start = 0;
    setState(OISM_IDLE);
}

void *workerMain(void *)
{
    oism_worker.link.sock = -1;
    while (!oism_stop_requested()) {
        const int current = oism_worker.state.load(std::memory_order_acquire);
        if (oism_worker.periodic && current == OISM_IDLE) {
            closeSocket();
            if (periodicBegin())
                continue;
        } else if (oism_worker.periodic &&
                   (current == OISM_DONE || current == OISM_OVERTIME || current == OISM_CONNECT_FAILED)) {
            closeSocket();
            periodicFinish();
            continue;
        }
        switch (current) {
        case OISM_CONNECT:
            closeSocket();
            if (oism_worker.exchange_start == 0)
                oism_worker.exchange_start = OsGetTickCount() | 1; // never 0 once taken
            exchange_worker_connect(oism_worker, kIo, &oism_worker.link.sock, OISM_CONNECT_FAILED);
            break;
        case OISM_SEND:
            exchange_worker_send(oism_worker, kIo, oism_worker.link.sock, oism_worker.notification,
                                 oism_worker.notification_length);
            break;
        case OISM_RECEIVE:
            receive();
            break;
        default: // idle, done, over time, connect failed: the UI side's turn
            closeSocket();
            OsSleep(kIdleSleepMs);
            break;
        }
        // An exchange (its first connect and the retries after failures,
        // until a receive completes) longer than the period is given up; the
        // worker goes on, so the next notification begins as after any
        // failure. The start is kept odd so that it is never 0: it may lie
        // one tick ahead, hence the signed difference. The state changes only
        // from what was seen, so a state the UI side has just set is kept.
        if (oism_worker.exchange_start != 0 &&
            static_cast<int32_t>(OsGetTickCount() - oism_worker.exchange_start) > oism_worker.period_ms) {
            int seen = oism_worker.state.load(std::memory_order_acquire);
            if (seen != OISM_IDLE && seen != OISM_OVERTIME) {
                if (seen >= OISM_CONNECT && seen <= OISM_RECEIVE) {
                    closeSocket();
                    workerText("ПРЕВЫШЕН ТАЙМАУТ ОЖИДАНИЯ ОТВЕТА СЕРВЕРА");
                    oism_worker.result = -1;
                }
                if (oism_worker.state.compare_exchange_strong(seen, OISM_OVERTIME, std::memory_order_acq_rel))
                    oism_worker.exchange_start = 0;
            }
        }
    }
    exchange_worker_stopped(oism_worker, kIo);
    closeSocket();
    return nullptr;
}

} // namespace

bool oism_stop_requested()
{
    return exchange_worker_stop_requested(oism_worker);
}

uint16_t oism_reply_body_length(const uint8_t *header)
{
    return container_header_length(header);
}

int oism_connect(const char *host, uint16_t port, int wait_ms)
{
    return exchange_connect(kIo, host, port, wait_ms);
}

int oism_send(int sock, const uint8_t *data, uint32_t n, int wait_ms)
{
    return exchange_send(kIo, sock, data, n, wait_ms);
}

int oism_recv(int sock, uint8_t *buffer, uint32_t n, int wait_ms)
{
    return exchange_recv(kIo, sock, buffer, n, wait_ms);
}

int oism_load_params(mxml_node_t *section)
{
    if (exchange_params_complete(params()))
        return 0;
    TMCommand cmd;
    if (cmd.GetServer(1) > 0 && kfn_exec(nullptr, &cmd, 5000) == 0)
        exchange_params_from_reply(params(), cmd);
    exchange_params_from_section(params(), section);
    return exchange_params_complete(params()) ? 0 : -1;
}

void oism_forget_params()
{
    exchange_worker_forget_params(oism_worker);
}

int oism_start(vuUI *ui, int periodic, mxml_node_t *section)
{
    if (oism_worker.running)
        return 0;
    const bool configured = oism_load_params(section) == 0;
    oism_worker.link.sock = -1;
    oism_worker.exchange_start = 0;
    // The periodic worker reads in the notifications' mode, also at the
    // first start in the process, before any stop has set it.
    if (periodic)
        oism_worker.mode = OISM_MODE_NOTIFICATIONS;
    return exchange_worker_start(oism_worker, ui, "ОИСМ", configured, periodic, workerMain);
}

void oism_stop(vuUI *ui)
{
    exchange_worker_stop(oism_worker, ui, "ПОДОЖДИТЕ ЗАВЕРШЕНИЯ ОБМЕНА С ОИСМ");
    oism_worker.mode = OISM_MODE_NOTIFICATIONS; // the worker reads it: only once it is gone
}

void oism_session_open(vuUI *ui)
{
    sessionLink = conn_open(ui);
    if (conn_is_up())
        oism_start(ui, 0, settings_oism_node());
}

void oism_session_close()
{
    oism_stop(nullptr);
    // A link that could not be brought up is torn down, not routed to.
    conn_close(sessionLink > 0 ? sessionLink : 0);
    sessionLink = 0;
}

void oism_info_append(vuObject *field, const char *line)
{
    vuViewObject *view = dynamic_cast<vuViewObject *>(field);
    vuWidget *widget = dynamic_cast<vuWidget *>(field);
    int lineHeight = widget ? vuUI::GetFontHeight(widget->GetFontIndex()) : 0;
    if (lineHeight == 0)
        lineHeight = kDefaultLineHeight;
    const int height = view ? view->GetHeight() : 0;
    info_panel_append_within(field, line, (height - 4) / lineHeight - 1);
}
