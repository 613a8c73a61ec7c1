/*
 * Thin named wrappers over the controller runner and the service exchange. kfn_run and
 * kfn_run_print turn a builder's result into either build_failed_box or a kfn_exec call. The
 * exchange and query pairs differ only in whether KfnLock holds kfn_mutex around ServiceExecute,
 * and the queries also require the drive's own error code to be 0.
 */
#include "kfn_run.h"

#include "ServiceCommand.h"
#include "TMCommand.h"
#include "error_box.h"
#include "kfn_state.h"
#include "print_runner.h"

namespace {

// A negative timeout is passed as 0: -500 gives 0, 5000 stays 5000.
uint32_t wait(int timeout_ms) { return static_cast<uint32_t>(timeout_ms < 0 ? 0 : timeout_ms); }

} // namespace

KfnLock::KfnLock() { pthread_mutex_lock(&kfn_mutex); }

KfnLock::~KfnLock() { pthread_mutex_unlock(&kfn_mutex); }

bool kfn_run(vuUI *ui, TMCommand &cmd, int built, int timeout_ms, OutcomeReadings *readings)
{
    if (built <= 0) {
        build_failed_box(ui);
        return false;
    }
    // Only a 0 from kfn_exec is success; a run the drive judged done also comes back as 0.
    return kfn_exec(ui, &cmd, timeout_ms, readings) == 0;
}

int kfn_run_print(vuUI *ui, TMCommand &cmd, int built, uint16_t cancellable)
{
    if (built <= 0) {
        build_failed_box(ui);
        return -1;
    }
    return kfn_exec_print(ui, &cmd, cancellable);
}

int kfn_exchange_locked(TMCommand &cmd, int timeout_ms)
{
    // The lock is released on return, once the reply is in cmd.
    KfnLock lock;
    return ServiceExecute(cmd, wait(timeout_ms));
}

int kfn_exchange_unlocked(TMCommand &cmd, int timeout_ms) { return ServiceExecute(cmd, wait(timeout_ms)); }

bool kfn_query_locked(TMCommand &cmd, int built, int timeout_ms)
{
    return built > 0 && kfn_exchange_locked(cmd, timeout_ms) == 0 && cmd.ErrorCode() == 0;
}

bool kfn_query_unlocked(TMCommand &cmd, int built, int timeout_ms)
{
    return built > 0 && kfn_exchange_unlocked(cmd, timeout_ms) == 0 && cmd.ErrorCode() == 0;
}
