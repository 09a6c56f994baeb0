// The benefit edit form `ED_NB` (see form_edit.h).
//
// A save first passes the form's refusals; then saveFormRecord writes it (form_save.h). A save a
// lock refuses writes nothing and brings the clerk back into the form with what was typed, so
// that Ctrl+W can be tried again.
#include "zus/register/form_edit.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/work_areas.h"
#include "runtime/term/keyboard.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"
#include "zus/register/benefit_record.h"
#include "zus/register/field_checks.h"
#include "zus/register/form_copies.h"
#include "zus/register/form_keys.h"
#include "zus/register/form_layout.h"
#include "zus/register/form_payout.h"
#include "zus/register/form_save.h"
#include "zus/register/form_support.h"
#include "zus/shell/kind_predicates.h"

namespace zus {
namespace {

using namespace form;

constexpr int kEsc = 27;
// Every key of the form in the 80 columns of the status line: blanks between the keys.
const char* const kFormStatusLine =
    "Enter-Potwierdzenie F5-Kopia F7-Odl`a`cz Ctrl_F2-Dni poza Esc-Rezygn. Ctrl_W-Zapis";

void restoreBrowseView() { callIfPresent("DAJ_SCOPY", {}, {}); }

// Runs the reader over `getList`, cursor shown, and empties the list afterwards.
void readEntries() {
  rt::term::screen().setCursorShape(rt::term::CursorShape::Normal);
  rt::Value list = var("getList");
  call("READMODAL", {list});
  set("getList", rt::Value::newArray(0));
  rt::term::screen().setCursorShape(rt::term::CursorShape::None);
}

// The refusal that stops a save, or nullptr.
const char* refusal() {
  const std::string kind = text("_zasilek");
  std::string trimmed = kind;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  if (trimmed.empty() || kind == text("pustykod"))
    return "Brak wskazania zasil`ku - zapis nie nasta`pi !";
  if (date("_dat_wyp") == 0) return "Nie wprowadzono daty wypl`aty - zapis nie nasta`pi !";
  if (kindIs(KindFamily::CH_ZUS, kind) && !kindOfSlot(27) && !kindOfSlot(20) &&
      text("_przy_pracy") == "N" && text("_czy_100") == "N" && number("_proc") == 100)
    return "Nie zaznaczono wypadku poza praca` lub 100% - zapis nie nasta`pi !";
  return nullptr;
}

// A form left by an unwinding (a hang-up, a kill) saves nothing: what the form's rules wrote in
// MAIN's buffer (the start of the sick-pay count, a counter reset) goes as on Esc, so that closing
// the tables does not write it.
class StartBackOnUnwinding {
 public:
  explicit StartBackOnUnwinding(const EmployeeAtFormOpening& opened) : opened_(opened) {}
  ~StartBackOnUnwinding() {
    if (std::uncaught_exceptions() == 0) return;
    try {
      opened_.putBack();
    } catch (...) {  // a destructor never throws
    }
  }

 private:
  const EmployeeAtFormOpening& opened_;
};

}  // namespace

rt::Value ED_NB(bool isNew) {
  rt::PrivateFrame frame(vars());
  declareWorkingCopies(isNew);
  const EmployeeAtFormOpening opened;
  StartBackOnUnwinding startBack(opened);
  std::optional<FormKeys> keys(std::in_place);
  std::optional<ColourSet> colours(std::in_place, 38);

  rt::db::WorkArea* registerArea = rt::db::workAreas().byAlias("nieobec");
  if (isNew && !logical("brak_nb")) set("_dat_wyp", rt::Value::date(proposePayoutDate()));
  if (!isNew && registerArea) {
    rt::db::workAreas().select(registerArea->number());
    loadWorkingCopies();
  }
  EditedRecord edited(!isNew && registerArea ? registerArea->recno() : 0);

  const int wier = int(number("wier", kFormTop)), kol = int(number("kol", kFormLeft));
  StatusLine status(kFormStatusLine);
  FormWindow window(1, wier, kol, wier + int(number("szer", kFormHeight)), 79 - kol, {}, 38);
  set("okno_ed", window.handle());

  say(wier + 1, kol + 2, display("Rodzaj zasil`ku:"));
  if (isNew) {
    addKindEntry();
    readEntries();
    std::string abbreviation = text("skr_zas");
    if (abbreviation.find_first_not_of(' ') == std::string::npos) {
      colours.reset();
      window.close();
      status.restore();
      keys.reset();
      return {};
    }
  }
  sayBold(wier + 1, kol + 18, text("skr_zas"));
  if (!isNew) OK_ZAS(wier + 1, kol + 29);
  rt::term::screen().say(wier + 2, kol + 2, std::string(74, char(0xC4)),
                         rt::term::screen().colors().standard());

  auto leaveUnsaved = [&] {
    opened.putBack();
    window.close();
    status.restore();
    restoreBrowseView();
    return rt::Value::logical(false);
  };

  for (;;) {
    buildKindEntries();
    readEntries();
    keys.reset();
    colours.reset();

    if (rt::term::keyboard().lastKey() == kEsc) {
      if (!OK_PROC()) {
        message(std::vector<std::string>{"Niepoprawna wartos`c` w polu Procent!",
                                         "Zmiana warosci na 0%!",
                                         "Sprawdz` podl`a`czona` tabele` do stax`u,",
                                         "opcja: Narze`dzia->Tabela do stax`u->Odl`a`czenie!"},
                9);
        set("_proc", num(0));
      }
      if (!decide(true, "Czy zapisac` dane ?")) return leaveUnsaved();
    }

    if (const char* refused = refusal()) {
      message(refused, 3);
      return leaveUnsaved();
    }
    // A day count above the period (its start moved after the count was typed), reduction days
    // above the paid days, months to choose with none chosen: not saved, the clerk is back in the
    // form with what was typed.
    const std::optional<std::vector<std::string>> toCorrect = entriesToCorrect();
    const SaveOutcome saved = toCorrect ? SaveOutcome::Refused : saveFormRecord(isNew);
    // Not on the disk: the tables hold the save, and the clerk was told.
    if (saved == SaveOutcome::Saved || saved == SaveOutcome::NotOnDisk) break;
    // Nothing of it was written: the clerk is back in the form with what was typed.
    if (toCorrect)
      message(*toCorrect, 3);
    else if (saved != SaveOutcome::JournalLeft && saved != SaveOutcome::NotWritten)
      message(saved == SaveOutcome::RecordBusy ? kRecordBusy : kSaveRefused, 3);
    keys.emplace();
    colours.emplace(38);
  }

  set("brak_nb", flag(false));
  window.close();
  status.restore();
  selectAlias("nieobec");

  rt::term::keyboard().stuff(std::string(1, '\0'));
  restoreBrowseView();
  call("CLEAR_KEYBOARD");
  return rt::Value::logical(true);
}

}  // namespace zus
