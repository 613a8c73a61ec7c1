// The steps of a server exchange (OFD documents, marking notifications)
// between the two stand-ins: kktsim with its fiscal-drive model in a thread
// on the test's private queue (real time), srvsim as a process of its own.
// The steps run without a UI, as the dialogs' callbacks run them; each
// exchange's fixture names its side (ExchangeSide) and starts the stand-ins.
#ifndef TESTS_COMMS_EXCHANGESTEPSFIXTURE_H
#define TESTS_COMMS_EXCHANGESTEPSFIXTURE_H

#include "JsonLines.h"
#include "KktSim.h"
#include "Service.h"
#include "SrvsimProcess.h"
#include "kfn_state.h"
#include "osal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <time.h>
#include <vector>
#include "TestTime.h"

class vuUI;

namespace exchangetest {

// What differs between the exchanges' steps.
struct ExchangeSide {
    const char *name;          // in the test folder's name
    void (*forget)();          // forgets the server's loaded parameters
    int (*start)();            // loads the parameters, starts the worker
    void (*stop)(vuUI *);      // stops the worker
    int (*begin)();            // the next item read and handed to the worker
    int (*poll)(vuUI *);       // the worker's outcome: 0 while it works
};

class ExchangeStepsTest : public ::testing::Test {
protected:
    explicit ExchangeStepsTest(const ExchangeSide &side) : side_(side) {}

    void SetUp() override
    {
        std::string tmpl = std::string("/tmp/comms_") + side_.name + "_XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        root_ = tmpl;
        setenv("TERMINAL_ROOT", root_.c_str(), 1);
        strcpy(kfn_state.fn_number, "9999078900012345");
        side_.forget();
    }
    void TearDown() override
    {
        side_.stop(nullptr);
        side_.forget();
        server_.Stop();
        sim_.reset();
        unsetenv("TERMINAL_ROOT");
        std::string cmd = "rm -rf '" + root_ + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << cmd;
    }
    // Both stand-ins: srvsim with its scenario, kktsim with the registered
    // drive and the lines made for srvsim's port after it. Then the worker
    // starts with the parameters the drive holds.
    void StartWith(const std::string &server, const std::function<std::string(int port)> &lines)
    {
        std::string error;
        ASSERT_TRUE(server_.Start(SRVSIM_PATH, root_ + "/srvsim", server, &error)) << error;
        sim_.reset(new kktsim::Simulator());
        ASSERT_TRUE(sim_->LoadFile(std::string(KKTSIM_SCENARIOS) + "/registered.scn", &error)) << error;
        const std::string extra = lines(server_.Port());
        bool ok = true;
        sim_->Update([&](kktsim::Scenario &s) { ok = kktsim::ParseScenario(extra, s, &error); });
        ASSERT_TRUE(ok) << error;
        ASSERT_EQ(sim_->Open(), 0);
        sim_->Start();
        ASSERT_EQ(ServiceOpen(), 0);
        ASSERT_EQ(side_.start(), 0);
    }
    // kktsim's scripted answers and faults from now on.
    void Script(const std::string &lines)
    {
        sim_->Update([&](kktsim::Scenario &s) {
            s.answers.clear();
            s.faults.clear();
            std::string error;
            EXPECT_TRUE(kktsim::ParseScenario(lines, s, &error)) << error;
        });
    }
    // Polls until the worker has an outcome (20 s at most): the poll's
    // result.
    int Finish()
    {
        for (int i = 0; i < testtime::Tries(20000, 10); ++i) {
            int r = side_.poll(nullptr);
            if (r != 0)
                return r;
            timespec t{0, 10 * 1000 * 1000};
            nanosleep(&t, nullptr);
        }
        ADD_FAILURE() << "the worker did not finish";
        return -100;
    }
    // One item: begin, then the worker's outcome taken.
    int SendOne(int *length = nullptr)
    {
        int n = side_.begin();
        if (length)
            *length = n;
        return n < 0 ? n : Finish();
    }
    // Codes of the commands kktsim took, in order; the code withField
    // carries its first field ("5F:01").
    std::vector<std::string> Commands(const std::string &withField = "")
    {
        std::vector<std::string> out;
        for (auto &e : jsonl::ReadLines(sim_->JournalPath())) {
            if (jsonl::Text(e, "dir") != "in" || jsonl::Text(e, "code").empty())
                continue;
            std::string code = jsonl::Text(e, "code");
            if (code == withField && e.contains("fields") && e["fields"].is_array() && !e["fields"].empty())
                code += ":" + e["fields"][0].get<std::string>();
            out.push_back(code);
        }
        return out;
    }

    std::string root_;
    std::unique_ptr<kktsim::Simulator> sim_;
    SrvsimProcess server_;

private:
    const ExchangeSide &side_;
};

} // namespace exchangetest

#endif
