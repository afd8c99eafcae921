/*
 * Connects the menu screens built from layouts to the game's menu code, in two halves. One half
 * gives a table from operation names to factories, where a factory takes the button's object and
 * returns what a click runs. The other half looks up objects, texts, images and animators by field
 * name and stores them as plain pointers in the menu controller and in the window, badge and
 * button components it adds. The halves meet at the mode buttons: their click looks for a
 * component on the button that the wiring puts there, so the wiring has to come before that
 * factory is called.
 */
#include "game/scene/menu_screens.h"

#include <array>
#include <string>

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/ui/widgets.h"
#include "game/foundation/hash_ids.h"
#include "game/menus/bonus_button.h"
#include "game/menus/game_mode.h"
#include "game/menus/menu_controller.h"
#include "game/menus/message_window.h"
#include "game/menus/no_more.h"
#include "game/menus/question_icon.h"
#include "game/menus/score_card.h"
#include "game/menus/settings.h"
#include "game/menus/simple_window.h"
#include "game/menus/toggle_button.h"
#include "game/scene/scene_parts.h"

namespace game {

namespace {

// An operation of the menu controller, whichever button calls it.
template <class F>
UiOperationFactory Menu(MenuController& menu, F f) {
    // There are two stages: the outer lambda is called once per button and ignores the object it
    // gets, and the inner one runs at each click. The operation f is copied into both, but the
    // menu is held by reference, so the controller must outlive every operation made here.
    return [&menu, f](GameObject&) -> UiOperation { return [&menu, f] { f(menu); }; };
}

// An operation of a component on the button's own object; nothing to bind without one.
template <class C, void (C::*Op)()>
UiOperationFactory Own() {
    // The component is looked up when the factory is called, not at the click, and its pointer is
    // then kept. The component must therefore already be on the object at that moment, and must
    // live as long as the operation.
    return [](GameObject& self) -> UiOperation {
        C* c = self.GetComponent<C>();
        if (!c) return {};
        return [c] { (c->*Op)(); };
    };
}

// TracedPanels hands these out, and WireMenus passes each name on through data(), which carries no
// length. The entries must therefore stay string literals, which end in a null character and live
// for the whole program. The size is written by hand: if a name is removed without lowering 14,
// the last entry becomes an empty view whose data() is null.
constexpr std::array<std::string_view, 14> kTracedPanels = {
    "mainPanel",   "pausedPanel",   "welcomePanel", "starsPanel",      "messageWindow", "warningWindow", "settings",
    "credits",     "consentWindow", "highScores",   "gameModes",       "customizeScreen", "lotteryPanel", "customizePanel"};

}  // namespace

// The span points at a constant with static storage, so callers may keep it.
std::span<const std::string_view> TracedPanels() { return kTracedPanels; }

// Each key is one whole string, argument and spelling included. "PauseGame(true)" and
// "PauseGame(false)" are two separate entries with the argument fixed in the lambda; nothing here
// parses the parentheses. Renaming a controller method leaves its key alone, and changing a key
// means changing whatever text refers to it.
UiOperations MenuOperations(MenuController& menu) {
    using M = MenuController;
    UiOperations ops;
    // Every lambda has its own type, so f is generic; Menu turns each into the same factory type
    // for the table.
    auto add = [&](const char* name, auto f) { ops.emplace(name, Menu(menu, f)); };
    add("PlayButtonCLicked", [](M& m) { m.PlayButtonCLicked(); });
    add("PauseGame(true)", [](M& m) { m.PauseGame(true); });
    add("PauseGame(false)", [](M& m) { m.PauseGame(false); });
    add("ExitButtonClicked", [](M& m) { m.ExitButtonClicked(); });
    add("RateButtonClicked", [](M& m) { m.RateButtonClicked(); });
    add("OkMsgWindow", [](M& m) { m.OkMsgWindow(); });
    add("CloseMessageWindow", [](M& m) { m.CloseMessageWindow(); });
    add("WarningOK", [](M& m) { m.WarningOK(); });
    add("ConfigButtonClick", [](M& m) { m.ConfigButtonClick(); });
    add("CloseSettings", [](M& m) { m.CloseSettings(); });
    add("CreditsButtonClick", [](M& m) { m.CreditsButtonClick(); });
    add("CloseCredits", [](M& m) { m.CloseCredits(); });
    add("HightScoresButtonClick", [](M& m) { m.HightScoresButtonClick(); });
    add("CloseHighScores", [](M& m) { m.CloseHighScores(); });
    add("GameModesButtonClick", [](M& m) { m.GameModesButtonClick(); });
    add("CloseGameModes", [](M& m) { m.CloseGameModes(); });
    add("ShowCustomizeScreen(true)", [](M& m) { m.ShowCustomizeScreen(true); });
    add("ShowCustomizeScreen(false)", [](M& m) { m.ShowCustomizeScreen(false); });
    add("ShowCustomizePanel", [](M& m) { m.ShowCustomizePanel(); });
    add("ShowSavedGames", [](M& m) { m.ShowSavedGames(); });
    add("LoadSavedGame", [](M& m) { m.LoadSavedGame(); });
    add("DeleteSavedGame", [](M& m) { m.DeleteSavedGame(); });
    add("ShowConsentWindow", [](M& m) { m.ShowConsentWindow(); });
    add("ConsentAgreeClicked", [](M& m) { m.ConsentAgreeClicked(); });
    add("ConsentDisAgreeClicked", [](M& m) { m.ConsentDisAgreeClicked(); });
    add("CloseConsentWindow", [](M& m) { m.CloseConsentWindow(); });
    add("PrivacyButtonCLicked", [](M& m) { m.PrivacyButtonCLicked(); });
    // Rewards and the games service.
    add("GiftButtonClicked", [](M& m) { m.GiftButtonClicked(); });
    add("VideoButtonCLicked", [](M& m) { m.VideoButtonCLicked(); });
    add("ShareButtonClicked", [](M& m) { m.ShareButtonClicked(); });
    add("InviteButtonClicked", [](M& m) { m.InviteButtonClicked(); });
    add("ShowAchievements", [](M& m) { m.ShowAchievements(); });
    add("ShowScores", [](M& m) { m.ShowScores(); });
    // settingsScript is read at the click and not at binding, so this entry can be bound before
    // the controller has that pointer. While it is null, a click does nothing.
    ops.emplace("Settings.SetSound", [&menu](GameObject&) -> UiOperation {
        return [&menu] {
            if (menu.settingsScript) menu.settingsScript->SetSound();
        };
    });
    // Several buttons can share this one name, because the factory takes the GameMode from the
    // object it is given. Each mode button therefore selects its own mode.
    ops.emplace("GameMode.OnClick", Own<GameMode, &GameMode::OnClick>());
    // The lottery's handle and its share: PENDING (skins issue), bound here to the lottery's
    // HandleClick and ShareNewItem once it exists; until then a pull does nothing.
    ops.emplace("Customize.HandleClick", [](GameObject&) -> UiOperation { return [] {}; });
    ops.emplace("Customize.ShareNewItem", [](GameObject&) -> UiOperation { return [] {}; });
    return ops;
}

// Fills the controller and its components from the field map. w.menu and w.animation are
// dereferenced without a check, so both must be set. The order inside matters in places: the score
// card copies texts that were stored in the controller earlier. Call it once per set of screens:
// the add helper reuses a component it finds, but the closing loop adds a new TracedPanel on every
// call.
void WireMenus(const UiFieldMap& f, const MenuWiring& w) {
    MenuController& m = *w.menu;
    AnimationLibrary& anim = *w.animation;
    auto object = [&](std::string_view field) { return f.Object(field); };
    auto text = [&](std::string_view field) { return f.Get<Text>(field, "text"); };
    auto button = [&](std::string_view field) { return f.Get<Button>(field, "button"); };
    auto image = [&](std::string_view field) { return f.Get<Image>(field, "image"); };
    auto animator = [&](std::string_view field) { return f.Get<Animator>(field, "animator"); };
    // A field without a picture of that name gives null, and w.sprite is then not asked at all.
    auto picture = [&](std::string_view field, const char* name) -> const Sprite* {
        const std::string_view p = f.Picture(field, name);
        return p.empty() ? nullptr : w.sprite(p);
    };
    // Finds or creates a component on the field's object. The second argument is a typed null
    // pointer that only lets the compiler deduce C; its value is never used. A missing field gives
    // null, which callers test before use. An existing component is returned as it is, so a
    // repeated call does not make a second one.
    auto add = [&]<class C>(std::string_view field, C* /*type*/) -> C* {
        GameObject* o = f.Find(field) ? f.Find(field)->object : nullptr;
        if (!o) return nullptr;
        if (C* existing = o->GetComponent<C>()) return existing;
        return &o->AddComponent<C>();
    };

    // The panels and the in-round labels.
    m.welcomePanel = object("welcomePanel");
    m.mainPanel = object("mainPanel");
    m.pauseButton = button("pauseButton");
    m.configButton = button("configButton");
    m.pausedPanel = object("pausedPanel");
    m.scoreText = text("scoreText");
    m.lastScoreText = text("lastScoreText");
    m.lastScoreCaption = text("lastScoreCaption");
    m.bestScoreCaption = text("bestScoreCaption");
    m.bestScoreText = text("bestScoreText");
    m.giftButtonText = text("giftButtonText");
    m.customizeScreen = object("customizeScreen");
    m.lotteryPanel = object("lotteryPanel");
    m.customizePanel = object("customizePanel");
    m.customizeAnim = animator("customizeAnim");
    struct Label {
        const char* field;
        Text* MenuController::*member;
    };
    // Pairs a layout field with the controller member that receives it, so a new label needs one
    // row here and no further code. The row {"newItemText", &MenuController::newItemText} makes
    // the loop below run m.newItemText = text("newItemText").
    static constexpr Label labels[] = {
        {"settingsCaptionText", &MenuController::settingsCaptionText},
        {"creditsCaptionText", &MenuController::creditsCaptionText},
        {"devCaptionText", &MenuController::devCaptionText},
        {"graphCaptionText", &MenuController::graphCaptionText},
        {"soundCaptionText", &MenuController::soundCaptionText},
        {"soundNameText", &MenuController::soundNameText},
        {"lotteryCaptionText", &MenuController::lotteryCaptionText},
        {"newItemText", &MenuController::newItemText},
        {"customizeCaptionText", &MenuController::customizeCaptionText},
        {"warningWindowText", &MenuController::warningWindowText},
        {"scoresCaptionText", &MenuController::scoresCaptionText},
        {"endlessScoreCaptionText", &MenuController::endlessScoreCaptionText},
        {"timeScoreCaptionText", &MenuController::timeScoreCaptionText},
        {"bunnyScoreCaptionText", &MenuController::bunnyScoreCaptionText},
        {"modesCaptionText", &MenuController::modesCaptionText},
        {"endlessModeCaptionText", &MenuController::endlessModeCaptionText},
        {"timeModeCaptionText", &MenuController::timeModeCaptionText},
        {"bunnyModeCaptionText", &MenuController::bunnyModeCaptionText},
        {"consentCaption", &MenuController::consentCaption},
        {"consent1Caption", &MenuController::consent1Caption},
        {"consent2Caption", &MenuController::consent2Caption},
        {"consent3Caption", &MenuController::consent3Caption},
        {"privacyCaption", &MenuController::privacyCaption},
        {"agreeCaption", &MenuController::agreeCaption},
        {"disagreeCaption", &MenuController::disagreeCaption},
        {"consentButtonCaption", &MenuController::consentButtonCaption},
        {"PrivacyButtonText", &MenuController::PrivacyButtonText},
    };
    for (const Label& l : labels) m.*l.member = text(l.field);
    m.starsPanel = object("starsPanel");
    m.hash = w.hash;
    m.mainPanelAnim = animator("mainPanelAnim");
    // The controller keeps the clip's address, here and in the components below, so the animation
    // library must outlive them.
    m.mainPanelClip = &anim.Clip("main_panel_out");
    m.customizeClip = &anim.Clip("customize_out");
    m.levelController = w.levelController;
    m.scoreManager = w.scoreManager;
    m.starsManager = w.starsManager;
    m.soundFX = w.soundFX;
    m.projectile = w.projectile;
    m.highScoreEndless = text("highScoreEndless");
    m.highScoreTime = text("highScoreTime");
    m.highScoreBunny = text("highScoreBunny");
    m.giftButton = object("giftButton");
    m.videoButton = object("videoButton");

    // The windows, with their components; the menu finds those when it wakes.
    m.messageWindow = object("messageWindow");
    m.warningWindow = object("warningWindow");
    // Both windows get the same component type and the same opening clip; they differ only in the
    // fields their animator and text come from.
    for (auto [field, animField, textField] : {std::tuple{"messageWindow", "messageWindow.anim", "messageWindow.text"},
                                                std::tuple{"warningWindow", "warningWindow.anim", "warningWindow.text"}}) {
        if (MessageWindow* window = add(field, static_cast<MessageWindow*>(nullptr))) {
            window->anim = animator(animField);
            window->text = text(textField);
            window->hash = w.hash;
            window->openClip = &anim.Clip("message_window_in");
        }
    }
    // The icon's component is wired only when the layout has the icon. It gets a pointer back to
    // the controller, which must outlive it.
    if (auto* q = add("messageWindow.icon", static_cast<QuestionIcon*>(nullptr))) {
        q->icon = image("messageWindow.icon");
        q->quitSprite = picture("messageWindow.icon", "quitSprite");
        q->rateSprite = picture("messageWindow.icon", "rateSprite");
        q->menu = &m;
    } else {
        // The result is dropped on purpose. The add helper passes over a missing field quietly,
        // while this lookup reports it.
        object("messageWindow.icon");
    }
    m.settings = object("settings");
    if (Settings* s = add("settings", static_cast<Settings*>(nullptr))) {
        s->hash = w.hash;
        s->anim = animator("settings.anim");
        s->clip = &anim.Clip("settings_out");
        s->soundFX = w.soundFX;
        if (Button* toggle = button("settings.soundButton")) {
            auto* t = add("settings.soundButton", static_cast<ToggleButton*>(nullptr));
            // When add finds no object for the field, the component goes on the object of the
            // button that was just found. Past this line t is never null, and the settings always
            // get a toggle if there is a button.
            if (!t) t = &toggle->gameObject().AddComponent<ToggleButton>();
            t->onSprite = picture("settings.soundButton", "onSprite");
            t->offSprite = picture("settings.soundButton", "offSprite");
            // The flag is stored in the layout as a number: 1 gives true, while 0 or a missing
            // value gives false.
            t->selfHandled = f.Value("settings.soundButton", "selfHandled", 0.0) != 0.0;
            t->button = toggle;
            s->soundButton = t;
        }
    }
    m.credits = object("credits");
    m.consentWindow = object("consentWindow");
    m.highScores = object("highScores");
    m.gameModes = object("gameModes");
    // The animator's field name is built from the window's, so "credits" reads "credits.anim". All
    // four windows share one closing clip.
    for (const char* field : {"credits", "consentWindow", "highScores", "gameModes"}) {
        if (SimpleWindow* window = add(field, static_cast<SimpleWindow*>(nullptr))) {
            window->anim = animator(std::string(field) + ".anim");
            window->clip = &anim.Clip("window_out");
            window->soundFX = w.soundFX;
        }
    }

    // The game mode window: one GameMode a button, the marks refreshed by GameModes.
    GameModes* modes = add("gameModes", static_cast<GameModes*>(nullptr));
    struct ModeButton {
        const char* field;
        GameMode* GameModes::*member;
        const char* caption;
    };
    // The captions name fields that are also in the label table above, so a mode button and the
    // controller point at the same Text object. A text set through one shows through the other.
    static constexpr ModeButton modeButtons[] = {{"modeEndless", &GameModes::modeEndless, "endlessModeCaptionText"},
                                                 {"modeTime", &GameModes::modeTime, "timeModeCaptionText"},
                                                 {"modeBunny", &GameModes::modeBunny, "bunnyModeCaptionText"}};
    for (const ModeButton& b : modeButtons) {
        // A layout may leave out a mode button; it is skipped and its member in GameModes is left
        // untouched.
        if (!button(b.field)) continue;
        GameMode* mode = add(b.field, static_cast<GameMode*>(nullptr));
        if (!mode) continue;
        const std::string base(b.field);
        mode->frameImage = image(b.field);
        mode->selectedSprite = picture(b.field, "selectedSprite");
        mode->unSelectedSprite = picture(b.field, "unSelectedSprite");
        mode->iconSprite = picture(b.field, "iconSprite");
        mode->checkMark = image(base + ".checkMark");
        mode->iconImage = image(base + ".iconImage");
        mode->caption = text(b.caption);
        mode->anim = animator(b.field);
        // A button without a "mode" value falls back to MODE_ENDLESS whichever row it comes from,
        // so the time and bunny buttons need the value in their layout.
        mode->mode = static_cast<int>(f.Value(b.field, "mode", Constants::MODE_ENDLESS));
        mode->soundFX = w.soundFX;
        mode->hash = w.hash;
        if (modes) modes->*b.member = mode;
    }

    // The star badges.
    struct Badge {
        const char* field;
        BonusButton* MenuController::*member;
        bool number;
    };
    // The last column says whether the badge has a number beside its star. The customize badge has
    // none, so its starText is not looked up and no missing field is reported for it.
    static constexpr Badge badges[] = {{"shareButtonBonus", &MenuController::shareButtonBonus, true},
                                       {"giftButtonBonus", &MenuController::giftButtonBonus, true},
                                       {"customizeButtonBonus", &MenuController::customizeButtonBonus, false},
                                       {"videoButtonBonus", &MenuController::videoButtonBonus, true}};
    for (const Badge& b : badges) {
        BonusButton* badge = add(b.field, static_cast<BonusButton*>(nullptr));
        if (!badge) {
            object(b.field);  // says which is missing
            continue;
        }
        // The badge's parts are fields named after it: "giftButtonBonus" leads to
        // "giftButtonBonus.starText", "giftButtonBonus.starImage" and so on.
        const std::string base(b.field);
        if (b.number) badge->starText = text(base + ".starText");
        badge->starImage = image(base + ".starImage");
        badge->rectTransform = f.Get<RectTransform>(base + ".rectTransform", "rectangle");
        badge->starAnim = animator(base + ".starAnim");
        m.*b.member = badge;
    }

    // The main panel's score card and the lottery's notice.
    if (ScoreCard* card = add("scoreCard", static_cast<ScoreCard*>(nullptr))) {
        card->card = image("scoreCard");
        card->normalSprite = picture("scoreCard", "normalSprite");
        card->recordSprite = picture("scoreCard", "recordSprite");
        card->modeIcon = image("scoreCard.modeIcon");
        // The icons go in the order endless, time, bunny, the same as the mode button rows above.
        // An icon the layout does not name stays null in its place and does not shift the others.
        card->modeIcons = {picture("scoreCard", "endlessIcon"), picture("scoreCard", "timeIcon"),
                           picture("scoreCard", "bunnyIcon")};
        card->modeName = text("scoreCard.modeName");
        // These three texts are shared with the controller and were looked up near the top, so
        // this block must stay after those assignments or it would copy pointers that are not yet
        // set.
        card->bestScoreText = m.bestScoreText;
        card->lastScoreCaption = m.lastScoreCaption;
        card->lastScoreText = m.lastScoreText;
        card->divider = object("scoreCard.divider");
        card->recordDecor = object("scoreCard.recordDecor");
    } else {
        object("scoreCard");
    }
    // As with the score card, a missing panel gets a plain lookup, so that its absence is
    // reported.
    if (NoMore* notice = add("noMorePanel", static_cast<NoMore*>(nullptr))) notice->clip = &anim.Clip("no_more");
    else object("noMorePanel");

    // The trace hears each of these come and go, by its field's name.
    for (std::string_view field : TracedPanels())
        if (const UiFieldMap::Entry* e = f.Find(field))
            e->object->AddComponent<TracedPanel>().field = field.data();
}

}  // namespace game
