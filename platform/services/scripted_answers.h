// How a scripted test double answers: at the next drain of the main loop, late (held until the
// test releases it), twice, or never. Shared by the doubles of every service.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/loop/main_loop_poster.h"

namespace platform {

enum class Delivery {
    Next,   // posted at once: arrives at the next drain
    Held,   // kept until ReleaseHeld()
    Twice,  // posted twice
    Never,  // dropped
};

struct Script {
    bool succeed = true;
    Delivery delivery = Delivery::Next;
};

class ScriptedAnswers {
public:
    explicit ScriptedAnswers(MainLoopQueue& queue) : poster_(queue) {}

    void Answer(Delivery delivery, std::function<void()> deliver) {
        switch (delivery) {
            case Delivery::Next: poster_.Post(std::move(deliver)); break;
            case Delivery::Held: held_.push_back(std::move(deliver)); break;
            case Delivery::Twice:
                poster_.Post(deliver);
                poster_.Post(std::move(deliver));
                break;
            case Delivery::Never: break;
        }
    }
    // Posts every held answer, in the order they were held; returns how many.
    int ReleaseHeld() {
        std::vector<std::function<void()>> released;
        released.swap(held_);
        for (auto& deliver : released) poster_.Post(std::move(deliver));
        return static_cast<int>(released.size());
    }
    int held() const { return static_cast<int>(held_.size()); }
    MainLoopPoster& poster() { return poster_; }

private:
    MainLoopPoster poster_;
    std::vector<std::function<void()>> held_;
};

}  // namespace platform
