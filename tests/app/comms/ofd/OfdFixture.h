// The OFD exchange's steps between the two stand-ins (ExchangeStepsFixture.h):
// documents of the registered drive to srvsim's OFD.
#ifndef TESTS_COMMS_OFD_OFDFIXTURE_H
#define TESTS_COMMS_OFD_OFDFIXTURE_H

#include "ExchangeStepsFixture.h"
#include "ofd_worker.h"

namespace ofdtest {

const exchangetest::ExchangeSide kOfdSide = {
    "ofd", ofd_forget_params, [] { return ofd_start(nullptr, 0, nullptr); }, ofd_stop,
    [] { return ofd_step_begin(nullptr); }, ofd_step_poll};

class OfdTest : public exchangetest::ExchangeStepsTest {
protected:
    OfdTest() : ExchangeStepsTest(kOfdSide) {}

    void SetUp() override
    {
        ExchangeStepsTest::SetUp();
        kfn_state.ffd_version = 2;
    }
    // Both stand-ins: kktsim with the registered drive and the extra
    // scenario lines (the OFD server's port is srvsim's), srvsim with its
    // scenario. Then the worker starts with the parameters from 0x67.
    void Start(const std::string &drive, const std::string &server = "", const std::string &times = "30 5 5")
    {
        StartWith(server, [&](int port) {
            return drive + "drive ofd-port " + std::to_string(port) + "\ndrive ofd-times " + times + "\n";
        });
    }
    // A new server with another scenario (the old one stopped), and the
    // worker pointed at its port; kktsim's scripted answers and faults
    // forgotten and count more documents waiting.
    void Restart(const std::string &server, int documents = 1)
    {
        server_.Stop();
        std::string error;
        ASSERT_TRUE(server_.Start(SRVSIM_PATH, root_ + "/srvsim" + std::to_string(++servers_), server, &error)) << error;
        ofd_worker.port = server_.Port(); // the worker is idle: it reads the port only when handed a document
        sim_->Update([](kktsim::Scenario &s) {
            s.answers.clear();
            s.faults.clear();
        });
        sim_->UpdateDrive([&](kktsim::DriveState &d) {
            std::string why;
            bool known = false;
            kktsim::OfdDriveLine("ofd-documents", std::to_string(documents), d, why, known);
        });
    }
    // Codes of the commands kktsim took, in order ("2B", "5F:01", ...: 5F
    // with its field).
    std::vector<std::string> Commands() { return ExchangeStepsTest::Commands("5F"); }
    uint16_t Waiting() { return static_cast<uint16_t>(sim_->Drive().ofd.documents.size()); }

    int servers_ = 0;
};

} // namespace ofdtest

#endif
