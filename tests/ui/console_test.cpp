// The console's pass part and its line queue: the name it carries, the
// colour of each level, lines queued from the printer interface (16-bit ones
// converted) and from several threads, the page its set-up builds, and the
// printer let go at its end.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "GRPCONSOLE.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "LOG.h"

TEST(Console, IsAWidgetPassNamedAfterTheConsoleWithAColourPerLevel) {
  GRPCONSOLE console;
  GRPPASS* pass = &console;
  EXPECT_EQ(pass->GetName(), "quorl::console");
  EXPECT_TRUE(pass->IsWidgetPass(nullptr));
  EXPECT_TRUE(pass->IsEnabled());
  EXPECT_EQ(console.GetColor(0), "white");
  EXPECT_EQ(console.GetColor(1), "lightgreen");
  EXPECT_EQ(console.GetColor(2), "");
  EXPECT_EQ(console.GetColor(3), "yellow");
  EXPECT_EQ(console.GetColor(4), "red");
  EXPECT_EQ(console.GetColor(9), "");
}

TEST(Console, QueuesLinesInOrderFromEveryThread) {
  GRPCONSOLE console;
  console.Print(3, "SOURCE::A", "first");
  console.PrintW(1, "SOURCE::B", u"se\u00f1al");
  console.Print(4, nullptr, nullptr);
  GRPCONSOLE::LINE line;
  ASSERT_TRUE(console.TakeLine(line));
  EXPECT_EQ(line.text, "first");
  EXPECT_EQ(line.level, 3);
  EXPECT_EQ(line.source, "SOURCE::A");
  ASSERT_TRUE(console.TakeLine(line));
  EXPECT_EQ(line.text,
            "se\xc3\xb1"
            "al");
  EXPECT_EQ(line.level, 1);
  ASSERT_TRUE(console.TakeLine(line));
  EXPECT_EQ(line.text, "");
  EXPECT_EQ(line.source, "");
  EXPECT_FALSE(console.TakeLine(line));

  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&console] {
      for (int i = 0; i < 250; ++i) console.Print(1, "THREAD", "line");
    });
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(console.GetQueuedCount(), 1000u);
}

TEST(Console, LeavesThePrinterWhenDestroyed) {
  QUORL::DEBUG::PRINTER* before = QUORL::DEBUG::GetPrinter();
  {
    GRPCONSOLE console;
    QUORL::DEBUG::SetPrinter(&console);
  }
  EXPECT_EQ(QUORL::DEBUG::GetPrinter(), nullptr);
  QUORL::DEBUG::SetPrinter(before);
}

TEST(Console, SetupBuildsItsPageOnceOpensItAndListens) {
  EXPECT_EQ(std::string(GRPCONSOLE::PAGE_TEMPLATE).size(), 281u);
  QUORL::DEBUG::PRINTER* before = QUORL::DEBUG::GetPrinter();
  {
    GRPCONSOLE console;
    console.Print(1, "EARLY", "kept by the test only");
    EXPECT_TRUE(console.Setup());
    EXPECT_EQ(QUORL::DEBUG::GetPrinter(), &console);
    ASSERT_EQ(console.GetPages().size(), 1u);
    GRPWIDGETPAGE* page = console.GetPages().begin()->second;
    EXPECT_EQ(page->GetState(), 1);  // loaded; the next draw opens it
    const std::vector<GRPWIDGETPASS::COMMAND> commands = console.GetCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, GRPWIDGETPASS::OPEN);
    GRPWIDGET* body = page->FindWidgetByTag("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetText(), "console");  // the page is lower-cased whole
    // Set up again (the pass joined another scene): still the one page.
    EXPECT_TRUE(console.Setup());
    EXPECT_EQ(console.GetPages().size(), 1u);
    // Without a body found yet, a flush still takes one line off.
    const size_t queued = console.GetQueuedCount();
    ASSERT_GT(queued, 0u);
    console.Flush();
    EXPECT_EQ(console.GetQueuedCount(), queued - 1);
    EXPECT_EQ(console.GetBody(), nullptr);
  }
  EXPECT_EQ(QUORL::DEBUG::GetPrinter(), nullptr);
  QUORL::DEBUG::SetPrinter(before);
}
