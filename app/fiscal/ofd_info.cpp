/*
 * Menu commands that query the controller about OFD exchange: one ticket by document number, the
 * number of documents waiting, and the unsent state. Each reply is turned into text and shown.
 */
#include "ofd_info.h"

#include <stdint.h>

#include "TMCommand.h"
#include "kfn_run.h"
#include "kfn_state.h"
#include "message_box.h"
#include "report_text.h"
#include "scoped_dialog.h"
#include "screen_common.h"
#include "str_helpers.h"
#include "widget_text.h"

// menu: ofd_ticket
void CmdOfdTicket(vuUI *ui, const char *title)
{
    ScopedDialog d(ui, "kkt_dlg_ofd_get_ticket.xml");
    if (!d)
        return;
    vuObject *isprint = d.field("isprint");
    vuObject *num = d.field("num");
    d.reset();
    // The number goes as a double word: a larger one is refused, not cut.
    uint32_t number = 0;
    char box[128];
    // The number has to fit 32 bits; a value of 0 is refused as missing, so only 1 and up are
    // sent.
    if (!d.show_until_valid([&]() -> const char * {
            if (!parse_count(widget_text(num), UINT32_MAX, &number)) {
                str_format(box, sizeof box, "НЕДОПУСТИМЫЙ НОМЕР ДОКУМЕНТА \"%s\"\n\nДОПУСТИМО ОТ 1 ДО 4294967295",
                           widget_text(num));
                return box;
            }
            return number == 0 ? "НЕ ВВЕДЕН НОМЕР ДОКУМЕНТА!" : nullptr;
        }))
        return;
    TMCommand cmd;
    // The isprint checkbox goes out as 1 when checked and 0 otherwise.
    if (!kfn_run(ui, cmd, cmd.GetOFDTicket(number, widget_checked(isprint) ? 1 : 0)))
        return;
    char text[REPORT_TEXT_SIZE];
    ofd_ticket_text(cmd, text, sizeof text);
    show_report(ui, title, text);
}

// menu: ofd_doc_wait
void CmdOfdDocWait(vuUI *ui, const char *title)
{
    char text[REPORT_TEXT_SIZE];
    // In autonomous mode only the notice count is read, from field 5 of the NotifCounts reply, and
    // the text is built with the first flag set.
    if (kfn_autonomous()) {
        TMCommand cmd;
        unsigned count = 0;
        if (kfn_query_unlocked(cmd, cmd.NotifCounts(0), 5000))
            count = cmd.FieldWord(5);
        ofd_doc_wait_text(1, 0, count, 0, text, sizeof text);
    } else {
        TMCommand cmd;
        unsigned count = 0, oism = 0;
        if (kfn_run(ui, cmd, cmd.GetWaitDocs()))
            count = cmd.FieldWord(5);
        // Only marking mode 1 adds the notice count, read from field 6 of the status reply.
        int marking = kfn_marking_mode() == 1;
        if (marking) {
            TMCommand notices;
            if (kfn_query_unlocked(notices, notices.Cmd_GetStatusSendNotif(), 5000))
                oism = notices.FieldWord(6);
        }
        ofd_doc_wait_text(0, marking, count, oism, text, sizeof text);
    }
    // Shown whatever the queries gave: a failed one counts 0.
    message_box(ui, title, text, MB_OK);
}

// menu: ofd_pay_state
void CmdOfdPayState(vuUI *ui, const char *title)
{
    TMCommand cmd;
    if (!kfn_run(ui, cmd, cmd.GetUnsentState(), 10000))
        return;
    char text[REPORT_TEXT_SIZE];
    ofd_pay_state_text(cmd, text, sizeof text);
    message_box(ui, title, text, MB_OK | MB_FONT0);
}
