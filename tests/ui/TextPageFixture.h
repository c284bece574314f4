// A styled page whose resource root also holds DejaVu Sans in "fonts", so
// widget text finds a real font. The font manager, sprite sheets and the
// widgets all go at the end of each test, widgets first.
#pragma once

#include <filesystem>
#include <string>

#include "DejaVuFontsFolder.h"
#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCREEN.h"
#include "SPRITE.h"
#include "StyledPageFixture.h"

// A screen of a given size without a window.
class SIZEDSCREEN : public GRPSCREEN {
 public:
  SIZEDSCREEN(int w, int h) {
    SetWidth(w);
    SetHeight(h);
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

class TextPageFixture : public StyledPageFixture {
 protected:
  void SetUp() override {
    StyledPageFixture::SetUp();
    std::error_code error;
    std::filesystem::create_directories(folder + "/fonts", error);
    std::filesystem::copy_file(DejaVuFontsFolder::SystemFont, folder + "/fonts/DejaVuSans.ttf", error);
    ASSERT_FALSE(error);
  }

  void TearDown() override {
    delete page.GetRoot();
    QUORL::SPRITE::SHEET::DestroyRegistry();
    GRPOBJECTBUILDER::DestroyInstance();
    StyledPageFixture::TearDown();
  }

  // The anonymous word children of a widget, in order.
  static std::vector<GRPWIDGET*> Words(GRPWIDGET* widget) {
    std::vector<GRPWIDGET*> words;
    for (GRPWIDGET* child : widget->GetChildren()) {
      if (child->IsAnonymousText()) words.push_back(child);
    }
    return words;
  }

  static GRPFONTMANAGER* Fonts() {
    GRPFONTMANAGER* manager = GRPOBJECTBUILDER::GetInstance()->CreateFontManager();
    if (!manager->IsInitialised()) manager->Init();
    return manager;
  }
};
