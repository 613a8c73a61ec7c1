// The exchange dialog in the toolkit's own UI thread: the callback steps the
// documents to srvsim (a process of its own) and writes the answers into
// kktsim's drive model; the dialog ends with the collected lines in a box.
#include "ExchangeDialogFixture.h"
#include "OfdFixture.h"

#include "KktDriveOfd.h"
#include "conn_api.h"
#include "conn_record.h"
#include "kfn_state.h"
#include "message_box.h"
#include "ofd_dialog.h"
#include "ofd_worker.h"
#include "settings.h"
#include "ui_values.h"
#include "vuForm.h"
#include "vuMultiLine.h"
#include "vuViewObject.h"

#include <algorithm>

namespace {

using fiscaltest::Step;
using shelltest::KEY_CANCEL;
using shelltest::KEY_ENTER;

class OfdDialog : public exchangetest::ExchangeDialogTest {
protected:
    OfdDialog() : ExchangeDialogTest(ofdtest::kOfdSide) {}

    void SetUp() override
    {
        ExchangeDialogTest::SetUp();
        kfn_state.ffd_version = 2;
    }
    void Serve(const std::string &scenario, const std::string &drive)
    {
        std::string error;
        ASSERT_TRUE(server.Start(SRVSIM_PATH, root + "/srvsim", scenario, &error)) << error;
        Drive(drive + "drive ofd-port " + std::to_string(server.Port()) + "\ndrive ofd-times 60 5 5\n");
    }
    size_t Waiting() { return sim->Drive().ofd.documents.size(); }
};

TEST_F(OfdDialog, EveryWaitingDocumentIsSentAndTheBoxSaysSo)
{
    Serve("", "drive ofd-documents 3\n");
    Script({Step("common_dlg_ofd.xml"), Step(u8"ОБМЕН ЗАВЕРШЕН", {KEY_ENTER})});
    EXPECT_EQ(ofd_exchange_dialog(ui, 3, nullptr), 1);
    EndScript();
    EXPECT_EQ(Waiting(), 0u);
    const std::string last = Box(u8"ОБМЕН ЗАВЕРШЕН");
    ASSERT_NE(last, "");
    EXPECT_NE(last.find(u8"НАЧАТА ОТПРАВКА ДОКУМЕНТА 3 ["), std::string::npos) << last;
    EXPECT_NE(last.find(u8"НАЧАТА ОТПРАВКА ДОКУМЕНТА 1 ["), std::string::npos) << last;
    EXPECT_NE(last.find(u8"ОТПРАВКА ДОКУМЕНТА ЗАВЕРШЕНА"), std::string::npos) << last;
    EXPECT_NE(last.find(u8"ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ"), std::string::npos) << last;
    EXPECT_FALSE(ofd_worker.running) << "the worker is stopped with the dialog";
}

// Twelve documents make a log longer than the result box: the box shows
// its last lines, the outcome among them, and closes by itself.
TEST_F(OfdDialog, TheResultBoxOfALongLogShowsItsOutcome)
{
    Serve("", "drive ofd-documents 12\n");
    Script({Step("common_dlg_ofd.xml"), Step(u8"ОБМЕН ЗАВЕРШЕН", {KEY_ENTER})});
    EXPECT_EQ(ofd_exchange_dialog(ui, 12, nullptr), 1);
    EndScript();
    EXPECT_EQ(Waiting(), 0u);
    const std::string last = Box(u8"ОБМЕН ЗАВЕРШЕН");
    ASSERT_NE(last, "");
    const std::string outcome = u8"ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ";
    ASSERT_GE(last.size(), outcome.size());
    EXPECT_EQ(last.substr(last.size() - outcome.size()), outcome) << last;
    // No more lines than the box's text holds (font 0, 8 pixels a line).
    vuForm *box = build_message_box(ui, "ОБМЕН ЗАВЕРШЕН", "", MB_OK | MB_FONT0, 0);
    ASSERT_NE(box, nullptr);
    const int holds = (static_cast<vuViewObject *>(box->GetByName("msg"))->GetHeight() - 4) / 8 - 1;
    delete box;
    EXPECT_LE(static_cast<int>(std::count(last.begin(), last.end(), '\n')) + 1, holds) << last;
    std::vector<servicetest::Entry> shown = Trace("msgbox");
    auto done = std::find_if(shown.rbegin(), shown.rend(),
                             [](const servicetest::Entry &e) { return e.Get("title") == u8"ОБМЕН ЗАВЕРШЕН"; });
    ASSERT_NE(done, shown.rend());
    EXPECT_EQ(done->Get("timeout"), "3000") << "the box closes by itself";
}

// The closing box: "ОБМЕН ЗАВЕРШЕН" closes by itself after 3 s, "ОБМЕН
// ПРЕРВАН" in alert colours waits for OK; each shows the whole log where the
// box holds it, else its newest lines, as many as the box shows once it has
// broken the long ones, down to the outcome. The status line is shown again
// with what is left.
TEST_F(OfdDialog, TheClosingBoxShowsTheLogWithItsOutcomeInView)
{
    const std::string refusal = u8"ДОКУМЕНТ НЕ ПРИНЯТ: НЕВЕРНЫЙ ФОРМАТ РЕКВИЗИТА 1040 И ЕЩЕ ДВУХ РЕКВИЗИТОВ";
    const struct {
        const char *what;
        std::string server;
        int documents;
        bool breakOff;
        const char *title;
        const char *flags;
        const char *timeout;
        int state;
        const char *first; // the log's first line, shown (null: not fixed)
        const char *last;  // its last line (null: not fixed)
        const char *wait;
    } cases[] = {
        {"all sent", "", 2, false, u8"ОБМЕН ЗАВЕРШЕН", "17", "3000", 1, u8"НАЧАТА ОТПРАВКА ДОКУМЕНТА 2 [",
         u8"ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ", "|-"},
        {"broken off", "fault ofd reset\n", 1, true, u8"ОБМЕН ПРЕРВАН", "25", "0", -1,
         u8"НАЧАТА ОТПРАВКА ДОКУМЕНТА 1 [", nullptr, "1|framed"},
        {"the OFD's long refusals", "ofd-error 3 " + refusal + " times 7\n", 1, false, u8"ОБМЕН ЗАВЕРШЕН", "17",
         "3000", 1, nullptr, u8"ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ", "|-"},
    };
    Drive("drive ofd-times 60 5 5\n");
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.Stop();
        std::string error;
        ASSERT_TRUE(server.Start(SRVSIM_PATH, root + "/srvsim" + std::to_string(++run), c.server, &error)) << error;
        ofd_forget_params();
        sim->UpdateDrive([&](kktsim::DriveState &d) {
            std::string why;
            bool known = false;
            kktsim::OfdDriveLine("ofd-port", std::to_string(server.Port()), d, why, known);
            kktsim::OfdDriveLine("ofd-documents", std::to_string(c.documents), d, why, known);
        });
        const size_t boxes = Trace("msgbox").size();
        if (c.breakOff)
            Script({Step("common_dlg_ofd.xml", {KEY_CANCEL}, [this] { EXPECT_TRUE(server.WaitFor("close", 2)); }),
                    Step(c.title, {KEY_ENTER})});
        else
            // The box closes by itself: the worker's stop notice follows it.
            Script({Step("common_dlg_ofd.xml"), Step(c.title, {}, [&] {
                        auto closed = [&] {
                            std::vector<servicetest::Entry> shown = Trace("msgbox");
                            for (size_t i = boxes; i < shown.size(); ++i)
                                if (shown[i].Get("title") == c.title)
                                    return i + 1 < shown.size();
                            return false;
                        };
                        if (!testtime::Eventually(closed, 10000)) {
                            ADD_FAILURE() << "the box did not close by itself";
                            Key(KEY_ENTER);
                        }
                    })});
        EXPECT_EQ(ofd_exchange_dialog(ui, static_cast<unsigned>(c.documents), nullptr), c.state);
        EndScript();
        EXPECT_EQ(WaitShown(), c.wait);

        std::vector<servicetest::Entry> shown = Trace("msgbox");
        shown.erase(shown.begin(), shown.begin() + static_cast<long>(boxes));
        auto box = std::find_if(shown.begin(), shown.end(), [&](const servicetest::Entry &e) {
            return e.Get("title") == c.title;
        });
        ASSERT_NE(box, shown.end());
        EXPECT_EQ(box->Get("flags"), c.flags);
        EXPECT_EQ(box->Get("timeout"), c.timeout);
        const std::string text = box->Get("text");
        if (c.first) {
            EXPECT_EQ(text.rfind(c.first, 0), 0u) << "the whole log: " << text;
        }
        if (c.last) {
            const std::string last = c.last;
            ASSERT_GE(text.size(), last.size());
            EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
        }
        // As the box breaks the text, no more lines than it holds.
        char cp1251[4096], title[64];
        utf8_to_cp1251(text.c_str(), cp1251, sizeof cp1251);
        utf8_to_cp1251(c.title, title, sizeof title);
        vuForm *probe = build_message_box(ui, title, cp1251, MB_OK | MB_FONT0, 0);
        ASSERT_NE(probe, nullptr);
        vuMultiLine *msg = dynamic_cast<vuMultiLine *>(probe->GetByName("msg"));
        ASSERT_NE(msg, nullptr);
        msg->SetValue(cp1251);
        EXPECT_LE(msg->GetLineCount(), (msg->GetHeight() - 4) / 8 - 1) << text;
        delete probe;
    }
}

// A server that fails every time: each tick sends the document again with a
// failure line, until Esc ends the exchange; the document stays.
TEST_F(OfdDialog, EscEndsAnExchangeThatKeepsFailing)
{
    Serve("fault ofd reset\n", "drive ofd-documents 1\n");
    Script({Step("common_dlg_ofd.xml", {KEY_CANCEL},
                 [this] { EXPECT_TRUE(server.WaitFor("close", 2)) << "sent at least twice"; }),
            Step(u8"ОБМЕН ПРЕРВАН", {KEY_ENTER})});
    EXPECT_EQ(ofd_exchange_dialog(ui, 1, nullptr), -1);
    EndScript();
    EXPECT_EQ(Waiting(), 1u);
    const std::string last = Box(u8"ОБМЕН ПРЕРВАН");
    ASSERT_NE(last, "");
    EXPECT_NE(last.find(u8"ОШИБКА: СОЕДИНЕНИЕ РАЗОРВАНО СЕРВЕРОМ"), std::string::npos) << last;
}

TEST_F(OfdDialog, TheOfdsMessageIsShown)
{
    Serve(u8"ofd-error 3 НЕВЕРНЫЙ ФОРМАТ times 1\n", "drive ofd-documents 1\n");
    Script({Step("common_dlg_ofd.xml"), Step(u8"ОБМЕН ЗАВЕРШЕН", {KEY_ENTER})});
    EXPECT_EQ(ofd_exchange_dialog(ui, 1, nullptr), 1);
    EndScript();
    const std::string last = Box(u8"ОБМЕН ЗАВЕРШЕН");
    EXPECT_NE(last.find(u8"ОШИБКА: Cервер ОФД вернул код ошибки 3"), std::string::npos) << last;
    EXPECT_NE(last.find(u8"ОФД MSG:НЕВЕРНЫЙ ФОРМАТ"), std::string::npos) << last;
    EXPECT_NE(last.find(u8"ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ"), std::string::npos) << last;
}

TEST_F(OfdDialog, WithoutAServerRecordTheExchangeDoesNotStart)
{
    Drive("drive ofd-documents 1\n");
    Script({Step(u8"ОШИБКА", {KEY_ENTER})});
    EXPECT_EQ(ofd_exchange_dialog(ui, 1, nullptr), -1);
    EndScript();
    EXPECT_NE(Box(u8"ОШИБКА").find(u8"Соединение с ОФД не настроено."), std::string::npos) << Box(u8"ОШИБКА");
}

// The menu item: with nothing waiting a notice; else the link comes up
// over the configured Ethernet connection, the documents go, the link goes.
TEST_F(OfdDialog, TheMenuItemSaysWhenNothingWaits)
{
    Drive("");
    Script({Step(u8"ВНИМАНИЕ", {KEY_ENTER})});
    send_waiting_documents(ui, u8"ОТПРАВИТЬ В ОФД");
    EndScript();
    EXPECT_EQ(Box(u8"ВНИМАНИЕ"), u8"ВНИМАНИЕ|НЕТ ДОКУМЕНТОВ ОЖИДАЮЩИХ ОТПРАВКУ");
}

TEST_F(OfdDialog, TheMenuItemSendsOverTheConfiguredLink)
{
    ASSERT_NE(ConfiguredLink(), nullptr);
    Serve("", "drive ofd-documents 2\n");
    Script({Step("common_dlg_ofd.xml"), Step(u8"ОБМЕН ЗАВЕРШЕН", {KEY_ENTER})});
    send_waiting_documents(ui, u8"ОТПРАВИТЬ В ОФД");
    EndScript();
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_NE(Box(u8"ОБМЕН ЗАВЕРШЕН").find(u8"ВСЕ ДОКУМЕНТЫ ОТПРАВЛЕНЫ"), std::string::npos);
    ASSERT_TRUE(server.WaitFor("close", 2));
    EXPECT_EQ(server.Journal("accept").size(), 2u) << "one connection per document";
}

// The entry without a menu item: a link brought up for it goes down at the
// end, one that was up stays up; without a link nothing is read.
TEST_F(OfdDialog, TheEntryWithoutAMenuKeepsALinkThatWasUp)
{
    mxml_node_t *section = ConfiguredLink();
    ASSERT_NE(section, nullptr);
    Serve("", "drive ofd-documents 2\n");
    ASSERT_EQ(conn_is_up(), 0);
    Script({Step("common_dlg_ofd.xml"), Step(u8"ОБМЕН ЗАВЕРШЕН", {KEY_ENTER})});
    send_waiting_documents_open(ui);
    EndScript();
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(conn_is_up(), 0) << "brought up for it, taken down after it";

    sim->UpdateDrive([](kktsim::DriveState &d) {
        std::string why;
        bool known = false;
        kktsim::OfdDriveLine("ofd-documents", "1", d, why, known);
    });
    ASSERT_EQ(conn_connect(nullptr, "lan"), 0);
    Script({Step("common_dlg_ofd.xml"), Step(u8"ОБМЕН ЗАВЕРШЕН", {KEY_ENTER})});
    send_waiting_documents_open(ui);
    EndScript();
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(conn_is_up(), 1) << "a link that was up stays up";
    conn_disconnect();

    // No link can come up: nothing is read from the drive, no dialog.
    mxmlDelete(section);
    sim->UpdateDrive([](kktsim::DriveState &d) {
        std::string why;
        bool known = false;
        kktsim::OfdDriveLine("ofd-documents", "1", d, why, known);
    });
    size_t forms = Trace("form").size();
    send_waiting_documents_open(nullptr);
    EXPECT_EQ(Trace("form").size(), forms);
    EXPECT_EQ(Waiting(), 1u);
    EXPECT_EQ(conn_is_up(), 0);
}

} // namespace
