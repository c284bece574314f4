// The bounds of the game's data files: the shape check that catches a file
// cut short, empty or binary; the reading of a whole file with its one log
// line per refusal; the names a file may give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DATAFILELIMITS.h"
#include "JSON.h"
#include "LogCapture.h"
#include "TempDirectory.h"

namespace {

namespace fs = std::filesystem;

// The macro has to expand to a string literal, because it is joined to the "/../../resources/"
// part by literal concatenation before the name is appended.
std::string Shipped(const std::string& name) { return std::string(QUORL_TEST_DATA_DIR "/../../resources/") + name; }

// Binary mode keeps each byte as stored, so sizes and byte offsets match the file. A file that
// can't be opened gives an empty string, which the shape check would then report as "empty".
std::string ReadWhole(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

class DataFileFolder : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeTempFolder("gloamwick-data-"); }
  void TearDown() override { fs::remove_all(folder); }
  // The name may hold subfolders, as in "graphics/gloamwick/fx/ok.png", because the parent folders
  // are made first. The output stream is a temporary, closed at the end of its statement, so the
  // file is complete when the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string folder;
};

TEST(DataFileShape, WholeObjectsPassAndBrokenTextsSayWhere) {
  struct CASE {
    const char* text;
    const char* fault;  // the start of the expected fault; "" for none
  };
  // Byte positions count from 0: in {"a": [1, 2} the closing brace is byte 11. The second row puts
  // brackets and commas inside a quoted key and adds both comment styles, so a check that counted
  // brackets without following quotes and comments would refuse it.
  const CASE cases[] = {
      {"{\"cards\":[{\"id\":\"a\"}]}", ""},
      {" // note\n{\"a\": \"} ] [ {\", /* x */ \"b\": [1, 2]}\r\n", ""},
      {"{\"a\": \"escaped \\\" quote\"}", ""},
      {"", "empty"},
      {" \n\t ", "empty"},
      {"{\"cards\":[{\"id\":\"a\"},{\"id\":", "cut short: 3 brackets left open"},
      {"{\"a\": \"never closed", "cut short inside a text that starts at byte 6"},
      {"{\"a\": [1, 2}", "an unmatched \"}\" at byte 11"},
      {"[1, 2]", "no object at the start at byte 0"},
      {"{} {}", "more text after the document's end at byte 3"},
      {"{\"a\": 1} /* open", "a stray or unclosed comment at byte 9"},
      {"\x7f" "ELF\x02\x01", "no object at the start"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string fault = DATAFILES::ShapeFault(c.text);
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "");
    } else {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test. Rows may therefore leave out the rest of a fault, as the last one does with its byte
      // position.
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
    }
  }
  // This case stands outside the table because a zero byte would end a plain C string. The
  // explicit length of 7 keeps the zero at byte 5 and the brace after it.
  EXPECT_EQ(DATAFILES::ShapeFault(std::string("{\"a\":\0}", 7)), "a zero byte at byte 5");
  // The brackets balance, so depth is the only fault: the outer brace and 40 arrays make 41 levels
  // against a limit of 32.
  const std::string deep = "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}";
  EXPECT_EQ(DATAFILES::ShapeFault(deep).rfind("nested deeper than 32 levels", 0), 0u);
}

TEST(DataFileShape, TheShippedFilesAreWhole) {
  // Each file is paired with the name of the list that its root object must hold.
  const std::pair<const char*, const char*> files[] = {
      {"cards.json", "cards"}, {"library.json", "library"}, {"fx.json", "fx"}};
  for (const auto& [name, list] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DATAFILES::ShapeFault(ReadWhole(Shipped(name))), "");
    std::json::node root;
    EXPECT_TRUE(DATAFILES::ReadDataFile(Shipped(name), list, root));
    // A list that is present but empty would pass the reader's check in the line above, so its
    // content is tested separately.
    EXPECT_FALSE(root[list].elements.empty());
  }
}

// Each broken form of cards.json is refused whole, with one line that names
// the file and the fault; the tree handed back is empty.
TEST_F(DataFileFolder, BrokenFilesAreRefusedWithOneLineNamingThem) {
  const std::string cards = ReadWhole(Shipped("cards.json"));
  struct CASE {
    const char* name;
    std::string text;
    const char* fault;
  };
  // The expected words are looked for anywhere in the log line. "cut short" fits both forms of
  // that fault, so it doesn't matter whether the halfway cut falls inside a text or between
  // tokens. The garbage row gives its length, 10, to keep its two final zero bytes. The huge row
  // is balanced JSON whose padding alone fills the limit, and the 12 characters around it go over.
  const std::vector<CASE> cases = {
      {"empty", "", "empty"},
      {"halved", cards.substr(0, cards.size() / 2), "cut short"},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "no object at the start"},
      {"huge", "{\"cards\":[" + std::string(DATAFILES::kMaxFileBytes, ' ') + "]}", "bytes, more than the 1048576"},
      {"nolist", "{\"cards\": {\"id\": \"a\"}}", "no \"cards\" list"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".json", c.text);
    LogCapture log;
    // The tree starts with a child, so finding it empty afterwards proves that the refusal cleared
    // it rather than left it alone.
    std::json::node root = std::json::parse("{\"left\": 1}");
    EXPECT_FALSE(DATAFILES::ReadDataFile(path, "cards", root));
    EXPECT_TRUE(root.children.empty());
    const std::vector<std::string> lines = log.TextsFrom("DATAFILES::ReadDataFile");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(path + " refused: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.fault), std::string::npos) << lines[0];
  }
  LogCapture log;
  std::json::node root;
  // A file that doesn't exist is refused in the same way, with one line. The loop's captures have
  // ended by now, so this count starts afresh.
  EXPECT_FALSE(DATAFILES::ReadDataFile(folder + "/absent.json", "cards", root));
  EXPECT_EQ(log.TextsFrom("DATAFILES::ReadDataFile").size(), 1u);
}

TEST_F(DataFileFolder, NamesStayInsideTheirFolder) {
  const std::string graphics = folder + "/graphics/";
  Write("graphics/gloamwick/fx/ok.png", "x");
  Write("secret.txt", "x");
  // Three links test where a name really leads: out.png reaches a file above graphics, up reaches
  // the whole temporary folder, and in.png stays within graphics. Only the last may be accepted.
  fs::create_symlink(folder + "/secret.txt", graphics + "gloamwick/out.png");
  fs::create_directory_symlink(folder, graphics + "gloamwick/up");
  fs::create_symlink(graphics + "gloamwick/fx/ok.png", graphics + "gloamwick/in.png");
  struct CASE {
    std::string name;
    const char* fault;  // "" for accepted
  };
  // A ".." step is refused by its spelling alone, even in gloamwick/fx/../fx/ok.png, which would
  // end inside the folder. The name with a zero byte is built with its length, 7, or it would
  // shrink to "ok".
  const std::vector<CASE> cases = {
      {"gloamwick/fx/ok.png", ""},
      {"gloamwick/in.png", ""},                 // a link that stays inside
      {"gloamwick/not-there-yet.png", ""},      // nothing to reach
      {"gloamwick/fx/../fx/ok.png", "a \"..\" step"},
      {"../secret.txt", "a \"..\" step"},
      {"/etc/passwd", "an absolute name"},
      {"gloamwick\\..\\..\\secret.txt", "a zero byte or backslash"},
      {std::string("ok\0.png", 7), "a zero byte or backslash"},
      {"", "an empty name"},
      {std::string(300, 'a'), "a name longer than 255 bytes"},
      {"gloamwick/out.png", "a link leading out of"},
      {"gloamwick/up/secret.txt", "a link leading out of"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = DATAFILES::NameFault(graphics, c.name);
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
    }
  }
}

}  // namespace
