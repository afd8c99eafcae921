// Checks Animator through a real scene: triggers move between states (and wait when the state has
// no use for them), non-looping states go on to their next state, loops wrap, tracks set transform
// and component properties, pauses freeze game-time animators, re-activation starts over, and a
// wait of the clip's length ends right after the clip does.
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/animated_target.h"
#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/name_ids.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/widgets.h"
#include "platform/log/log.h"

namespace {

using engine::AnimatedTarget;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::AnimationHash;
using engine::Animator;
using engine::AnimatorController;
using engine::AnimatorUpdateMode;
using engine::Component;
using engine::GameObject;
using engine::PropertyId;
using engine::Scene;
using engine::Sequence;
using engine::Transform;
using engine::WaitSeconds;

constexpr float FRAME = 1.0f / 60.0f;

// A renderer stand-in: takes "color.a" and nothing else.
class Fader : public Component, public AnimatedTarget {
public:
    bool SetAnimatedFloat(int propertyId, float value) override {
        if (propertyId != PropertyId("color.a")) return false;
        alpha = value;
        ++writes;
        return true;
    }
    float alpha = 1.0f;
    int writes = 0;
};

// Refuses everything, so the animator has to look past it to the next component.
class Refuser : public Component, public AnimatedTarget {
public:
    bool SetAnimatedFloat(int, float) override {
        ++offers;
        return false;
    }
    int offers = 0;
};

// The bunny's states: a looping idle, a one-shot second idle and a hurt state, both going back to
// the first idle; "Hit" leads out of Idle1 only, "BunnyDamage" out of any state.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        idle1.name = "BunnyIdle1";
        idle1.length = 1.0f;
        idle1.loop = true;
        idle1.AddTrack("", "localPosition.x", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f));

        idle2.name = "BunnyIdle2";
        idle2.length = 0.5f;
        idle2.AddTrack("", "localScale", AnimationCurve::Linear(0.0f, 1.0f, 0.5f, 2.0f));

        damage.name = "BunnyDamage";
        damage.length = 0.25f;

        controller.name = "Bunny";
        controller.AddState({.name = "BunnyIdle1", .clip = &idle1})
            .AddState({.name = "BunnyIdle2", .clip = &idle2, .next = "BunnyIdle1"})
            .AddState({.name = "BunnyDamage", .clip = &damage, .next = "BunnyIdle1"})
            .AddState({.name = "Hurt"})
            .AddTransition("BunnyIdle1", "BunnyIdle2", "BunnyIdle2")
            .AddTransition("BunnyIdle1", "Hit", "Hurt")
            .AddAnyStateTransition("BunnyDamage", "BunnyDamage");
    }

    // As the scene builds it: the controller is in place before the animator is first enabled.
    Animator& MakeAnimator(const char* name = "Bunny") {
        Scene::Construction build(scene);
        GameObject& o = scene.CreateObject(name);
        Animator& a = o.AddComponent<Animator>();
        a.controller = &controller;
        return a;
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) scene.Tick(FRAME);
    }
    static int StateOf(const Animator& a) { return a.GetCurrentAnimatorStateInfo(0).shortNameHash; }

    AnimationClip idle1, idle2, damage;
    AnimatorController controller;
    Scene scene;
};

TEST_F(AnimatorTest, TriggerMovesToItsStateAndTheStateHashSaysSo) {
    Animator& anim = MakeAnimator();
    RunFrames(1);
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));

    anim.SetTrigger(AnimationHash("BunnyIdle2"));
    RunFrames(1);
    const Animator::StateInfo info = anim.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.shortNameHash, AnimationHash("BunnyIdle2"));
    EXPECT_NEAR(info.normalizedTime, FRAME / 0.5f, 1e-5f);  // entered at time 0, then one frame
    EXPECT_FLOAT_EQ(info.length, 0.5f);

    // Any-state transitions fire from every state, the one they lead to included (a restart).
    anim.SetTrigger(AnimationHash("BunnyDamage"));
    RunFrames(3);
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyDamage"));
    anim.SetTrigger(AnimationHash("BunnyDamage"));
    RunFrames(1);
    EXPECT_NEAR(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, FRAME / 0.25f, 1e-5f);

    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(1).shortNameHash, 0);  // there is only layer 0
}

// The bunny's own check: it asks for the second idle only while it stands in the first one.
class IdleSwitcher : public Component {
public:
    void Update() override {
        if (anim->GetCurrentAnimatorStateInfo(0).shortNameHash == AnimationHash("BunnyIdle1")) {
            anim->SetTrigger(AnimationHash("BunnyIdle2"));
            ++requests;
        }
    }
    Animator* anim = nullptr;
    int requests = 0;
};

TEST_F(AnimatorTest, StateCheckFromUpdateSeesTheStateTheTriggerLedTo) {
    Animator& anim = MakeAnimator();
    IdleSwitcher& bunny = anim.gameObject().AddComponent<IdleSwitcher>();
    bunny.anim = &anim;
    RunFrames(1);
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle2"));
    EXPECT_EQ(bunny.requests, 1);
    RunFrames(29);  // the rest of the half-second clip: no new request while it plays
    EXPECT_EQ(bunny.requests, 1);
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));
}

TEST_F(AnimatorTest, TriggerWithoutTransitionWaitsForAStateThatUsesIt) {
    struct Case {
        bool resetBeforeUse;
        int expectedAfterIdle1;
    };
    const Case cases[] = {{false, AnimationHash("Hurt")}, {true, AnimationHash("BunnyIdle1")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resetBeforeUse ? "reset" : "kept");
        Animator& anim = MakeAnimator();
        anim.SetTrigger(AnimationHash("BunnyIdle2"));
        RunFrames(1);
        anim.SetTrigger(AnimationHash("Hit"));  // neither Idle2 nor Damage leads anywhere on "Hit"
        RunFrames(10);
        EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle2"));
        anim.SetTrigger(AnimationHash("BunnyDamage"));  // another trigger used up meanwhile
        RunFrames(1);
        EXPECT_EQ(StateOf(anim), AnimationHash("BunnyDamage"));
        if (c.resetBeforeUse) anim.ResetTrigger(AnimationHash("Hit"));
        RunFrames(14);  // Damage's 15 frames are over: back in Idle1, which uses "Hit" next frame
        EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));
        RunFrames(1);
        EXPECT_EQ(StateOf(anim), c.expectedAfterIdle1);
        anim.Play(AnimationHash("BunnyIdle1"));
        RunFrames(1);
        EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));  // used up, not kept for next time
        anim.gameObject().SetActive(false);
    }
}

TEST_F(AnimatorTest, NonLoopingStateGoesToNextAfterItsLengthAtItsSpeed) {
    struct Case {
        float length;
        float stateSpeed;
        float animatorSpeed;
        float frame;
        int framesToEnd;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, FRAME, 30}, {0.5f, 2.0f, 1.0f, FRAME, 15}, {0.5f, 1.0f, 0.5f, FRAME, 60},
        {0.5f, 0.5f, 2.0f, FRAME, 30},
        {0.3f, 1.0f, 1.0f, 0.1f, 3},  // three 0.1f frames sum to a hair under 0.3f: still the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << " state speed " << c.stateSpeed
                                          << " animator " << c.animatorSpeed << " frame " << c.frame);
        AnimationClip shot{.name = "Shot", .length = c.length};
        AnimatorController ctl;
        ctl.AddState({.name = "Shot", .clip = &shot, .speed = c.stateSpeed, .next = "Rest"}).AddState({.name = "Rest"});
        GameObject& o = scene.CreateObject("Shooter");
        Animator& anim = o.AddComponent<Animator>();
        anim.controller = &ctl;  // after the animator was enabled: it takes it up before its first frame
        anim.speed = c.animatorSpeed;

        for (int i = 0; i < c.framesToEnd - 1; ++i) scene.Tick(c.frame);
        EXPECT_EQ(StateOf(anim), AnimationHash("Shot"));
        EXPECT_LT(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
        scene.Tick(c.frame);
        EXPECT_EQ(StateOf(anim), AnimationHash("Rest"));
        o.SetActive(false);
    }
}

TEST_F(AnimatorTest, LoopingStateWrapsAndStays) {
    Animator& anim = MakeAnimator();
    Transform& t = anim.transform();
    RunFrames(75);  // 1.25 s of a 1 s loop
    EXPECT_NEAR(t.localPosition.x, 2.5f, 1e-3f);
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));
    EXPECT_NEAR(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f, 1e-4f);
}

TEST_F(AnimatorTest, TracksSetTransformValuesAndComponentProperties) {
    AnimationClip pop{.name = "Pop", .length = 1.0f};
    pop.AddTrack("", "localScale", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f))
        .AddTrack("Body/Eye", "localScale.y", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f))
        .AddTrack("Body/Eye", "localPosition.z", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, -4.0f))
        .AddTrack("Body", "localEulerAngles.z", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 180.0f))
        .AddTrack("Body", "color.a", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f));
    AnimatorController ctl;
    ctl.AddState({.name = "Pop", .clip = &pop});

    GameObject* root;
    GameObject* body;
    GameObject* eye;
    Animator* anim;
    Fader* fader;
    Refuser* refuser;
    {
        Scene::Construction build(scene);
        root = &scene.CreateObject("Star");
        body = &scene.CreateObject("Body", &root->transform());
        eye = &scene.CreateObject("Eye", &body->transform());
        refuser = &body->AddComponent<Refuser>();
        fader = &body->AddComponent<Fader>();
        body->transform().localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
        anim = &root->AddComponent<Animator>();
        anim->controller = &ctl;
    }

    RunFrames(30);  // 0.5 s
    EXPECT_NEAR(root->transform().localScale.x, 1.0f, 1e-4f);
    EXPECT_NEAR(root->transform().localScale.y, 1.0f, 1e-4f);
    EXPECT_NEAR(root->transform().localScale.z, 1.0f, 1e-4f);
    EXPECT_NEAR(eye->transform().localScale.y, 2.0f, 1e-4f);
    EXPECT_EQ(eye->transform().localScale.x, 1.0f);
    EXPECT_NEAR(eye->transform().localPosition.z, -2.0f, 1e-4f);
    EXPECT_NEAR(fader->alpha, 0.5f, 1e-4f);
    // 90 degrees about z under the 30 degree turn about y it already had.
    const glm::quat expected = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                               glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    EXPECT_NEAR(std::abs(glm::dot(body->transform().localRotation, expected)), 1.0f, 1e-5f);

    RunFrames(60);  // past the end of a non-looping clip: held at its last values
    EXPECT_NEAR(root->transform().localScale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(fader->alpha, 0.0f, 1e-5f);
    EXPECT_EQ(fader->writes, 1 + 90);  // the first pose when it was enabled, then one a frame
    EXPECT_EQ(refuser->offers, 1);  // asked once, when the binding was made, never per frame
}

TEST_F(AnimatorTest, BrokenBindingsLogOnceAndTheRestStillPlays) {
    platform::ScopedLogCapture log;
    AnimationClip clip{.name = "Broken", .length = 1.0f, .loop = true};
    clip.AddTrack("Missing", "localScale", AnimationCurve::Constant(0.0f, 1.0f, 5.0f))
        .AddTrack("", "sprite", AnimationCurve::Constant(0.0f, 1.0f, 3.0f))
        .AddTrack("", "localPosition.y", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    AnimatorController ctl;
    ctl.AddState({.name = "Broken", .clip = &clip});
    GameObject& o = scene.CreateObject("Thing");
    o.AddComponent<Animator>().controller = &ctl;
    RunFrames(30);
    EXPECT_NEAR(o.transform().localPosition.y, 0.5f, 1e-4f);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.Count("Animator on 'Thing': clip 'Broken' drives 'Missing', which is not below it"), 1);
    EXPECT_EQ(log.Count("Animator on 'Thing': nothing on 'Thing' takes animated property " +
                        std::to_string(PropertyId("sprite"))),
              1);
}

TEST_F(AnimatorTest, GameTimeAnimatorFreezesAtTimeScaleZeroUnscaledRuns) {
    struct Case {
        AnimatorUpdateMode mode;
        float expectedX;  // after 0.25 s running and 0.25 s paused
    };
    const Case cases[] = {{AnimatorUpdateMode::Normal, 2.5f}, {AnimatorUpdateMode::UnscaledTime, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == AnimatorUpdateMode::Normal ? "game time" : "unscaled");
        scene.time().timeScale = 1.0f;
        Animator& anim = MakeAnimator();
        anim.updateMode = c.mode;
        RunFrames(15);
        scene.time().timeScale = 0.0f;
        RunFrames(15);
        EXPECT_NEAR(anim.transform().localPosition.x, c.expectedX, 1e-3f);
        anim.gameObject().SetActive(false);
    }
}

TEST_F(AnimatorTest, ReactivationStartsOverInTheDefaultStateWithNoTriggers) {
    struct Case {
        bool viaComponent;  // SetEnabled on the animator rather than SetActive on the object
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.viaComponent ? "component" : "object");
        Animator& anim = MakeAnimator();
        anim.SetTrigger(AnimationHash("BunnyIdle2"));
        RunFrames(5);
        ASSERT_EQ(StateOf(anim), AnimationHash("BunnyIdle2"));
        anim.SetTrigger(AnimationHash("Hit"));  // pending: Idle2 does not use it

        if (c.viaComponent) {
            anim.SetEnabled(false);
            anim.SetEnabled(true);
        } else {
            anim.gameObject().SetActive(false);
            anim.gameObject().SetActive(true);
        }
        EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));
        EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
        RunFrames(2);  // a "Hit" that survived would lead Idle1 to Hurt
        EXPECT_EQ(StateOf(anim), AnimationHash("BunnyIdle1"));
        anim.gameObject().SetActive(false);
    }
}

TEST_F(AnimatorTest, PlayEntersAStateAtItsStart) {
    platform::ScopedLogCapture log;
    Animator& anim = MakeAnimator();
    RunFrames(10);
    anim.Play(AnimationHash("BunnyDamage"));
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyDamage"));
    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    anim.Play(AnimationHash("NoSuchState"));
    EXPECT_EQ(StateOf(anim), AnimationHash("BunnyDamage"));
    EXPECT_EQ(log.Count("Animator on 'Bunny' has no state with hash " + std::to_string(AnimationHash("NoSuchState"))),
              1);
}

// A stone's vanish: the trigger, then a wait built beforehand from the clip's length.
class Vanisher : public Component {
public:
    void Awake() override { wait = WaitSeconds{clip->length}; }
    void Update() override {
        if (frame() == startFrame) StartSequence(Vanish());
    }
    Sequence Vanish() {
        anim->SetTrigger(AnimationHash("BunnyIdle2"));
        co_await wait;
        stateAtResume = anim->GetCurrentAnimatorStateInfo(0).shortNameHash;
        resumedAtFrame = frame();
    }
    // Runs after the animator's LateUpdate (added later): notes when the clip's last value is on.
    void LateUpdate() override {
        if (endShownAtFrame < 0 && anim->transform().localScale.x == 2.0f) endShownAtFrame = frame();
    }
    int frame() const { return static_cast<int>(scene().time().frameCount); }

    const AnimationClip* clip = nullptr;
    Animator* anim = nullptr;
    WaitSeconds wait;
    int startFrame = 4;
    int stateAtResume = 0;
    int resumedAtFrame = -1;
    int endShownAtFrame = -1;
};

TEST_F(AnimatorTest, AWaitOfTheClipLengthEndsTheFrameAfterTheClipDoes) {
    Vanisher* v;
    Animator* anim;
    {
        Scene::Construction build(scene);
        anim = &MakeAnimator();
        v = &anim->gameObject().AddComponent<Vanisher>();
        v->anim = anim;
        v->clip = &idle2;
    }
    RunFrames(5);
    EXPECT_EQ(StateOf(*anim), AnimationHash("BunnyIdle2"));
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).length, idle2.length);
    RunFrames(40);
    // Started in frame 4, the half-second clip shows its last value in frame 33 and the wait
    // ends in frame 34: the sequence goes on once the clip is over, with no frame lost between.
    EXPECT_EQ(v->endShownAtFrame, 33);
    EXPECT_EQ(v->resumedAtFrame, 34);
    EXPECT_EQ(v->stateAtResume, AnimationHash("BunnyIdle1"));
}

// Colour and picture tracks reach the drawables themselves: a sprite renderer, a UI image, a UI
// text and a world text each take the colour; the two that show pictures take the frames.
TEST_F(AnimatorTest, ColourAndPictureTracksDriveTheDrawables) {
    const engine::Texture openPicture{"art/open.svg", 8, 8}, shutPicture{"art/shut.svg", 8, 8};
    const engine::Sprite open{"open", &openPicture};
    const engine::Sprite shut{"shut", &shutPicture};
    AnimationClip blink{.name = "Blink", .length = 1.0f};
    blink.sprites = {&open, &shut};
    for (const char* path : {"Sprite", "Image"})
        blink.AddTrack(path, "sprite", AnimationCurve{{0.0f, 0.0f, AnimationCurve::STEPPED_TANGENT, AnimationCurve::STEPPED_TANGENT},
                                                      {0.5f, 1.0f, AnimationCurve::STEPPED_TANGENT, AnimationCurve::STEPPED_TANGENT}});
    for (const char* path : {"Sprite", "Image", "Text", "Mesh"}) {
        blink.AddTrack(path, "color.g", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f));
        blink.AddTrack(path, "color.a", AnimationCurve::Constant(0.0f, 1.0f, 0.25f));
    }
    AnimatorController ctl;
    ctl.AddState({.name = "Blink", .clip = &blink});

    engine::SpriteRenderer* sprite;
    engine::Image* image;
    engine::Text* text;
    engine::TextMesh* mesh;
    {
        Scene::Construction build(scene);
        GameObject& root = scene.CreateObject("Eye");
        sprite = &scene.CreateObject("Sprite", &root.transform()).AddComponent<engine::SpriteRenderer>();
        image = &scene.CreateObject("Image", &root.transform()).AddComponent<engine::Image>();
        text = &scene.CreateObject("Text", &root.transform()).AddComponent<engine::Text>();
        mesh = &scene.CreateObject("Mesh", &root.transform()).AddComponent<engine::TextMesh>();
        root.AddComponent<Animator>().controller = &ctl;
    }
    RunFrames(15);  // 0.25 s
    EXPECT_EQ(sprite->sprite, &open);
    EXPECT_EQ(image->sprite, &open);
    for (const glm::vec4* color : {&sprite->color, &image->color, &text->color, &mesh->color}) {
        EXPECT_NEAR(color->g, 0.75f, 1e-4f);
        EXPECT_EQ(color->a, 0.25f);
        EXPECT_EQ(color->r, 1.0f);  // a channel no track drives is left alone
    }
    RunFrames(30);  // 0.75 s: the second frame
    EXPECT_EQ(sprite->sprite, &shut);
    EXPECT_EQ(image->sprite, &shut);
}

// What its clips drove goes back to the scene's own values when the animator stops: a pooled
// effect that shrank and faded, or a look that showed another picture, comes back as built.
TEST_F(AnimatorTest, StoppingPutsBackWhatTheClipsDrove) {
    const engine::Texture builtPicture{"art/built.svg", 8, 8}, otherPicture{"art/other.svg", 8, 8};
    const engine::Sprite built{"built", &builtPicture};
    const engine::Sprite other{"other", &otherPicture};
    AnimationClip fade{.name = "Fade", .length = 1.0f};
    fade.sprites = {&other};
    fade.AddTrack("", "localScale", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f))
        .AddTrack("", "localPosition.y", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 5.0f))
        .AddTrack("", "localEulerAngles.z", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 90.0f))
        .AddTrack("", "color.a", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f))
        .AddTrack("", "sprite", AnimationCurve::Constant(0.0f, 1.0f, 0.0f));
    AnimatorController ctl;
    ctl.AddState({.name = "Fade", .clip = &fade});

    struct Case {
        const char* how;
        bool viaComponent;
    };
    for (const Case c : {Case{"object", false}, Case{"component", true}}) {
        SCOPED_TRACE(c.how);
        GameObject* o;
        engine::SpriteRenderer* r;
        Animator* anim;
        {
            Scene::Construction build(scene);
            o = &scene.CreateObject("Effect");
            o->transform().localPosition = {1.0f, 2.0f, 3.0f};
            o->transform().localScale = glm::vec3(1.5f);
            r = &o->AddComponent<engine::SpriteRenderer>();
            r->sprite = &built;
            r->color = {0.5f, 0.5f, 0.5f, 0.8f};
            anim = &o->AddComponent<Animator>();
            anim->controller = &ctl;
        }
        RunFrames(30);
        ASSERT_NEAR(o->transform().localScale.x, 0.5f, 1e-4f);
        ASSERT_EQ(r->sprite, &other);
        if (c.viaComponent) anim->SetEnabled(false);
        else o->SetActive(false);
        EXPECT_EQ(o->transform().localScale, glm::vec3(1.5f));
        EXPECT_EQ(o->transform().localPosition, glm::vec3(1.0f, 2.0f, 3.0f));
        EXPECT_NEAR(std::abs(o->transform().localRotation.w), 1.0f, 1e-6f);
        EXPECT_EQ(r->color, glm::vec4(0.5f, 0.5f, 0.5f, 0.8f));
        EXPECT_EQ(r->sprite, &built);
        // Shown again it starts over from the values it was built with.
        if (c.viaComponent) anim->SetEnabled(true);
        else o->SetActive(true);
        RunFrames(15);
        EXPECT_NEAR(o->transform().localScale.x, 0.75f, 1e-4f);
        EXPECT_NEAR(o->transform().localPosition.y, 1.25f, 1e-4f);
        EXPECT_EQ(o->transform().localPosition.x, 1.0f);
        o->SetActive(false);
    }
}

TEST(AnimatorControllerTest, CheckNamesEveryStateThatDoesNotExist) {
    platform::ScopedLogCapture log;
    AnimatorController ctl;
    ctl.name = "Menu";
    ctl.AddState({.name = "Shown", .next = "Gone"}).AddTransition("Showm", "Out", "Hidden").AddTransition("Shown", "In", "Shown");
    EXPECT_FALSE(ctl.Check());
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_TRUE(log.Contains("Animator controller 'Menu': no state 'Gone' for state 'Shown' to go on to"));
    EXPECT_TRUE(log.Contains("Animator controller 'Menu': no state 'Showm' to leave"));
    EXPECT_TRUE(log.Contains("Animator controller 'Menu': no state 'Hidden' to enter"));

    log.lines.clear();
    ctl.AddState({.name = "Gone"}).AddState({.name = "Hidden"}).AddState({.name = "Showm"});  // later states resolve
    EXPECT_TRUE(ctl.Check());
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
