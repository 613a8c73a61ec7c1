// The values an earlier registration left in the settings, as the
// registration wizards fill their pages from them.
#ifndef TESTS_FISCAL_APP_REGISTRATIONSETTINGS_H
#define TESTS_FISCAL_APP_REGISTRATIONSETTINGS_H

#include "registration_wizard.h"
#include "settings.h"

namespace fiscaltest {

inline void RegistrationSettings(const char *modes = "0")
{
    const char *s = kRegistrationSection;
    settings_set(s, "FirmName", u8"ООО \"ТЕСТ\"");
    settings_set(s, "FirmINN", "7701234567");
    settings_set(s, "FirmAddr", u8"г. Москва");
    settings_set(s, "FirmPlace", u8"Магазин");
    settings_set(s, "SellerName", u8"Иванов");
    settings_set(s, "SellerINN", "");
    settings_set(s, "OFD_INN", "7704358518");
    settings_set(s, "OFD", u8"ОФД");
    settings_set(s, "Reg", "2054321");
    settings_set(s, "TaxMode", "5");
    settings_set(s, "KKTmode", modes);
    settings_set(s, "Agent", "3");
}

} // namespace fiscaltest

#endif
