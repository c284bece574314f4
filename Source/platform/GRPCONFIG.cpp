// GRPCONFIG: reading the configuration file into the shared settings.
//
// Sections: shared settings; loading; the INI reader; line patterns.
#include "GRPCONFIG.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

bool SoundEnabled = false;

// --- shared settings ------------------------------------------------------------

void GRPCONFIG::GetResolution(int& width, int& height) {
  width = ResolutionX;
  height = ResolutionY;
}

void GRPCONFIG::GetPosition(int& x, int& y) {
  x = PositionX;
  y = PositionY;
}

void GRPCONFIG::RestoreDefaults() {
  ShadowDetail = ModelDetail = TextureDetail = LightningDetail = RenderDetail = FogDetail = 5;
  AntialiasingLevel = 4;
  PhysicLevel = 3;
  MotionBlur = AmbientOcclusion = 1;
  ResolutionX = 1920;
  ResolutionY = 1080;
  Windowed = false;
  Multisampling = 4;
  SoundActive = false;
  GeneralVolume = 100;
  Lighting = true;
}

void GRPCONFIG::ResetSettings() {
  Windowed = false;
  UseDesktopResolution = false;
  ResolutionX = 1920;
  ResolutionY = 1080;
  PositionX = -1;
  PositionY = -1;
  FrameRate = 0;
  ShowWindow = true;
  SoundActive = false;
  GeneralVolume = 100;
  Lighting = true;
  Bloom = 1;
  ShadowDetail = 5;
  MotionBlur = 1;
  AmbientOcclusion = 1;
  ModelDetail = 5;
  Multisampling = 0;
  TextureDetail = 5;
  LightningDetail = 5;
  RenderDetail = 5;
  FogDetail = 5;
  AntialiasingLevel = 4;
  PhysicLevel = 3;
  SoundEnabled = false;
}

// --- loading --------------------------------------------------------------------

bool GRPCONFIG::Load(const std::string& name) {
  fileName = name;
  values = std::json::node();
  return LoadByExtension();
}

bool GRPCONFIG::SpareOperation(void*, void*, void*, void*) { return true; }

bool GRPCONFIG::LoadByExtension() {
  if (fileName.find(".ini") != std::string::npos) return LoadINI();
  if (fileName.find(".json") != std::string::npos) return LoadJSON();
  return false;
}

bool GRPCONFIG::BeforeRead() { return true; }

bool GRPCONFIG::Clear() {
  values = std::json::node();
  return true;
}

std::string GRPCONFIG::FullPath() const { return RESOURCEFOLDERS::Instance()->GetBase() + "/" + fileName; }

bool GRPCONFIG::LoadJSON() {
  return ReadJSON(static_cast<std::string>(std::json::file(FullPath(), QUORL::FILE_CONFIGURATION)));
}

bool GRPCONFIG::ReadJSON(const std::string& text) {
  values = std::json::parse(text);
  return !values.value.empty();
}

// --- the INI reader ---------------------------------------------------------------

bool GRPCONFIG::LoadINI() {
  BeforeRead();

  GRPFACTORY* graphics = QUORL::FACTORY::Instance()->GetGraphicsFactory();
  GRPFILE* file = graphics ? graphics->CreateFile() : nullptr;
  if (file == nullptr) return false;
  if (file->Open(FullPath(), GRPFILE::MODE_READ) != 0) {
    delete file;
    return false;
  }
  // A file larger than any configuration is not read: the settings stand
  // as they were, as for a file that sets nothing.
  if (!QUORL::FileWithinLimit(*file, QUORL::FILE_CONFIGURATION, "GRPCONFIG::LoadINI")) {
    delete file;
    return true;
  }
  file->ReadAll();
  file->Close();
  // The text runs up to the first zero byte (an empty file has no buffer).
  std::string text;
  if (const unsigned char* data = file->GetData())
    text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), file->GetSize()));
  delete file;
  return ReadINI(text);
}

bool GRPCONFIG::ReadINI(const std::string& text) {
  const int widthBefore = ResolutionX, heightBefore = ResolutionY, volumeBefore = GeneralVolume;
  int settingsRead = 0;
  std::string section;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    begin = end + 1;

    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '[' || c == ']'; }), line.end());
      section = line;
      continue;
    }
    const std::size_t equals = line.find('=');
    const std::string key = line.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    values[section][key] = value;
    settingsRead += ApplyLine(section, line);
  }
  ReportUnsoundFile(text, settingsRead, widthBefore, heightBefore, volumeBefore);
  return true;
}

// A file that is empty or sets nothing is still used (the settings stand as
// they were), and so is one asking for a window no screen can show or a
// volume outside 0 to 100, with that setting put back: each gets one line,
// so a broken file is not mistaken for the one meant.
void GRPCONFIG::ReportUnsoundFile(const std::string& text, int settingsRead, int widthBefore, int heightBefore,
                                  int volumeBefore) {
  QUORL::LOG* log = QUORL::LOG::GetInstance();
  const char* source = "GRPCONFIG::ReadINI";
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    log->Print(source, 3, "Config file %s is empty: the built-in settings stand", fileName.c_str());
  } else if (settingsRead == 0) {
    log->Print(source, 3, "Config file %s sets no setting this program reads: the built-in settings stand",
               fileName.c_str());
  }
  if (ResolutionX < kSmallestSide || ResolutionY < kSmallestSide || ResolutionX > kLargestSide ||
      ResolutionY > kLargestSide) {
    log->Print(source, 3, "Config file %s asks for a %dx%d window: %dx%d is used instead", fileName.c_str(),
               ResolutionX, ResolutionY, widthBefore, heightBefore);
    ResolutionX = widthBefore;
    ResolutionY = heightBefore;
  }
  if (GeneralVolume < 0 || GeneralVolume > 100) {
    log->Print(source, 3, "Config file %s asks for volume %d: %d is used instead", fileName.c_str(), GeneralVolume,
               volumeBefore);
    GeneralVolume = volumeBefore;
  }
}

// --- line patterns ----------------------------------------------------------------

namespace {

enum KIND { NUMBER, YES_SETS, YES_CLEARS };

struct PATTERN {
  const char* format;  // as for sscanf: the key, "=", the conversion
  KIND kind;
  void* setting;  // int* for NUMBER, bool* otherwise
  bool endsLine;
};

// True when the line starts with the pattern's key and "=" and its value
// converts; the setting then takes the value.
bool Apply(const PATTERN& pattern, const char* line) {
  if (pattern.kind == NUMBER) {
    int number = 0;
    if (std::sscanf(line, pattern.format, &number) != 1) return false;
    *static_cast<int*>(pattern.setting) = number;
    return true;
  }
  char word[4] = {};
  if (std::sscanf(line, pattern.format, word) != 1) return false;
  const bool yes = std::strncmp(word, "yes", 3) == 0;
  *static_cast<bool*>(pattern.setting) = pattern.kind == YES_SETS ? yes : !yes;
  return true;
}

}  // namespace

bool GRPCONFIG::ApplyLine(const std::string& section, const std::string& line) {
  // The trailing "\r" of each pattern matches nothing in a line whose
  // carriage returns are gone; it is kept as the format is written.
  static const PATTERN screen[] = {
      {"isfull=%3s\r", YES_CLEARS, &Windowed, true},    {"usefull=%3s\r", YES_SETS, &UseDesktopResolution, true},
      {"resolutionx=%d\r", NUMBER, &ResolutionX, true}, {"resolutiony=%d\r", NUMBER, &ResolutionY, true},
      {"positionx=%d\r", NUMBER, &PositionX, true},     {"positiony=%d\r", NUMBER, &PositionY, true},
      {"framerate=%d\r", NUMBER, &FrameRate, true},
  };
  static const PATTERN sound[] = {
      {"isactive=%3s\r", YES_SETS, &SoundActive, true},
      {"generalvolume=%d\r", NUMBER, &GeneralVolume, true},
  };
  static const PATTERN quality[] = {
      {"lighting=%3s\r", YES_SETS, &Lighting, false},
      {"bloom=%d\r", NUMBER, &Bloom, true},
      {"shadowdetail=%d\r", NUMBER, &ShadowDetail, true},
      {"motionblur=%d\r", NUMBER, &MotionBlur, true},
      {"ambientocclusion=%d\r", NUMBER, &AmbientOcclusion, true},
      {"modeldetail=%d\r", NUMBER, &ModelDetail, true},
      {"multisampling=%d\r", NUMBER, &Multisampling, true},
      {"texturedetail=%d\r", NUMBER, &TextureDetail, true},
      {"lightningdetail=%d\r", NUMBER, &LightningDetail, true},
      {"renderdetail=%d\r", NUMBER, &RenderDetail, true},
      {"fogdetail=%d\r", NUMBER, &FogDetail, true},
      {"antialiasinglevel=%d\r", NUMBER, &AntialiasingLevel, true},
      {"physiclevel=%d\r", NUMBER, &PhysicLevel, true},
  };

  const PATTERN* patterns = nullptr;
  std::size_t count = 0;
  if (section == "SCREEN") {
    patterns = screen;
    count = std::size(screen);
  } else if (section == "SOUND") {
    patterns = sound;
    count = std::size(sound);
  } else if (section == "QUALITY") {
    patterns = quality;
    count = std::size(quality);
  }
  bool applied = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!Apply(patterns[i], line.c_str())) continue;
    applied = true;
    if (patterns[i].endsLine) break;
  }
  return applied;
}
