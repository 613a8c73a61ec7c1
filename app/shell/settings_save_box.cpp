#include "settings_save_box.h"

#include <string.h>

#include "error_box.h"
#include "safe_file.h"
#include "settings.h"

int settings_save_box(vuUI *ui)
{
    int error = 0;
    int rc = settings_save(&error);
    if (rc < 0) {
        // The file's own name: the whole path does not fit a line of the
        // box on the narrow screen.
        const char *path = settings_file_name();
        const char *slash = strrchr(path, '/');
        error_box_f(ui, "НАСТРОЙКИ НЕ СОХРАНЕНЫ\n\n%s\n%s", file_error_text(error), slash ? slash + 1 : path);
    }
    return rc;
}
