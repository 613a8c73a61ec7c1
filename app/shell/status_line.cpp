/*
 * Finds the toolkit's status-line objects by name and changes their texts and borders, each change
 * wrapped in a StatusLineChange so the line is hidden while it happens. The shift text comes from
 * cached flags, and the wait count from two drive queries made before hiding. At init the battery
 * service is started with the batlevel object.
 */
#include "status_line.h"

#include "battery.h"
#include "kfn_state.h"
#include "str_helpers.h"
#include "vuStatusLine.h"
#include "vuTextObject.h"
#include "vuUI.h"

namespace {

// The status line's text object of that name, or null.
vuTextObject *textObject(const char *name)
{
    vuStatusLine *line = vuUI::GetStatusLine();
    if (!line || !name)
        return nullptr;
    // dynamic_cast gives null when the named object exists but is not a text object, so callers
    // treat the wrong kind like a missing one.
    return dynamic_cast<vuTextObject *>(line->GetByName(name));
}

} // namespace

StatusLineChange::StatusLineChange(vuUI *ui) : ui_(ui)
{
    if (ui_)
        ui_->EnableStatusLine(0);
}

StatusLineChange::~StatusLineChange()
{
    if (ui_)
        ui_->EnableStatusLine(1);
}

void status_line_init(vuUI *ui)
{
    vuStatusLine *line = vuUI::GetStatusLine();
    if (!ui || !line)
        return;
    vuTextObject *appname = textObject("appname");
    vuViewObject *batlevel = dynamic_cast<vuViewObject *>(line->GetByName("batlevel"));
    if (appname) {
        // The change object lives only for this block, so the line is shown again before the
        // battery service starts.
        StatusLineChange change(ui);
        appname->SetText("KKT");
    }
    if (batlevel)
        battery_start(batlevel, nullptr);
}

void status_line_waiting(vuUI *ui)
{
    if (!ui)
        return;
    vuTextObject *wait = textObject("wait");
    if (!wait)
        return;
    // Both counts are asked before the line is hidden: it stays hidden only
    // for the change itself.
    const unsigned count = kfn_ofd_waiting() + kfn_oism_waiting();
    char text[16] = "";
    if (count)
        str_format(text, sizeof text, "%u", count);
    StatusLineChange change(ui);
    wait->SetText(text);
    wait->SetBorder(count != 0);
}

void refresh_status_line(vuUI *ui)
{
    status_line_waiting(ui);
}

void update_shift_status(vuUI *ui)
{
    if (!ui)
        return;
    vuTextObject *status = textObject("status");
    if (!status)
        return;
    StatusLineChange change(ui);
    status->SetText((kfn_flags() & KFN_CUR_SHIFT_OPEN) ? "СМЕНА ОТКРЫТА" : "СМЕНА ЗАКРЫТА");
}
