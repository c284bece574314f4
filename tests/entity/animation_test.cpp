// QUORL::ANIMATION: curve evaluation, clips, channels, the player's states
// and the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MORPH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"

using QUORL::ANIMATION;
using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::NODE;
using QUORL::OBJECT;

namespace {

// One second in curve time, 46186158000 ticks. Frame deltas are in milliseconds, key and clip
// times in ticks.
constexpr int64_t Second = 1000 * ANIMATION::TicksPerMillisecond;

// The frame delta, registry, entities, nodes, materials and image cache are shared by the whole
// process, so each test puts them back before the next one starts.
class EntityAnimation : public ::testing::Test {
 protected:
  void TearDown() override {
    QUORL::SCENE::FrameDelta = 0;
    ANIMATION::ClearRegistry();
    ENTITY::DeleteAll();
    NODE::DeleteAll();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
  }
};

// Keeps the callbacks in the order they arrive. Object and set are stored for "finished" only, so
// their indexes count finished events, not all events.
struct RECORDINGOBSERVER : ANIMATION::OBSERVER {
  bool OnFinished(OBJECT* object, ANIMATION* set) override {
    events.push_back("finished");
    objects.push_back(object);
    sets.push_back(set);
    return true;
  }
  bool OnLooped(OBJECT*, ANIMATION*) override {
    events.push_back("looped");
    return true;
  }
  std::vector<std::string> events;
  std::vector<OBJECT*> objects;
  std::vector<ANIMATION*> sets;
};

// An object playing a set with clip 1 from start to end.
struct PLAYING {
  // The clip is made before SetAnimation because the player creates its states from the clips it
  // finds there. Play then starts the one with id 1.
  PLAYING(int64_t start, int64_t end, bool loop) {
    clip = set.CreateClip(1);
    clip->name = "walk";
    clip->start = start;
    clip->end = end;
    clip->loop = loop;
    object.GetPlayer().SetAnimation(&set);
    object.GetPlayer().AddObserver(&observer);
    object.GetPlayer().Play(1);
  }
  // Runs before the members are destroyed, which happens in reverse order: observer, object, then
  // set. The player lets go of the set while all of them still exist.
  ~PLAYING() { object.GetPlayer().SetAnimation(nullptr); }
  // States are looked up by clip id, so 1 means the clip created above and not the second entry.
  int64_t Time() { return object.GetPlayer().GetStates()[1].time; }
  int32_t Code() { return object.GetPlayer().GetState(1); }

  // Declared before the object so that it outlives the object, whose player points at it.
  ANIMATION set;
  ANIMATION::CLIP* clip = nullptr;
  OBJECT object;
  RECORDINGOBSERVER observer;
};

TEST_F(EntityAnimation, FramesAdvanceByWholeMillisecondsOfTicks) {
  EXPECT_EQ(ANIMATION::TicksPerMillisecond * 500, 23093079000LL);
  PLAYING play(0, 100 * Second, false);
  QUORL::SCENE::FrameDelta = 500;
  play.object.Update();
  EXPECT_EQ(play.Time(), 23093079000LL);
  QUORL::SCENE::FrameDelta = 50;
  // Ten frames of 50 ms must land on exactly the same tick as one frame of 500 ms. Rounding in
  // each frame would make them drift apart.
  for (int frame = 0; frame < 10; frame++) play.object.Update();
  EXPECT_EQ(play.Time(), 2 * 23093079000LL);
}

TEST_F(EntityAnimation, CurveEvaluationRules) {
  struct CASE {
    const char* what;
    std::vector<ANIMATION::CURVEKEY> keys;
    // Index of the key that starts the segment used last. The search begins there and wraps to the
    // first key if nothing later fits.
    int32_t cursor;
    int64_t t;
    // The curve's values start at 9, so a 9 here marks a component that the evaluation did not
    // write.
    std::vector<float> expected;  // four values
    int32_t cursorAfter;
  };
  using K = ANIMATION::CURVEKEY;
  // Between two keys a linear curve writes the first component only, while a constant one copies
  // all four from the key on its left. Before the first key, after the last and exactly on a key,
  // all four are copied whatever the kind.
  const int32_t L = ANIMATION::INTERPOLATION_LINEAR, C = ANIMATION::INTERPOLATION_CONSTANT;
  // Interpolates three components and sets the fourth to 0: halfway from zeros to {2, 4, 6, 8}
  // gives {1, 2, 3, 0}.
  const int32_t V = ANIMATION::INTERPOLATION_VECTOR;
  const CASE cases[] = {
      {"linear halfway", {K{0, {1, 0, 0, 0}, L}, K{Second, {3, 0, 0, 0}, L}}, 0, 23093079000LL, {2, 9, 9, 9}, 0},
      {"before the first key", {K{Second, {4, 5, 6, 7}, L}, K{2 * Second, {8, 8, 8, 8}, L}}, 0, 0, {4, 5, 6, 7}, 0},
      {"after the last key", {K{0, {4, 5, 6, 7}, L}, K{Second, {1, 2, 3, 4}, L}}, 0, 5 * Second, {1, 2, 3, 4}, 0},
      {"constant, then a key at exactly t",
       {K{0, {1, 1, 1, 1}, C}, K{Second, {2, 5, 6, 7}, L}, K{2 * Second, {3, 0, 0, 0}, L}},
       0,
       Second,
       {2, 5, 6, 7},
       1},
      {"constant holds its values",
       {K{0, {1, 2, 3, 4}, C}, K{Second, {5, 5, 5, 5}, C}},
       0,
       Second / 2,
       {1, 2, 3, 4},
       0},
      {"wrap search from cursor 2",
       {K{0, {0, 0, 0, 0}, V}, K{Second, {2, 4, 6, 8}, V}, K{2 * Second, {0, 0, 0, 0}, V}},
       2,
       Second / 2,
       {1, 2, 3, 0},
       0},
      {"wrap search finds segment 1",
       {K{0, {0, 0, 0, 0}, L}, K{Second, {10, 0, 0, 0}, L}, K{2 * Second, {20, 0, 0, 0}, L},
        K{3 * Second, {30, 0, 0, 0}, L}},
       2,
       3 * Second / 2,
       {15, 9, 9, 9},
       1},
  };
  for (const CASE& c : cases) {
    ANIMATION::CURVE curve;
    curve.keys = c.keys;
    // The keys were put straight into the vector without AddKey, so the curve's range has to be
    // brought up to date before it is evaluated.
    curve.UpdateRange();
    curve.cursor = c.cursor;
    for (float& v : curve.value) v = 9;
    curve.Evaluate(c.t);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(curve.value[i], c.expected[size_t(i)], 1e-5) << c.what << " [" << i << "]";
    EXPECT_EQ(curve.cursor, c.cursorAfter) << c.what;
  }

  ANIMATION::CURVE empty;
  empty.value[0] = 7;
  empty.Evaluate(Second);  // no keys: the value stays
  EXPECT_EQ(empty.value[0], 7.0f);
}

TEST_F(EntityAnimation, QuaternionAndBezierKeys) {
  ANIMATION::CURVE turn;
  // Sine and cosine of 45 degrees, the half angle of a quarter turn, which is what a quaternion
  // stores.
  const double half = std::sqrt(0.5);
  // Identity to a quarter turn about z written as its negative (the long
  // way round): the short way is taken, so halfway is an eighth turn.
  turn.AddKey(0, 0, 0, 0, 2, ANIMATION::INTERPOLATION_QUATERNION);
  turn.AddKey(Second, 0, 0, -half, -half, ANIMATION::INTERPOLATION_QUATERNION);
  turn.Evaluate(Second / 2);
  // Halfway is a turn of 45 degrees, so the half angle is pi/8. It only comes out right if the
  // first key, written with length 2, has been normalised.
  EXPECT_NEAR(turn.value[2], std::sin(M_PI / 8), 1e-6);
  EXPECT_NEAR(turn.value[3], std::cos(M_PI / 8), 1e-6);
  // Nearly equal ends: normalised linear interpolation.
  ANIMATION::CURVE close;
  close.AddKey(0, 0, 0, 0, 1, ANIMATION::INTERPOLATION_QUATERNION);
  close.AddKey(Second, 0, 0, 0.01, 1, ANIMATION::INTERPOLATION_QUATERNION);
  close.Evaluate(Second / 2);
  const double z = 0.005 / std::sqrt(1.0 + 0.005 * 0.005);  // approximately, before normalising the end key
  EXPECT_NEAR(close.value[2], z, 1e-4);
  // A plain linear blend would be slightly shorter than 1; unit length shows that the result was
  // normalised again.
  EXPECT_NEAR(close.value[2] * close.value[2] + close.value[3] * close.value[3], 1.0, 1e-6);

  ANIMATION::CURVE bezier;
  bezier.AddKey(0, 0, 0, 0, 0, ANIMATION::INTERPOLATION_BEZIER);
  bezier.AddKey(Second, 1, 0, 0, 0, ANIMATION::INTERPOLATION_BEZIER);
  // A marker that differs from both key values, to show whether Evaluate wrote anything.
  bezier.value[0] = -1;
  bezier.Evaluate(Second / 2);
  EXPECT_EQ(bezier.value[0], -1.0f);  // no segment: left alone
  // The curve's shape comes from the segment's control points. A straight blend of the keys 0 and
  // 1 would give 0.25 at a quarter of the way, not 0.15625.
  ANIMATION::SEGMENT segment;
  segment.p0 = {0, 0};
  segment.p1 = {0, 0};
  segment.p2 = {0, 1};
  segment.p3 = {0, 1};
  bezier.segments.push_back(segment);
  bezier.Evaluate(Second / 4);
  EXPECT_NEAR(bezier.value[0], 0.15625f, 1e-6);  // 3u^2 - 2u^3 at 1/4
  EXPECT_NEAR(bezier.segments[0].scratch.y, 0.25f, 1e-6);
  EXPECT_EQ(ANIMATION::SEGMENT::Binomial(4, 2), 6.0f);
}

// Playback keeps what it prepared for the segment at the cursor: stepping
// forward (and past the end, and round again) must give what a fresh curve
// gives at each time, and a curve whose keys changed must forget it.
TEST_F(EntityAnimation, ForwardPlaybackMatchesFreshEvaluation) {
  const double half = std::sqrt(0.5);
  for (int32_t kind : {int32_t(ANIMATION::INTERPOLATION_LINEAR), int32_t(ANIMATION::INTERPOLATION_QUATERNION)}) {
    ANIMATION::CURVE played;
    played.AddKey(0, 1, 0, 0, 1, kind);
    played.AddKey(Second, 0, half, 0, half, kind);
    played.AddKey(Second + Second / 3, -3, 0, 0, -1, kind);  // the long way round
    played.AddKey(2 * Second, 0, 0, 1, 0.01, kind);
    played.UpdateRange();
    // Steps of 37 ms do not divide the key times, so segments are entered at uneven places. The
    // first few times are negative and lie before the first key.
    for (int64_t t = -Second / 10; t < 5 * Second; t += 37 * ANIMATION::TicksPerMillisecond) {
      // Past 2 seconds the curve is beyond its last key. At 3 seconds the time jumps back to 0, so
      // the cursor has to go backwards.
      const int64_t at = t % (3 * Second);  // wraps round once
      played.Evaluate(at);
      ANIMATION::CURVE fresh;
      // Only the keys are copied. Cursor and prepared segment start out new, which makes this
      // curve the reference.
      fresh.keys = played.keys;
      fresh.UpdateRange();
      fresh.Evaluate(at);
      // A linear key writes the first component only; the others keep what
      // earlier evaluations left.
      const int written = kind == ANIMATION::INTERPOLATION_LINEAR ? 1 : 4;
      for (int i = 0; i < written; i++) ASSERT_NEAR(played.value[i], fresh.value[i], 1e-6) << kind << " at " << at;
    }
  }

  ANIMATION::CURVE edited;
  edited.AddKey(0, 0, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  edited.AddKey(Second, 10, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  edited.UpdateRange();
  edited.Evaluate(Second / 2);
  // The key times and their number stay the same, so the curve cannot notice the edit by itself;
  // UpdateRange is what discards the prepared segment. Halfway from 0 to 20 is 10, while stale
  // data would still give 5.
  edited.keys[1].values[0] = 20;
  edited.UpdateRange();
  edited.Evaluate(Second / 2);
  EXPECT_FLOAT_EQ(edited.value[0], 10.0f);
}

TEST_F(EntityAnimation, NonLoopingClipFinishesOnceThenStops) {
  PLAYING play(0, Second, false);
  // Two frames of 600 ms: the first stops short of the 1000 ms end, the second passes it.
  QUORL::SCENE::FrameDelta = 600;
  play.object.Update();
  EXPECT_EQ(play.Code(), ANIMATION::STATE_PLAYING);
  EXPECT_TRUE(play.observer.events.empty());

  play.object.Update();  // 1200 ms: at or past the end
  EXPECT_EQ(play.Code(), ANIMATION::STATE_FINISHED);
  ASSERT_EQ(play.observer.events, std::vector<std::string>{"finished"});
  EXPECT_EQ(play.observer.objects[0], &play.object);
  EXPECT_EQ(play.observer.sets[0], &play.set);

  LogCapture log;
  // Finishing takes two frames. The observer is told in the frame that reaches the end, and the
  // next frame logs the message and turns the state to stopped.
  play.object.Update();
  EXPECT_EQ(play.Code(), ANIMATION::STATE_STOPPED);
  EXPECT_EQ(log.TextsFrom("QUORL::ANIMATION::Update"), std::vector<std::string>{"walk Finished!"});
  EXPECT_EQ(log.From("QUORL::ANIMATION::Update")[0].level, 1);
  // A stopped clip no longer reports anything, so the count stays at one.
  play.object.Update();
  EXPECT_EQ(play.observer.events.size(), 1u);
}

TEST_F(EntityAnimation, LoopingClipWrapsByTheEnd) {
  const int64_t ms = ANIMATION::TicksPerMillisecond;
  struct CASE {
    int64_t before, delta;  // time before the frame, frame milliseconds
    // One frame subtracts the clip's end once at most: 2500 ms becomes 1500 ms, not 500 ms. A time
    // exactly at the end is not wrapped.
    int64_t after;
    // The observer is told only if the time is still at or past the end after the wrap. A wrap
    // that lands inside the clip, such as 1200 to 200 ms, goes unreported.
    bool looped;
  };
  const CASE cases[] = {
      {900 * ms, 300, 200 * ms, false},  // 1200 - end, not 1200 - (end - start)
      {900 * ms, 100, 1000 * ms, true},  // exactly at the end: no wrap, reported
      {2500 * ms, 0, 1500 * ms, true},   // still past the end after the wrap
  };
  for (const CASE& c : cases) {
    PLAYING play(100 * ms, 1000 * ms, true);
    // Overwrites the time after Play has set up the state, so the single Update below starts from
    // the row's value.
    play.object.GetPlayer().GetStates()[1].time = c.before;
    QUORL::SCENE::FrameDelta = static_cast<int32_t>(c.delta);
    play.object.Update();
    // Wrapped times pass through single precision.
    const int64_t expected = c.after == 1000 * ms ? c.after : int64_t(float(double(c.after)));
    // A float has 24 significant bits, so near 200 ms, about 9.2 billion ticks, it can only hold
    // multiples of 1024. The expected value is rounded in the same way to allow an exact
    // comparison.
    EXPECT_EQ(play.Time(), expected) << c.before;
    EXPECT_EQ(play.Code(), ANIMATION::STATE_PLAYING);
    EXPECT_EQ(play.observer.events.size(), c.looped ? 1u : 0u) << c.before;
  }
}

TEST_F(EntityAnimation, PlayerStates) {
  PLAYING play(0, Second, false);
  ANIMATION::PLAYER& player = play.object.GetPlayer();
  play.set.CreateClip(2);
  // A marker time: restarting the clip would overwrite it.
  player.GetStates()[1].time = 77;
  player.SwitchTo(1);  // already playing: nothing changes
  EXPECT_EQ(play.Time(), 77);
  EXPECT_EQ(player.GetStates().size(), 1u);
  // Even reading a state can add one: asking for an unknown clip inserts a stopped entry, so the
  // size grows from 1 to 2.
  EXPECT_EQ(player.GetState(3), ANIMATION::STATE_STOPPED);  // a stopped entry is made
  EXPECT_EQ(player.GetStates().size(), 2u);
  player.SwitchTo(2);  // stopped: every other state goes
  EXPECT_EQ(player.GetStates().size(), 1u);
  EXPECT_EQ(player.GetState(2), ANIMATION::STATE_PLAYING);

  // The switch above removed the entry for clip 1; setting a state brings it back.
  player.SetState(1, ANIMATION::STATE_PAUSED);
  player.StopAll();
  // StopAll leaves the clips in the reset state, not the stopped one. Paused and playing clips end
  // up the same.
  EXPECT_EQ(player.GetState(1), ANIMATION::STATE_RESET);
  EXPECT_EQ(player.GetState(2), ANIMATION::STATE_RESET);

  // SetTime goes through single precision and keeps the code.
  play.clip->start = 3;
  play.clip->end = 3 + 46186158000LL;
  // The fraction is scaled by the clip's length and the start is added afterwards, so only the
  // product loses precision and the offset of 3 stays exact.
  player.SetTime(1, 0.3f);
  EXPECT_EQ(play.Time(), 3 + int64_t(0.3f * float(46186158000LL)));
  EXPECT_EQ(player.GetState(1), ANIMATION::STATE_RESET);
  float fraction = -1;
  EXPECT_TRUE(player.GetTime(1, fraction));
  EXPECT_NEAR(fraction, 0.3f, 1e-6);
  // A clip without a state makes GetTime answer false.
  EXPECT_FALSE(player.GetTime(9, fraction));
  // The clip carries a status of its own, which reaches the player only through ApplyClipStatus;
  // here 2 becomes paused.
  play.set.GetClip(2)->status = 2;
  player.ApplyClipStatus();
  EXPECT_EQ(player.GetState(2), ANIMATION::STATE_PAUSED);

  // Setting the same set again discards the paused and reset codes from above.
  player.SetAnimation(&play.set);  // one stopped state per clip
  EXPECT_EQ(player.GetStates().size(), 2u);
  EXPECT_EQ(player.GetState(1), ANIMATION::STATE_STOPPED);
}

TEST_F(EntityAnimation, PausedAndResetClipsEvaluateWithoutAdvancing) {
  PLAYING play(0, Second, false);
  ANIMATION::CURVE* curve = play.clip->AddCurve();
  curve->AddKey(0, 0, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  curve->AddKey(Second, 10, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  curve->UpdateRange();
  // Not zero, so a clip that wrongly advanced would show a changed time.
  QUORL::SCENE::FrameDelta = 100;
  ANIMATION::PLAYER& player = play.object.GetPlayer();
  player.SetState(1, ANIMATION::STATE_PAUSED);
  player.GetStates()[1].time = Second / 2;
  play.object.Update();
  EXPECT_EQ(play.Time(), Second / 2);
  // Half of the way from 0 to 10: a paused clip still poses its target at the time it was left at.
  EXPECT_FLOAT_EQ(curve->value[0], 5.0f);
  // The code is written directly, so the time set above stays at half a second and the zero below
  // can only come from evaluating at the start.
  player.GetStates()[1].code = ANIMATION::STATE_RESET;
  play.object.Update();
  EXPECT_EQ(play.Time(), Second / 2);  // evaluated at 0, the time kept
  EXPECT_FLOAT_EQ(curve->value[0], 0.0f);
}

TEST_F(EntityAnimation, ChannelsBuildTheirValueAndFindTheirTargets) {
  OBJECT object;
  NODE* arm = NODE::Create();
  arm->SetName("arm");
  object.AddNode(NODE::Create());
  // Added second, so the name "arm" must resolve to index 1 and not to the unnamed node at 0.
  object.AddNode(arm);

  ANIMATION::CURVE x, all;
  x.value[0] = 4;
  all.components = 4;
  for (int i = 0; i < 4; i++) all.value[i] = float(10 + i);
  ANIMATION::CHANNEL channel;
  channel.targetName = "arm";
  channel.property = ANIMATION::PROPERTY_TRANSLATION;
  // Markers in components that have no curve: the first must be cleared because a translation uses
  // it, the second must survive because a translation has only three parts.
  channel.value[1] = 99;
  channel.value[3] = 42;
  channel.constants[2] = 7;
  channel.curves[0] = &x;
  ANIMATION set;
  // The clip gets a copy on the heap. The local channel stays separate and takes over the index
  // once Bind has worked it out.
  set.CreateClip(0)->channels.push_back(new ANIMATION::CHANNEL(channel));
  set.Bind(&object);
  channel.boundIndex = set.GetClip(0)->channels[0]->boundIndex;
  EXPECT_EQ(channel.boundIndex, 1);

  // Each component comes from its curve if there is one, otherwise from its constant, and is zero
  // without either. That gives x from the curve, y as 0 and z from the constant 7.
  channel.Apply(&object);
  EXPECT_EQ(channel.value[0], 4.0f);
  EXPECT_EQ(channel.value[1], 0.0f);  // zeroed
  EXPECT_EQ(channel.value[2], 7.0f);
  EXPECT_EQ(channel.value[3], 42.0f);  // left
  EXPECT_EQ(arm->GetPosition().x, 4.0f);
  EXPECT_EQ(arm->GetPosition().z, 7.0f);

  channel.curves[0] = &all;  // a four-component curve sets everything
  channel.Apply(&object);
  EXPECT_EQ(channel.value[3], 13.0f);

  channel.boundIndex = 5;  // out of range: skipped
  // Moves the node away from the last applied position, so a write through the bad index would be
  // visible.
  arm->SetPosition(0, 0, 0);
  channel.Apply(&object);
  EXPECT_EQ(arm->GetPosition().x, 0.0f);
}

TEST_F(EntityAnimation, MaterialAndMorphChannelsSkipMissingTargets) {
  MATERIAL* red = MATERIAL::LIBRARY::Instance()->Create("red");
  ANIMATION::CURVE colour;
  colour.components = 4;
  colour.value[0] = 0.5f;
  ANIMATION::CHANNEL channel;
  channel.targetKind = "material";
  channel.property = ANIMATION::PROPERTY_MATERIALCOLOR;
  channel.curves[0] = &colour;
  channel.targetName = "red";
  // Material channels find their target by name in the library, so they need neither an object nor
  // a bound index.
  channel.Apply(nullptr);
  EXPECT_EQ(red->baseColour.r, 0.5f);
  channel.targetName = "never made";
  channel.Apply(nullptr);
  // Applying to an unknown name must not create that material as a side effect.
  EXPECT_EQ(MATERIAL::LIBRARY::Instance()->Find("never made"), nullptr);

  OBJECT object;
  ENTITY* plain = object.AddEntity(ENTITY::Create());
  ENTITY* morphed = object.AddEntity(ENTITY::Create());
  QUORL::MORPH morph;
  morphed->SetMorph(&morph);
  ANIMATION::CURVE weight;
  weight.value[0] = 0.25f;
  ANIMATION::CHANNEL morpher;
  morpher.targetKind = "morpher";
  morpher.property = ANIMATION::PROPERTY_WEIGHTS;
  morpher.curves[0] = &weight;
  // All three indexes must be passed over quietly, without touching the morph that belongs to
  // entity 1.
  for (int32_t index : {-1, 0, 7}) {
    morpher.boundIndex = index;  // none, an entity without morph, out of range
    morpher.Apply(&object);
  }
  EXPECT_EQ(morph.weights[0], 0.0f);
  morpher.boundIndex = 1;
  morpher.Apply(&object);
  EXPECT_EQ(morph.weights[0], 0.25f);
  (void)plain;
}

TEST_F(EntityAnimation, RegistryFindsWithoutAdding) {
  ANIMATION* figure = new ANIMATION;
  figure->name = "figure.quorl";
  ANIMATION::Register(figure);
  // A null set is ignored and adds no entry, as the count below shows.
  ANIMATION::Register(nullptr);
  EXPECT_EQ(ANIMATION::GetRegistryCount(), 1);
  EXPECT_EQ(ANIMATION::Find("figure.quorl"), figure);
  EXPECT_EQ(ANIMATION::Find("unknown"), nullptr);
  // A failed lookup must not insert an empty entry under the name it was asked for.
  EXPECT_EQ(ANIMATION::GetRegistryCount(), 1);

  ANIMATION other;
  other.name = "figure.quorl";
  // The false keeps ownership with the test. The set lives on the stack, so the registry must
  // never delete it.
  ANIMATION::Register(&other, false);  // replaces; the test keeps it
  EXPECT_EQ(ANIMATION::Find("figure.quorl"), &other);
  // A dying set removes the entry under its name only if that entry still points to itself. Going
  // by the name alone would throw out the replacement.
  delete figure;  // no longer the registered one: the entry stays
  EXPECT_EQ(ANIMATION::Find("figure.quorl"), &other);
  ANIMATION::ClearRegistry();  // deletes neither: one is gone, one is not its
  EXPECT_EQ(ANIMATION::GetRegistryCount(), 0);

  {
    // Destroyed at the end of this block while still registered, so its destructor has to take it
    // out of the registry.
    ANIMATION shortLived;
    shortLived.name = "gone";
    ANIMATION::Register(&shortLived);
  }
  EXPECT_EQ(ANIMATION::Find("gone"), nullptr);  // a dying set leaves the registry
  ANIMATION::ClearRegistry();                   // and is not deleted again
}

// The registry deletes what it owns at ClearRegistry, displaced sets
// included (players may still point at them), each once; the address and
// leak checkers prove it.
TEST_F(EntityAnimation, ClearRegistryDeletesTheSetsItOwnsOnce) {
  ANIMATION* first = new ANIMATION;
  first->name = "shared.fbx";
  first->CreateClip(0);
  ANIMATION::Register(first);
  ANIMATION::Register(first);  // again: still one entry, one deletion
  ANIMATION* second = new ANIMATION;
  second->name = "shared.fbx";
  ANIMATION::Register(second);  // displaces the first, which stays owned
  ANIMATION* other = new ANIMATION;
  other->name = "other.fbx";
  ANIMATION::Register(other);
  // Entries are counted by name: three sets are owned, but two share a name.
  EXPECT_EQ(ANIMATION::GetRegistryCount(), 2);
  EXPECT_EQ(ANIMATION::Find("shared.fbx"), second);

  OBJECT object;
  // The player points at the displaced set, the reason such a set is kept until ClearRegistry
  // instead of being deleted when it is replaced.
  object.GetPlayer().SetAnimation(first);
  ANIMATION::ClearRegistry();
  EXPECT_EQ(ANIMATION::GetRegistryCount(), 0);
  EXPECT_EQ(ANIMATION::Find("shared.fbx"), nullptr);
  // A set made again under the name starts afresh.
  ANIMATION* again = new ANIMATION;
  again->name = "shared.fbx";
  // Nothing in this test deletes the new set; the ClearRegistry call in TearDown does.
  ANIMATION::Register(again);
  EXPECT_EQ(ANIMATION::Find("shared.fbx"), again);
  // The object only forgets its set when it dies.
}

TEST_F(EntityAnimation, CopiedClipsDriveTheirOwnCurves) {
  ANIMATION source;
  ANIMATION::CLIP* clip = source.CreateClip(4);
  clip->name = "idle";
  clip->end = Second;
  clip->loop = false;
  clip->speed = 2;
  ANIMATION::CURVE* curve = clip->AddCurve();
  curve->AddKey(0, 1, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  curve->AddKey(Second, 2, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  ANIMATION::SEGMENT segment;
  segment.p3 = {1, 1};
  curve->segments.push_back(segment);
  ANIMATION::CHANNEL* channel = clip->AddChannel();
  channel->targetKind = "node";
  channel->targetName = "arm";
  channel->boundIndex = 3;
  channel->curves[0] = curve;

  ANIMATION copy;
  copy.Copy(source);
  ANIMATION::CLIP* copied = copy.GetClip(4);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->name, "idle");
  EXPECT_FALSE(copied->loop);
  EXPECT_EQ(copied->speed, 2.0f);
  ASSERT_EQ(copied->curves.size(), 1u);
  // The copy has its own curve object, since evaluating a curve changes its cursor and values and
  // two sets must not disturb each other.
  EXPECT_NE(copied->curves[0], curve);
  EXPECT_EQ(copied->curves[0]->keyCount, 2);
  EXPECT_EQ(copied->curves[0]->segments[0].p3.y, 1.0f);
  ASSERT_EQ(copied->channels.size(), 1u);
  // The channel's pointer must lead to the copied curve. If it were taken over unchanged, the copy
  // would follow the source's curve and dangle once the source is gone.
  EXPECT_EQ(copied->channels[0]->curves[0], copied->curves[0]);
  EXPECT_EQ(copied->channels[0]->targetName, "arm");
  EXPECT_EQ(copied->channels[0]->targetKind, "");  // not copied
  // An index belongs to the object the source was bound to, so the copy starts unbound and needs
  // its own Bind.
  EXPECT_EQ(copied->channels[0]->boundIndex, -1);
  EXPECT_EQ(copied->status, 0);  // a new clip's status

  // There is no clip 5, so clip 4 must simply end up inactive.
  copy.SetActiveClip(5);
  EXPECT_FALSE(copied->active);
}

}  // namespace
