// GRPFACTORY: the graphics factory, made once by the platform factory and
// kept there. It makes files, folders, the screen, its context, the
// renderer, empty meshes and the older layer's program lists; whoever asks
// owns what it gets, except that the last renderer made is also remembered
// as the process-wide renderer (forgotten again when that renderer is
// deleted).
//
// The base makes nothing (null) but meshes and program lists; the
// platform's factory (GRPWINDOWSFACTORY) makes the rest.
#pragma once

class GRPCONTEXT;
class GRPDIR;
class GRPELEMENT;
class GRPFILE;
class GRPMESH;
class GRPRENDERER;
class GRPSCREEN;
class GRPSHADERLIBRARY;

class GRPFACTORY {
 public:
  GRPFACTORY() = default;
  virtual ~GRPFACTORY() = default;
  GRPFACTORY(const GRPFACTORY&) = delete;
  GRPFACTORY& operator=(const GRPFACTORY&) = delete;

  virtual GRPFILE* CreateFile() { return nullptr; }
  virtual GRPDIR* CreateDirectory() { return nullptr; }
  virtual GRPSCREEN* CreateScreen() { return nullptr; }
  virtual GRPCONTEXT* CreateContext() { return nullptr; }
  virtual GRPRENDERER* CreateRenderer(GRPSCREEN*, GRPCONTEXT*) { return nullptr; }
  // The process-wide renderer: the last one made, null before any (or once
  // it is deleted).
  virtual GRPRENDERER* GetRenderer();
  // A new, empty mesh; null when memory runs out.
  virtual GRPMESH* CreateMesh();
  // A new element without node, mesh or program; null when memory runs out.
  virtual GRPELEMENT* CreateElement();
  // A new empty program list for the older shader-program library.
  virtual GRPSHADERLIBRARY* CreateShaderProgramList();

  // A setting the platform hands to every screen it makes; 0 in the base.
  float GetDPI() const { return dpi; }

  // Called by a renderer that is being deleted.
  static void ForgetRenderer(GRPRENDERER* renderer);

 protected:
  static void RememberRenderer(GRPRENDERER* renderer);

  float dpi = 0.0f;
};
