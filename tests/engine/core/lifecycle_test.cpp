// The order of a component's hooks: construction blocks, Awake/OnEnable/Start, the phases of
// one frame, and activation down the hierarchy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "tests/support/test_platform.h"

namespace {

using engine::Scene;
using test_support::FrameHooks;
using test_support::JournalProbe;
using Journal = std::vector<std::string>;

constexpr float kFrame = 1.0f / 60.0f;

// Writes to the same journal as the component probes, so one list shows where the scene's systems
// run between the components' hooks. It keeps a reference, so the journal must outlive it.
class JournalSystem final : public engine::SceneSystem {
public:
    explicit JournalSystem(Journal& journal) : journal_(journal) {}
    void PhysicsStep(Scene&) override { journal_.push_back("sys.PhysicsStep"); }
    void Input(Scene&) override { journal_.push_back("sys.Input"); }
    void Render(Scene&) override { journal_.push_back("sys.Render"); }

private:
    Journal& journal_;
};

// The coroutine holds the journal by reference and the text as a bare pointer across its
// suspension. Both must still be alive when it resumes, which holds for a test's local journal and
// string literals.
engine::Sequence WriteAfterNextFrame(Journal& journal, const char* text) {
    co_await engine::NextFrame{};
    journal.push_back(text);
}

engine::Sequence WriteAtEndOfFrame(Journal& journal, const char* text) {
    co_await engine::EndOfFrame{};
    journal.push_back(text);
}

// Walks one object through its whole life in a single Tick, with a system and two sequences
// writing to the same journal, so that the relative order of all the phases is fixed by one
// comparison.
TEST(ComponentLifecycle, OneFrameRunsItsPhasesInOrder) {
    Scene scene;
    Journal journal;
    JournalSystem system(journal);
    scene.AddSystem(system);

    auto& object = scene.CreateObject("a");
    auto& probe = object.AddComponent<JournalProbe>(journal, "a", FrameHooks::All);
    probe.StartSequence(WriteAfterNextFrame(journal, "seq.NextFrame"));
    // Runs in the middle of the frame. The object is marked for destruction here, yet its
    // LateUpdate and the end-of-frame sequence started one line earlier still run, because
    // OnDisable and OnDestroy come only after them.
    probe.onUpdate = [&](JournalProbe& self) {
        self.StartSequence(WriteAtEndOfFrame(journal, "seq.EndOfFrame"));
        scene.Destroy(self.gameObject());
    };
    // With no construction block open, AddComponent awakens the component before it returns; Start
    // is left for the next Tick.
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));
    journal.clear();

    scene.Tick(0.02f);  // exactly one physics step

    EXPECT_EQ(journal, (Journal{"a.Start", "a.FixedUpdate", "sys.PhysicsStep", "sys.Input", "a.Update",
                                "seq.NextFrame", "a.LateUpdate", "sys.Render", "seq.EndOfFrame", "a.OnDisable",
                                "a.OnDestroy"}));
}

// Construction blocks nest: only the closing of the outermost one releases the waiting Awake and
// OnEnable calls. Code that builds objects can therefore open its own block without awakening what
// its caller is still wiring.
TEST(ComponentLifecycle, AwakeAndOnEnableWaitForTheOutermostConstructionBlock) {
    Scene scene;
    Journal journal;
    {
        Scene::Construction outer(scene);
        auto& a = scene.CreateObject("a");
        auto& probeA = a.AddComponent<JournalProbe>(journal, "a");
        JournalProbe* wiredInAwake = nullptr;
        {
            Scene::Construction inner(scene);
            auto& b = scene.CreateObject("b", &a.transform());
            auto& probeB = b.AddComponent<JournalProbe>(journal, "b");
            // Wired after AddComponent: Awake must still see it.
            probeA.onAwake = [&, target = &probeB](JournalProbe& self) {
                wiredInAwake = target;
                // FindByName is called from inside Awake, so the entry also shows that b is
                // already in the scene when a awakens, although b has not been awakened itself.
                self.Write(self.scene().FindByName("b") ? "sees b" : "misses b");
            };
        }
        EXPECT_TRUE(journal.empty()) << "an inner block closing must not awaken anything";
        EXPECT_EQ(wiredInAwake, nullptr);
    }
    // The waiting components are released in creation order, and each gets Awake and OnEnable
    // together before the next one begins. An Awake may therefore find a later component that has
    // not had its own Awake yet.
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.sees b", "a.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST(ComponentLifecycle, StartRunsOnceBeforeTheFirstUpdateOfTheNextFrame) {
    Scene scene;
    Journal journal;
    auto& a = scene.CreateObject("a").AddComponent<JournalProbe>(journal, "a");
    // A component added during Update is awakened at once but starts and updates next frame.
    a.onUpdate = [&](JournalProbe& self) {
        // The updates counter already includes the current call, so 1 means the first Update.
        // Without this test each frame would add another "late" object.
        if (self.updates == 1) self.scene().CreateObject("late").AddComponent<JournalProbe>(journal, "late");
    };
    for (int i = 0; i < 3; ++i) scene.Tick(kFrame);

    // After the creation line, each row is one frame. In the first, "late" is awakened between a's
    // Update and LateUpdate but gets neither of those itself; in the second, its Start comes
    // before any Update, even a's.
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable",
                                "a.Start", "a.Update", "late.Awake", "late.OnEnable", "a.LateUpdate",
                                "late.Start", "a.Update", "late.Update", "a.LateUpdate", "late.LateUpdate",
                                "a.Update", "late.Update", "a.LateUpdate", "late.LateUpdate"}));
}

// root(r1, r2) -> c1(c) -> g(g);  root -> c2(d)
struct Hierarchy {
    // Everything is built inside one construction block, which closes as the constructor returns.
    // By then all five probes have written Awake and OnEnable, so a test clears the journal right
    // after making a Hierarchy.
    explicit Hierarchy(Scene& scene, Journal& journal) {
        Scene::Construction block(scene);
        root = &scene.CreateObject("root");
        root->AddComponent<JournalProbe>(journal, "r1");
        root->AddComponent<JournalProbe>(journal, "r2");
        c1 = &scene.CreateObject("c1", &root->transform());
        c1->AddComponent<JournalProbe>(journal, "c");
        g = &scene.CreateObject("g", &c1->transform());
        g->AddComponent<JournalProbe>(journal, "g");
        c2 = &scene.CreateObject("c2", &root->transform());
        c2->AddComponent<JournalProbe>(journal, "d");
    }
    // These pointers do not own the objects; they are good only while the scene keeps them.
    engine::GameObject* root;
    engine::GameObject* c1;
    engine::GameObject* g;
    engine::GameObject* c2;
};

// An object is active in the hierarchy when its own switch and those of all its ancestors are on.
// OnEnable and OnDisable fire only when that combined state changes, not whenever a switch is
// flipped.
TEST(ComponentLifecycle, ActivationRunsDownTheHierarchyPreOrderAndFollowsParents) {
    Scene scene;
    Journal journal;
    Hierarchy h(scene, journal);
    journal.clear();

    h.root->SetActive(false);
    // Pre-order means a parent's components come first, then each child with its whole subtree: g,
    // below c1, comes before d on c2.
    EXPECT_EQ(journal, (Journal{"r1.OnDisable", "r2.OnDisable", "c.OnDisable", "g.OnDisable", "d.OnDisable"}));
    // Switching the root off leaves the child's own switch on, which is what lets the child come
    // back when the root does.
    EXPECT_TRUE(h.g->activeSelf());
    EXPECT_FALSE(h.g->activeInHierarchy());
    journal.clear();

    h.root->SetActive(true);
    EXPECT_EQ(journal, (Journal{"r1.OnEnable", "r2.OnEnable", "c.OnEnable", "g.OnEnable", "d.OnEnable"}));
    EXPECT_TRUE(h.g->activeInHierarchy());
    journal.clear();

    // A child switched off on its own stays quiet while its parent comes and goes.
    h.c1->SetActive(false);
    EXPECT_EQ(journal, (Journal{"c.OnDisable", "g.OnDisable"}));
    journal.clear();
    h.root->SetActive(false);
    h.root->SetActive(true);
    // Neither c nor g appears: c1's own switch is off, so their combined state stays inactive
    // through both changes of the root.
    EXPECT_EQ(journal, (Journal{"r1.OnDisable", "r2.OnDisable", "d.OnDisable", "r1.OnEnable", "r2.OnEnable",
                                "d.OnEnable"}));
    journal.clear();

    // Switching a child on under an inactive parent changes nothing until the parent comes back.
    h.root->SetActive(false);
    journal.clear();
    // Only c1's own switch changes here. Its effect shows a few lines below, where c and g are
    // enabled along with the root.
    h.c1->SetActive(true);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(h.g->activeInHierarchy());
    h.root->SetActive(true);
    EXPECT_EQ(journal, (Journal{"r1.OnEnable", "r2.OnEnable", "c.OnEnable", "g.OnEnable", "d.OnEnable"}));
}

// Closing the construction block does not awaken an inactive object. Its components, and those of
// children below it, keep waiting until the object first becomes active in the hierarchy.
TEST(ComponentLifecycle, ComponentsOfAnInactiveObjectAwakenAtItsFirstActivation) {
    Scene scene;
    Journal journal;
    engine::GameObject* parent = nullptr;
    engine::GameObject* child = nullptr;
    {
        Scene::Construction block(scene);
        parent = &scene.CreateObject("parent");
        // Switched off before any component is added and while the block is open, so no probe ever
        // has a moment in which it could awaken.
        parent->SetActive(false);
        parent->AddComponent<JournalProbe>(journal, "p");
        child = &scene.CreateObject("child", &parent->transform());
        child->AddComponent<JournalProbe>(journal, "c");
    }
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_TRUE(journal.empty()) << "nothing runs on an object that was never active";

    parent->SetActive(true);
    // SetActive itself runs the overdue Awake and OnEnable, parent before child; no Tick is needed
    // for them.
    EXPECT_EQ(journal, (Journal{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    journal.clear();
    scene.Tick(kFrame);
    // Each phase finishes for all components before the next one begins: both Starts, then both
    // Updates, then both LateUpdates.
    EXPECT_EQ(journal, (Journal{"p.Start", "c.Start", "p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate"}));

    // Awake runs once: a second activation only enables.
    parent->SetActive(false);
    journal.clear();
    parent->SetActive(true);
    EXPECT_EQ(journal, (Journal{"p.OnEnable", "c.OnEnable"}));
}

// The same wait without a construction block: here the object's inactive state alone holds back
// Awake when AddComponent is called.
TEST(ComponentLifecycle, AComponentAddedToAnInactiveObjectAfterConstructionWaitsForActivation) {
    Scene scene;
    Journal journal;
    auto& object = scene.CreateObject("o");
    object.SetActive(false);
    object.AddComponent<JournalProbe>(journal, "o");
    scene.Tick(kFrame);
    EXPECT_TRUE(journal.empty());
    object.SetActive(true);
    scene.Tick(kFrame);
    EXPECT_EQ(journal, (Journal{"o.Awake", "o.OnEnable", "o.Start", "o.Update", "o.LateUpdate"}));
}

// Being awakened is what counts for the quit hook, not being active: b is told although it is
// switched off, while "never" is not, as its Awake never ran.
TEST(ComponentLifecycle, QuitReachesEveryAwakenedComponentOnceInCreationOrder) {
    Scene scene;
    Journal journal;
    scene.CreateObject("a").AddComponent<JournalProbe>(journal, "a");
    auto& never = scene.CreateObject("never");
    never.SetActive(false);
    never.AddComponent<JournalProbe>(journal, "never");
    auto& b = scene.CreateObject("b");
    b.AddComponent<JournalProbe>(journal, "b");
    b.SetActive(false);  // awakened, then switched off: still told
    journal.clear();

    scene.Quit();
    // The second call must add nothing, so a component can do its final work in OnApplicationQuit
    // without guarding against a repeat.
    scene.Quit();
    EXPECT_EQ(journal, (Journal{"a.OnApplicationQuit", "b.OnApplicationQuit"}));
}

}  // namespace
