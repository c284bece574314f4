// The Windows graphics factory: Windows files, folders, screens and
// contexts, and the renderer, whose creation also fills the GL state
// cache's texture-format table.
#pragma once

#include "GRPFACTORY.h"

class GRPWINDOWSFACTORY : public GRPFACTORY {
 public:
  // Screens made here get 96 as their DPI setting.
  GRPWINDOWSFACTORY();

  GRPFILE* CreateFile() override;
  GRPDIR* CreateDirectory() override;
  GRPSCREEN* CreateScreen() override;
  GRPCONTEXT* CreateContext() override;
  // A renderer for the screen and the context, remembered as the
  // process-wide renderer; the texture formats are filled.
  GRPRENDERER* CreateRenderer(GRPSCREEN* screen, GRPCONTEXT* context) override;
  // Maps the engine's texture-format codes 0 to 92 to GL internal formats.
  virtual void FillTextureFormats();
};
