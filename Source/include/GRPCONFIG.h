// GRPCONFIG: the configuration file and the process-wide settings it fills.
//
// The settings below are shared by the whole process (static members with
// built-in initial values). The application may change some before the file
// is read; the file then replaces what it names. Every key of the file is
// also kept, as text, in a value tree: sections as children of the root,
// keys as their children.
//
// File format ("quorl.ini" in the resource root): lines split at line feeds,
// carriage returns dropped; empty lines and lines starting with "#" or ";"
// skipped; a line starting with "[" names the section (every "[" and "]"
// removed, the rest kept as it stands, blanks included); any other line is
// key=value (split at the first "="). In the sections SCREEN, SOUND and
// QUALITY (exact case) a line also sets a shared setting when it matches its
// key's pattern from the very start: "key=" written exactly, then a number
// (blanks before it allowed, reading stops at the first non-digit) or a
// yes/no value, which counts as yes when its first three characters are
// "yes" (case-sensitive). A name holding ".json" (and no ".ini") is read as a
// JSON document into the value tree instead; no shared setting changes then.
//
// Main thread only: settings are written at start-up before other threads
// exist.
#pragma once

#include <string>

#include "JSON.h"

// Whether the sound back end is wanted: consulted by the platform factory
// and the sound code; the application copies GRPCONFIG::SoundActive into it
// after the file is read. False at process start.
extern bool SoundEnabled;

class GRPCONFIG {
 public:
  GRPCONFIG() = default;
  virtual ~GRPCONFIG() = default;

  // Stores the name, empties the value tree and reads the file by its
  // extension. False when the file cannot be opened or the name has
  // neither ".ini" nor ".json".
  virtual bool Load(const std::string& name);
  // Answers true; nothing calls it.
  virtual bool SpareOperation(void* first, void* second, void* third, void* fourth);
  // ".ini" anywhere in the name: LoadINI; else ".json": LoadJSON; else false.
  virtual bool LoadByExtension();
  // Reads resource root + "/" + name (see the file comment).
  virtual bool LoadINI();
  // Parses resource root + "/" + name with the JSON reader; its root
  // replaces the value tree. True when the root's value is not empty.
  virtual bool LoadJSON();
  // The readers of LoadINI and LoadJSON on a text already in memory (the
  // INI text as read: up to its first zero byte). ReadINI adds to the value
  // tree and answers true; ReadJSON replaces it as LoadJSON does.
  bool ReadINI(const std::string& text);
  bool ReadJSON(const std::string& text);
  // Answers true; LoadINI calls it first.
  virtual bool BeforeRead();
  // Empties the value tree.
  virtual bool Clear();

  static bool IsFullScreen() { return !Windowed; }
  static void GetResolution(int& width, int& height);
  static void GetPosition(int& x, int& y);
  // Frames a second the main loop is held to; 0 draws as often as it can.
  static int GetFrameRate() { return FrameRate; }
  static int GetMultisampling() { return Multisampling; }
  static void SetMultisampling(int samples) { Multisampling = samples; }
  // Details 5, antialiasing 4, physics 3, motion blur and ambient occlusion
  // 1, 1920 by 1080 full screen, multisampling 4, sound off, volume 100,
  // lighting on. Nothing calls it.
  static void RestoreDefaults();
  // Puts every shared setting, and SoundEnabled, back to its value at
  // process start (for tests and restarts that want a clean slate).
  static void ResetSettings();

  const std::string& GetFileName() const { return fileName; }
  std::json::node& GetValues() { return values; }

  // --- shared settings (initial values as at process start) ---
  static inline bool Windowed = false;              // "isfull" (inverted), SCREEN
  static inline bool UseDesktopResolution = false;  // "usefull", SCREEN
  static inline int ResolutionX = 1920;             // "resolutionx", SCREEN
  static inline int ResolutionY = 1080;             // "resolutiony", SCREEN
  static inline int PositionX = -1;                 // "positionx", SCREEN
  static inline int PositionY = -1;                 // "positiony", SCREEN
  static inline int FrameRate = 0;                  // "framerate", SCREEN (0: unpaced)
  static inline bool ShowWindow = true;             // no key
  static inline bool SoundActive = false;           // "isactive", SOUND
  static inline int GeneralVolume = 100;            // "generalvolume", SOUND (percent)
  static inline bool Lighting = true;               // "lighting", QUALITY
  static inline int Bloom = 1;                      // "bloom", QUALITY
  static inline int ShadowDetail = 5;               // "shadowdetail", QUALITY
  static inline int MotionBlur = 1;                 // "motionblur", QUALITY
  static inline int AmbientOcclusion = 1;           // "ambientocclusion", QUALITY
  static inline int ModelDetail = 5;                // "modeldetail", QUALITY
  static inline int Multisampling = 0;              // "multisampling", QUALITY (samples)
  static inline int TextureDetail = 5;              // "texturedetail", QUALITY
  static inline int LightningDetail = 5;            // "lightningdetail", QUALITY
  static inline int RenderDetail = 5;               // "renderdetail", QUALITY
  static inline int FogDetail = 5;                  // "fogdetail", QUALITY
  static inline int AntialiasingLevel = 4;          // "antialiasinglevel", QUALITY
  static inline int PhysicLevel = 3;                // "physiclevel", QUALITY

 protected:
  // The path of the named file: resource root, "/", name.
  std::string FullPath() const;
  // Sets the shared setting a line of a known section names, if any; true
  // when it set one.
  bool ApplyLine(const std::string& section, const std::string& line);
  // Logs an empty file or one that set nothing, and puts back (logged) a
  // window side outside kSmallestSide..kLargestSide or a volume outside
  // 0..100, to the values before the read.
  void ReportUnsoundFile(const std::string& text, int settingsRead, int widthBefore, int heightBefore,
                         int volumeBefore);
  static constexpr int kSmallestSide = 16;
  static constexpr int kLargestSide = 16384;

  std::string fileName;
  std::json::node values;
};
