/*
 * Gives the services' screens a single place to be shown: each Show or Play call packs its data
 * and its callback into a Request, and Ask either presents it or leaves it in queue_. Present
 * makes it current_, fills the widgets and activates the screen. A button, the back key or the
 * clip's running time ends it through Answer, which clears the shared state before it runs the
 * callback and then looks at the queue. BuildServiceOverlay reads and builds the layouts and hands
 * their parts to Wire; until that has happened a request finds no screen and ends at once.
 */
#include "game/scene/service_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/input/input_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/text/text_layout.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"

namespace game {

namespace {

constexpr std::string_view OVERLAY_LIST = "ui/overlays.json";
constexpr std::string_view ROW_LAYOUT = "ui/overlay_row.json";
constexpr int OVERLAY_SORTING_ORDER = 100;  // over every canvas of the menus
constexpr float CLIP_FILL_WIDTH = 920.0f;   // the progress track's inside
constexpr float CLIP_TARGET_SWING = 180.0f; // how far the clip's target glides either way
constexpr const char* ELLIPSIS = "\xE2\x80\xA6";

// The player's language, for the game's own words.
std::string GameText(int message, const std::string& fallback) {
    // Message 0 means the game has no words of its own for this, so the service's text is used.
    // The same happens without a game manager or when the translation is empty, so a label is left
    // blank only if the fallback is blank too.
    if (message == 0) return fallback;
    GameManager* gm = GameManager::Instance();
    const std::string& text = gm ? gm->GetI18NString(message) : fallback;
    return text.empty() ? fallback : text;
}

// Hours and two-digit minutes, with the rest of a minute dropped: 5,430,000 ms is 90 whole minutes
// and gives "1:30". A negative time counts as zero, and the hours run on past 24.
std::string PlayTime(std::int64_t ms) {
    const std::int64_t minutes = std::max<std::int64_t>(0, ms) / 60000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
}

// Takes a null object, so callers need not test parts a layout may lack. It calls SetActive only
// on a change, which lets ClipFrame state the wanted value every frame.
void SetActive(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

}  // namespace

std::string ScreenDate(std::int64_t ticks) {
    char text[32];
    const int n = platform::FormatTicks(ticks, text);  // "2026-12-23T02:15:00.000"
    // Fewer than 16 characters cannot hold a date with hours and minutes, so whatever was written
    // is returned as it is, and a negative length becomes an empty string.
    if (n < 16) return std::string(text, static_cast<std::size_t>(std::max(0, n)));
    // Index 10 is the 'T' between date and time; the cut at 16 then drops seconds and
    // milliseconds, leaving "2026-12-23 02:15".
    text[10] = ' ';
    return std::string(text, 16);
}

std::string FitWithEllipsis(TextLayout& measure, std::string_view text, Font* font, float size, float minSize,
                            glm::vec2 box) {
    if (!font || text.empty()) return std::string(text);
    const TextStyle style{.font = font, .size = size, .minSize = minSize, .wrap = true};
    const TextRect rect{{0.0f, 0.0f}, box};
    // The whole text is tried first, so one that fits keeps all its characters and the search
    // below may assume that the full length fails.
    if (measure.Measure(text, style, rect).fits) return std::string(text);
    // The longest start that fits with the ellipsis after it: the fit only worsens as the start
    // grows, so halving finds it.
    std::vector<std::size_t> cuts;  // character boundaries
    // In UTF-8 a byte of the form 10xxxxxx continues a character, so a cut is noted only before a
    // byte that starts one. For the bytes 61 C3 A9 ("aé") the single cut is 1; a cut at 2 would
    // split the é.
    for (std::size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    std::size_t lo = 0, hi = cuts.size();  // cuts[0, lo) fit; cuts[hi, …) do not
    // Spaces at the end are dropped before the ellipsis is added. The result below is trimmed the
    // same way and must stay so, or the text returned would not be the one measured.
    auto fits = [&](std::size_t k) {
        std::string candidate(text.substr(0, cuts[k]));
        while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
        return measure.Measure(candidate + ELLIPSIS, style, rect).fits;
    };
    // Ends with lo == hi, the number of cuts that fit, so cuts[lo - 1] is the longest. With 5 cuts
    // of which 3 fit: mid 2 fits and lo becomes 3, mid 4 fails and hi becomes 4, mid 3 fails and
    // hi becomes 3, so cuts[2] is taken.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(mid)) lo = mid + 1;
        else hi = mid;
    }
    // Not even the first character fits beside the ellipsis, or the text is a single character and
    // has no cuts. The ellipsis is then returned without being measured.
    if (lo == 0) return ELLIPSIS;
    std::string out(text.substr(0, cuts[lo - 1]));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + ELLIPSIS;
}

// The constructor and destructor are defined here because the header only declares TextLayout, and
// the unique_ptr needs the complete type to delete it.
ServiceOverlay::ServiceOverlay() : measure_(std::make_unique<TextLayout>()) {}

ServiceOverlay::~ServiceOverlay() {
    // A clip or an ad that cannot end on screen still ends for its service; the games service's
    // screens and the chooser ask again when they need to.
    auto end = [](Request& r) {
        // The exchange empties the member before the call, so the same request cannot answer a
        // second time.
        if (r.clipEnded) std::exchange(r.clipEnded, nullptr)(platform::ClipEnd::Interrupted);
        if (r.adEnded) std::exchange(r.adEnded, nullptr)(platform::HouseAdEnd::Closed);
    };
    // The screen that is up ends first, then the waiting ones in the order they were asked for. A
    // clip still in the queue is interrupted too, though it never began. With nothing up, current_
    // is an empty Request and both tests fail.
    end(current_);
    for (Request& r : queue_) end(r);
}

void ServiceOverlay::Wire(const Parts& parts, UiBuildContext context) {
    parts_ = parts;
    context_ = std::move(context);
    // Hides the screens whatever state their layouts gave them. Leaderboards is left out because
    // it shares listScreen with Achievements.
    for (Screen s : {Screen::Achievements, Screen::SavedGames, Screen::RewardClip, Screen::HouseAd})
        SetActive(ScreenOf(s), false);
}

// Null both for None and for a screen whose layout gave no object; Present takes that null as the
// sign that the request cannot be drawn.
GameObject* ServiceOverlay::ScreenOf(Screen screen) const {
    switch (screen) {
        case Screen::Achievements:
        case Screen::Leaderboards: return parts_.listScreen;
        case Screen::SavedGames: return parts_.savedGamesScreen;
        case Screen::RewardClip: return parts_.clipScreen;
        case Screen::HouseAd: return parts_.adScreen;
        case Screen::None: break;
    }
    return nullptr;
}

void ServiceOverlay::ShowAchievements(const platform::AchievementsScreen& screen, std::function<void()> closed) {
    Request r;
    r.screen = Screen::Achievements;
    // The screen's data is copied into the request, since the request may wait in the queue long
    // after this call has returned.
    r.achievements = screen;
    r.closed = std::move(closed);
    Ask(std::move(r));
}

void ServiceOverlay::ShowLeaderboards(const platform::LeaderboardsScreen& screen, std::function<void()> closed) {
    Request r;
    r.screen = Screen::Leaderboards;
    r.leaderboards = screen;
    r.closed = std::move(closed);
    Ask(std::move(r));
}

void ServiceOverlay::ShowSavedGames(const platform::SavedGamesScreen& screen,
                                    std::function<void(platform::SavedGamesChoice)> chosen) {
    Request r;
    r.screen = Screen::SavedGames;
    r.savedGames = screen;
    r.chosen = std::move(chosen);
    Ask(std::move(r));
}

// Only stores the clip: its clock is set to zero in ShowClip, when its turn comes, so time spent
// in the queue does not count as watched.
void ServiceOverlay::PlayRewardClip(const platform::RewardClip& clip, std::function<void(platform::ClipEnd)> ended) {
    Request r;
    r.screen = Screen::RewardClip;
    r.clip = clip;
    r.clipEnded = std::move(ended);
    Ask(std::move(r));
}

void ServiceOverlay::ShowHouseAd(const platform::HouseAd& ad, std::function<void(platform::HouseAdEnd)> closed) {
    Request r;
    r.screen = Screen::HouseAd;
    r.ad = ad;
    r.adEnded = std::move(closed);
    Ask(std::move(r));
}

// While Answer runs a callback showing_ is already None, so a request made from inside that
// callback is presented at once, ahead of those already in the queue.
void ServiceOverlay::Ask(Request request) {
    if (showing_ == Screen::None) Present(std::move(request));
    else queue_.push_back(std::move(request));
}

void ServiceOverlay::Present(Request request) {
    // Overwrites current_, so this may be called only with nothing up; Ask and Answer both test
    // showing_ for None first. A call at another time would lose the earlier request's callback.
    current_ = std::move(request);
    // Must be set before the screen is filled: ShowClip reaches skipOffered, which tests showing_.
    showing_ = current_.screen;
    if (!ScreenOf(showing_)) {
        // Nothing to draw it on (the scene says which layout failed): it ends at once, as unseen.
        // The chooser's answer is a pick of no entry, which the service refuses as bad input: a
        // close would only bring it back, frame after frame.
        platform::Log::Warning("The service's screen cannot be shown: its layout is missing");
        // Each request carries the callback of its own kind alone, so testing all four runs at
        // most one. Going through Answer also moves the queue on: if the next request has no
        // screen either, it ends the same way, until one can be shown or the queue is empty.
        Answer([](Request& r) {
            if (r.closed) r.closed();
            if (r.chosen) r.chosen({platform::SavedGamesChoice::Kind::Picked, -1});
            if (r.clipEnded) r.clipEnded(platform::ClipEnd::Interrupted);
            if (r.adEnded) r.adEnded(platform::HouseAdEnd::Closed);
        });
        return;
    }
    switch (showing_) {
        case Screen::Achievements: ShowList(false); break;
        case Screen::Leaderboards: ShowList(true); break;
        case Screen::SavedGames: ShowChooser(); break;
        case Screen::RewardClip: ShowClip(); break;
        case Screen::HouseAd: ShowAd(); break;
        case Screen::None: break;
    }
    // Activated last, so the screen comes up with this request's content already in its widgets.
    SetActive(ScreenOf(showing_), true);
}

void ServiceOverlay::Answer(const std::function<void(Request&)>& give) {
    SetActive(ScreenOf(showing_), false);
    // The request moves to a local and the state is reset before the callback runs. A callback
    // that asks for another screen makes Present write to current_, which would otherwise replace
    // the very function being run.
    Request done = std::move(current_);
    // A moved-from Request is not guaranteed to be empty, so a fresh one is assigned; the
    // destructor relies on finding no stale callbacks here.
    current_ = Request{};
    showing_ = Screen::None;
    give(done);
    // The callback may have put up a screen itself. The queue then waits for that screen's own
    // Answer, and one request is taken each time.
    if (showing_ == Screen::None && !queue_.empty()) {
        Request next = std::move(queue_.front());
        queue_.pop_front();
        Present(std::move(next));
    }
}

void ServiceOverlay::Fill(Text* label, std::string_view text) {
    if (!label) return;
    const RectTransform* rect = label->rectTransform();
    // A label without a rect gets a zero box. A least size of zero means the label does not
    // shrink, so it is measured at its own size only: size 40 with least 0 is tried at 40, with
    // least 24 from 40 down to 24.
    const glm::vec2 box = rect ? rect->size() : glm::vec2(0.0f);
    label->SetText(FitWithEllipsis(*measure_, text, label->font, static_cast<float>(label->fontSize),
                                   label->minFontSize > 0.0f ? label->minFontSize : static_cast<float>(label->fontSize),
                                   box));
}

// Builds rows until the index exists, or returns null without a row layout or a content rect to
// build under. The pointer refers into rows_, so it holds only until a later call adds a row.
ServiceOverlay::Row* ServiceOverlay::RowAt(int index) {
    while (static_cast<int>(rows_.size()) <= index && parts_.rowLayout && parts_.listContent) {
        // Built when first needed and kept: a longer list than any before grows the pool.
        Scene::Construction block(scene());
        const UiBuiltScreen built = BuildUiLayout(scene(), &parts_.listContent->transform(), *parts_.rowLayout, context_);
        Row row;
        auto text = [&](std::string_view name) {
            GameObject* o = built.Find(name);
            return o ? o->GetComponent<Text>() : nullptr;
        };
        row.root = built.Find("ServiceRow");
        if (GameObject* icon = built.Find("ServiceRowIcon")) row.icon = icon->GetComponent<Image>();
        row.title = text("ServiceRowTitle");
        row.detail = text("ServiceRowDetail");
        row.value = text("ServiceRowValue");
        row.mark = built.Find("ServiceRowMark");
        // All rows come from one layout and would share the name "ServiceRow". Numbering from 1 by
        // the pool's size tells them apart: the first built is "ServiceRow1".
        if (row.root) row.root->SetName("ServiceRow" + std::to_string(rows_.size() + 1));
        // Added even when the layout has no root element, because the loop ends only when the pool
        // has grown past the index. ShowList stops at a row without a root.
        rows_.push_back(row);
    }
    return index < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(index)] : nullptr;
}

// Both lists draw on the same screen and the same pooled rows, so texts, colours, mark and
// position are set anew on each showing, including the values for an absent date or score.
void ServiceOverlay::ShowList(bool leaderboards) {
    if (parts_.listIcon) {
        const Sprite* icon = leaderboards ? parts_.leaderboardsIcon : parts_.achievementsIcon;
        if (icon) parts_.listIcon->sprite = icon;
    }
    // The service's own title words: it draws them in its own language.
    Fill(parts_.listTitle, leaderboards ? "Leaderboards" : "Achievements");
    const int count = leaderboards ? static_cast<int>(current_.leaderboards.rows.size())
                                   : static_cast<int>(current_.achievements.rows.size());
    for (int i = 0; i < count; ++i) {
        Row* at = RowAt(i);
        if (!at || !at->root) break;
        Row& row = *at;
        std::string title, detail, value;
        bool lit = true;
        if (leaderboards) {
            const platform::LeaderboardRow& r = current_.leaderboards.rows[static_cast<std::size_t>(i)];
            title = GameText(r.message, r.title);
            // A board without a score of the player's shows "-" with no date and is faded like a
            // locked achievement.
            if (r.bestScore) {
                value = std::to_string(*r.bestScore);
                detail = ScreenDate(r.bestScoreTicks);
            } else {
                value = "-";
                lit = false;
            }
        } else {
            const platform::AchievementRow& r = current_.achievements.rows[static_cast<std::size_t>(i)];
            title = GameText(r.message, r.title);
            lit = r.unlocked;
            // A locked achievement leaves the detail empty, and the empty text is still written
            // below, which clears a date left from the row's last use.
            if (r.unlocked) detail = ScreenDate(r.unlockedTicks);
        }
        Fill(row.title, title);
        Fill(row.detail, detail);
        Fill(row.value, value);
        // Locked entries are faded, with a pale star for the medal; unlocked ones are ticked.
        const glm::vec4 ink = lit ? glm::vec4(0.231f, 0.165f, 0.247f, 1.0f) : glm::vec4(0.231f, 0.165f, 0.247f, 0.6f);
        if (row.title) row.title->color = ink;
        if (row.value) row.value->color = ink;
        if (row.icon) {
            const Sprite* icon = leaderboards ? parts_.leaderboardsIcon : lit ? parts_.achievementsIcon : parts_.lockedIcon;
            if (icon) row.icon->sprite = icon;
            row.icon->color = glm::vec4(1.0f, 1.0f, 1.0f, lit ? 1.0f : 0.35f);
        }
        SetActive(row.mark, !leaderboards && lit);
        // With a date below it the title sits 20 units up; alone it goes back to 0. Both cases are
        // written because the row may have held the other kind before.
        if (row.title)
            if (RectTransform* rt = row.title->rectTransform())
                rt->anchoredPosition.y = detail.empty() ? 0.0f : 20.0f;
        // Rows hang downwards from the top at a fixed pitch: with 180 units the third row, i = 2,
        // sits at -360.
        if (RectTransform* rt = row.root->GetComponent<RectTransform>())
            rt->anchoredPosition = {0.0f, -ROW_PITCH * static_cast<float>(i)};
        SetActive(row.root, true);
    }
    // The pool can be smaller than the list when rows could not be built, hence the smaller of the
    // two. Rows left over from a longer list are hidden: 3 entries with 8 rows built hide the last
    // 5.
    rowsShown_ = std::min(count, static_cast<int>(rows_.size()));
    for (std::size_t i = static_cast<std::size_t>(rowsShown_); i < rows_.size(); ++i) SetActive(rows_[i].root, false);
    if (parts_.listContent) {
        // The content is as tall as the rows shown, 540 units for 3 of them.
        parts_.listContent->sizeDelta.y = ROW_PITCH * static_cast<float>(rowsShown_);
        parts_.listContent->anchoredPosition = {0.0f, 0.0f};  // from the top again
    }
}

void ServiceOverlay::ShowChooser() {
    const platform::SavedGamesScreen& s = current_.savedGames;
    Fill(parts_.savedGamesTitle, s.title);
    for (int i = 0; i < MAX_SAVED_GAMES; ++i) {
        const SavedGameEntry& entry = parts_.savedGames[i];
        // The entries are fixed objects of the layout, so those without a saved game are hidden:
        // with one row, the second and third go.
        const bool shown = i < static_cast<int>(s.rows.size());
        SetActive(entry.root, shown);
        if (!shown) continue;
        const platform::SavedGameRow& row = s.rows[static_cast<std::size_t>(i)];
        // A saved game without a description is shown by its file name, so the entry still has
        // something to tell it by.
        Fill(entry.name, row.description.empty() ? row.filename : row.description);
        std::string detail = ScreenDate(row.lastModifiedTicks);
        // A play time of zero or less is left out instead of being shown as "0:00". Otherwise the
        // line reads like "2026-12-23 02:15  ·  1:30".
        if (row.totalTimePlayedMs > 0) detail += "  \xC2\xB7  " + PlayTime(row.totalTimePlayedMs);
        Fill(entry.detail, detail);
        SetActive(entry.deleteButton, s.showDelete);
    }
    SetActive(parts_.createButton, s.showCreate);
}

void ServiceOverlay::ShowClip() {
    clipTime_ = 0.0;
    // The seconds left are never negative, so -1 matches none of them and the first ClipFrame
    // writes the time even if the previous clip ended on the same number.
    clipSecondsShown_ = -1;
    SetActive(parts_.skipButton, false);
    SetActive(parts_.clipHit, false);
    ClipFrame();
}

void ServiceOverlay::ShowAd() {
    const platform::HouseAd& ad = current_.ad;
    Fill(parts_.adTitle, GameText(ad.titleMessage, ad.title));
    Fill(parts_.adText, GameText(ad.textMessage, ad.text));
    if (parts_.adImage) {
        // Null when the ad names no picture, when there is no loader or when the loader finds
        // nothing. Only an ad that names one is worth the warning below.
        const Sprite* picture = ad.image.empty() || !context_.sprite ? nullptr : context_.sprite(ad.image);
        if (!picture && !ad.image.empty()) platform::Log::Warning("The house ad's picture " + ad.image + " cannot be shown");
        if (picture) {
            parts_.adImage->sprite = picture;
            // The picture keeps its shape inside the card's square.
            if (RectTransform* rt = parts_.adImage->rectTransform()) {
                const glm::vec2 nominal = picture->texture ? picture->texture->nominalSize() : glm::vec2(1.0f);
                const float room = 560.0f;
                // The longer side becomes 560 and the other follows: 1120 by 560 is drawn as 560
                // by 280. The 1.0 in the maximum keeps an empty size from dividing by zero, and a
                // sprite without a texture counts as a 1 by 1 square.
                const float scale = room / std::max({nominal.x, nominal.y, 1.0f});
                rt->sizeDelta = nominal * scale;
            }
        }
        // Without a picture the image is hidden, so the one of an earlier ad does not show beside
        // this ad's text.
        SetActive(&parts_.adImage->gameObject(), picture != nullptr);
    }
}

bool ServiceOverlay::skipOffered() const {
    // clipTime_ keeps its last value after a clip has ended, so the time alone would not do; the
    // screen must be the clip's as well.
    return showing_ == Screen::RewardClip && clipTime_ >= current_.clip.skipAfterSeconds;
}

// Draws the clip from clipTime_ alone and does not advance it: ShowClip calls it at time zero,
// Update after adding the frame's time.
void ServiceOverlay::ClipFrame() {
    const platform::RewardClip& clip = current_.clip;
    const double length = std::max(clip.lengthSeconds, 0.0);
    // A negative length counts as zero and the time is held to the length, so the bar stays within
    // its track. A length of zero shows it full and avoids the division.
    const double t = std::min(clipTime_, length);
    if (parts_.clipFill)
        parts_.clipFill->sizeDelta.x = length > 0.0 ? CLIP_FILL_WIDTH * static_cast<float>(t / length) : CLIP_FILL_WIDTH;
    // Rounded up, so a 15 second clip at 0.2 s still reads "0:15" and "0:01" stays until the end.
    // The label is rewritten only when the whole second changes, not every frame.
    const int secondsLeft = static_cast<int>(std::ceil(length - t));
    if (parts_.clipTimeText && secondsLeft != clipSecondsShown_) {
        char text[16];
        std::snprintf(text, sizeof text, "%d:%02d", secondsLeft / 60, secondsLeft % 60);
        parts_.clipTimeText->SetText(text);
        clipSecondsShown_ = secondsLeft;
    }
    // The little film: a target glides to and fro and is hit once a second.
    if (parts_.clipTarget)
        parts_.clipTarget->anchoredPosition.x = CLIP_TARGET_SWING * static_cast<float>(std::sin(t * 1.7));
    // The hit shows in the last 0.3 of each second: at 2.8 s the remainder 0.8 is over 0.7 and it
    // is on, at 2.5 s it is off.
    SetActive(parts_.clipHit, std::fmod(t, 1.0) > 0.7);
    SetActive(parts_.skipButton, skipOffered());
}

void ServiceOverlay::Update() {
    if (showing_ == Screen::None) return;
    // The back key is the screen's, never the menus' below it.
    if (InputSystem* input = InputSystem::Of(scene()); input && input->UseKeyDown(Key::Back)) {
        Close();
        // Close may leave a screen up: a clip that cannot be skipped yet stays and must go on
        // counting, and an answer may have brought the next screen, which then takes part in this
        // frame.
        if (showing_ == Screen::None) return;
    }
    if (showing_ != Screen::RewardClip) return;
    clipTime_ += static_cast<double>(scene().time().unscaledDeltaTime);
    // Tested before drawing, so a clip of zero length or less ends as Watched on its first update.
    // The return after the answer matters, because current_ is by then another request or an empty
    // one.
    if (clipTime_ >= current_.clip.lengthSeconds) {
        Answer([](Request& r) {
            if (r.clipEnded) r.clipEnded(platform::ClipEnd::Watched);
        });
        return;
    }
    ClipFrame();
}

void ServiceOverlay::Close() {
    switch (showing_) {
        case Screen::Achievements:
        case Screen::Leaderboards:
            Answer([](Request& r) {
                if (r.closed) r.closed();
            });
            break;
        case Screen::SavedGames:
            Answer([](Request& r) {
                if (r.chosen) r.chosen({platform::SavedGamesChoice::Kind::Closed, -1});
            });
            break;
        // The clip alone can refuse: before skipping is offered, Skip returns and the clip stays
        // up.
        case Screen::RewardClip: Skip(); break;
        case Screen::HouseAd:
            Answer([](Request& r) {
                if (r.adEnded) r.adEnded(platform::HouseAdEnd::Closed);
            });
            break;
        case Screen::None: break;
    }
}

void ServiceOverlay::Skip() {
    // Tested here as well as by hiding the button, because Close comes this way at any moment of
    // the clip.
    if (!skipOffered()) return;
    Answer([](Request& r) {
        if (r.clipEnded) r.clipEnded(platform::ClipEnd::Skipped);
    });
}

void ServiceOverlay::Pick(int entry) {
    // The buttons count from 1 and the service's rows from 0, so Pick(2) answers with index 1. An
    // entry beyond the rows given, or a call while another screen is up, is ignored.
    if (showing_ != Screen::SavedGames || entry < 1 || entry > static_cast<int>(current_.savedGames.rows.size())) return;
    Answer([entry](Request& r) {
        if (r.chosen) r.chosen({platform::SavedGamesChoice::Kind::Picked, entry - 1});
    });
}

void ServiceOverlay::Delete(int entry) {
    // Besides the entry's range, the service must have allowed deleting for this chooser; the
    // hidden button is not the only guard.
    if (showing_ != Screen::SavedGames || !current_.savedGames.showDelete || entry < 1 ||
        entry > static_cast<int>(current_.savedGames.rows.size()))
        return;
    Answer([entry](Request& r) {
        if (r.chosen) r.chosen({platform::SavedGamesChoice::Kind::Delete, entry - 1});
    });
}

void ServiceOverlay::Create() {
    // Making a new saved game has no row to point at, so the answer carries -1 as its index.
    if (showing_ != Screen::SavedGames || !current_.savedGames.showCreate) return;
    Answer([](Request& r) {
        if (r.chosen) r.chosen({platform::SavedGamesChoice::Kind::Create, -1});
    });
}

UiOperations ServiceOverlayOperations(ServiceOverlay& overlay) {
    // The operations keep this plain pointer, so the overlay must outlive every button bound to
    // them. The GameObject passed in is not used, as each operation concerns the overlay as a
    // whole.
    ServiceOverlay* o = &overlay;
    UiOperations ops;
    ops["ServiceOverlay.Close"] = [o](GameObject&) -> UiOperation { return [o] { o->Close(); }; };
    ops["ServiceOverlay.Skip"] = [o](GameObject&) -> UiOperation { return [o] { o->Skip(); }; };
    ops["ServiceOverlay.Create"] = [o](GameObject&) -> UiOperation { return [o] { o->Create(); }; };
    for (int n = 1; n <= ServiceOverlay::MAX_SAVED_GAMES; ++n) {
        // The number is captured by value, so each operation keeps its own entry after the loop
        // has moved on.
        ops["ServiceOverlay.Pick(" + std::to_string(n) + ")"] = [o, n](GameObject&) -> UiOperation {
            return [o, n] { o->Pick(n); };
        };
        ops["ServiceOverlay.Delete(" + std::to_string(n) + ")"] = [o, n](GameObject&) -> UiOperation {
            return [o, n] { o->Delete(n); };
        };
    }
    return ops;
}

void BuildServiceOverlay(Scene& scene, const UiScreenSources& given, glm::vec2 referenceSize, const UiScreens& menus,
                         ServiceOverlay& overlay, UiScreens& out, std::vector<std::string>& failures) {
    // Made before any layout is read, because the rules use the table to tell which operation
    // names a layout may give. The rule refers to this local table, so it goes into a copy of the
    // sources that ends with this function.
    const UiOperations operations = ServiceOverlayOperations(overlay);
    UiScreenSources sources = given;
    sources.rules.knownOperation = [&operations](std::string_view op) { return operations.find(op) != operations.end(); };

    GameObject& canvasObject = scene.CreateObject("ServiceOverlayCanvas");
    canvasObject.AddComponent<RectTransform>();
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.referenceResolution = referenceSize;
    canvas.sortingOrder = OVERLAY_SORTING_ORDER;
    out.canvas = &canvasObject;

    // Returns a pointer into out.docs. The row layout's pointer is kept in the parts and used by
    // RowAt long after this call, so out.docs must live, and keep its elements in place, as long
    // as the overlay may build rows.
    auto read = [&](std::string_view file) -> const UiLayoutDoc* {
        const std::optional<std::string> text = sources.resources ? sources.resources->LoadText(file) : std::nullopt;
        if (!text) {
            failures.push_back(std::string(file) + ": the layout cannot be read");
            return nullptr;
        }
        UiLayoutDoc& doc = out.docs.emplace_back();
        std::string error;
        if (!ReadUiLayout(file, *text, sources.rules, doc, &error)) {
            failures.push_back(error);
            return nullptr;
        }
        return &doc;
    };

    std::vector<std::string> files;
    std::string error;
    const std::optional<std::string> list = sources.resources ? sources.resources->LoadText(OVERLAY_LIST) : std::nullopt;
    // A failure here leaves files empty. The function carries on, so one call gathers as many
    // failure lines as it can.
    if (!list) failures.push_back(std::string(OVERLAY_LIST) + ": the list of the services' screens cannot be read");
    else if (!ReadUiScreenList(OVERLAY_LIST, *list, files, &error)) failures.push_back(error);

    for (const std::string& file : files) {
        const UiLayoutDoc* doc = read(file);
        if (!doc) continue;
        // Names are checked against the menus and the overlay layouts read so far, so of two
        // overlay files that share a name the later is left out. The loop does not stop at the
        // first clash: each one gets its line before the file is skipped.
        bool clash = false;
        auto check = [&](const UiLayoutDoc& other) {
            for (const UiElementSpec& e : doc->elements)
                if (other.Find(e.name)) {
                    failures.push_back(file + ": element " + std::to_string(e.index) + " ('" + e.name +
                                       "') has the name of an element of " + other.path);
                    clash = true;
                }
        };
        for (const UiLayoutDoc& other : menus.docs) check(other);
        for (const UiLayoutDoc& other : out.docs)
            if (&other != doc) check(other);
        if (clash) continue;
        out.screens.push_back(BuildUiLayout(scene, &canvasObject.transform(), *doc, sources.context));
    }
    BindUiOperations(out, operations, failures);
    // Read but not built: it is the pattern from which RowAt makes rows when a list first needs
    // them.
    const UiLayoutDoc* rowLayout = read(ROW_LAYOUT);

    // The parts by their elements' names; a missing one is a failure line naming it.
    auto object = [&](std::string_view name) -> GameObject* {
        for (const UiBuiltScreen& s : out.screens)
            if (GameObject* o = s.Find(name)) return o;
        failures.push_back(std::string(OVERLAY_LIST) + ": no layout of the services' screens has an element '" +
                           std::string(name) + "'");
        return nullptr;
    };
    // The pointer argument is there only to give T its type; callers pass a typed null and its
    // value is not read.
    auto component = [&]<class T>(std::string_view name, T*) -> T* {
        GameObject* o = object(name);
        if (!o) return nullptr;
        if (T* c = o->GetComponent<T>()) return c;
        failures.push_back(std::string(OVERLAY_LIST) + ": the element '" + std::string(name) + "' lacks what it is used for");
        return nullptr;
    };
    auto text = [&](std::string_view name) { return component(name, static_cast<Text*>(nullptr)); };
    auto image = [&](std::string_view name) { return component(name, static_cast<Image*>(nullptr)); };
    auto rect = [&](std::string_view name) { return component(name, static_cast<RectTransform*>(nullptr)); };
    // Finds the picture's name in the element's own 'sprites' entries and loads it through the
    // context. A missing element, a missing key or a context without a loader ends in the failure
    // line.
    auto sprite = [&](std::string_view element, const char* key) -> const Sprite* {
        for (const UiBuiltScreen& s : out.screens)
            for (const UiBuiltElement& e : s.elements)
                if (e.spec->name == element) {
                    const auto it = e.spec->sprites.find(key);
                    if (it != e.spec->sprites.end() && sources.context.sprite) return sources.context.sprite(it->second);
                }
        failures.push_back(std::string(OVERLAY_LIST) + ": the element '" + std::string(element) +
                           "' names no picture '" + key + "' under 'sprites'");
        return nullptr;
    };

    ServiceOverlay::Parts parts;
    // With no screen built, looking up the parts would add a failure line for each name. They stay
    // null instead, and every request then ends at once in Present.
    if (!out.screens.empty()) {
        parts.listScreen = object("ServiceScreen");
        parts.listIcon = image("ServiceIcon");
        parts.achievementsIcon = sprite("ServiceIcon", "achievements");
        parts.leaderboardsIcon = sprite("ServiceIcon", "leaderboards");
        parts.lockedIcon = sprite("ServiceIcon", "locked");
        parts.listTitle = text("ServiceTitle");
        parts.listContent = rect("ServiceRowsContent");
        parts.rowLayout = rowLayout;
        // The result is dropped: the lookup is made only so that a missing close button gets its
        // failure line. The two other close buttons below are treated alike.
        object("ServiceScreenCloseButton");
        parts.savedGamesScreen = object("SavedGamesScreen");
        parts.savedGamesTitle = text("SavedGamesTitle");
        for (int n = 1; n <= ServiceOverlay::MAX_SAVED_GAMES; ++n) {
            const std::string k = std::to_string(n);
            parts.savedGames[n - 1] = {object("SavedGame" + k), text("SavedGameName" + k), text("SavedGameDetail" + k),
                                       object("SavedGameDelete" + k)};
        }
        parts.createButton = object("SavedGamesCreateButton");
        object("SavedGamesCloseButton");
        parts.clipScreen = object("RewardClipScreen");
        parts.clipFill = rect("RewardClipFill");
        parts.clipTimeText = text("RewardClipTimeText");
        parts.skipButton = object("VideoSkipButton");
        parts.clipTarget = rect("RewardClipTarget");
        parts.clipHit = object("RewardClipHit");
        parts.adScreen = object("HouseAdScreen");
        parts.adTitle = text("HouseAdTitle");
        parts.adText = text("HouseAdText");
        parts.adImage = image("HouseAdImage");
        object("AdCloseButton");
    }
    // Called after failures too, since it hides the screens that were built and Present copes with
    // those that were not.
    overlay.Wire(parts, sources.context);
}

}  // namespace game
