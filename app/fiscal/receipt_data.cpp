/*
 * Maps the cashier's list items onto the byte codes the fiscal drive takes, and builds the texts
 * that receipt commands carry. Each table holds codes in list order, and table_entry reads it from
 * item 1, falling back to item 1 for any item out of range. receipt_type_of, tax_mode_of and the
 * other lookups only pick a table and call it. point_text and the lot checks feed
 * position_quantity_text. appendPhone, appendText, TagsToText and tag_part_append build a
 * position's "<tag>value" parts joined by "|".
 */
#include "receipt_data.h"

#include <string.h>

#include "dec_money.h"
#include "str_helpers.h"

namespace {

// Marking-mode order: item 2 gives 33 and item 3 gives 31, the two codes position_kind_of treats
// as marked.
const uint8_t kObjectsMarkingList[] = {1,  33, 31, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                       15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 32};
const uint8_t kObjectsPlainList[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                     14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
const uint8_t kPlannedList[] = {1, 2, 3, 4, 255};
const uint8_t kMeasureList[] = {0, 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 70, 71, 72, 73, 80, 81, 82, 83, 255};
const uint8_t kTaxRateList[] = {1, 2, 3, 4, 5, 6};
const uint8_t kMethodList[] = {1, 2, 3, 4, 5, 6, 7};
const uint8_t kAgentList[] = {0, 1, 2, 3, 4, 5, 6, 7};

const uint8_t kTypesReceipt[] = {0, 2, 4, 5};
const uint8_t kTypesCorr105[] = {6, 8};
const uint8_t kTypesCorr[] = {6, 7, 8, 9};
// Item 5 offers nothing of its own and sends 0, as item 1.
const uint8_t kTaxModes[] = {0, 1, 2, 3, 0, 5, 6};
const uint8_t kCorrectionKinds[] = {0, 1};

// N is taken from the array itself, so count always matches the list length.
template <size_t N> constexpr ItemTable table(const uint8_t (&list)[N]) { return ItemTable{list, static_cast<int>(N)}; }

void appendPhone(char *text, size_t size, unsigned tag, const char *phone)
{
    // An empty field adds no part, so no bare "<tag>" is sent.
    if (!*phone)
        return;
    char part[40];
    str_format(part, sizeof part, "<%u>+7%s", tag, phone);
    tag_part_append(text, size, part);
}

void appendText(char *text, size_t size, unsigned tag, const char *value)
{
    if (!*value)
        return;
    char part[300];
    str_format(part, sizeof part, "<%u>%s", tag, value);
    tag_part_append(text, size, part);
}

} // namespace

const ItemTable kObjectsMarking = table(kObjectsMarkingList);
const ItemTable kObjectsPlain = table(kObjectsPlainList);
const ItemTable kPlannedStatuses = table(kPlannedList);
const ItemTable kMeasures = table(kMeasureList);
const ItemTable kTaxRates = table(kTaxRateList);
const ItemTable kMethods = table(kMethodList);
const ItemTable kAgents = table(kAgentList);

uint8_t table_entry(ItemTable t, unsigned item)
{
    // Item 0 and items past count both read entries[0]: kMethods with item 9 gives 1, as item 1
    // does.
    if (item < 1 || item > static_cast<unsigned>(t.count))
        item = 1;
    return t.entries[item - 1];
}

unsigned table_item(ItemTable t, uint8_t value)
{
    // Returns the first matching item, so with kObjectsMarking the value 33 gives item 2; an
    // unknown value gives 1.
    for (int i = 0; i < t.count; ++i)
        if (t.entries[i] == value)
            return static_cast<unsigned>(i + 1);
    return 1;
}

uint8_t receipt_type_of(int mode, bool ffd105, unsigned item)
{
    // Any mode other than 2 uses the receipt list; the FFD flag only matters for corrections.
    if (mode != 2)
        return table_entry(table(kTypesReceipt), item);
    return table_entry(ffd105 ? table(kTypesCorr105) : table(kTypesCorr), item);
}

uint8_t tax_mode_of(unsigned item) { return table_entry(table(kTaxModes), item); }

unsigned correction_kind_of(unsigned item) { return table_entry(table(kCorrectionKinds), item); }

uint8_t payment_object_of(bool marking, unsigned item)
{
    return table_entry(marking ? kObjectsMarking : kObjectsPlain, item);
}

PaymentObjectList payment_object_list(int ffd, bool marking)
{
    // The marking list needs both marking mode and an FFD value above 3; otherwise the plain list
    // and file go together.
    if (ffd > 3 && marking)
        return {"kkt_dlg_receipt_calc_object_1_2.xml", kObjectsMarking};
    return {"kkt_dlg_receipt_calc_object_1_1.xml", kObjectsPlain};
}

int32_t position_kind_of(uint8_t object) { return object == 31 || object == 33 ? POSITION_MARKED : POSITION_GOODS; }

void tag_part_append(char *text, size_t size, const char *part)
{
    if (!text || !size || !part || !*part)
        return;
    if (*text)
        str_append(text, "|", size);
    str_append(text, part, size);
}

char *point_text(const char *digits, int places, char *out, size_t size)
{
    if (!out || !size)
        return out;
    char work[64];
    size_t len = digits ? strlen(digits) : 0;
    // Example: "5" with 2 places gives pad 1 and work "05"; the memmove then shifts it to "005",
    // and the point over work[0] makes ".05".
    size_t pad = len < static_cast<size_t>(places) ? places - len : 0;
    // Long input keeps its leading digits so that digits, point and terminator fit the 64-byte
    // buffer.
    if (len + pad + 2 > sizeof work)
        len = sizeof work - 2 - pad;
    memset(work, '0', pad);
    if (len)
        memcpy(work + pad, digits, len);
    len += pad;
    // the point before the last `places` characters
    memmove(work + len - places + 1, work + len - places, places);
    work[len - places] = '.';
    work[len + 1] = 0;
    return str_copy(out, work, size);
}

bool position_sold_by_lot(int32_t kind, uint8_t measure, const char *lot_size)
{
    if (kind != POSITION_MARKED || measure != 0 || !lot_size)
        return false;
    bool pieces = false;
    for (const char *c = lot_size; *c; ++c) {
        // Any non-digit lot text means the good is not sold by lot.
        if (*c < '0' || *c > '9')
            return false;
        // An all-zero lot such as "0" leaves pieces false.
        pieces = pieces || *c != '0';
    }
    return pieces;
}

bool quantity_whole_pieces(const char *quantity)
{
    size_t len = quantity ? strlen(quantity) : 0;
    bool pieces = false;
    for (size_t i = 0; i < len; ++i) {
        if (quantity[i] < '0' || quantity[i] > '9')
            return false;
        // thousandths: whole pieces end in three zeros after a piece
        if (i + 3 < len)
            pieces = pieces || quantity[i] != '0';
        else if (quantity[i] != '0')
            return false;
    }
    return pieces;
}

char *position_quantity_text(const ReceiptPosition &p, char *out, size_t size)
{
    char qty[32];
    point_text(p.quantity, 3, qty, 16); // kept to 15 characters
    if (position_sold_by_lot(p.kind, p.measure, p.lot_size) && quantity_whole_pieces(p.quantity)) {
        // Example: "2.000" becomes "2"; with lot "4" the field is "2/4".
        if (char *point = strchr(qty, '.'))
            *point = 0;
        str_format(out, size, "%s/%s", qty, p.lot_size);
        return out;
    }
    return str_copy(out, qty, size);
}

char *position_tag_text(const ReceiptPosition &p, char *out, size_t size)
{
    if (!out || !size)
        return out;
    out[0] = 0;
    // Agent and supplier parts go only when the agent byte is nonzero; with agent 0 the text is
    // only tags and comment.
    if (p.agent) {
        appendPhone(out, size, 1073, p.agent_phone);
        appendPhone(out, size, 1074, p.payment_phone);
        appendPhone(out, size, 1075, p.transfer_phone);
        appendText(out, size, 1044, p.agent_operation);
        appendText(out, size, 1026, p.transfer_name);
        appendText(out, size, 1005, p.transfer_address);
        appendText(out, size, 1016, p.transfer_inn);
        appendText(out, size, 1226, p.supplier_inn);
        appendPhone(out, size, 1171, p.supplier_phone);
        appendText(out, size, 1225, p.supplier_name);
    }
    // every tag in use goes, whatever the count says
    tag_part_append(out, size, TagsToText(p.tags));
    tag_part_append(out, size, p.comment);
    return out;
}

bool correction_date_ok(const char *date) { return date && strlen(date) == 6 && str_is_digits(date); }

const char *TagsToText(const ReceiptTag *tags)
{
    // Reset on every call, so a null tags pointer yields an empty string.
    static char text[768];
    text[0] = 0;
    if (!tags)
        return text;
    for (int i = 0; i < RECEIPT_MAX_TAGS; ++i) {
        // Tag 0 marks a free slot; the loop scans all RECEIPT_MAX_TAGS slots, so gaps between used
        // slots are skipped.
        if (!tags[i].tag)
            continue;
        char part[340];
        // A part holds "<tag>" with up to five digits plus the full 321-character value within 340
        // bytes.
        str_format(part, sizeof part, "<%d>%s", tags[i].tag, tags[i].value);
        if (text[0])
            str_append(text, "|", sizeof text);
        str_append(text, part, sizeof text);
    }
    return text;
}
