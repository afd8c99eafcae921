// The event bus: registrations compared by (object, member function), dispatch over the
// listeners as they stood when the publish began, nested publishes, and finding the bus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/foundation/event_manager.h"
#include "platform/log/log.h"
#include "tests/support/test_platform.h"

namespace {

using game::EventManager;
using game::Listener;
using Journal = std::vector<std::string>;

// A listener that leaves its name in a shared journal, so the order of the entries shows the order
// of the calls. It keeps only a pointer, so the journal must outlive it.
struct Ear {
    Ear(Journal& j, std::string n) : journal(&j), name(std::move(n)) {}
    void Heard() {
        // The name is written before action runs. Whatever a nested publish adds to the journal
        // therefore comes after the entry of the listener that caused it.
        journal->push_back(name);
        if (action) action();
    }
    // A second member function, so that two registrations can share the object and still differ.
    void HeardOther() { journal->push_back(name + ".other"); }

    Journal* journal;
    std::string name;
    // Optional step run inside the call, used to change registrations or publish again. Heard
    // tests it first because calling an empty std::function throws.
    std::function<void()> action;
};

Listener Of(Ear& ear) { return Listener::Of<&Ear::Heard>(&ear); }

class EventBusTest : public ::testing::Test {
protected:
    // Adds to the scene that is current at the time of the call, so a test needs a new bus after a
    // relaunch. The reference is good only while that bus exists.
    EventManager& AddBus(const char* name = "EventManager") {
        return platform.scene().CreateObject(name).AddComponent<EventManager>();
    }

    test_support::TestPlatform platform;
    Journal journal;
};

TEST_F(EventBusTest, AListenerAddedTwiceHearsTwiceAndOneStopRemovesBoth) {
    EventManager& bus = AddBus();
    Ear a(journal, "a");
    EventManager::StartListening(1, Of(a));
    EventManager::StartListening(1, Listener::Of<&Ear::Heard>(&a));  // made afresh: the same pair
    EventManager::StartListening(1, Listener::Of<&Ear::HeardOther>(&a));
    EXPECT_EQ(bus.ListenerCount(1), 3);

    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a", "a", "a.other"}));

    journal.clear();
    // One stop takes the count from three to one, as both entries for Heard match the pair.
    EventManager::StopListening(1, Of(a));
    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a.other"})) << "another member function of the same object stays";
    EXPECT_EQ(bus.ListenerCount(1), 1);

    journal.clear();
    EventManager::TriggerEvent(2);
    EXPECT_TRUE(journal.empty()) << "ids are kept apart";
}

TEST_F(EventBusTest, AListenerAddedDuringAPublishFirstHearsTheNextOne) {
    AddBus();
    Ear a(journal, "a");
    Ear b(journal, "b");
    bool added = false;
    a.action = [&] {
        // The flag limits this to one registration; without it, every publish that a hears would
        // add b once more.
        if (!added) EventManager::StartListening(1, Of(b));
        added = true;
    };
    EventManager::StartListening(1, Of(a));

    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a"}));
    EventManager::TriggerEvent(1);
    // The first publish worked on a list holding only a. The second began with a and b, so b is
    // heard once.
    EXPECT_EQ(journal, (Journal{"a", "a", "b"}));
}

TEST_F(EventBusTest, ALaterListenerRemovedDuringAPublishStillHearsThatPublish) {
    AddBus();
    Ear a(journal, "a");
    Ear b(journal, "b");
    // Since b is still called after its removal, an object that unregisters during a publish must
    // stay alive until that publish has ended.
    a.action = [&] { EventManager::StopListening(1, Of(b)); };
    EventManager::StartListening(1, Of(a));
    EventManager::StartListening(1, Of(b));

    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a", "b"}));
    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a", "b", "a"}));
}

// Writes publishes into the same journal as the listeners, which makes the nesting visible as one
// sequence.
class PublishLog final : public game::EventObserver {
public:
    PublishLog(engine::Session& session, Journal& journal) : session_(session), journal_(journal) {
        session_.SetObserver<game::EventObserver>(this);
    }
    // The log lives on a test's stack while the session belongs to the fixture, so it must detach
    // before it goes out of scope.
    ~PublishLog() override { session_.SetObserver<game::EventObserver>(nullptr); }
    void OnPublish(int eventNumber) override { journal_.push_back("publish " + std::to_string(eventNumber)); }

private:
    engine::Session& session_;
    Journal& journal_;
};

TEST_F(EventBusTest, APublishFromInsideAListenerRunsWholeBeforeTheOuterOneGoesOn) {
    AddBus();
    PublishLog publishes(platform.session, journal);
    Ear a(journal, "a");
    Ear b(journal, "b");
    Ear c(journal, "c");
    a.action = [] { EventManager::TriggerEvent(2); };
    EventManager::StartListening(1, Of(a));
    EventManager::StartListening(2, Of(b));
    EventManager::StartListening(1, Of(c));

    EventManager::TriggerEvent(1);
    // The entry of c comes last although it belongs to the outer publish: event 2 is delivered in
    // full while a is still running.
    EXPECT_EQ(journal, (Journal{"publish 1", "a", "publish 2", "b", "c"}));

    // The same id again from inside, once.
    journal.clear();
    Ear d(journal, "d");
    Ear e(journal, "e");
    int depth = 0;
    d.action = [&] {
        // Only the outermost call sees depth 0 and publishes. The nested call sees 1 and returns;
        // without this the recursion would never end.
        if (depth++ == 0) EventManager::TriggerEvent(3);
    };
    EventManager::StartListening(3, Of(d));
    EventManager::StartListening(3, Of(e));
    EventManager::TriggerEvent(3);
    // The first e comes from the inner publish and the second from the outer one, which then
    // continues where it had stopped.
    EXPECT_EQ(journal, (Journal{"publish 3", "d", "publish 3", "d", "e", "e"}));
}

TEST_F(EventBusTest, StoppingBeforeTheBusWasEverLookedUpIsSilent) {
    Ear a(journal, "a");
    platform::ScopedLogCapture capture;
    EventManager::StopListening(1, Of(a));  // no bus at all in this scene
    EventManager& bus = AddBus();
    // The early stops must also leave nothing behind that spoils the registration made further
    // down.
    EventManager::StopListening(1, Of(a));  // a bus, not looked up yet
    EXPECT_TRUE(capture.lines.empty());

    EventManager::StartListening(1, Of(a));
    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a"}));
    EXPECT_EQ(bus.ListenerCount(1), 1);
    EXPECT_TRUE(capture.lines.empty());
}

TEST_F(EventBusTest, WithoutABusAPublishLogsExactlyOneLine) {
    auto& inactive = platform.scene().CreateObject("Sleeping bus");
    inactive.AddComponent<EventManager>();
    inactive.SetActive(false);  // an inactive bus is no bus
    // Capturing starts after the setup, so the count of lines covers the publish alone.
    platform::ScopedLogCapture capture;

    EventManager::TriggerEvent(1);

    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].level, platform::LogLevel::Error);
    EXPECT_EQ(capture.lines[0].text, "No active EventManager object!");
}

TEST_F(EventBusTest, ADestroyedBusIsLookedUpAnew) {
    EventManager& first = AddBus("First bus");
    Ear a(journal, "a");
    Ear b(journal, "b");
    EventManager::StartListening(1, Of(a));
    EventManager::TriggerEvent(1);
    ASSERT_EQ(journal, (Journal{"a"}));

    platform.scene().Destroy(first.gameObject());
    // A whole frame passes after Destroy before the bus is looked for again. From here on, first
    // must not be used.
    platform.scene().Tick(1.0f / 60);
    {
        platform::ScopedLogCapture capture;
        EventManager::TriggerEvent(1);
        EXPECT_EQ(capture.Count("No active EventManager object!"), 1);
    }

    EventManager& second = AddBus("Second bus");
    EventManager::StartListening(1, Of(b));
    EventManager::TriggerEvent(1);
    EXPECT_EQ(journal, (Journal{"a", "b"})) << "the old bus's listeners went with it";
    EXPECT_EQ(second.ListenerCount(1), 1);
    // The lookup must have moved on to the new bus and not kept the destroyed one.
    EXPECT_EQ(EventManager::instance(), &second);
}

TEST_F(EventBusTest, TheBusOfANewSceneReplacesTheOneOfTheSceneBefore) {
    AddBus();
    Ear a(journal, "a");
    EventManager::StartListening(1, Of(a));
    // Replaces the scene while a is still registered with the old bus; a must not be heard through
    // the fresh one.
    platform.Relaunch();
    EventManager& fresh = AddBus();

    EventManager::TriggerEvent(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(EventManager::instance(), &fresh);
}

}  // namespace
