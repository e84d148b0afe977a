// SPDX-License-Identifier: ISC
#include "JsonText.h"

#include <cstdio>

namespace brinmoor::cli {

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// %.*g keeps `digits` significant digits: 120.0 gives "120", and 1/3 with 6 digits gives
// "0.333333".
std::string numberText(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

} // namespace brinmoor::cli
