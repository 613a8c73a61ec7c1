/*
 * Runs a multi-page registration dialog for one of three format levels (2, 3 or 4 in ffd_) and
 * sends the matching registration command. Wizard::Run reads the registration totals, loads each
 * page dialog of the chosen set and maps its fields into one widget table. It fills those fields
 * from the registration record, or from the settings section when the record is not filled, then
 * lets the user move between pages until a move runs past the last page. Attempt then checks and
 * confirms the input, builds and prints the command, and writes the entered values back to the
 * settings. CmdRegisterKkt picks the level, asking through SelectFfdVersion when the unit reports
 * kind 3 or 4.
 */
#include "registration_wizard.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "TMCommand.h"
#include "error_box.h"
#include "kfn_run.h"
#include "kfn_state.h"
#include "message_box.h"
#include "registration_fields.h"
#include "registration_reasons.h"
#include "registration_record.h"
#include "scoped_dialog.h"
#include "settings.h"
#include "settings_save_box.h"
#include "str_helpers.h"
#include "terminal_helpers.h"
#include "ui_values.h"
#include "vuBox.h"
#include "vuMultiLine.h"
#include "widget_text.h"

const char *const kRegistrationSection = "CmdFiscalization";
const char *const kRegistrationFnsSite = "www.nalog.gov.ru";

namespace {

// The widgets of the wizards by name.
enum Widget {
    // These values index both widgets_ and kWidgetNames, so the order here must match kWidgetNames
    // entry for entry, and W_COUNT sizes both arrays.
    W_FIRMNAME, W_FIRMINN, W_FIRMADDR, W_FIRMPLACE, W_REG, W_INNOFD, W_NAMEOFD, W_EMAIL, W_FNS,
    W_TAXMODE, W_KKTMODE, W_KKTMODE12, W_NAME, W_INN, W_NUMAUTO, W_AGENT, W_DOREQOR, W_DODATAOR, W_REASON,
    W_COUNT,
};
const char *const kWidgetNames[W_COUNT] = {
    "firmname", "firminn", "firmaddr", "firmplace", "reg",  "innofd",  "nameofd", "email",    "fns",    "taxmode",
    "kktmode",  "kktmode_ffd12", "name", "inn",     "numauto", "agent", "doreqor", "dodataor", "reason",
};

// Describes one page dialog: its file, and the first count entries of widgets, which Build looks
// up in that dialog by name. Seven slots fit the largest page, kFirm.
struct PageSpec {
    const char *file;
    Widget widgets[7];
    int count;
};

const PageSpec kFirm = {"kkt_dlg_registration_1.xml",
                        {W_FIRMNAME, W_FIRMINN, W_FIRMADDR, W_FIRMPLACE, W_REG, W_INNOFD, W_NAMEOFD}, 7};
const PageSpec kContact = {"kkt_dlg_registration_2.xml", {W_EMAIL, W_FNS}, 2};
const PageSpec kTax = {"kkt_dlg_registration_3.xml", {W_TAXMODE}, 1};
const PageSpec kModes = {"kkt_dlg_registration_4.xml", {W_KKTMODE}, 1};
const PageSpec kUsage = {"kkt_dlg_registration12_5.xml", {W_KKTMODE12}, 1};
const PageSpec kCashier = {"kkt_dlg_registration_oper_inn.xml", {W_NAME, W_INN}, 2};
const PageSpec kAutomat = {"kkt_dlg_registration_num_auto.xml", {W_NUMAUTO}, 1};
const PageSpec kAgent = {"kkt_dlg_registration_5.xml", {W_AGENT}, 1};
const PageSpec kReason = {"kkt_dlg_registration_6.xml", {W_REASON}, 1};
const PageSpec kTags12 = {"kkt_dlg_registration12_8.xml", {W_DOREQOR, W_DODATAOR}, 2};
const PageSpec kReason12 = {"kkt_dlg_registration12_7.xml", {W_REASON}, 1};

// Page numbers in Loop follow these arrays, 1-based. W_AGENT appears only in the first set, and
// W_KKTMODE12, W_DOREQOR and W_DODATAOR only in the second, so the widgets of the other set stay
// null in widgets_.
const PageSpec *const kPages105[] = {&kFirm, &kContact, &kTax, &kModes, &kCashier, &kAutomat, &kAgent, &kReason};
const PageSpec *const kPages12[] = {&kFirm,    &kContact, &kTax,    &kModes,   &kUsage,
                                    &kCashier, &kAutomat, &kTags12, &kReason12};

// The usage items the controller's marking answer may leave out of the
// dialog file.
const char *const kUsageExtra[] = {"ККТ С ТОРГ.АВТ.", "ККТ В ОБЩ.ПИТАНИИ", "ККТ В ОПТ.ТОРГ.С ОРГ.И ИП"};

// A null or non-box object gives null here, so listValue reads 0 and setList does nothing for
// widgets that are not in the chosen page set.
vuBox *boxOf(vuObject *o) { return dynamic_cast<vuBox *>(o); }

unsigned listValue(vuObject *o)
{
    vuBox *b = boxOf(o);
    return b ? b->GetSelected() : 0;
}

void setList(vuObject *o, unsigned value)
{
    if (vuBox *b = boxOf(o))
        b->SetValue(value);
}

// Sends the probe of the controller's marking answer: a short answer means
// the three usage items are to be added. No runner, no lock, no box.
bool usageItemsWanted()
{
    TMCommand probe;
    // The mark status is queried with a 5000 timeout. The items are wanted only when the query
    // succeeds and its answer has 6 fields or fewer.
    return kfn_query_unlocked(probe, probe.GetMarkStatusOf(0), 5000) && probe.FieldCount() <= 6;
}

class Wizard {
public:
    Wizard(vuUI *ui, const char *title, int ffd) : ui_(ui), title_(title), ffd_(ffd) {}

    // pages_ is cleared on every path, so the dialogs and the widget pointers taken from them last
    // for one run only. If a page fails to load, the prefill and the page loop are skipped.
    void Run()
    {
        ReadRegistrationTotals(ui_);
        if (Build()) {
            Prefill();
            Loop();
        }
        pages_.clear();
    }

private:
    // Level 4 selects the nine-page set, the usage list and the Register12 command.
    bool ffd12() const { return ffd_ == 4; }
    vuObject *w(Widget k) const { return widgets_[k]; }
    const char *text(Widget k) const { return widget_text(widgets_[k]); }
    // Only the low nine bits of the work-mode list value are kept, both for the page move and for
    // the command setting.
    unsigned modes() const { return listValue(w(W_KKTMODE)) & 0x1FF; }

    bool Build()
    {
        // Only the first reg_page_count entries are loaded, so that count must not exceed the
        // length of the chosen array (8 or 9).
        const PageSpec *const *specs = ffd12() ? kPages12 : kPages105;
        const int count = reg_page_count(ffd12());
        // Reserving the full count keeps the vector from moving the dialogs while pages are added.
        pages_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const PageSpec &spec = *specs[i];
            pages_.emplace_back(ui_, spec.file);
            ScopedDialog &page = pages_.back();
            // A dialog that fails to load ends Build with false. Pages already loaded stay in
            // pages_ until Run clears them.
            if (!page)
                return false;
            for (int k = 0; k < spec.count; ++k)
                widgets_[spec.widgets[k]] = page.field(kWidgetNames[spec.widgets[k]]);
            if (&spec == &kUsage && usageItemsWanted())
                if (vuBox *list = boxOf(widgets_[W_KKTMODE12]))
                    for (const char *item : kUsageExtra)
                        list->AddItem(item, nullptr);
            char header[256];
            // The header is the title and the 1-based page number: title "Reg" on the third page
            // gives "Reg 3". A null title leaves a space and the number.
            str_format(header, sizeof header, "%s %u", title_ ? title_ : "", i + 1);
            page.form()->SetHeaderText(header);
            page.reset();
        }
        return true;
    }

    // A settings text (UTF-8) into its widget; absent keys leave it alone
    // unless there is a fallback.
    void presetText(Widget k, const char *key, const char *fallback = nullptr)
    {
        const char *value = settings_get(kRegistrationSection, key);
        if (!value)
            value = fallback;
        if (!value)
            return;
        char text[512];
        // Settings hold UTF-8 while widgets hold CP1251, so the value is converted into a 512-byte
        // buffer before it is set.
        utf8_to_cp1251(value, text, sizeof text);
        widget_set_text(w(k), text);
    }
    // A value kept as typed.
    void presetTyped(Widget k, const char *key)
    {
        if (const char *value = settings_get(kRegistrationSection, key)) {
            char text[512];
            // Save stores these keys raw, so no encoding conversion is made on the way back.
            str_copy(text, value, sizeof text);
            widget_set_text(w(k), text);
        }
    }
    // Returns false only when the key is absent. A present but non-numeric value gives 0 with
    // true, because strtoul parses no digits.
    static bool settingNumber(const char *key, unsigned long *out)
    {
        const char *value = settings_get(kRegistrationSection, key);
        if (!value)
            return false;
        *out = strtoul(value, nullptr, 10);
        return true;
    }

    void Prefill()
    {
        const RegistrationRecord &r = registration_record;
        // A filled registration record takes precedence over the settings: every field comes from
        // it and no setting is read.
        if (r.filled) {
            widget_set_text(w(W_FIRMNAME), r.user_name);
            widget_set_text(w(W_FIRMINN), r.user_inn);
            widget_set_text(w(W_FIRMADDR), r.address);
            widget_set_text(w(W_FIRMPLACE), r.place);
            widget_set_text(w(W_NAME), r.cashier);
            widget_set_text(w(W_INN), r.cashier_inn);
            widget_set_text(w(W_INNOFD), r.ofd_inn);
            widget_set_text(w(W_NAMEOFD), r.ofd_name);
            widget_set_text(w(W_FNS), r.fns_site);
            widget_set_text(w(W_EMAIL), r.sender_email);
            widget_set_text(w(W_REG), r.reg_number);
            widget_set_text(w(W_NUMAUTO), r.automat_number);
            setList(w(W_TAXMODE), r.tax_systems);
            setList(w(W_KKTMODE), r.work_modes);
            // The usage list and the two tag fields exist only in the level 4 set, and the agent
            // list only in the others.
            if (ffd12()) {
                setList(w(W_KKTMODE12), r.usage_flags);
                widget_set_text(w(W_DOREQOR), r.tag_1274);
                widget_set_text(w(W_DODATAOR), r.tag_1275);
            } else {
                setList(w(W_AGENT), r.agent);
            }
            return;
        }
        // Without a record the settings section is used. Among the text fields, only the firm name
        // and the FNS site have fallbacks for absent keys.
        presetText(W_FIRMNAME, "FirmName", u8"ООО");
        presetTyped(W_FIRMINN, "FirmINN");
        presetText(W_FIRMADDR, "FirmAddr");
        presetText(W_FIRMPLACE, "FirmPlace");
        presetText(W_NAME, "SellerName");
        presetTyped(W_INN, "SellerINN");
        presetTyped(W_INNOFD, "OFD_INN");
        presetText(W_NAMEOFD, "OFD");
        presetText(W_FNS, "FNS", kRegistrationFnsSite);
        presetText(W_EMAIL, "email");
        presetTyped(W_REG, "Reg");
        presetTyped(W_NUMAUTO, "NumAuto");
        unsigned long v;
        // An absent TaxMode selects list value 1.
        setList(w(W_TAXMODE), settingNumber("TaxMode", &v) ? static_cast<unsigned>(v) : 1u);
        if (settingNumber("KKTmode", &v)) {
            // KKTmode holds the command form written by Save. For level 4 it is split back into
            // the work modes and the usage flags.
            if (ffd12()) {
                uint16_t m, u;
                reg_modes12_from_command(static_cast<uint32_t>(v), &m, &u);
                setList(w(W_KKTMODE), m);
                setList(w(W_KKTMODE12), u);
            } else {
                setList(w(W_KKTMODE), reg_modes_from_command(static_cast<uint32_t>(v)));
            }
        }
        if (!ffd12() && settingNumber("Agent", &v))
            setList(w(W_AGENT), static_cast<unsigned>(v));
    }

    void Loop()
    {
        const int count = reg_page_count(ffd12());
        // page is 1-based, and pages_ is indexed with page - 1.
        int page = 1;
        for (;;) {
            const bool accepted = pages_[static_cast<size_t>(page - 1)].show() == 1;
            // reg_page_move picks the next page from the current page, whether it was accepted,
            // and whether work-mode bit 0x04 is set. A result of 0 leaves the wizard, and any
            // value above count means the last page was passed, which triggers Attempt.
            int next = reg_page_move(ffd12(), page, accepted, (modes() & 0x04) != 0);
            if (next == 0)
                return;
            if (next <= count) {
                page = next;
                continue;
            }
            // kStay leaves page unchanged. kFirstPage returns to the firm page, which holds the
            // registration number field.
            switch (Attempt()) {
            case kStay:
                break; // the last page again
            case kFirstPage:
                page = 1;
                break;
            default:
                return;
            }
        }
    }

    // Tells the page loop whether to show the same page again, restart at page 1, or leave.
    enum Outcome { kStay, kFirstPage, kDone };

    Outcome Attempt()
    {
        // Reasons are asked only for levels 3 and 4, and only for a non-zero reason code;
        // otherwise mask stays 0.
        const uint8_t reason = reg_reason_code(listValue(w(W_REASON)));
        uint32_t mask = 0;
        if (ffd_ >= 3 && reason != 0) {
            int64_t chosen = SelectReregistrationReasons(ui_, ffd_);
            // A negative choice means the reason dialog was left, so the user stays on the page. A
            // choice that includes REG_REASON_MODEL is refused with an error.
            if (chosen < 0)
                return kStay;
            if (chosen & REG_REASON_MODEL) {
                error_box(ui_, "Ошибка при исполнении команды 04: Для смены версии ККТ вы должны обратиться к "
                               "изготовителю ККТ!");
                return kStay;
            }
            mask = static_cast<uint32_t>(chosen);
        }
        char padded[REG_NUMBER_WIDTH + 1], sequence[REG_NUMBER_WIDTH + 1];
        // The typed number is turned into two fixed-width forms, each REG_NUMBER_WIDTH characters
        // plus the terminator. A non-zero result sends the user back to page 1.
        if (reg_number_forms(text(W_REG), padded, sequence) != 0) {
            error_box(ui_, "ВВЕДЕН НЕ КОРРЕКТНЫЙ РЕГИСТРАЦИОННЫЙ НОМЕР КАССЫ\n\nПОВТОРИТЕ ВВОД");
            return kFirstPage;
        }
        // Only an OK answer goes on; cancelling keeps the current page.
        if (message_box(ui_, "ВНИМАНИЕ", "ВЫ ПРОВОДИТЕ РЕГИСТРАЦИЮ\n\nПРОДОЛЖИТЬ?", MB_OK | MB_CANCEL) != MB_RESULT_OK)
            return kStay;

        TMCommand cmd;
        // The date-time sync is sent only if its command was built, and its result is not checked
        // before registration goes on.
        if (cmd.SyncDateTime() > 0)
            kfn_exec(ui_, &cmd, 5000);
        // Each list value is truncated to its command field: tax and agent to 8 bits, usage to its
        // low 7 bits. agent is 0 for level 4, whose set has no agent page.
        const uint8_t tax = static_cast<uint8_t>(listValue(w(W_TAXMODE)));
        const uint8_t agent = ffd12() ? 0 : static_cast<uint8_t>(listValue(w(W_AGENT)));
        const uint16_t usage = static_cast<uint16_t>(listValue(w(W_KKTMODE12)) & 0x7F);
        // The FFD flag bits are OR'd in only inside the register calls, so Save stores the setting
        // without them, and Prefill reads that form back.
        const uint32_t setting =
            ffd12() ? reg_modes12_to_command(static_cast<uint16_t>(modes()), usage) : reg_modes_to_command(modes());
        int built;
        // Level 4 uses Register12 with the full 32-bit setting and the two tag texts. Level 3 uses
        // Register11 with the reason mask and a 16-bit setting. Any other level uses the plain
        // Register, which takes no mask.
        if (ffd_ == 4)
            built = cmd.Register12(text(W_FIRMNAME), text(W_FIRMINN), tax, padded, setting | REG_MODES_FFD12,
                                   text(W_NUMAUTO), text(W_NAME), text(W_INN), text(W_FIRMADDR), text(W_INNOFD),
                                   sequence, reason, 0, 0, text(W_NAMEOFD), text(W_EMAIL), text(W_FNS),
                                   text(W_FIRMPLACE), mask, text(W_DOREQOR), text(W_DODATAOR));
        else if (ffd_ == 3)
            built = cmd.Register11(text(W_FIRMNAME), text(W_FIRMINN), tax, padded,
                                   static_cast<uint16_t>(setting | REG_MODES_FFD11), text(W_NUMAUTO), text(W_NAME),
                                   text(W_INN), text(W_FIRMADDR), text(W_INNOFD), sequence, reason, 0, agent,
                                   text(W_NAMEOFD), text(W_EMAIL), text(W_FNS), text(W_FIRMPLACE), mask);
        else
            built = cmd.Register(text(W_FIRMNAME), text(W_FIRMINN), tax, padded, static_cast<uint16_t>(setting),
                                 text(W_NUMAUTO), text(W_NAME), text(W_INN), text(W_FIRMADDR), text(W_INNOFD),
                                 sequence, reason, 0, agent, text(W_NAMEOFD), text(W_EMAIL), text(W_FNS),
                                 text(W_FIRMPLACE));
        // Save runs whatever the result, so the entered values are kept even when the command
        // fails. Result 2 restarts at page 1, and every other result ends the wizard.
        const int result = kfn_run_print(ui_, cmd, built, 0);
        if (result == 0)
            message_box(ui_, "ВНИМАНИЕ", "РЕГИСТРАЦИЯ ФН ВЫПОЛНЕНА УСПЕШНО!", MB_OK);
        Save(tax, agent, setting);
        return result == 2 ? kFirstPage : kDone;
    }

    void saveText(Widget k, const char *key)
    {
        char utf8[1024];
        cp1251_to_utf8(text(k), utf8, sizeof utf8);
        settings_set(kRegistrationSection, key, utf8);
    }
    static void saveNumber(const char *key, unsigned long value)
    {
        char number[16];
        str_format(number, sizeof number, "%lu", value);
        settings_set(kRegistrationSection, key, number);
    }

    // Text fields go through saveText and are converted to UTF-8. The INN, Reg and NumAuto fields
    // are stored exactly as typed. Tax, modes and agent are written as decimal numbers, and
    // settings_save_box is called once after all keys are set.
    void Save(uint8_t tax, uint8_t agent, uint32_t modesSetting)
    {
        saveText(W_FIRMNAME, "FirmName");
        settings_set(kRegistrationSection, "FirmINN", text(W_FIRMINN));
        saveText(W_FIRMADDR, "FirmAddr");
        saveText(W_FIRMPLACE, "FirmPlace");
        saveText(W_NAME, "SellerName");
        settings_set(kRegistrationSection, "SellerINN", text(W_INN));
        settings_set(kRegistrationSection, "OFD_INN", text(W_INNOFD));
        saveText(W_NAMEOFD, "OFD");
        saveText(W_FNS, "FNS");
        saveText(W_EMAIL, "email");
        settings_set(kRegistrationSection, "Reg", text(W_REG));
        saveNumber("TaxMode", tax);
        saveNumber("KKTmode", modesSetting);
        if (!ffd12())
            saveNumber("Agent", agent);
        settings_set(kRegistrationSection, "NumAuto", text(W_NUMAUTO));
        settings_save_box(ui_);
    }

    vuUI *ui_;
    const char *title_;
    int ffd_; // 2 FFD 1.05, 3 FFD 1.1, 4 FFD 1.2
    // Holds the page dialogs in page order; the pointers in widgets_ come from them.
    std::vector<ScopedDialog> pages_;
    // Build fills this from the page dialogs. Widgets absent from the chosen page set stay null.
    vuObject *widgets_[W_COUNT] = {};
};

} // namespace

// Returns the selected list value, which CmdRegisterKkt maps 1, 2 and 3 to the three levels, or -1
// when the dialog is not accepted or has no list. The level 4 item is offered only for level above
// 3. A missing dialog returns 2 without asking.
int SelectFfdVersion(vuUI *ui, int level)
{
    ScopedDialog d(ui, "kkt_dlg_select_registration.xml");
    if (!d) {
        log_format("registration: no FFD choice dialog, FFD 1.1 taken");
        return 2;
    }
    vuBox *select = boxOf(d.field("select"));
    vuObject *current = d.field("curr_ffd");
    if (level > 3 && select)
        select->AddItem("ФФД 1.2", nullptr);
    d.reset();
    // The unit's current level from kfn_ffd_version is appended to the dialog's existing text.
    // Values other than 2, 3 and 4 show as unknown.
    if (vuMultiLine *text = dynamic_cast<vuMultiLine *>(current)) {
        const int version = kfn_ffd_version();
        const char *name = version == 2 ? "1.05" : version == 3 ? "1.1" : version == 4 ? "1.2" : "НЕИЗВЕСТЕН";
        char line[512];
        str_copy(line, text->GetValue() ? text->GetValue() : "", sizeof line);
        str_append(line, name, sizeof line);
        text->SetValue(line);
    }
    return d.show() == 1 && select ? static_cast<int>(select->GetSelected()) : -1;
}

// Each entry point runs a fresh Wizard with the level code 2, 3 or 4 that ffd_ expects.
void RegisterKktFfd105(vuUI *ui, const char *title) { Wizard(ui, title, 2).Run(); }
void RegisterKktFfd11(vuUI *ui, const char *title) { Wizard(ui, title, 3).Run(); }
void RegisterKktFfd12(vuUI *ui, const char *title) { Wizard(ui, title, 4).Run(); }

// menu: fn_reg
int CmdRegisterKkt(vuUI *ui, const char *title)
{
    // Only kinds 3 and 4 get the choice; any other kind registers at level 2 directly. A choice of
    // -1, or any value outside 1..3, registers nothing, but the status refresh still runs and its
    // result is returned.
    const uint16_t level = kfn_ffd_kind();
    if (level == 3 || level == 4) {
        switch (SelectFfdVersion(ui, level)) {
        case 1:
            RegisterKktFfd105(ui, title);
            break;
        case 2:
            RegisterKktFfd11(ui, title);
            break;
        case 3:
            RegisterKktFfd12(ui, title);
            break;
        default:
            break;
        }
    } else {
        RegisterKktFfd105(ui, title);
    }
    return fn_status_refresh(ui);
}
