// The FBX reader's format check, block grammar, top-level look-up and
// object index.
#include <gtest/gtest.h>

#include <string>

#include "MODELFBX.h"
#include "OBJECT.h"
#include "fbx_fixture.h"

using QUORL::MODELFBX;
namespace FBX = QUORL::FBX;

namespace {

// CheckFormat decides on the first bytes alone: "; FBX" at offset 0 is enough, even with nothing
// after it. A newline ahead of it, or a text cut to "; F", is refused. Binary data gets a message
// of its own, and its case is built with an explicit length of 23 so that the embedded zeros stay
// in the string.
TEST(FbxFormat, OnlyTextStartingWithTheFbxCommentPasses) {
  const struct {
    std::string data;
    bool passes;
    // The exact message with the file name from SetFileName in it. It is empty for passing cases,
    // so a success must leave the error string empty.
    const char* error;
  } cases[] = {
      {std::string("Kaydara FBX Binary  \0\x1a\0", 23), false,
       "The file model.fbx is binary.Binary files are not supported."},
      {"; FBX 7.4.0 project file\n", true, ""},
      {"; FBX", true, ""},
      {"FBX 7.4.0\n", false, "The file model.fbx does not seem to be a FBX"},
      {"\n; FBX 7.4.0 project file\n", false, "The file model.fbx does not seem to be a FBX"},
      {";", false, "The file model.fbx does not seem to be a FBX"},
      {"; F", false, "The file model.fbx does not seem to be a FBX"},
      {"", false, "The file model.fbx does not seem to be a FBX"},
  };
  for (const auto& c : cases) {
    MODELFBX reader;
    reader.SetFileName("model.fbx");
    std::string error;
    // Exactly the file's bytes and the terminating zero, so a read past them shows under ASan.
    char* bytes = new char[c.data.size() + 1];
    // Copies by size, not up to the first zero, since the binary case holds zeros before its end.
    std::copy(c.data.begin(), c.data.end(), bytes);
    bytes[c.data.size()] = '\0';
    EXPECT_EQ(reader.CheckFormat(bytes, error), c.passes) << c.data;
    EXPECT_EQ(error, c.error) << c.data;
    delete[] bytes;
  }
  MODELFBX reader;
  reader.SetFileName("empty.fbx");
  std::string error;
  // A null buffer is valid input and is refused with the same message as an empty text.
  EXPECT_FALSE(reader.CheckFormat(nullptr, error));
  EXPECT_EQ(error, "The file empty.fbx does not seem to be a FBX");
}

// Values are looked up by position, so an empty quoted field must hold its slot. With it dropped,
// 2.54 would move from index 4 to index 3. The line is read twice: block by block through
// ParseBody, then through a whole Parse that has to deliver the number in the settings.
TEST(FbxGrammar, PropertyLinesKeepEmptyQuotedFieldsInPlace) {
  IndexedFbx file(FbxFile("", "", "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",2.54\n"));
  FBX::BLOCK* settings = file.reader.FindTopLevel("GlobalSettings:", 2);
  ASSERT_NE(settings, nullptr);
  file.reader.ParseBody(settings);
  ASSERT_EQ(settings->children.size(), 2u);
  FBX::BLOCK* properties = settings->children[1];
  EXPECT_EQ(properties->name, "Properties70:");
  file.reader.ParseBody(properties);
  ASSERT_EQ(properties->children.size(), 1u);
  const FBX::BLOCK* line = properties->children[0];
  EXPECT_EQ(line->name, "P:");
  // The empty field comes back as a string of one NUL character, not as an empty string; comparing
  // with "" here would fail.
  EXPECT_EQ(line->values,
            (std::vector<std::string>{"UnitScaleFactor", "double", "Number", std::string(1, '\0'), "2.54"}));
  EXPECT_EQ(line->body, nullptr);

  MODELFBX reader;
  // CreateObject comes before Parse or ParseBlocks wherever these tests drive a reader directly.
  reader.CreateObject(0);
  reader.Parse(FbxFile("", "", "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",2.54\n"));
  // The settings stay readable after Parse, although the block tree is released by then.
  EXPECT_FLOAT_EQ(reader.GetSettings().unitScaleFactor, 2.54f);
  EXPECT_EQ(reader.GetSettings().defaultCamera, "Producer Perspective");
}

TEST(FbxGrammar, BlocksKeepTheirLineValuesAndARawBodyEndedByNul) {
  IndexedFbx file(FbxFile(
      "\tModel: 100, \"Model::RootNode\", \"Null\" {\n\t\tVersion: 232\n\t\tInner:  {\n\t\t\tDeep: 1\n\t\t}\n\t}\n"
      "\tVideo: 200, \"Video::a\", \"Clip\" {\n\t\tContent: ,\n\t\t\t,\"iVBORw0KGgo\"\n\t}\n"));
  FBX::BLOCK* model = file.Block(100);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->name, "Model:");
  EXPECT_EQ(model->values, (std::vector<std::string>{"100", "Model::RootNode", "Null"}));
  ASSERT_NE(model->body, nullptr);
  // Built from pointer and length because the closing NUL counts in bodyLength; a string made from
  // the pointer alone would lose it.
  const std::string body(model->body, size_t(model->bodyLength));
  // The body starts at the first name, past the line break and tabs after the opening brace, and
  // its NUL stands where the closing brace was. Nested braces stay as plain text until ParseBody
  // is called on the block.
  EXPECT_EQ(body, std::string("Version: 232\n\t\tInner:  {\n\t\t\tDeep: 1\n\t\t}\n\t") + '\0');
  EXPECT_TRUE(model->children.empty()) << "bodies wait until asked for";
  file.reader.ParseBody(model);
  ASSERT_EQ(model->children.size(), 2u);
  EXPECT_EQ(model->children[0]->name, "Version:");
  EXPECT_EQ(model->children[1]->name, "Inner:");
  file.reader.ParseBody(model);  // once only
  EXPECT_EQ(model->children.size(), 2u);

  // A line starting with a comma: an empty name, its quoted text as value 0.
  FBX::BLOCK* video = file.Block(200);
  file.reader.ParseBody(video);
  ASSERT_EQ(video->children.size(), 2u);
  EXPECT_EQ(video->children[0]->name, "Content:");
  EXPECT_EQ(video->children[1]->name, "");
  EXPECT_EQ(video->children[1]->Value(0), "iVBORw0KGgo");
}

// FindTopLevel tries the name first and falls back on a position counted from one: "Objects:" with
// 6 means children[5].
TEST(FbxGrammar, TopLevelBlocksAreFoundByNameThenByPosition) {
  // Comment lines are no blocks, so they shift nothing.
  std::string commented = FbxFile("\tModel: 1, \"Model::a\", \"Null\" {\n\t}\n");
  commented.insert(commented.find("Documents:"), "; a comment\n\n;another\n");
  IndexedFbx withComments(commented);
  ASSERT_EQ(withComments.reader.GetRoot()->children.size(), 7u);
  EXPECT_EQ(withComments.reader.GetRoot()->children[5]->name, "Objects:");
  EXPECT_NE(withComments.Block(1), nullptr);

  // An extra block before Objects: found by name all the same.
  std::string extra = FbxFile("\tModel: 1, \"Model::a\", \"Null\" {\n\t}\n");
  extra.insert(extra.find("Objects:"), "CreationTime: \"2026-01-01\"\nCreator: \"someone\"\n");
  IndexedFbx withExtra(extra);
  ASSERT_EQ(withExtra.reader.GetRoot()->children.size(), 9u);
  // The two extra lines move the block to children[7]. Position 6 would now give CreationTime, so
  // this passes only if the name wins.
  EXPECT_EQ(withExtra.reader.FindTopLevel("Objects:", 6)->name, "Objects:");
  EXPECT_EQ(withExtra.reader.FindTopLevel("Connections:", 7)->name, "Connections:");
  EXPECT_NE(withExtra.Block(1), nullptr);

  // Without the names the usual positions hold.
  std::string renamed = FbxFile("\tModel: 1, \"Model::a\", \"Null\" {\n\t}\n");
  renamed.replace(renamed.find("Objects:"), 8, "Objetos:");
  IndexedFbx positional(renamed);
  EXPECT_EQ(positional.reader.FindTopLevel("Objects:", 6)->name, "Objetos:");
  // The fallback has to check its range: position 8 in a tree of seven blocks gives null.
  EXPECT_EQ(positional.reader.FindTopLevel("Takes:", 8), nullptr);
  EXPECT_NE(positional.Block(1), nullptr);
}

// Indexing reads the id, name and subtype from a block's own line and leaves the body raw, so the
// broken text inside the second block does no harm as long as nobody asks for it.
TEST(FbxGrammar, IndexKeepsTheLaterBlockOfAnIdAndLeavesUnaskedBodiesAlone) {
  IndexedFbx file(
      FbxFile("\tModel: 7, \"Model::first\", \"Null\" {\n\t}\n"
              "\tMaterial: 7, \"Material::second\", \"\" {\n\t\t{{{ \"broken, \"\n\t\t}}}\n\t}\n"
              "\tGeometry: 8, \"Geometry::\", \"Shape\" {\n\t}\n"));
  FBX::BLOCK* seven = file.Block(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->Value(1), "Material::second");
  EXPECT_EQ(file.reader.FindKind(7), FBX::KIND_MATERIAL);
  // The kind depends on the subtype as well as on the block's name: "Shape" makes this Geometry a
  // shape.
  EXPECT_EQ(file.reader.FindKind(8), FBX::KIND_SHAPEGEOMETRY);
  EXPECT_FALSE(seven->parsed);
  EXPECT_TRUE(seven->children.empty());
  // The root stays id 0, kind 1.
  EXPECT_EQ(file.Block(0), file.reader.GetRoot());
  EXPECT_EQ(file.reader.FindKind(0), FBX::KIND_MESHMODEL);
}

TEST(FbxGrammar, UnusualLinesKeepTheirBlocksApart) {
  const struct {
    std::string text;
    std::vector<std::string> names;  // the top-level blocks
    std::vector<std::vector<std::string>> values;
    // Counts the place of the closing brace, and is 0 without a body. In the first case the line
    // break after the brace is skipped but the blanks are kept: seven characters of "  B: 1" with
    // its line end, plus one, make 8. The unbalanced case has no closing brace to count, so its 13
    // are just the characters from "J:" to the end of the range.
    std::vector<int64_t> bodyLengths;
  } cases[] = {
      // Lines indented with blanks.
      {"A: {\n  B: 1\n}\n  C: 2\n", {"A:", "C:"}, {{}, {"2"}}, {8, 0}},
      // A line holding only a name does not take the next line's values.
      {"Lone\nD: 4, 5\n", {"Lone", "D:"}, {{}, {"4", "5"}}, {0, 0}},
      // A comment behind an indented empty line, stray NULs between blocks.
      {std::string("E: 1\n\t\t\n; note\n\0\0F: 2\n", 22), {"E:", "F:"}, {{"1"}, {"2"}}, {0, 0}},
      // A surplus closing brace ends the body at its line.
      {"G: {\n}}\nH: 3\n", {"G:", "H:"}, {{}, {"3"}}, {2, 0}},
      // Braces that never balance run to the end of the range.
      {"I: 1 {\n\tJ: 2 {\n\tK: 3\n", {"I:"}, {{"1"}}, {13}},
  };
  for (const auto& c : cases) {
    MODELFBX reader;
    reader.CreateObject(0);
    // A separate copy, so the case's text stays as written for the failure messages.
    std::string text = c.text;
    reader.ParseBlocks(text.data(), text.data() + text.size(), reader.GetRoot());
    const std::vector<FBX::BLOCK*>& blocks = reader.GetRoot()->children;
    // Stops the test on a wrong count, since the loop below indexes the expected lists by block.
    ASSERT_EQ(blocks.size(), c.names.size()) << c.text;
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i]->name, c.names[i]) << c.text;
      EXPECT_EQ(blocks[i]->values, c.values[i]) << c.text;
      EXPECT_EQ(blocks[i]->bodyLength, c.bodyLengths[i]) << c.text;
    }
  }
}

TEST(FbxGrammar, ParseBuildsAnObjectOnlyWithObjectsAndConnections) {
  const struct {
    std::string text;
    bool object;
  } cases[] = {
      {FbxFile("\tModel: 1, \"Model::a\", \"Null\" {\n\t}\n"), true},
      {"; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n}\nGlobalSettings:  {\n}\n", false},
      {"; FBX 7.4.0 project file\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    MODELFBX reader;
    reader.SetFileName("named.fbx");
    reader.CreateObject(0);
    // Parse returns true even for an empty text; a file without the needed blocks shows only in
    // the null object from TakeObject.
    EXPECT_TRUE(reader.Parse(c.text));
    // The caller owns the object from here on. It outlives the reader's tree and has to be
    // deleted.
    QUORL::OBJECT* object = reader.TakeObject();
    EXPECT_EQ(object != nullptr, c.object) << c.text;
    if (object) {
      EXPECT_EQ(object->name, "named.fbx");
    }
    EXPECT_EQ(reader.GetRoot(), nullptr) << "everything is released";
    delete object;
  }
}

TEST(FbxGrammar, CrLfFilesReadAsLfFiles) {
  // The card, and a short index array whose body ends in CR LF too.
  std::string lf = FbxFiles::Text("card.fbx");
  ASSERT_FALSE(lf.empty());
  // Two characters back from "Connections:" is just before the brace and line break that close the
  // Objects block, so the new geometry lands inside it.
  lf.insert(lf.find("Connections:") - 2,
            "\tGeometry: 9, \"Geometry::\", \"Mesh\" {\n\t\tPolygonVertexIndex: *5 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n");
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  IndexedFbx plain(lf);
  IndexedFbx converted(crlf);
  ASSERT_EQ(converted.reader.GetRoot()->children.size(), plain.reader.GetRoot()->children.size());
  for (uint64_t id : {uint64_t(1000002), uint64_t(9)}) {
    const FBX::GEOMETRY* a = plain.reader.ParseGeometry(plain.Block(id));
    const FBX::GEOMETRY* b = converted.reader.ParseGeometry(converted.Block(id));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->layers.size(), b->layers.size());
    for (const auto& [kind, layer] : a->layers) {
      EXPECT_EQ(layer->data, b->GetLayer(kind)->data);
      EXPECT_EQ(layer->ints, b->GetLayer(kind)->ints);
      EXPECT_EQ(layer->index, b->GetLayer(kind)->index);
      EXPECT_EQ(layer->mapping, b->GetLayer(kind)->mapping);
    }
  }
  // The array declares five entries but lists three. The result keeps the declared size with zeros
  // at the end, and the negative index that closes the polygon stays as it is in the file.
  EXPECT_EQ(converted.reader.ParseGeometry(converted.Block(9))->GetLayer(FBX::ELEMENT_POLYGONVERTEXINDEX)->ints,
            (std::vector<int32_t>{0, 1, -3, 0, 0}));
  // An array shorter than declared does not count as a failed conversion, nor does the CR before
  // each line end.
  EXPECT_FALSE(converted.reader.GetConversion().failed);

  MODELFBX reader;
  reader.CreateObject(0);
  // The same text once more through the whole path, where a CR left on a value would show in the
  // settings.
  EXPECT_TRUE(reader.Parse(crlf));
  QUORL::OBJECT* object = reader.TakeObject();
  EXPECT_NE(object, nullptr);
  EXPECT_EQ(reader.GetSettings().upAxis, 2);
  EXPECT_EQ(reader.GetSettings().defaultCamera, "Producer Perspective");
  delete object;
}

}  // namespace
