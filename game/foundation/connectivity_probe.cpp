#include "game/foundation/connectivity_probe.h"

#include <algorithm>
#include <vector>

namespace game {

namespace {

struct Slot {
    ConnectivityProbe* probe = nullptr;
    std::uint32_t generation = 0;
};

// Main loop only: probes are made there and their answers arrive there. Never destroyed, so a
// probe that goes during the program's exit still finds it.
std::vector<Slot>& Slots() {
    static auto* slots = new std::vector<Slot>;
    return *slots;
}

}  // namespace

ConnectivityProbe::ConnectivityProbe() {
    std::vector<Slot>& slots = Slots();
    auto free = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return s.probe == nullptr; });
    if (free == slots.end()) free = slots.insert(slots.end(), Slot{});
    free->probe = this;
    slot_ = static_cast<std::uint32_t>(free - slots.begin());
    // A transport's error fits (libcurl's are under 256 characters); so does the URL as a rule.
    error_.reserve(512);
    request_.url.reserve(256);
}

ConnectivityProbe::~ConnectivityProbe() {
    Slot& slot = Slots()[slot_];
    slot.probe = nullptr;
    ++slot.generation;
}

void ConnectivityProbe::Send(platform::HttpClient& http, std::string_view url) {
    if (request_.url != url) request_.url.assign(url);
    answered_ = false;
    bytes_ = 0;
    error_.clear();
    const std::uint32_t slot = slot_, generation = Slots()[slot_].generation;
    // Two numbers: the callback fits in the std::function itself.
    http.Get(request_, [slot, generation](const platform::HttpResult& result) {
        const Slot& s = Slots()[slot];
        if (s.probe && s.generation == generation) s.probe->Take(result);
    });
}

void ConnectivityProbe::Take(const platform::HttpResult& result) {
    answered_ = true;
    bytes_ = result.bytes;
    error_.assign(result.error);
}

std::string_view ConnectivityProbe::Line(std::string_view prefix) {
    const std::size_t size = prefix.size() + error_.size();
    if (size <= line_.size()) {
        std::copy(prefix.begin(), prefix.end(), line_.begin());
        std::copy(error_.begin(), error_.end(), line_.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
        return {line_.data(), size};
    }
    longLine_.assign(prefix).append(error_);
    return longLine_;
}

}  // namespace game
