/*
 * Decides from an address's text alone whether it may be opened, refusing at the first rule it
 * breaks.
 */
#include "platform/os/url_opener.h"

namespace platform {

bool IsWebPageUrl(std::string_view url) {
    constexpr std::size_t kMaxBytes = 2048;
    if (url.size() > kMaxBytes) return false;
    std::string_view rest;
    if (url.starts_with("https://")) rest = url.substr(8);
    else if (url.starts_with("http://")) rest = url.substr(7);
    else return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    for (const char c : url) {
        // Where char is signed, UTF-8 bytes would be negative and fail the control character test
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace platform
