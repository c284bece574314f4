// QUORL::ANIMATION: the entity layer's keyframe animation.
//
// An animation set (QUORL::ANIMATION) holds clips by id. A clip evaluates
// its key curves, then its channels route the curve values (and fixed
// components) to targets: the object's nodes, materials of the material
// library, or the morph targets of the object's entities. Every object
// carries a PLAYER with one STATE (code and time) per clip; the object's
// update advances the attached set once per frame by the scene's frame delta.
// Observers hear when a clip finishes or loops.
//
// Time is a signed 64-bit tick count, 46,186,158 ticks per millisecond.
//
// Ownership: a set owns its clips, a clip its curves and channels, a curve
// its Bezier segments. Channels point at curves of their own clip. The
// registry owns the sets registered into it (a set a model file's objects
// share by name has no single object to free it), replaced ones included,
// and deletes them at ClearRegistry, the application's last teardown; a
// set registered with registryOwns false belongs to whoever made it. The
// players only point at sets. A set leaves the registry when it is
// destroyed, so one deleted by hand is never deleted again.
//
// Sections: records (keys, segments, curves, channels, clips, states),
// interfaces (ANIMABLE, OBSERVER), PLAYER, the set and its registry.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QUORL {

class OBJECT;

class ANIMATION {
 public:
  static constexpr int64_t TicksPerMillisecond = 46186158;

  // A computed time as ticks: NaN is 0, and a time past about 2.7 years
  // either way stops at +-4e18, where two times, their difference and a
  // frame's step still fit a tick count.
  static int64_t Ticks(double ticks);

  // What a channel sets on its target.
  enum PROPERTY : int32_t {
    PROPERTY_TRANSLATION = 1,
    PROPERTY_ROTATION = 2,  // Euler angles in degrees
    PROPERTY_SCALE = 3,
    PROPERTY_VISIBILITY = 4,  // read from the fourth value
    PROPERTY_WEIGHTS = 5,     // morph target weights
    PROPERTY_QUATERNION = 6,
    PROPERTY_MATERIALCOLOR = 7,
  };

  // How a key interpolates towards the next one.
  enum INTERPOLATION : int32_t {
    INTERPOLATION_CONSTANT = 0,
    INTERPOLATION_LINEAR = 1,      // first component
    INTERPOLATION_BEZIER = 2,      // first component, through the key's segment
    INTERPOLATION_QUATERNION = 3,  // all four, spherical
    INTERPOLATION_VECTOR = 4,      // first three, linear; the fourth becomes 0
  };

  // A player's code for one clip.
  enum STATECODE : int32_t {
    STATE_STOPPED = 0,
    STATE_PAUSED = 1,  // evaluated at its time, not advanced
    STATE_PLAYING = 2,
    STATE_RESET = 3,     // evaluated at time 0
    STATE_FINISHED = 4,  // reported (and stopped) at the next update
  };

  // ============================================================ records

  struct CURVEKEY {
    int64_t time = 0;
    double values[4] = {0, 0, 0, 0};
    int32_t interpolation = INTERPOLATION_CONSTANT;
  };

  struct POINT2 {
    float x = 0.0f;
    float y = 0.0f;
  };

  // A cubic Bezier segment between two keys; y carries the values.
  struct SEGMENT {
    POINT2 p0, p1, p2, p3;
    POINT2 scratch;  // the middle lerp of the last evaluation

    // The de Casteljau point at u; writes the scratch point.
    POINT2 Evaluate(float u);
    float GetY(float u) { return Evaluate(u).y; }
    // n! / (k! (n - k)!) with factorials of whole steps (1 up to 1); 0 when
    // the divisor is 0.
    static float Binomial(float n, float k);
  };

  // Keys change through AddKey or the key list itself; either way, call
  // UpdateRange afterwards: evaluation keeps what it prepared for the
  // segment at the cursor, which forward playback reuses frame after frame.
  class CURVE {
   public:
    // Caches the key count, the first and last key times and the first
    // component of the first and last keys; forgets the prepared keys.
    void UpdateRange();
    // Sets value at time t (see ANIMATIONCURVE.cpp); a curve without keys
    // keeps its value.
    void Evaluate(int64_t t);
    // Every member, the segments copied; the range cached again.
    void CopyFrom(const CURVE& source);
    // Appends a key; call UpdateRange once the keys are in.
    void AddKey(int64_t time, double v0, double v1, double v2, double v3, int32_t interpolation);

    std::vector<CURVEKEY> keys;  // ascending time
    std::string name;
    float value[4] = {0, 0, 0, 0};  // the current value
    std::vector<SEGMENT> segments;  // segment i belongs to keys i and i + 1
    int64_t segmentStart = 0;
    int64_t segmentEnd = 0;
    int64_t firstTime = 0;
    int64_t lastTime = 0;
    double firstValue = 0.0;
    double lastValue = 0.0;
    int32_t keyCount = 0;
    int32_t cursor = 0;      // where the next key search starts
    int32_t components = 1;  // 1: drives one component; else all four

   private:
    // What a quaternion segment needs besides its two keys: the scales that
    // normalise each end (the second's negative when it is turned round to
    // take the short way) and the angle between them. Kept small: forward
    // playback walks many curves.
    struct SPAN {
      int32_t index = -1;  // the prepared segment; -1: none
      bool nearlyEqual = false;
      double scale0 = 1.0, scale1 = 1.0;
      double angle = 0.0, cosine = 1.0, inverseSine = 0.0;
    };

    bool FindSegment(int32_t i, int64_t t);
    void Prepare(int32_t i);
    void Interpolate(int32_t i, int64_t t);

    bool ascending = true;  // key times strictly ascending (cached with the range)
    SPAN span;
  };

  // Routes the value of a clip's curves (and fixed components) to one
  // target: a node, a material or a morph target set.
  struct CHANNEL {
    std::string name;
    std::string secondName;
    std::string targetKind;  // "material", "morpher", anything else a node
    std::string targetName;
    int32_t property = 0;
    std::map<int32_t, double> constants;  // component index -> fixed value
    std::map<int32_t, CURVE*> curves;     // not owned: the clip owns its curves
    int32_t boundIndex = -1;              // node (or, for "morpher", entity) of the object
    float value[4] = {0, 0, 0, 0};

    // Builds the value and hands it to the target. Targets that do not
    // exist (an unknown material, a node or entity index out of range, an
    // entity without morph) are skipped.
    void Apply(OBJECT* object);
    // The name, target name, property and both maps; the second name, the
    // target kind and the bound index stay as they are.
    void CopyFrom(const CHANNEL& source);
  };

  class CLIP {
   public:
    CLIP() = default;
    // Deletes the curves and channels with the clip.
    ~CLIP() { DeleteContents(); }
    CLIP(const CLIP&) = delete;
    CLIP& operator=(const CLIP&) = delete;

    // Clamps and wraps t (written back), then evaluates every curve and
    // applies every channel. Nothing when start and end are both 0.
    void Evaluate(int64_t& t, OBJECT* object);
    // Replaces the contents by copies of the source's; the copied channels
    // point at the copied curves.
    void Copy(const CLIP& source);
    void DeleteContents();
    // New records appended to the clip, which owns them.
    CURVE* AddCurve();
    CHANNEL* AddChannel();

    int32_t id = 0;
    std::vector<CURVE*> curves;      // owned
    std::vector<CHANNEL*> channels;  // owned
    std::string name;
    std::string secondName;
    int64_t end = 0;
    int64_t start = 0;
    int32_t status = 0;  // from model files: 1 paused, 2 playing, 3 stopped
    bool active = true;
    float speed = 1.0f;  // stored, not applied
    bool loop = true;
    int32_t spare = 0;
  };

  struct STATE {
    int32_t code = STATE_STOPPED;
    int64_t time = 0;
  };

  // ============================================================ interfaces

  // Everything a channel can drive.
  class ANIMABLE {
   public:
    // Reads the channel's property and value; a null channel does nothing.
    virtual void Animate(const CHANNEL* channel) = 0;
    virtual ~ANIMABLE() = default;
  };

  // Hears a player's clips. The set passed is the player's attached set.
  // The answers are ignored.
  class OBSERVER {
   public:
    virtual ~OBSERVER() = default;
    virtual bool OnStarted(OBJECT* /*object*/) { return false; }
    virtual bool OnFinished(OBJECT* /*object*/, ANIMATION* /*set*/) { return false; }
    virtual bool OnEvent(OBJECT* /*object*/, ANIMATION* /*set*/) { return false; }
    virtual bool OnLooped(OBJECT* /*object*/, ANIMATION* /*set*/) { return false; }
  };

  // ============================================================ PLAYER

  // One object's playback of a set. Copies are member by member: an
  // object's clone shares the set and the observers.
  class PLAYER {
   public:
    // Drops the states, then one stopped state at time 0 per clip.
    void SetAnimation(ANIMATION* set);
    ANIMATION* GetAnimation() const { return animation; }
    void Refresh() {}
    // The attached set advances this object's clips.
    void Update(OBJECT* object);

    // (2, 0) whatever the clip was doing.
    void Play(int32_t clip);
    // Below state 2 only: every state is dropped and the clip plays from 0.
    void SwitchTo(int32_t clip);
    void SetState(int32_t clip, int32_t code);
    // Makes a stopped entry for a clip without one.
    int32_t GetState(int32_t clip);
    // Every existing entry becomes (3, 0).
    void StopAll();
    // time = start + f x (end - start) through single precision; the code
    // stays. Nothing without the clip in the attached set.
    void SetTime(int32_t clip, float fraction);
    // time / (end - start); false without the clip, 0 for a clip of no
    // length.
    bool GetTime(int32_t clip, float& fraction);
    // Clips whose status is 2 get state 1.
    void ApplyClipStatus();

    void AddObserver(OBSERVER* observer) { observers.push_back(observer); }
    void NotifyFinished(OBJECT* object);
    void NotifyLooped(OBJECT* object);
    void NotifyEvent(OBJECT* object);

    std::map<int32_t, STATE>& GetStates() { return states; }
    const std::vector<OBSERVER*>& GetObservers() const { return observers; }
    int32_t GetCurrentClip() const { return currentClip; }
    void SetCurrentClip(int32_t clip) { currentClip = clip; }

   private:
    const CLIP* FindClip(int32_t clip) const;

    std::map<int32_t, STATE> states;
    int32_t currentClip = 0;
    ANIMATION* animation = nullptr;    // not owned: the registry or a prototype keeps sets
    std::vector<OBSERVER*> observers;  // not owned
  };

  // ============================================================ the set

  ANIMATION() = default;
  // Deletes the clips and leaves the registry when it is registered there.
  ~ANIMATION();
  ANIMATION(const ANIMATION&) = delete;
  ANIMATION& operator=(const ANIMATION&) = delete;

  // registry[name] = set. With registryOwns the registry deletes the set
  // at ClearRegistry; an earlier set of the name leaves the name but, when
  // the registry owns it, is still deleted there (players may point at it).
  // Null is ignored.
  static void Register(ANIMATION* set, bool registryOwns = true);
  // The registered set, or null (nothing is added for an unknown name).
  static ANIMATION* Find(const std::string& name);
  // Empties the registry and deletes the sets it owns. Every player that
  // points at one of them must be gone or never updated again.
  static void ClearRegistry();
  static int GetRegistryCount();

  // Every channel's bound index = the first node of the object named like
  // its target; channels without one keep theirs.
  void Bind(OBJECT* object);
  // active on for that clip, off for every other.
  void SetActiveClip(int32_t clip);
  // Advances the object's player by SCENE::FrameDelta (see ANIMATION.cpp).
  void Update(OBJECT* object);
  // A new clip under the source's id for each of its clips (an earlier clip
  // of that id is deleted).
  void Copy(const ANIMATION& source);
  void DeleteClips();
  // A new clip of that id, replacing (and deleting) an earlier one.
  CLIP* CreateClip(int32_t id);
  CLIP* GetClip(int32_t id) const;

  std::map<int32_t, CLIP*> clips;  // owned
  std::string name;
};

}  // namespace QUORL
