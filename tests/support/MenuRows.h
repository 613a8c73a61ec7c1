// The look of a list menu's rows as its "screen" trace lines tell it.
#ifndef TESTS_SUPPORT_MENU_ROWS_H
#define TESTS_SUPPORT_MENU_ROWS_H

#include <string>
#include <vector>

#include "JsonLines.h"

namespace menurows {

// The rows of the screen lines with this header that are not in the plain
// list look, as "label: what": a frame, or a filled background on more rows
// than the selected one. `rows` counts the rows looked at.
inline std::vector<std::string> NotPlain(const std::vector<std::string> &screenLines, const std::string &header,
                                         size_t *rows)
{
    std::vector<std::string> faults;
    *rows = 0;
    for (const std::string &line : screenLines) {
        jsonl::Json screen;
        if (!jsonl::Parse(line, &screen) || jsonl::Text(screen, "header") != header || !screen.contains("items"))
            continue;
        std::vector<std::string> filled;
        for (const jsonl::Json &item : screen["items"]) {
            if (jsonl::Text(item, "kind") != "row")
                continue;
            ++*rows;
            const std::string label = jsonl::Text(item, "label");
            if (jsonl::Number(item, "border") != 0)
                faults.push_back(label + ": framed");
            if (jsonl::Number(item, "opaque") != 0)
                filled.push_back(label + ": filled");
        }
        if (filled.size() > 1)
            faults.insert(faults.end(), filled.begin(), filled.end());
    }
    return faults;
}

} // namespace menurows

#endif
