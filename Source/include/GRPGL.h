// GRPGL: the one door through which the engine talks to OpenGL.
//
// A class of static operations over one process-wide block of cached GL
// state. Every setter compares the request with the cache and calls GL only
// when the value changes; the profiler's per-frame counters (PROFILER.h) count
// the calls that reach GL. Everything runs on the GL thread; nothing locks.
//
// GL types are spelt out as plain C++ types here (GLenum and GLuint are
// unsigned int, GLint and GLsizei int) so that this header does not pull in
// GLEW; callers that pass GL_* constants include <GL/glew.h> themselves.
//
// Sections:
//   1. vertex layouts (32-byte and 124-byte vertices)
//   2. GRPGL: context set-up, information, cached switches and values,
//      viewport and scissor stacks, vertex attributes, draws
//   3. GRPGL::SHADER        shader and program objects, uniforms
//   4. GRPGL::TEXTURE       textures and the texture-unit table
//   5. GRPGL::BUFFER        buffers, vertex arrays, deferred deletion
//      GRPGL::MAP           buffer mapping
//   6. GRPGL::RENDERBUFFER  render buffers and framebuffers
//   7. GRPGL::UNIFORMBUFFER uniform buffers with an appending write cursor
//   8. MessageCallback      the debug-output handler
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "GRPMATRIX.h"

// ============================================================ 1. vertex layouts

// One vertex attribute of a layout: where the shader finds it and where it
// lies in the vertex, counted in floats.
struct GRPGLATTRIBUTE {
  unsigned int location;
  int components;
  int firstFloat;
  const char* name;
};

// The older layer's vertex: 8 floats, 32 bytes.
struct GRPGLVERTEX32 {
  float position[3];
  float normal[3];
  float texCoord[2];
};
static_assert(sizeof(GRPGLVERTEX32) == 32, "the older layer's vertex is 32 bytes");

// The entity layer's vertex: 31 floats, 124 bytes. Floats 26 and 27 are
// carried but bound to no attribute.
struct GRPGLVERTEX124 {
  float position[3];
  float normal[3];
  float binormal[3];
  float tangent[3];
  float texCoord[2];
  float boneIndices[4];
  float boneWeights[4];
  float color[4];
  float unused[2];
  float materialId;
  float texCoord2[2];
};
static_assert(sizeof(GRPGLVERTEX124) == 124, "the entity layer's vertex is 124 bytes");

namespace GRPGLLAYOUT {
inline constexpr int Stride32 = 32;
inline constexpr int Stride124 = 124;
inline constexpr GRPGLATTRIBUTE Vertex32[] = {
    {0, 3, 0, "a_position"},
    {1, 3, 3, "a_normal"},
    {4, 2, 6, "a_texCoord"},
};
inline constexpr GRPGLATTRIBUTE Vertex124[] = {
    {0, 3, 0, "aPosition"},
    {1, 3, 3, "aNormal"},
    {2, 3, 6, "aBinormal"},
    {3, 3, 9, "aTangent"},
    {4, 2, 12, "aTextureCoordinates"},
    {5, 4, 14, "a_boneIndices"},
    {6, 4, 18, "a_boneWeights"},
    {7, 4, 22, "aColor"},
    {9, 1, 28, "aMaterialId"},
    {10, 2, 29, "aTextureCoordinates2"},
};
}  // namespace GRPGLLAYOUT

// ============================================================ 2. GRPGL

// One entry of the viewport stack: the rectangle and the size of the whole
// render target it lies in.
struct GRPGLVIEWPORT {
  float x = 0, y = 0, width = 0, height = 0, targetWidth = 0, targetHeight = 0;
};

// One entry of the scissor stack: corners, not sizes.
struct GRPGLSCISSOR {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class GRPGL {
 public:
  GRPGL() = delete;

  // ---------------------------------------------------------- context set-up
  // Brings the context that is current on the calling thread to the engine's
  // defaults. Runs for every new context (twice at start-up), so every
  // default reaches GL even when the cache already holds it, and cached
  // values it does not force are forgotten: the next setter reaches GL.
  static void Init();
  // Forgets the buffer bindings and the per-name counters (context gone).
  static void Shutdown();
  static void ReadExtensions();
  static void ReadLimits();
  static void ReadMaxVertexAttribs();
  static bool HasExtension(const std::string& name);
  static bool IsGLThread();  // the thread that ran Init
  // Between Init and Shutdown: a context is there for GL calls to reach.
  // Owners of GL names released at teardown, after the context went, ask it.
  static bool HasContext();
  // Counts the contexts Init has set up: a process-wide GL object made on
  // an earlier context (generation differs) has to be made again.
  static uint32_t GetContextGeneration() { return ContextGeneration; }

  // Drains GL's error flags; always true.
  static bool GetError();
  static bool IsAvailable() { return true; }
  static bool IsAvailable2() { return true; }
  // glFinish only while the profiler's finish count is 0; Flush counts too.
  // The profiler's report zeroes both.
  static void Finish();
  static void Flush();
  static void ReadPixels(int x, int y, int width, int height, unsigned int format, unsigned int type, void* pixels);
  static void Nop() {}

  // The engine's texture-format codes to GL internal formats; the graphics
  // factory fills it. A code not present is entered with 0.
  static void SetTextureFormat(int code, unsigned int glFormat);
  static unsigned int GetTextureFormat(int code);
  // Adds one to a name's counter and answers the new count.
  static int CountName(const std::string& name);

  // ---------------------------------------------------------- information (read by Init)
  static inline std::string Vendor;
  static inline std::string Renderer;
  static inline std::string Version;
  static inline std::string ShadingLanguageVersion;
  static inline int MajorVersion = 0;
  static inline int MinorVersion = 0;
  static inline int MaxTextureImageUnits = 0;
  static inline int MaxVertexTextureImageUnits = 0;
  static inline int MaxCombinedTextureImageUnits = 0;
  // -1 until read; compared unsigned, so until then only the 32-entry table
  // limits attribute indices.
  static inline int MaxVertexAttribs = -1;
  static inline uint32_t ContextGeneration = 0;

  // View matrices for the six cube faces, +X, -X, +Y, -Y, +Z, -Z.
  static inline GRPMATRIX CubeFaceViews[6];

  // Clear-mask bits and their union.
  static constexpr unsigned int ClearColorBit = 0x4000;
  static constexpr unsigned int ClearDepthBit = 0x100;
  static constexpr unsigned int ClearStencilBit = 0x400;
  static constexpr unsigned int ClearAllBits = 0x4500;
  // Every element draw of both layers uses 32-bit indices.
  static constexpr unsigned int IndexType = 0x1405;  // GL_UNSIGNED_INT

  // Sizes of the tables below.
  static constexpr unsigned int TableSize = 32;

  // ---------------------------------------------------------- cached switches
  static inline bool Multisampling = false;
  static inline bool Wireframe = false;
  static inline bool PolygonOffset = false;
  static inline bool PolygonOffsetFill = false;  // second switch over the same capability
  static inline bool PointSprites = false;
  static inline bool ColorWrites = false;
  static inline bool Dither = false;
  static inline bool SeamlessCubemap = false;
  static inline bool Capability = false;  // the caller's capability (GL_TEXTURE_2D)
  static inline bool DepthTest = false;
  static inline bool DepthWrites = false;
  static inline bool Culling = false;
  static inline bool ScissorTest = false;
  static inline bool Blending = false;
  static inline bool AlphaToCoverage = false;
  static inline bool StencilTest = false;

  // ---------------------------------------------------------- cached values
  // A float holding NaN or an enumeration holding Unknown matches no request,
  // so the next setter reaches GL (Init forgets what a new context holds).
  static constexpr unsigned int Unknown = 0xFFFFFFFFu;
  static inline float LineWidth = 1.0f;
  static inline float PointSize = 1.0f;
  static inline float PolygonOffsetFactor = 0.0f;
  static inline float PolygonOffsetUnits = 0.0f;
  static inline float ClearRed = 0.0f, ClearGreen = 0.0f, ClearBlue = 0.0f, ClearAlpha = 1.0f;
  static inline float ClearDepth = 1.0f;
  static inline unsigned int DepthFunc = 0x0201;  // GL_LESS
  static inline unsigned int CullFace = 0;
  static inline unsigned int FrontFace = 0;
  static inline int BlendMode = 6;
  static inline unsigned int BlendSource = 0, BlendDestination = 0;
  static inline unsigned int BlendEquation = 0x8006;  // GL_FUNC_ADD
  static inline unsigned int StencilFace = 0x0408;    // GL_FRONT_AND_BACK
  static inline unsigned int StencilFail = 0, StencilDepthFail = 0, StencilPass = 0;
  static inline unsigned int StencilFunc = 0x0207;  // GL_ALWAYS
  static inline int StencilReference = 0;
  static inline unsigned int StencilWriteMask = 255;
  static inline int UnpackAlignment = 0;
  static inline bool ColorMaskRed = true, ColorMaskGreen = true, ColorMaskBlue = true, ColorMaskAlpha = true;
  static inline int CurrentProgram = -1;      // set back to -1 to force the next Use
  static inline int CurrentFramebuffer = -1;  // recorded; post-processes restore it

  // ---------------------------------------------------------- cached setters
  static void SetMultisample(bool on);
  static void SetWireframe(bool on);
  static void SetPolygonOffset(bool on, float factor, float units);
  static void SetPolygonOffsetFill(bool on);
  static void EnablePointSprites();
  static void DisablePointSprites();
  static void SetLineWidth(float width);
  static void SetPointSize(float size);
  static void SetDither(bool on);
  static void SetSeamlessCubemap(bool on);
  static void SetCapability(bool on, unsigned int capability);
  // While colour writes are on, other channel flags change nothing: turn
  // them off first.
  static void SetColorMask(bool on, bool red, bool green, bool blue, bool alpha);
  static void SetClearColor(float red, float green, float blue, float alpha);
  static void Clear(unsigned int mask);
  static void SetDepthTest(bool on);
  static void SetDepthMask(bool on);
  static void SetDepthFunc(unsigned int function);
  static void SetClearDepth(float depth);
  static void SetCulling(bool on, unsigned int cullFace, unsigned int frontFace);
  // Blend modes: 1 black, 2 additive, 3 multiply-add, 4 subtractive,
  // 5 premultiplied alpha, 6 alpha; any other code is only recorded.
  static void SetBlending(bool on, int mode);
  static void SetBlendMode(int mode);
  static void SetBlendFunc(unsigned int source, unsigned int destination);
  static void SetBlendEquation(unsigned int equation);
  static bool GetBlending() { return Blending; }
  static void SetAlphaToCoverage(bool on);
  static void SetStencilTest(bool on);
  // The face keys the cache but is not passed to GL.
  static void SetStencilOp(unsigned int face, unsigned int fail, unsigned int depthFail, unsigned int pass);
  static void SetStencilFunc(unsigned int function, int reference);
  static void SetStencilMask(unsigned int mask);
  static void SetDrawBuffer(unsigned int buffer);
  static void SetReadBuffer(unsigned int buffer);

  // ---------------------------------------------------------- scissor stack
  // push: clips the rectangle (corners) to the top entry, pushes it and
  // turns the test on; a rectangle outside the top entry becomes an empty
  // box. Not push: pops; the test goes off with the last entry. The answer
  // is true while the test stays on.
  static bool SetScissor(bool push, int x0, int y0, int x1, int y1);
  static void ClearScissor();
  static int GetScissorCount();
  static GRPGLSCISSOR GetScissor();  // the top entry (zeros when empty)

  // ---------------------------------------------------------- viewport stack
  // The Set forms replace the top entry (push on an empty stack) and call
  // glViewport only when the rectangle differs from the top; PushViewportEx
  // compares too, PushViewport always calls. Pop never removes the bottom.
  static void SetViewport(int x, int y, unsigned int width, unsigned int height);
  static void SetViewportEx(int x, int y, unsigned int width, unsigned int height, unsigned int targetWidth,
                            unsigned int targetHeight);
  static void PushViewport(int x, int y, unsigned int width, unsigned int height);
  static void PushViewportEx(int x, int y, unsigned int width, unsigned int height, unsigned int targetWidth,
                             unsigned int targetHeight);
  static void PopViewport();
  static int GetViewportCount();
  static GRPGLVIEWPORT GetViewport();  // the top entry (zeros when empty)

  // ---------------------------------------------------------- vertex attributes
  // The enabled flags of attributes 0-31. They belong to the bound vertex
  // array, so a change of vertex array makes them unknown (next call reaches
  // GL). Indices at or above 32 are passed to GL uncached.
  enum ATTRIBSTATE : signed char { ATTRIB_UNKNOWN = -1, ATTRIB_OFF = 0, ATTRIB_ON = 1 };
  static inline ATTRIBSTATE VertexAttribs[TableSize] = {};
  static void EnableVertexAttrib(unsigned int index);
  static void DisableVertexAttrib(unsigned int index);
  static void EnableVertexAttribRaw(unsigned int index);
  static void SetVertexAttribPointer(unsigned int index, int components, unsigned int type, bool normalised, int stride,
                                     std::size_t byteOffset);
  static void SetVertexAttribFloat32(unsigned int location, int components, int firstFloat);
  static void SetVertexAttribFloat124(unsigned int location, int components, int firstFloat);
  static void SetVertexAttribDivisor(unsigned int location, unsigned int divisor);
  // The attribute set-up of the two layouts, with the vertex array and the
  // vertex buffer bound.
  static void ApplyVertexLayout32();
  static void ApplyVertexLayout124();

  // ---------------------------------------------------------- draws
  static void DrawElements(unsigned int mode, int count, unsigned int indexType);
  static void DrawArrays(unsigned int mode, int count);
  static void DrawArraysInstanced(unsigned int mode, int first, int count, int instances);

  class SHADER;
  class TEXTURE;
  class BUFFER;
  class MAP;
  class RENDERBUFFER;
  class UNIFORMBUFFER;

 private:
  // A new context holds none of what the cache remembers: Init empties the
  // stacks and forgets every value it does not force.
  static void ForgetStacks();
  static void ForgetContextState();
};

// ============================================================ 3. GRPGL::SHADER

class GRPGL::SHADER {
 public:
  SHADER() = delete;

  static unsigned int Create(unsigned int stageType);
  static void SetSource(unsigned int shader, const std::string& source);
  static bool Compile(unsigned int shader);
  // At most 499 characters.
  static std::string GetInfoLog(unsigned int shader);
  static void Delete(unsigned int shader);
  static unsigned int CreateProgram();
  static void Attach(unsigned int program, unsigned int shader);
  static void Detach(unsigned int program, unsigned int shader);
  static void BindAttribLocation(unsigned int program, unsigned int location, const std::string& name);
  static int GetAttribLocation(unsigned int program, const std::string& name);
  // Reports a failed link to the debug printer; answers nothing.
  static void Link(unsigned int program);
  static void DeleteProgram(unsigned int program);

  // Cached program selection: false (and no GL call) when already current.
  static bool Use(unsigned int program);
  // Always calls glUseProgram and records the program.
  static void UseProgram(unsigned int program);

  static int GetUniformLocation(unsigned int program, const std::string& name);
  static void SetInt(int location, int value);  // skipped for location -1
  static void SetInt2(int location, int a, int b);
  static void SetInt3(int location, int a, int b, int c);
  static void SetInt4(int location, int a, int b, int c, int d);
  static void SetFloat(int location, float value);
  static void SetVector2(int location, float x, float y);
  static void SetVector3(int location, float x, float y, float z);
  static void SetVector4(int location, float x, float y, float z, float w);
  static void SetFloatv(int location, int count, const float* values);
  static void SetIntv(int location, int count, const int* values);
  static void SetVector4v(int location, const float* xyzw);
  // Column-major, not transposed.
  static void SetMatrix4(int location, const float* m16);
  static void SetMatrix4v(int location, int count, const float* matrices);
};

// ============================================================ 4. GRPGL::TEXTURE

class GRPGL::TEXTURE {
 public:
  TEXTURE() = delete;

  // The texture-unit table: units 0-31. Units at or above 32 (the entity
  // layer's sub-material samplers reach ~175) are bound uncached.
  struct UNIT {
    unsigned int texture;
    unsigned int target;
  };
  static inline UNIT Units[GRPGL::TableSize] = {};
  static inline unsigned int ActiveUnit = 0;
  static inline unsigned int HighestId = 0;
  // Upload settings: owners copy their own into these before each upload.
  static inline bool GenerateMipmaps = true;
  static inline bool LinearFiltering = true;

  static void SetActiveUnit(unsigned int unit);
  // Texture 0 does nothing: this never unbinds.
  static void Bind(unsigned int unit, unsigned int target, unsigned int texture);
  static void SetUnpackAlignment(int alignment);
  static void Nop() {}

  static unsigned int Generate();
  static void GenerateRaw(int count, unsigned int* ids);
  static unsigned int Create(unsigned int target, int width, int height, int bitsPerPixel, const void* pixels);
  // Fills the texture bound to target (2-D, cube map or one cube face) with
  // unsigned bytes: 8 GL_RED, 16 GL_LUMINANCE_ALPHA, 24 GL_RGB, 32 GL_RGBA.
  // A large picture goes up in pieces (its mipmaps made a band at a time)
  // that look at the program's stop request (STOPREQUEST.h) between them:
  // false when it came, the texture then filled part way (its owner drops
  // it); true otherwise.
  static bool Set(unsigned int target, int width, int height, int bitsPerPixel, const void* pixels);
  static void GenerateMipmap(unsigned int target);
  static void SetParameter(unsigned int target, unsigned int name, int value);
  static void SetDepth(int width, int height);
  static unsigned int CreateDepth(int width, int height);
  static unsigned int CreateDepthCubemap(int width, int height);
  static unsigned int CreateCubemapFloat(int width, int height, bool mipmapped);
  static void SetFloatRGB(int width, int height, const float* pixels);
  static void SetFloatRGBA(int width, int height, const float* pixels);
  static void SetFloatRGBA2(int width, int height, const float* pixels);
  static unsigned int CreateFloatRGB(int ignored, int width, int height, const float* pixels);
  static unsigned int CreateFloatRGBA(int ignored, int width, int height, const float* pixels);
  static unsigned int CreateFloatRGBA2(int width, int height, const float* pixels);
  static void SetAsTextureBuffer(unsigned int internalFormat, unsigned int buffer);
  static void SetBuffer(unsigned int internalFormat, unsigned int buffer) {
    SetAsTextureBuffer(internalFormat, buffer);
  }
  // Deletes at once and clears the id from every unit that holds it.
  static void Delete(unsigned int texture);

  // What the GL implementation keeps for `layers` images of width x height
  // (8-bit texels of any channel count are kept as four bytes, floats as
  // sixteen), with the mipmaps that GenerateMipmaps makes (a third more).
  static uint64_t StorageBytes(int width, int height, int layers, bool floats, bool mipmaps);
  // Charges an upload of that many bytes to the program's budget
  // (LOADBUDGET.h) for the texture named: NOW when it may be made; REFUSED,
  // with the refusal logged, when it would pass the budget; LATER, without
  // a line, when this frame has done its share of work already (a later
  // frame makes it) or the program is ending (STOPREQUEST.h): uploads and
  // their mipmaps are among the main thread's longest steps.
  enum class UPLOAD { NOW, LATER, REFUSED };
  static UPLOAD ChargeUpload(uint64_t bytes, int width, int height, const std::string& name, const char* source);
};

// ============================================================ 5. GRPGL::BUFFER, GRPGL::MAP

class GRPGL::MAP {
 public:
  MAP() = delete;
  static void* MapBuffer(unsigned int target, unsigned int access);
  static bool UnMapBuffer(unsigned int target);
};

class GRPGL::BUFFER {
 public:
  BUFFER() = delete;

  static inline unsigned int Count = 0;  // falls only through Release
  static inline unsigned int HighestId = 0;
  static inline unsigned int VertexArrayCount = 0;
  static inline unsigned int HighestVertexArrayId = 0;
  static inline int CurrentVertexArray = -1;  // -1: none recorded, the next bind reaches GL

  // The three names CreateMesh makes.
  struct MESH {
    unsigned int vertexArray = 0;
    unsigned int vertexBuffer = 0;
    unsigned int indexBuffer = 0;
  };

  static unsigned int Create();
  static void CreateMany(int count, unsigned int* ids);
  static unsigned int Generate();
  // Binds through the binding map (target -> buffer); a target not yet in
  // the map counts as bound to 0.
  static void Bind(unsigned int target, unsigned int buffer);
  static bool BindIfChanged(unsigned int target, unsigned int buffer);
  // The buffer the map records for a target (0 when none, Unknown when the
  // vertex array changed under an element-array binding).
  static unsigned int GetBound(unsigned int target);
  // Forgets every recorded binding: the next binds reach GL.
  static void ClearBindings();
  static bool IsLive(unsigned int buffer);

  static void SetData(unsigned int target, std::size_t bytes, const void* data, unsigned int usage);
  static void Upload(unsigned int target, std::size_t bytes, const void* data, unsigned int usage) {
    SetData(target, bytes, data, usage);
  }
  static void SetSubData(unsigned int target, std::size_t offset, std::size_t bytes, const void* data);
  static void* Map(unsigned int target, unsigned int access) { return MAP::MapBuffer(target, access); }
  static bool Unmap(unsigned int target) { return MAP::UnMapBuffer(target); }

  // Forgets a buffer without deleting it.
  static void Release(unsigned int buffer);
  // Queues the buffer; ProcessDeletes deletes it once the profiler's frame
  // number is three past the frame it was queued in.
  static void Delete(unsigned int buffer);
  static void ProcessDeletes();
  static int GetPendingDeletes();
  // Drops the queue without deleting: its buffers went with their context.
  static void DropPendingDeletes();

  static unsigned int CreateVertexArray();
  static void BindVertexArray(unsigned int vertexArray);
  static void UnbindVertexArray();
  static void DeleteVertexArray(unsigned int vertexArray);
  // A vertex array with a vertex buffer and an index buffer, both filled
  // with GL_STATIC_DRAW; the vertex array stays bound for the attributes.
  static MESH CreateMesh(const void* vertices, std::size_t vertexBytes, const void* indices, std::size_t indexBytes);
};

// ============================================================ 6. GRPGL::RENDERBUFFER

class GRPGL::RENDERBUFFER {
 public:
  RENDERBUFFER() = delete;

  static inline int Current = -1;

  static void BindFramebuffer(unsigned int framebuffer);  // always calls GL
  static void BindFramebuffer2();                         // the window's own
  static unsigned int CreateFramebuffer();
  static void DeleteFramebuffer(unsigned int framebuffer);
  static void AttachColor(unsigned int texture, unsigned int target, int level);
  static void AttachTexture(unsigned int attachment, unsigned int texture, unsigned int target, int level);
  static void AttachDepthLayered(unsigned int texture);
  static void AttachDepthFace(unsigned int texture, int face);
  static bool GetStatus();
  // Reports an incomplete framebuffer to the debug printer; changes nothing.
  static void CheckFramebuffer();

  static unsigned int Generate();
  // A depth-stencil render buffer attached to the bound framebuffer.
  static unsigned int Create(int width, int height);
  static void Bind(unsigned int renderbuffer);
  static void Unbind() { Bind(0); }
  static void SetStorage(int width, int height);
  static void Delete(unsigned int renderbuffer);
};

// ============================================================ 7. GRPGL::UNIFORMBUFFER

class GRPGL::UNIFORMBUFFER {
 public:
  UNIFORMBUFFER() = delete;

  static inline int Current = -1;
  // Byte offset of the next appending write; reset by every Bind.
  static inline std::size_t WritePosition = 0;
  // How far each appending write moves the cursor (std140 steps).
  static constexpr std::size_t MatrixStep = 64, Vector3Step = 16, Vector4Step = 16, BytesStep = 4;

  static unsigned int Generate();
  static unsigned int Bind(unsigned int buffer);
  static void Unbind() { Bind(0); }
  // Binds, allocates size zeroed bytes (GL_DYNAMIC_DRAW) and attaches the
  // whole buffer to the binding point.
  static unsigned int Create(unsigned int buffer, std::size_t size, unsigned int bindingPoint);
  // Writes at the offset; the cursor moves to offset + size.
  static void SetData(std::size_t offset, std::size_t size, const void* data);
  static void SetMatrix4(std::size_t offset, const float* m16);
  static void SetMatrix4(std::size_t offset, const GRPMATRIX& matrix) { SetMatrix4(offset, matrix.elements); }
  static void SetVector3(std::size_t offset, float x, float y, float z);
  static void SetVector4(std::size_t offset, float x, float y, float z, float w);
  static void SetBytes(std::size_t offset, std::uint32_t value);
  // Write at the cursor and advance it by 64, 16, 16 and 4 bytes.
  static void SetMatrix4At(const float* m16);
  static void SetMatrix4At(const GRPMATRIX& matrix) { SetMatrix4At(matrix.elements); }
  static void SetVector3At(float x, float y, float z);
  static void SetVector4At(float x, float y, float z, float w);
  static void SetBytesAt(std::uint32_t value);
  static unsigned int GetBlockIndex(unsigned int program, const std::string& blockName);
  static void SetBlockBinding(unsigned int program, unsigned int blockIndex, unsigned int bindingPoint);
  static void BindBlock(unsigned int program, const std::string& blockName, unsigned int bindingPoint);
};

// ============================================================ 8. debug output

// In the form glDebugMessageCallback expects; nothing registers it by
// default. Writes each message (not notifications, not ids 1281 and 131218)
// to the log, as plain text.
void MessageCallback(unsigned int source, unsigned int type, unsigned int id, unsigned int severity, int length,
                     const char* message, const void* userParam);
