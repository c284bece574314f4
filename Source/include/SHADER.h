// QUORL::SHADER: the entity layer's GLSL programs and their process-wide
// registry.
//
// A SHADER value describes one program: its stage sources, its GL objects
// once built, and the uniform locations the entity layer sets every frame.
// The registry maps each program name to one value; callers keep the pointer
// to the entry, which stays valid until the registry is emptied (registering
// the same name again assigns into the existing entry). Programs are built
// lazily: registering stores the sources, and the first use compiles, links,
// looks up the locations, fixes the samplers to their texture units and binds
// the uniform blocks "camera" (point 0), "lightning" (1) and "Bones" (2).
//
// All GL work goes through GRPGL and runs on the GL thread. The registry
// itself is locked: a load thread that builds entities looks programs up
// (and may register the built-ins) while the main thread draws.
//
// Sections:
//   1. location records (material record, matrix locations)
//   2. the value: fields and construction
//   3. registry and current program (class-wide)
//   4. uniform setters by location (class-wide)
//   5. operations on one entry
//   6. built-in programs
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class GRPMATRIX;

namespace QUORL {

class SHADER {
 public:
  // ============================================================ 1. location records

  enum STAGE { STAGE_VERTEX = 0, STAGE_FRAGMENT = 1, STAGE_GEOMETRY = 2 };

  // Records kept per program; only slots 0 to 7 are ever linked.
  static constexpr int MaterialSlots = 32;
  static constexpr int LinkedSlots = 8;
  // Slot n of a multi-material program moves every sampler unit up by 22 n.
  static constexpr int SlotUnitStep = 22;

  // The locations of one material record, in table order. A single material
  // uses "material.<field>", slot n "material[n].<field>".
  struct MATERIALLOCATIONS {
    int32_t diffuse = -1;         //  0 sampler, unit 0 ("s_texture" when "material.diffuse" is absent)
    int32_t specular = -1;        //  1 sampler, unit 14
    int32_t normal = -1;          //  2 sampler, unit 1
    int32_t opacity = -1;         //  3 sampler, unit 6
    int32_t displacement = -1;    //  4 sampler, unit 4
    int32_t environment = -1;     //  5 sampler, unit 9
    int32_t shininess = -1;       //  6 value
    int32_t roughnessness = -1;   //  7 value
    int32_t metallicness = -1;    //  8 value
    int32_t color = -1;           //  9 value
    int32_t selectioncolor = -1;  // 10 value
    int32_t emissivefactor = -1;  // 11 value
    int32_t albedo = -1;          // 12 sampler, unit 0
    int32_t metallic = -1;        // 13 sampler, unit 2
    int32_t roughness = -1;       // 14 sampler, unit 3
    int32_t ao = -1;              // 15 sampler, unit 7
    int32_t emissive = -1;        // 16 sampler, unit 5
    int32_t reflectivity = -1;    // 17 value
    int32_t lightmap = -1;        // 18 sampler, unit 8
    int32_t irradiance = -1;      // 19 sampler, unit 10
    int32_t prefilter = -1;       // 20 sampler, unit 11
    int32_t brdf = -1;            // 21 sampler, unit 12
    int32_t selection = -1;       // 22 sampler, unit 21
    int32_t matrix = -1;          // 23 value, slots only
    int32_t cutoff = -1;          // 24 value

    static constexpr int Count = 25;
    void Reset() { *this = MATERIALLOCATIONS(); }
    // By table index 0 to 24; any other index answers a scratch -1.
    int32_t& operator[](int index);
    int32_t operator[](int index) const;
  };

  // Locations of the matrix uniforms; -1 when the program lacks them.
  struct MATRIXLOCATIONS {
    int32_t model = -1;
    int32_t view = -1;
    int32_t projection = -1;
    int32_t modelviewprojection = -1;
    int32_t viewposition = -1;  // "ViewPosition"
    int32_t transposeinversemodel = -1;
    int32_t texturematrix = -1;
  };

  // ============================================================ 2. the value

  MATERIALLOCATIONS material;
  MATERIALLOCATIONS materials[MaterialSlots];
  std::string name;
  std::map<int, std::string> sources;      // stage -> UTF-8 source text
  std::map<int, std::string> sourceFiles;  // stage -> file name (programs made from files)
  int32_t program = -1;
  MATRIXLOCATIONS matrices;
  // "lightSlotsInUse" of the lit programs (-1 elsewhere), and the revision of
  // the slots in use this program last received.
  int32_t lightSlots = -1;
  uint32_t lightSlotsRevision = 0;
  bool loaded = false;
  int32_t vertexShader = -1;
  int32_t fragmentShader = -1;
  int32_t geometryShader = -1;

  // Every location and id -1, not loaded, empty name and maps. Copies are
  // member by member; nothing here ever deletes a GL object on its own.
  SHADER();

  void ResetMaterialLocations();
  void ResetMatrixLocations();

  // ============================================================ 3. registry and current program

  // Registers the built-in programs once; ClearAll makes the next call
  // register them again.
  static void RegisterDefaults();
  // The entry of the name; an unregistered name gets a new empty entry.
  static SHADER* Get(const std::string& name);
  static SHADER* Create(const std::string& name);
  static SHADER* CreateFromSources(const std::string& name, const std::string& vertex, const std::string& fragment);
  static SHADER* CreateFromSourcesGS(const std::string& name, const std::string& vertex, const std::string& fragment,
                                     const std::string& geometry);
  // Reads the two files below the graphics root; an entry of that name has
  // its GL objects deleted first.
  static SHADER* CreateFromFiles(const std::string& name, const std::string& vertexFile,
                                 const std::string& fragmentFile);
  // Names the entry newName and copies it into the entry of that name; the
  // entry under the old name stays.
  static void Rename(const std::string& newName, SHADER* entry);
  // Empties the registry (no GL object is deleted), forgets the current
  // program and lets RegisterDefaults register the built-ins again.
  static void ClearAll();

  // The wrapper's cached program selection: true when GL was called.
  static bool UseProgram(int program);
  // Loads the entry when needed, selects its program (cached) and makes it
  // the current program. Bind is the same operation.
  static bool Use(SHADER* entry);
  static bool Bind(SHADER* entry) { return Use(entry); }
  static SHADER* GetCurrent() { return current; }
  // The scene sets none at the start and end of its update.
  static void SetCurrent(SHADER* entry) { current = entry; }

  // The folder put in front of shader file names ("resources/graphics/"
  // once the material library exists; empty before).
  static void SetGraphicsRoot(const std::string& root) { graphicsRoot = root; }
  static const std::string& GetGraphicsRoot() { return graphicsRoot; }

  // The camera's view and projection matrices and eye go to the current
  // program's "view", "projection" and "ViewPosition"; nothing without a
  // current program. Any camera answering GetViewMatrix(),
  // GetProjectionMatrix() (GRPMATRIX) and GetEye() (x, y, z) will do.
  template <class CAMERA>
  static void SetCamera(CAMERA& camera) {
    if (!current) return;
    const auto& eye = camera.GetEye();
    SetCameraValues(camera.GetViewMatrix(), camera.GetProjectionMatrix(), eye.x, eye.y, eye.z);
  }
  template <class CAMERA>
  static void SetCamera(CAMERA* camera) {
    if (camera) SetCamera(*camera);
  }
  static void SetCameraValues(const GRPMATRIX& view, const GRPMATRIX& projection, float eyeX, float eyeY, float eyeZ);

  // How many slots of the light block the lit programs read: point slots,
  // spot slots (the highest written + 1) and the directional record (1 or
  // 0). The light code says so after it writes the block; each lit program
  // receives the numbers through its "lightSlotsInUse" the next time it is
  // used. Until then, and after ForgetLightSlotsInUse, nothing is counted
  // and the programs read every slot: a block filled by other code, which
  // never counts, lights as it is laid out.
  static void SetLightSlotsInUse(int points, int spots, int directional);
  static void ForgetLightSlotsInUse();
  // Point, spot, directional, and 1 when counted (0: every slot is read).
  static std::array<int32_t, 4> GetLightSlotsInUse() { return lightSlotsInUse; }

  // A sampler location gets its unit when the unit is below GL's combined
  // limit; otherwise "Exceeding combined units!" and the sampler stays as it is.
  static void SetTexture(int location, int unit);

  // ============================================================ 4. uniform setters by location
  // Each skips location -1; the others set the uniform of the program in use.

  static void SetUniformInt(int location, int value);
  static void SetUniformInt2(int location, int a, int b);
  static void SetUniformFloat(int location, float value);
  static void SetUniformVector2(int location, float x, float y);
  static void SetUniformVector3(int location, float x, float y, float z);
  static void SetUniformVector4(int location, float x, float y, float z, float w);
  static void SetUniformVector4v(int location, const float* xyzw);
  // Column-major, untransposed.
  static void SetUniformMatrix(int location, const float* m16);
  static void SetUniformMatrixv(int location, const GRPMATRIX& matrix);
  static void SetUniformMatrices(int location, int count, const float* matrices);

  // ============================================================ 5. operations on one entry

  // Loads when needed, becomes the current program, then the cached selection.
  void Enable();
  // Loads when needed; the program, -1 while it cannot be built.
  int GetProgram();
  // Compiles, links and wires up the program; -1 when a stage fails (no
  // program is made then, and the next use tries again).
  int Load();
  // One stage (0 vertex, 1 fragment, 2 geometry); the GL shader or -1.
  int Compile(int stage, const std::string& source);
  // Stores the texts as stages 0, 1 (and 2) and marks the program unbuilt.
  bool SetSources(const std::string& vertex, const std::string& fragment);
  bool SetSources(const std::string& vertex, const std::string& fragment, const std::string& geometry);
  // Deletes the GL objects; the loaded flag is left as it is. Answers 0.
  int Release();
  void LinkMaterial(MATERIALLOCATIONS& record);
  // Slot n of a multi-material program; false when the program has no
  // "material[n].diffuse".
  bool LinkMultiMaterial(MATERIALLOCATIONS& record, int slot);
  // Reads the recorded source files again and rebuilds the program.
  void Reload();
  // The whole file through the platform factory; empty when it cannot be read.
  static std::string ReadSourceFile(const std::string& path);
  // Prints a failed compile: the log, the source and the lines around the
  // error line. Always true.
  bool Error(int shader, const std::string& source);
  // The line a driver's compile log points at: "0:LINE(COLUMN)" first, then
  // the number between the first "(" and ")"; 0 when there is none.
  static int ErrorLine(const std::string& log);

  // By name: the location is asked of this entry's program every time, the
  // value goes to the program in use (make this entry current first).
  int GetUniformLocation(const std::string& uniform) const;
  bool SetFloat(const std::string& uniform, float value);
  bool SetInt(const std::string& uniform, int value);
  bool SetInt2(const std::string& uniform, int a, int b);
  bool SetInt2Named(const std::string& uniform, int a, int b) { return SetInt2(uniform, a, b); }
  bool SetVector2(const std::string& uniform, float x, float y);
  bool SetVector3(const std::string& uniform, float x, float y, float z);
  bool SetVector4(const std::string& uniform, float x, float y, float z, float w);

  // ============================================================ 6. built-in programs

  // One line of the built-in program list: name and stage files (the
  // geometry file empty when the program has none).
  struct BUILTIN {
    std::string name;
    std::string vertex;
    std::string fragment;
    std::string geometry;
  };
  // The built-in registrations in their order, from "entity/programs.txt".
  static std::vector<BUILTIN> ReadBuiltInList();
  // A built-in stage file with its include lines expanded; empty (and a
  // logged error) when the file or one of its includes is missing.
  static std::string ReadBuiltInSource(const std::string& file);

 private:
  static inline SHADER* current = nullptr;
  static inline bool defaultsRegistered = false;
  static inline std::string graphicsRoot;
  static inline std::array<int32_t, 4> lightSlotsInUse{0, 0, 0, 0};
  static inline uint32_t lightSlotsInUseRevision = 0;

  // Hands the slots in use to this program when it has not received them
  // yet; the program must be the one in use.
  void ReceiveLightSlots();

  static std::map<std::string, SHADER>& Registry();
  // Held by every registry operation; recursive, as registering the
  // built-ins creates entries.
  static std::recursive_mutex& RegistryLock();
  static SHADER* Assign(const std::string& name, const SHADER& value);
};

}  // namespace QUORL
