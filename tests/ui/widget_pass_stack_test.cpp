// The widget pass's pages: the registry, the open-page stack, commands
// queued from any thread and carried out by the next draw, the pages'
// messages forwarded once a frame, and Setup.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "CODES.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "LogCapture.h"

namespace {

// A page built in code whose Load answers what the test says.
class TESTPAGE : public GRPWIDGETPAGE {
 public:
  explicit TESTPAGE(int result = 0) : result(result) {}
  int Load() override {
    loads++;
    if (result == 0 && pageState == 0) pageState = 1;
    return result;
  }
  int result;
  int loads = 0;
};

class LISTENER : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return true;
  }
  std::vector<std::pair<int, GRPSUBJECT*>> heard;
};

class PassStack : public ::testing::Test {
 protected:
  PassStack() { listener.Subscribe(&pass); }
  TESTPAGE* Insert(int result = 0) {
    auto* page = new TESTPAGE(result);
    pass.InsertPage(page);
    return page;
  }
  using Heard = std::vector<std::pair<int, GRPSUBJECT*>>;
  Heard Frame() {
    listener.heard.clear();
    EXPECT_TRUE(pass.DrawRenderOrder());
    return listener.heard;
  }
  std::vector<GRPWIDGETPAGE*> Stack() { return pass.GetOpenPages(); }

  GRPWIDGETPASS pass;
  LISTENER listener;
};

}  // namespace

TEST_F(PassStack, AnEmptyPassDrawsNothingAndItsCallsAreHarmless) {
  EXPECT_TRUE(pass.DrawRenderOrder());
  EXPECT_EQ(pass.GetCurrentPage(), nullptr);
  EXPECT_EQ(pass.GetCurrentPageId(), -1);
  EXPECT_EQ(pass.GetPreviousPage(), nullptr);
  EXPECT_TRUE(pass.CloseCurrentPage());
  EXPECT_FALSE(pass.OpenPageById(3));
  EXPECT_FALSE(pass.ClosePageById(3));
  pass.SetPage(3);
  EXPECT_FALSE(pass.OpenPage(nullptr));
  EXPECT_EQ(pass.InsertPage(nullptr), nullptr);
  EXPECT_TRUE(pass.GetCommands().empty());
  EXPECT_TRUE(Frame().empty());
}

TEST_F(PassStack, AddPageOpensOnlyTheFirstAndIdsFollowTheLargest) {
  LogCapture log;  // the pages' files do not exist: their loads fail quietly here
  GRPWIDGETPAGE* first = pass.AddPage(0, "menu.html");
  GRPWIDGETPAGE* second = pass.AddPage(5, "other.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetName(), "menu.html");
  EXPECT_EQ(first->GetPass(), &pass);
  EXPECT_EQ(second->GetPageId(), 5);
  ASSERT_EQ(pass.GetCommands().size(), 1u);
  EXPECT_EQ(pass.GetCommands()[0].code, GRPWIDGETPASS::OPEN);
  EXPECT_EQ(pass.GetCommands()[0].pageId, 0);
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({first}));
  EXPECT_EQ(first->GetState(), 0);  // not loaded: it stays 0 until activated
  EXPECT_EQ(pass.NewPage("third.html")->GetPageId(), 6);
  EXPECT_EQ(pass.FindPage("other.html"), second);
  EXPECT_EQ(pass.FindPage("none.html"), nullptr);

  GRPWIDGETPASS negative;
  negative.AddPage(-4, "a.html");
  EXPECT_EQ(negative.NewPage("b.html")->GetPageId(), 0);
}

TEST_F(PassStack, APageAddedAgainUnderItsIdReplacesTheOldOneEverywhere) {
  LogCapture log;
  pass.AddPage(0, "old.html");
  GRPWIDGETPAGE* replacement = pass.AddPage(0, "new.html");
  EXPECT_EQ(pass.GetPage(0), replacement);
  EXPECT_EQ(pass.GetPages().size(), 1u);
  // The old page left the stack with the map; the new one was opened. The
  // old page's open command now names the new page.
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({replacement}));
  EXPECT_EQ(Frame(), Heard({{68, replacement}, {68, replacement}}));
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({replacement}));
}

TEST_F(PassStack, TwoOpensInOneFrameActivateTwice) {
  TESTPAGE* page = Insert();
  EXPECT_TRUE(pass.GetCommands().empty());  // InsertPage does not open
  LogCapture log;
  EXPECT_TRUE(pass.OpenPage(page));
  EXPECT_TRUE(pass.OpenPageById(page->GetPageId()));
  EXPECT_EQ(page->GetState(), 0);
  const Heard heard = Frame();
  EXPECT_EQ(heard, Heard({{68, page}, {68, page}}));
  EXPECT_EQ(page->GetState(), 3);
  EXPECT_EQ(page->loads, 1);  // loaded by the first activation
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({page, page}));
  EXPECT_EQ(pass.GetPreviousPage(), page);
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPASS::DrawRenderOrder"), std::vector<std::string>({"[OPEN] 0", "[OPEN] 0"}));
  EXPECT_EQ(log.From("GRPWIDGETPASS::DrawRenderOrder")[0].level, 3);
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPASS::DoOpenPage")[0], "Opening page " + page->GetName());
  // A loaded page is marked opening when asked for again.
  pass.OpenPage(page);
  EXPECT_EQ(page->GetState(), 2);
}

TEST_F(PassStack, ClosingTheOnlyOpenPageLeavesTheSmallestIdCurrent) {
  TESTPAGE* lowest = Insert();
  TESTPAGE* menu = Insert();
  pass.SetPage(menu->GetPageId());
  LogCapture log;
  EXPECT_EQ(Frame(), Heard({{68, menu}}));
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({menu}));
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPASS::DrawRenderOrder"), std::vector<std::string>({"[SET] 1"}));

  EXPECT_TRUE(pass.ClosePage(menu));
  EXPECT_EQ(menu->GetState(), 4);
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({menu}));  // until the command runs
  EXPECT_EQ(Frame(), Heard({{69, menu}}));
  EXPECT_EQ(menu->GetState(), 5);
  // The lowest page is current again, never opened: its draw loaded it
  // (state 1) and drew nothing.
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({lowest}));
  EXPECT_EQ(pass.GetCurrentPageId(), lowest->GetPageId());
  EXPECT_EQ(lowest->GetState(), 1);
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPASS::DoClosePage").back(), "Closing page " + menu->GetName());
}

TEST_F(PassStack, CloseCurrentPagePopsNowAndDeactivatesNextFrame) {
  TESTPAGE* below = Insert();
  TESTPAGE* top = Insert();
  pass.OpenPage(below);
  pass.OpenPage(top);
  Frame();
  EXPECT_TRUE(pass.CloseCurrentPage());
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({below}));
  EXPECT_EQ(top->GetState(), 3);  // untouched until the command runs
  EXPECT_EQ(Frame(), Heard({{69, top}}));
  EXPECT_EQ(top->GetState(), 5);
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({below}));
}

TEST_F(PassStack, OpenThenCloseInOneFrameRunInQueueOrder) {
  TESTPAGE* page = Insert();
  pass.OpenPage(page);
  pass.ClosePage(page);
  EXPECT_EQ(Frame(), Heard({{68, page}, {69, page}}));
  EXPECT_EQ(page->GetState(), 5);
}

TEST_F(PassStack, EveryPagesMessagesGoOutOncePerFrameOpenOrNot) {
  TESTPAGE* shown = Insert();
  TESTPAGE* closed = Insert();
  pass.OpenPage(shown);
  pass.OpenPage(closed);
  pass.ClosePage(closed);
  Frame();
  ASSERT_EQ(closed->GetState(), 5);
  GRPWIDGET a, b;
  // Closing emptied the page's queue; new messages still go out, page by
  // page in id order, each in queue order, a null widget as no subject.
  closed->GetMessageQueue().push_back({38, &b});
  shown->GetMessageQueue().push_back({43, &a});
  shown->GetMessageQueue().push_back({38, nullptr});
  EXPECT_EQ(Frame(), Heard({{43, &a}, {38, nullptr}, {38, &b}}));
  EXPECT_TRUE(closed->GetMessageQueue().empty());
  EXPECT_TRUE(Frame().empty());
  // A closing page's pending messages are dropped with it.
  pass.OpenPage(closed);
  Frame();
  closed->GetMessageQueue().push_back({38, &b});
  pass.ClosePage(closed);
  EXPECT_EQ(Frame(), Heard({{69, closed}}));
}

TEST_F(PassStack, SetupLoadsInIdOrderAndStopsAtTheFirstFailure) {
  TESTPAGE* first = Insert();
  TESTPAGE* broken = Insert(2);
  TESTPAGE* after = Insert();
  LogCapture log;
  EXPECT_FALSE(pass.Setup());
  EXPECT_EQ(listener.heard, Heard({{32, &pass}}));
  EXPECT_EQ(first->loads, 1);
  EXPECT_EQ(broken->loads, 1);
  EXPECT_EQ(after->loads, 0);
  EXPECT_FLOAT_EQ(pass.GetScale(), 1.0f);

  broken->result = 0;
  listener.heard.clear();
  EXPECT_TRUE(pass.Setup());
  EXPECT_EQ(listener.heard, Heard({{31, &pass}}));
  EXPECT_EQ(after->loads, 1);
}

TEST_F(PassStack, OpenPageByNameFindsOrMakesThePage) {
  LogCapture log;
  TESTPAGE* named = Insert();
  named->SetName("known.html");
  EXPECT_TRUE(pass.OpenPageByName("known.html"));
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({named}));
  // An unreadable file: a new page that stays in the map, and 32.
  EXPECT_TRUE(pass.OpenPageByName("missing.html"));
  EXPECT_NE(pass.FindPage("missing.html"), nullptr);
  ASSERT_FALSE(listener.heard.empty());
  EXPECT_EQ(listener.heard.back(), std::make_pair(32, static_cast<GRPSUBJECT*>(&pass)));
  EXPECT_EQ(Stack(), std::vector<GRPWIDGETPAGE*>({named}));
}

TEST_F(PassStack, CommandsFromAnotherThreadWhileDrawing) {
  TESTPAGE* base = Insert();
  TESTPAGE* other = Insert();
  pass.OpenPage(base);
  std::atomic<bool> done{false};
  std::thread asker([&] {
    for (int i = 0; i < 300; i++) {
      pass.OpenPage(other);
      pass.ClosePage(other);
      if (i % 3 == 0) pass.CloseCurrentPage();
    }
    done = true;
  });
  LogCapture log;
  while (!done) pass.DrawRenderOrder();
  asker.join();
  pass.DrawRenderOrder();
  // The last request was a close.
  EXPECT_EQ(other->GetState(), 5);
  EXPECT_TRUE(pass.GetCommands().empty());
  EXPECT_FALSE(Stack().empty());
}
