// A settings save that a screen asks for: the file written as
// settings_save writes it, and a failure told on the screen.
#ifndef APP_SHELL_SETTINGS_SAVE_BOX_H
#define APP_SHELL_SETTINGS_SAVE_BOX_H

class vuUI;

// settings_save (settings.h); when it fails, the one error box names the
// settings file. The settings in memory stay as they are and the program
// goes on with them; the file keeps what it held. Returns settings_save's
// result (below 0 on a failure).
int settings_save_box(vuUI *ui);

#endif
