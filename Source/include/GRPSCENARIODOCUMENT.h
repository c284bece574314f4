// GRPSCENARIODOCUMENT: what both scenario readers (GRPFILE3DXML, the older,
// and GRPMODELXML, the newer) hold of a scenario document: the parsed
// records, the section walk (ParseFile) and the section readers. One class
// serves both through its DIALECT; where the readers differ, the code asks
// `dialect` and the comments say which reader a rule belongs to.
//
// A document's sections are the direct children of its root element,
// whatever the root is called; each is the FIRST child of its exact name
// (FindSection). ParseFile runs them in the dialect's order; a section absent
// from the document is logged (or not) as its row of the section table says
// and is never an error; the first section reader that answers false ends
// the walk with false.
//
// Reading rules every section reader keeps:
//   - a section's entries are its child elements in document order, those of
//     kind 2 skipped (ForEachEntry);
//   - an attribute is read "when present" (the typed readers with an output,
//     which leave the field alone when it is absent), "when not empty"
//     (only a non-empty text is converted; ReadWhenNotEmpty) or "0 when
//     absent" (AsInt, AsDouble);
//   - numbers never throw: leading blanks are skipped, the number ends at
//     the first character that cannot continue it ("12px" reads 12), and a
//     text without a number, or one out of range, reads 0;
//   - truth: "true", "yes" and "si" with the readers with an output; the
//     older reader's AsBool rows take "true" only;
//   - names of definitions become their integers through
//     GetValueByDefinition (0 and a log line for an unknown name).
//
// The sections that make the state machine (states, commands) go straight
// into controller 0; the others (layers, milestones hung on their layers,
// overlays, texts, materials, schemes, passes, samples, sounds, musics,
// elements, counters, particle generators) become records the build reads.
//
// File names a document gives (layers, fonts, material pictures, sounds and
// music) are held to the engine's one name rule (FileNameAccepted): relative,
// without a ".." step, and not leading out of their resource folder through a
// link; others are refused with a log line naming the document and the name.
//
// Ownership: the document owns every record it parsed and its colours, and
// deletes them in Clear (the tables that Clear keeps depend on the dialect)
// and in its destructor. It never owns the controller it fills.
//
// No lock: a document is read on the thread of its reader's Load.
//
// Sections: records; section walk; declarations (head, config, definitions,
// strings, the declarations routine); layers; states and milestones;
// overlays and texts; commands; materials, schemes and passes; audio;
// elements, GUI counters and particles; build; tables.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "GRPCOLOR.h"
#include "GRPFONT.h"
#include "GRPVECTOR.h"
#include "XML.h"

class GRPOBJECT;
class GRPPASS;
class GRPSCENE;
namespace GRPANIMATION {
class STACK;
}
namespace AI {
class ANIMATION;
class COMMAND;
class CONTROLLER;
class STATE;
}  // namespace AI

class GRPSCENARIODOCUMENT {
 public:
  enum DIALECT { OLDER, NEWER };

  // ---------------------------------------------------------------- records
  // The head every parsed record begins with: its name (each section says
  // what fills it) and the mark the build sets when it has used the record.
  struct DATA {
    std::string name;
    bool mark = false;
  };

  // The kept language of the "strings" section; its name stays empty. The
  // older reader keeps its strings in ascending id order, a later string of
  // an id replacing the earlier; the newer in document order, repeats kept.
  struct LANGUAGE : DATA {
    std::vector<std::pair<std::string, std::string>> strings;
  };

  // A font of the "config" section: its alias (name), its TrueType file
  // (relative to the "fonts" folder) and the request for the font manager.
  struct FONT : DATA {
    std::string file;
    GRPFONTDESCRIPTION description;
  };

  // A light adjustment of the "config" section for the model's light
  // "Model::" + name: `given` tells which values the document gave.
  struct LIGHT : DATA {
    enum GIVEN : uint32_t {
      GIVEN_MULTIPLIER = 0x1,
      GIVEN_CONSTANT = 0x2,
      GIVEN_LINEAR = 0x4,
      GIVEN_QUADRATIC = 0x8,
      GIVEN_CUBIC = 0x10,
    };
    uint32_t given = 0;
    float multiplier = 0.0f;
    float constant = 0.0f;
    float linear = 0.0f;
    float quadratic = 0.0f;
    float cubic = 0.0f;
  };

  // An event on a layer's animation stack; the build turns it into an
  // animation event of the stack (name: the "name" text, whose definition
  // value is the id).
  struct MILESTONE : DATA {
    enum TYPE : int32_t {
      NONE = 0,
      HARDSTOP = 1,
      FINISH = 2,
      HARDFINISH = 3,
      SPRING = 4,
      DECCELERATE = 5,
      BOUNCE = 6,
      NOTIFY = 7,
    };
    bool active = false;
    float start = 0.0f;
    float end = 0.0f;
    int32_t id = 0;
    int32_t passes = 0;
    int32_t type = NONE;
  };

  // One model file of the scenario object, loaded under its id with its
  // load mask; the id also names the file's animation stack. The name is the
  // id's text. Owns its milestones.
  struct LAYER : DATA {
    // "flags" words (found as substrings) and their load-mask bits; 0x8
    // (animation) is always set.
    static constexpr uint32_t DEFAULT_FLAGS = 0x8;
    enum LOOP : int32_t { LOOP_NONE = 0, LOOP_REPEAT = 1, LOOP_PINGPONG = 2 };
    enum TRIM : uint8_t { TRIM_START = 0x1, TRIM_END = 0x2 };

    std::string file;
    int32_t id = 0;
    bool status = false;
    uint32_t flags = DEFAULT_FLAGS;
    int32_t loop = LOOP_NONE;
    double speed = 1.0;
    int64_t trimStart = 0;
    int64_t trimEnd = 0;
    uint8_t trimFlags = 0;  // which trims the document gave (TRIM)
    std::vector<std::unique_ptr<MILESTONE>> milestones;
  };

  // An overlay: the stack `id` played beside the states under a status of
  // its own (the codes of AI::OVERLAY::STATUS; 0 no status). `requirements`
  // holds overlay ids it depends on, `attach` (overlay id, status) pairs it
  // hands on; the older reader keeps repeated attach ids, the newer the last
  // status of an id. `start` and `end` (newer) replace the stack's play
  // range when not 0.
  struct OVERLAY : DATA {
    virtual ~OVERLAY() = default;
    int32_t id = 0;
    int32_t status = 0;
    int32_t loops = 0;
    std::vector<int32_t> requirements;  // the "requires" children
    std::vector<std::pair<int32_t, int32_t>> attach;
    int32_t start = 0;
    int32_t end = 0;
  };

  // A text box the build puts on the locator of the same name. A cell value
  // given with "%" holds the fraction (25% → 0.25) and sets its percent
  // flag. `color` has no attribute: it stays empty.
  struct TEXTBOX : DATA {
    enum DISTRIBUTION : uint32_t {
      DIVIDE_EVENLY = 0x1,
      OBJECTS_AT_END = 0x2,
      CENTERED = 0x4,
      START_OFFSET = 0x8,
      END_OFFSET = 0x10,
      SPECIFY_SPACING = 0x20,
      FOLLOW = 0x40,
      FIXED = 0x80,
      MARGINS = 0x100,
      DEFAULT_DISTRIBUTION = 0x200,  // no word of its own: absent or empty
    };
    std::string value;
    std::string mask;
    std::string material;
    std::string font;
    std::string color;
    std::string align;
    std::string shader;  // newer
    uint32_t distribution = DEFAULT_DISTRIBUTION;
    bool cellspacingPercent = false;
    float cellspacing = 0.1f;
    bool cellpaddingPercent = false;
    float cellpadding = 0.0f;
    bool cellwidthPercent = false;
    float cellwidth = 0.2f;
    bool cellheightPercent = false;
    float cellheight = 0.0f;
  };

  // A material of the "materials" section (its name in `materialName`; the
  // head name stays empty): one slot per child, each holding a texture file
  // per cube face. The slot type is the material's texture layer.
  struct MATERIAL : DATA {
    enum SLOTTYPE : int32_t {
      DIFFUSE = 0,
      SPECULAR = 1,
      NORMAL = 2,
      REFLEXIVE = 3,
      OPACITY = 4,
      BUMPMAP = 5,
      ENVIRONMENT = 6,
      DEPTH = 8,
      EMISSIVE = 10,  // written "emisive"
    };
    enum FACE : int32_t { FRONT = 0, BACK = 1, LEFT = 2, RIGHT = 3, TOP = 4, BOTTOM = 5 };
    // Older: files in document order, a repeated face adds a further entry;
    // newer: ascending faces, a repeated face replacing the earlier file.
    struct SLOT {
      int32_t type = DIFFUSE;
      std::vector<std::pair<int32_t, std::string>> files;
      // The first file of the face; null when none.
      const std::string* FindFile(int32_t face) const;
    };
    std::string materialName;
    // Older: document order, repeated types kept; newer: ascending types,
    // one slot per type (the last).
    std::vector<SLOT> slots;
    // The first slot of the type; null when none.
    const SLOT* FindSlot(int32_t type) const;
  };

  // A numbered group of element settings; only the newer reader reads its
  // entries.
  struct SCHEME {
    struct ENTRY {
      std::string name;
      std::string shader;
      std::string material;
    };
    std::vector<ENTRY> entries;
    int32_t id = 0;
    std::string name;
  };

  // A render pass the build makes through the pass manager: its kind is
  // `type` (not checked here), its name `passName` (the head name stays
  // empty).
  struct PASS : DATA {
    // The buffer bits of OpenGL's clear call.
    enum CLEAR : uint32_t { CLEAR_DEPTH = 0x100, CLEAR_STENCIL = 0x400, CLEAR_COLOR = 0x4000 };
    struct RECTANGLE {
      float left = 0.0f;
      float bottom = 0.0f;
      float right = 0.0f;
      float top = 0.0f;
    };
    std::string passName;
    std::string type;
    int32_t priority = 100;
    uint32_t clearFlags = 0;
    bool clone = false;
    std::string camera;
    std::string light;
    std::string viewport;
    std::string material;
    RECTANGLE rect;
    std::vector<std::string> accept;
    std::vector<std::string> reject;
    std::map<std::string, std::string> parameters;  // the "set" children
  };

  // A sound file of a playlist; the name is the text of its id.
  struct MEDIA : DATA {
    int32_t id = 0;
    std::string file;
    float volume = 1.0f;
    std::string playlist;
  };

  // What to do with a sample (or a playlist) while the animation stack
  // `layerId` plays. The name is the text of its sample. A frame or end
  // written with a sign is relative. The build multiplies `volume` by
  // `sampleVolume` and the class's master volume.
  struct SOUND : DATA {
    enum TYPE : int32_t { PLAY = 1, STOP = 3, PLAYLIST = 8 };
    int32_t type = PLAY;
    int32_t sampleId = 0;
    std::string playlist;
    std::string file;
    float sampleVolume = 1.0f;
    int32_t layerId = 0;
    std::string layerIdText;
    bool frameRelative = false;
    float frame = 1.0f;
    bool endRelative = false;
    float end = 1.0f;
    float volume = 1.0f;
    int32_t passes = 0;
    bool loop = false;
    bool isRemote = false;
    bool isLocal = true;
  };

  // A music: a sample by its definition (the name is the sample's text), or
  // a playlist by `musicName` with the plain number "default" as its id.
  struct MUSIC : DATA {
    int32_t id = 0;
    std::string musicName;
    std::string file;
    float volume = 1.0f;
    bool loop = false;
    bool status = false;  // played as soon as the build has loaded it
  };

  // The settings of one of the model's elements (the name is the element's
  // node name); `flags` tells which the document gave.
  struct ELEMENT : DATA {
    enum GIVEN : uint32_t { GIVEN_SHADER = 0x1, GIVEN_PRIORITY = 0x2, GIVEN_MATERIAL = 0x4, GIVEN_VISIBILITY = 0x8 };
    std::string shader;
    std::string material;
    int32_t priority = 0;
    uint32_t flags = 0;
    bool visible = false;
  };

  // The on-screen counters of the "gui" section (newer reader).
  struct GUI {
    enum LIMIT : int32_t { LIMIT_MAXIMUM = 2, LIMIT_MINIMUM = 4, LIMIT_RANGE = 6 };
    enum DIRECTION : int32_t { INCREMENTAL = 1, DECREMENTAL = 2, BOTH = 3 };
    enum CURVE : int32_t { LINEAR = 1, EXPONENTIAL = 2 };

    // A score shown by the text elements of `textNames` (whole part, then
    // fraction). Without a "mode" child the curve is the counter's own
    // default, exponential.
    struct SCORE : DATA {
      std::string id;
      int32_t variable = 0;  // kept, not used by the build
      int32_t limitFlags = LIMIT_RANGE;
      int32_t direction = BOTH;
      int32_t maximum = 0;
      int32_t minimum = 0;
      int32_t current = 0;
      int32_t curve = EXPONENTIAL;
      float speed = 1.0f;
      int32_t multiplier = 1;
      std::vector<std::string> textNames;
    };

    // A value driving the animation stack `layer`; `type` (1 absolute, 2
    // relative, 3 limit, 0 not given) becomes the counter's enabled flag.
    struct PROGRESSIVE : DATA {
      enum TYPE : int32_t { TYPE_ABSOLUTE = 1, TYPE_RELATIVE = 2, TYPE_LIMIT = 3 };
      std::string id;
      int32_t variable = 0;  // kept, not used by the build
      int32_t layer = 0;
      int32_t type = 0;
      int32_t direction = 0;
      int32_t curve = 0;
      int32_t limitFlags = 0;
      int32_t maximum = 0;
      int32_t minimum = 0;
      int32_t current = 0;
      float speed = 0.0f;
      std::string soundName;
      float volume = 1.0f;
    };

    // A clock in the text element `textBoxName`: `type` 2 counts down from
    // `value` seconds, 1 counts up, 0 without a "type" child.
    struct TIMER : DATA {
      enum TYPE : int32_t { COUNT_UP = 1, COUNT_DOWN = 2 };
      enum DIRECTION : int32_t { FORWARDS = 1, BACKWARDS = 2 };
      std::string id;
      int32_t variable = 0;  // kept, not used by the build
      std::string textBoxName;
      int32_t type = 0;
      int32_t direction = 0;  // kept, not used by the build
      int32_t value = 0;
    };
  };

  // A particle generator (newer reader) following the node `locator`. The
  // progressive's fields only hold what a "limit" child gave; nothing uses
  // them. Amount and sprite grid are kept within the bounds below.
  struct GENERATOR : GUI::PROGRESSIVE {
    static constexpr int32_t MAXIMUM_AMOUNT = 65536;
    static constexpr int32_t MAXIMUM_GRID = 256;  // columns or rows
    std::string locator;
    std::string texture;
    int32_t columns = 1;
    int32_t rows = 1;
    float size = 1.0f;
    float emitSpeed = 1.0f;
    float filter = 0.0f;
    GRPVECTOR emitDirection{0.0f, 0.0f, 0.0f};
    GRPVECTOR jitter{0.0f, 0.0f, 0.0f};
    int32_t amount = 100;
  };

  explicit GRPSCENARIODOCUMENT(DIALECT dialect);
  ~GRPSCENARIODOCUMENT();
  GRPSCENARIODOCUMENT(const GRPSCENARIODOCUMENT&) = delete;
  GRPSCENARIODOCUMENT& operator=(const GRPSCENARIODOCUMENT&) = delete;

  DIALECT GetDialect() const { return dialect; }
  // The document's path as given to Load; the section messages name it.
  void SetDocumentPath(const std::string& value) { documentPath = value; }
  const std::string& GetDocumentPath() const { return documentPath; }
  // Controller 0 of the target object's logic, which the sections that touch
  // the state machine fill; not owned.
  void SetController(AI::CONTROLLER* value) { controller = value; }
  AI::CONTROLLER* GetController() const { return controller; }

  // ---------------------------------------------------------------- section walk
  // Runs the section readers in the dialect's order over the sections of the
  // root; false for a null root or when a section reader fails (the newer
  // reader then logs "Error proccessing <section>"). Records read before a
  // failure stay until Clear.
  bool ParseFile(XML::ELEMENT* root);
  // The first direct child of the root named exactly `name`; null when none.
  static XML::ELEMENT* FindSection(XML::ELEMENT* root, const char* name);

  // Deletes every parsed record. The older reader keeps its head,
  // definitions and layer options for its life; the newer empties them too.
  // Both keep the schemes. What went into the controller stays there.
  void Clear();

  // ---------------------------------------------------------------- declarations
  bool ProcessHead(XML::ELEMENT* section);
  // Fonts, light adjustments and the scale; then loads every font through
  // the font manager of the geometry builder. False for a font without
  // "name" or "file", and for a font that cannot be loaded ("TTF file not
  // loaded! %s").
  bool ProcessConfig(XML::ELEMENT* section);
  // Also called for the nested "definitions" children of other sections;
  // definitions accumulate over the whole document.
  bool ProcessDefinitions(XML::ELEMENT* section);
  // Keeps only the language named by the section's "default".
  bool ProcessStrings(XML::ELEMENT* section);
  bool ProcessLanguage(XML::ELEMENT* element, LANGUAGE* language);
  // The definition's value (the first of its name in the older reader); 0
  // and "Definition name not found: %s" when there is none.
  int32_t GetValueByDefinition(const std::string& name);

  // Definitions, colours and variables of one element. ParseFile never runs
  // it: a document's colours and variables are read only by callers that
  // ask for them.
  bool ProcessDeclarations(XML::ELEMENT* element);
  bool ProcessColors(XML::ELEMENT* element);
  // Variables go into controller 0's variable map (a variable of an id held
  // already replaces it); false without a controller.
  bool ProcessVariables(XML::ELEMENT* element);

  // ---------------------------------------------------------------- layers
  // The attributes of "layers" as layer options, then every "layer" child
  // as a record. False, naming the layer's position among the children, for
  // a layer without file or id; the layers read before it stay.
  bool ProcessLayers(XML::ELEMENT* section);
  // The first layer of the id; null when none.
  LAYER* FindLayer(int32_t id) const;

  // ---------------------------------------------------------------- states and milestones
  // States with their tracks and transitions into controller 0; a second
  // state of an id is refused ("state redefinition") and deleted. False
  // only without a controller.
  bool ProcessStates(XML::ELEMENT* section);
  // One track of steps (an "animations" or "track" element) for the state.
  bool ProcessAnimations(XML::ELEMENT* element, AI::STATE* state);
  // The first "transitions" element of a state: accept and reject lists.
  bool ProcessTransitions(XML::ELEMENT* element, AI::STATE* state);
  // Milestone groups by layer id; a group whose layer is unknown is dropped
  // without a message. Run after the layers.
  bool ProcessMilestones(XML::ELEMENT* section);
  // The indexed search the state section walks with: from `position` on,
  // the first child of `parent` named `name`, or a hit inside a child of
  // another name searched the same way from the same position; the hit's
  // position within its own parent goes to `position`. Null when none.
  static XML::ELEMENT* FindElementFrom(const char* name, int& position, XML::ELEMENT* parent);

  // ---------------------------------------------------------------- overlays and texts
  // Every child of "overlays" is an overlay, whatever its name. False only
  // when a record cannot be made.
  bool ProcessOverlays(XML::ELEMENT* section);
  // Only the "text" children. The older reader keeps repeated names in
  // document order; the newer keeps one record per name, the last, in
  // ascending name order.
  bool ProcessTexts(XML::ELEMENT* section);

  // ---------------------------------------------------------------- commands
  // "layout" children are definitions, known to the commands after them;
  // "command" children become AI::COMMANDs in controller 0's command map
  // (a repeated id is appended behind the first). Never fails a document
  // that has a controller; false without one.
  bool ProcessCommands(XML::ELEMENT* section);
  bool ProcessChangeState(XML::ELEMENT* element, AI::COMMAND* command);
  bool ProcessPushState(XML::ELEMENT* element, AI::COMMAND* command);
  bool ProcessSetState(XML::ELEMENT* element, AI::COMMAND* command);  // newer
  bool ProcessChangeOverlay(XML::ELEMENT* element, AI::COMMAND* command);
  bool ProcessAlterProperty(XML::ELEMENT* element, AI::COMMAND* command);

  // ---------------------------------------------------------------- materials, schemes and passes
  // Each "material" child with one slot per child of its own. True.
  bool ProcessMaterials(XML::ELEMENT* section);
  // Each "scheme" child under its id (a repeat replaces). True.
  bool ProcessSchemes(XML::ELEMENT* section);
  // Every child with a name and a type, whatever its element name. True.
  bool ProcessPasses(XML::ELEMENT* section);
  // The first material of the name; null when none.
  MATERIAL* FindMaterial(const std::string& name) const;
  // The first pass of the name; null when none.
  PASS* FindPass(const std::string& name) const;

  // ---------------------------------------------------------------- audio
  // Samples, musics and sounds; "sounds" sets the reader class's master
  // volume (the newer reader hands it to the sound factory too). False only
  // when a "definitions" child fails.
  bool ProcessAudio(XML::ELEMENT* section);
  bool ProcessMedia(XML::ELEMENT* element);
  bool ProcessPlaylist(XML::ELEMENT* element, const std::string& playlist);
  bool ProcessSounds(XML::ELEMENT* element);
  bool ProcessMusics(XML::ELEMENT* element);
  // The volume rule: absent 1.0; a text with "%" is a percentage (50% →
  // 0.5); anything else a float.
  static float ReadVolume(XML::ELEMENT* entry, const char* name);
  // The sample of the id; null when none.
  MEDIA* FindSample(int32_t id) const;

  // ---------------------------------------------------------------- elements, GUI counters and particles
  // Every "element" child; a nameless one is added with no settings. True.
  bool ProcessElements(XML::ELEMENT* section);
  // Scores, progressives and timers (newer reader). True.
  bool ProcessGUI(XML::ELEMENT* section);
  // Particle generators (newer reader). True.
  bool ProcessParticles(XML::ELEMENT* section);

  // ---------------------------------------------------------------- build
  // The steps below read the parsed records into the reader's target object
  // in the order its LoadModel calls them. `aborted` is the older reader's
  // test of its loader's abort flag, polled before every record (a step then
  // ends with true); the newer reader passes none.
  typedef std::function<bool()> ABORT;
  // What LoadSounds tells its reader: `begin` on entry (after the abort
  // test), `soundsOn` once sound is known to be on, `sampleAdded` after each
  // sample (with the number of samples), `soundBinding` before each bound
  // sound that is not a playlist loads its file (with the number of sound
  // records); the sound volumes are scaled by `masterVolume`.
  struct SOUNDHOOKS {
    ABORT aborted;
    std::function<void()> begin;
    std::function<void()> soundsOn;
    std::function<void(size_t)> sampleAdded;
    std::function<void(size_t)> soundBinding;
    float masterVolume = 1.0f;
  };
  // Materials with their textures (relative to "graphics"); false, ending
  // the build, for a slot whose texture cannot be had.
  bool LoadMaterials(const ABORT& aborted);
  // Per layer with a stack: speed, loop, (newer: activity and state 3),
  // trims and the milestone events.
  bool ApplyStackSettings(GRPOBJECT* object, const ABORT& aborted);
  // The layer option "order": exactly "NORMAL"/"DIRECT" or
  // "REVERSED"/"REVERSE".
  void ApplyPlayOrder(GRPOBJECT* object, const ABORT& aborted);
  // The element records on the object's elements of their names. True.
  bool LoadElements(GRPOBJECT* object, const ABORT& aborted);
  // A text element on each text record's locator node.
  void LoadTextBoxes(GRPOBJECT* object, const ABORT& aborted);
  // Each layer's stack takes the layer's status as its activity.
  void ApplyStackActivity(GRPOBJECT* object, const ABORT& aborted);
  // Samples into the sound manager, sound cues on their stacks, musics into
  // the sound factory. True.
  bool LoadSounds(GRPOBJECT* object, const SOUNDHOOKS& hooks);
  // The overlays into the logic's last controller. True.
  bool LoadOverlays(GRPOBJECT* object, const ABORT& aborted);
  // Render passes through the pass manager; the older reader's "main"
  // configures the scene's main pass (skipped with a warning without a
  // scene), the newer ignores it. True.
  bool LoadPasses(GRPOBJECT* object, GRPSCENE* scene, const ABORT& aborted);
  // Scores, progressives and timers into the object's logic. True.
  bool LoadGUI(GRPOBJECT* object);
  // Every scheme into the object under its key. True.
  bool LoadSchemes(GRPOBJECT* object);
  // A particle generator per record. True.
  bool LoadParticles(GRPOBJECT* object);
  // Animations of the first controller's tracks whose stack the object
  // lacks get stack id -1.
  void CheckTracks(GRPOBJECT* object);
  // The last controller to its default state; the newer reader also has it
  // follow the animation events.
  void StartStateMachine(GRPOBJECT* object);

  // The light adjustments on the object's lights "Model::" + name (the newer
  // reader first gives its root node the scale, and walks the lights by
  // name). True.
  bool ApplyLights(GRPOBJECT* object);
  // The kept languages' strings into the root node's user data (older: by
  // ascending id; newer: in document order); a key the node holds already
  // keeps its value. True.
  bool LoadStrings(GRPOBJECT* object);

  // ---------------------------------------------------------------- tables
  // In document order (older: duplicates kept; newer: one entry per key, a
  // later entry replacing the earlier's value in place).
  const std::vector<std::pair<std::string, std::string>>& GetHead() const { return head; }
  // Every definition read, in document order (the newer reader refuses
  // redefinitions, so its names are unique).
  const std::vector<std::pair<std::string, int32_t>>& GetDefinitions() const { return definitions; }
  // Older: every font in document order; newer: one per name.
  const std::vector<std::unique_ptr<FONT>>& GetFonts() const { return fonts; }
  const std::vector<std::unique_ptr<LIGHT>>& GetLights() const { return lights; }
  const std::vector<std::unique_ptr<LANGUAGE>>& GetLanguages() const { return languages; }
  const std::map<int32_t, std::unique_ptr<GRPCOLOR>>& GetColors() const { return colors; }
  // (1, 1, 1) until a "scale" entry; the newer build scales the root node.
  const GRPVECTOR& GetScale() const { return scale; }
  // The attributes of "layers" in document order ("order" is the build's).
  const std::vector<std::pair<std::string, std::string>>& GetLayerOptions() const { return layerOptions; }
  // In document order; repeated ids kept.
  const std::vector<std::unique_ptr<LAYER>>& GetLayers() const { return layers; }
  const std::vector<std::unique_ptr<OVERLAY>>& GetOverlays() const { return overlays; }
  // Older: document order, repeated names kept; newer: ascending names.
  const std::vector<std::unique_ptr<TEXTBOX>>& GetTexts() const { return texts; }

  // Older: document order, repeated names kept; newer: ascending material
  // names, a repeated name replacing the earlier.
  const std::vector<std::unique_ptr<MATERIAL>>& GetMaterials() const { return materials; }
  // By id; kept by Clear.
  const std::map<int32_t, SCHEME>& GetSchemes() const { return schemes; }
  // Older: document order, repeated names kept; newer: ascending names.
  const std::vector<std::unique_ptr<PASS>>& GetPasses() const { return passes; }
  // By id, the first sample of an id.
  const std::map<int32_t, std::unique_ptr<MEDIA>>& GetSamples() const { return samples; }
  // In document order.
  const std::vector<std::unique_ptr<SOUND>>& GetSounds() const { return sounds; }
  // In document order; repeated ids kept.
  const std::vector<std::unique_ptr<MUSIC>>& GetMusics() const { return musics; }
  // In document order; repeated names kept (the build applies each).
  const std::vector<std::unique_ptr<ELEMENT>>& GetElements() const { return elements; }
  const std::vector<std::unique_ptr<GUI::SCORE>>& GetScores() const { return scores; }
  const std::vector<std::unique_ptr<GUI::PROGRESSIVE>>& GetProgressives() const { return progressives; }
  const std::vector<std::unique_ptr<GUI::TIMER>>& GetTimers() const { return timers; }
  const std::vector<GENERATOR>& GetGenerators() const { return generators; }

  // ---------------------------------------------------------------- reading rules
  // Calls `read` for every entry of the section that is not of kind 2, in
  // document order; stops at, and answers, the first false.
  template <class READ>
  static bool ForEachEntry(XML::ELEMENT* section, READ read) {
    const int count = section ? section->GetNumberOfElements() : 0;
    for (int index = 0; index < count; ++index) {
      XML::ELEMENT* entry = section->GetElement(index);
      if (!entry || entry->GetType() == 2) continue;
      if (!read(entry)) return false;
    }
    return true;
  }
  // "When not empty": converts the attribute only when its text is not
  // empty; true when it did.
  template <class VALUE>
  static bool ReadWhenNotEmpty(XML::ELEMENT* entry, const char* name, VALUE& out) {
    std::string text;
    if (!entry->GetAttributeValue(name, text) || text.empty()) return false;
    return entry->ReadAttribute(name, out);
  }
  // The name rule of RESOURCEFOLDERS.h for a file the document names below
  // the registered resource folder `folder` ("graphics", "fonts", "sounds"):
  // true when it may be opened there; else one line under `source`,
  // "<document file>: \"<name>\" refused: <fault>".
  bool FileNameAccepted(const char* source, const std::string& name, const char* folder) const;
  // The same judgement without the line, for a name refused with it before.
  static bool FileNamePasses(const std::string& name, const char* folder);
  // The document's file as the refusals name it: the "graphics" folder and
  // the document's path.
  std::string DocumentFile() const;
  // Number texts as the attribute readers take them, never throwing: the
  // leading number after blanks, 0 for none or one out of range.
  static int32_t TextToInt(const std::string& text);
  static float TextToFloat(const std::string& text);
  // The pieces of the text between ':' separators, empty pieces dropped.
  static std::vector<std::string> SplitAtColons(const std::string& text);

 private:
  // The source of a message: the class and method of the dialect's reader.
  const char* Source(const char* olderSource, const char* newerSource) const {
    return dialect == OLDER ? olderSource : newerSource;
  }
  bool ReadFont(XML::ELEMENT* entry);
  bool ReadLight(XML::ELEMENT* entry);
  void ReadScale(XML::ELEMENT* entry);
  bool LoadFonts();
  bool ReadLayer(XML::ELEMENT* entry, int position);
  void ListLayers() const;
  // The first definition of the name, or null.
  const std::pair<std::string, int32_t>* FindDefinition(std::string_view name) const;
  // GetValueByDefinition of a name read where it lies.
  int32_t ValueOfDefinition(std::string_view name);
  // Indexes definitions[position] unless its name is indexed already.
  // Called for the last definition listed, or by the re-indexing below.
  void IndexDefinition(uint32_t position);
  // Grows the index to hold `total` definitions at most half full, indexing
  // again those listed.
  void MakeRoomForDefinitions(size_t total);
  // `held`: the state ids the controller holds so far.
  bool ReadState(XML::ELEMENT* entry, std::pmr::unordered_set<int32_t>& held);
  // The animations attached to a step: one per child with an "id".
  void ReadAttached(XML::ELEMENT* step, AI::ANIMATION* animation);
  bool ReadMilestone(XML::ELEMENT* entry, int32_t layerId);
  bool ReadOverlay(XML::ELEMENT* entry);
  bool ReadText(XML::ELEMENT* entry);
  bool ReadCommand(XML::ELEMENT* entry);
  bool ReadMaterial(XML::ELEMENT* entry);
  void ReadPassChild(XML::ELEMENT* child, PASS& pass);
  void ReadSound(XML::ELEMENT* entry, int32_t layerId, const std::string& layerIdText);
  void ReadMusic(XML::ELEMENT* entry);
  void ReadElement(XML::ELEMENT* entry);
  void ReadScore(XML::ELEMENT* entry);
  void ReadProgressive(XML::ELEMENT* entry);
  void ReadTimer(XML::ELEMENT* entry);
  void ReadGenerator(XML::ELEMENT* entry);
  // A sound cue's frame: as given, or relative to the stack's play range.
  float SoundStart(GRPANIMATION::STACK* stack, bool relative, float frame) const;
  void ApplyPassParameters(const PASS& record, GRPPASS* pass) const;
  // Reads a declaration flag: older AsBool ("true" only) when not empty,
  // newer the truth reader when present.
  void ReadFlag(XML::ELEMENT* entry, const char* name, bool& out) const;
  // Reads a float: older a double when not empty, newer a float when
  // present; true when read.
  bool ReadReal(XML::ELEMENT* entry, const char* name, float& out) const;

  DIALECT dialect;
  std::string documentPath;
  AI::CONTROLLER* controller = nullptr;

  std::vector<std::pair<std::string, std::string>> head;
  std::vector<std::pair<std::string, int32_t>> definitions;
  // Where the first definition of each name lies in `definitions`: open
  // addressing, a slot holding the name's hash (high half) and the position
  // + 1 (low half; 0 for an empty slot), at most half full. A document looks
  // up about one name per record, so a lookup is one hash of the name and
  // mostly one comparison.
  std::vector<uint64_t> definitionSlots;
  std::map<int32_t, std::unique_ptr<GRPCOLOR>> colors;
  std::vector<std::unique_ptr<LANGUAGE>> languages;
  std::vector<std::unique_ptr<FONT>> fonts;
  std::vector<std::unique_ptr<LIGHT>> lights;
  GRPVECTOR scale{1.0f, 1.0f, 1.0f};
  std::vector<std::pair<std::string, std::string>> layerOptions;
  std::vector<std::unique_ptr<LAYER>> layers;
  std::vector<std::unique_ptr<OVERLAY>> overlays;
  std::vector<std::unique_ptr<TEXTBOX>> texts;
  std::vector<std::unique_ptr<MATERIAL>> materials;
  std::map<int32_t, SCHEME> schemes;
  std::vector<std::unique_ptr<PASS>> passes;
  std::map<int32_t, std::unique_ptr<MEDIA>> samples;
  std::vector<std::unique_ptr<SOUND>> sounds;
  std::vector<std::unique_ptr<MUSIC>> musics;
  std::vector<std::unique_ptr<ELEMENT>> elements;
  std::vector<std::unique_ptr<GUI::SCORE>> scores;
  std::vector<std::unique_ptr<GUI::PROGRESSIVE>> progressives;
  std::vector<std::unique_ptr<GUI::TIMER>> timers;
  std::vector<GENERATOR> generators;
};
