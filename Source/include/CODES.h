// The shared vocabulary of the observer pattern (OBSERVER.h).
//
//   GRPMESSAGE   message codes a subject broadcasts to its observers
//   GRPKIND      subject kinds (GRPSUBJECT::GetSubjectType) and the type codes
//                that named objects carry (GRPNAMED::GetType)
//
// Every code the engine sends, receives or reports is listed here once, so a
// sender and its receivers can never disagree on a number. The comments name
// the usual senders; receivers that do not act on a code relay or ignore it.
#pragma once

namespace GRPMESSAGE {

// The subject is being destroyed or cleared: drop every reference to it. Use
// only the GRPSUBJECT pointer or its kind, never a down-cast: when the base
// destructor broadcasts, the derived part is already gone.
inline constexpr int DESTROYED = 2;
// An attached object left the node it followed (subject: the object).
inline constexpr int DETACHED = 4;
// An element asks another element to stop observing it (no sender today).
inline constexpr int STOP_OBSERVING = 6;
// You are being added to a scene (subject: the scene); false makes the scene
// skip the object's content.
inline constexpr int ADDED_TO_SCENE = 7;
// An element's draw order or shader program changed: draw lists re-sort it.
inline constexpr int DRAW_ORDER_CHANGED = 9;

// Timed items: animation events, scenario animations, states, tracks, sound
// listeners, loader tasks.
inline constexpr int STARTED = 10;
inline constexpr int INSIDE = 11;           // inside an animation event's window
inline constexpr int ENDED = 12;            // ended, or a load failed or was aborted
inline constexpr int RESTARTED = 13;        // a scenario animation starts again
inline constexpr int REARMED = 15;          // an animation event is re-armed
inline constexpr int REARMED_FLAGGED = 16;  // ... with its re-arm flag set
inline constexpr int PROGRESS = 17;         // a load's percentage changed; a track runs
inline constexpr int EVENT_ACTION = 18;     // an event's pass count reached with action 7
inline constexpr int SCENE_REFRESHED = 19;
inline constexpr int FINISHED = 20;  // a load succeeded; a video or interpolator ended
inline constexpr int PASS_BEGIN = 27;
inline constexpr int INTRO_FINISHED = 28;
inline constexpr int VARIABLES_SET = 30;  // scenario variables set by a command
inline constexpr int LOADING_DONE = 31;
inline constexpr int LOADING_FAILED = 32;
inline constexpr int SOUND_STARTED = 33;
inline constexpr int SOUND_STOPPED = 34;

// Widgets to their observers (subject: the widget).
inline constexpr int DROPLIST_BUILT = 36;
inline constexpr int WIDGET_ACTION = 38;  // a click on an enabled widget
inline constexpr int WIDGET_HOVER = 39;
inline constexpr int WIDGET_HELD = 40;  // held past its hold time
inline constexpr int WIDGET_POINTER_ENTERED = 43;
inline constexpr int WIDGET_POINTER_LEFT = 44;
inline constexpr int WIDGET_FOCUSED = 45;    // also: checked
inline constexpr int WIDGET_UNFOCUSED = 46;  // also: unchecked
inline constexpr int WIDGET_SOUND = 48;
inline constexpr int FORM_SUBMITTED = 49;
inline constexpr int DROPLIST_OPENED = 50;
inline constexpr int DROPLIST_CLOSED = 51;
inline constexpr int WIDGET_TRANSITION = 52;
inline constexpr int SLIDER_CHANGED = 64;
inline constexpr int OPTION_CHOSEN = 65;  // subject: the option
inline constexpr int PAGE_OPENED = 68;    // subject: the page
inline constexpr int PAGE_CLOSED = 69;

// A widget page to the observer part of one widget (subject: the page).
inline constexpr int PAGE_POINTER_RELEASED = 42;  // the captured widget was let go
inline constexpr int PAGE_POINTER_MOVE = 53;
inline constexpr int PAGE_POINTER_LEFT = 54;
inline constexpr int PAGE_POINTER_ENTERED = 55;
inline constexpr int PAGE_BUTTON_PRESSED = 56;
inline constexpr int PAGE_BUTTON_RELEASED = 58;
inline constexpr int PAGE_BUTTON_HELD_LONG = 59;  // longer than the hold time
inline constexpr int PAGE_BUTTON_HELD = 60;       // within the hold time

// Scenario runtime.
inline constexpr int EXPIRED = 74;        // a timer expired; an interpolator completed
inline constexpr int VALUE_CHANGED = 76;  // an interpolator's value changed

}  // namespace GRPMESSAGE

namespace GRPKIND {

inline constexpr int NONE = 0;
inline constexpr int ANIMATION_CURVE = 2;
inline constexpr int ANIMATION_NODE = 4;
inline constexpr int ANIMATION_STACK = 5;
inline constexpr int SUBDEFORMER = 7;  // morph channel
inline constexpr int ELEMENT = 8;      // also text elements and sprites
inline constexpr int MESH = 9;         // answered by the mesh; not a subject
inline constexpr int OBJECT = 11;      // also text boxes
inline constexpr int SKIN_CLUSTER = 12;
inline constexpr int POSE_NODE = 13;
inline constexpr int SKIN = 14;
inline constexpr int PARTICLE_AFFECTOR = 16;
inline constexpr int MATERIAL = 17;
inline constexpr int NODE = 19;  // also skin limbs
inline constexpr int TEXTCONTAINER = 20;
inline constexpr int CAMERA = 23;
inline constexpr int LIGHT = 24;
inline constexpr int SCENE = 27;
inline constexpr int ANIMATION_EVENT = 28;
inline constexpr int PASS = 32;  // every pass kind, widget pass, console
inline constexpr int OBJECTLIBRARY = 33;
inline constexpr int LOADER_TASK = 34;  // also the model readers and models
inline constexpr int LOADER = 35;       // also the loading screen
inline constexpr int WIDGET = 38;       // every control and widget page
inline constexpr int PARTICLE_GENERATOR = 39;
inline constexpr int INTRO = 40;  // also the loader pass
inline constexpr int AI_LOGIC = 41;
inline constexpr int AI_CONTROLLER = 42;
inline constexpr int AI_ANIMATION = 43;
inline constexpr int AI_STATE = 44;
inline constexpr int AI_OVERLAY = 45;
inline constexpr int AI_INTERPOLATOR = 46;
inline constexpr int AI_SCORE = 47;  // scores and timers
inline constexpr int SOUND_LISTENER = 49;
inline constexpr int INPUT_DEVICE = 50;
inline constexpr int VIDEO_PLAYER = 51;

}  // namespace GRPKIND
