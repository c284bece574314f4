// The widget tree: construction, naming, the style store, sorting, the debug
// dump, the update loop, removing children and teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "WidgetFixture.h"

namespace {

using WidgetTree = WidgetFixture;

std::vector<std::string> Names(GRPWIDGET* parent) {
  std::vector<std::string> names;
  for (GRPWIDGET* child : parent->GetChildren()) names.push_back(child->GetName());
  return names;
}

// Counts the death notices of the widgets it watches.
class DEATHWATCH : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT*) override {
    if (message == GRPMESSAGE::DESTROYED) deaths++;
    return true;
  }
  int deaths = 0;
};

}  // namespace

TEST(Widget, ConstructionStylesAndFactory) {
  GRPWIDGETFACTORY factory;
  for (const char* tag : {"div", "input", "select", "anything"}) {
    GRPWIDGET* widget = factory.CreateWidget(tag, "text");
    EXPECT_EQ(typeid(*widget), typeid(GRPWIDGET)) << tag;
    EXPECT_EQ(widget->GetName(), "undefined");
    EXPECT_EQ(widget->GetSubjectType(), 38);
    EXPECT_EQ(widget->GetDirty(), 0u);
    EXPECT_TRUE(widget->NeedsRuleMatching());
    EXPECT_EQ(widget->GetStyleValue(GRPSTYLEID::DISPLAY), 0.0f);
    struct {
      int id;
      float value;
    } styles[] = {{9, 1}, {11, 1}, {7, 0}, {8, 0}, {1, 0}, {2, 0}, {73, 1}, {66, 0}};
    for (auto style : styles) {
      EXPECT_TRUE(widget->HasStyle(style.id)) << style.id;
      EXPECT_EQ(widget->GetStyleValue(style.id), style.value) << style.id;
      EXPECT_EQ(widget->GetStyleUnit(style.id), GRPSTYLEUNIT::KEYWORD) << style.id;
    }
    EXPECT_FALSE(widget->HasStyle(GRPSTYLEID::WIDTH));
    delete widget;
  }
}

TEST_F(WidgetTree, ElementNamesComeFromTheIdOrTheTag) {
  GRPWIDGET* root = Make("html", "top");
  GRPWIDGET* unnamed = Make("div", nullptr);
  GRPWIDGET* empty = Make("p", "");
  EXPECT_EQ(root->GetName(), "top");
  EXPECT_EQ(unnamed->GetName(), "div");
  EXPECT_EQ(empty->GetName(), "");
  ASSERT_NE(root->GetNode(), nullptr);
  EXPECT_EQ(root->GetNode()->GetName(), "html html top");
  EXPECT_EQ(unnamed->GetNode()->GetName(), "div div ");
  // The child's node hangs below its parent's.
  EXPECT_EQ(unnamed->GetNode()->GetParent(), root->GetNode());
  EXPECT_EQ(page.GetWidgets().GetSize(), 3u);
  EXPECT_EQ(unnamed->GetRoot(), root);
}

TEST_F(WidgetTree, StyleValuesInheritAndTakePercentagesOfTheParent) {
  GRPWIDGET* root = Make("html");
  GRPWIDGET* parent = Make("section", "parent");
  GRPWIDGET* child = Make("section", "child", parent);
  GRPWIDGET* grandchild = Make("section", "grandchild", child);

  parent->SetStyleValue(GRPSTYLEID::WIDTH, 300, GRPSTYLEUNIT::NUMBER);
  child->SetStyleValue(GRPSTYLEID::WIDTH, 50, GRPSTYLEUNIT::PERCENT);
  grandchild->SetStyleValue(GRPSTYLEID::WIDTH, 10, GRPSTYLEUNIT::PERCENT);
  EXPECT_FLOAT_EQ(child->GetStyleValue(GRPSTYLEID::WIDTH), 150.0f);
  EXPECT_FLOAT_EQ(grandchild->GetStyleValue(GRPSTYLEID::WIDTH), 15.0f);
  // "padding-top" is a percentage of the parent's height.
  parent->SetStyleValue(GRPSTYLEID::HEIGHT, 80, GRPSTYLEUNIT::NUMBER);
  child->SetStyleValue(GRPSTYLEID::PADDING_TOP, 25, GRPSTYLEUNIT::PERCENT);
  EXPECT_FLOAT_EQ(child->GetStyleValue(GRPSTYLEID::PADDING_TOP), 20.0f);
  // "z-index" has no percentage base: the bare number.
  child->SetStyleValue(GRPSTYLEID::Z_INDEX, 40, GRPSTYLEUNIT::PERCENT);
  EXPECT_FLOAT_EQ(child->GetStyleValue(GRPSTYLEID::Z_INDEX), 40.0f);

  // "color" is inherited: 0, set or not, shows the parent's colour.
  root->SetStyleValue(GRPSTYLEID::COLOR, 7, GRPSTYLEUNIT::KEYWORD);
  EXPECT_FLOAT_EQ(grandchild->GetStyleValue(GRPSTYLEID::COLOR), 7.0f);
  child->SetStyleValue(GRPSTYLEID::COLOR, 0, GRPSTYLEUNIT::KEYWORD);
  EXPECT_FLOAT_EQ(child->GetStyleValue(GRPSTYLEID::COLOR), 7.0f);
  child->SetStyleValue(GRPSTYLEID::COLOR, 3, GRPSTYLEUNIT::KEYWORD);
  EXPECT_FLOAT_EQ(grandchild->GetStyleValue(GRPSTYLEID::COLOR), 3.0f);
  // "margin-top" is not inherited.
  parent->SetStyleValue(GRPSTYLEID::MARGIN_TOP, 12, GRPSTYLEUNIT::NUMBER);
  EXPECT_FLOAT_EQ(child->GetStyleValue(GRPSTYLEID::MARGIN_TOP), 0.0f);
  // The root answers its own values, 0 without one; units fall back to the
  // parent's.
  root->SetStyleValue(GRPSTYLEID::WIDTH, 50, GRPSTYLEUNIT::PERCENT);
  EXPECT_FLOAT_EQ(root->GetStyleValue(GRPSTYLEID::WIDTH), 50.0f);
  EXPECT_FLOAT_EQ(root->GetStyleValue(GRPSTYLEID::PADDING_LEFT), 0.0f);
  EXPECT_EQ(grandchild->GetStyleUnit(GRPSTYLEID::HEIGHT), GRPSTYLEUNIT::NUMBER);
}

TEST_F(WidgetTree, AnimationColoursAndFontFamily) {
  GRPWIDGET* root = Make("html");
  GRPWIDGET* child = Make("p", "child");
  // Animation drives a style value, cut to a whole number.
  EXPECT_TRUE(child->SetAnimatedProperty(nullptr, 22, GRPSTYLEID::Z_INDEX, 3.75, 0.0));
  EXPECT_EQ(child->GetStyleValue(GRPSTYLEID::Z_INDEX), 3.0f);
  EXPECT_EQ(child->GetStyleUnit(GRPSTYLEID::Z_INDEX), GRPSTYLEUNIT::KEYWORD);
  EXPECT_EQ(child->GetColor(3).r, 1.0f);  // white without any entry
  root->SetColor(3, GRPCOLOR(0.5f, 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(child->GetColor(3).g, 0.25f);
  root->SetFontFamily("serif");
  EXPECT_EQ(child->GetFontFamily(), "serif");
}

TEST_F(WidgetTree, SortChildrenMovesEachOnePlacePerCall) {
  GRPWIDGET* root = Make("html");
  GRPWIDGET* nested = nullptr;
  for (int z = 1; z <= 3; z++) {
    GRPWIDGET* child = Make("div", std::to_string(z).c_str());
    child->SetZIndex(z);
    nested = child;
  }
  for (const char* name : {"x", "y"}) Make("i", name, nested)->SetZIndex(name[0] == 'y' ? 5 : 0);
  root->SortChildren();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"2", "3", "1"}));
  EXPECT_EQ(Names(nested), (std::vector<std::string>{"y", "x"}));
  root->SortChildren();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"3", "2", "1"}));
  // Equal z-indexes never swap.
  for (GRPWIDGET* child : root->GetChildren()) child->SetZIndex(4);
  root->SortChildren();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(WidgetTree, ShowTreePrintsOneDashPerLevel) {
  GRPWIDGET* root = Make("html", "root");
  GRPWIDGET* a = Make("div", "a");
  Make("div", "b")->SetZIndex(-2);
  Make("span", "c", a)->SetZIndex(7);
  LogCapture log;
  root->ShowTree();
  EXPECT_EQ(log.TextsFrom("GRPWIDGET::ShowTree"), (std::vector<std::string>{"root 0", "-a 0", "--c 7", "-b -2"}));
  for (const LogLine& line : log.lines) EXPECT_EQ(line.level, 1);
}

TEST_F(WidgetTree, AddChildMovesTheChildAndMarksLayout) {
  TESTWIDGET* root = Make("html");
  TESTWIDGET* a = Make("div", "a");
  TESTWIDGET* b = Make("div", "b");
  TESTWIDGET* moved = Make("p", "moved", a);
  root->ClearDirty(~0u);
  a->ClearDirty(~0u);
  b->ClearDirty(~0u);
  b->AddChild(moved);
  EXPECT_TRUE(a->GetChildren().empty());
  EXPECT_EQ(moved->GetParent(), b);
  EXPECT_EQ(moved->GetNode()->GetParent(), b->GetNode());
  EXPECT_EQ(b->GetDirty(), GRPWIDGETDIRTY::LAYOUT);
  EXPECT_EQ(root->GetDirty(), GRPWIDGETDIRTY::LAYOUT | GRPWIDGETDIRTY::ALIGNERS);
  // AddChild rebuilt the child: its styles are applied and only the layout
  // its text part asks for is left.
  EXPECT_EQ(moved->GetDirty(), GRPWIDGETDIRTY::LAYOUT);
  // Behind a sibling, and an unknown sibling appends.
  Make("p", "second", b);
  b->InsertChild(page.CreateElement("p", nullptr, "third", "p", "", nullptr), moved);
  b->InsertChild(page.CreateElement("p", nullptr, "fourth", "p", "", nullptr), a);
  EXPECT_EQ(Names(b), (std::vector<std::string>{"moved", "third", "second", "fourth"}));
  EXPECT_FALSE(b->AddChild(b));
}

TEST_F(WidgetTree, UpdateServesPartWorkInItsOrder) {
  TESTWIDGET* root = Make("html");
  root->Update();
  root->calls.clear();
  root->aligns = 0;
  EXPECT_FALSE(root->Update());
  EXPECT_TRUE(root->calls.empty());
  root->SetDirty(0x3FFFF);
  EXPECT_TRUE(root->Update());
  EXPECT_EQ(root->GetDirty(), 0u);
  // Creating no shadow and no outline also serves their update bits.
  EXPECT_EQ(root->calls,
            (std::vector<std::string>{"create 3", "update 3", "create 1", "update 1", "create 0", "create 5",
                                      "update 5", "create 6", "create 2", "update 2", "create 4", "update 4"}));
  EXPECT_EQ(root->aligns, 1);
}

TEST_F(WidgetTree, UpdateLoopsWhileAChildMarksTheParent) {
  TESTWIDGET* root = Make("html");
  TESTWIDGET* child = Make("div", "child");
  root->Update();
  int remarks = 3;
  child->onAlign = [&](TESTWIDGET* self) {
    if (remarks-- > 0) {
      self->GetParent()->SetDirty(GRPWIDGETDIRTY::LAYOUT);
      self->SetDirty(GRPWIDGETDIRTY::LAYOUT);
    }
  };
  root->aligns = 0;
  child->aligns = 0;
  child->SetDirty(GRPWIDGETDIRTY::LAYOUT);
  // The child's own loop ends first; the parent then serves each mark and
  // starts its children again.
  EXPECT_TRUE(root->Update());
  EXPECT_EQ(root->aligns, 1);
  EXPECT_EQ(child->aligns, 4);
  EXPECT_EQ(root->GetDirty() | child->GetDirty(), 0u);

  // While the parent's own work leaves bits behind it loops, updating its
  // children again at the start of every round: here the parent's layout
  // marks itself and the child three times, and the child's layout marks
  // the parent.
  remarks = 3;
  root->aligns = child->aligns = 0;
  root->onAlign = [&](TESTWIDGET* self) {
    if (remarks-- > 0) {
      self->SetDirty(GRPWIDGETDIRTY::LAYOUT);
      child->SetDirty(GRPWIDGETDIRTY::LAYOUT);
    }
  };
  child->onAlign = [&](TESTWIDGET* self) { self->GetParent()->SetDirty(GRPWIDGETDIRTY::LAYOUT); };
  root->SetDirty(GRPWIDGETDIRTY::LAYOUT);
  EXPECT_TRUE(root->Update());
  EXPECT_EQ(root->aligns, 4);
  EXPECT_EQ(child->aligns, 3);
  EXPECT_EQ(root->GetDirty() | child->GetDirty(), 0u);
}

TEST_F(WidgetTree, UpdateStopsAtItsCapWithOneLine) {
  TESTWIDGET* root = Make("html", "stuck");
  root->Update();
  root->aligns = 0;
  // A layout that keeps asking for itself never clears its bit.
  root->onAlign = [](TESTWIDGET* self) { self->SetDirty(GRPWIDGETDIRTY::LAYOUT | GRPWIDGETDIRTY::TEXT_UPDATE); };
  root->SetDirty(GRPWIDGETDIRTY::LAYOUT);
  LogCapture log;
  EXPECT_TRUE(root->Update());
  EXPECT_EQ(root->aligns, GRPWIDGET::MAX_UPDATE_ROUNDS);
  std::vector<LogLine> lines = log.From("GRPWIDGET::Update");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_NE(lines[0].text.find("stuck"), std::string::npos);
}

TEST_F(WidgetTree, RemovingChildren) {
  TESTWIDGET* root = Make("html");
  TESTWIDGET* list = Make("ul", "list");
  TESTWIDGET* first = Make("li", "first", list);
  TESTWIDGET* second = Make("li", "second", list);
  Make("b", "bold", second);
  TESTWIDGET* other = Make("p", "other");
  DEATHWATCH watch;
  for (GRPWIDGET* widget : {static_cast<GRPWIDGET*>(first), static_cast<GRPWIDGET*>(second)}) {
    widget->AddObserver(&watch);
  }
  page.SetPointedWidget(second);
  page.SetFocusedWidget(first);
  list->SetText("words");
  // The page queues what its widgets tell it, and drops it when they die.
  EXPECT_TRUE(page.Notify(GRPMESSAGE::WIDGET_ACTION, first));
  EXPECT_TRUE(page.Notify(GRPMESSAGE::WIDGET_HOVER, other));
  EXPECT_FALSE(page.Notify(GRPMESSAGE::WIDGET_ACTION, &page));
  ASSERT_EQ(page.GetMessageQueue().size(), 2u);

  root->RemoveChild(first);  // not a child of the root: nothing happens
  EXPECT_EQ(list->GetChildren().size(), 2u);
  list->RemoveChild(first);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"second"}));
  EXPECT_EQ(watch.deaths, 1);
  EXPECT_EQ(page.GetFocusedWidget(), nullptr);
  ASSERT_EQ(page.GetMessageQueue().size(), 1u);
  EXPECT_EQ(page.GetMessageQueue()[0].widget, other);

  list->ClearDirty(~0u);
  list->RemoveAllChildren();
  EXPECT_TRUE(list->GetChildren().empty());
  EXPECT_EQ(list->GetDirty(), GRPWIDGETDIRTY::TEXT_CREATE | GRPWIDGETDIRTY::LAYOUT);
  EXPECT_EQ(list->GetText(), "");
  EXPECT_EQ(page.GetPointedWidget(), nullptr);
  EXPECT_EQ(watch.deaths, 2);
  // html, ul and p are left in the page's list.
  EXPECT_EQ(page.GetWidgets().GetSize(), 3u);
  EXPECT_EQ(page.GetWidgets().Find(other), 2);
}

TEST_F(WidgetTree, ClassTextTests) {
  GRPWIDGET* root = Make("html");
  GRPWIDGET* item = Make("li", "item", root, "menu-item wide");
  EXPECT_TRUE(item->HasClass("wide"));
  EXPECT_TRUE(item->HasClass("menu"));  // inside "menu-item"
  EXPECT_TRUE(item->HasClass("u-it"));
  EXPECT_FALSE(item->HasClass("narrow"));
  item->SetNeedsRuleMatching(false);
  EXPECT_FALSE(item->AddClass("wide"));
  EXPECT_FALSE(item->NeedsRuleMatching());
  EXPECT_TRUE(item->AddClass("new"));
  EXPECT_EQ(item->GetClass(), "li menu-item wide new");
  EXPECT_TRUE(item->RemoveClass("wide"));
  EXPECT_EQ(item->GetClass(), "li menu-item new");
  EXPECT_TRUE(item->NeedsRuleMatching());
  EXPECT_EQ(root->FindByClass("new"), item);
  EXPECT_EQ(root->FindByTag("li"), item);
  EXPECT_EQ(root->FindByName("item"), item);
  EXPECT_EQ(root->FindByName("nobody"), nullptr);
  EXPECT_TRUE(item->ReplaceClass("li x"));
  EXPECT_EQ(item->GetClassWords(), (std::vector<std::string>{"li"}));
}

TEST_F(WidgetTree, TeardownInAnyOrder) {
  DEATHWATCH watch;
  {
    GRPWIDGETPAGE other("other.html", new GRPSTYLEPROCESSORCSS(), new TESTWIDGETFACTORY());
    std::vector<GRPWIDGET*> made;
    for (int i = 0; i < 7; i++) {
      GRPWIDGET* widget = other.CreateElement("div", nullptr, std::to_string(i).c_str(), "div", "width:10px", "t");
      widget->AddObserver(&watch);
      made.push_back(widget);
    }
    // 0 > (1 > (3, 4), 2 > (5, 6)); the root is not the first widget listed.
    other.SetRoot(made[0]);
    for (int i = 1; i < 7; i++) made[(i - 1) / 2]->AddChild(made[i]);
    other.GetWidgets().Delete(made[0]);
    other.GetWidgets().Add(made[0]);
    // A widget deleted directly leaves its parent's children. Each added
    // widget holds its text in a word child "t"; the root was never added.
    delete made[4];
    EXPECT_EQ(Names(made[1]), (std::vector<std::string>{"t", "3"}));
    EXPECT_EQ(other.GetWidgets().GetSize(), 11u);
  }
  // The page empties its root's observer list before deleting it: every
  // other widget tells of its death.
  EXPECT_EQ(watch.deaths, 6);
}

TEST_F(WidgetTree, AttributesDisableAndCheck) {
  page.ParseStyleSheet("input:disabled {z-index:2}");
  GRPWIDGET* root = Make("html");
  GRPWIDGET* box = Make("input", "box");
  GRPWIDGET* field = Make("textarea", "field");
  GRPWIDGET* inner = Make("span", "inner", field);
  box->GetAttributes()["readonly"] = "readonly";
  box->GetAttributes()["checked"] = "checked";
  field->GetAttributes()["readonly"] = "1";
  EXPECT_EQ(box->GetAttribute("missing"), "");
  box->ApplyAttributes();
  field->ApplyAttributes();
  // Only a widget with a rule for the disabled state enters it.
  EXPECT_EQ(box->GetState(), GRPWIDGETSTATE::DISABLED);
  EXPECT_EQ(box->GetInitialState(), GRPWIDGETSTATE::CHECKED);
  EXPECT_EQ(field->GetState(), 0);
  EXPECT_FALSE(field->IsEnabled());
  EXPECT_FALSE(inner->IsEnabled());
  EXPECT_TRUE(root->IsEnabled());
  EXPECT_TRUE(root->IsShown());
  EXPECT_TRUE(inner->IsVisible());
}

TEST_F(WidgetTree, SizesPointsAndDisplay) {
  GRPWIDGET* root = Make("html");
  GRPWIDGET* box = Make("section", "box");
  GRPWIDGET* other = Make("section", "other");
  box->ClearDirty(~0u);
  box->SetWidth(120.6f);
  box->SetHeight(40);
  EXPECT_EQ(box->GetDirty(), GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE);
  EXPECT_FLOAT_EQ(box->GetWidth(), 120.6f);
  box->ClearDirty(~0u);
  EXPECT_TRUE(box->UpdateWidth());  // the style is cut to a whole number
  EXPECT_FLOAT_EQ(box->GetWidth(), 120.0f);
  EXPECT_FALSE(box->UpdateWidth());
  EXPECT_FLOAT_EQ(box->GetOuterWidth(), 120.0f);
  box->SetStyleValue(GRPSTYLEID::PADDING_LEFT, 10, GRPSTYLEUNIT::NUMBER);
  EXPECT_FLOAT_EQ(box->GetContentWidth(), 110.6f);

  // Strictly inside the box, from the node's world position.
  box->GetNode()->SetPosition(100, 50, 0);
  box->GetNode()->Update();
  box->GetNode()->UpdateWorldMatrix();
  EXPECT_TRUE(box->ContainsPoint(101, 51));
  EXPECT_TRUE(box->ContainsPoint(219, 89));
  EXPECT_FALSE(box->ContainsPoint(100, 60));
  EXPECT_FALSE(box->ContainsPoint(220, 60));
  EXPECT_FLOAT_EQ(box->GetWorldX(), 100.0f);
  box->SetStyleValue(GRPSTYLEID::PADDING_TOP, 7, GRPSTYLEUNIT::NUMBER);
  EXPECT_FLOAT_EQ(box->GetContentTop(), 57.0f);

  root->ClearDirty(~0u);
  EXPECT_TRUE(box->SetDisplayed(false));
  EXPECT_FALSE(box->SetDisplayed(false));
  EXPECT_FALSE(box->IsDisplayed());
  EXPECT_FALSE(box->IsVisible());
  EXPECT_TRUE(root->GetDirty() & GRPWIDGETDIRTY::LAYOUT);

  // SetParent moves the widget and its node, and takes the parent's bounds.
  other->GetBounds().width = 33;
  box->SetParent(other);
  EXPECT_EQ(box->GetParent(), other);
  EXPECT_EQ(box->GetAttachedParent(), other);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"other"}));
  EXPECT_EQ(box->GetNode()->GetParent(), other->GetNode());
  EXPECT_EQ(box->GetBounds().width, 33.0f);
  EXPECT_EQ(box->GetDepth(), 2);
}
