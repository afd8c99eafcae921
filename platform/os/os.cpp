/*
 * Reads the locale variables in turn and keeps the leading letters of the first non-empty one, so
 * "pt_BR.UTF-8" gives "pt".
 */
#include "platform/os/os.h"

#include <cctype>
#include <cstdlib>

namespace platform {

std::string LanguageCodeOfLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // "C.UTF-8" stops at its dot, leaves "c" and becomes "en" here.
    if (code.empty() || code == "c" || code == "posix") return "en";
    return code;
}

std::string SystemLanguageCode() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && value[0] != '\0') return LanguageCodeOfLocale(value);
    }
    return "en";
}

}  // namespace platform
