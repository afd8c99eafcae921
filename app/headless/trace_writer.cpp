/*
 * Builds one JSON object at a time in a reused string and hands the finished line to the output
 * callback. Begin clears the string and writes the stamp last given to SetFrame, the field methods
 * append to it, and End closes the object and delivers it. Fields therefore belong between Begin
 * and End, and SetFrame has to come before the Begin it should affect.
 */
#include "app/headless/trace_writer.h"

#include <cmath>
#include <cstdio>

namespace app::headless {

void TraceWriter::AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no infinities; a reader sees the gap
        return;
    }
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.4f", value);
    // "-0.0000" is the same number as "0.0000"; write it one way.
    if (n > 0 && buf[0] == '-') {
        // A tiny negative such as -0.00001 prints as "-0.0000": only zeros and the point follow
        // the sign, so the sign is dropped. -0.5 prints as "-0.5000" and keeps it.
        bool zero = true;
        for (int i = 1; i < n; ++i)
            if (buf[i] != '0' && buf[i] != '.') zero = false;
        if (zero) {
            out.append(buf + 1, static_cast<std::size_t>(n - 1));
            return;
        }
    }
    out.append(buf, static_cast<std::size_t>(n));
}

void TraceWriter::AppendString(std::string& out, std::string_view value) {
    out += '"';
    for (const char ch : value) {
        // Where char is signed, a UTF-8 byte of 0x80 or more would be negative and fall into the
        // control character branch below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;  // UTF-8 passes through
                }
        }
    }
    out += '"';
}

TraceWriter& TraceWriter::Begin(std::string_view kind) {
    line_.clear();
    line_ += "{\"t\":";
    AppendNumber(line_, time_);
    line_ += ",\"f\":";
    line_ += std::to_string(frame_);
    line_ += ",\"kind\":";
    AppendString(line_, kind);
    return *this;
}

// The comma needs no condition, because Begin has already written three fields.
void TraceWriter::Key(std::string_view key) {
    line_ += ',';
    AppendString(line_, key);
    line_ += ':';
}

TraceWriter& TraceWriter::Int(std::string_view key, long long value) {
    Key(key);
    line_ += std::to_string(value);
    return *this;
}

TraceWriter& TraceWriter::Number(std::string_view key, double value) {
    Key(key);
    AppendNumber(line_, value);
    return *this;
}

TraceWriter& TraceWriter::Bool(std::string_view key, bool value) {
    Key(key);
    line_ += value ? "true" : "false";
    return *this;
}

TraceWriter& TraceWriter::String(std::string_view key, std::string_view value) {
    Key(key);
    AppendString(line_, value);
    return *this;
}

TraceWriter& TraceWriter::Vec(std::string_view key, std::span<const float> values) {
    Key(key);
    line_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line_ += ',';
        AppendNumber(line_, values[i]);
    }
    line_ += ']';
    return *this;
}

TraceWriter& TraceWriter::Raw(std::string_view key, std::string_view json) {
    Key(key);
    // Copied without escaping or checking, so json must be one complete value without line breaks,
    // or the line stops being one object.
    line_ += json;
    return *this;
}

void TraceWriter::End() {
    line_ += "}\n";
    // The callback gets a view of line_, which the next Begin clears; a receiver that keeps the
    // text must copy it.
    if (output_) output_(line_);
}

}  // namespace app::headless
