// Controller replies for the tests that read them (the report texts, the
// drive's counters): a reply frame of command code with the given data
// fields (UTF-8, sent as CP866 as the controller does), adopted by a
// TMCommand.
#ifndef TESTS_FISCAL_APP_REPLYFRAMES_H
#define TESTS_FISCAL_APP_REPLYFRAMES_H

#include <stdio.h>

#include <string>
#include <vector>

#include "KktFrame.h"
#include "KktText.h"
#include "TMCommand.h"

namespace fiscaltest {

struct ReplyOf {
    ReplyOf(uint8_t code, const std::vector<std::string> &fields, uint8_t error = 0)
    {
        kktsim::Reply r;
        r.code = code;
        r.error = error;
        for (const std::string &f : fields)
            r.data.push_back(kktsim::Utf8ToCp866(f));
        std::string frame = kktsim::BuildReply(r);
        ok = cmd.Accept(frame.data(), static_cast<uint32_t>(frame.size())) > 0;
    }
    TMCommand cmd;
    bool ok = false;
};

// A double word and a word as the controller sends them: hex digits,
// lowest byte first.
inline std::string Hex8(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return b;
}
inline std::string Hex4(unsigned v)
{
    char b[8];
    snprintf(b, sizeof b, "%02X%02X", v & 0xFF, (v >> 8) & 0xFF);
    return b;
}

// A text of the program (CP1251) as UTF-8.
inline std::string Utf8(const char *cp1251) { return kktsim::Cp1251ToUtf8(cp1251); }

} // namespace fiscaltest

#endif
