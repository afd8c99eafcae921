// The share sheet stand-in on its own: file URIs made and read back, the intents it keeps, the
// service lines it reports, its buttons with a desktop that agrees or refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/share/share_sheet.h"

namespace {

using platform::FileUri;
using platform::FileUriPath;
using platform::FolderUri;

// One path and the URI it must turn into.
struct UriCase {
    const char* path;
    const char* uri;  // empty: refused
};

// Each case runs as a test of its own, so a failure names the pair that broke.
class FileUris : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUris, APathBecomesAPercentEncodedFileUriAndBack) {
    const UriCase& c = GetParam();
    EXPECT_EQ(FileUri(c.path), c.uri);
    // A refused path has no URI to read back, so the way back is checked only for accepted ones.
    if (*c.uri) {
        EXPECT_EQ(FileUriPath(c.uri), std::string(c.path));
    }
}

// A bare # or ? would start a fragment or a query, so they become %23 and %3F. A literal % becomes
// %25, or reading back would take it for an escape. Each byte of a UTF-8 character is escaped by
// itself, while slashes stay. A relative path and an empty one are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileUris,
    ::testing::Values(UriCase{"/home/ann/.local/share/tarvonix/new_item.png",
                              "file:///home/ann/.local/share/tarvonix/new_item.png"},
                      UriCase{"/tmp/My Data/new item#1?.png", "file:///tmp/My%20Data/new%20item%231%3F.png"},
                      UriCase{"/tmp/\xC3\xBC%/a;b", "file:///tmp/%C3%BC%25/a%3Bb"}, UriCase{"relative/path.png", ""},
                      UriCase{"", ""}));

TEST(FileUris, OnlyLocalFileUrisWithSoundEscapesNameAPath) {
    EXPECT_EQ(FileUriPath("file://localhost/tmp/a%20b"), std::string("/tmp/a b"));
    // In order: another scheme, another host, no // part, an escape cut short, one that is not
    // hexadecimal, an encoded NUL, a query, a fragment and no text. Each must give no value rather
    // than a shortened or altered path.
    for (const char* bad : {"http://example.com/a.png", "file://otherhost/tmp/a", "file:/tmp/a", "file:///tmp/a%2",
                            "file:///tmp/a%zz", "file:///tmp/a%00b", "file:///tmp/a?x=1", "file:///tmp/a#frag", ""})
        EXPECT_FALSE(FileUriPath(bad).has_value()) << bad;
    EXPECT_EQ(FolderUri("file:///tmp/My%20Data/new_item.png"), std::string("file:///tmp/My%20Data"));
    // For a file directly under the root the slash stays, because the root is itself the folder.
    EXPECT_EQ(FolderUri("file:///new_item.png"), std::string("file:///"));
    // A trailing slash leaves no file name to take off, so there is no answer.
    EXPECT_FALSE(FolderUri("file:///tmp/folder/").has_value());
    EXPECT_FALSE(FolderUri("mailto:ann@example.com").has_value());
}

// Keeps text fields only, but unlike ReportLines also the empty ones, which would show as "name=".
class Reports final : public platform::ServiceObserver {
public:
    void OnService(const platform::ServiceReport& r) override {
        std::string line = std::string(r.service) + " " + std::string(r.op);
        // Without ok the report is a call, not an answer, and its line gets neither word.
        if (r.ok) line += *r.ok ? " ok" : " failed";
        for (const auto& f : r.fields)
            if (const auto* s = std::get_if<std::string_view>(&f.value)) line += " " + std::string(f.name) + "=" + std::string(*s);
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

class Screen final : public platform::ShareScreens {
public:
    void ShowShareSheet(const platform::ShareSheetView& view) override { shown.push_back(view); }
    void HideShareSheet() override { ++hidden; }
    std::vector<platform::ShareSheetView> shown;
    int hidden = 0;
};

// Only the stream varies between tests. The values are positional, so they must follow the field
// order of ShareIntent.
platform::ShareIntent Intent(std::string stream) {
    return {std::string(platform::ShareIntent::ACTION_SEND), "image/png", "Subject", "Text", std::move(stream), "Share Via"};
}

TEST(ShareSheet, KeepsEachIntentShowsItAndReportsEveryCallAndAnswer) {
    platform::ShareSheet sheet;
    Reports reports;
    Screen screen;
    platform::RecordingShareDesktop desktop;
    sheet.SetObserver(&reports);
    sheet.SetScreens(&screen);
    sheet.SetDesktop(&desktop);

    ASSERT_TRUE(sheet.StartChooser(Intent("file:///tmp/My%20Data/new_item.png")));
    EXPECT_TRUE(sheet.isOpen());
    ASSERT_EQ(screen.shown.size(), 1u);
    // The view carries the decoded path, while the kept intent and the folder URI below stay
    // percent-encoded.
    EXPECT_EQ(screen.shown[0].picturePath, "/tmp/My Data/new_item.png");
    EXPECT_EQ(screen.shown[0].subject, "Subject");
    EXPECT_EQ(screen.shown[0].chooserTitle, "Share Via");
    EXPECT_TRUE(sheet.CopyText());
    EXPECT_TRUE(sheet.OpenFolder());
    EXPECT_EQ(desktop.clipboard, std::vector<std::string>{"Text"});
    EXPECT_EQ(desktop.folders, std::vector<std::string>{"file:///tmp/My%20Data"});
    sheet.Close();
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(screen.hidden, 1);
    // This refused call adds no line either: the expected reports hold a single CopyText.
    EXPECT_FALSE(sheet.CopyText()) << "closed: its buttons are gone";
    ASSERT_EQ(sheet.intents().size(), 1u);
    EXPECT_EQ(sheet.intents()[0].stream, "file:///tmp/My%20Data/new_item.png");

    // StartChooser gives two lines, the call with its fields and then the answer; the buttons and
    // Close give one each. The whole list is compared, so an extra or reordered report fails too.
    const std::vector<std::string> expected = {
        "share StartChooser action=android.intent.action.SEND type=image/png subject=Subject text=Text "
        "stream=file:///tmp/My%20Data/new_item.png chooser=Share Via",
        "share StartChooser ok",
        "share CopyText ok text=Text",
        "share OpenFolder ok url=file:///tmp/My%20Data",
        "share Close ok"};
    EXPECT_EQ(reports.lines, expected);
}

// No observer and no screens are set here, so the sheet has to work without them.
TEST(ShareSheet, RefusesWhatIsNotASendIntentAndSaysWhenTheDesktopRefuses) {
    platform::ShareSheet sheet;
    platform::RecordingShareDesktop desktop;
    desktop.succeed = false;
    sheet.SetDesktop(&desktop);
    platform::ScopedLogCapture log;
    platform::ShareIntent view = Intent("file:///tmp/a.png");
    view.action = "android.intent.action.VIEW";
    EXPECT_FALSE(sheet.StartChooser(view));
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_TRUE(sheet.intents().empty());

    // The stream is not checked on opening: the sheet opens, and only the folder button finds
    // nothing to use.
    ASSERT_TRUE(sheet.StartChooser(Intent("not a uri")));
    EXPECT_FALSE(sheet.CopyText());
    EXPECT_FALSE(sheet.OpenFolder()) << "no folder to open";
    EXPECT_TRUE(desktop.folders.empty());
    // Three lines for three refusals: the VIEW intent, the copy and the folder.
    EXPECT_EQ(log.lines.size(), 3u);
}

}  // namespace
