// The generated binary resources, checked on the build's output the way the
// game will open them: every file the content and the program name exists
// with its exact name; sprite sheets decode at sizes their grids divide and
// tell their cells apart by their own pictures, free of the loud key
// colours once painted behind them for the tests; sounds last what
// their use needs; both models read in an independent FBX reader and carry
// the nodes and materials the game looks up; generating again changes no
// byte; and git ignores exactly what is generated.
//
// Sections: helpers; names; sheets; sounds; models; reproducibility.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "JSON.h"
#include "SheetCells.h"
#include "StbImage.h"
#include "TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using std::json::node;

// --- helpers ------------------------------------------------------------------

fs::path Repository() { return fs::path(QUORL_TEST_DATA_DIR) / ".." / ".."; }
fs::path Resource(const std::string& name) { return Repository() / "resources" / name; }

std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

node ReadJson(const std::string& name) { return std::json::file(Resource(name).string()); }

// Runs a shell command; its standard output, and whether it exited with 0.
struct CommandResult {
  std::string output;
  bool succeeded = false;
};

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t count = 0;
  while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), count);
  int status = pclose(pipe);
  result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Files named by the hand-written content: every fx strip and sound, every
// figure's cover.
std::vector<std::string> ContentNamedFiles() {
  std::vector<std::string> files;
  node fx = ReadJson("fx.json");
  for (node& entry : fx["fx"].elements) {
    files.push_back("graphics/" + entry["file"].value);
    files.push_back("sounds/" + entry["sound"].value);
  }
  node library = ReadJson("library.json");
  for (node& book : library["library"].elements) {
    node figure = std::json::file(Resource("graphics/gloamwick/" + book["file"].value).string());
    files.push_back("graphics/" + figure["material"]["albedo"].value);
  }
  return files;
}

// Files the program itself names: the material table, the intro, the music,
// the models and the page font.
const std::vector<std::string> kProgramFiles = {
    "graphics/gloamwick/GreenWood.png",
    "graphics/gloamwick/YellowWood.png.png",
    "graphics/gloamwick/PurpleWood.png",
    "graphics/gloamwick/Combat_icons.png",
    "graphics/gloamwick/status_icons.png",
    "graphics/gloamwick/power_bg.png",
    "graphics/gloamwick/backcard.png",
    "graphics/gloamwick/CardsBackground.png",
    "graphics/gloamwick/WarriorAtlas.png",
    "graphics/gloamwick/RangerAtlas.png",
    "graphics/gloamwick/MageAtlas.png",
    "graphics/gloamwick/ClericAtlas.png",
    "graphics/gloamwick/RewardBackground.png",
    "graphics/gloamwick/EndTurn.png",
    "graphics/gloamwick/Continue.png",
    "graphics/gloamwick/TheEnd.png",
    "graphics/gloamwick/justcard.fbx",
    "graphics/gloamwick/shelves.fbx",
    "graphics/gloamwick/books/goblin.fbx",
    "graphics/gloamwick/books/lich.fbx",
    "graphics/gloamwick/books/warrior.fbx",
    "graphics/quorl_logo.png",
    "graphics/paper1.png",
    "graphics/paper2.png",
    "graphics/paper3.png",
    "sounds/poweron.mp3",
    "sounds/quorl_audio.ogg",
    "sounds/intro.mp3",
    "sounds/Oppressive Gloom.mp3",
    "sounds/Strength of the Titans.mp3",
    "sounds/Final Battle of the Dark Wizards.mp3",
    "fonts/DejaVuSans.ttf",
};

// The name as the folder lists it, so a file found only through a
// case-folding file system still fails.
bool ExistsWithExactName(const std::string& relative) {
  fs::path path = Resource(relative);
  std::error_code error;
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) == 0) return false;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error))
    if (entry.path().filename().string() == path.filename().string()) return true;
  return false;
}

// --- names --------------------------------------------------------------------

TEST(GeneratedResources, EveryNamedFileExistsWithItsExactName) {
  std::vector<std::string> files = ContentNamedFiles();
  files.insert(files.end(), kProgramFiles.begin(), kProgramFiles.end());
  ASSERT_GT(files.size(), kProgramFiles.size() + 40);  // the content was read
  for (const std::string& file : files) EXPECT_TRUE(ExistsWithExactName(file)) << file;
}

TEST(GeneratedResources, FontFolderHoldsOnlyThePageFontAndVideoFolderIsEmpty) {
  // The font reader tries every file in its folder, so a stray one would
  // be loaded as a font.
  std::vector<std::string> fonts;
  for (const auto& entry : fs::directory_iterator(Resource("fonts"))) fonts.push_back(entry.path().filename());
  EXPECT_EQ(fonts, std::vector<std::string>{"DejaVuSans.ttf"});
  ASSERT_TRUE(fs::is_directory(Resource("video")));
  EXPECT_TRUE(fs::is_empty(Resource("video")));
}

// --- sheets -------------------------------------------------------------------

struct Sheet {
  std::string file;
  int columns;
  int rows;
};

std::vector<Sheet> AllSheets() {
  std::vector<Sheet> sheets = {
      {"graphics/gloamwick/Combat_icons.png", 2, 2}, {"graphics/gloamwick/status_icons.png", 4, 4},
      {"graphics/gloamwick/power_bg.png", 2, 2},     {"graphics/gloamwick/CardsBackground.png", 2, 2},
      {"graphics/gloamwick/WarriorAtlas.png", 4, 4}, {"graphics/gloamwick/RangerAtlas.png", 4, 4},
      {"graphics/gloamwick/MageAtlas.png", 4, 4},    {"graphics/gloamwick/ClericAtlas.png", 4, 4},
      {"graphics/gloamwick/EndTurn.png", 1, 4},
  };
  node fx = ReadJson("fx.json");
  for (node& entry : fx["fx"].elements)
    sheets.push_back({"graphics/" + entry["file"].value, std::stoi(entry["x"].value), std::stoi(entry["y"].value)});
  return sheets;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

TEST(GeneratedResources, SheetsArePowersOfTwoThatTheirGridsDivide) {
  for (const Sheet& sheet : AllSheets()) {
    SCOPED_TRACE(sheet.file);
    int width = 0, height = 0, channels = 0;
    ASSERT_EQ(stbi_info(Resource(sheet.file).c_str(), &width, &height, &channels), 1);
    EXPECT_TRUE(IsPowerOfTwo(width) && IsPowerOfTwo(height) && width <= 512 && height <= 512) << width << "x" << height;
    EXPECT_EQ(width % sheet.columns, 0);
    EXPECT_EQ(height % sheet.rows, 0);
  }
}

// The sheets whose cells a player (and a test) must tell apart, and the
// patches that tell them: a card's picture by its backdrop, a class's
// background by its picture panel, a button's states by their faces.
struct TELLING {
  std::string file;
  int columns, rows;
  const std::vector<sheetcells::PATCH>* patches;
  int cellsApart;  // the first cells differ; any later ones repeat the last
};

std::vector<TELLING> SheetsToTellApart() {
  return {
      {"graphics/gloamwick/WarriorAtlas.png", 4, 4, &sheetcells::kCorners, 16},
      {"graphics/gloamwick/RangerAtlas.png", 4, 4, &sheetcells::kCorners, 16},
      {"graphics/gloamwick/MageAtlas.png", 4, 4, &sheetcells::kCorners, 16},
      {"graphics/gloamwick/ClericAtlas.png", 4, 4, &sheetcells::kCorners, 16},
      {"graphics/gloamwick/CardsBackground.png", 2, 2, &sheetcells::kMiddle, 4},
      // Normal, hovered, pressed; the fourth cell repeats the pressed one.
      {"graphics/gloamwick/EndTurn.png", 1, 4, &sheetcells::kFace, 3},
      {"graphics/gloamwick/Continue.png", 1, 4, &sheetcells::kFace, 3},
      {"graphics/gloamwick/TheEnd.png", 1, 4, &sheetcells::kFace, 3},
  };
}

TEST(GeneratedResources, EveryCellAPlayerMaySeeIsItsOwnPicture) {
  // Far enough apart that the cell drawn on screen is told by its mean
  // colour; a wrong cell would then show.
  constexpr double kApart = 8.0;
  for (const TELLING& telling : SheetsToTellApart()) {
    SCOPED_TRACE(telling.file);
    const sheetcells::PICTURE sheet = sheetcells::ReadPicture(Resource(telling.file).string());
    ASSERT_GT(sheet.width, 0);
    const std::vector<sheetcells::COLOUR> signatures =
        sheetcells::CellSignatures(sheet, telling.columns, telling.rows, *telling.patches);
    for (int a = 0; a < telling.cellsApart; a++)
      for (int b = a + 1; b < telling.cellsApart; b++)
        EXPECT_GE(sheetcells::Distance(signatures[size_t(a)], signatures[size_t(b)]), kApart)
            << "cells " << a << " (" << sheetcells::Show(signatures[size_t(a)]) << ") and " << b << " ("
            << sheetcells::Show(signatures[size_t(b)]) << ")";
    for (size_t repeat = size_t(telling.cellsApart); repeat < signatures.size(); repeat++)
      EXPECT_EQ(sheetcells::Show(signatures[repeat]), sheetcells::Show(signatures[size_t(telling.cellsApart - 1)]));
  }
}

TEST(GeneratedResources, ButtonsAndCardPicturesShowNoFlatPatchOfAKeyColour) {
  // Exact in a file: a mark is painted flat, art is shaded.
  for (const TELLING& telling : SheetsToTellApart()) {
    const sheetcells::PICTURE sheet = sheetcells::ReadPicture(Resource(telling.file).string());
    ASSERT_GT(sheet.width, 0) << telling.file;
    EXPECT_EQ(sheetcells::FlatKeyPatches(sheet, 5, 0, 10), 0) << telling.file;
  }
}

TEST(GeneratedResources, TheFlatPatchScanFindsAMark) {
  // A shaded ground with a key-coloured bar like the ones END TURN once
  // carried under its label, and the same ground without it.
  sheetcells::PICTURE picture{64, 32, {}};
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++)
      picture.pixels.push_back({static_cast<uint8_t>(150 + y), static_cast<uint8_t>(55 + x / 4), 35});
  EXPECT_EQ(sheetcells::FlatKeyPatches(picture, 5, 0, 10), 0);
  for (int y = 12; y < 20; y++)
    for (int x = 4; x < 60; x++) picture.pixels[size_t(y * 64 + x)] = sheetcells::KeyColours()[0];
  EXPECT_GT(sheetcells::FlatKeyPatches(picture, 5, 0, 10), 0);
}

TEST(GeneratedResources, IntroPagesFillTheWindowAndCoversStandLikeTheBooks) {
  auto size = [](const std::string& relative) {
    int width = 0, height = 0, channels = 0;
    bool decoded = stbi_info(Resource(relative).c_str(), &width, &height, &channels) == 1;
    return std::array<int, 2>{decoded ? width : -1, decoded ? height : -1};
  };
  // Shown full screen in the 1280 by 720 window of quorl.ini.
  for (const char* page :
       {"graphics/quorl_logo.png", "graphics/paper1.png", "graphics/paper2.png", "graphics/paper3.png"})
    EXPECT_EQ(size(page), (std::array<int, 2>{1280, 720})) << page;
  // A cover wraps a book 0.56 wide and 0.8 tall: portrait, about 0.7.
  node library = ReadJson("library.json");
  for (node& book : library["library"].elements) {
    node figure = std::json::file(Resource("graphics/gloamwick/" + book["file"].value).string());
    std::array<int, 2> cover = size("graphics/" + figure["material"]["albedo"].value);
    ASSERT_GT(cover[1], 0) << book["id"].value;
    EXPECT_NEAR(static_cast<double>(cover[0]) / cover[1], 0.7, 0.05) << book["id"].value;
  }
}

// --- sounds -------------------------------------------------------------------

// One shell runs every probe: each fork of this (sanitised) process is slow.
// A file that does not probe prints -1 in its place.
std::vector<double> ProbeDurations(const std::vector<std::string>& relatives) {
  std::string script;
  for (const std::string& relative : relatives)
    script += "ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quote(Resource(relative)) +
              " 2>/dev/null || echo -1;";
  std::istringstream lines(RunCommand(script).output);
  std::vector<double> durations;
  std::string line;
  while (std::getline(lines, line)) durations.push_back(std::atof(line.c_str()));
  return durations;
}

TEST(GeneratedResources, JinglesAndMusicLastWhatTheirUseNeeds) {
  struct Range {
    std::string file;
    double shortest, longest;
  };
  std::vector<Range> ranges = {
      {"sounds/poweron.mp3", 2, 4},
      {"sounds/quorl_audio.ogg", 2, 4},
      {"sounds/intro.mp3", 20, 40},
      {"sounds/Oppressive Gloom.mp3", 20, 40},
      {"sounds/Strength of the Titans.mp3", 20, 40},
      {"sounds/Final Battle of the Dark Wizards.mp3", 20, 40},
  };
  std::vector<std::string> files;
  for (const Range& range : ranges) files.push_back(range.file);
  std::vector<double> durations = ProbeDurations(files);
  ASSERT_EQ(durations.size(), ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_GE(durations[i], ranges[i].shortest) << ranges[i].file;
    EXPECT_LT(durations[i], ranges[i].longest) << ranges[i].file;
  }
  // Each container holds the codec it claims.
  std::string codecs;
  for (const char* file : {"sounds/quorl_audio.ogg", "sounds/intro.mp3", "sounds/slash1.wav"})
    codecs += "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + Quote(Resource(file)) + ";";
  EXPECT_EQ(RunCommand(codecs).output, "vorbis\nmp3\npcm_s16le\n");
}

// The length of a PCM WAV file from its own header: data bytes over bytes per
// second; -1 when the header is not the canonical 44-byte one or the data is
// cut short.
double WavSeconds(const std::string& bytes) {
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") ||
      bytes.compare(36, 4, "data"))
    return -1;
  uint32_t bytesPerSecond = word(28), dataBytes = word(40);
  if (bytesPerSecond == 0 || 44 + static_cast<size_t>(dataBytes) != bytes.size()) return -1;
  return static_cast<double>(dataBytes) / bytesPerSecond;
}

TEST(GeneratedResources, EffectSoundsAreShortCompleteWavFiles) {
  // Played once per target hit, an effect ends well before the next record
  // runs (a second later).
  node fx = ReadJson("fx.json");
  ASSERT_FALSE(fx["fx"].elements.empty());
  for (node& entry : fx["fx"].elements) {
    double seconds = WavSeconds(ReadFile(Resource("sounds/" + entry["sound"].value)));
    EXPECT_GT(seconds, 0.05) << entry["sound"].value;
    EXPECT_LT(seconds, 1.0) << entry["sound"].value;
  }
}

// --- models -------------------------------------------------------------------

std::string AssimpInfo(const std::string& relative) {
  CommandResult result = RunCommand("assimp info " + Quote(Resource(relative)) + " 2>&1");
  EXPECT_TRUE(result.succeeded) << result.output;
  return result.output;
}

// The names of the node hierarchy that assimp prints (without "Model::").
std::set<std::string> NodeNames(const std::string& info) {
  std::set<std::string> names;
  std::istringstream lines(info.substr(std::min(info.size(), info.find("Node hierarchy:"))));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    size_t start = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    if (start == std::string::npos) continue;
    names.insert(line.substr(start, line.find(' ', start) - start));
  }
  return names;
}

int CountedField(const std::string& info, const std::string& field) {
  size_t at = info.find(field + ":");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + field.size() + 1);
}

// The values of the first array block of that name ("Vertices: *N { a: ... }").
std::vector<double> FbxArray(const std::string& text, const std::string& name) {
  std::vector<double> values;
  size_t at = text.find("\t" + name + ": *");
  if (at == std::string::npos) return values;
  at = text.find("a: ", at);
  std::istringstream line(text.substr(at + 3, text.find('\n', at) - at - 3));
  for (std::string value; std::getline(line, value, ',');) values.push_back(std::atof(value.c_str()));
  return values;
}

TEST(GeneratedResources, CardModelHasTwoMaterialsSplitPerPolygonAndFitsTheCardLayout) {
  std::string info = AssimpInfo("graphics/gloamwick/justcard.fbx");
  EXPECT_EQ(CountedField(info, "Materials"), 2);
  // assimp splits a mesh by material: two meshes prove the per-polygon layer
  // really assigns both materials.
  EXPECT_EQ(CountedField(info, "Meshes"), 2);
  EXPECT_NE(info.find("justcard (mesh 0, 1)"), std::string::npos) << info;
  // The file is z-up: the reader turns it so that a file point (x, y, z)
  // stands at (x, z, -y) in the card object's space. There the card is 0.7
  // by 1.1 in x-z, thin in y, with the front at y = 0 so the picture at
  // y = -0.001 and the texts at y = -0.003 lie just in front of it and the
  // cost at (0.214, 0.52) and the title at z 0.41 fall on the card; in the
  // file that is 0.7 by 1.1 in x-y, thin in z, the front at z = 0.
  EXPECT_NE(info.find("Minimum point      (-0.350000 -0.550000 0.000000)"), std::string::npos) << info;
  EXPECT_NE(info.find("Maximum point      (0.350000 0.550000 0.010000)"), std::string::npos) << info;

  std::string text = ReadFile(Resource("graphics/gloamwick/justcard.fbx"));
  // The front face, where the game lays the picture and texts, is the
  // material 1 side: every such triangle lies in file z = 0 and looks down
  // file -z (the object's -y).
  std::vector<double> vertices = FbxArray(text, "Vertices"), normals = FbxArray(text, "Normals");
  std::vector<double> corners = FbxArray(text, "PolygonVertexIndex"), materials = FbxArray(text, "Materials");
  ASSERT_EQ(corners.size(), materials.size() * 3);
  ASSERT_EQ(normals.size(), corners.size() * 3);
  int frontTriangles = 0;
  for (size_t triangle = 0; triangle < materials.size(); ++triangle) {
    if (materials[triangle] != 1) continue;
    ++frontTriangles;
    for (size_t corner = triangle * 3; corner < triangle * 3 + 3; ++corner) {
      int index = static_cast<int>(corners[corner]);
      if (index < 0) index = -1 - index;
      EXPECT_EQ(vertices[index * 3 + 2], 0.0);
      EXPECT_EQ(normals[corner * 3 + 2], -1.0);
    }
  }
  EXPECT_EQ(frontTriangles, 2);

  EXPECT_EQ(text.rfind("; FBX 7.4.0 project file", 0), 0u);
  EXPECT_NE(text.find("\"Original|ApplicationName\""), std::string::npos);
  EXPECT_NE(text.find("MappingInformationType: \"ByPolygon\""), std::string::npos);
  for (const char* setting :
       {"UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "CoordAxis", "CoordAxisSign", "UnitScaleFactor"})
    EXPECT_NE(text.find(std::string("P: \"") + setting + "\""), std::string::npos) << setting;
  // Our readers take the top-level blocks by position.
  size_t last = 0;
  for (const char* block : {"\nFBXHeaderExtension:", "\nGlobalSettings:", "\nDocuments:", "\nReferences:",
                            "\nDefinitions:", "\nObjects:", "\nConnections:"}) {
    size_t at = text.find(block);
    ASSERT_NE(at, std::string::npos) << block;
    EXPECT_GT(at, last) << block;
    last = at;
  }
}

// The shelves model's node translations, by name, from the file text.
std::map<std::string, std::array<double, 3>> NodeTranslations(const std::string& text) {
  std::map<std::string, std::array<double, 3>> nodes;
  size_t at = 0;
  while ((at = text.find("\"Model::", at)) != std::string::npos) {
    size_t end = text.find('"', at + 1);
    std::string name = text.substr(at + 8, end - at - 8);
    size_t translation = text.find("\"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",", end);
    std::array<double, 3> value{};
    if (translation != std::string::npos &&
        std::sscanf(text.c_str() + translation + 46, "%lf,%lf,%lf", &value[0], &value[1], &value[2]) == 3)
      nodes[name] = value;
    at = end;
  }
  return nodes;
}

TEST(GeneratedResources, ShelvesModelNamesEverySpotAndShelfInsideTheShelvesView) {
  std::vector<std::string> spots = {"WarriorStart", "RangerStart", "MageStart", "ClericStart", "Lich"};
  for (const char* shelf : {"A", "B", "C"})
    for (int j = 1; j <= 6; ++j) spots.push_back(std::string("Shelf_") + shelf + "_00" + std::to_string(j));
  const std::vector<std::string> shelves = {"C003", "C002", "C1"};

  std::string info = AssimpInfo("graphics/gloamwick/shelves.fbx");
  std::set<std::string> names = NodeNames(info);
  for (const std::string& name : spots) EXPECT_TRUE(names.count(name)) << name;
  for (const std::string& name : shelves) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_EQ(CountedField(info, "Meshes"), 3);
  EXPECT_NE(info.find("'gloamwick/ShelfA.png'"), std::string::npos) << info;  // textured

  // Every spot and shelf falls inside the shelves camera's view: the camera
  // stands at its position looking by yaw 360 and pitch 16 (45 degree
  // vertical field, aspect 1.6), the file's root turns z up and is scaled by
  // 0.025.
  const double eye[3] = {-2.321097, 0.05061028, -0.04187059};
  const double pitch = 16 * M_PI / 180, halfField = std::tan(22.5 * M_PI / 180);
  const double front[3] = {std::cos(pitch), std::sin(pitch), 0}, up[3] = {-std::sin(pitch), std::cos(pitch), 0};
  std::map<std::string, std::array<double, 3>> nodes =
      NodeTranslations(ReadFile(Resource("graphics/gloamwick/shelves.fbx")));
  for (const std::vector<std::string>* list : std::vector<const std::vector<std::string>*>{&spots, &shelves})
    for (const std::string& name : *list) {
      ASSERT_TRUE(nodes.count(name)) << name;
      const std::array<double, 3>& file = nodes[name];
      double world[3] = {0.025 * file[0], 0.025 * file[2], -0.025 * file[1]};
      double v[3] = {world[0] - eye[0], world[1] - eye[1], world[2] - eye[2]};
      double depth = v[0] * front[0] + v[1] * front[1];
      double across = v[2], height = v[0] * up[0] + v[1] * up[1];
      EXPECT_GT(depth, 0.5) << name;
      EXPECT_LT(std::abs(height), depth * halfField * 0.95) << name;
      EXPECT_LT(std::abs(across), depth * halfField * 1.6 * 0.95) << name;
    }
  // Three shelves side by side, left to right on screen (+z is right).
  EXPECT_LT(nodes["C003"][1] * -1, nodes["C002"][1] * -1);
  EXPECT_LT(nodes["C002"][1] * -1, nodes["C1"][1] * -1);
}

// --- reproducibility ----------------------------------------------------------

std::map<std::string, std::string> FilesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
  return files;
}

TEST(GeneratedResources, GeneratingAgainChangesNoByte) {
  const fs::path scratch = MakeTempFolder("quorl_resources_");
  ASSERT_FALSE(scratch.empty());
  CommandResult result = RunCommand(Quote(Repository() / "tools/resources/make_all") + " " + Quote(scratch) + " 2>&1");
  ASSERT_TRUE(result.succeeded) << result.output;
  std::map<std::string, std::string> again = FilesUnder(scratch);
  fs::remove_all(scratch);
  ASSERT_GT(again.size(), 80u);
  for (const auto& [name, bytes] : again) {
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;  // no temporary left behind
    EXPECT_TRUE(ReadFile(Resource(name)) == bytes) << name << " differs from the build's copy";
  }
}

TEST(GeneratedResources, AFigureWithoutAMaterialIsNamedAndTheRestIsMade) {
  const fs::path scratch = MakeTempFolder("quorl_resources_");
  ASSERT_FALSE(scratch.empty());
  const fs::path content = scratch / "content";
  fs::create_directories(content / "graphics/gloamwick");
  for (const char* name : {"cards.json", "fx.json", "library.json"}) fs::copy(Resource(name), content / name);
  fs::copy(Resource("graphics/gloamwick/figures"), content / "graphics/gloamwick/figures");
  const fs::path bare = content / "graphics/gloamwick/figures/goblin.quorl";
  std::string figure = ReadFile(bare);
  const size_t material = figure.find("\"material\"");
  ASSERT_NE(material, std::string::npos);
  figure.replace(material, 10, "\"materia_\"");
  std::ofstream(bare, std::ios::binary | std::ios::trunc) << figure;

  CommandResult result = RunCommand("/usr/bin/python3 " + Quote(Repository() / "tools/resources/make_images.py") +
                                    " --content " + Quote(content) + " --out " + Quote(scratch / "out") + " 2>&1");
  EXPECT_TRUE(result.succeeded) << result.output;
  EXPECT_EQ(result.output, "make_images.py: " + bare.string() + " lacks a material with an albedo: the cover of "
                           "goblin is not made\n");
  EXPECT_TRUE(fs::exists(scratch / "out/graphics/gloamwick/covers/lich.png")) << "the other covers are still made";
  EXPECT_FALSE(fs::exists(scratch / "out/graphics/gloamwick/covers/goblin.png"));
  fs::remove_all(scratch);
}

TEST(GeneratedResources, GitIgnoresEveryGeneratedFileAndNoHandWrittenOne) {
  // Only meaningful in a git checkout; a source tarball has nothing to ignore.
  if (!RunCommand("git -C " + Quote(Repository()) + " rev-parse --git-dir >/dev/null 2>&1").succeeded)
    GTEST_SKIP() << "not a git checkout";
  std::vector<std::string> generated = ContentNamedFiles();
  generated.insert(generated.end(), kProgramFiles.begin(), kProgramFiles.end());
  const std::vector<std::string> handWritten = {"cards.json",
                                                "fx.json",
                                                "library.json",
                                                "quorl.ini",
                                                "README.md",
                                                "graphics/gloamwick.html",
                                                "graphics/gloamwick/stage.quorlscene",
                                                "graphics/gloamwick/figures/lich.quorl"};
  std::string list;
  for (const std::string& name : generated) list += "resources/" + name + "\n";
  for (const std::string& name : handWritten) list += "resources/" + name + "\n";
  // check-ignore prints the ignored paths among those given.
  CommandResult ignored = RunCommand("printf '%s' " + Quote(list) + " | git -C " + Quote(Repository()) +
                                     " check-ignore --no-index --stdin");
  std::set<std::string> ignoredPaths;
  std::istringstream lines(ignored.output);
  for (std::string line; std::getline(lines, line);) ignoredPaths.insert(line);
  for (const std::string& name : generated) EXPECT_TRUE(ignoredPaths.count("resources/" + name)) << name;
  for (const std::string& name : handWritten) EXPECT_FALSE(ignoredPaths.count("resources/" + name)) << name;
}

}  // namespace
