/*
 * Turns a share request into an on-screen sheet, and converts between absolute paths and
 * percent-encoded file URIs for it. StartChooser records the intent and marks the sheet open;
 * CopyText and OpenFolder then work on the latest recorded intent, and do nothing unless the sheet
 * is open. Close ends that state but leaves the recorded intents in place. Calls and outcomes go
 * to the reporter.
 */
#include "platform/share/share_sheet.h"

#include "platform/log/log.h"

namespace platform {

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Returns an empty string for a path that is empty, relative or holds a NUL byte, so callers test
// for empty.
std::string FileUri(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : absolutePath) {
        // Where char is signed, a byte above 127 would be negative and give a bad index into kHex.
        // A space (0x20) becomes %20, and the byte 0xC3 becomes %C3.
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) return {};
        if (Unreserved(c) || c == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::optional<std::string> FileUriPath(std::string_view uri) {
    std::string_view rest;
    if (uri.starts_with("file:///")) rest = uri.substr(7);
    else if (uri.starts_with("file://localhost/")) rest = uri.substr(16);
    else return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '?' || c == '#') return std::nullopt;
        if (c != '%') {
            path += c;
            continue;
        }
        // Both digits must exist: in "/a%4" the percent sign is at index 2 and the size is 4, so 2
        // + 2 >= 4 refuses it.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char decoded = static_cast<char>(hi * 16 + lo);
        if (decoded == 0) return std::nullopt;
        path += decoded;
        i += 2;
    }
    return path;
}

std::optional<std::string> FolderUri(std::string_view fileUri) {
    std::optional<std::string> path = FileUriPath(fileUri);
    if (!path) return std::nullopt;
    const std::size_t slash = path->find_last_of('/');
    // A path ending in a slash names no file, so it has no folder to give.
    if (slash == std::string::npos || slash + 1 == path->size()) return std::nullopt;
    // "/a/b.png" gives "/a", but "/b.png" would give an empty string, which FileUri refuses, so
    // the root is spelled out.
    const std::string folder = slash == 0 ? "/" : path->substr(0, slash);
    std::string uri = FileUri(folder);
    if (uri.empty()) return std::nullopt;
    return uri;
}

bool ShareSheet::StartChooser(const ShareIntent& intent) {
    reporter_.Call("StartChooser", {{"action", std::string_view(intent.action)},
                                    {"type", std::string_view(intent.type)},
                                    {"subject", std::string_view(intent.subject)},
                                    {"text", std::string_view(intent.text)},
                                    {"stream", std::string_view(intent.stream)},
                                    {"chooser", std::string_view(intent.chooserTitle)}});
    // A refused intent is not recorded and leaves a sheet that is already open as it was.
    if (intent.action != ShareIntent::ACTION_SEND) {
        Log::Warning("Share: only a send intent can be shared");
        reporter_.Answer("StartChooser", false);
        return false;
    }
    intents_.push_back(intent);
    open_ = true;
    if (screens_) {
        const std::optional<std::string> picture = FileUriPath(intent.stream);
        // A stream that is no usable file URI gives an empty picture path; the sheet still opens
        // with its text.
        screens_->ShowShareSheet({intent.chooserTitle, intent.subject, intent.text, picture.value_or("")});
    }
    reporter_.Answer("StartChooser", true);
    return true;
}

bool ShareSheet::CopyText() {
    if (!open_) return false;
    const bool ok = desktop_ && desktop_->SetClipboardText(intents_.back().text);
    if (!ok) Log::Warning("Share: the text could not be put on the clipboard");
    reporter_.Answer("CopyText", ok, {{"text", std::string_view(intents_.back().text)}});
    return ok;
}

bool ShareSheet::OpenFolder() {
    if (!open_) return false;
    // Stays in scope until the report below, whose url field only views this string.
    const std::optional<std::string> folder = FolderUri(intents_.back().stream);
    const bool ok = folder && desktop_ && desktop_->OpenFolder(*folder);
    if (!ok) Log::Warning("Share: the folder of the shared file could not be opened");
    reporter_.Answer("OpenFolder", ok, {{"url", folder ? std::string_view(*folder) : std::string_view()}});
    return ok;
}

void ShareSheet::Close() {
    if (!open_) return;
    open_ = false;
    if (screens_) screens_->HideShareSheet();
    reporter_.Answer("Close", true);
}

}  // namespace platform
