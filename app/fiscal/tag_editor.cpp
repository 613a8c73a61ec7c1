/*
 * Edits a fixed array of RECEIPT_MAX_TAGS receipt tags, where an entry with tag number 0 counts as
 * free. On each pass EditTags rebuilds the list dialog from the entries in use and maps the chosen
 * row back to its array index. It hands adds and edits to InputTagDialog, which accepts a number
 * only in 16-bit range. A snapshot taken on entry is restored when the list is cancelled.
 */
#include "tag_editor.h"

#include <string.h>

#include "entry_dialog.h"
#include "list_editor_keys.h"
#include "message_box.h"
#include "scoped_dialog.h"
#include "screen_common.h"
#include "str_helpers.h"
#include "vuMenuBox.h"
#include "vuWidget.h"

namespace {

// Counts entries with a nonzero number; they need not be contiguous, since an entry freed by an
// add or edit is cleared in place.
int tagsInUse(const ReceiptTag *tags)
{
    int n = 0;
    for (int i = 0; i < RECEIPT_MAX_TAGS; ++i)
        if (tags[i].tag)
            ++n;
    return n;
}

// Removes entry i and closes the gap: the entries after it move up one
// place and the last place becomes free.
void removeTag(ReceiptTag *tags, int i)
{
    for (int k = i; k + 1 < RECEIPT_MAX_TAGS; ++k)
        tags[k] = tags[k + 1];
    memset(&tags[RECEIPT_MAX_TAGS - 1], 0, sizeof tags[0]);
}

} // namespace

int InputTagDialog(vuUI *ui, ReceiptTag *tag)
{
    EntryDialog d(ui, "kkt_dlg_input_tag.xml", "num_tag", "value_tag");
    if (!d)
        return -1;
    d.set_number(tag->tag);
    d.set_text(tag->value);
    // the tag number goes as 16 bits: a larger one is refused, not lost
    uint32_t n = 0;
    char box[128];
    // The number is accepted from 0 to 65535; anything else shows a message naming the typed text
    // and asks again, so n is stored only after a valid parse and a cancel leaves the tag
    // untouched.
    if (!d.ask_until_valid([&]() -> const char * {
            if (parse_count(d.number_text(), 0xFFFF, &n))
                return nullptr;
            str_format(box, sizeof box, "НЕДОПУСТИМЫЙ НОМЕР ТЕГА \"%s\"\n\nДОПУСТИМО ОТ 0 ДО 65535", d.number_text());
            // the dialog comes back with the cursor in the number
            if (vuWidget *number = dynamic_cast<vuWidget *>(d.number_field()))
                d.dialog().form()->SetFocused(number);
            return box;
        }))
        return -1;
    tag->tag = static_cast<uint16_t>(n);
    d.copy_text(tag->value, sizeof tag->value);
    return 0;
}

int EditTags(vuUI *ui, ReceiptTag *tags)
{
    ReceiptTag saved[RECEIPT_MAX_TAGS];
    // The copy that a cancel of the list puts back, undoing every add, edit and delete of this
    // call.
    memcpy(saved, tags, sizeof saved);
    unsigned short remembered = 0;
    for (;;) {
        ScopedDialog d(ui, "kkt_dlg_tags.xml");
        if (!d)
            return -1;
        vuMenuBox *box = d.widget<vuMenuBox>("menubox");
        // rows[k] is the array index of displayed row k+1, skipping free entries: with entries 0
        // and 2 in use, row 2 edits entry 2.
        int rows[RECEIPT_MAX_TAGS];
        int count = 0;
        for (int i = 0; i < RECEIPT_MAX_TAGS; ++i) {
            if (!tags[i].tag)
                continue;
            char text[16];
            str_format(text, sizeof text, "%d", tags[i].tag);
            if (box)
                box->AddItem(text, nullptr, 0);
            rows[count++] = i;
        }
        if (box)
            box->SelectOnReset(remembered);
        d.reset();
        d.form()->SetFocused(box);
        int state = d.show(ListEditorKeys);
        unsigned short row = box ? box->GetSelected() : 0;
        d.close();
        // The selected row is 1-based; one out of range falls back to the first row, and an empty
        // list gives -1, so delete and edit do nothing.
        int entry = count ? rows[(row >= 1 && row <= count ? row : 1) - 1] : -1;

        switch (state) {
        case 1:
            return tagsInUse(tags);
        case -1:
            memcpy(tags, saved, sizeof saved);
            return 0;
        case LIST_ADD: {
            int free = -1;
            // Adds go to the first free entry, which may be a gap left by an earlier edit rather
            // than the end.
            for (int i = 0; i < RECEIPT_MAX_TAGS && free < 0; ++i)
                if (!tags[i].tag)
                    free = i;
            if (free < 0) {
                char text[96];
                str_format(text, sizeof text, "ПРЕВЫШЕНО КОЛИЧЕСТВО ТЕГОВ!\nМАКСИМУМ %d", RECEIPT_MAX_TAGS);
                message_box(ui, "ВНИМАНИЕ", text, MB_OK | MB_ALERT);
            } else {
                InputTagDialog(ui, &tags[free]);
                // a number typed as 0 leaves the entry free
                if (!tags[free].tag)
                    memset(&tags[free], 0, sizeof tags[free]);
            }
            break;
        }
        case LIST_DELETE:
            if (entry >= 0) {
                remembered = static_cast<unsigned short>(row ? row - 1 : 0);
                char text[96];
                str_format(text, sizeof text, "УВЕРЕНЫ ЧТО ХОТИТЕ УДАЛИТЬ ТЕГ %d?", tags[entry].tag);
                if (message_box(ui, "УДАЛЕНИЕ ТЕГА", text, MB_OK | MB_CANCEL) == MB_RESULT_OK) {
                    removeTag(tags, entry);
                    // After the last row is deleted the remembered selection moves up: with three
                    // rows, deleting row 3 sets remembered to 2, then 1, the new last row.
                    if (remembered && remembered >= count - 1)
                        remembered = static_cast<unsigned short>(count - 2);
                }
            }
            break;
        case LIST_EDIT:
            if (entry >= 0) {
                remembered = static_cast<unsigned short>(row ? row - 1 : 0);
                InputTagDialog(ui, &tags[entry]);
                // a tag renumbered to 0 frees its entry whole
                if (!tags[entry].tag)
                    memset(&tags[entry], 0, sizeof tags[entry]);
            }
            break;
        default:
            break;
        }
    }
}
