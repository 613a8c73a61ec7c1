// The program's texts on the toolkit's status line: "appname" ("KKT"),
// "status" (the shift), "wait" (documents and notifications waiting for the
// servers), and the battery indicator "batlevel". Missing objects, or a
// missing status line, are skipped. The UI thread draws the line on its own
// and nothing locks its objects: every change of their texts and looks is
// made while the line is hidden (StatusLineChange), so the UI thread never
// draws an object being changed.
#ifndef APP_SHELL_STATUS_LINE_H
#define APP_SHELL_STATUS_LINE_H

class vuUI;

// Hides the status line for the life of the object and shows it again at
// its end; with a null ui it does nothing. Not for the UI thread itself.
class StatusLineChange {
public:
    explicit StatusLineChange(vuUI *ui);
    ~StatusLineChange();
    StatusLineChange(const StatusLineChange &) = delete;
    StatusLineChange &operator=(const StatusLineChange &) = delete;

private:
    vuUI *ui_;
};

// Once at start-up: "KKT" into "appname"; starts the battery service when
// the line has "batlevel".
void status_line_init(vuUI *ui);
// The waiting counts, asked from the drive (status_line_waiting).
void refresh_status_line(vuUI *ui);
// "СМЕНА ОТКРЫТА" or "СМЕНА ЗАКРЫТА" from the cached current status.
void update_shift_status(vuUI *ui);
// "wait" = documents for the OFD plus notifications for the OISM, both
// asked from the drive: the count, framed, or empty and unframed when there
// are none.
void status_line_waiting(vuUI *ui);

#endif
