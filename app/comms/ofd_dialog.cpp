/*
 * Sends the fiscal drive's waiting documents to the OFD server one at a time and logs each step in
 * the dialog's "info" field. ofd_exchange_dialog starts the worker, runs the dialog with
 * ofd_dialog_event as its callback, then shows the log in a closing box and stops the worker. Each
 * ofd_dialog_event call polls the step in flight and logs its outcome. It then asks the drive how
 * many documents still wait and hands the next one to the worker. ofd_worker.waiting carries that
 * count from one call to the next. The two menu entries bring up the link, run this exchange and
 * then the notification exchange, and end the link.
 */
#include "ofd_dialog.h"

#include "conn_api.h"
#include "conn_record.h"
#include "scoped_dialog.h"
#include "info_panel.h"
#include "kfn_state.h"
#include "message_box.h"
#include "notification_unload.h"
#include "ofd_worker.h"
#include "oism_dialog.h"
#include "osal.h"
#include "ServiceResult.h"
#include "settings.h"
#include "status_line.h"
#include "str_helpers.h"
#include "TMCommand.h"
#include "vuEvent.h"
#include "vuForm.h"
#include "vuMultiLine.h"
#include "widget_text.h"

#include <string>

namespace {

const uint8_t kEsc = 27;

void line(vuForm *form, const char *text)
{
    info_panel_append(form->GetByName("info"), text);
}

// A failure line with the beep.
void failure(vuForm *form, const char *text)
{
    line(form, text);
    OsBeep(4, 200);
}

// The closing boxes: both show the log in font 0 with an OK button, the
// completed one closes by itself after a while.
const uint16_t kBoxFlags = MB_OK | MB_FONT0;
const uint32_t kDoneBoxMs = 3000;

// The log as the closing box shows it: whole where the box's text holds
// all of its lines as the box breaks them (as many as the log field itself
// keeps of a field that high); else only its newest whole lines, as many as
// that, so that the outcome (the last line) stays in view.
std::string boxText(vuUI *ui, const char *title, const char *log)
{
    std::string text = log ? log : "";
    // A throwaway box with the same title and flags is built only to measure how the box wraps the
    // text, and it is deleted before returning.
    vuForm *probe = build_message_box(ui, title, "", kBoxFlags, 0);
    vuMultiLine *msg = probe ? dynamic_cast<vuMultiLine *>(probe->GetByName("msg")) : nullptr;
    if (msg) {
        const int capacity = info_panel_capacity(msg->GetHeight());
        msg->SetValue(text.c_str());
        size_t end;
        // Drops the oldest line one at a time until the wrapped text fits. With a capacity of 5
        // and a 7-line log, two leading lines are erased. The loop also stops when no newline is
        // left, so a single last line is kept even if it wraps past the capacity.
        while (msg->GetLineCount() > capacity && (end = text.find('\n')) != std::string::npos) {
            text.erase(0, end + 1);
            msg->SetValue(text.c_str());
        }
    }
    delete probe;
    return text;
}

} // namespace

// Returns -1 on Esc or any failure, which ofd_exchange_dialog reports as an interrupted exchange.
// Returns 1 once the drive reports nothing waiting, 0 while the worker is busy, and 2 after
// handing it the next document.
int ofd_dialog_event(vuEvent *event, intptr_t form_ptr)
{
    vuForm *form = reinterpret_cast<vuForm *>(form_ptr);
    if (event && event->key == kEsc)
        return -1;
    // On the first call the worker is idle, so the poll gives 1. Because waiting was set to 0
    // beforehand, no completion line is logged before any document was sent.
    const int r = ofd_step_poll(nullptr);
    if (r == 0)
        return 0;
    char text[512];
    if (r == 1) {
        if (ofd_worker.waiting != 0)
            line(form, "ОТПРАВКА ДОКУМЕНТА ЗАВЕРШЕНА");
    } else {
        str_format(text, sizeof text, "ОШИБКА: %s", ofd_error_text());
        failure(form, text);
    }
    // The OFD's message is logged after success and after failure alike, whenever it is non-empty.
    if (ofd_message()[0]) {
        str_format(text, sizeof text, "ОФД MSG:%s", ofd_message());
        line(form, text);
    }
    TMCommand cmd;
    // A non-positive result means the query could not be built, so nothing is sent to the drive.
    if (cmd.GetWaitDocs() <= 0) {
        failure(form, "ОШИБКА: GetWaitDocs fail");
        return -1;
    }
    // Below 0 is an I/O failure; above 0, the drive's error code and detail are read from cmd.
    const int e = kfn_exec(nullptr, &cmd, 2000);
    if (e < 0) {
        str_format(text, sizeof text, "ОШИБКА: GetWaitDocs IO код %i", e);
        failure(form, text);
        return -1;
    }
    if (e > 0) {
        FormatFiscalError(text, sizeof text, "ОШИБКА: GetWaitDocs\n%02X:%02X %s",
                          static_cast<uint32_t>(cmd.ErrorCode()), static_cast<uint32_t>(cmd.ErrorDetail()));
        failure(form, text);
        return -1;
    }
    // Word 5 of the reply is taken as the number of waiting documents. It is stored so that the
    // next call knows a document was in flight.
    ofd_worker.waiting = cmd.FieldWord(5);
    if (ofd_worker.waiting == 0) {
        line(form, "ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ");
        return 1;
    }
    const int length = ofd_step_begin(nullptr);
    if (length < 0) {
        str_format(text, sizeof text, "ОШИБКА: %s", ofd_error_text());
        failure(form, text);
        return -1;
    }
    str_format(text, sizeof text, "НАЧАТА ОТПРАВКА ДОКУМЕНТА %u [%u]", static_cast<unsigned>(ofd_worker.waiting),
               static_cast<unsigned>(length));
    line(form, text);
    return 2;
}

// A count of 0, or a worker that fails to start, returns -1 before any dialog is built. The log is
// read and both boxes are shown before dialog.close(), while the field still exists.
int ofd_exchange_dialog(vuUI *ui, unsigned count, mxml_node_t *section)
{
    if (count == 0 || ofd_start(ui, 0, section) != 0)
        return -1;
    ScopedDialog dialog(ui, "common_dlg_ofd.xml");
    if (!dialog) {
        ofd_stop(ui);
        return -1;
    }
    // Cleared so that the first poll logs no completion line.
    ofd_worker.waiting = 0;
    const int state = dialog.run(ofd_dialog_event);
    kfn_ofd_waiting();
    status_line_waiting(ui);
    const char *log = widget_text(dialog.field("info"));
    if (state < 0) {
        const char *title = "ОБМЕН ПРЕРВАН";
        // The interrupted box carries the alert flag and waits for OK. The completed one closes by
        // itself after kDoneBoxMs.
        message_box(ui, title, boxText(ui, title, log).c_str(), kBoxFlags | MB_ALERT);
    } else {
        const char *title = "ОБМЕН ЗАВЕРШЕН";
        run_message_box_ex(ui, title, boxText(ui, title, log).c_str(), kBoxFlags, kDoneBoxMs, nullptr);
    }
    dialog.close();
    ofd_stop(ui);
    return state;
}

// menu: ofd_conn
void send_waiting_documents(vuUI *ui, const char *)
{
    const unsigned documents = kfn_ofd_waiting();
    const unsigned notifications = kfn_oism_waiting();
    // In autonomous mode only the notifications are unloaded. No link is brought up and no OFD
    // exchange runs, even when documents wait.
    if (kfn_autonomous()) {
        unload_notifications(ui);
        return;
    }
    if (documents == 0 && notifications == 0) {
        run_message_box_ex(ui, "ВНИМАНИЕ", "НЕТ ДОКУМЕНТОВ ОЖИДАЮЩИХ ОТПРАВКУ", MB_OK | MB_ALERT, 3000, nullptr);
        return;
    }
    // A failed connect ends the entry without any exchange.
    if (conn_connect(ui, nullptr) != 0)
        return;
    ofd_exchange_dialog(ui, documents, settings_ofd_node());
    oism_exchange_dialog(ui, notifications, settings_oism_node());
    // The link is dropped whatever the exchanges returned.
    conn_disconnect();
}

// Unlike send_waiting_documents, this entry has no autonomous check. It pairs conn_open with
// conn_close, and the exchanges run only while conn_is_up reports the link as up.
void send_waiting_documents_open(vuUI *ui)
{
    const unsigned documents = kfn_ofd_waiting();
    const unsigned notifications = kfn_oism_waiting();
    if (documents == 0 && notifications == 0) {
        run_message_box_ex(ui, "ВНИМАНИЕ", "НЕТ ДОКУМЕНТОВ ОЖИДАЮЩИХ ОТПРАВКУ", MB_OK | MB_ALERT, 3000, nullptr);
        return;
    }
    const int opened = conn_open(ui);
    if (conn_is_up()) {
        ofd_exchange_dialog(ui, documents, settings_ofd_node());
        oism_exchange_dialog(ui, notifications, settings_oism_node());
    }
    // A link that could not be brought up is not routed to.
    conn_close(opened > 0 ? 1 : 0);
}
