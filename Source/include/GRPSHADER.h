// The older (retained) layer's GLSL stages and programs.
//
//   GRPSHADER          one stage (vertex or fragment) held as source text and
//                      compiled on its first use, once
//   GRPSHADERPROGRAM   a linked program that owns its two stages, binds the
//                      layer's fixed attribute locations, reads a fixed table
//                      of uniform locations after linking and assigns the
//                      samplers to fixed texture units
//   GRPCURRENTPROGRAM  the layer's record of the program in use, with
//                      UseProgram, UseProgramId, UseProgramTemporary and
//                      RestoreProgram, which skip redundant switches and count
//                      the real ones for the profiler
//
// A stage that fails to compile is logged with the source lines around the
// error and still counts as compiled: its program is linked and used anyway
// and draws nothing useful. Everything runs on the GL thread; nothing locks.
#pragma once

#include <cstdint>
#include <string>

#include "OBSERVER.h"
#include "ZMAP.h"

class GRPMATRIX;
class GRPCOLOR;

// ============================================================ GRPSHADER

class GRPSHADER {
 public:
  enum TYPE : int32_t { VERTEX = 0, FRAGMENT = 1 };

  GRPSHADER(int32_t type, const std::string& source);
  GRPSHADER(const GRPSHADER&) = delete;
  GRPSHADER& operator=(const GRPSHADER&) = delete;
  // Deletes the GL shader when one was made.
  virtual ~GRPSHADER();

  // The GL shader, compiling the stage first when it has not been compiled.
  uint32_t GetId();
  int32_t GetType() const { return type; }
  const std::string& GetSource() const { return source; }
  bool IsCompiled() const { return compiled; }

  // Makes the GL shader, compiles it and logs the outcome; on failure also
  // the source lines within two of the error line. Runs once: afterwards the
  // stage counts as compiled whatever GL said. Always true.
  bool Compile();

  // The source line a compile log blames: "0:12(5): error ..." (the form
  // Mesa writes) and "0(12) : error ..." both give 12. The first log line
  // that names an error wins, else the first line with a line prefix; 0
  // when no line carries one.
  static int ReadErrorLine(const std::string& log);

 private:
  int32_t type;
  uint32_t id = 0;
  std::string source;
  bool compiled = false;
};

// ============================================================ GRPSHADERPROGRAM

class GRPSHADERPROGRAM : public GRPNAMED {
 public:
  // Slots of the location table. Slots that no name fills stay -1, except
  // the first three of the free block, which hold the morph channels.
  enum LOCATION : int {
    LIGHTDATAMATRIX = 0,
    LIGHTCOLORMATRIX,
    LIGHTSPACEMATRIX,
    A_POSITION,  // attribute locations, read back after linking
    A_NORMAL,
    A_TEXCOORD,
    S_TEXTURE,
    TEXTURECHANNEL1,                      // to TEXTURECHANNEL1 + 11 ("textureChannel12")
    TEXTURESIZE0 = TEXTURECHANNEL1 + 12,  // to TEXTURESIZE0 + 12 ("textureSize12")
    FREEBLOCK = TEXTURESIZE0 + 13,        // eighteen slots no fixed name fills
    CHANNELSMORPH = FREEBLOCK,            // "channelsMorph", "channelsMorph2", "channelsMorph3"
    CHANNELSMORPH2,
    CHANNELSMORPH3,
    MODELMAT = FREEBLOCK + 18,
    VIEWMAT,
    INVVIEWMAT,
    PROJECTIONMAT,
    INVPROJECTIONMAT,
    VIEWPROJECTIONMAT,
    UNNAMED56,
    NORMALMAT,
    TEXTUREMAT,
    MODELVIEWMAT,
    MODELVIEWPROJECTIONMAT,
    UNNAMED61,
    MATERIALDATAMAT,
    IGLOBALTIME,
    IRESOLUTION,
    BONEMATRICES,
    BONEPOSEMATRICES,
    BONEROOTMATRIX,
    LOCATIONCOUNT = BONEROOTMATRIX + 5  // four trailing slots no name fills
  };

  // Attribute locations bound before every link.
  static constexpr uint32_t PositionAttribute = 0;
  static constexpr uint32_t NormalAttribute = 1;
  static constexpr uint32_t TexCoordAttribute = 4;
  static constexpr uint32_t BoneIndicesAttribute = 5;
  static constexpr uint32_t BoneWeightsAttribute = 6;

  // Named "unnasigned", every location -1, flags "---", no stages.
  GRPSHADERPROGRAM();
  GRPSHADERPROGRAM(const GRPSHADERPROGRAM&) = delete;
  GRPSHADERPROGRAM& operator=(const GRPSHADERPROGRAM&) = delete;
  // Deletes the stages (and with them their GL shaders); the GL program is
  // left alone. A program that is the layer's current object stops being it.
  ~GRPSHADERPROGRAM() override;

  // ---------------------------------------------------------- building
  // Lists the stage under its type; the program owns it from now on.
  bool AttachShader(GRPSHADER* stage);
  // False when either stage is null (they stay the caller's). Otherwise the
  // program takes both stages and the description (not copied), compiles
  // and answers true whatever the compile gave.
  bool Create(GRPSHADER* vertex, GRPSHADER* fragment, const char* description);
  // Two new stages from the texts, each compiled, then Create with an empty
  // description.
  bool CreateFromSources(const std::string& vertexSource, const std::string& fragmentSource);
  bool CompileWithLog(const std::string& vertexSource, const std::string& fragmentSource) {
    return CreateFromSources(vertexSource, fragmentSource);
  }
  // Makes a new GL program, binds the attribute locations, attaches and
  // links the stages and reads the location table. False (and nothing
  // compiled) only when GL gives no program. A second call makes a second
  // GL program and reads the table again.
  bool Compile();
  // The GL program, compiled first when it has not been.
  uint32_t GetProgram();
  bool IsCompiled() const { return compiled; }

  // ---------------------------------------------------------- properties
  void SetIndex(int32_t value) { index = value; }
  int32_t GetIndex() const { return index; }
  bool IsValid() const { return true; }
  // Copies the first three characters (fewer when the text is shorter).
  void SetFlags(const char* text);
  const char* GetFlags() const { return flags; }
  void SetDescription(const char* text) { description = text; }
  const char* GetDescription() const { return description; }
  GRPSHADER* GetVertexShader() const { return vertexShader; }
  GRPSHADER* GetFragmentShader() const { return fragmentShader; }
  // The stage listed under the type, or null.
  GRPSHADER* GetShader(int32_t type) const { return stages.Get(type); }

  // ---------------------------------------------------------- location table
  // The slot's GL location; -1 for a missing input or a slot out of range.
  int32_t GetLocation(int slot) const { return slot >= 0 && slot < LOCATIONCOUNT ? locations[slot] : -1; }
  // Counts the slots that are not -1 and keeps the count.
  int32_t CountUniforms();
  int32_t GetLocationCount() const { return locationCount; }
  // Asks GL, on this program's id.
  int32_t GetUniformLocation(const char* name) const;

  // ---------------------------------------------------------- setters by location
  // Act on the program current in GL; location -1 makes no GL call.
  void SetUniformInt(int32_t location, int value);
  void SetUniformFloat(int32_t location, float value);
  void SetUniformVector2(int32_t location, float x, float y);
  void SetUniformVector3(int32_t location, float x, float y, float z);
  void SetUniformMatrix(int32_t location, const GRPMATRIX& matrix);
  void SetUniformMatrix(int32_t location, const float* m16);
  // Sends the matrix as it stands, column-major and not transposed (the
  // second name is kept for callers that use it; it transposes nothing).
  void SetUniformMatrixIfPresent(int32_t location, const GRPMATRIX& matrix);
  void SetUniformMatrixIfPresent(int32_t location, const float* m16);
  void SetUniformMatrixTransposed(int32_t location, const GRPMATRIX& matrix) {
    SetUniformMatrixIfPresent(location, matrix);
  }
  void SetUniformMatrixTransposed(int32_t location, const float* m16) { SetUniformMatrixIfPresent(location, m16); }
  void SetUniformMatrixv(int32_t location, int count, const float* matrices);

  // ---------------------------------------------------------- setters by name
  // Look the name up in GL at every call; false, with nothing set, when the
  // program has no such uniform. For occasional values only.
  bool SetFloat(const char* name, float value);
  bool SetVector2(const char* name, float x, float y);
  bool SetVector3(const char* name, float x, float y, float z);
  bool SetVector4(const char* name, float x, float y, float z, float w);
  bool SetInt(const char* name, int value);
  bool SetVector4v(const char* name, const float* xyzw);
  bool SetColor(const char* name, const GRPCOLOR& color);
  bool SetMatrix(const char* name, const GRPMATRIX& matrix);

 private:
  void ReadUniformLocations();
  int32_t LocationByName(const char* name) const;

  int32_t locations[LOCATIONCOUNT];
  char flags[4] = {'-', '-', '-', '\0'};
  const char* description = nullptr;
  bool compiled = false;
  int32_t locationCount = 0;
  int32_t index = 0;
  uint32_t programId = 0;
  GRPSHADER* vertexShader = nullptr;
  GRPSHADER* fragmentShader = nullptr;
  ZMAP<int32_t, GRPSHADER*> stages;
};

// ============================================================ the program in use

// What the layer last made current. Renders and pass draw lists call Reset
// at their start so that their first use reaches GL.
struct GRPCURRENTPROGRAM {
  static inline int32_t Id = -1;                      // -1: none
  static inline GRPSHADERPROGRAM* Program = nullptr;  // the object of the last UseProgram
  static inline int32_t TemporaryId = -1;             // the id of the last UseProgramTemporary
  static void Reset() {
    Id = -1;
    Program = nullptr;
  }
};

// Makes the program current (compiling it on first use); the GL program
// changes only when its id differs from the current one. Null, or the
// current object, changes nothing. Answers the current id (0 for a GL id
// beyond the signed 32-bit range, which changes nothing either).
int32_t UseProgram(GRPSHADERPROGRAM* program);
// Makes the id current when it differs and forgets the current object.
int32_t UseProgramId(uint32_t id);
// Switches GL to the id for a moment, leaving the record as it is; always
// counts a switch. RestoreProgram brings GL back to the recorded id.
int32_t UseProgramTemporary(uint32_t id);
int32_t RestoreProgram();
