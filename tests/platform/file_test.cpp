// The file object: open modes and their error codes, the whole-file reads,
// the path parts, case-insensitive lookups, paths as exact bytes, what is
// not a regular file, and the folder object.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "GRPFILE.h"
#include "LOG.h"
#include "platform/windows/GRPWINDOWSFILE.h"
#include "temp_folder.h"

namespace {

// A file over a text in memory that counts its reads, to show what the base
// class's whole-file reads ask of the platform.
class MEMORYFILE : public GRPFILE {
 public:
  explicit MEMORYFILE(std::string bytes, std::string name = "") : bytes(std::move(bytes)) { path = std::move(name); }
  uint32_t Create(const std::string&) override { return 0; }
  uint32_t Open(const std::string&, int) override { return 0; }
  uint32_t Close() override { return 0; }
  uint32_t Flush() override { return 0; }
  bool Exist(const std::string&) override { return true; }
  uint32_t GetFileSize() override { return static_cast<uint32_t>(bytes.size()); }
  uint32_t Read(void* buffer, uint32_t count) override {
    reads.push_back(count);
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(bytes.size() - position));
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    delivered.push_back(n);
    return n;
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  uint32_t SetPosition(int32_t, int) override { return 0; }
  uint64_t GetPosition() override { return position; }

  std::string bytes;
  size_t position = 0;
  std::vector<uint32_t> reads, delivered;
};

}  // namespace

TEST(File, ReadAllOfAnEmptyFileKeepsTheEarlierBuffer) {
  MEMORYFILE empty("");
  EXPECT_EQ(empty.ReadAll(), 0u);
  EXPECT_EQ(empty.GetData(), nullptr);

  MEMORYFILE file("0123456789");
  ASSERT_EQ(file.ReadAll(), 10u);
  unsigned char* earlier = file.GetData();
  file.bytes.clear();
  EXPECT_EQ(file.ReadAll(), 0u);
  EXPECT_EQ(file.GetData(), earlier);
}

TEST(File, ReadAllOfTenBytesEndsInAZeroByte) {
  MEMORYFILE file("0123456789");
  ASSERT_EQ(file.ReadAll(), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 11), std::string("0123456789\0", 11));
  unsigned char* released = file.ReleaseData();
  EXPECT_EQ(file.GetData(), nullptr);
  delete[] released;
}

TEST(File, ReadAllOfAShortReadClearsWhatTheReadLeft) {
  // The size says 8 bytes, the read brings 3: the rest of the buffer and its
  // closing byte are zero, not whatever the heap held.
  struct SHORTFILE : MEMORYFILE {
    SHORTFILE() : MEMORYFILE("abc") {}
    uint32_t GetFileSize() override { return 8; }
  } file;
  EXPECT_EQ(file.ReadAll(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 9), std::string("abc\0\0\0\0\0\0", 9));
}

TEST(File, ReadTextOf400BytesReadsThreeTimes) {
  MEMORYFILE file(std::string(400, 'x'));
  EXPECT_EQ(file.ReadText(), 400u);
  EXPECT_EQ(file.delivered, (std::vector<uint32_t>{200, 200, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData())), std::string(400, 'x'));
}

TEST(File, ReadTextStopsEachChunkAtAZeroByte) {
  MEMORYFILE file(std::string("ab\0cd", 5));
  EXPECT_EQ(file.ReadText(), 2u);
  EXPECT_STREQ(reinterpret_cast<char*>(file.GetData()), "ab");
}

TEST(File, ExtensionAndFileNameTables) {
  struct Case {
    const char* path;
    const char* extension;
    const char* fileName;
  };
  for (Case c : {
           Case{"resources/cards.json", ".json", "cards.json"},
           Case{"resources\\cards.json", ".json", "cards.json"},
           Case{"resources", "resources", "resources"},
           Case{"name.", "name.", "name."},
           Case{".hidden", ".hidden", ".hidden"},
           Case{"dir.old/file", ".old/file", "file"},
           Case{"a/b\\c.png", ".png", "b\\c.png"},
           Case{"/root", "/root", "/root"},
           Case{"\\root", "\\root", "\\root"},
       }) {
    MEMORYFILE file("", c.path);
    EXPECT_EQ(file.GetExtension(), c.extension) << c.path;
    EXPECT_EQ(file.GetFileName(), c.fileName) << c.path;
  }
}

TEST(WindowsFile, MissingFileForReadingAnswersCode2AndTheSystemText) {
  TempFolder folder;
  GRPWINDOWSFILE file;
  EXPECT_EQ(file.Open(folder / "missing.txt", GRPFILE::MODE_READ), 2u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.GetErrorText().empty());
  EXPECT_EQ(file.GetPath(), "");

  EXPECT_EQ(file.Open(folder / "no/such/folder.txt", GRPFILE::MODE_READ), 3u);
  EXPECT_EQ(file.Open(folder / "x.txt", 7), 87u) << "an unknown mode never passes for an open file";
  EXPECT_FALSE(file.IsOpen());
}

TEST(WindowsFile, ModesCreateAppendAndKeepContent) {
  TempFolder folder;
  const std::string path = folder / "data.bin";
  {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Open(path, GRPFILE::MODE_READWRITE), 0u) << "mode 1 creates a missing file";
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetPath(), path);
    file.Write("hello", 5);
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_EQ(file.Close(), 0u);
    EXPECT_EQ(file.Close(), 0u) << "closing a closed file does nothing";
  }
  {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Open(path, GRPFILE::MODE_APPEND), 0u);
    EXPECT_EQ(file.GetSize(), 5u);
    EXPECT_EQ(file.GetPosition(), 5u);
    file.Write(" world", 6);
  }
  EXPECT_EQ(TempFolder::Read(path), "hello world");
  {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Open(path, GRPFILE::MODE_READ), 0u);
    EXPECT_EQ(file.GetSize(), 11u);
    EXPECT_EQ(file.SetPosition(6, GRPFILE::ORIGIN_START), 6u);
    char word[6] = {};
    EXPECT_EQ(file.Read(word, 5), 5u);
    EXPECT_STREQ(word, "world");
    EXPECT_EQ(file.Read(word, 5), 0u) << "at the end";
    EXPECT_EQ(file.SetPosition(-3, GRPFILE::ORIGIN_END), 8u);
    EXPECT_EQ(file.SetPosition(-100, GRPFILE::ORIGIN_CURRENT), 0u) << "a failed move answers 0";
    // Opening again without closing replaces the handle without losing it.
    ASSERT_EQ(file.Open(path, GRPFILE::MODE_READ), 0u);
    EXPECT_EQ(file.ReadAll(), 11u);
    EXPECT_STREQ(reinterpret_cast<char*>(file.GetData()), "hello world");
  }
  {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Create(path), 0u) << "create empties an existing file";
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), "") << "create leaves the path and size fields alone";
    EXPECT_EQ(file.GetSize(), 0u);
    file.Write("x", 1);
  }
  EXPECT_EQ(TempFolder::Read(path), "x");
}

TEST(WindowsFile, AppendCreatesAMissingFileAtItsEnd) {
  TempFolder folder;
  GRPWINDOWSFILE file;
  ASSERT_EQ(file.Open(folder / "new.log", GRPFILE::MODE_APPEND), 0u);
  EXPECT_EQ(file.GetPosition(), 0u);
  file.Write("a", 1);
  file.Close();
  EXPECT_EQ(TempFolder::Read(folder / "new.log"), "a");
}

TEST(WindowsFile, ReadingFallsBackToACaseInsensitiveMatch) {
  TempFolder folder;
  folder.Write("Graphics/Gloamwick/EndTurn.PNG", "png!");
  GRPWINDOWSFILE file;
  ASSERT_EQ(file.Open(folder / "graphics/gloamwick/endturn.png", GRPFILE::MODE_READ), 0u);
  EXPECT_EQ(file.ReadAll(), 4u);
  EXPECT_TRUE(file.Exist(folder / "GRAPHICS/GLOAMWICK/ENDTURN.png"));
  EXPECT_TRUE(file.Exist(folder / "graphics\\gloamwick"));
  EXPECT_FALSE(file.Exist(folder / "graphics/gloamwick/endturn.jpg"));
  GRPWINDOWSDIR dir;
  EXPECT_TRUE(dir.Exists(folder / "GRAPHICS"));
}

TEST(WindowsFile, OpeningAFolderIsRefused) {
  TempFolder folder;
  GRPWINDOWSFILE file;
  EXPECT_EQ(file.Open(folder.path, GRPFILE::MODE_READ), 5u);
  EXPECT_TRUE(file.Exist(folder.path)) << "folders exist too";
}

TEST(WindowsDir, ListsSortedNamesByFlags) {
  TempFolder folder;
  for (const char* name : {"b.ogg", "a.ogg", "C.ogg", "sub/inner.ogg"}) folder.Write(name, "x");
  GRPWINDOWSDIR dir;
  std::vector<std::string> files, folders, both, none;
  EXPECT_TRUE(dir.List(folder.path, files, GRPDIR::FLAG_FILES));
  EXPECT_EQ(files, (std::vector<std::string>{"C.ogg", "a.ogg", "b.ogg"}));
  EXPECT_TRUE(dir.List(folder.path, folders, GRPDIR::FLAG_FOLDERS));
  EXPECT_EQ(folders, (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(dir.List(folder.path, both, GRPDIR::FLAG_FILES | GRPDIR::FLAG_FOLDERS));
  EXPECT_EQ(both.size(), 4u);
  EXPECT_TRUE(dir.List(folder.path, none, 0));
  EXPECT_TRUE(none.empty());

  EXPECT_TRUE(dir.Exists(folder / "sub"));
  EXPECT_FALSE(dir.Exists(folder / "a.ogg")) << "a file is not a folder";
}

TEST(WindowsDir, EmptyOrMissingFolderLeavesTheListUnchanged) {
  TempFolder folder;
  folder.Write("empty/.keep", "");
  std::filesystem::remove(folder / "empty/.keep");
  GRPWINDOWSDIR dir;
  std::vector<std::string> names{"kept"};
  EXPECT_TRUE(dir.List(folder / "empty", names, GRPDIR::FLAG_FILES | GRPDIR::FLAG_FOLDERS));
  EXPECT_TRUE(dir.List(folder / "missing", names, GRPDIR::FLAG_FILES));
  EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
}

TEST(WindowsDir, FolderAndFileNamesMayBeUTF8) {
  TempFolder folder;
  folder.Write("m\xC3\xBAsica/canci\xC3\xB3n.ogg", "x");
  GRPWINDOWSDIR dir;
  EXPECT_TRUE(dir.Exists(folder / "m\xC3\xBAsica"));
  std::vector<std::string> names;
  EXPECT_TRUE(dir.List(folder / "m\xC3\xBAsica", names, GRPDIR::FLAG_FILES));
  EXPECT_EQ(names, (std::vector<std::string>{"canci\xC3\xB3n.ogg"}));
  GRPWINDOWSFILE file;
  EXPECT_EQ(file.Open(folder / "M\xC3\xBAsica/Canci\xC3\xB3n.ogg", GRPFILE::MODE_READ), 0u)
      << "the case-insensitive fallback passes other bytes through";
}

// ---- paths are bytes ---------------------------------------------------------------

namespace {

// Counts the lines the debug printer receives while it lives.
struct LINECOUNTER : QUORL::DEBUG::PRINTER {
  LINECOUNTER() { QUORL::DEBUG::SetPrinter(this); }
  ~LINECOUNTER() override { QUORL::DEBUG::SetPrinter(nullptr); }
  void Print(int, const char*, const char*) override { ++lines; }
  void PrintW(int, const char*, const char16_t*) override {}
  int lines = 0;
};

bool ExistsExactly(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

TEST(WindowsFile, MalformedUTF8InAPathNeverReachesAnotherFile) {
  // A lenient decoder reads these bytes as ".", "/" or nothing at all, and
  // so reaches a file the path does not name.
  TempFolder folder;
  const std::string root = folder / "root";
  folder.Write("root/caf.txt", "plain");
  folder.Write("root/caf\xC3\xAE.txt", "i circumflex");  // what "caf\xC3.txt" decoded leniently to
  folder.Write("outside/keep", "");
  struct CASE {
    const char* name;   // under the root
    uint32_t readCode;  // of opening it for reading
  };
  const CASE cases[] = {
      {"\xC0\xAE\xC0\xAE/outside/x.txt", 3},          // overlong "."
      {"\xE0\x80\xAE\xE0\x80\xAE/outside/x.txt", 3},  // three-byte overlong "."
      {"..\xC0\xAFoutside\xC0\xAFx.txt", 2},          // overlong "/"
      {"..\xE0\x80\xAFoutside\xE0\x80\xAFx.txt", 2},  // three-byte overlong "/"
      {"caf\x80.txt", 2},                             // a stray continuation byte
      {"caf\xF4\x90\x80\x80.txt", 2},                 // above U+10FFFF
      {"caf\xED\xA0\x80.txt", 2},                     // a surrogate
      {"caf\xC3.txt", 2},                             // a cut sequence
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    const std::string path = root + "/" + c.name;
    GRPWINDOWSFILE file;
    EXPECT_EQ(file.Open(path, GRPFILE::MODE_READ), c.readCode);
    if (c.readCode == 3) {
      EXPECT_EQ(file.Create(path), 3u);
    } else {
      // A name of its own: made with exactly its bytes, inside the root.
      ASSERT_EQ(file.Create(path), 0u);
      file.Write("new", 3);
      file.Close();
      EXPECT_TRUE(ExistsExactly(path));
      EXPECT_EQ(TempFolder::Read(path), "new");
    }
    EXPECT_FALSE(ExistsExactly(folder / "outside/x.txt"));
  }
  EXPECT_EQ(TempFolder::Read(root + "/caf.txt"), "plain");
  EXPECT_EQ(TempFolder::Read(root + "/caf\xC3\xAE.txt"), "i circumflex");
}

TEST(WindowsFile, APathWithAZeroByteIsRefusedWithALine) {
  TempFolder folder;
  folder.Write("a.txt", "a");
  const std::string path = folder / std::string("a.txt\0/../b.txt", 15);
  LINECOUNTER counter;
  GRPWINDOWSFILE file;
  EXPECT_EQ(file.Open(path, GRPFILE::MODE_READ), 123u);
  EXPECT_FALSE(file.GetErrorText().empty());
  EXPECT_EQ(file.Create(path), 123u);
  EXPECT_FALSE(file.Exist(path));
  EXPECT_EQ(counter.lines, 3);
}

TEST(WindowsDir, NamesThatAreNotUTF8ListAndReopenByteForByte) {
  // Two Latin-1 names: each lists as its own bytes and opens its own file.
  TempFolder folder;
  const std::string names[] = {"caf\xE9.txt", "caf\xE8.txt", "\xFF\xFE"};
  for (const std::string& name : names) {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Create(folder / name), 0u);
    file.Write(name.data(), static_cast<uint32_t>(name.size()));
    EXPECT_TRUE(ExistsExactly(folder / name)) << "made with exactly its bytes";
  }
  GRPWINDOWSDIR dir;
  std::vector<std::string> listed;
  ASSERT_TRUE(dir.List(folder.path, listed, GRPDIR::FLAG_FILES));
  std::vector<std::string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (const std::string& name : listed) {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Open(folder / name, GRPFILE::MODE_READ), 0u);
    ASSERT_EQ(file.ReadAll(), name.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), name.size()), name);
  }
  EXPECT_TRUE(dir.Exists(folder.path + "/"));
}

// ---- what is not a regular file ----------------------------------------------------

// A link planted where a file is made would have the engine overwrite the
// file it points at, wherever that is: Create refuses it. Reading follows
// links as before.
TEST(WindowsFile, CreateRefusesALinkAtItsPath) {
  TempFolder folder;
  TempFolder elsewhere;
  const std::string target = elsewhere / "kept.txt";
  {
    GRPWINDOWSFILE file;
    ASSERT_EQ(file.Create(target), 0u);
    file.Write("kept", 4);
  }
  const std::string link = folder / "snapshot.png";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string dangling = folder / "dangling.png";
  ASSERT_EQ(symlink((elsewhere / "new.txt").c_str(), dangling.c_str()), 0);
  for (const std::string& path : {link, dangling}) {
    GRPWINDOWSFILE file;
    EXPECT_EQ(file.Create(path), 5u) << path;
    EXPECT_FALSE(file.IsOpen());
  }
  GRPWINDOWSFILE reader;
  ASSERT_EQ(reader.Open(link, GRPFILE::MODE_READ), 0u);
  ASSERT_EQ(reader.ReadAll(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reader.GetData()), 4), "kept");
  GRPWINDOWSFILE probe;
  EXPECT_FALSE(probe.Exist(elsewhere / "new.txt"));
}

// A path that climbs with ".." is refused before anything is made, whatever
// the separator; names that merely hold two dots are files like any other.
TEST(WindowsFile, CreateRefusesParentSteps) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "inside");
  for (const std::string& path : {folder / "inside/../out.txt", folder / "inside\\..\\out.txt", std::string("../x.txt"),
                                  folder / "inside/.."}) {
    GRPWINDOWSFILE file;
    EXPECT_EQ(file.Create(path), 123u) << path;  // ERROR_INVALID_NAME
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
  for (const char* name : {"a..b.txt", "...", "..x"}) {
    GRPWINDOWSFILE file;
    EXPECT_EQ(file.Create(folder / name), 0u) << name;
  }
}

// Every mode that writes goes to the path's own file: not through a link
// there (a dangling one would create its target), not up a ".." step, and
// not into a file a hard link shares with a name elsewhere. Create gives the
// hard-linked name a file of its own; the other modes refuse it.
TEST(WindowsFile, EveryWritingModeStaysAtThePathsOwnFile) {
  struct WRITER {
    const char* name;
    uint32_t (*open)(GRPWINDOWSFILE&, const std::string&);
  };
  const WRITER writers[] = {
      {"create", [](GRPWINDOWSFILE& f, const std::string& p) { return f.Create(p); }},
      {"read-write", [](GRPWINDOWSFILE& f, const std::string& p) { return f.Open(p, GRPFILE::MODE_READWRITE); }},
      {"append", [](GRPWINDOWSFILE& f, const std::string& p) { return f.Open(p, GRPFILE::MODE_APPEND); }},
  };
  for (const WRITER& writer : writers) {
    SCOPED_TRACE(writer.name);
    TempFolder folder;
    TempFolder elsewhere;
    const std::string outside = elsewhere.Write("outside.txt", "outside");
    const std::string symbolic = folder / "log.log";
    ASSERT_EQ(symlink(outside.c_str(), symbolic.c_str()), 0);
    const std::string dangling = folder / "dangling.log";
    ASSERT_EQ(symlink((elsewhere / "made.txt").c_str(), dangling.c_str()), 0);
    const std::string hard = folder / "hard.log";
    ASSERT_EQ(link(outside.c_str(), hard.c_str()), 0);
    std::filesystem::create_directories(folder / "inside");

    struct CASE {
      std::string path;
      uint32_t code;
    };
    const bool creates = std::string(writer.name) == "create";
    const CASE cases[] = {
        {symbolic, 5u},
        {dangling, 5u},
        {hard, creates ? 0u : 5u},
        {folder / "inside/../climbed.log", 123u},
        {folder / "inside\\..\\climbed.log", 123u},
    };
    for (const CASE& c : cases) {
      GRPWINDOWSFILE file;
      EXPECT_EQ(writer.open(file, c.path), c.code) << c.path;
      EXPECT_EQ(file.IsOpen(), c.code == 0) << c.path;
      if (file.IsOpen()) file.Write("written", 7);
    }
    EXPECT_EQ(TempFolder::Read(outside), "outside");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "made.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "climbed.log"));
    EXPECT_TRUE(std::filesystem::is_symlink(symbolic));
    if (creates) {
      // The name now has a file of its own, no longer the outside one.
      EXPECT_EQ(TempFolder::Read(hard), "written");
      struct stat info {};
      ASSERT_EQ(stat(hard.c_str(), &info), 0);
      EXPECT_EQ(info.st_nlink, 1u);
    }
    // An ordinary file of one link opens for writing as before.
    GRPWINDOWSFILE plain;
    EXPECT_EQ(writer.open(plain, folder / "plain.log"), 0u);
  }
}

// A link at a folder on the way leads a write just as far as one at the
// end: "root/dirlink/x" with dirlink pointing outside would write the
// outside file. Every writing mode refuses a link at any step (relative
// paths included), dangling or not, and makes nothing; reading goes
// through such links as before.
TEST(WindowsFile, EveryWritingModeRefusesALinkAtAFolderOnTheWay) {
  struct WRITER {
    const char* name;
    uint32_t (*open)(GRPWINDOWSFILE&, const std::string&);
  };
  const WRITER writers[] = {
      {"create", [](GRPWINDOWSFILE& f, const std::string& p) { return f.Create(p); }},
      {"read-write", [](GRPWINDOWSFILE& f, const std::string& p) { return f.Open(p, GRPFILE::MODE_READWRITE); }},
      {"append", [](GRPWINDOWSFILE& f, const std::string& p) { return f.Open(p, GRPFILE::MODE_APPEND); }},
  };
  for (const WRITER& writer : writers) {
    SCOPED_TRACE(writer.name);
    TempFolder folder;
    const std::string outside = folder.Write("outside/x", "outside");
    folder.Write("outside/deeper/x", "outside");
    std::filesystem::create_directories(folder / "root/real");
    ASSERT_EQ(symlink("../outside", (folder / "root/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("../missing", (folder / "root/dangling").c_str()), 0);
    ASSERT_EQ(symlink(folder.path.c_str(), (folder / "root/real/up").c_str()), 0);

    const std::string refused[] = {folder / "root/dirlink/x", folder / "root/dirlink/deeper/x",
                                   folder / "root/dirlink/new", folder / "root//dirlink/./x",
                                   folder / "root/dangling/x", folder / "root/real/up/outside/x"};
    for (const std::string& path : refused) {
      GRPWINDOWSFILE file;
      EXPECT_EQ(writer.open(file, path), 5u) << path;  // ERROR_ACCESS_DENIED
      EXPECT_FALSE(file.IsOpen()) << path;
      if (file.IsOpen()) file.Write("written", 7);
    }
    EXPECT_EQ(TempFolder::Read(outside), "outside");
    EXPECT_EQ(TempFolder::Read(folder / "outside/deeper/x"), "outside");
    EXPECT_FALSE(std::filesystem::exists(folder / "outside/new"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    // A relative path is walked from the working folder the same way.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    GRPWINDOWSFILE relative;
    EXPECT_EQ(writer.open(relative, "root/dirlink/x"), 5u);
    GRPWINDOWSFILE plainRelative;
    EXPECT_EQ(writer.open(plainRelative, "root/real/made.txt"), 0u);
    std::filesystem::current_path(working);
    EXPECT_EQ(TempFolder::Read(outside), "outside");

    // Real folders all the way still write, a missing one answers code 3.
    GRPWINDOWSFILE plain;
    EXPECT_EQ(writer.open(plain, folder / "root/real/plain.log"), 0u);
    GRPWINDOWSFILE missing;
    EXPECT_EQ(writer.open(missing, folder / "root/nothere/x"), 3u);
  }
  TempFolder folder;
  folder.Write("outside/x", "read");
  std::filesystem::create_directories(folder / "root");
  ASSERT_EQ(symlink("../outside", (folder / "root/dirlink").c_str()), 0);
  GRPWINDOWSFILE reader;
  ASSERT_EQ(reader.Open(folder / "root/dirlink/x", GRPFILE::MODE_READ), 0u);
  EXPECT_EQ(reader.ReadAll(), 4u);
}

TEST(WindowsFile, FifosAndDevicesAreRefusedWithoutWaiting) {
  TempFolder folder;
  const std::string fifo = folder / "quorl.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct CASE {
    std::string path;
    int mode;
  };
  const CASE cases[] = {
      {fifo, GRPFILE::MODE_READ},        {fifo, GRPFILE::MODE_READWRITE},   {fifo, GRPFILE::MODE_APPEND},
      {"/dev/zero", GRPFILE::MODE_READ}, {"/dev/null", GRPFILE::MODE_READ},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
    GRPWINDOWSFILE file;
    auto opened = std::async(std::launch::async, [&] { return file.Open(c.path, c.mode); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Let the blocked open go before failing.
      int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      opened.wait();
      close(writer);
      FAIL() << "the open waited";
    }
    EXPECT_EQ(opened.get(), 50u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.GetErrorText().empty());
  }
  GRPWINDOWSFILE file;
  EXPECT_EQ(file.Create(fifo), 50u);
  GRPWINDOWSDIR dir;
  EXPECT_FALSE(dir.Exists(fifo));
}
