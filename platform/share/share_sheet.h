// The system's share sheet, as the desktop stands in for it: the game starts a send intent
// (a MIME type, a subject, a text and an attached file, shown through a chooser) and the stand-in
// shows it in-game, with the picture, the subject and the text, offering to copy the text to the
// clipboard, to open the folder that holds the file in the file manager, or to close. Nothing is
// sent anywhere. Every intent is kept, so a test reads exactly what the game asked for; every
// call and answer is reported as a "share" service line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/service_observer.h"

namespace platform {

struct ShareIntent {
    static constexpr std::string_view ACTION_SEND = "android.intent.action.SEND";
    std::string action;
    std::string type;          // the MIME type, "image/png"
    std::string subject;       // EXTRA_SUBJECT
    std::string text;          // EXTRA_TEXT
    std::string stream;        // EXTRA_STREAM: the attached file's address, a file URI
    std::string chooserTitle;  // the chooser's title, "Share Via"
};

// "file://" and the absolute path, each byte that is not unreserved or '/' percent-encoded
// (RFC 8089, RFC 3986); empty for a path that is not absolute or holds a NUL.
std::string FileUri(std::string_view absolutePath);
// The path a local file URI names ("file:///…" or "file://localhost/…", escapes decoded); empty
// for anything else: another scheme or host, a bad escape, an encoded NUL, a relative path.
std::optional<std::string> FileUriPath(std::string_view uri);
// The file URI of the folder that holds the file this URI names; empty when it names none.
std::optional<std::string> FolderUri(std::string_view fileUri);

// What the desktop does for the sheet's buttons (SDL's clipboard and URL opener in a window).
class ShareDesktop {
public:
    virtual ~ShareDesktop() = default;
    virtual bool SetClipboardText(std::string_view text) = 0;
    // Shows a folder, given as a file URI, in the file manager; never through a shell.
    virtual bool OpenFolder(std::string_view folderUri) = 0;
};

// Keeps what it was asked; `succeed` false refuses everything.
class RecordingShareDesktop final : public ShareDesktop {
public:
    bool SetClipboardText(std::string_view text) override {
        clipboard.emplace_back(text);
        return succeed;
    }
    bool OpenFolder(std::string_view folderUri) override {
        folders.emplace_back(folderUri);
        return succeed;
    }
    std::vector<std::string> clipboard;
    std::vector<std::string> folders;
    bool succeed = true;
};

// The sheet on screen, drawn by the game's UI.
struct ShareSheetView {
    std::string chooserTitle;
    std::string subject;
    std::string text;
    std::string picturePath;  // the attached file, a local path; empty when the address names none
};

class ShareScreens {
public:
    virtual ~ShareScreens() = default;
    virtual void ShowShareSheet(const ShareSheetView& view) = 0;
    virtual void HideShareSheet() = 0;
};

// Main loop only.
class ShareSheet {
public:
    ShareSheet() : reporter_("share") {}

    void SetScreens(ShareScreens* screens) { screens_ = screens; }
    ShareScreens* screens() const { return screens_; }
    void SetDesktop(ShareDesktop* desktop) { desktop_ = desktop; }
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }

    // Starts the chooser: the intent is kept and shown (over a sheet still open); false for an
    // intent that is not a send intent.
    bool StartChooser(const ShareIntent& intent);
    bool isOpen() const { return open_; }
    // The intent on screen, or the last one.
    const ShareIntent* current() const { return intents_.empty() ? nullptr : &intents_.back(); }
    const std::vector<ShareIntent>& intents() const { return intents_; }

    // The sheet's buttons; false when the sheet is closed or the desktop refused.
    bool CopyText();
    bool OpenFolder();
    void Close();

private:
    ServiceReporter reporter_;
    ShareScreens* screens_ = nullptr;
    ShareDesktop* desktop_ = nullptr;
    std::vector<ShareIntent> intents_;
    bool open_ = false;
};

}  // namespace platform
