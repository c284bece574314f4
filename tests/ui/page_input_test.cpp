// Pointer input on a widget page: a scripted mouse over a hand-placed tree
// of recording widgets.
#include "ButtonClock.h"
#include "HtmlPageFixture.h"

namespace {

using Journal = std::vector<std::pair<GRPWIDGET*, int>>;

class PagePointer : public ::testing::Test {
 protected:
  PagePointer() : page("p.html", new GRPSTYLEPROCESSORCSS(), new RECORDINGFACTORY()) {
    root = Box("html", "root", nullptr, 0, 0, 800, 600);
    page.AddCursor(&mouse);
  }

  // A w x h widget at (x, y) in its parent.
  RECORDINGWIDGET* Box(const std::string& tag, const char* id, GRPWIDGET* parent, float x, float y, float w, float h) {
    auto* widget = static_cast<RECORDINGWIDGET*>(page.CreateElement(tag, nullptr, id, tag, "", nullptr));
    if (!parent) {
      page.SetRoot(widget);
      widget->SetRoot(widget);
    } else {
      parent->AddChild(widget);
    }
    widget->SetWidth(w);
    widget->SetHeight(h);
    widget->GetNode()->SetPosition(x, y, 0);
    widget->journal = &journal;
    return widget;
  }

  // One frame at (x, y) with the left button in `state`.
  bool Frame(float x, float y, INPBUTTON::STATE state) {
    Place(root);
    mouse.Point(x, y);
    mouse.Left(state);
    journal.clear();
    for (uint32_t i = 0; i < page.GetWidgets().GetSize(); i++) {
      static_cast<RECORDINGWIDGET*>(page.GetWidgets().Get(i))->heard.clear();
    }
    return page.UpdateCursors();
  }

  void Place(GRPWIDGET* widget) {
    widget->GetNode()->Update();
    widget->GetNode()->UpdateWorldMatrix();
    for (GRPWIDGET* child : widget->GetChildren()) Place(child);
  }

  Journal Only(int message) const {
    Journal picked;
    for (const auto& entry : journal) {
      if (entry.second == message) picked.push_back(entry);
    }
    return picked;
  }

  GRPWIDGETPAGE page;
  SCRIPTEDMOUSE mouse;
  RECORDINGWIDGET* root = nullptr;
  Journal journal;
};

}  // namespace

TEST_F(PagePointer, EnteringMovingAndLeavingWidgets) {
  RECORDINGWIDGET* box = Box("div", "box", root, 10, 10, 100, 100);
  EXPECT_TRUE(Frame(50, 50, INPBUTTON::IDLE));
  EXPECT_EQ(box->Messages(), std::vector<int>{55});
  EXPECT_EQ(box->heard[0].second, &mouse);
  EXPECT_EQ(page.GetPointedWidget(), box);
  EXPECT_TRUE(box->IsPointerOver());

  Frame(60, 60, INPBUTTON::IDLE);
  EXPECT_EQ(box->Messages(), std::vector<int>{53});

  // Off the box, still on the root: the box alone is left.
  Frame(300, 300, INPBUTTON::IDLE);
  EXPECT_EQ(box->Messages(), std::vector<int>{54});
  EXPECT_EQ(box->heard[0].second, &page);
  EXPECT_EQ(root->Messages(), std::vector<int>{53});
  EXPECT_FALSE(box->IsPointerOver());

  // The edge is outside: strictly inside counts.
  Frame(10, 10, INPBUTTON::IDLE);
  EXPECT_TRUE(box->heard.empty());
}

TEST_F(PagePointer, PointerOffTheTopLeftWithTheButtonDownIsARelease) {
  RECORDINGWIDGET* box = Box("div", "box", root, 10, 10, 100, 100);
  Frame(50, 50, INPBUTTON::PRESSED);
  EXPECT_EQ(box->Messages(), (std::vector<int>{55, 56}));

  EXPECT_FALSE(Frame(-1, -1, INPBUTTON::HELD));
  EXPECT_EQ(box->Messages(), std::vector<int>{54});
  EXPECT_EQ(root->Messages(), std::vector<int>{54});

  // A captured widget hears that it was let go, once.
  page.SetCapturedWidget(box);
  Frame(-1, -1, INPBUTTON::HELD);
  EXPECT_EQ(box->Messages(), std::vector<int>{42});
  EXPECT_EQ(box->heard[0].second, &page);
  // Only one coordinate negative: still a held button, outside the box.
  Frame(-1, 50, INPBUTTON::HELD);
  EXPECT_EQ(box->Messages(), std::vector<int>{42});
  // Inside the captured widget nothing is let go; the root is not tested.
  Frame(50, 50, INPBUTTON::PRESSED);
  EXPECT_EQ(box->Messages(), (std::vector<int>{55, 56}));
  EXPECT_TRUE(root->heard.empty());
}

TEST_F(PagePointer, TopmostHearsThePressFirstAndMayStopTheWalk) {
  RECORDINGWIDGET* first = Box("div", "first", root, 10, 10, 100, 100);
  RECORDINGWIDGET* second = Box("div", "second", root, 50, 50, 100, 100);
  second->takesPress = true;
  EXPECT_TRUE(Frame(60, 60, INPBUTTON::PRESSED));
  EXPECT_EQ(Only(56), (Journal{{second, 56}}));
  EXPECT_TRUE(first->heard.empty());
  EXPECT_FALSE(second->IsPointerOver());  // left as it was by the press that ended the walk

  second->takesPress = false;
  Frame(60, 60, INPBUTTON::PRESSED);
  EXPECT_EQ(Only(56), (Journal{{second, 56}, {first, 56}, {root, 56}}));

  // A higher z-index goes first whatever the tree order.
  first->SetZIndex(2);
  Frame(60, 60, INPBUTTON::RELEASED);
  EXPECT_EQ(Only(58), (Journal{{first, 58}, {second, 58}, {root, 58}}));
  EXPECT_EQ(page.GetPointedWidget(), first);

  // Hidden widgets hear nothing.
  first->GetNode()->SetVisible(false);
  Frame(60, 60, INPBUTTON::RELEASED);
  EXPECT_EQ(Only(58), (Journal{{second, 58}, {root, 58}}));
}

TEST_F(PagePointer, HeldButtonPassesTheHoldLimit) {
  ButtonClock clock;
  LogCapture log;
  RECORDINGWIDGET* quick = Box("div", "quick", root, 10, 10, 100, 100);
  RECORDINGWIDGET* slow = Box("div", "slow", root, 200, 10, 100, 100);
  quick->SetStyleValue(118, 30, GRPSTYLEUNIT::NUMBER);

  Frame(50, 50, INPBUTTON::PRESSED);
  clock.Advance(30);
  Frame(50, 50, INPBUTTON::HELD);
  EXPECT_EQ(quick->Messages(), std::vector<int>{60}) << "held for the limit exactly";
  clock.Advance(1);
  for (int frame = 0; frame < 2; frame++) {
    Frame(50, 50, INPBUTTON::HELD);
    EXPECT_EQ(quick->Messages(), std::vector<int>{59});
  }
  const std::vector<LogLine> lines = log.From("GRPWIDGETPAGE::UpdateInput");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Hold over quick 30");
  EXPECT_EQ(lines[0].level, 1);

  // Without a hold style the limit is three seconds; a state 4 the buttons
  // never store would still be a held button.
  Frame(250, 50, INPBUTTON::HELD);
  EXPECT_EQ(slow->Messages(), (std::vector<int>{55, 60}));
  Frame(250, 50, INPBUTTON::HELD_PAST_THRESHOLD);
  EXPECT_EQ(slow->Messages(), std::vector<int>{60});
}

TEST_F(PagePointer, ScaleMultipliesThePointer) {
  RECORDINGWIDGET* box = Box("div", "box", root, 100, 100, 50, 50);
  page.SetInputScale(2.0f);
  Frame(60, 60, INPBUTTON::IDLE);
  EXPECT_EQ(box->Messages(), std::vector<int>{55});
  EXPECT_FLOAT_EQ(page.GetPointerX(), 120.0f);
}

TEST_F(PagePointer, MessagesAreQueuedInOrderAndNeverDeliveredUnderTheLock) {
  RECORDINGWIDGET* a = Box("div", "a", root, 10, 10, 100, 100);
  RECORDINGWIDGET* b = Box("div", "b", root, 200, 10, 100, 100);
  page.GetMessageQueue().clear();
  EXPECT_TRUE(page.Notify(38, a));
  EXPECT_TRUE(page.Notify(39, b));
  EXPECT_TRUE(page.Notify(38, b));
  EXPECT_FALSE(page.Notify(38, &mouse));  // not a widget
  b->raiseOnPress = true;
  Frame(250, 50, INPBUTTON::PRESSED);
  const auto& queue = page.GetMessageQueue();
  ASSERT_EQ(queue.size(), 4u);
  const std::pair<int, GRPWIDGET*> expected[] = {{38, a}, {39, b}, {38, b}, {38, b}};
  for (size_t i = 0; i < queue.size(); i++) {
    EXPECT_EQ(queue[i].code, expected[i].first);
    EXPECT_EQ(queue[i].widget, expected[i].second);
  }
  // A widget that goes takes its waiting messages with it.
  delete b;
  EXPECT_EQ(page.GetMessageQueue().size(), 1u);
}

TEST_F(PagePointer, DevicesWithoutCursorsAreSkipped) {
  class NOCURSORS : public INPDEVICE {
   public:
    bool Attach(GRPSCREEN*) override { return true; }
  } bare;
  GRPWIDGETPAGE other("q.html", new GRPSTYLEPROCESSORCSS(), new RECORDINGFACTORY());
  other.AddCursor(&bare);
  EXPECT_FALSE(other.UpdateCursors());
}
