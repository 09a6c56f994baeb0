// Message windows and the status line on the headless screen.
#include <gtest/gtest.h>

#include "runtime/core/context.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/register.h"
#include "runtime/term/terminal.h"
#include "runtime/ui/get.h"
#include "runtime/ui/read_modal.h"
#include "suite/forms/display_text.h"
#include "suite/register.h"
#include "suite/screen/messages.h"
#include "suite/screen/window.h"

namespace {

using namespace rt::term;

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    registerScreenFunctions();
    suite::registerSuiteFunctions();
    suite::resetStatusLine();
  }
  bool shows(const std::string& stored) const {
    return h.text().find(suite::displayText(stored)) != std::string::npos;
  }
  Headless h;
};

TEST_F(Messages, Kom3ShowsStoredLinesInDisplayFormUntilAKeyAndGivesTheScreenBack) {
  screen().put(12, 0, std::string(80, 'x'), screen().colors().standard());
  std::string before = h.text();
  bool seen = false;
  rt::Value lines = rt::Value::newArray(2);
  lines.arr()[0] = rt::Value::text("Zasil`ek niemox`liwy");
  lines.arr()[1] = rt::Value::text(std::string(90, 'a'));
  // Drawn before the key is read: look at the screen from a hot key that fires in the wait.
  keyboard().setKey(K_F10, HotKey{[&](const WaitState&) {
                      // The long line wrapped: 74 characters on one line, the 16 left on the next.
                      const std::string shown = h.text();
                      seen = shows("Zasil`ek niemox`liwy") && shown.find(std::string(74, 'a') + " ") != std::string::npos &&
                             shown.find(" " + std::string(16, 'a') + " ") != std::string::npos;
                    }, rt::Value()});
  h.keys({K_F10, K_ENTER});
  rt::functions().call("KOM3", {lines, rt::Value::integer(0), rt::Value::integer(0), rt::Value::integer(3)});
  EXPECT_TRUE(seen);
  EXPECT_EQ(h.text(), before);
  EXPECT_EQ(keyboard().lastKey(), K_ENTER);
}

TEST_F(Messages, AMessageLongerThanALineIsWrappedWhole) {
  struct Case {
    std::vector<std::string> given, shown;
  } cases[] = {
      {{"Brak drukarki (w systemie nie ma polecenia lp) - wydrukuj na ekran lub do pliku."},
       {"Brak drukarki (w systemie nie ma polecenia lp) - wydrukuj na ekran lub do", "pliku."}},
      {{std::string(74, 'x'), ""}, {std::string(74, 'x'), ""}},
      {{std::string(70, 'x') + "   " + std::string(10, 'y')}, {std::string(70, 'x'), std::string(10, 'y')}},
      {{std::string(150, 'z')}, {std::string(74, 'z'), std::string(74, 'z'), "zz"}},
      {std::vector<std::string>(30, "w"), [] {
         std::vector<std::string> v(20, "w");
         v.push_back("...");
         return v;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(suite::wrappedMessageLines(c.given), c.shown) << c.given[0];

  // The printer message of the print layer, in its window.
  bool whole = false;
  keyboard().setKey(K_F10, HotKey{[&](const WaitState&) {
                      whole = shows("wydrukuj na ekran lub do") && h.text().find("pliku.") != std::string::npos;
                    }, rt::Value()});
  h.keys({K_F10, K_ENTER});
  rt::Value lines = rt::Value::newArray(0);
  lines.arr().push_back(rt::Value::text(cases[0].given[0]));
  rt::functions().call("KOM3", {lines, rt::Value::integer(0), rt::Value::integer(0), rt::Value::integer(3)});
  EXPECT_TRUE(whole);
}

TEST_F(Messages, Kom4LeavesItsWindowOpenUntilZwinClosesIt) {
  std::string before = h.text();
  rt::Value handle = rt::functions().call("KOM4", {rt::Value::text("Prosze` czekac` ...")});
  EXPECT_TRUE(shows("Prosze` czekac` ..."));
  rt::functions().call("ZWIN", {handle});
  EXPECT_EQ(h.text(), before);
}

TEST_F(Messages, TheLongestMessageLeavesTheStatusLineInView) {
  rt::functions().call("STATLINE", {rt::Value::integer(7)});
  const std::string status = h.line(24);
  bool inView = false;
  keyboard().setKey(K_F10, HotKey{[&](const WaitState&) { inView = h.line(24) == status && shows("..."); },
                                  rt::Value()});
  h.keys({K_F10, K_ENTER});
  rt::Value lines = rt::Value::newArray(0);
  for (int i = 0; i < 30; ++i) lines.arr().push_back(rt::Value::text("Pracownik nr " + std::to_string(i)));
  rt::functions().call("KOM3", {lines, rt::Value::integer(0), rt::Value::integer(0), rt::Value::integer(3)});
  EXPECT_TRUE(inView);
}

TEST_F(Messages, TheStatusLineComesBackInOrder) {
  rt::functions().call("STATLINE", {rt::Value::text("pierwsza")});
  rt::functions().call("STATLINE", {rt::Value::integer(7)});
  EXPECT_EQ(h.line(24).substr(0, 29), suite::displayText(" Nacis`nij dowolny klawisz ..."));
  rt::functions().call("STATLINE", {rt::Value::integer(-1)});
  EXPECT_EQ(h.line(24).substr(0, 8), "pierwsza");
  rt::functions().call("STATLINE", {rt::Value::integer(-1)});
  rt::functions().call("STATLINE", {rt::Value::integer(-1)});  // more restores than sets: blank
  EXPECT_EQ(h.line(24), std::string(80, ' '));
}

// The form reader's own refusals are said on the status line, alone on it until the next key,
// which gives the line back: a date that does not exist, a value out of its range.
TEST_F(Messages, AValueTheFormReaderRefusesIsNamedOnTheStatusLine) {
  struct Case {
    const char* typed;
    bool date;
    std::string said;
  } cases[] = {{"31022024", true, "B\x88\xA9" "dna data"},
               {"30022023", true, "B\x88\xA9" "dna data"},
               {"12", false, "Zakres: 0 - 9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    suite::resetStatusLine();
    rt::functions().call("STATLINE", {rt::Value::text("Enter-Potwierdzenie Esc-Rezygnacja")});
    rt::context().memvars.declarePrivate("v", c.date ? rt::Value::date(0) : rt::Value::number(0, 0));
    rt::ui::GetPtr g = rt::ui::Get::onMemvar(3, 0, "v", c.date ? "" : "99");
    if (!c.date)
      g->valid = [] {
        return rt::ui::rangeCheck(rt::context().memvars.get("v"), rt::Value::number(0, 0), rt::Value::number(9, 0));
      };
    rt::ui::GetList gets{g};
    h.type(c.typed);
    // The reader waits for the next key with the refusal shown.
    EXPECT_THROW(rt::ui::readModal(gets), KeysExhausted);
    EXPECT_EQ(h.line(24), c.said + std::string(80 - c.said.size(), ' ')) << "no rest of the keys";
  }
}

}  // namespace

TEST_F(Messages, MenuShowsItsTitleOverTheItemsAndGivesTheScreenBack) {
  std::string before = h.text();
  rt::Value items = rt::Value::newArray(2);
  items.arr()[0] = rt::Value::text("Data kon`cza`ca zasil`ek");
  items.arr()[1] = rt::Value::text("Data wypl`aty zasil`ku");
  bool titled = false;
  keyboard().setKey(K_F10, HotKey{[&](const WaitState&) { titled = shows("Wybierz rodzaj daty"); },
                                  rt::Value()});
  h.keys({K_F10, K_DOWN, K_ENTER});
  std::vector<rt::Value> args{items, rt::Value::integer(10), rt::Value::integer(30), rt::Value::integer(1)};
  args.resize(10);
  args.push_back(rt::Value::text("Wybierz rodzaj daty"));
  EXPECT_EQ(rt::functions().call("MENU", args).intOr(-1), 2);
  EXPECT_TRUE(titled);
  EXPECT_EQ(h.text(), before);
}
