// The table fixture of the scenario section tests: a document of sections
// walked by one reader (Walk), a row that states what each reader makes of
// it (Row), and the test base that runs a table through the reader of its
// parameter (SectionTable). A test file derives its suite from SectionTable
// and instantiates it over `dialects`.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"
#include "LogCapture.h"
#include "XML.h"

namespace scenario {

// ---------------------------------------------------------------- fixture

struct Dialect {
  const char* name;
  GRPSCENARIODOCUMENT::DIALECT dialect;
  const char* prefix;  // the reader's class in message sources
};

inline const Dialect dialects[] = {
    {"older", GRPSCENARIODOCUMENT::OLDER, "GRPFILE3DXML"},
    {"newer", GRPSCENARIODOCUMENT::NEWER, "GRPMODELXML"},
};

inline std::string Name(const ::testing::TestParamInfo<Dialect>& info) { return info.param.name; }

// One document walked by one reader into a controller of its own.
struct Walk {
  Walk(GRPSCENARIODOCUMENT::DIALECT dialect, const std::string& sections) : scenario(dialect) {
    XML::ELEMENT* root = xml.Load("<scenario>" + sections + "</scenario>");
    EXPECT_NE(root, nullptr) << sections;
    scenario.SetDocumentPath("sections.xml");
    scenario.SetController(&controller);
    ok = scenario.ParseFile(root);
  }
  RAPIDXML xml;
  AI::CONTROLLER controller;
  GRPSCENARIODOCUMENT scenario;
  bool ok = false;
};

// A row of a section table: the document's sections and what each reader
// makes of them, as the section's description gives it.
struct Row {
  const char* name;
  std::string sections;
  std::string older;
  std::string newer;
};

class SectionTable : public ::testing::TestWithParam<Dialect> {
 protected:
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }
  bool Older() const { return GetParam().dialect == GRPSCENARIODOCUMENT::OLDER; }
  std::string Source(const char* method) const { return std::string(GetParam().prefix) + "::" + method; }
  bool Logged(const char* method, const std::string& text) const {
    const std::vector<std::string> lines = log.TextsFrom(Source(method));
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  std::unique_ptr<Walk> Read(const std::string& sections) {
    return std::make_unique<Walk>(GetParam().dialect, sections);
  }
  // Runs every row through this test's reader and compares the description.
  template <class DESCRIBE>
  void RunTable(const std::vector<Row>& rows, DESCRIBE describe) {
    for (const Row& row : rows) {
      log.lines.clear();
      Walk walk(GetParam().dialect, row.sections);
      EXPECT_EQ(describe(walk), Older() ? row.older : row.newer) << row.name;
    }
  }

  LogCapture log;
};

template <class T>
std::string Join(const std::vector<T>& items) {
  std::ostringstream out;
  for (size_t i = 0; i < items.size(); ++i) out << (i ? "," : "") << items[i];
  return out.str();
}

inline std::string Hex(uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << value;
  return out.str();
}

}  // namespace scenario
