// A settings save that a screen asks for: the file written as
// settings_save writes it, and a failure told on the screen.
#ifndef APP_SHELL_SETTINGS_SAVE_BOX_H
#define APP_SHELL_SETTINGS_SAVE_BOX_H

class vuUI;

// settings_save (settings.h); when it fails, the one error box names the
// reason (file_error_text, safe_file.h) and the settings file. The file keeps what it held and the settings in memory are
// put back to it: what the screen set is not kept, and no later save writes
// it. A screen that goes on after a failure takes its values from its own
// widgets, and tells the controller nothing the file did not take. Returns
// settings_save's result (below 0 on a failure).
int settings_save_box(vuUI *ui);

#endif
