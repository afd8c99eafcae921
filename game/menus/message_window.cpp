#include "game/menus/message_window.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/ui/text.h"
#include "game/foundation/hash_ids.h"

namespace game {

void MessageWindow::BuildWait() {
    if (waitBuilt_) return;
    closeWait = WaitSeconds{openClip ? openClip->length : 0.0f};
    waitBuilt_ = true;
}

void MessageWindow::Start() { BuildWait(); }

void MessageWindow::SetText(std::string_view txt) {
    if (text) text->SetText(txt);
}

void MessageWindow::CloseWindow() {
    // Closed in the frame it was opened, before its first frame: the wait is made here.
    BuildWait();
    if (anim && hash) anim->SetTrigger(hash->messageWindowOutTrigger);
    closing_ = true;
    StartSequence(Close());
}

Sequence MessageWindow::Close() {
    co_await closeWait;
    gameObject().SetActive(false);
}

}  // namespace game
