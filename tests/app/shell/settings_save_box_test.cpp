// A settings save a screen asks for, on a real ./data folder: when the file
// cannot be written, the one box says why as the cashier is told it of
// every file (file_error_text) and names the file.
#include "ShellFixture.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "settings.h"
#include "settings_save_box.h"

namespace shelltest {
namespace {

class SettingsSaveBoxTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(EnterFolder());
        ASSERT_TRUE(mkdir("data", 0755) == 0 || errno == EEXIST);
        settings_free();
        ASSERT_NE(settings_load(), nullptr);
    }
    void TearDown() override
    {
        settings_free();
        ShellTest::TearDown();
    }
};

// Files of this process may not grow past the limit: the settings file,
// bigger, stops part of the way (as on a full disk); the trace and the
// stand-in's journal stay well below it.
const rlim_t kFileLimit = 256 * 1024;

TEST_F(SettingsSaveBoxTest, TheBoxSaysWhyTheFileWasNotWritten)
{
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const struct {
        const char *what;
        std::function<void()> block, unblock;
        const char *why;
    } kCases[] = {
        {"a folder at the file's name", [] { ASSERT_EQ(mkdir("data/kktsettings.xml", 0755), 0); },
         [] { ASSERT_EQ(rmdir("data/kktsettings.xml"), 0); }, u8"ОШИБКА ЗАПИСИ ФАЙЛА"},
        {"a file-size limit",
         [&saved] {
             signal(SIGXFSZ, SIG_IGN);
             rlimit small = saved;
             small.rlim_cur = kFileLimit;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&saved] {
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
             signal(SIGXFSZ, SIG_DFL);
         },
         u8"НЕТ МЕСТА ДЛЯ ФАЙЛА"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        settings_set("common", "note", std::string(kFileLimit + 1024, 'x').c_str());
        const size_t boxes = Trace("msgbox").size();
        c.block();
        Key(KEY_ENTER);
        const int rc = settings_save_box(ui);
        c.unblock();
        EXPECT_LT(rc, 0);
        std::vector<std::string> shown;
        const std::vector<Entry> trace = Trace("msgbox");
        for (size_t i = boxes; i < trace.size(); ++i)
            shown.push_back(trace[i].Get("title") + "|" + trace[i].Get("text"));
        EXPECT_EQ(shown, (std::vector<std::string>{u8"ОШИБКА|НАСТРОЙКИ НЕ СОХРАНЕНЫ\n\n" + std::string(c.why) +
                                                   "\nkktsettings.xml"}));
        EXPECT_EQ(settings_get("common", "note"), nullptr) << "what the file did not take is not kept";
    }
}

} // namespace
} // namespace shelltest
