// Objects of a scene: deferred destruction and handles, tag look-ups, template clones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "tests/support/test_platform.h"

namespace {

using engine::GameObject;
using engine::ObjectHandle;
using engine::Scene;
using test_support::FrameHooks;
using test_support::JournalProbe;
using Journal = std::vector<std::string>;

constexpr float kFrame = 1.0f / 60.0f;

// Matches whole entries, so "c.OnDestroy" is not counted inside a longer label.
int CountOf(const Journal& journal, const std::string& entry) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

// Returns the journal's size when the entry is absent. A missing OnDestroy would thus still sort
// after OnDisable, so callers check the counts as well as the order.
std::ptrdiff_t IndexOf(const Journal& journal, const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) - journal.begin();
}

// Destroy only marks the parent during Update. The object and its child stay findable for the rest
// of that frame and are gone when Tick returns, each with one OnDisable followed by one OnDestroy.
TEST(SceneDestroy, AnObjectGoesAtTheEndOfTheFrameWithItsChildren) {
    Scene scene;
    Journal journal;
    auto& parent = scene.CreateObject("parent");
    parent.AddComponent<JournalProbe>(journal, "p", FrameHooks::None);
    auto& child = scene.CreateObject("child", &parent.transform());
    child.AddComponent<JournalProbe>(journal, "c", FrameHooks::None);
    // Handles are taken while the objects live, because after the Tick the plain references may no
    // longer be used; only a handle can be asked whether its object still exists.
    ObjectHandle parentHandle(&parent);
    ObjectHandle childHandle(&child);

    auto& killer = scene.CreateObject("killer").AddComponent<JournalProbe>(journal, "k", FrameHooks::None);
    bool stillThereInLateUpdate = false;
    killer.onUpdate = [&](JournalProbe& self) {
        // Limited to the first Update, since by the second frame the captured parent reference no
        // longer names a living object.
        if (self.updates == 1) self.scene().Destroy(parent);
    };
    killer.onLateUpdate = [&](JournalProbe& self) {
        // Also limited to the first frame: the second Tick would otherwise overwrite the result
        // with false, as both objects are gone by then.
        if (self.lateUpdates == 1) stillThereInLateUpdate = parentHandle && self.scene().FindByName("child");
    };
    // Drops the Awake and OnEnable entries from the set-up, leaving only what the Tick writes.
    journal.clear();

    scene.Tick(kFrame);

    EXPECT_TRUE(stillThereInLateUpdate) << "destruction is deferred to the end of the frame";
    EXPECT_FALSE(parentHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(parentHandle.get(), nullptr);
    EXPECT_EQ(scene.FindByName("parent"), nullptr);
    EXPECT_EQ(scene.FindByName("child"), nullptr);
    for (const char* label : {"p", "c"}) {
        const std::string disable = std::string(label) + ".OnDisable";
        const std::string destroy = std::string(label) + ".OnDestroy";
        EXPECT_EQ(CountOf(journal, disable), 1) << label;
        EXPECT_EQ(CountOf(journal, destroy), 1) << label;
        EXPECT_LT(IndexOf(journal, disable), IndexOf(journal, destroy)) << label;
    }
    // The count is taken after the destruction and must survive another frame, which shows that
    // nothing more is removed late.
    const std::size_t objectsLeft = scene.objects().size();
    scene.Tick(kFrame);
    EXPECT_EQ(scene.objects().size(), objectsLeft);
    EXPECT_EQ(killer.updates, 2) << "the rest of the scene goes on";
}

// Both orders: the child first, then its parent (which takes the child along), and the reverse.
class SceneDestroyBoth : public ::testing::TestWithParam<bool> {};

// A child can be marked twice, once by its own Destroy and once through its parent. Whichever
// comes first, it must get a single OnDestroy.
TEST_P(SceneDestroyBoth, AChildAndItsParentDestroyedInOneFrameGoOnceEach) {
    const bool childFirst = GetParam();
    Scene scene;
    Journal journal;
    auto& parent = scene.CreateObject("parent");
    parent.AddComponent<JournalProbe>(journal, "p", FrameHooks::None);
    auto& child = scene.CreateObject("child", &parent.transform());
    child.AddComponent<JournalProbe>(journal, "c", FrameHooks::None);
    ObjectHandle parentHandle(&parent);
    ObjectHandle childHandle(&child);

    if (childFirst) {
        scene.Destroy(child);
        scene.Destroy(parent);
    } else {
        // The child reference is still good on the next line, because destroying the parent
        // removes nothing until the frame ends.
        scene.Destroy(parent);
        scene.Destroy(child);
    }
    scene.Tick(kFrame);

    EXPECT_FALSE(parentHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(CountOf(journal, "p.OnDestroy"), 1);
    EXPECT_EQ(CountOf(journal, "c.OnDestroy"), 1);
    EXPECT_TRUE(scene.objects().empty());
}

// Bool() supplies false and true, so the test runs once for each order, with a readable name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Orders, SceneDestroyBoth, ::testing::Bool(),
                         [](const auto& c) { return c.param ? "ChildFirst" : "ParentFirst"; });

// A handle may outlive the whole scene. It must then read empty without touching the scene's freed
// memory.
TEST(SceneDestroy, AHandleReadsEmptyOnceItsSceneIsGone) {
    auto scene = std::make_unique<Scene>();
    ObjectHandle handle(&scene->CreateObject("first"));
    ASSERT_TRUE(handle);
    scene.reset();
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);

    // A new scene may reuse the address and gives its first object the same id: still empty.
    auto next = std::make_unique<Scene>();
    GameObject& lookalike = next->CreateObject("first");
    // The new object has the same id and name as the lost one, and perhaps its scene's address
    // too, so none of these is enough to tell that the old handle is stale.
    EXPECT_EQ(lookalike.id(), 1u);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(ObjectHandle(&lookalike));
    EXPECT_FALSE(ObjectHandle());
}

// The search runs in creation order and passes over objects that are inactive, whether by their
// own switch or a parent's. Switching objects off one by one moves the answer from shown to later
// to null; hidden, created first, wins once it is active.
TEST(SceneFind, FindWithTagSkipsInactiveObjects) {
    Scene scene;
    auto& hidden = scene.CreateObject("hidden");
    hidden.SetTag("Target");
    hidden.SetActive(false);
    auto& holder = scene.CreateObject("holder");
    auto& shown = scene.CreateObject("shown", &holder.transform());
    shown.SetTag("Target");
    auto& later = scene.CreateObject("later");
    later.SetTag("Target");

    EXPECT_EQ(scene.FindWithTag("Target"), &shown) << "the first active one in creation order";
    holder.SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Target"), &later) << "inactive through its parent";
    later.SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Target"), nullptr);
    hidden.SetActive(true);
    EXPECT_EQ(scene.FindWithTag("Target"), &hidden);
    EXPECT_EQ(scene.FindWithTag("Projectile"), nullptr);
}

// A clone's root looks at the clone's own child, wired by the recipe after AddComponent.
class Sight : public engine::Component {
public:
    explicit Sight(Journal& journal) : journal_(journal) {}
    // Records whether target was already set when Awake ran, which is how the test sees if the
    // wiring came in time.
    void Awake() override { journal_.push_back(gameObject().name() + (target ? " sees its target" : " is blind")); }
    GameObject* target = nullptr;

private:
    Journal& journal_;
};

// Instantiate must hold back Awake until the recipe has returned. The recipe sets target only
// after AddComponent, so an Awake run inside AddComponent would write "is blind".
TEST(SceneInstantiate, ATemplateBuildsOneWiredCloneUnderTheParentPerCall) {
    Scene scene;
    Journal journal;
    int built = 0;
    // The recipe captures built and journal by reference, so both must outlive every call made
    // through the prefab.
    const engine::Prefab prefab = [&](Scene& s, engine::Transform* parent) -> GameObject& {
        ++built;
        // Numbering the name by call shows in the journal that each Instantiate ran the recipe
        // exactly once: clone1, then clone2.
        GameObject& root = s.CreateObject("clone" + std::to_string(built), parent);
        Sight& sight = root.AddComponent<Sight>(journal);
        GameObject& eye = s.CreateObject("eye", &root.transform());
        sight.target = &eye;
        return root;
    };
    auto& holder = scene.CreateObject("holder");

    GameObject& first = scene.Instantiate(prefab, &holder.transform());
    // Without a parent argument the clone becomes a root of the scene, and its parent() reads
    // null.
    GameObject& second = scene.Instantiate(prefab);

    EXPECT_EQ(journal, (Journal{"clone1 sees its target", "clone2 sees its target"}));
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first.transform().parent(), &holder.transform());
    EXPECT_EQ(second.transform().parent(), nullptr);
    ASSERT_EQ(first.transform().children().size(), 1u);
    // Each clone's target must be its own eye; a reference shared between clones would pass the
    // journal check above but fail here.
    EXPECT_EQ(first.GetComponent<Sight>()->target, &first.transform().children()[0]->gameObject());
    EXPECT_EQ(second.GetComponent<Sight>()->target, &second.transform().children()[0]->gameObject());
    EXPECT_NE(first.GetComponent<Sight>()->target, second.GetComponent<Sight>()->target);
}

}  // namespace
