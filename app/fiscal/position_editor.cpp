/*
 * Edits one receipt position across eleven dialog pages shown one at a time, and edits a list of
 * positions with add, delete and edit. createPages opens every page up front and binds the widget
 * pointers in Pages through kWidgets. presetDefaults and presetFrom fill the pages, then
 * EditPosition walks them forward and back on a working copy. Only the last page's accept stores
 * the widgets into the position and saves the kept settings. kKept drives both the presets and the
 * saving, under the settings section chosen by mode. EditPositions keeps a copy of the whole
 * array, so leaving the list undoes every change made in it.
 */
#include "position_editor.h"

#include <string.h>

#include <memory>
#include <utility>
#include <vector>

#include "dec_money.h"
#include "departments.h"
#include "error_box.h"
#include "kfn_state.h"
#include "list_editor_keys.h"
#include "message_box.h"
#include "receipt_form.h"
#include "scan_mark.h"
#include "scanner.h"
#include "scoped_dialog.h"
#include "settings.h"
#include "settings_save_box.h"
#include "str_helpers.h"
#include "tag_editor.h"
#include "vuMenuBox.h"
#include "vuWidget.h"
#include "widget_text.h"

namespace {

enum { kPages = 11 };

// The index is the page number used by EditPosition and by kWidgets.
const char *const kPageFiles[kPages] = {
    nullptr, // the payment-object list by FFD
    "kkt_dlg_receipt_good_5.xml",
    "kkt_dlg_receipt_good_3.xml",
    "kkt_dlg_receipt_good_4.xml",
    "kkt_dlg_receipt_good_1.xml",
    "kkt_dlg_select_tax_type.xml",
    "kkt_dlg_receipt_calc_method.xml",
    "kkt_dlg_receipt_agent_1.xml",
    "kkt_dlg_receipt_agent_2.xml",
    "kkt_dlg_receipt_agent_3.xml",
    "kkt_dlg_receipt_good_2.xml",
};

// Mode 2 keeps its settings apart from every other mode.
const char *section(int mode) { return mode == 2 ? "FiscalCorr" : "FiscalReceipt"; }

struct Pages {
    // One opened dialog per page, indexed by page number; it is empty after a failed createPages.
    std::vector<ScopedDialog> form;
    // Filled by createPages; a name that a page lacks leaves its pointer null.
    vuObject *object = nullptr, *lotsize = nullptr, *planned = nullptr, *measure = nullptr;
    vuObject *name = nullptr, *code = nullptr, *price = nullptr, *qty = nullptr, *unit = nullptr;
    vuObject *depNum = nullptr, *depName = nullptr, *nds = nullptr, *method = nullptr, *agent = nullptr;
    vuObject *agentPhone = nullptr, *operGetPhone = nullptr, *operTransPhone = nullptr, *agentOper = nullptr;
    vuObject *operTransName = nullptr, *operTransAddr = nullptr, *operTransInn = nullptr;
    vuObject *providerInn = nullptr, *providerPhone = nullptr, *providerName = nullptr, *comment = nullptr;
};

// The settings the editor keeps: key, widget, converted (text) or as it
// stands (phones, INNs), and the value when the key is absent.
struct Kept {
    const char *key;
    // A pointer to member, so one table serves presetDefaults and saveSettings for whichever Pages
    // they are given.
    vuObject *Pages::*widget;
    bool converted;
    const char *absent;
};

const Kept kKept[] = {
    {"GoodName", &Pages::name, true, "Товар"},
    {"GoodUnit", &Pages::unit, true, "шт."},
    {"AgentPhone", &Pages::agentPhone, false, ""},
    {"OperGetPhone", &Pages::operGetPhone, false, ""},
    {"OperTransPhone", &Pages::operTransPhone, false, ""},
    {"OperTransINN", &Pages::operTransInn, false, ""},
    {"ProviderINN", &Pages::providerInn, false, ""},
    {"ProviderPhone", &Pages::providerPhone, false, ""},
    {"AgentOper", &Pages::agentOper, true, ""},
    {"OperTransName", &Pages::operTransName, true, ""},
    {"OperTransAddr", &Pages::operTransAddr, true, ""},
    {"ProviderName", &Pages::providerName, true, ""},
};

// Where each widget lives: its page and its name there.
struct Lookup {
    int page;
    const char *name;
    vuObject *Pages::*widget;
};

// Several widgets share a page: page 4 is the goods page that goodsPageValid checks, page 8 holds
// the agent details and page 9 the provider.
const Lookup kWidgets[] = {
    {0, "object", &Pages::object},
    {1, "lotsize", &Pages::lotsize},
    {2, "planprodstat", &Pages::planned},
    {3, "measureqtycalc", &Pages::measure},
    {4, "name", &Pages::name},
    {4, "code", &Pages::code},
    {4, "price", &Pages::price},
    {4, "qty", &Pages::qty},
    {4, "unit", &Pages::unit},
    {4, "dep_num", &Pages::depNum},
    {4, "dep_name", &Pages::depName},
    {5, "nds", &Pages::nds},
    {6, "method", &Pages::method},
    {7, "agent", &Pages::agent},
    {8, "agent_phone", &Pages::agentPhone},
    {8, "oper_get_phone", &Pages::operGetPhone},
    {8, "oper_trans_phone", &Pages::operTransPhone},
    {8, "agent_oper", &Pages::agentOper},
    {8, "oper_trans_name", &Pages::operTransName},
    {8, "oper_trans_addr", &Pages::operTransAddr},
    {8, "oper_trans_inn", &Pages::operTransInn},
    {9, "provider_inn", &Pages::providerInn},
    {9, "provider_phone", &Pages::providerPhone},
    {9, "provider_name", &Pages::providerName},
    {10, "comment", &Pages::comment},
};

bool createPages(vuUI *ui, Pages &p, const PaymentObjectList &objects)
{
    // Reserving every slot up front means push_back never reallocates while the pages are added.
    p.form.reserve(kPages);
    for (int i = 0; i < kPages; ++i) {
        ScopedDialog page(ui, i == 0 ? objects.file : kPageFiles[i]);
        if (!page) {
            // If any page fails to open, the pages already opened are dropped and the editor does
            // not start.
            p.form.clear();
            return false;
        }
        for (const Lookup &w : kWidgets)
            if (w.page == i)
                p.*w.widget = page.form()->GetByName(w.name);
        page.reset();
        p.form.push_back(std::move(page));
    }
    return true;
}

void presetDefaults(Pages &p, int mode)
{
    // Price, quantity, department and lot size always start from fixed values, and the method list
    // starts at item 4; only the kKept fields come from settings.
    widget_set_text(p.price, "100");
    widget_set_text(p.qty, "1000");
    widget_set_text(p.depNum, "1");
    list_set_item(p.method, 4);
    widget_set_text(p.lotsize, "0");
    for (const Kept &k : kKept) {
        vuObject *w = p.*k.widget;
        // A key absent from settings gets the table's fallback, so on a first run the good's name
        // and unit are already filled in.
        if (!settings_get(section(mode), k.key)) {
            widget_set_text(w, k.absent);
            continue;
        }
        if (k.converted)
            preset_converted(w, section(mode), k.key, 512);
        else
            preset_raw(w, section(mode), k.key, 512);
    }
}

void presetFrom(Pages &p, const ReceiptPosition &pos, ItemTable objects, bool ffd12)
{
    widget_set_text(p.comment, pos.comment);
    widget_set_text(p.name, pos.name);
    widget_set_text(p.code, pos.code);
    widget_set_text(p.depName, pos.department_name);
    // Each stored code is turned back into a list item through its table.
    list_set_item(p.method, table_item(kMethods, pos.method));
    list_set_item(p.object, table_item(objects, pos.object));
    list_set_item(p.agent, table_item(kAgents, pos.agent));
    widget_set_text(p.lotsize, pos.lot_size);
    list_set_item(p.planned, table_item(kPlannedStatuses, pos.planned_status));
    list_set_item(p.measure, table_item(kMeasures, pos.measure));
    // For FFD 4 and up the unit is not preset, because store then derives it from the measure.
    if (!ffd12)
        widget_set_text(p.unit, pos.unit);
    list_set_item(p.nds, table_item(kTaxRates, pos.tax));
    char dep[8];
    str_format(dep, sizeof dep, "%d", pos.department);
    widget_set_text(p.depNum, dep);
    widget_set_text(p.price, pos.price);
    widget_set_text(p.qty, pos.quantity);
    widget_set_text(p.agentPhone, pos.agent_phone);
    widget_set_text(p.operGetPhone, pos.payment_phone);
    widget_set_text(p.operTransPhone, pos.transfer_phone);
    widget_set_text(p.agentOper, pos.agent_operation);
    widget_set_text(p.operTransName, pos.transfer_name);
    widget_set_text(p.operTransAddr, pos.transfer_address);
    widget_set_text(p.operTransInn, pos.transfer_inn);
    widget_set_text(p.providerInn, pos.supplier_inn);
    widget_set_text(p.providerPhone, pos.supplier_phone);
    widget_set_text(p.providerName, pos.supplier_name);
}

void store(Pages &p, ReceiptPosition &pos, int ffd)
{
    take_text(p.comment, pos.comment, 1023);
    take_text(p.name, pos.name, 60);
    take_text(p.code, pos.code, 20);
    take_text(p.depName, pos.department_name, 20);
    pos.method = table_entry(kMethods, list_item(p.method));
    pos.agent = table_entry(kAgents, list_item(p.agent));
    take_text(p.lotsize, pos.lot_size, 7);
    pos.planned_status = table_entry(kPlannedStatuses, list_item(p.planned));
    pos.measure = table_entry(kMeasures, list_item(p.measure));
    // For FFD 4 and up the unit becomes the measure code as two hex digits (measure 10 gives
    // "0A"), and the unit widget is hidden.
    if (ffd >= 4)
        str_format(pos.unit, sizeof pos.unit, "%02X", pos.measure);
    else
        take_text(p.unit, pos.unit, 3);
    pos.tax = table_entry(kTaxRates, list_item(p.nds));
    // The cast keeps the number in a byte. goodsPageValid has already refused values above 255,
    // since the goods page can only be left forward once it passes.
    pos.department = static_cast<uint8_t>(widget_number(p.depNum));
    take_text(p.price, pos.price, 10);
    take_text(p.qty, pos.quantity, 7);
    take_text(p.agentPhone, pos.agent_phone, 19);
    take_text(p.operGetPhone, pos.payment_phone, 19);
    take_text(p.operTransPhone, pos.transfer_phone, 19);
    take_text(p.operTransInn, pos.transfer_inn, 12);
    take_text(p.providerInn, pos.supplier_inn, 12);
    take_text(p.providerPhone, pos.supplier_phone, 19);
    take_text(p.agentOper, pos.agent_operation, 24);
    take_text(p.operTransName, pos.transfer_name, 64);
    take_text(p.operTransAddr, pos.transfer_address, 256);
    take_text(p.providerName, pos.supplier_name, 256);
}

void saveSettings(vuUI *ui, Pages &p, int mode)
{
    for (const Kept &k : kKept) {
        if (k.converted)
            save_converted(p.*k.widget, section(mode), k.key);
        else
            save_raw(p.*k.widget, section(mode), k.key);
    }
    settings_save_box(ui);
}

void setFocusable(vuObject *w, bool on)
{
    // Widgets that are not a vuWidget are left as they are.
    if (vuWidget *widget = dynamic_cast<vuWidget *>(w))
        widget->SetFocusable(on ? 1 : 0);
}

// An agent entry whose code is 0 means no agent, and the agent pages 8 and 9 are then skipped.
bool agentChosen(const Pages &p) { return table_entry(kAgents, list_item(p.agent)) != 0; }

// The goods page's entries: a quantity of zero (an emptied quantity field
// keeps its zeros) or a price or quantity with no digits at all would reach
// the drive as 0.00 x 0.000, a good sold by lot goes by whole pieces of the
// lot ("pieces/lot": a part of a piece has no such fraction), and a
// department number goes as one byte, so one above 255 would reach it as
// another department. The refusal names the field and puts the cursor into
// it. A price of 0.00 is a price.
bool goodsPageValid(vuUI *ui, Pages &p, int32_t kind)
{
    const char *text = nullptr;
    vuObject *field = nullptr;
    char box[128];
    uint8_t department = 0;
    const char *qty = widget_text(p.qty);
    // The checks run in order and only the first failure is reported: price, empty quantity, zero
    // quantity, lot pieces, then department.
    if (!*widget_text(p.price)) {
        text = "НЕ ВВЕДЕНА ЦЕНА!";
        field = p.price;
    } else if (!*qty) {
        text = "НЕ ВВЕДЕНО КОЛИЧЕСТВО!";
        field = p.qty;
    } else if (dec_is_zero(qty)) {
        text = "КОЛИЧЕСТВО НЕ МОЖЕТ\nБЫТЬ НУЛЕВЫМ!";
        field = p.qty;
    } else if (position_sold_by_lot(kind, table_entry(kMeasures, list_item(p.measure)), widget_text(p.lotsize)) &&
               !quantity_whole_pieces(qty)) {
        // the quantity as the field shows it: 0.500, not .500
        char shown[16];
        point_text(qty, 3, shown, sizeof shown);
        str_format(box, sizeof box, "НЕДОПУСТИМОЕ КОЛИЧЕСТВО \"%s%s\"\n\nРАЗМЕР ЛОТА %s:\nТОЛЬКО ЦЕЛЫЕ ШТУКИ",
                   shown[0] == '.' ? "0" : "", shown, widget_text(p.lotsize));
        text = box;
        field = p.qty;
    } else if (department_number_check(widget_text(p.depNum), nullptr, nullptr, &department) !=
               DEPARTMENT_NUMBER_OK) {
        text = department_bad_number_text(widget_text(p.depNum), box, sizeof box);
        field = p.depNum;
    }
    if (!text)
        return true;
    error_box(ui, text);
    vuWidget *widget = dynamic_cast<vuWidget *>(field);
    // The cursor moves only to a focusable field on the goods page, so a quantity locked at 1 does
    // not get the focus.
    if (widget && widget->IsFocusable())
        p.form[4].form()->SetFocused(widget);
    return false;
}

} // namespace

int EditPosition(vuUI *ui, ReceiptPosition *position, int mode, int mark_required)
{
    // A null position ends the call at once with -1.
    if (!position)
        return -1;
    const int ffd = kfn_ffd_version();
    const bool marking = kfn_marking_mode() == 1;
    // the list shown and the codes its rows send come as one
    const PaymentObjectList objects = payment_object_list(ffd, marking);
    Pages p;
    if (!createPages(ui, p, objects))
        return -1;
    // the pages work on a copy: a cancelled editor leaves the position as it was
    std::unique_ptr<ReceiptPosition> work(new ReceiptPosition(*position));
    presetDefaults(p, mode);
    // A free slot keeps the defaults; a used one is loaded over them.
    if (work->kind != POSITION_FREE)
        presetFrom(p, *work, objects.table, ffd >= 4);
    // The unit field is shown only below FFD 4.
    if (vuWidget *unit = dynamic_cast<vuWidget *>(p.unit))
        unit->SetVisible(ffd < 4 ? 1 : 0);

    // kind can change on page 0 and is written to the copy only at the final accept.
    int32_t kind = work->kind;
    int page = 0, result = -1;
    while (page >= 0 && page < kPages) {
        // show returns 1 on accept, and 20 on page 10 opens the tag editor; any other result
        // counts as going back.
        int state = p.form[page].show();
        bool ok = state == 1;
        switch (page) {
        case 0:
            // Going back from the first page cancels the whole editor.
            if (!ok) {
                page = -1;
                break;
            }
            work->object = table_entry(objects.table, list_item(p.object));
            kind = position_kind_of(work->object);
            // Marked goods are scanned only when a scanner answers; a cancelled scan shows page 0
            // again and stores no mark.
            if (kind == POSITION_MARKED && scanner_probe()) {
                scanner_start();
                int scanned = ScanMarkDialog(ui, mark_required);
                scanner_stop();
                if (scanned < 0)
                    break; // page 0 again
                str_copy(work->mark_code, ScannedMarkCode, sizeof work->mark_code);
            }
            // Marked goods go through pages 1 and 2 first; other goods start at page 3 in marking
            // mode and otherwise go straight to the goods page 4.
            page = kind == POSITION_MARKED ? 1 : marking ? 3 : 4;
            break;
        case 3:
            if (!ok) {
                // Going back from page 3 returns to page 2 only for a marked good in marking mode,
                // and to page 0 otherwise.
                page = marking && kind == POSITION_MARKED ? 2 : 0;
                break;
            }
            {
                // a marked piece good sold one by one: the quantity stays 1
                bool single = kind == POSITION_MARKED && dec_is_zero(widget_text(p.lotsize)) &&
                              list_item(p.planned) == 1 && list_item(p.measure) == 1;
                // The quantity is locked for a marked good with lot size 0 and item 1 chosen in
                // both lists; otherwise it stays editable.
                setFocusable(p.qty, !single);
            }
            page = 4;
            break;
        case 4:
            if (ok && !goodsPageValid(ui, p, kind))
                break; // the goods page again, its entries kept
            // Going back from the goods page leads to page 0 below FFD 4 and to page 3 from FFD 4
            // on.
            page = ok ? 5 : ffd < 4 ? 0 : 3;
            break;
        case 7:
            // Page 7 skips pages 8 and 9 when no agent is chosen, and going back from page 10
            // follows the same rule.
            page = !ok ? 6 : agentChosen(p) ? 8 : 10;
            break;
        case 10:
            if (state == 20) {
                // Tags are edited on the working copy, and page 10 shows again afterwards.
                work->tag_count = EditTags(ui, work->tags);
                break;
            }
            if (!ok) {
                page = agentChosen(p) ? 9 : 7;
                break;
            }
            // Only here does the caller's position change; every other exit leaves it as it was
            // and returns -1.
            store(p, *work, ffd);
            work->kind = kind;
            *position = *work;
            saveSettings(ui, p, mode);
            result = 1;
            page = -1;
            break;
        default: // 1, 2, 5, 6, 8, 9
            // These pages step forward on accept and back otherwise: going back from page 1
            // reaches 0, and accepting page 9 reaches 10.
            page += ok ? 1 : -1;
            break;
        }
    }
    return result;
}

int EditPositions(vuUI *ui, ReceiptPosition *positions, int mode, int mark_required)
{
    // A copy of the whole array, so leaving the list can undo every add, edit and delete made
    // while it was open.
    std::unique_ptr<ReceiptPosition[]> saved(new ReceiptPosition[RECEIPT_MAX_POSITIONS]);
    memcpy(saved.get(), positions, sizeof(ReceiptPosition) * RECEIPT_MAX_POSITIONS);
    unsigned short remembered = 0;
    for (;;) {
        ScopedDialog d(ui, "kkt_dlg_poss_cheque.xml");
        if (!d)
            return -1;
        vuMenuBox *box = d.widget<vuMenuBox>("menubox");
        // rows maps each list row, counted from 1, to its slot: with slots 0 and 2 used, row 2 is
        // slot 2.
        int rows[RECEIPT_MAX_POSITIONS];
        int count = 0;
        for (int i = 0; i < RECEIPT_MAX_POSITIONS; ++i) {
            if (positions[i].kind == POSITION_FREE)
                continue;
            if (box)
                box->AddItem(positions[i].name, nullptr, 0);
            rows[count++] = i;
        }
        if (box)
            box->SelectOnReset(remembered);
        d.reset();
        d.form()->SetFocused(box);
        int state = d.show(ListEditorKeys);
        unsigned short row = box ? box->GetSelected() : 0;
        // The list is closed before the editor or a message box is opened for the chosen row.
        d.close();
        // A missing or out-of-range selection falls back to row 1; with no rows, entry is -1.
        if (row < 1 || row > count)
            row = 1;
        int entry = count ? rows[row - 1] : -1;

        switch (state) {
        case 1:
            // Accept returns the number of positions listed and keeps every change.
            return count;
        case -1:
            memcpy(positions, saved.get(), sizeof(ReceiptPosition) * RECEIPT_MAX_POSITIONS);
            return -1;
        case LIST_ADD: {
            int free = -1;
            for (int i = 0; i < RECEIPT_MAX_POSITIONS && free < 0; ++i)
                if (positions[i].kind == POSITION_FREE)
                    free = i;
            if (free < 0) {
                char text[96];
                str_format(text, sizeof text, "ПРЕВЫШЕНО КОЛИЧЕСТВО ПОЗИЦИЙ!\nМАКСИМУМ %d", RECEIPT_MAX_POSITIONS);
                message_box(ui, "ВНИМАНИЕ", text, MB_OK | MB_ALERT);
                break;
            }
            // A cancelled add leaves the slot free, and the slot is then zeroed whole.
            EditPosition(ui, &positions[free], mode, mark_required);
            if (positions[free].kind == POSITION_FREE)
                memset(&positions[free], 0, sizeof positions[free]);
            break;
        }
        case LIST_DELETE:
            if (entry >= 0) {
                remembered = static_cast<unsigned short>(row - 1);
                char text[96];
                // The number in the question is the list row, not the slot.
                str_format(text, sizeof text, "УВЕРЕНЫ ЧТО ХОТИТЕ УДАЛИТЬ ПОЗИЦИЮ %d?", row);
                if (message_box(ui, "УДАЛЕНИЕ ПОЗИЦИИ", text, MB_OK | MB_CANCEL) == MB_RESULT_OK) {
                    // the slot is cleared whole: a new position inherits nothing
                    memset(&positions[entry], 0, sizeof positions[entry]);
                    // After the last row is deleted, the remembered row moves up one: with 3 rows,
                    // deleting row 3 leaves row index 1 selected, while row index 0 stays 0.
                    if (remembered && remembered >= count - 1)
                        remembered = static_cast<unsigned short>(count - 2);
                }
            }
            break;
        case LIST_EDIT:
            if (entry >= 0) {
                remembered = static_cast<unsigned short>(row - 1);
                // A cancelled edit leaves the position untouched.
                EditPosition(ui, &positions[entry], mode, mark_required);
            }
            break;
        default:
            break;
        }
    }
}
