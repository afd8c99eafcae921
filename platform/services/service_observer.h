// What the online-service stand-ins report about themselves: every call the game makes into
// them and every answer they give, so that the headless trace can write "service" lines.
//
// A service reports on the main loop only: a call when the game makes it, an answer just before
// its callback runs (or, for answers without a callback, when the service settles it). Field
// values are transient: the observer copies what it keeps.
//
//   platform::ServiceReporter reporter("games");   // held by a service
//   reporter.SetObserver(&traceObserver);
//   reporter.Call("ReportScore", {{"leaderboard", id}, {"score", std::int64_t{57}}});
//   reporter.Answer("ReportScore", false, {{"leaderboard", id}});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace platform {

// A whole number, a number, a flag or a text.
using ServiceValue = std::variant<std::int64_t, double, bool, std::string_view>;

struct ServiceField {
    std::string_view name;
    ServiceValue value;
};

struct ServiceReport {
    std::string_view service;  // "games", "saved_games", "video", "interstitial", "http"
    std::string_view op;       // the operation's name, as the interface names it
    std::optional<bool> ok;    // empty for a call; the outcome for an answer
    std::span<const ServiceField> fields;
};

class ServiceObserver {
public:
    virtual ~ServiceObserver() = default;
    virtual void OnService(const ServiceReport& report) = 0;
};

// Held by a service: forwards its reports to the installed observer, if any.
class ServiceReporter {
public:
    explicit ServiceReporter(std::string_view service) : service_(service) {}

    void SetObserver(ServiceObserver* observer) { observer_ = observer; }
    ServiceObserver* observer() const { return observer_; }

    void Call(std::string_view op, std::span<const ServiceField> fields = {}) const { Send(op, std::nullopt, fields); }
    void Call(std::string_view op, std::initializer_list<ServiceField> fields) const {
        Send(op, std::nullopt, std::span(fields.begin(), fields.size()));
    }
    void Answer(std::string_view op, bool ok, std::span<const ServiceField> fields = {}) const { Send(op, ok, fields); }
    void Answer(std::string_view op, bool ok, std::initializer_list<ServiceField> fields) const {
        Send(op, ok, std::span(fields.begin(), fields.size()));
    }

private:
    void Send(std::string_view op, std::optional<bool> ok, std::span<const ServiceField> fields) const {
        if (observer_) observer_->OnService({service_, op, ok, fields});
    }

    std::string_view service_;
    ServiceObserver* observer_ = nullptr;
};

}  // namespace platform
