/*
 * Reads the skin list from a JSON manifest and puts the lottery, the collection, the skinner and
 * the share screen on the scene, joined by plain pointers. WireSkins reads the skins first, then
 * fills the collection's panel and its cell prefab, the lottery that points to that panel, and the
 * skinner. A skin's id is its index in the lists handed out, so the manifest's order must be kept.
 * AddSkinOperations stands apart: it registers factories that look for their component when run. A
 * missing object or missing wiring gives a null pointer or a part left out, not a stop.
 */
#include "game/scene/skin_screens.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/assets/asset_cache.h"
#include "engine/assets/standard_loaders.h"
#include "engine/render/material.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/menus/menu_controller.h"
#include "game/stars_skins/customize.h"
#include "game/stars_skins/customize_panel.h"
#include "game/stars_skins/share_sheet_screen.h"
#include "game/stars_skins/skin_item.h"
#include "game/stars_skins/skinner.h"

namespace game {

namespace {

constexpr const char* kManifest = "art/skins/skins.json";

// The collection's cell, as the lottery's skin id will fill it: built at 1 / 2.5 of its size on
// screen, since the collection gives every new cell a scale of 2.5.
constexpr float kCellScale = 2.5f;
// 220 / 2.5 = 88 units; the panel's itemScale brings that back to 220 on screen. A size changed
// here must stay divided by kCellScale, or it shows 2.5 times too large.
constexpr float kCellSide = 220.0f / kCellScale;   // cell_skin, 220 on screen
constexpr float kIconSide = 168.0f / kCellScale;   // the icon, centred 6 px above the middle
constexpr float kIconLift = 6.0f / kCellScale;
constexpr float kCheckSide = 84.0f / kCellScale;   // the check mark on the top-right corner
constexpr float kCheckAt = 90.0f / kCellScale;
// 20 px on each side: 220 + 2 × 20 = 260 on screen, which is 8 units inside the scaled cell.
constexpr float kCursorOutset = 20.0f / kCellScale;  // cursor_skin, 260 round the 220 cell

// The icon is looked up through the wiring's sprite function, while frame, fork and pouch go to
// the skinner as the names they are.
struct SkinEntry {
    std::string icon, frame, fork, pouch;
    glm::vec4 rubber{1.0f};
};

// Writes out only on success, with alpha fixed at 1. "#ff8000" gives 255, 128 and 0, so 1.0, about
// 0.502 and 0.0.
bool ParseHexColor(const std::string& s, glm::vec4& out) {
    unsigned r = 0, g = 0, b = 0;
    if (s.size() != 7 || s[0] != '#' || std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3) return false;
    out = glm::vec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
    return true;
}

// The skins in id order; a manifest that cannot be read is one failure line and no skins.
std::vector<SkinEntry> ReadSkins(AssetCache& cache, std::vector<std::string>* failures) {
    // Returns an empty list so that one return statement both records the reason and drops the
    // skins read so far. The failures list may be null; then the reason is lost but the result is
    // the same.
    auto fail = [failures](const std::string& why) {
        if (failures) failures->push_back(std::string(kManifest) + ": " + why);
        return std::vector<SkinEntry>{};
    };
    const Asset<TextAsset>& text = cache.GetResource<TextAsset>(kManifest);
    if (!text.ok()) return fail(text.error());
    // With exceptions turned off, broken JSON comes back as a discarded value, which is_object()
    // below refuses along with JSON of the wrong shape.
    const nlohmann::json doc = nlohmann::json::parse(text.get()->text, nullptr, false);
    if (!doc.is_object() || !doc.contains("skins") || !doc["skins"].is_array()) return fail("not the skins' manifest");
    std::vector<SkinEntry> skins;
    for (const nlohmann::json& s : doc["skins"]) {
        SkinEntry e;
        // Pairs each key with the member it fills, so the four names share one check. The
        // is_object test in here also covers the id and rubber checks after the loop, which call
        // contains on the same value.
        for (auto [key, field] : {std::pair{"icon", &e.icon}, std::pair{"frame", &e.frame}, std::pair{"fork", &e.fork},
                                  std::pair{"pouch", &e.pouch}}) {
            if (!s.is_object() || !s.contains(key) || !s[key].is_string()) return fail("a skin names no " + std::string(key));
            *field = s[key].get<std::string>();
        }
        // skins.size() is the number accepted so far, so the third entry must have id 2. This is
        // what lets the lottery's icons and the skinner's lists be indexed by id.
        if (!s.contains("id") || !s["id"].is_number_integer() || s["id"].get<int>() != static_cast<int>(skins.size()))
            return fail("the skins' ids are not 0, 1, 2, … in order");
        if (!s.contains("rubber") || !s["rubber"].is_string() || !ParseHexColor(s["rubber"].get<std::string>(), e.rubber))
            return fail("a skin's rubber is not a #rrggbb colour");
        skins.push_back(std::move(e));
    }
    return skins;
}

// Adds the transform instead of looking for one, so it is for an object that has none yet.
RectTransform& Rect(GameObject& o, glm::vec2 size, glm::vec2 at = glm::vec2(0.0f)) {
    auto& r = o.AddComponent<RectTransform>();
    r.sizeDelta = size;
    r.anchoredPosition = at;
    return r;
}

// Plain pointers that the prefab copies and uses for each new cell, so the sprites and the
// controller must outlive the prefab.
struct CellLook {
    const Sprite* unselected = nullptr;
    const Sprite* selected = nullptr;
    const Sprite* check = nullptr;
    const Sprite* cursor = nullptr;
    const AnimatorController* controller = nullptr;
};

// A cell: the button and the cell's component on the scaled root; the frame, the icon and the
// check mark on a child that pops ("SkinItem") about the root's scale.
Prefab CellPrefab(CellLook look) {
    // The look is captured by value because the prefab is kept by the panel and runs after
    // WireSkins has returned.
    return [look](Scene& scene, Transform* parent) -> GameObject& {
        GameObject& cell = scene.CreateObject("SkinItem", parent);
        Rect(cell, glm::vec2(kCellSide));
        auto& item = cell.AddComponent<SkinItem>();
        GameObject& body = scene.CreateObject("Look", &cell.transform());
        // The child fills the root, so the cell's size is set in one place.
        body.AddComponent<RectTransform>().StretchToParent();
        auto& frame = body.AddComponent<Image>();
        frame.sprite = look.unselected;
        body.AddComponent<Animator>().controller = look.controller;
        GameObject& icon = scene.CreateObject("Icon", &body.transform());
        Rect(icon, glm::vec2(kIconSide), glm::vec2(0.0f, kIconLift));
        auto& iconImage = icon.AddComponent<Image>();
        GameObject& check = scene.CreateObject("CheckMark", &body.transform());
        Rect(check, glm::vec2(kCheckSide), glm::vec2(kCheckAt));
        check.AddComponent<Image>().sprite = look.check;
        // The mark starts hidden; the cell is handed the object below and can show it.
        check.SetActive(false);
        auto& button = cell.AddComponent<Button>();
        // The button and the cell share this one Image, so a change made by either shows on the
        // same picture.
        button.targetGraphic = &frame;
        // The reference is to a component on the button's own object, not to a local that ends
        // with this call.
        button.onClick = [&item] { item.OnClick(); };
        item.unselectedFrame = look.unselected;
        item.selectedFrame = look.selected;
        item.checkMark = &check;
        item.frame = &frame;
        // The icon's Image has no sprite yet: the prefab is the same for each skin, and the
        // picture is left to the cell.
        item.icon = &iconImage;
        item.cursorSprite = look.cursor;
        item.cursorOutset = kCursorOutset;
        return cell;
    };
}

template <class C, void (C::*Op)()>
UiOperationFactory OnParent() {
    // The method is a template argument, so the factory captures nothing. The search up the
    // parents happens when the factory is given its object, and the operation it returns keeps the
    // pointer found.
    return [](GameObject& self) -> UiOperation {
        C* c = self.GetComponentInParent<C>();
        // No such component above the object gives an empty operation, not one that would call
        // through null.
        if (!c) return {};
        return [c] { (c->*Op)(); };
    };
}

template <void (ShareSheetScreen::*Op)()>
UiOperationFactory OnShareScreen() {
    // Searches the scene and not the parents, because WireSkins may put this screen on an object
    // of its own, away from the buttons that call it.
    return [](GameObject& self) -> UiOperation {
        ShareSheetScreen* s = self.scene().FindObjectOfType<ShareSheetScreen>(true);
        if (!s) return {};
        return [s] { (s->*Op)(); };
    };
}

}  // namespace

// Stores factories, so neither the lottery nor the share screen has to exist yet when this runs.
void AddSkinOperations(UiOperations& ops) {
    ops["Customize.HandleClick"] = OnParent<Customize, &Customize::HandleClick>();
    ops["Customize.ShareNewItem"] = OnParent<Customize, &Customize::ShareNewItem>();
    ops["Share.CopyText"] = OnShareScreen<&ShareSheetScreen::CopyText>();
    ops["Share.OpenFolder"] = OnShareScreen<&ShareSheetScreen::OpenFolder>();
    ops["Share.Close"] = OnShareScreen<&ShareSheetScreen::Close>();
}

SkinsParts WireSkins(Scene& scene, const UiFieldMap& f, const SkinsWiring& w) {
    SkinsParts parts;
    // Without a cache there are no skins and no failure line either; the rest is still wired, with
    // empty lists.
    const std::vector<SkinEntry> skins = w.cache ? ReadSkins(*w.cache, w.failures) : std::vector<SkinEntry>{};
    auto object = [&](std::string_view field) { return f.Object(field); };
    auto image = [&](std::string_view field) { return f.Get<Image>(field, "image"); };
    auto animator = [&](std::string_view field) { return f.Get<Animator>(field, "animator"); };
    // Gives null when the wiring has no picture lookup, so the lists below can hold null entries.
    auto kit = [&](std::string_view name) { return w.sprite ? w.sprite(name) : nullptr; };

    // The collection.
    if (GameObject* panelObject = object("customizePanel")) {
        auto& panel = panelObject->AddComponent<CustomizePanel>();
        panel.items = object("customizePanel.items");
        panel.scroll = f.Get<ScrollRect>("customizePanel.scroll", "scroll view");
        panel.bg = image("customizePanel.bg");
        panel.randBG = w.randomBackground;
        // A picture that is not found is still pushed, as null, so the later backdrops keep their
        // index.
        for (const char* path : w.backdrops) panel.backgrounds.push_back(kit(path));
        // Points at the library's own clip, so the library must outlive the panel.
        panel.customizeInClip = w.animation ? &w.animation->Clip("customize_panel_in") : nullptr;
        panel.itemScale = glm::vec3(kCellScale);
        panel.skinItem = CellPrefab({.unselected = kit("cell_skin"),
                                     .selected = kit("cell_skin_selected"),
                                     .check = kit("icon_check"),
                                     .cursor = kit("cursor_skin"),
                                     .controller = w.animation ? &w.animation->Controller("skin_item") : nullptr});
        // Kept before the lottery is wired, which reads it; the other order would give the lottery
        // a null panel.
        parts.customizePanel = &panel;
    }

    // The lottery, on its panel: its buttons find it above them.
    if (GameObject* lottery = object("lotteryPanel")) {
        auto& c = lottery->AddComponent<Customize>();
        c.screenAnim = animator("lottery.screenAnim");
        c.lightsAnim = animator("lottery.lightsAnim");
        c.handleAnim = animator("lottery.handleAnim");
        c.emptyScreen = kit("lottery_screen_empty");
        c.lamps1 = kit("lottery_lamps_a");
        c.lampsFull = kit("lottery_lamps_full");
        // Unlike the icons, a missing reel picture is left out: these are frames in a row, and no
        // id depends on their index.
        for (const char* reel : {"lottery_screen_spin_1", "lottery_screen_spin_2", "lottery_screen_spin_3"})
            if (const Sprite* s = kit(reel)) c.spinScreens.push_back(s);
        c.screenImage = image("lottery.screenImage");
        c.lampsImage = image("lottery.lampsImage");
        // One entry for each skin, null when its picture is not found, so the index stays equal to
        // the skin's id.
        for (const SkinEntry& s : skins) c.allIcons.push_back(kit(s.icon));
        c.hash = w.hash;
        c.slingshotIcon = image("lottery.slingshotIcon");
        c.starsManager = w.starsManager;
        c.starsText = f.Get<Text>("lottery.starsText", "text");
        c.customizePanel = parts.customizePanel;
        c.soundFX = w.soundFX;
        // Copies the pointer as it is now, so WireSoundFX must have filled spinSound before this
        // runs.
        c.rollSound = w.soundFX ? w.soundFX->spinSound : nullptr;
        c.newText = object("lottery.newText");
        c.newClip = w.animation ? &w.animation->Clip("new_item") : nullptr;
        c.noMorePanel = object("noMorePanel");
        c.shareButton = object("lottery.shareButton");
        parts.customize = &c;
    }

    // The skins on the slingshot.
    GameObject& skinnerObject = scene.CreateObject("Skinner");
    auto& skinner = skinnerObject.AddComponent<Skinner>();
    // Both lists grow in the same pass, so index i in each is skin i.
    for (const SkinEntry& s : skins) {
        skinner.rubberColors.push_back(s.rubber);
        skinner.pictures.push_back({s.frame, s.fork, s.pouch});
    }
    skinner.rubberMaterial = w.rubberMaterial;
    skinner.slingshotMaterial = w.slingshotMaterial;
    skinner.hash = w.hash;
    skinner.cache = w.cache;
    skinner.defaultFrame = w.defaultFrame;
    skinner.defaultFork = w.defaultFork;
    skinner.defaultPouch = w.defaultPouch;
    skinner.forkSprite = w.fork;
    skinner.pouchSprite = w.pouch;
    parts.skinner = &skinner;

    // The share sheet's screen, on an object of its own that is always up.
    auto& share = w.shareSheet ? *w.shareSheet : scene.CreateObject("ShareSheetScreen").AddComponent<ShareSheetScreen>();
    // A screen passed in is filled in place, so pointers already taken to it stay good; one is
    // created just when none was given.
    share.sheet = object("shareSheet");
    share.picture = image("shareSheet.picture");
    share.subject = f.Get<Text>("shareSheet.subject", "text");
    share.text = f.Get<Text>("shareSheet.text", "text");
    parts.shareSheet = &share;

    // Runs last, when both parts are filled. Without a lottery panel the menu's customize pointer
    // becomes null.
    if (w.menu) {
        w.menu->customize = parts.customize;
        w.menu->skinner = parts.skinner;
    }
    return parts;
}

}  // namespace game
