// The connectivity check's request and its latest answer, reused by every try so that a retry
// makes no heap allocation on the main loop once the first try has sized its buffers. An answer
// may come after the probe is gone (the HTTP client outlives scenes): the callback names the
// probe by a slot and a generation, plain numbers, and a stale one finds nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"

namespace game {

class ConnectivityProbe {
public:
    ConnectivityProbe();
    ~ConnectivityProbe();
    ConnectivityProbe(const ConnectivityProbe&) = delete;
    ConnectivityProbe& operator=(const ConnectivityProbe&) = delete;

    // Sends the request to `url` (kept between tries) and forgets the last answer.
    void Send(platform::HttpClient& http, std::string_view url);
    bool answered() const { return answered_; }
    std::uint64_t bytes() const { return bytes_; }
    std::string_view error() const { return error_; }
    // "<prefix><the answer's error>", in a buffer of the probe's (a longer line in a string).
    std::string_view Line(std::string_view prefix);

private:
    void Take(const platform::HttpResult& result);

    platform::HttpRequest request_;
    bool answered_ = false;
    std::uint64_t bytes_ = 0;
    std::string error_;
    std::array<char, 640> line_{};
    std::string longLine_;
    std::uint32_t slot_ = 0;
};

}  // namespace game
