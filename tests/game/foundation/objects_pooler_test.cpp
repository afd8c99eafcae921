// The object pool: ready-made inactive clones handed out in list order, growth on demand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/foundation/objects_pooler.h"
#include "tests/support/test_platform.h"

namespace {

using engine::GameObject;
using game::ObjectsPooler;
using test_support::FrameHooks;
using test_support::JournalProbe;
using Journal = std::vector<std::string>;

class PoolTest : public ::testing::Test {
protected:
    // Sets the amount, the growth flag and the builder before returning, because Init uses them to
    // make the clones; the tests call Init themselves.
    ObjectsPooler& MakePool(int amount, bool willGrow) {
        pool_ = &scene().CreateObject("StonesPool").AddComponent<ObjectsPooler>();
        pool_->pooledAmount = amount;
        pool_->willGrow = willGrow;
        // Stands in for a prefab. It counts its calls in the fixture, so built tells how many
        // clones exist and also numbers them from Stone1.
        pool_->pooledObject = [this](engine::Scene& s, engine::Transform* parent) -> GameObject& {
            ++built;
            GameObject& stone = s.CreateObject("Stone" + std::to_string(built), parent);
            // The probe writes the clone's hooks to the shared journal, as in "stone1.OnDisable",
            // which makes activation changes visible to the tests.
            stone.AddComponent<JournalProbe>(journal, "stone" + std::to_string(built), FrameHooks::None);
            return stone;
        };
        return *pool_;
    }
    engine::Scene& scene() { return platform.scene(); }

    test_support::TestPlatform platform;
    Journal journal;
    int built = 0;

private:
    ObjectsPooler* pool_ = nullptr;
};

TEST_F(PoolTest, InitMakesInactiveChildrenOfThePoolWithTheTag) {
    for (const char* tag : {"Projectile", ""}) {
        SCOPED_TRACE(std::string("tag '") + tag + "'");
        // Both passes run in one fixture; without the reset the clones of the second pool would be
        // named Stone4 to Stone6.
        built = 0;
        ObjectsPooler& pool = MakePool(3, true);
        pool.Init(tag);

        EXPECT_EQ(built, 3);
        ASSERT_EQ(pool.pooledObjects.size(), 3u);
        ASSERT_EQ(pool.transform().children().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            GameObject* clone = pool.pooledObjects[i];
            EXPECT_EQ(clone->name(), "Stone" + std::to_string(i + 1)) << "creation order";
            EXPECT_EQ(clone->transform().parent(), &pool.transform());
            EXPECT_FALSE(clone->activeSelf());
            EXPECT_EQ(clone->tag(), tag);
        }
        // The clones carry their tag, but the search finds active objects only, so waiting clones
        // stay hidden from it.
        EXPECT_EQ(scene().FindWithTag("Projectile"), nullptr) << "no clone is active";
    }
}

class PoolGrowth : public PoolTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PoolGrowth, RequestsTakeTheClonesInListOrderThenGrowOrRefuse) {
    const bool willGrow = GetParam();
    ObjectsPooler& pool = MakePool(3, willGrow);
    pool.Init("Projectile");
    // A copy, not a reference: growth appends to the pool's own list, while this one keeps the
    // three original clones.
    const std::vector<GameObject*> made = pool.pooledObjects;

    for (std::size_t i = 0; i < 3; ++i) {
        GameObject* got = pool.GetPooledObject();
        ASSERT_EQ(got, made[i]) << "request " << i + 1;
        // The pool judges by the active flag alone, so the user has to switch the clone on to
        // claim it; otherwise the next request would return the same one.
        got->SetActive(true);
    }
    GameObject* fourth = pool.GetPooledObject();
    if (willGrow) {
        // Growth adds the new clone at the end of the list and under the pool's transform, so it
        // is reused like the first three. Without growth the caller gets null and has to handle
        // it.
        ASSERT_NE(fourth, nullptr);
        for (GameObject* clone : made) EXPECT_NE(fourth, clone);
        EXPECT_EQ(built, 4);
        EXPECT_EQ(fourth->transform().parent(), &pool.transform());
        ASSERT_EQ(pool.pooledObjects.size(), 4u);
        EXPECT_EQ(pool.pooledObjects[3], fourth);
        fourth->SetActive(true);
        // All four clones are active by now, so this request has to be met by a fifth.
        EXPECT_NE(pool.GetPooledObject(), fourth) << "an active clone is never handed out again";
    } else {
        EXPECT_EQ(fourth, nullptr);
        EXPECT_EQ(built, 3);
        EXPECT_EQ(pool.pooledObjects.size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(WillGrow, PoolGrowth, ::testing::Bool(),
                         [](const auto& c) { return c.param ? "Grows" : "Fixed"; });

TEST_F(PoolTest, ACloneItsUserSwitchedOffComesBackBeforeAnyLaterOne) {
    ObjectsPooler& pool = MakePool(3, true);
    pool.Init("Projectile");
    const std::vector<GameObject*> made = pool.pooledObjects;
    // Claims all three, so that the clones switched off below are the only ones free.
    for (int i = 0; i < 3; ++i) pool.GetPooledObject()->SetActive(true);

    made[1]->SetActive(false);
    EXPECT_EQ(pool.GetPooledObject(), made[1]);
    made[1]->SetActive(true);

    // Switched off in the order third, first. The search runs from the front of the list, so the
    // first is returned although it was freed later.
    made[2]->SetActive(false);
    made[0]->SetActive(false);
    EXPECT_EQ(pool.GetPooledObject(), made[0]) << "list order, not the order of return";
    EXPECT_EQ(built, 3);
}

TEST_F(PoolTest, DeactivateAllSwitchesOffOnlyWhatIsActive) {
    ObjectsPooler& pool = MakePool(3, true);
    pool.Init("Projectile");
    // Drops whatever the creation of the clones recorded, so that the journal shows DeactivateAll
    // alone.
    journal.clear();

    pool.DeactivateAll();
    EXPECT_TRUE(journal.empty()) << "nothing was active, so no hook runs";
    EXPECT_EQ(pool.pooledObjects.size(), 3u);
    for (GameObject* clone : pool.pooledObjects) EXPECT_FALSE(clone->activeSelf());

    pool.GetPooledObject()->SetActive(true);
    pool.GetPooledObject()->SetActive(true);
    // The two activations are cleared away as well, leaving only what the next call causes.
    journal.clear();
    pool.DeactivateAll();
    // The third clone was never switched on and leaves no entry; the other two are switched off in
    // list order.
    EXPECT_EQ(journal, (Journal{"stone1.OnDisable", "stone2.OnDisable"}));
    EXPECT_EQ(pool.GetPooledObject(), pool.pooledObjects[0]);
}

}  // namespace
