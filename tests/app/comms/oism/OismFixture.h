// The marking notifications' exchange steps between the two stand-ins
// (ExchangeStepsFixture.h): notifications of a marking drive to srvsim's
// OISM.
#ifndef TESTS_COMMS_OISM_OISMFIXTURE_H
#define TESTS_COMMS_OISM_OISMFIXTURE_H

#include "ExchangeStepsFixture.h"
#include "oism_worker.h"

namespace oismtest {

const exchangetest::ExchangeSide kOismSide = {
    "oism", oism_forget_params, [] { return oism_start(nullptr, 0, nullptr); }, oism_stop,
    [] { return oism_step_begin(nullptr, OISM_MODE_NOTIFICATIONS); }, oism_step_poll};

class OismTest : public exchangetest::ExchangeStepsTest {
protected:
    OismTest() : ExchangeStepsTest(kOismSide) {}

    void SetUp() override
    {
        ExchangeStepsTest::SetUp();
        kfn_state.ffd_version = 4;
        kfn_state.marking_mode = 1;
    }
    void TearDown() override
    {
        ExchangeStepsTest::TearDown();
        kfn_state.marking_mode = -1;
    }
    // kktsim with the registered drive and the extra lines (the OISM
    // server's port is srvsim's, or the one given), srvsim with its scenario;
    // then the worker starts with the parameters from 0x67 index 1.
    void Start(const std::string &drive, const std::string &server = "", const std::string &times = "30 5 5",
               int port = -1)
    {
        StartWith(server, [&](int own) {
            return "drive ffd 1.2\n" + drive + "drive oism-server 127.0.0.1 " + std::to_string(port < 0 ? own : port) +
                   "\ndrive oism-times " + times + "\n";
        });
    }
    size_t Count(const std::string &code)
    {
        size_t n = 0;
        for (const std::string &c : Commands())
            n += c == code;
        return n;
    }
    uint16_t Waiting() { return kktsim::NoticesWaiting(sim_->Drive()); }
};

} // namespace oismtest

#endif
