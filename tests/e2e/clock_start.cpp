// The program's start-up followed by the clock check at start, which no start
// mode of the program runs: the screen tour reaches the check's box and the
// older date and time screen through it (a stop's scenario line "program
// clock_start"). It ends after the check, without the main menu.
#include "app_hooks.h"
#include "app_run.h"
#include "date_time_setting.h"

int main()
{
    app_register_hooks();
    vuUI *ui = app_start(0);
    if (!ui)
        return 0;
    startup_clock_sync(ui);
    app_stop();
    return 0;
}
