// The console's pass part and its line queue: the name it carries, the
// colour of each level, lines queued from the printer interface (16-bit ones
// converted) and from several threads, and the printer let go at its end.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "GRPCONSOLE.h"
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
