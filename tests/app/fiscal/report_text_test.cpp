// The information and report screens' texts from tables of controller
// replies: every named state and bit line, absent and empty fields, and the
// cut at the end of the buffer.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include "ReplyFrames.h"
#include "ServiceQueue.h"
#include "report_text.h"

namespace fiscaltest {
namespace {

// The signature every text builder is wrapped to, so one helper and the cut test can call any of
// them with any buffer size.
typedef std::function<void(char *, size_t)> Maker;

// Runs a builder over a fresh buffer and returns its text through Utf8(); the size defaults to
// REPORT_DOC_FIELDS_SIZE and is passed explicitly where a builder uses another buffer size.
std::string Make(const Maker &make, size_t size = REPORT_DOC_FIELDS_SIZE)
{
    // Filling with 'X' rather than zero means an unterminated result cannot pass by finding a zero
    // already in place.
    std::vector<char> out(size, 'X');
    make(out.data(), size);
    return Utf8(out.data());
}

TEST(JournalTexts, ParametersAndFreePages)
{
    // Two-byte numbers arrive low byte first: "0300" is read as 3 failed blocks, and the free
    // pages are derived as pages minus current page, 100 - 40 = 60.
    ReplyOf full(0x49, {"100", "0300", "40"});
    EXPECT_EQ(Make([&](char *o, size_t n) { journal_params_text(full.cmd, o, n); }),
              u8"ПАРАМЕТРЫ ЖУРНАЛА:\n\nКОЛ-ВО СТРАНИЦ: 100\nОТКАЗАВШИХ БЛОКОВ: 3\nТЕКУЩАЯ СТРАНИЦА: 40\n"
              u8"СВОБОДНЫХ СТРАНИЦ: 60");
    // With no fields the page texts print empty while the derived numbers fall back to 0.
    ReplyOf none(0x49, {});
    EXPECT_EQ(Make([&](char *o, size_t n) { journal_params_text(none.cmd, o, n); }),
              u8"ПАРАМЕТРЫ ЖУРНАЛА:\n\nКОЛ-ВО СТРАНИЦ: \nОТКАЗАВШИХ БЛОКОВ: 0\nТЕКУЩАЯ СТРАНИЦА: \n"
              u8"СВОБОДНЫХ СТРАНИЦ: 0");
    // Texts longer than the drive ever sends are read to their limits.
    ReplyOf longer(0x49, {"12345678901234567890", "00", "123456789012345"});
    // The page count is read to 15 characters and the current page to 10, so free pages are
    // 123456789012345 - 1234567890 = 123455554444455.
    EXPECT_EQ(Make([&](char *o, size_t n) { journal_params_text(longer.cmd, o, n); }),
              u8"ПАРАМЕТРЫ ЖУРНАЛА:\n\nКОЛ-ВО СТРАНИЦ: 123456789012345\nОТКАЗАВШИХ БЛОКОВ: 0\n"
              u8"ТЕКУЩАЯ СТРАНИЦА: 1234567890\nСВОБОДНЫХ СТРАНИЦ: 123455554444455");
}

// The technical-info text stops at the last field the reply holds; there are no placeholder lines
// for absent fields.
TEST(ShiftStateTexts, ClosedShiftAndAbsentFields)
{
    // Each case pairs a reply's fields with the exact expected text.
    struct Case {
        std::vector<std::string> fields;
        const char *text;
    } cases[] = {
        {{"0B", "00", "0700", "000000", "0000"},
         u8"ОСТ.ПЕРЕРЕГИСТРАЦИЙ: 11\nПОСЛЕДНЯЯ СМЕНА: 7\nДАТА СМЕНЫ: 'ЗАКРЫТА'\nВРЕМЯ СМЕНЫ: 'ЗАКРЫТА'\n"},
        {{"01", "01", "0C00", "150326", "0930"},
         u8"ОСТ.ПЕРЕРЕГИСТРАЦИЙ: 1\nПОСЛЕДНЯЯ СМЕНА: 12\nДАТА СМЕНЫ: '150326'\nВРЕМЯ СМЕНЫ: '0930'\n"},
        {{"01", "01", "0C00"}, u8"ОСТ.ПЕРЕРЕГИСТРАЦИЙ: 1\nПОСЛЕДНЯЯ СМЕНА: 12\n"},
        {{"01", "01", "0C00", ""}, u8"ОСТ.ПЕРЕРЕГИСТРАЦИЙ: 1\nПОСЛЕДНЯЯ СМЕНА: 12\nДАТА СМЕНЫ: ''\n"},
    };
    // Case one: "0B" gives 11, "0700" gives 7, and an all-zero date "000000" and time "0000" both
    // print as 'ЗАКРЫТА'; case two prints a real date and time as given; case three has no date or
    // time field and so no lines for them; case four has an empty date, which prints as '' with no
    // time line.
    for (const Case &c : cases) {
        ReplyOf r(0x03, c.fields);
        EXPECT_EQ(Make([&](char *o, size_t n) { tech_info_text(r.cmd, o, n); }), c.text);
    }
}

// Document type names, then the document text in its three modes and with an empty reply.
TEST(DocumentTexts, TypesAcknowledgementAndModes)
{
    struct Case {
        unsigned type;
        const char *name;
    } names[] = {{1, u8"ОТЧЕТ О РЕГИСТР."}, {11, u8"ИЗМ.ПАР.РЕГИСТР."},  {2, u8"ОТКРЫТИЕ СМЕНЫ"},
                 {21, u8"ТЕКУЩЕЕ СОСТ.РАСЧ."}, {3, u8"КАССОВЫЙ ЧЕК"},  {31, u8"ЧЕК КОРРЕКЦИИ"},
                 {4, u8"БСО"},              {41, u8"БСО КОРРЕКЦИИ"},     {5, u8"ЗАКРЫТИЕ СМЕНЫ"},
                 {6, u8"ЗАКРЫТИЕ ФН"},      {7, u8"ПОДТВЕРЖДЕНИЕ ОФД"}, {8, u8"НЕ ИЗВЕСТНО"},
                 {0, u8"НЕ ИЗВЕСТНО"}};
    // Types 8 and 0 are outside the named set and both fall back to the unknown name.
    for (const Case &c : names)
        EXPECT_EQ(Utf8(fn_doc_type_name(c.type)), c.name) << c.type;

    // The fiscal sign here is printed as a decimal number: Hex8(0x10000000 + 42) reads as
    // 268435456 + 42 = 268435498; the acknowledgement flag "00" selects the not-received wording.
    ReplyOf receipt(0x8B, {"03", "00", "1503261012", Hex8(42), Hex8(0x10000000u + 42), "01"});
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_doc_text(receipt.cmd, 0, o, n); }),
              u8"ТИП: [3] КАССОВЫЙ ЧЕК\nПОДТВЕРЖДЕНИЕ ОФД: НЕ ПОЛУЧЕНО\nДТ (ДДММГГЧЧММ): 1503261012\nФД: 42\n"
              u8"ФП: 268435498\n");
    // For this type 7 reply, built with mode 1, the sign field is shown as quoted text instead of
    // a number, and flag "01" selects the received wording.
    ReplyOf ack(0x8B, {"07", "01", "1503261012", Hex8(43), "OFD-SIGN"});
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_doc_text(ack.cmd, 1, o, n); }),
              u8"ТИП: [7] ПОДТВЕРЖДЕНИЕ ОФД\nПОДТВЕРЖДЕНИЕ ОФД: ПОЛУЧЕНО\nДТ (ДДММГГЧЧММ): 1503261012\nФД: 43\n"
              u8"ФП: 'OFD-SIGN'\n");
    // A printed document (mode 2) shows only its type and acknowledgement.
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_doc_text(ack.cmd, 2, o, n); }),
              u8"ТИП: [7] ПОДТВЕРЖДЕНИЕ ОФД\nПОДТВЕРЖДЕНИЕ ОФД: ПОЛУЧЕНО\n");
    // An empty reply gives type 0 with the unknown name, an empty date, and 0 for both numbers.
    ReplyOf empty(0x8B, {});
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_doc_text(empty.cmd, 0, o, n); }),
              u8"ТИП: [0] НЕ ИЗВЕСТНО\nПОДТВЕРЖДЕНИЕ ОФД: НЕ ПОЛУЧЕНО\nДТ (ДДММГГЧЧММ): \nФД: 0\nФП: 0\n");
}

// The field reading stops on a reply that adds nothing, and on a full text:
// a drive that keeps answering cannot hold the screen.
TEST(DocumentTexts, FieldListingEndsWhenNothingIsAdded)
{
    // Each append returns how many fields it added, and fields are joined by newlines with no
    // newline after the last one.
    ReplyOf first(0x8B, {u8"1000: КАССОВЫЙ ЧЕК"});
    ReplyOf second(0x8B, {"1040: 42", "1077: 9"});
    ReplyOf noField(0x8B, {});
    // The text must start as an empty string because each call appends to what is already there.
    char text[64] = "";
    EXPECT_EQ(fn_doc_fields_append(first.cmd, text, sizeof text), 1);
    EXPECT_EQ(fn_doc_fields_append(second.cmd, text, sizeof text), 2);
    EXPECT_EQ(Utf8(text), u8"1000: КАССОВЫЙ ЧЕК\n1040: 42\n1077: 9");
    // A reply with no fields adds nothing and returns 0, which is the caller's signal to stop
    // reading.
    EXPECT_EQ(fn_doc_fields_append(noField.cmd, text, sizeof text), 0);

    // A drive answering the same field for ever fills the text and then adds
    // nothing more.
    char small[40] = "";
    // Counts the replies so that a loop that never stops fails the test at 100 instead of hanging.
    int replies = 0;
    while (fn_doc_fields_append(second.cmd, small, sizeof small) > 0)
        ASSERT_LT(++replies, 100);
    // The repeated field fills the text to exactly size - 1 = 39 bytes before the append starts
    // returning 0.
    EXPECT_EQ(strlen(small), sizeof small - 1);
    // Each pair of fields takes 17 bytes, so 39 bytes hold two full pairs and the first 5 bytes of
    // a third field ("1040:"): the last field is cut rather than dropped.
    EXPECT_EQ(std::string(small), std::string("1040: 42\n1077: 9\n1040: 42\n1077: 9\n1040: 42").substr(0, 39));
}

TEST(DriveStatusTexts, EveryNamedState)
{
    // Thirteen fields in reply order; warning flags "0F" set four bits and each gives its own
    // line, and the document number Hex8(77) is printed both as raw low-byte-first hex '4D000000'
    // and as decimal 77.
    ReplyOf r(0x29, {"03", "04", "01", "01", "0F", "1503261012", "9999078900012345", Hex8(77), "311228",
                     "fn v 2", "01", Hex4(12), Hex4(3)});
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_stat_text(r.cmd, o, n); }),
              u8"СТАТУС ФН:\n\nФАЗА ЖИЗНИ: '03' ФИСКАЛЬНЫЙ РЕЖИМ\nТЕК.ДОК.: '04' кассовый чек\n"
              u8"ДАННЫЕ ДОК.: '01' данные получены\nСОСТ.СМЕНЫ: '01' открыта\nФЛАГИ ПРЕДУПРЕЖДЕНИЯ: '0F'\n"
              u8"- до окончания срока действия 3 дня\n- до окончания срока действия 30 дней\n"
              u8"- архив ФН заполнен на 90%\n- превышено время ожидания ответа ОФД\n"
              u8"ДАТА И ВРЕМЯ: '1503261012'\nНОМЕР ФН: '9999078900012345'\nНОМЕР ПОСЛ.ФД: '4D000000' 77\n"
              u8"СРОК ДЕЙСТВИЯ ФН: '311228'\nВЕРСИЯ ФН: 'fn v 2'\nТИП ФН: '01' серийный\n"
              u8"НОМЕР СМЕНЫ: '000C' 12\nНОМЕР ЧЕКА: '0003' 3\n");

    // One line per case: a field number counted from 5 (the life-phase field), a value, and the
    // text expected somewhere in the output.
    struct Line {
        int field;
        unsigned value;
        const char *expected;
    } lines[] = {
        {5, 0, u8"ФАЗА ЖИЗНИ: '00' НАСТРОЙКА\n"},     {5, 1, u8"ФАЗА ЖИЗНИ: '01' ГОТОВ К РЕГИСТРАЦИИ\n"},
        {5, 7, u8"ФАЗА ЖИЗНИ: '07' АРХИВ ЗАКРЫТ\n"},  {5, 15, u8"ФАЗА ЖИЗНИ: '0F' ЧТЕНИЕ АРХИВА\n"},
        {5, 2, u8"ФАЗА ЖИЗНИ: '02' \n"},              {6, 0, u8"ТЕК.ДОК.: '00' нет открытого документа\n"},
        {6, 1, u8"ТЕК.ДОК.: '01' отчет о регистрации ККТ\n"}, {6, 2, u8"ТЕК.ДОК.: '02' отчет об открытии смены\n"},
        {6, 8, u8"ТЕК.ДОК.: '08' отчет о закрытии смены\n"}, {6, 16, u8"ТЕК.ДОК.: '10' отчет о закрытии ФН\n"},
        {6, 17, u8"ТЕК.ДОК.: '11' бланк строгой отчетности(БСО)\n"},
        {6, 18, u8"ТЕК.ДОК.: '12' отчет об изм. пар-ов регистрации\n"},
        {6, 19, u8"ТЕК.ДОК.: '13' отчет об изм. пар-ов регистрации\n"},
        {6, 20, u8"ТЕК.ДОК.: '14' кассовый чек коррекции\n"}, {6, 21, u8"ТЕК.ДОК.: '15' БСО коррекции\n"},
        {6, 23, u8"ТЕК.ДОК.: '17' отчет о тек. состоянии расчетов\n"}, {6, 22, u8"ТЕК.ДОК.: '16' \n"},
        {7, 0, u8"ДАННЫЕ ДОК.: '00' нет данных\n"},   {7, 2, u8"ДАННЫЕ ДОК.: '02' \n"},
        {8, 0, u8"СОСТ.СМЕНЫ: '00' закрыта\n"},       {8, 5, u8"СОСТ.СМЕНЫ: '05' \n"},
        {9, 0, u8"ФЛАГИ ПРЕДУПРЕЖДЕНИЯ: '00'\nДАТА"}, {15, 0, u8"ТИП ФН: '00' отладочный\n"},
        {15, 2, u8"ТИП ФН: '02' \n"},
    };
    for (const Line &l : lines) {
        // Eleven empty fields cover field numbers 5 to 15, so field - 5 is the index, and only one
        // field at a time carries a value.
        std::vector<std::string> f(11, "");
        // Four bytes hold two hex digits and the terminator, which is enough for every value in
        // the table, up to 23.
        char b[4];
        // Values are sent as two hex digits, so 16 becomes "10" and 23 becomes "17", which is the
        // code shown in quotes.
        snprintf(b, sizeof b, "%02X", l.value);
        f[static_cast<size_t>(l.field - 5)] = b;
        ReplyOf one(0x29, f);
        std::string text = Make([&](char *o, size_t n) { fn_stat_text(one.cmd, o, n); });
        // Unnamed values such as phase 2 or shift state 5 still print their code, followed by an
        // empty name; flags 0 print no warning lines, so the date line follows at once.
        EXPECT_NE(text.find(l.expected), std::string::npos) << l.expected << "\n" << text;
    }
}

TEST(DriveStatusTexts, KeyUpdateStates)
{
    // Key-update states 0 to 3 each select one sentence; the dates passed do not change it, and
    // the expected texts are kept exactly as written.
    const char *sentences[4] = {
        u8"ОБНОВЛЕНИЕ КЛЮЧЕЙ ПРОВЕРКИ ВЫПОЛНЕНО.   ", u8"ОБНОВЛЕНИЕ КЛЮЧЕЙ ПРОВЕРКИ НЕ ВЫПОЛНЕНО.",
        u8"ОБНОВЛЕНИЕ КЛЮЧЕЙ ПРОВЕРКИ НЕ ВЫПОЛНЕНО.ОБРАТИТЕСЬ В СЛУЖБУ ТЕХНИЧЕСКОЙ ПОДДЕРЖКИ.",
        u8"ОБНОВЛЕНИЯ КЛЮЧЕЙ ПРОВЕРКИ НЕ ВЫПОЛНЕНО.ОШИБКА СЕРВИСА ОБНОВЛЕНИЯ КЛЮЧЕЙ КМ."};
    // The state indexes the sentence array directly, so the loop covers exactly the four states
    // that have a sentence.
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(Make([&](char *o, size_t n) {
                      // The builder appends, so the 'X'-filled buffer is made an empty string
                      // first.
                      o[0] = 0;
                      fn_stat_keys_append(state, 1, packed_date(2026, 1, 1), packed_date(2026, 3, 1), o, n);
                  }),
                  sentences[state]);
    // State 255 with the second argument 1 and a keys date of 0 reports that the keys are not
    // loaded.
    EXPECT_EQ(Make([&](char *o, size_t n) {
                  o[0] = 0;
                  fn_stat_keys_append(255, 1, 0, packed_date(2026, 3, 1), o, n);
              }),
              u8"КЛЮЧИ АС ОКП НЕ ЗАГРУЖЕНЫ\n");
    // With the second argument 0 and all dates 0, nothing at all is appended.
    EXPECT_EQ(Make([&](char *o, size_t n) {
                  o[0] = 0;
                  fn_stat_keys_append(255, 0, 0, 0, o, n);
              }),
              "");
}

// The keys' age is counted in calendar days: across a month's and a year's
// end the packed numbers differ by far more.
TEST(DriveStatusTexts, KeyAgeInCalendarDays)
{
    // Each case gives today's packed date, the keys' packed date and the calendar days between
    // them.
    struct Case {
        uint16_t today, keys;
        int days;
    } cases[] = {
        {packed_date(2026, 3, 15), packed_date(2026, 3, 5), 10},
        {packed_date(2024, 3, 1), packed_date(2024, 2, 28), 2},     // a leap February
        {packed_date(2026, 3, 1), packed_date(2026, 2, 28), 1},
        {packed_date(2025, 1, 1), packed_date(2024, 12, 31), 1},    // the packed difference is 130
        {packed_date(2026, 3, 1), packed_date(2025, 3, 1), 365},
        {packed_date(2026, 3, 1), static_cast<uint16_t>(packed_date(2026, 1, 1) - 32), 96}, // month 0: packed
        {packed_date(2026, 3, 1), packed_date(2026, 2, 31), 2},     // 31 February: packed
    };
    // The function's day count and the number in the appended sentence must agree for every case.
    for (const Case &c : cases) {
        // For the year-end case, a packing of 512 per year and 32 per month gives 512 - 11*32 - 30
        // = 130, yet the count must be 1; the last two cases use packed values with month 0 or day
        // 31 of February and only pin the counts 96 and 2.
        EXPECT_EQ(packed_date_days(c.today, c.keys), c.days) << c.today << " " << c.keys;
        std::string text = Make([&](char *o, size_t n) {
            o[0] = 0;
            fn_stat_keys_append(255, 1, c.keys, c.today, o, n);
        });
        // A keys date other than 0 with state 255 gives the age sentence in place of the
        // not-loaded one.
        EXPECT_EQ(text, u8"КЛЮЧИ АС ОКП ОБНОВЛЕНЫ " + std::to_string(c.days) + u8" ДНЕЙ НАЗАД\n");
    }
}

TEST(RegistrationTexts, ModesBeforeAndFromFfd12)
{
    // Reply fields in order: date and time, tax number, registration number, tax code, mode,
    // document number and fiscal sign.
    std::vector<std::string> totals = {"0101260900", "007710000001", "0000000001012345", "3F", "13", Hex8(1),
                                       Hex8(0x20000001u)};
    ReplyOf r(0x8F, totals);
    // The third constructor argument makes tagRefused a refused reply; its "01" must not be
    // counted.
    ReplyOf tagOn(0x88, {"01"}), tagOff(0x88, {"00"}), tagRefused(0x88, {"01"}, 0x78);
    // The four tag replies are passed in order; the fourth reuses tagOn.
    TMCommand *tags[4] = {&tagOn.cmd, &tagOff.cmd, &tagRefused.cmd, &tagOn.cmd};
    // Tax code "3F" has bits 01, 02, 04, 08, 10 and 20, but 08 has no named line, so only five
    // lines follow the code.
    const char *head = u8"ДАТА И ВРЕМЯ: '0101260900'\nИНН: '007710000001'\nРЕГ.НОМЕР: '0000000001012345'\n"
                       u8"КОД НАЛОГ.: '3F'\n  01: общая\n  02: упрощенная доход\n  04: упрощенная доход минус расход\n"
                       u8"  10: единый сельскохозяйственный налог\n  20: патентная система налогообложения\n";
    // The sign Hex8(0x20000001) prints as raw hex '01000020' and as 536870913.
    const char *tail = u8"НОМЕР ФД: 1\nФИСК.ПРИЗНАК: '01000020' 536870913\n\nРЕГИСТРАЦИЯ: ФФД ";
    // Tags 1207 (bit 8) and 1221 (bit 11) on; 1126 refused does not count.
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_fisc_text(r.cmd, 2, nullptr, tags, o, n); }),
              std::string(head) + u8"РЕЖИМ: '0913'\n  0001: режим шифрования данных\n  0002: автономный режим\n"
                                  u8"  0010: режим БСО\n  0100: подакцизные товары\n  0800: установка в автомате\n" +
                  tail + "1.05\n");
    ReplyOf f1290(0x88, {Hex8(0x2 | 0x40 | 0x100 | 0x400 | 0x800 | 0x1000 | 0x2000)});
    // With FFD code 4 the modes come from the 1290 reply instead of the tag replies: seven mode
    // bits 0x0100 to 0x4000 are added to 0x13, giving '00007F13', printed in eight-digit form.
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_fisc_text(r.cmd, 4, &f1290.cmd, nullptr, o, n); }),
              std::string(head) +
                  u8"РЕЖИМ: '00007F13'\n00000001: режим шифрования данных\n00000002: автономный режим\n"
                  u8"00000010: режим БСО\n00000100: подакцизные товары\n00000200: азартные игры\n"
                  u8"00000400: лотереи\n00000800: установка в автомате\n00001000: маркированный товар\n"
                  u8"00002000: ломбард\n00004000: страхование\n" +
                  tail + "1.2\n");
    // These 1290 bits have no mode of their own, so they alone add nothing.
    EXPECT_EQ(fisc_modes_with_1290(0, 0x8 | 0x10 | 0x20 | 0x80 | 0x200), 0u) << "bits with no mode";

    // Tax bit 0x08 has a code line but no named line; unknown FFD versions.
    std::vector<std::string> t2 = totals;
    // A tax code of "08" gives the code line with no named lines under it.
    t2[3] = "08";
    t2[4] = "00";
    ReplyOf r2(0x8F, t2);
    // With no tag replies no mode bits are added, so mode "00" prints as '0000' with no lines.
    TMCommand *none[4] = {nullptr, nullptr, nullptr, nullptr};
    std::string text = Make([&](char *o, size_t n) { fn_fisc_text(r2.cmd, 3, nullptr, none, o, n); });
    EXPECT_NE(text.find(u8"КОД НАЛОГ.: '08'\nРЕЖИМ: '0000'\nНОМЕР ФД"), std::string::npos) << text;
    // FFD code 3 prints 1.1, code 2 prints 1.05, code 4 prints 1.2; -1 is outside these and prints
    // as unknown.
    EXPECT_NE(text.find(u8"ФФД 1.1\n"), std::string::npos);
    text = Make([&](char *o, size_t n) { fn_fisc_text(r2.cmd, -1, nullptr, none, o, n); });
    EXPECT_NE(text.find(u8"ФФД НЕИЗВЕСТЕН\n"), std::string::npos);
}

TEST(ExchangeTexts, OfdAndOismStates)
{
    // With both replies absent the text is empty.
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_comm_text(nullptr, nullptr, o, n); }), "");
    ReplyOf comm(0x2B, {"3F", "01", Hex4(5), Hex8(38), "0103261200"});
    // Hex "32" is the percentage 50, and the notification date is read to 9 characters, so
    // "0103261200XYZ" shows as 010326120.
    ReplyOf oism(0x27, {"02", Hex4(4), Hex8(17), u8"0103261200XYZ", "32"});
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_comm_text(&comm.cmd, &oism.cmd, o, n); }),
              u8"СТАТУС ОБМЕНА С ОФД: '3F'\n  01: транспортное соединение установлено\n"
              u8"  02: есть сообщение для передачи в ОФД\n  04: ожидание квитанции от ОФД\n"
              u8"  08: есть команда от ОФД\n  10: изменились настройки соединения с ОФД\n"
              u8"  20: ожидание ответа на команду от ОФД\nЧТЕНИЕ СООБЩ.: '01' да\nКОЛ-ВО СООБЩ.ДЛЯ ОФД: 5\n"
              u8"НОМЕР ПЕРВ.ДОК.ДЛЯ ОФД: 38\nДАТА ПЕРВ.ДОК.ДЛЯ ОФД: '0103261200'\n\n"
              u8"СТАТУС ОБМЕНА С ОИСМ: '02'\n  02: ожидание квитанции на уведомление\n"
              u8"КОЛ-ВО УВЕДОМЛЕНИЙ В ОЧЕРЕДИ: 4\nНОМЕР ТЕКУЩЕГО УВЕДОМЛЕНИЯ: 17\n"
              u8"ДАТА/ВРЕМЯ ТЕКУЩЕГО УВЕДОМЛЕНИЯ: 010326120\nПРОЦЕНТ ЗАПОЛН.ОБЛ.УВЕДОМЛЕНИЙ: 50\n");
    // An all-zero exchange status prints no bit lines, and reading state "00" prints its name,
    // "нет".
    ReplyOf quiet(0x2B, {"00", "00", "0000", Hex8(0), ""});
    ReplyOf oism0(0x27, {"00"}), oism1(0x27, {"01"}), oismFailed(0x27, {"01"}, 0x01);
    std::string text = Make([&](char *o, size_t n) { fn_comm_text(&quiet.cmd, &oism0.cmd, o, n); });
    EXPECT_NE(text.find(u8"СТАТУС ОБМЕНА С ОФД: '00'\nЧТЕНИЕ СООБЩ.: '00' нет\n"), std::string::npos) << text;
    // For the notification exchange a zero status still gets a named "00" line.
    EXPECT_NE(text.find(u8"'00'\n  00: нет активного обмена\n"), std::string::npos) << text;
    text = Make([&](char *o, size_t n) { fn_comm_text(nullptr, &oism1.cmd, o, n); });
    // rfind at position 0 checks that the text starts with the notification part when the first
    // reply is absent.
    EXPECT_EQ(text.rfind(u8"СТАТУС ОБМЕНА С ОИСМ: '01'\n  01: начато чтение уведомления\n", 0), 0u) << text;
    // A notification reply built with the extra 0x01 argument yields no text at all.
    EXPECT_EQ(Make([&](char *o, size_t n) { fn_comm_text(nullptr, &oismFailed.cmd, o, n); }), "");
}

TEST(ReportTexts, PrinterStates)
{
    const char *names[] = {u8"НОРМАЛЬНЫЙ",       u8"ПРИНТЕР ЗАНЯТ",    u8"НЕТ БУМАГИ",     u8"ПЕРЕГРЕВ ПРИНТЕРА",
                           u8"Ошибка отрезчика", u8"Открыта крышка", u8"НЕ ИЗВЕСТНЫЙ", u8"НЕ ИЗВЕСТНЫЙ"};
    // States 0 to 5 are named; 6 and -1 share the unknown name.
    int32_t states[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int i = 0; i < 8; ++i) {
        // Zero-initialised so that only the fields set below affect the text.
        ServiceStatusBlock s = {};
        s.printerState = states[i];
        s.printError = -7;
        s.extError = 12;
        s.dataState = 2;
        // ready alternates between 0 and 1, choosing the not-initialised and initialised headers.
        s.ready = i % 2;
        std::string text = Make([&](char *o, size_t n) { prn_stat_text(s, o, n); }, REPORT_PRINTER_SIZE);
        EXPECT_EQ(text, std::string(i % 2 ? u8"КФН ИНИЦИАЛИЗИРОВАН" : u8"КФН НЕ ИНИЦИАЛИЗИРОВАН") + u8"\n\nСТАТУС: " +
                            std::to_string(states[i]) + "\n(" + names[i] +
                            u8")\n\nОШИБКА ПЕЧАТИ: -7\nДОП.КОД ОШИБКИ: 12\n\nСОСТOЯН.ДАННЫХ: 2\n");
    }
    // The O of the data-state label is Latin.
    ServiceStatusBlock s = {};
    // Not pre-filled: strstr relies on the builder itself terminating the text.
    char out[REPORT_PRINTER_SIZE];
    prn_stat_text(s, out, sizeof out);
    // The raw buffer is searched without Utf8(), so the label's bytes are matched exactly as
    // written.
    EXPECT_NE(strstr(out, "\xD1\xCE\xD1\xD2O\xDF\xCD"), nullptr);
}

TEST(ReportTexts, DocumentCountersLineUp)
{
    std::vector<std::string> f;
    // Counter i is sent as Hex4(i * 100), so counter 1 reads 100, counter 5 reads 500 and counter
    // 15 reads 1500.
    for (unsigned i = 0; i < 16; ++i)
        f.push_back(Hex4(i * 100));
    ReplyOf r(0x3D, f);
    // Values are padded to one column; flags 0x0800 make the shift show as open.
    std::string open = Make([&](char *o, size_t n) { doc_counters_text(r.cmd, 0x0800, o, n); });
    EXPECT_EQ(open.rfind(u8"Счетчики документов:\n\nКол-во док-ов:                 0\n"
                         u8"Кол-во чеков:                  100\n",
                         0),
              0u)
        << open;
    EXPECT_NE(open.find(u8"Кол.отчёт.док.на чек.ленте:    500\n"), std::string::npos);
    EXPECT_NE(open.find(u8"Кол-во инкассаций:             1500\n\nСМЕНА ОТКРЫТА\n"), std::string::npos);
    // The shift state is the cached flags', whatever the reply says.
    std::string closed = Make([&](char *o, size_t n) { doc_counters_text(r.cmd, 0x07FF, o, n); });
    EXPECT_NE(closed.find(u8"\nСМЕНА ЗАКРЫТА\n"), std::string::npos);
    // An empty reply still lists every counter, each as 0.
    ReplyOf none(0x3D, {});
    EXPECT_NE(Make([&](char *o, size_t n) { doc_counters_text(none.cmd, 0, o, n); }).find(u8"Кол-во подкреплений:           0\n"),
              std::string::npos);
}

TEST(ReportTexts, OnlyFilledTotalsAreShown)
{
    // 27 empty totals give an empty text: a line appears only for a field that has text.
    ReplyOf empty(0x34, std::vector<std::string>(27, ""));
    EXPECT_EQ(Make([&](char *o, size_t n) { money_info_text(empty.cmd, o, n); }), "");
    std::vector<std::string> cash(27, "");
    cash[0] = "10.00";
    cash[1] = "1.00";
    // "0.00" is not empty, so it still gets its line.
    cash[2] = "0.00";
    cash[3] = "2.50";
    ReplyOf r(0x34, cash);
    EXPECT_EQ(Make([&](char *o, size_t n) { money_info_text(r.cmd, o, n); }),
              u8"Налич. приход: 10.00\nНалич. возврат прихода: 1.00\nНалич. расход: 0.00\n"
              u8"Налич. возврат расхода: 2.50\n");
    std::vector<std::string> all;
    for (int i = 0; i < 27; ++i)
        all.push_back(std::to_string(i));
    ReplyOf every(0x34, all);
    std::string text = Make([&](char *o, size_t n) { money_info_text(every.cmd, o, n); });
    EXPECT_NE(text.find(u8"Кредит возврат расхода: 15\n\nИное приход: 16\n"), std::string::npos) << text;
    EXPECT_NE(text.find(u8"\nВнесение: 24\nИнкассация: 25\nСумма в кассе: 26\n"), std::string::npos) << text;

    ReplyOf ext0(0x37, {});
    // The totals header is always printed, even with no fields.
    EXPECT_EQ(Make([&](char *o, size_t n) { report_ext_text(ext0.cmd, o, n); }), u8"ИТОГ:\n");
    std::vector<std::string> e(15, "");
    e[0] = "5.00";
    e[6] = "1.00";
    e[9] = "7.00";
    // Fields 0, 6 and 9 fall into three groups; each group's header appears only with a field
    // under it.
    ReplyOf ext(0x37, e);
    EXPECT_EQ(Make([&](char *o, size_t n) { report_ext_text(ext.cmd, o, n); }),
              u8"ИТОГ:\nПриход: 5.00\n\nДЕНЕЖНЫЙ ЯЩИК:\nПодкрепление: 1.00\n\nНАРАСТАЮЩИЙ ИТОГ:\nПриход: 7.00\n");
}

TEST(ReportTexts, PaymentAndDepartmentTotals)
{
    // The payment type's name comes from this reply, and the heading uses the number passed in,
    // 15.
    ReplyOf type(0x4B, {"0F", u8"ВИД ОПЛАТЫ 15"});
    ReplyOf totals(0x36, {"1.00", "", "3.00"});
    // Unlike the money list, all four payment lines are printed, and an empty or absent total
    // shows as an empty value.
    EXPECT_EQ(Make([&](char *o, size_t n) { report_payment_text(15, type.cmd, totals.cmd, o, n); }),
              u8"ОТЧЕТ ПО (15)\nВИД ОПЛАТЫ 15\n\nПриход: 1.00\nВозврат прихода: \nРасход: 3.00\nВозврат расхода: \n");

    // The department table is number and name pairs: 1 ОВОЩИ, 2 with no name, and "03" МЯСО.
    ReplyOf deps(0x61, {"1", u8"ОВОЩИ", "2", "", "03", u8"МЯСО"});
    ReplyOf cash(0x4B, {"00", u8"НАЛИЧНЫМИ"});
    // All eight department lines are printed whether their values are filled or empty.
    ReplyOf dep(0x38, {"10.00", "2", "0.00", "0", "", "", "", ""});
    const char *sums = u8"Сумма прихода: 10.00\nКол-во по приходу: 2\nСумма возврата прихода: 0.00\n"
                       u8"Кол-во по возв.прихода: 0\nСумма расхода: \nКол-во по расходу: \n"
                       u8"Сумма возврата расхода: \nКол-во по возв.расхода: \n";
    EXPECT_EQ(Make([&](char *o, size_t n) { report_dep_text(3, 0, deps.cmd, cash.cmd, dep.cmd, o, n); }),
              std::string(u8"ОТДЕЛ 3\nМЯСО\n\nОТЧЕТ ПО (0)\nНАЛИЧНЫМИ\n\n") + sums);
    // An unnamed department and one missing from the table have no name line.
    for (unsigned d : {2u, 40u})
        EXPECT_EQ(Make([&](char *o, size_t n) { report_dep_text(d, 0, deps.cmd, cash.cmd, dep.cmd, o, n); }),
                  u8"ОТДЕЛ " + std::to_string(d) + u8"\n\nОТЧЕТ ПО (0)\nНАЛИЧНЫМИ\n\n" + sums);
    // Numbers come as bytes: "0A" is department 10, "10" department 16.
    ReplyOf bytes(0x61, {"0A", u8"ХЛЕБ", "10", u8"РЫБА"});
    for (const auto &c : {std::make_pair(10u, u8"ХЛЕБ\n"), std::make_pair(16u, u8"РЫБА\n")})
        EXPECT_EQ(Make([&](char *o, size_t n) { report_dep_text(c.first, 0, bytes.cmd, cash.cmd, dep.cmd, o, n); }),
                  u8"ОТДЕЛ " + std::to_string(c.first) + "\n" + c.second + u8"\nОТЧЕТ ПО (0)\nНАЛИЧНЫМИ\n\n" + sums);
}

TEST(OfdTexts, TicketWaitingAndUnsent)
{
    // Fields: date, document number and fiscal sign text.
    ReplyOf ticket(0x3A, {"1503261012", Hex8(42), "4F46440310000042"});
    EXPECT_EQ(Make([&](char *o, size_t n) { ofd_ticket_text(ticket.cmd, o, n); }),
              u8"ДАТА: '1503261012'\nНОМЕР ДОК: 42\n\nФИСКАЛЬНЫЙ ПРИЗНАК:\n4F46440310000042");
    // First argument 1 prints only the notification count, the third argument.
    EXPECT_EQ(Make([&](char *o, size_t n) { ofd_doc_wait_text(1, 1, 7, 9, o, n); }),
              u8"УВЕДОМЛЕНИЙ ДЛЯ ВЫГРУЗКИ:\n\n 7");
    EXPECT_EQ(Make([&](char *o, size_t n) { ofd_doc_wait_text(0, 1, 7, 9, o, n); }),
              u8"ДОКУМЕНТОВ ОЖИДАЮЩИХ ОТПРАВКУ:\n\n 7 ДЛЯ ОФД\n\n9 ДЛЯ ОИСМ");
    // Second argument 0 leaves out the notification line even though its count, 9, is passed.
    EXPECT_EQ(Make([&](char *o, size_t n) { ofd_doc_wait_text(0, 0, 0, 9, o, n); }),
              u8"ДОКУМЕНТОВ ОЖИДАЮЩИХ ОТПРАВКУ:\n\n 0 ДЛЯ ОФД\n\n");
    // The sign Hex8(0x2000002C) is 536870912 + 44 = 536870956, and the date is read to 11
    // characters.
    ReplyOf unsent(0x3B, {Hex8(44), Hex8(0x2000002Cu), Hex8(3), "150326101299"});
    EXPECT_EQ(Make([&](char *o, size_t n) { ofd_pay_state_text(unsent.cmd, o, n); }),
              u8"ФД: 44 ФП: 536870956\n\nКОЛ. НЕПЕРЕДАННЫХ ФД: 3\nДАТА 1го НЕПЕРЕДАННОГО ФД: 15032610129");
}

TEST(BrowserTexts, ListedKindsAndItems)
{
    // Each case gives reply fields, whether the document is listed, and the item text.
    struct Case {
        std::vector<std::string> fields;
        bool listed;
        const char *text;
    } cases[] = {
        {{"03", "00", "1503261012", "", "", "01"}, true, u8"Приход\n15.03.26 10:12 ФД№42"},
        {{"1F", "00", "1503261012", "", "", "02"}, true, u8"Возврат прихода\n15.03.26 10:12 ФД№42"},
        {{"03", "00", "1503261012", "", "", "03"}, false, ""},
        {{"01", "00", "0101260900"}, true, u8"Регистрация\n01.01.26 09:00 ФД№42"},
        {{"0B", "00", "0101260900"}, true, u8"Регистрация\n01.01.26 09:00 ФД№42"},
        {{"02", "00", "0101260900"}, true, u8"Открытие смены\n01.01.26 09:00 ФД№42"},
        {{"05", "00", "0101261900"}, true, u8"Закрытие смены\n01.01.26 19:00 ФД№42"},
        {{"05", "00", "01012"}, true, u8"Закрытие смены\n01.01. 2   :   ФД№42"},
        {{"06", "00", "0101261900"}, false, ""},
        {{}, false, ""},
    };
    for (const Case &c : cases) {
        ReplyOf r(0x8B, c.fields);
        // Not pre-filled: even an item that is not listed must leave an empty, terminated text.
        char out[128];
        // The document number passed in, 42, is shown after ФД№.
        EXPECT_EQ(browse_item_text(r.cmd, 42, out, sizeof out), c.listed);
        EXPECT_EQ(Utf8(out), c.text);
    }
}

// Every text, at every buffer size, is the full text cut to fit and always
// terminated.
TEST(ReportTexts, CutAtTheBufferEnd)
{
    // One reply per text, reused across every buffer size.
    ReplyOf stat(0x29, {"03", "04", "01", "01", "0F", "1503261012", "9999078900012345", Hex8(77), "311228",
                        "fn v 2", "01", Hex4(12), Hex4(3)});
    ReplyOf fisc(0x8F, {"0101260900", "007710000001", "0000000001012345", "3F", "3F", Hex8(1), Hex8(1)});
    ReplyOf counters(0x3D, std::vector<std::string>(16, "FFFF"));
    ReplyOf money(0x34, std::vector<std::string>(27, "123456789.00"));
    ReplyOf comm(0x2B, {"3F", "01", Hex4(5), Hex8(38), "0103261200"});
    ReplyOf doc(0x8B, {"03", "00", "1503261012", Hex8(42), Hex8(1), "01"});
    ReplyOf type(0x4B, {"00", u8"НАЛИЧНЫМИ"});
    ReplyOf totals(0x36, {"1.00", "2.00", "3.00", "4.00"});
    ReplyOf ticket(0x3A, {"1503261012", Hex8(42), "4F46440310000042"});
    TMCommand *none[4] = {nullptr, nullptr, nullptr, nullptr};
    ServiceStatusBlock printer = {};
    // Each text builder is named, and that name is used in failure messages.
    std::vector<std::pair<const char *, Maker>> makers = {
        {"fn_stat", [&](char *o, size_t n) { fn_stat_text(stat.cmd, o, n); }},
        {"fn_fisc", [&](char *o, size_t n) { fn_fisc_text(fisc.cmd, 2, nullptr, none, o, n); }},
        {"counters", [&](char *o, size_t n) { doc_counters_text(counters.cmd, 0x800, o, n); }},
        {"money", [&](char *o, size_t n) { money_info_text(money.cmd, o, n); }},
        {"comm", [&](char *o, size_t n) { fn_comm_text(&comm.cmd, nullptr, o, n); }},
        {"doc", [&](char *o, size_t n) { fn_doc_text(doc.cmd, 0, o, n); }},
        {"payment", [&](char *o, size_t n) { report_payment_text(0, type.cmd, totals.cmd, o, n); }},
        {"ticket", [&](char *o, size_t n) { ofd_ticket_text(ticket.cmd, o, n); }},
        {"printer", [&](char *o, size_t n) { prn_stat_text(printer, o, n); }},
        {"journal", [&](char *o, size_t n) { journal_params_text(doc.cmd, o, n); }},
        {"fields", [&](char *o, size_t n) { o[0] = 0; fn_doc_fields_append(doc.cmd, o, n); }},
    };
    // The full text is made once in a large buffer and then compared against every smaller size.
    for (const auto &m : makers) {
        std::vector<char> whole(8192);
        m.second(whole.data(), whole.size());
        std::string full = whole.data();
        // Sizes run from 1, which must give an empty string, up to one past the full length, which
        // must give the whole text.
        for (size_t size = 1; size <= full.size() + 1; ++size) {
            // The 16 extra 'X' bytes past size catch any write beyond the buffer the builder was
            // given.
            std::vector<char> out(size + 16, 'X');
            m.second(out.data(), size);
            // Every result is the full text cut to size - 1 bytes and terminated, even where the
            // cut splits a multibyte character.
            ASSERT_EQ(std::string(out.data()), full.substr(0, size - 1)) << m.first << " size " << size;
            for (size_t i = size; i < out.size(); ++i)
                ASSERT_EQ(out[i], 'X') << m.first << " wrote past " << size;
        }
    }
    // The 1024-byte report keeps its first kilobyte of a long money list.
    std::string text = Make([&](char *o, size_t n) { money_info_text(money.cmd, o, n); }, REPORT_TEXT_SIZE);
    EXPECT_LE(text.size(), 2 * REPORT_TEXT_SIZE);
}

} // namespace
} // namespace fiscaltest
