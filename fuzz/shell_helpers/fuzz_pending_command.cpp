// The pending command's file on arbitrary bytes, given as a heap copy of
// exactly the bytes read so an overrun is seen: whatever reads as a record
// is written out and reads back as the same record, and that text again.
// The bytes are read as they are, and again with the sum line a writer
// would end them with: a sum a random change breaks would otherwise keep
// the fuzzer from the lines behind it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <stdio.h>

#include <string>

#include "checksums.h"
#include "pending_command.h"

namespace {

bool same(const PendingCommand &a, const PendingCommand &b)
{
    const DriveCounters &x = a.before, &y = b.before;
    return a.code == b.code && a.key == b.key && a.amount == b.amount && x.read == y.read && x.fatal == y.fatal &&
           x.current == y.current && x.document == y.document && x.shiftOpen == y.shiftOpen &&
           x.lastDocument == y.lastDocument && x.shiftNumber == y.shiftNumber &&
           strcmp(x.deposits, y.deposits) == 0 && strcmp(x.withdrawals, y.withdrawals) == 0 &&
           strcmp(x.drawer, y.drawer) == 0;
}

void check(const uint8_t *data, size_t size)
{
    char *copy = static_cast<char *>(malloc(size ? size : 1));
    if (size)
        memcpy(copy, data, size);
    PendingCommand first;
    const bool parsed = pending_parse(copy, size, first);
    free(copy);
    if (!parsed) {
        if (first.code != 0)
            abort(); // a refused text leaves nothing pending
        return;
    }
    const std::string text = pending_format(first);
    PendingCommand second;
    if (!pending_parse(text.data(), text.size(), second) || !same(first, second) || pending_format(second) != text)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(data, size);
    // CRC-32: the notification unload's JAMCRC inverted.
    char sum[32];
    snprintf(sum, sizeof sum, "sum %08X\n", static_cast<unsigned>(~crc32_update(data, size, 0xFFFFFFFFu)));
    std::string summed(reinterpret_cast<const char *>(data), size);
    summed += sum;
    check(reinterpret_cast<const uint8_t *>(summed.data()), summed.size());
    return 0;
}
