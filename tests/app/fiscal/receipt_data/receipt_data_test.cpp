// The receipt's data without screens: what each list item sends, the texts
// of prices, quantities and tags as the commands carry them, the unit
// family and the list editors' keys. Literals are CP1251, as the program
// keeps its texts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "kfn_state.h"
#include "list_editor_keys.h"
#include "measure_units.h"
#include "receipt_data.h"
#include "vuEvent.h"

namespace {

// One row of the table check: a label printed when the row fails, the value the call returned and
// the value it must return, all as unsigned so bytes, table lookups and position kinds share one
// table.
struct ByteCase {
    const char *what;
    unsigned got;
    unsigned want;
};

// In these rows an item 0 or one past its list sends what item 1 sends for receipt types, tax
// modes, correction kinds and agents, e.g. receipt_type_of(1, false, 5) gives 0 like item 1.
// table_item is the reverse lookup, and position_kind_of counts objects 31 and 33 as marked but
// not 32.
TEST(ReceiptData, ListItemsSendTheirTableEntries)
{
    // Every call runs while the array is built, before any comparison; tax mode 5 sends 0, the
    // same byte as mode 1.
    const ByteCase cases[] = {
        {"income", receipt_type_of(1, false, 1), 0},
        {"return of income", receipt_type_of(1, false, 2), 2},
        {"expense", receipt_type_of(1, false, 3), 4},
        {"return of expense", receipt_type_of(1, false, 4), 5},
        {"receipt type item 0 counts as item 1", receipt_type_of(1, false, 0), 0},
        {"receipt type past the list counts as item 1", receipt_type_of(1, false, 5), 0},
        {"FFD 1.05 correction of income", receipt_type_of(2, true, 1), 6},
        {"FFD 1.05 correction of expense", receipt_type_of(2, true, 2), 8},
        {"FFD 1.05 correction past the list", receipt_type_of(2, true, 3), 6},
        {"correction of income", receipt_type_of(2, false, 1), 6},
        {"correction of its return", receipt_type_of(2, false, 2), 7},
        {"correction of expense", receipt_type_of(2, false, 3), 8},
        {"correction of its return", receipt_type_of(2, false, 4), 9},
        {"tax mode 1", tax_mode_of(1), 0},
        {"tax mode 4", tax_mode_of(4), 3},
        {"tax mode 5 sends 0", tax_mode_of(5), 0},
        {"tax mode 6", tax_mode_of(6), 5},
        {"tax mode 7", tax_mode_of(7), 6},
        {"tax mode past the list", tax_mode_of(8), 0},
        {"tax mode 0", tax_mode_of(0), 0},
        {"correction by itself", correction_kind_of(1), 0},
        {"correction by order", correction_kind_of(2), 1},
        {"correction kind past the list", correction_kind_of(3), 0},
        {"marking: goods", payment_object_of(true, 1), 1},
        {"marking: marked goods", payment_object_of(true, 2), 33},
        {"marking: marked excise goods", payment_object_of(true, 3), 31},
        {"marking: last item", payment_object_of(true, 31), 32},
        {"marking: past the list", payment_object_of(true, 32), 1},
        {"plain: item 2", payment_object_of(false, 2), 2},
        {"plain: item 26", payment_object_of(false, 26), 26},
        {"plain: past the list", payment_object_of(false, 27), 1},
        {"planned status 5", table_entry(kPlannedStatuses, 5), 255},
        {"planned status 0", table_entry(kPlannedStatuses, 0), 1},
        {"measure 3", table_entry(kMeasures, 3), 11},
        {"measure 24", table_entry(kMeasures, 24), 255},
        {"tax rate past the list", table_entry(kTaxRates, 7), 1},
        {"method 0", table_entry(kMethods, 0), 1},
        {"agent item 1 is none", table_entry(kAgents, 1), 0},
        {"agent item 8", table_entry(kAgents, 8), 7},
        {"agent past the list", table_entry(kAgents, 9), 0},
        {"item of measure 11", table_item(kMeasures, 11), 3},
        {"item of object 31 in marking mode", table_item(kObjectsMarking, 31), 3},
        {"item of a value in no entry", table_item(kPlannedStatuses, 7), 1},
        {"object 31 is marked", static_cast<unsigned>(position_kind_of(31)), POSITION_MARKED},
        {"object 33 is marked", static_cast<unsigned>(position_kind_of(33)), POSITION_MARKED},
        {"object 32 is not", static_cast<unsigned>(position_kind_of(32)), POSITION_GOODS},
    };
    // EXPECT rather than ASSERT, so one wrong entry does not hide the others; the label names the
    // failing row.
    for (const ByteCase &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// point_text puts a point the given number of places from the right of a digit string, pads with
// zeros on the left when it is shorter, and writes no 0 before the point: "5" at 2 places is
// ".05", "" is ".00", "15" at 3 places is ".015".
TEST(ReceiptData, PricesAndQuantitiesGetTheirPoint)
{
    const struct {
        const char *digits;
        int places;
        const char *want;
    } cases[] = {
        {"12345", 2, "123.45"}, {"100", 2, "1.00"}, {"12", 2, ".12"},   {"5", 2, ".05"},
        {"", 2, ".00"},         {"1500", 3, "1.500"}, {"500", 3, ".500"}, {"15", 3, ".015"},
        {"1", 3, ".001"},
    };
    for (const auto &c : cases) {
        // 32 bytes hold every case here; the call's result is compared directly, so it returns the
        // text it wrote.
        char out[32];
        EXPECT_STREQ(point_text(c.digits, c.places, out, sizeof out), c.want) << c.digits;
    }
}

// A plain goods position with every other field zeroed: quantity "1000" is one piece at three
// places, and the lot size is "4".
ReceiptPosition goods()
{
    ReceiptPosition p;
    // Zeroing first leaves every string field empty and terminated, so a copied position compares
    // predictably.
    memset(&p, 0, sizeof p);
    p.kind = POSITION_GOODS;
    strcpy(p.quantity, "1000");
    strcpy(p.lot_size, "4");
    return p;
}

// position_quantity_text sends "pieces/lot" only for a marked position with measure 0, a quantity
// of whole pieces and a lot that is a nonzero number: "2000" with lot "4" is two pieces, so "2/4".
// Any other case falls back to the point text at three places, "1500" becoming "1.500".
TEST(ReceiptData, QuantityOfAMarkedPieceGoodWithALotIsAFraction)
{
    const struct {
        const char *what;
        int32_t kind;
        uint8_t measure;
        const char *qty, *lot, *want;
    } cases[] = {
        {"marked piece good with a lot", POSITION_MARKED, 0, "1000", "4", "1/4"},
        {"two pieces of a lot", POSITION_MARKED, 0, "2000", "4", "2/4"},
        {"a whole lot", POSITION_MARKED, 0, "4000", "4", "4/4"},
        {"pieces of a lot of ten", POSITION_MARKED, 0, "2000", "10", "2/10"},
        {"the largest count of the largest lot", POSITION_MARKED, 0, "9999000", "9999999", "9999/9999999"},
        // a part of a piece is refused on the goods page; should one come,
        // it goes as it is, never as a fraction naming another lot
        {"half a piece of a lot", POSITION_MARKED, 0, "500", "4", ".500"},
        {"a piece and a half", POSITION_MARKED, 0, "1500", "4", "1.500"},
        {"a lot that is no number", POSITION_MARKED, 0, "1000", "4x", "1.000"},
        {"lot size 0", POSITION_MARKED, 0, "1000", "0", "1.000"},
        {"lot size 000", POSITION_MARKED, 0, "1000", "000", "1.000"},
        {"no lot size", POSITION_MARKED, 0, "1000", "", "1.000"},
        {"weighed good", POSITION_MARKED, 11, "1500", "4", "1.500"},
        {"unmarked good", POSITION_GOODS, 0, "1000", "4", "1.000"},
        {"seven digits", POSITION_GOODS, 0, "1234567", "0", "1234.567"},
    };
    // A fresh position for each row, so no field carries over from the previous case.
    for (const auto &c : cases) {
        ReceiptPosition p = goods();
        p.kind = c.kind;
        p.measure = c.measure;
        strcpy(p.quantity, c.qty);
        strcpy(p.lot_size, c.lot);
        // 40 bytes fit the widest text, "9999/9999999", with room to spare.
        char out[40];
        EXPECT_STREQ(position_quantity_text(p, out, sizeof out), c.want) << c.what;
    }
}

// The rows hold that only a plain digit string ending in "000" with a nonzero count before it is
// whole pieces: "0001000" is one piece, "000" and "0000" are zero pieces and refused, and a point,
// a space or an empty string are refused.
TEST(ReceiptData, WholePiecesOfAQuantity)
{
    const struct {
        const char *qty;
        bool whole;
    } cases[] = {
        {"1000", true}, {"2000", true}, {"4000", true}, {"9999000", true}, {"0001000", true},
        {"500", false}, {"1500", false}, {"1001", false}, {"999", false}, {"000", false},
        {"0000", false}, {"", false}, {"1.000", false}, {"1 000", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quantity_whole_pieces(c.qty), c.whole) << c.qty;
}

// position_tag_text joins "<tag>value|" pieces with the comment last; phones gain "+7", so
// "9001112233" goes as "+79001112233".
TEST(ReceiptData, PositionTagTextCarriesAgentDataOnlyWithAnAgent)
{
    ReceiptPosition p = goods();
    strcpy(p.agent_phone, "9001112233");
    strcpy(p.payment_phone, "9002223344");
    strcpy(p.transfer_phone, "9003334455");
    strcpy(p.agent_operation, "OP");
    strcpy(p.transfer_name, "NAME");
    strcpy(p.transfer_address, "ADDR");
    strcpy(p.transfer_inn, "7701");
    strcpy(p.supplier_inn, "7702");
    strcpy(p.supplier_phone, "9004445566");
    strcpy(p.supplier_name, "SUP");
    strcpy(p.comment, "note");
    char out[1024];
    // Every agent field is filled, yet with agent 0 only the comment comes out.
    EXPECT_STREQ(position_tag_text(p, out, sizeof out), "note") << "no agent: no agent tags";

    // Any nonzero agent item sends the agent fields in this fixed order.
    p.agent = 4;
    EXPECT_STREQ(position_tag_text(p, out, sizeof out),
                 "<1073>+79001112233|<1074>+79002223344|<1075>+79003334455|<1044>OP|<1026>NAME|<1005>ADDR|"
                 "<1016>7701|<1226>7702|<1171>+79004445566|<1225>SUP|note");

    // the tags go whenever one is in use, whatever the count says
    p.agent = 0;
    // Count 0 and slot 0 free: the tag in slot 1 still goes, since a nonzero tag number marks an
    // entry in use.
    p.tag_count = 0;
    p.tags[1].tag = 1191;
    strcpy(p.tags[1].value, "x");
    EXPECT_STREQ(position_tag_text(p, out, sizeof out), "<1191>x|note");

    // empty fields are left out
    p.agent = 1;
    // Emptied fields are dropped along with their tag numbers; with the comment cleared the text
    // ends with "<1191>x" and no separator after it.
    memset(p.payment_phone, 0, sizeof p.payment_phone);
    memset(p.transfer_name, 0, sizeof p.transfer_name);
    p.comment[0] = 0;
    std::string text = position_tag_text(p, out, sizeof out);
    EXPECT_EQ(text.find("<1074>"), std::string::npos);
    EXPECT_EQ(text.find("<1026>"), std::string::npos);
    EXPECT_EQ(text.substr(text.rfind('|') + 1), "<1191>x");

    // the text never passes its buffer
    char small[16];
    // A 16-byte buffer ends with 15 characters and its terminator: the text is cut short.
    EXPECT_EQ(strlen(position_tag_text(p, small, sizeof small)), sizeof small - 1);
}

// TagsToText skips entries whose tag is 0, gives "" for a null array, and writes tag numbers up to
// 65535 in full.
TEST(ReceiptData, TagsToTextJoinsTheTagsInUseWithinItsBuffer)
{
    ReceiptTag tags[RECEIPT_MAX_TAGS];
    memset(tags, 0, sizeof tags);
    EXPECT_STREQ(TagsToText(tags), "");
    tags[0].tag = 1;
    strcpy(tags[0].value, "a");
    tags[2].tag = 65535;
    strcpy(tags[2].value, "c");
    EXPECT_STREQ(TagsToText(tags), "<1>a|<65535>c") << "the free entry between them is passed over";
    EXPECT_STREQ(TagsToText(nullptr), "");

    // Each entry gets a 321-character value, far more than the result can hold.
    for (ReceiptTag &t : tags) {
        t.tag = 1000;
        memset(t.value, 'v', 321);
        t.value[321] = 0;
    }
    const char *text = TagsToText(tags);
    // The joined text is cut to 767 characters plus the terminator, and it still starts with the
    // first tag.
    EXPECT_EQ(strlen(text), 767u) << "cut to its 768-byte buffer";
    EXPECT_EQ(std::string(text).substr(0, 7), "<1000>v");
}

// The rows accept exactly six characters, all digits; shorter, longer, a letter, empty and null
// are refused.
TEST(ReceiptData, CorrectionDateIsSixDigits)
{
    EXPECT_TRUE(correction_date_ok("010226"));
    EXPECT_FALSE(correction_date_ok("0102"));
    EXPECT_FALSE(correction_date_ok("01022a"));
    EXPECT_FALSE(correction_date_ok("0102261"));
    EXPECT_FALSE(correction_date_ok(""));
    EXPECT_FALSE(correction_date_ok(nullptr));
}

// measure_code_of reads "x" with two hex digits in either case ("x0B" is 11), a decimal code
// ("12"), or a unit name in any case with or without a point; "300", unknown words, "" and null
// give 255.
TEST(MeasureUnits, CodesOfUnitTexts)
{
    const struct {
        const char *text;
        int code;
    } cases[] = {
        {"x0B", 11}, {"X0b", 11}, {"xZZ", 255}, {"12", 12},  {"300", 255}, {"", 255},   {nullptr, 255},
        {"МИН", 72}, {"мин.", 72}, {"сут", 70}, {"Час", 71}, {"сек", 73},  {"кг", 11},  {"СМ", 20},
        {"дм", 21},  {"мл", 40},  {"шт.", 0},   {"ед.", 0},  {"м", 22},    {"мм", 22},  {"г", 10},
        {"т", 12},   {"л", 41},   {"ч", 255},   {"abc", 255}, {"ми", 22},  {"су", 255},
    };
    for (const auto &c : cases)
        EXPECT_EQ(measure_code_of(c.text), c.code) << (c.text ? c.text : "(null)");
}

// measure_name_of gives "" for codes with no name, such as 99 and 255. measure_text_of reads a
// code text like measure_code_of, but an unknown word comes back as its first three CP1251 bytes
// ("штука" gives "шту"), while an unknown number gives "".
TEST(MeasureUnits, NamesAndTexts)
{
    EXPECT_STREQ(measure_name_of(0), "шт.");
    EXPECT_STREQ(measure_name_of(11), "кг");
    EXPECT_STREQ(measure_name_of(83), "Тб");
    EXPECT_STREQ(measure_name_of(99), "");
    EXPECT_STREQ(measure_name_of(255), "");
    EXPECT_STREQ(measure_text_of("11"), "кг");
    EXPECT_STREQ(measure_text_of("x0b"), "кг");
    EXPECT_STREQ(measure_text_of("99"), "");
    EXPECT_STREQ(measure_text_of("штука"), "шту");
    EXPECT_STREQ(measure_text_of(nullptr), "");

    // measure_field follows kfn_state.ffd_version: at 3 it sends the text, at 4 the code as two
    // hex digits, and an unknown text gives "FF".
    kfn_state.ffd_version = 3;
    EXPECT_STREQ(measure_field("кг"), "кг") << "FFD 1.1: the text";
    kfn_state.ffd_version = 4;
    EXPECT_STREQ(measure_field("кг"), "0B") << "FFD 1.2: the code";
    EXPECT_STREQ(measure_field("??"), "FF");
    // Set back to -1 so later tests do not start at version 4.
    kfn_state.ffd_version = -1;
}

// Keys 241 to 243 end the list with 101, 102 and 103; every other key tried here, Enter and Esc
// included, gives 0, and so does a null event.
TEST(ListEditorKeys, ThreeKeysEndTheListWithTheirResults)
{
    const struct {
        uint8_t key;
        int result;
    } cases[] = {{241, 101}, {242, 102}, {243, 103}, {13, 0}, {27, 0}, {240, 0}, {244, 0}, {0, 0}};
    for (const auto &c : cases) {
        vuEvent e;
        // The event is zeroed, so the key is the only field that differs between rows.
        memset(&e, 0, sizeof e);
        e.key = c.key;
        EXPECT_EQ(ListEditorKeys(&e, 0), c.result) << int(c.key);
    }
    EXPECT_EQ(ListEditorKeys(nullptr, 0), 0);
}

} // namespace
