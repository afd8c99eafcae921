// Checks the animation documents' reader and the library: what a clip and a controller read as
// (tracks per component, lengths from keys or given, interpolations, pictures, states and
// transitions that play in an animator), every kind of broken document refused with a sentence
// that says where, and the library's stand-ins and failure lines for files it cannot use.
#include "engine/animation/animation_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/name_ids.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "platform/files/files.h"
#include "tests/support/test_platform.h"

namespace {

using engine::AnimationClip;
using engine::AnimationHash;
using engine::AnimationLibrary;
using engine::Animator;
using engine::AnimatorController;
using engine::PropertyId;
using engine::Sprite;

// The sprites below hold the addresses of these textures, and the tests compare sprites by
// address, so the textures and sprites live at file scope and outlive the clips that point at
// them.
const engine::Texture kIdlePicture{"art/field/bunny_idle.svg", 150, 192};
const engine::Texture kBlinkPicture{"art/field/bunny_blink.svg", 150, 192};
const Sprite kIdle{"idle", &kIdlePicture, {1.4f, 1.8f}};
const Sprite kBlink{"blink", &kBlinkPicture, {1.4f, 1.8f}};

// The picture lookup given to both the clip reader and the library. It matches the whole path, and
// its nullptr for any other path is what makes the reader say "the game has no picture", as the
// case PictureTheGameLacks expects.
const Sprite* Pictures(std::string_view image) {
    if (image == kIdle.texture->path) return &kIdle;
    if (image == kBlink.texture->path) return &kBlink;
    return nullptr;
}

// Finds a track by the name the engine drives, not the one the document uses: "position" in a
// document is looked up here as "localPosition.x", ".y" or ".z". An empty path means the
// animator's own object. The result points into clip.tracks, so reading into the clip again may
// leave it dangling.
const engine::AnimationTrack* Track(const AnimationClip& clip, std::string_view path, std::string_view property) {
    for (const auto& t : clip.tracks)
        if (t.path == path && t.propertyId == PropertyId(property)) return &t;
    return nullptr;
}

// Binds the reader to the two pictures above. On false, error holds the sentence that the
// broken-document cases compare in full.
bool ReadClip(std::string_view json, AnimationClip& clip, std::string& error) {
    return engine::ReadAnimationClip(json, Pictures, clip, error);
}

TEST(AnimationDocuments, AClipReadsAsOneTrackPerComponentWithItsLengthFromTheKeys) {
    // The scale and scale.y tracks can stand together here because they drive different objects,
    // the root and "Body"; on one object they would be refused, as the case TwoTracksOnOneThing
    // shows. The same goes for the colour of "Body" and the alpha of the root.
    const char* doc = R"({
      "about": "every kind of track",
      "tracks": [
        {"path": "Body/Eye", "property": "position", "keys": [[0, [1, 2, 3]], [0.5, [4, 5, 6]]], "curve": "linear"},
        {"property": "scale", "keys": [[0, 1], [1.25, 2]], "curve": "linear"},
        {"property": "scale.y", "path": "Body", "keys": [[0, 1]]},
        {"property": "rotation", "keys": [[0, 0], [1, 90]], "curve": "ease"},
        {"property": "color", "path": "Body", "keys": [[0, [1, 0.5, 0.25, 1]], [1, [0, 0, 0, 0]]], "curve": "linear"},
        {"property": "alpha", "keys": [[0, 0.5]]},
        {"property": "sprite", "keys": [[0, "art/field/bunny_idle.svg"], [0.8, "art/field/bunny_blink.svg"], [1.0, "art/field/bunny_idle.svg"]]}
      ]
    })";
    AnimationClip clip;
    std::string error;
    ASSERT_TRUE(ReadClip(doc, clip, error)) << error;
    // The scale track ends last, at 1.25 s, after the picture track at 1.0 s, although it is
    // neither the first nor the last track in the document.
    EXPECT_FLOAT_EQ(clip.length, 1.25f);  // the last key of any track
    EXPECT_FALSE(clip.loop);
    // In document order: position splits into three tracks, uniform scale stays one, scale.y and
    // rotation are one each, colour splits into four, and alpha and sprite are one each, 12 in
    // total.
    EXPECT_EQ(clip.tracks.size(), 3u + 1u + 1u + 1u + 4u + 1u + 1u);

    const auto* y = Track(clip, "Body/Eye", "localPosition.y");
    ASSERT_NE(y, nullptr);
    // The y components are 2 at 0 s and 5 at 0.5 s, so the middle of the line is 3.5; reading x or
    // z instead would give 2.5 or 4.5.
    EXPECT_FLOAT_EQ(y->curve.Evaluate(0.25f), 3.5f);
    ASSERT_NE(Track(clip, "", "localScale"), nullptr);  // uniform
    // Halfway to the key at 1.25 s, so halfway from 1 to 2.
    EXPECT_FLOAT_EQ(Track(clip, "", "localScale")->curve.Evaluate(0.625f), 1.5f);
    EXPECT_NE(Track(clip, "Body", "localScale.y"), nullptr);
    const auto* turn = Track(clip, "", "localEulerAngles.z");
    ASSERT_NE(turn, nullptr);
    EXPECT_FLOAT_EQ(turn->curve.Evaluate(0.5f), 45.0f);   // eased: symmetric about the middle
    // The ease curve gives 3·0.01 - 2·0.001 = 0.028 of the turn at a tenth of the time, about 2.5
    // degrees, where a straight line would already be at 9.
    EXPECT_LT(turn->curve.Evaluate(0.1f), 9.0f);          // and slow out of the first key
    const auto* green = Track(clip, "Body", "color.g");
    ASSERT_NE(green, nullptr);
    EXPECT_FLOAT_EQ(green->curve.Evaluate(0.5f), 0.25f);
    EXPECT_NE(Track(clip, "", "color.a"), nullptr);  // alpha is the colour's fourth channel

    // Pictures: each one once in the clip's table, the track holds indices and steps.
    ASSERT_EQ(clip.sprites.size(), 2u);
    // Indices follow first use: idle is 0 and blink is 1. The third key names idle again and
    // reuses index 0, so three keys need a table of two.
    EXPECT_EQ(clip.sprites[0], &kIdle);
    EXPECT_EQ(clip.sprites[1], &kBlink);
    const auto* frames = Track(clip, "", "sprite");
    ASSERT_NE(frames, nullptr);
    // The curve's value is an index into clip.sprites, so it has to jump at the key's own time and
    // never blend: 0 until just before 0.8 s, 1 from 0.8 s, and 0 again at 1.0 s. A value between
    // two indices would name no picture.
    EXPECT_EQ(frames->curve.Evaluate(0.79f), 0.0f);
    EXPECT_EQ(frames->curve.Evaluate(0.8f), 1.0f);
    EXPECT_EQ(frames->curve.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(frames->curve.Evaluate(1.0f), 0.0f);
}

TEST(AnimationDocuments, CurvesBendAsTheirInterpolationSays) {
    struct Case {
        const char* curve;  // "" for the default
        float at075;        // through keys 0 at 0 s, 1 at 1 s, 2 at 2 s
    };
    // Worked from the Hermite basis at s = 3/4 (h01 = 27/32, h11 = -9/64): smooth gives the middle
    // key the neighbours' slope 1 and the first key 0, so 27/32 - 9/64; ease is flat at every key,
    // 27/32; linear is the line; step holds the first key.
    const Case cases[] = {{"", 0.703125f}, {"smooth", 0.703125f}, {"ease", 0.84375f}, {"linear", 0.75f}, {"step", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        // An empty name leaves the "curve" key out of the document altogether, so the first case
        // tests the default itself; it has to give the same 0.703125 as an explicit "smooth".
        const std::string curve = *c.curve ? std::string(R"(, "curve": ")") + c.curve + "\"" : "";
        const std::string doc = R"({"tracks": [{"property": "position.x", "keys": [[0, 0], [1, 1], [2, 2]])" + curve + "}]}";
        AnimationClip clip;
        std::string error;
        ASSERT_TRUE(ReadClip(doc, clip, error)) << error;
        const auto& k = clip.tracks[0].curve;
        EXPECT_NEAR(k.Evaluate(0.75f), c.at075, 1e-5f);
        // Holds for "step" as well: the held value gives way at the key's own time, not after it.
        EXPECT_EQ(k.Evaluate(1.0f), 1.0f);
    }
    // Smooth never passes a key: a hold stays level and a fade after it never rises above it.
    {
        AnimationClip clip;
        std::string error;
        // Both inner keys are places where a slope taken from the neighbours would overshoot. At
        // 0.25 s a falling slope would push the hold above 1, and at 0.4 s, the lowest key, a
        // falling slope would carry the curve below 0 before it climbs to 0.5. Smooth therefore
        // has to be flat at both.
        ASSERT_TRUE(ReadClip(R"({"tracks": [{"property": "alpha", "keys": [[0, 1], [0.25, 1], [0.4, 0], [0.6, 0.5]]}]})", clip, error))
            << error;
        for (float t = 0.0f; t <= 0.6f; t += 0.005f) {
            const float v = clip.tracks[0].curve.Evaluate(t);
            EXPECT_LE(v, 1.0f + 1e-6f) << t;
            EXPECT_GE(v, -1e-6f) << t;
            if (t <= 0.25f) {
                // Exact equality, not a tolerance: between two equal keys with flat slopes nothing
                // may bend the hold, while the bounds above allow for rounding in the moving part.
                EXPECT_EQ(v, 1.0f) << t;
            }
        }
    }
    // A key may carry its own slopes: [time, value, in, out].
    AnimationClip clip;
    std::string error;
    ASSERT_TRUE(ReadClip(R"({"tracks": [{"property": "rotation", "keys": [[0, 0, 0, 4], [1, 1, 0, 0]]}]})", clip, error))
        << error;
    EXPECT_EQ(clip.tracks[0].curve.Keys()[0].outTangent, 4.0f);
    // With an out slope of 4 the value at 0.25 s is 9/64·4 + 5/32·1 = 0.71875, well above the 0.25
    // of a straight line, so the slope is used in playing and not just stored.
    EXPECT_GT(clip.tracks[0].curve.Evaluate(0.25f), 0.25f);
}

TEST(AnimationDocuments, AGivenLengthAndLoopAreKept) {
    AnimationClip clip;
    std::string error;
    // The length of 2 s goes past the last key at 0.5 s. That is allowed, whereas a length that
    // ends before the last key is refused, as the case LengthBeforeTheLastKey shows.
    ASSERT_TRUE(ReadClip(R"({"loop": true, "length": 2, "tracks": [{"property": "alpha", "keys": [[0, 1], [0.5, 0]]}]})",
                         clip, error))
        << error;
    EXPECT_TRUE(clip.loop);
    EXPECT_FLOAT_EQ(clip.length, 2.0f);
    // A pose: every key at 0, so it lasts no time and holds.
    ASSERT_TRUE(ReadClip(R"({"tracks": [{"property": "alpha", "keys": [[0, 0]]}]})", clip, error)) << error;
    // The same clip object has been read into a second time, so the loop and the 2 s of the first
    // document must not survive into this one.
    EXPECT_EQ(clip.length, 0.0f);
    EXPECT_FALSE(clip.loop);
}

// One refused document, shared by the clip and the controller suites. The struct keeps bare
// pointers, so the text must be a literal or a string that lives as long as the tests.
struct Broken {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique within its
    // suite and made of letters, digits and underscores.
    const char* name;
    const char* json;
    const char* error;  // the whole sentence
};

class BrokenClip : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenClip, IsRefusedWithASentenceThatSaysWhere) {
    AnimationClip clip;
    std::string error;
    EXPECT_FALSE(ReadClip(GetParam().json, clip, error));
    // Compared word for word, so a change to the reader's wording, or to how it numbers tracks and
    // keys, has to be made here too.
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenClip,
    ::testing::Values(
        Broken{"NotJson", "{\"tracks\": [\n  {\"property\": \"alpha\",}\n]}", "it is not JSON (line 2, column 24)"},
        Broken{"NotAnObject", "[1, 2]", "it is not a JSON object"},
        Broken{"TooDeep", "{\"tracks\": [[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]}", "it nests more than 16 levels deep"},
        Broken{"UnknownKey", R"({"lenght": 1, "tracks": []})", "the clip has an unknown key 'lenght'"},
        Broken{"NoTracks", R"({"tracks": []})", "it has no tracks: a clip that drives nothing has no use"},
        Broken{"UnknownTrackKey", R"({"tracks": [{"property": "alpha", "keys": [[0, 1]], "ease": true}]})",
               "track 1: has an unknown key 'ease'"},
        Broken{"UnknownTrack", R"({"tracks": [{"property": "alpha", "keys": [[0, 1]]}, {"property": "wobble", "keys": [[0, 1]]}]})",
               "track 2: drives an unknown property 'wobble' (position, position.x, position.y, position.z, rotation, "
               "scale, scale.x, scale.y, scale.z, color, alpha or sprite)"},
        Broken{"NoProperty", R"({"tracks": [{"keys": [[0, 1]]}]})", "track 1: has no property"},
        Broken{"BadPath", R"({"tracks": [{"path": "Body//Eye", "property": "alpha", "keys": [[0, 1]]}]})",
               "track 1: has a path that is not object names joined by '/'"},
        Broken{"KeysOutOfOrder", R"({"tracks": [{"property": "rotation", "keys": [[0, 0], [0.5, 10], [0.3, 0]]}]})",
               "track 1 (rotation): key 3 at 0.3 s does not come after key 2 at 0.5 s"},
        Broken{"TwoKeysAtOneTime", R"({"tracks": [{"property": "rotation", "keys": [[0, 0], [0, 10]]}]})",
               "track 1 (rotation): key 2 at 0 s does not come after key 1 at 0 s"},
        Broken{"NegativeTime", R"({"tracks": [{"property": "rotation", "keys": [[-0.1, 0]]}]})",
               "track 1 (rotation): key 1 has a time that is not a number of seconds from 0 to 60"},
        Broken{"NoKeys", R"({"tracks": [{"property": "scale", "path": "Body", "keys": []}]})",
               "track 1 (scale of 'Body'): has no keys"},
        Broken{"KeyNotAPair", R"({"tracks": [{"property": "scale", "keys": [[0, 1, 2]]}]})",
               "track 1 (scale): key 1 is not [time, value] or [time, value, in slope, out slope]"},
        Broken{"WrongArity", R"({"tracks": [{"property": "position", "keys": [[0, [1, 2]]]}]})",
               "track 1 (position): key 1 has a value that is not a list of 3 numbers"},
        Broken{"NotANumber", R"({"tracks": [{"property": "alpha", "keys": [[0, "1"]]}]})",
               "track 1 (alpha): key 1 has a value that is not a number"},
        Broken{"OutOfRange", R"({"tracks": [{"property": "color", "keys": [[0, [1, 1.5, 1, 1]]]}]})",
               "track 1 (color): key 1 has the value 1.5, outside 0 to 1"},
        Broken{"TwoTracksOnOneThing", R"({"tracks": [{"property": "scale", "keys": [[0, 1]]}, {"property": "scale.y", "keys": [[0, 2]]}]})",
               "track 2 (scale.y): drives localScale.y of its object, which another track drives already"},
        Broken{"AlphaAndColour", R"({"tracks": [{"path": "A", "property": "color", "keys": [[0, [1, 1, 1, 1]]]}, {"path": "A", "property": "alpha", "keys": [[0, 1]]}]})",
               "track 2 (alpha of 'A'): drives color.a of 'A', which another track drives already"},
        Broken{"PictureOutsideArt", R"({"tracks": [{"property": "sprite", "keys": [[0, "../secret.svg"]]}]})",
               "track 1 (sprite): key 1 names '../secret.svg', which is not an SVG path under art/"},
        Broken{"PictureTheGameLacks", R"({"tracks": [{"property": "sprite", "keys": [[0, "art/field/bunny_sad.svg"]]}]})",
               "track 1 (sprite): the game has no picture 'art/field/bunny_sad.svg'"},
        Broken{"SmoothPictures", R"({"tracks": [{"property": "sprite", "curve": "linear", "keys": [[0, "art/field/bunny_idle.svg"]]}]})",
               "track 1 (sprite): pictures only step from one to the next"},
        Broken{"UnknownCurve", R"({"tracks": [{"property": "alpha", "curve": "bouncy", "keys": [[0, 1]]}]})",
               "track 1 (alpha): its curve is not smooth, linear, ease or step"},
        Broken{"NegativeLength", R"({"length": -1, "tracks": [{"property": "alpha", "keys": [[0, 1]]}]})",
               "its length -1 s is negative"},
        Broken{"LengthBeforeTheLastKey", R"({"length": 0.5, "tracks": [{"property": "alpha", "keys": [[0, 1]]}, {"property": "rotation", "keys": [[0, 0], [0.8, 1]]}]})",
               "its length 0.5 s ends before the last key of track 2 at 0.8 s"},
        Broken{"TooLong", R"({"length": 90, "tracks": [{"property": "alpha", "keys": [[0, 1]]}]})",
               "its length 90 s is longer than 60 s"},
        Broken{"LoopWithoutTime", R"({"loop": true, "tracks": [{"property": "alpha", "keys": [[0, 1]]}]})",
               "it loops but lasts no time: give it a length or a key after 0 s"},
        Broken{"LoopNotABool", R"({"loop": 1, "tracks": [{"property": "alpha", "keys": [[0, 1]]}]})",
               "its loop is not true or false"}),
    [](const ::testing::TestParamInfo<Broken>& p) { return std::string(p.param.name); });

TEST(AnimationDocuments, ADocumentLargerThanTheBoundIsRefusedUnread) {
    // The text around the filler takes 13 characters, so the document is 13 bytes over the bound.
    // It is well-formed JSON without tracks, so getting the size sentence rather than the one
    // about tracks shows that the size is checked first.
    const std::string big = "{\"about\": \"" + std::string(engine::MAX_ANIMATION_FILE_BYTES, 'x') + "\"}";
    AnimationClip clip;
    std::string error;
    EXPECT_FALSE(ReadClip(big, clip, error));
    EXPECT_EQ(error, "it is larger than 256 KiB");
}

// A controller over clips handed out by name, as the library does.
class ControllerDocuments : public ::testing::Test {
protected:
    // Two clips that differ in what matters to a state: idle loops for 1 s and moves x by 10 a
    // second, while hop plays once for 0.5 s and doubles the scale. The checks are EXPECT because
    // GoogleTest's ASSERT macros return from the function, which a constructor does not allow.
    ControllerDocuments() {
        std::string error;
        EXPECT_TRUE(ReadClip(R"({"loop": true, "length": 1, "tracks": [{"property": "position.x", "keys": [[0, 0], [1, 10]], "curve": "linear"}]})",
                             idle, error))
            << error;
        EXPECT_TRUE(ReadClip(R"({"tracks": [{"property": "scale", "keys": [[0, 1], [0.5, 2]], "curve": "linear"}]})", hop, error))
            << error;
    }
    // Has three answers: a clip, a null with a reason in why, and a plain null. The reader turns
    // the second into "which cannot be used ..." and the third into "which does not exist". The
    // lambda captures this and hands out the addresses of members, so neither it nor a controller
    // read through it may outlive the fixture.
    engine::ClipLookup Clips() {
        return [this](std::string_view name, std::string& why) -> const AnimationClip* {
            if (name == "idle") return &idle;
            if (name == "hop") return &hop;
            if (name == "broken") why = "cannot be used (animation/clips/broken.json)";
            return nullptr;
        };
    }
    bool Read(std::string_view json, AnimatorController& out, std::string& error) {
        return engine::ReadAnimatorController(json, Clips(), out, error);
    }
    AnimationClip idle, hop;
};

TEST_F(ControllerDocuments, StatesAndTransitionsPlayInAnAnimator) {
    // Hurt comes first and Idle is named as the default, so a reader that simply took the first
    // state would fail. Hurt also has no clip, which is allowed.
    const char* doc = R"({
      "about": "a bunny",
      "default": "Idle",
      "states": [
        {"name": "Hurt"},
        {"name": "Idle", "clip": "idle"},
        {"name": "Hop", "clip": "hop", "next": "Idle", "speed": 2}
      ],
      "transitions": [
        {"from": "Idle", "trigger": "Hop", "to": "Hop"},
        {"from": "any", "trigger": "Ouch", "to": "Hurt"}
      ]
    })";
    AnimatorController controller;
    // Set before the read and checked after it: the name is the caller's, and reading a document
    // must leave it alone.
    controller.name = "bunny";
    std::string error;
    ASSERT_TRUE(Read(doc, controller, error)) << error;
    EXPECT_EQ(controller.name, "bunny");
    ASSERT_EQ(controller.StateCount(), 3);
    EXPECT_EQ(controller.defaultState(), controller.FindState(AnimationHash("Idle")));
    EXPECT_EQ(controller.TriggerCount(), 2);
    EXPECT_TRUE(controller.Check());

    engine::Scene scene;
    Animator* anim;
    {
        // The inner scope closes before the first Tick, so the animator already has its controller
        // when the scene starts to run.
        engine::Scene::Construction build(scene);
        anim = &scene.CreateObject("Bunny").AddComponent<Animator>();
        anim->controller = &controller;
    }
    // An eighth of a second is exact in binary, so the steps add up to the clip's end at 0.5 s
    // without rounding.
    constexpr float kDt = 0.125f;
    scene.Tick(kDt);
    // The default state plays from the first tick: 0.125 s at 10 a second is 1.25.
    EXPECT_FLOAT_EQ(anim->transform().localPosition.x, 1.25f);
    // The trigger is taken up in the next tick, and that same tick already advances the new state:
    // 0.125 s at speed 2 is 0.25 s of the 0.5 s hop, so the scale is halfway from 1 to 2.
    anim->SetTrigger(AnimationHash("Hop"));
    scene.Tick(kDt);  // at speed 2: half of the hop
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).shortNameHash, AnimationHash("Hop"));
    EXPECT_FLOAT_EQ(anim->transform().localScale.x, 1.5f);
    scene.Tick(kDt);  // the hop ends: its last pose, and back to the idle it goes on to
    EXPECT_FLOAT_EQ(anim->transform().localScale.x, 2.0f);
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).shortNameHash, AnimationHash("Idle"));
    // The animator is in Idle, which has no Ouch transition of its own; the one from "any"
    // applies.
    anim->SetTrigger(AnimationHash("Ouch"));
    scene.Tick(kDt);
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).shortNameHash, AnimationHash("Hurt"));
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class BrokenController : public ControllerDocuments, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenController, IsRefusedWithASentenceThatSaysWhere) {
    AnimatorController controller;
    std::string error;
    EXPECT_FALSE(Read(GetParam().json, controller, error));
    EXPECT_EQ(error, GetParam().error);
}

// Builds a controller that is sound except for its number of triggers. Each transition needs a
// trigger name of its own, T0, T1 and so on, since a repeated name would not add to the count.
std::string TooManyTriggers() {
    std::string doc = R"({"states": [{"name": "A"}], "transitions": [)";
    // The bound is inclusive on purpose: it makes one trigger more than MAX_TRIGGERS, 65 names for
    // a limit of 64.
    for (int i = 0; i <= AnimatorController::MAX_TRIGGERS; ++i)
        doc += std::string(i ? "," : "") + R"({"from": "any", "trigger": "T)" + std::to_string(i) + R"(", "to": "A"})";
    return doc + "]}";
}
// Kept at file scope because Broken stores just the c_str() pointer; a temporary string would be
// gone before the test ran. It is defined above the list that uses it, so it is initialised first.
const std::string kTooManyTriggers = TooManyTriggers();

// A fault in a state's own keys or name is reported by its number, and later faults, such as its
// clip, speed or next state, by its name. LoopGoingOn uses the looping idle clip and an existing
// state B, so the loop is the one thing wrong with it.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenController,
    ::testing::Values(
        Broken{"NoStates", R"({"states": []})", "it has no states"},
        Broken{"UnknownKey", R"({"states": [{"name": "A"}], "defaults": "A"})", "the controller has an unknown key 'defaults'"},
        Broken{"UnknownStateKey", R"({"states": [{"name": "A", "loop": true}]})", "state 1 has an unknown key 'loop'"},
        Broken{"NamelessState", R"({"states": [{"clip": "idle"}]})", "state 1 has no name of 1 to 64 plain characters"},
        Broken{"StateNamedAny", R"({"states": [{"name": "any"}]})", "state 1 is named 'any', which transitions use for every state"},
        Broken{"TwoStatesOfOneName", R"({"states": [{"name": "A"}, {"name": "A"}]})", "two states are named 'A'"},
        Broken{"MissingClip", R"({"states": [{"name": "A", "clip": "jump"}]})", "state 'A' plays the clip 'jump', which does not exist"},
        Broken{"BrokenClip", R"({"states": [{"name": "A", "clip": "broken"}]})",
               "state 'A' plays the clip 'broken', which cannot be used (animation/clips/broken.json)"},
        Broken{"ClipNameWithAPath", R"({"states": [{"name": "A", "clip": "../idle"}]})",
               "state 'A' names a clip that is not a file name (a to z, 0 to 9 and _)"},
        Broken{"SpeedZero", R"({"states": [{"name": "A", "clip": "hop", "speed": 0}]})",
               "state 'A' has a speed that is not above 0 and at most 10"},
        Broken{"LoopGoingOn", R"({"states": [{"name": "A", "clip": "idle", "next": "B"}, {"name": "B"}]})",
               "state 'A' loops, so it never goes on to 'B'"},
        Broken{"NextMissing", R"({"states": [{"name": "A", "clip": "hop", "next": "C"}]})",
               "state 'A' goes on to 'C', which is not a state"},
        Broken{"DefaultMissing", R"({"default": "Z", "states": [{"name": "A"}]})", "its default is not one of its states"},
        Broken{"TransitionToAMissingState", R"({"states": [{"name": "A"}], "transitions": [{"from": "any", "trigger": "Go", "to": "B"}]})",
               "transition 1 (Go) leads to 'B', which is not a state"},
        Broken{"TransitionFromAMissingState", R"({"states": [{"name": "A"}], "transitions": [{"from": "Z", "trigger": "Go", "to": "A"}]})",
               "transition 1 (Go) leaves 'Z', which is not a state"},
        Broken{"TransitionWithoutTrigger", R"({"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A"}]})",
               "transition 1 has no trigger of 1 to 64 plain characters"},
        Broken{"TooManyTriggers", kTooManyTriggers.c_str(), "it has more than 64 triggers"}),
    [](const ::testing::TestParamInfo<Broken>& p) { return std::string(p.param.name); });

// The library over a folder of files, as the game reads the assets.
class LibraryTest : public ::testing::Test {
protected:
    // The folder is still empty here. Each test writes its files before its first request, which
    // works because the library reads a file when it is asked for it.
    LibraryTest() : resources(dir.path()), library(&resources, Pictures) {}
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, the resources need the folder's path, and the library keeps to the resources'
    // address.
    test_support::TempDir dir;
    platform::Resources resources;
    AnimationLibrary library;
};

TEST_F(LibraryTest, LoadsByNameOnceAndSharesWhatItLoaded) {
    dir.Write("animation/clips/blink.json",
              R"({"tracks": [{"property": "sprite", "keys": [[0, "art/field/bunny_blink.svg"], [0.1, "art/field/bunny_idle.svg"]]}]})");
    dir.Write("animation/controllers/bunny.json", R"({"states": [{"name": "Blink", "clip": "blink"}]})");
    // Asking for the controller also loads the clip it names, so the Clip call below finds blink
    // already loaded.
    const AnimatorController& bunny = library.Controller("bunny");
    ASSERT_EQ(bunny.StateCount(), 1);
    EXPECT_EQ(bunny.name, "bunny");
    const AnimationClip& blink = library.Clip("blink");
    EXPECT_EQ(bunny.state(0).clip, &blink);  // the controller plays the very clip the scene waits on
    EXPECT_EQ(blink.name, "blink");
    EXPECT_FLOAT_EQ(blink.length, 0.1f);
    // A second request gives the same object, so references and pointers taken earlier, like those
    // an animator or a state holds, stay good.
    EXPECT_EQ(&library.Controller("bunny"), &bunny);
    EXPECT_TRUE(library.failures().empty());
}

TEST_F(LibraryTest, AFileItCannotUseIsAStandInAndOneLineNamingTheFile) {
    dir.Write("animation/clips/hop.json", R"({"tracks": [{"property": "rotation", "keys": [[0, 0], [0.5, 10], [0.3, 0]]}]})");
    dir.Write("animation/controllers/bunny.json", R"({"states": [{"name": "Hop", "clip": "hop"}]})");
    // Two things are wrong here, a clip without a file and an unknown default, and they give two
    // failure lines: the missing clip is reported under its own file, the default under the
    // controller's.
    dir.Write("animation/controllers/fox.json", R"({"states": [{"name": "Run", "clip": "run"}], "default": "Walk"})");
    // The controller stands, playing the broken clip's stand-in: the one line is the clip's.
    const AnimatorController& bunny = library.Controller("bunny");
    ASSERT_EQ(bunny.StateCount(), 1);
    const AnimationClip& hop = library.Clip("hop");
    EXPECT_EQ(bunny.state(0).clip, &hop);
    EXPECT_EQ(hop.length, 0.0f);
    EXPECT_TRUE(hop.tracks.empty());
    // A controller wrong in itself is the stand-in without states.
    EXPECT_EQ(library.Controller("fox").StateCount(), 0);
    const AnimationClip& gone = library.Clip("gone");
    EXPECT_EQ(gone.length, 0.0f);
    library.Clip("gone");  // asked again: still one line
    // Refused for its name, not for a missing file, so a name cannot lead out of the clips folder.
    library.Clip("../hop");
    // The order is that in which the faults are met. Loading a controller loads its clips on the
    // way, so run.json comes before the line of fox.json, the controller that asked for it.
    const std::vector<std::string> expected{
        "animation/clips/hop.json: track 1 (rotation): key 3 at 0.3 s does not come after key 2 at 0.5 s",
        "animation/clips/run.json: there is no such file, or it cannot be read",
        "animation/controllers/fox.json: its default is not one of its states",
        "animation/clips/gone.json: there is no such file, or it cannot be read",
        "animation/clips/../hop.json: a clip's name is a file name: a to z, 0 to 9 and _",
    };
    EXPECT_EQ(library.failures(), expected);

    // The stand-ins play: they drive nothing and never fail.
    engine::Scene scene;
    Animator* anim;
    {
        engine::Scene::Construction build(scene);
        anim = &scene.CreateObject("Bunny").AddComponent<Animator>();
        anim->controller = &bunny;
    }
    // The controller has no transitions, so "Hop" is the name of a state here and not of a
    // trigger. Setting an unknown trigger must do no harm, and the animator stays in its sole
    // state.
    anim->SetTrigger(AnimationHash("Hop"));
    scene.Tick(0.1f);
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).shortNameHash, AnimationHash("Hop"));
    EXPECT_EQ(anim->transform().localRotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(LibraryTest, AFileLargerThanTheBoundIsNotRead) {
    // One byte over the bound, and all blanks: were it parsed, the failure would be about JSON and
    // not about size.
    dir.Write("animation/clips/huge.json", std::string(engine::MAX_ANIMATION_FILE_BYTES + 1, ' '));
    library.Clip("huge");
    ASSERT_EQ(library.failures().size(), 1u);
    EXPECT_EQ(library.failures()[0], "animation/clips/huge.json: it is larger than 256 KiB");
}

TEST(AnimationLibraryWithoutResources, FailsEveryRequestWithoutReadingAnything) {
    AnimationLibrary library(nullptr, Pictures);
    // A null resources pointer is allowed. The caller still gets a controller it can refer to, one
    // without states, and the reason goes to failures().
    EXPECT_EQ(library.Controller("bunny").StateCount(), 0);
    ASSERT_EQ(library.failures().size(), 1u);
    EXPECT_EQ(library.failures()[0], "animation/controllers/bunny.json: the game has no resources to read it from");
}

}  // namespace
