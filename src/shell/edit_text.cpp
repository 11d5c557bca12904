/*
 * Turns a broken-down time into a fixed-width suffix, two digits a field from year to second.
 */
#include "shell/edit_text.h"

#include <cstdio>

namespace pyrelume {

std::string timeStampSuffix(const std::tm& t) {
    char text[32];
    std::snprintf(text, sizeof text, "-%02d%02d%02d%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace pyrelume
