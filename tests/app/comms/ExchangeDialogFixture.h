// The exchange dialogs (OFD documents, marking notifications) in the
// toolkit's own UI thread with the program's real status line
// (res/kkt_ui.xml), which the UI thread keeps drawing while the dialog's
// steps and the main thread run; srvsim as a process of its own, the
// controller stand-in with its fiscal-drive model. Each exchange's fixture
// names its side (ExchangeSide).
#ifndef TESTS_COMMS_EXCHANGEDIALOGFIXTURE_H
#define TESTS_COMMS_EXCHANGEDIALOGFIXTURE_H

#include "ExchangeStepsFixture.h"
#include "FiscalFixture.h"

#include <mxml.h>

#include "settings.h"
#include "ui_loader.h"
#include "vuStatusLine.h"
#include "vuTextObject.h"
#include "vuTrace.h"

namespace exchangetest {

class ExchangeDialogTest : public fiscaltest::FiscalTest {
protected:
    explicit ExchangeDialogTest(const ExchangeSide &side) : side_(side) {}

    void SetUp() override
    {
        FiscalTest::SetUp();
        if (HasFatalFailure())
            return;
        side_.forget();
        strcpy(kfn_state.fn_number, "9999078900012345");
        // The status line the program starts with.
        mxml_node_t *doc = mxmlLoadString(nullptr, fiscaltest::ReadFile("res/kkt_ui.xml").c_str(), MXML_OPAQUE_CALLBACK);
        mxml_node_t *element = doc ? mxmlFindElement(doc, doc, "STATUSLINE", nullptr, nullptr, MXML_DESCEND) : nullptr;
        vuStatusLine *line = element ? build_status_line(element) : nullptr;
        mxmlDelete(doc);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(ui->SetStatusLine(line), 0);
    }
    void TearDown() override
    {
        side_.stop(nullptr);
        side_.forget();
        server.Stop();
        FiscalTest::TearDown();
    }
    // The last box with the title: "title|text" (UTF-8), or "".
    std::string Box(const std::string &title)
    {
        std::string found;
        for (const std::string &b : Boxes())
            if (b.rfind(title + "|", 0) == 0)
                found = b;
        return found;
    }
    // An Ethernet link on loopback with its carrier up, configured as the
    // connection "lan": its settings section, or null.
    mxml_node_t *ConfiguredLink()
    {
        const std::string carrier = root + "/sys/class/net/eth1";
        if (system(("mkdir -p " + carrier + " && echo 1 >" + carrier + "/carrier").c_str()) != 0)
            return nullptr;
        mxml_node_t *section = mxmlNewElement(settings_root(), "connections");
        mxmlLoadString(section, "<conn name='lan' type='ETH1' dhcp='0' ip='127.0.0.1' mask='255.0.0.0'/>",
                       MXML_OPAQUE_CALLBACK);
        return section;
    }
    // The status line's "wait" object: its text (UTF-8) and whether it is
    // framed, as "text|framed" or "text|-"; "hidden" while the line is.
    std::string WaitShown()
    {
        vuStatusLine *line = vuUI::GetStatusLine();
        if (!line || line->IsOption(VU_SL_HIDDEN))
            return "hidden";
        vuTextObject *wait = dynamic_cast<vuTextObject *>(line->GetByName("wait"));
        if (!wait)
            return "(missing)";
        const std::string quoted = vuTraceLine::Quote(wait->GetText());
        return quoted.substr(1, quoted.size() - 2) + (wait->IsBorder() ? "|framed" : "|-");
    }

    SrvsimProcess server;

private:
    const ExchangeSide &side_;
};

} // namespace exchangetest

#endif
