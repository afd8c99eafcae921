/*
 * Receives callbacks from the game, the engine and the platform and turns them into trace lines
 * and running totals. The totals are kept even when there is no trace writer, so the counting in a
 * callback stands outside the check for one. Rounds are a list: a start appends an entry and a
 * result fills in the newest. Log and service texts pass through Redacted first, so that traces of
 * different runs can be compared.
 */
#include "app/headless/run_observer.h"

#include <variant>

#include "game/foundation/constants.h"

namespace app::headless {

std::string ModeName(int mode) {
    switch (mode) {
        case game::Constants::MODE_ENDLESS: return "endless";
        case game::Constants::MODE_TIME: return "time";
        case game::Constants::MODE_BUNNY: return "bunny";
        default: return "mode " + std::to_string(mode);
    }
}

void RunObserver::Score(int value, int points) {
    if (trace_) trace_->Begin("score").Int("value", value).Int("points", points).End();
}

void RunObserver::Popup(std::string_view text, glm::vec4 color) {
    if (trace_) trace_->Begin("popup").String("text", text).Vec4("color", color).End();
}

void RunObserver::Stones(int count) {
    if (trace_) trace_->Begin("stones").Int("count", count).End();
}

void RunObserver::Stars(int count) {
    if (trace_) trace_->Begin("stars").Int("count", count).End();
}

void RunObserver::TimerText(std::string_view text) {
    if (trace_) trace_->Begin("timer").String("text", text).End();
}

void RunObserver::RoundStart(int mode) {
    // The new entry has no result yet, which is what marks the round as still in play.
    stats_.rounds.push_back({.mode = mode});
    if (trace_) trace_->Begin("round").String("phase", "start").String("mode", ModeName(mode)).End();
}

// The result goes to the newest round without comparing modes. A second result for the same round
// overwrites the first score, and a result before any round has started is traced but not counted.
void RunObserver::RoundResult(int mode, int score) {
    if (!stats_.rounds.empty()) {
        stats_.rounds.back().score = score;
        stats_.rounds.back().hasResult = true;
    }
    if (trace_)
        trace_->Begin("round").String("phase", "result").String("mode", ModeName(mode)).Int("score", score).End();
}

void RunObserver::RoundStop(int mode, int score) {
    // This class only raises the count; lowering it takes the writable stats().
    ++stats_.roundsEndedUnseen;
    if (trace_) trace_->Begin("round").String("phase", "stop").String("mode", ModeName(mode)).Int("score", score).End();
}

void RunObserver::Spawning(bool on) {
    if (trace_) trace_->Begin("spawning").Bool("on", on).End();
}

void RunObserver::Shot(glm::vec3 impulse, float drag) {
    ++stats_.shots;
    if (trace_) trace_->Begin("shot").Vec3("impulse", impulse).Number("drag", drag).End();
}

void RunObserver::TargetCreated(std::string_view entry, std::string_view move, int monster, bool star, glm::vec2 from,
                                glm::vec2 to) {
    if (!trace_) return;
    trace_->Begin("target")
        .String("entry", entry)
        .String("move", move)
        .Int("monster", monster)
        .Bool("star", star)
        .Vec2("from", from)
        .Vec2("to", to)
        .End();
}

void RunObserver::BonusPlaced(std::string_view type, glm::vec2 pos) {
    if (trace_) trace_->Begin("bonus").String("type", type).Vec2("pos", pos).End();
}

void RunObserver::Panel(std::string_view name, bool active) {
    if (trace_) trace_->Begin("panel").String("name", name).Bool("active", active).End();
}

void RunObserver::File(std::string_view relativePath) {
    if (trace_) trace_->Begin("file").String("path", relativePath).End();
}

void RunObserver::OnPublish(int eventNumber) {
    // Each count follows its own event number, so a bullseye adds to the hits only when a hit
    // event is published as well.
    if (eventNumber == game::Constants::EVENT_TARGET_HIT) ++stats_.hits;
    if (eventNumber == game::Constants::EVENT_TARGET_HIT_CENTER) ++stats_.bullseyes;
    if (trace_) trace_->Begin("event").Int("id", eventNumber).End();
}

void RunObserver::OnSound(std::string_view op) {
    if (trace_) trace_->Begin("sound").String("op", op).End();
}

void RunObserver::OnPrefSet(std::string_view key, const platform::PrefValue& value) {
    // The line is built in pieces because the type of "value" follows the type of the preference.
    // The last branch takes whatever is neither int nor float for a string; std::get would throw
    // if the variant held some other type.
    if (!trace_) return;
    trace_->Begin("pref").String("key", key);
    if (const int* i = std::get_if<int>(&value))
        trace_->Int("value", *i);
    else if (const float* f = std::get_if<float>(&value))
        trace_->Number("value", *f);
    else
        trace_->String("value", std::get<std::string>(value));
    trace_->End();
}

void RunObserver::OnPrefFlush() {
    if (trace_) trace_->Begin("flush").End();
}

void RunObserver::OnAnalyticsEvent(std::string_view name, std::span<const platform::AnalyticsParam> params) {
    if (!trace_) return;
    // The buffer is a member so that its memory is reused from event to event; it must be cleared
    // first or the previous event's parameters would stay in front. No parameters give "{}".
    scratch_.clear();
    scratch_ += '{';
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) scratch_ += ',';
        TraceWriter::AppendString(scratch_, params[i].name);
        scratch_ += ':';
        scratch_ += std::to_string(params[i].value);
    }
    scratch_ += '}';
    trace_->Begin("analytics").String("name", name).Raw("params", scratch_).End();
}

namespace {

// A UTC stamp as files are named with it: 20261224T014628Z.
bool IsStampAt(std::string_view text, std::size_t at) {
    // D stands for any digit, other characters for themselves. Only the shape is checked, not
    // whether the date exists. The caller must keep `at` within the text, or the unsigned
    // subtraction below would wrap.
    constexpr std::string_view shape = "DDDDDDDDTDDDDDDZ";
    if (text.size() - at < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = text[at + i];
        if (shape[i] == 'D' ? (c < '0' || c > '9') : c != shape[i]) return false;
    }
    return true;
}

}  // namespace

// The result points either into redacted_ or at the caller's own text, so it has to be used before
// the next call and while that text lives.
std::string_view RunObserver::Redacted(std::string_view text) {
    // The folders and the wall clock differ from run to run; the log file keeps them as they are.
    const auto at = [&](const std::string& folder, std::size_t i) {
        return !folder.empty() && text.substr(i, folder.size()) == folder;
    };
    redacted_.clear();
    bool changed = false;
    // One pass from left to right, with each match skipped whole, so inserted names are never
    // scanned again. With data in /d and cloud in /d/cloud, "/d/cloud/a" becomes "$CLOUD/a";
    // testing the data folder first would give "$DATA/cloud/a".
    for (std::size_t i = 0; i < text.size();) {
        // The cloud folder first: by default it lies inside the data directory.
        if (at(cloudDir_, i)) {
            redacted_ += "$CLOUD";
            i += cloudDir_.size();
        } else if (at(dataDir_, i)) {
            redacted_ += "$DATA";
            i += dataDir_.size();
        } else if (IsStampAt(text, i)) {
            redacted_ += "$STAMP";
            // The length of the stamp: 8 digits, T, 6 digits and Z.
            i += 16;
        } else {
            redacted_ += text[i++];
            continue;
        }
        // Reached only after a replacement, since the copying branch continues the loop.
        changed = true;
    }
    return changed ? std::string_view(redacted_) : text;
}

void RunObserver::OnService(const platform::ServiceReport& report) {
    if (!trace_) return;
    // The object is gathered in full before the trace line is begun. Each redacted text is
    // appended at once, because the next field's call to Redacted overwrites the buffer.
    std::string fields = "{";
    for (std::size_t i = 0; i < report.fields.size(); ++i) {
        const platform::ServiceField& field = report.fields[i];
        if (i) fields += ',';
        TraceWriter::AppendString(fields, field.name);
        fields += ':';
        if (const auto* whole = std::get_if<std::int64_t>(&field.value))
            fields += std::to_string(*whole);
        else if (const auto* number = std::get_if<double>(&field.value))
            TraceWriter::AppendNumber(fields, *number);
        else if (const auto* flag = std::get_if<bool>(&field.value))
            fields += *flag ? "true" : "false";
        else
            TraceWriter::AppendString(fields, Redacted(std::get<std::string_view>(field.value)));
    }
    fields += '}';
    trace_->Begin("service").String("service", report.service).String("op", report.op);
    // A report that carries no outcome gets no "ok" field at all, which keeps it apart from a
    // failed one.
    if (report.ok) trace_->Bool("ok", *report.ok);
    trace_->Raw("fields", fields).End();
}

void RunObserver::Write(platform::LogLevel level, std::string_view text) {
    // Counted before the trace check, so the summary has its errors and warnings in a run without
    // a trace.
    if (level == platform::LogLevel::Error) ++stats_.errors;
    if (level == platform::LogLevel::Warning) ++stats_.warnings;
    if (!trace_) return;
    trace_->Begin("log").String("level", platform::LevelName(level)).String("text", Redacted(text)).End();
}

}  // namespace app::headless
