/*
 * While enabled, the card compares the game's mode and the visibility of the best score with what
 * it last showed, and touches its widgets only when one of them has changed. Awake copies the
 * layout of the last score's caption and number, because the record look overwrites it and the
 * normal look is restored from that copy. Awake therefore has to run before the first Refresh.
 */
#include "game/menus/score_card.h"

#include <algorithm>

#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/services/messages.h"

namespace game {

namespace {
int ModeMessage(int mode) {
    switch (mode) {
        case Constants::MODE_TIME: return Messages::TIME;
        case Constants::MODE_BUNNY: return Messages::BUNNY;
        default: return Messages::ENDLESS;
    }
}
}  // namespace

void ScoreCard::Awake() {
    GM = GameManager::Instance();
    auto keep = [](Text* t, Look& look) {
        if (!t) return;
        if (auto* r = t->rectTransform()) {
            look.position = r->anchoredPosition;
            look.box = r->sizeDelta;
        }
        look.color = t->color;
        look.size = t->fontSize;
        look.outline = t->outlineWidth;
    };
    keep(lastScoreCaption, caption_);
    keep(lastScoreText, number_);
}

void ScoreCard::Refresh() {
    const int mode = GM ? GM->mode : Constants::MODE_ENDLESS;
    if (mode != shownMode_) {
        shownMode_ = mode;
        // An icon's slot is its mode number less one; a mode outside the range falls back to slot
        // 0, the endless icon.
        const int index = mode >= Constants::MODE_ENDLESS && mode <= Constants::MODE_BUNNY ? mode - 1 : 0;
        if (modeIcon && modeIcons[static_cast<std::size_t>(index)]) modeIcon->sprite = modeIcons[static_cast<std::size_t>(index)];
        if (modeName && GM) modeName->SetText(GM->GetI18NString(ModeMessage(mode)));
    }
    const bool record = bestScoreText && !bestScoreText->gameObject().activeSelf();
    // lookShown_ starts at -1, which equals neither 0 nor 1, so the first Refresh applies a look
    // whatever the state is.
    if (static_cast<int>(record) != lookShown_) SetRecordLook(record);
}

void ScoreCard::SetRecordLook(bool record) {
    lookShown_ = record ? 1 : 0;
    if (card) card->sprite = record && recordSprite ? recordSprite : normalSprite;
    if (divider) divider->SetActive(!record);
    if (recordDecor) recordDecor->SetActive(record);
    auto apply = [this, record](Text* t, const Look& normal, glm::vec4 color, int size, float outline) {
        if (!t) return;
        if (auto* r = t->rectTransform()) {
            // The record look centres the text sideways and keeps its vertical position. A box 60
            // high for size 48 becomes 60 * 72 / 48 = 90 high at size 72; the max keeps a size of
            // 0 from dividing by zero.
            r->anchoredPosition = record ? glm::vec2(0.0f, normal.position.y) : normal.position;
            // As much taller as the text is larger.
            r->sizeDelta = record ? glm::vec2(recordWidth, normal.box.y * static_cast<float>(size) /
                                                              static_cast<float>(std::max(normal.size, 1)))
                                  : normal.box;
        }
        t->color = record ? color : normal.color;
        t->fontSize = record ? size : normal.size;
        t->outlineWidth = record ? outline : normal.outline;
    };
    apply(lastScoreCaption, caption_, recordCaptionColor, recordCaptionSize, 0.0f);
    apply(lastScoreText, number_, recordNumberColor, recordNumberSize, 6.0f);
}

}  // namespace game
