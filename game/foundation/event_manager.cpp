/*
 * Files listeners by event number and calls them synchronously when that number is published.
 * StartListening and TriggerEvent go through instance(), which caches the active scene's bus with
 * a handle to its object and searches again once the handle is empty. Publishing works on a copy
 * of the listeners, so a listener may subscribe, unsubscribe or publish itself.
 */
#include "game/foundation/event_manager.h"

#include <algorithm>

#include "engine/core/session.h"
#include "platform/log/log.h"

namespace game {

EventManager* EventManager::Live() {
    // Only the handle may be asked first: once the bus's object (or its scene) is gone, the
    // pointer dangles and must not be read.
    return eventManagerObject.get() ? eventManager : nullptr;
}

EventManager* EventManager::instance() {
    if (EventManager* live = Live()) return live;
    Scene* scene = Application::activeScene();
    eventManager = scene ? scene->FindObjectOfType<EventManager>() : nullptr;
    eventManagerObject = ObjectHandle(eventManager ? &eventManager->gameObject() : nullptr);
    if (eventManager) {
        eventManager->Init();
        return eventManager;
    }
    platform::Log::Error("No active EventManager object!");
    return nullptr;
}

// A repeated call returns early and keeps the existing subscriptions.
void EventManager::Init() {
    if (eventDictionary) return;
    eventDictionary.emplace();
    dispatch_.reserve(256);
}

void EventManager::StartListening(int eventNumber, Listener listener) {
    EventManager* bus = instance();
    if (!bus) return;
    (*bus->eventDictionary)[eventNumber].push_back(listener);  // duplicates are kept on purpose
}

void EventManager::StopListening(int eventNumber, Listener listener) {
    // Live, not instance: unsubscribing after the bus is gone neither searches the scene nor logs
    // an error.
    EventManager* bus = Live();
    if (!bus || !bus->eventDictionary) return;
    auto it = bus->eventDictionary->find(eventNumber);
    if (it == bus->eventDictionary->end()) return;
    auto& list = it->second;
    // Drops every copy, so one call undoes repeated subscriptions.
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void EventManager::TriggerEvent(int eventNumber) {
    EventManager* bus = instance();
    if (!bus) return;
    if (EventObserver* observer = bus->scene().session().observer<EventObserver>()) observer->OnPublish(eventNumber);
    auto it = bus->eventDictionary->find(eventNumber);
    if (it == bus->eventDictionary->end() || it->second.empty()) return;
    // Nested publishes stack up in dispatch_: if an outer event's three listeners fill 0 to 2, an
    // inner one begins at 3 and cuts back to 3 when done. A listener removed meanwhile is still
    // called from the copy.
    const std::size_t begin = bus->dispatch_.size();
    bus->dispatch_.insert(bus->dispatch_.end(), it->second.begin(), it->second.end());
    const std::size_t end = bus->dispatch_.size();
    // By index: a nested publish may grow the vector while we walk our part of it.
    for (std::size_t i = begin; i < end; ++i) {
        const Listener listener = bus->dispatch_[i];
        listener();
    }
    bus->dispatch_.erase(bus->dispatch_.begin() + static_cast<std::ptrdiff_t>(begin), bus->dispatch_.end());
}

int EventManager::ListenerCount(int eventNumber) const {
    if (!eventDictionary) return 0;
    auto it = eventDictionary->find(eventNumber);
    return it == eventDictionary->end() ? 0 : static_cast<int>(it->second.size());
}

}  // namespace game
