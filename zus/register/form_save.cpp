// The save of the benefit edit form, the deletion of a benefit record, and the settling of an
// interrupted one (see form_save.h).
#include "zus/register/form_save.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "runtime/db/work_areas.h"
#include "zus/register/benefit_record.h"
#include "zus/register/browse_state.h"
#include "zus/register/form_copies.h"
#include "zus/register/form_keys.h"
#include "zus/register/form_support.h"
#include "zus/register/save_journal.h"
#include "zus/shell/table_on_disk.h"

namespace zus {
namespace {

using namespace form;

rt::db::WorkArea* areaOf(const char* alias) { return rt::db::workAreas().byAlias(alias); }

std::string trimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int counterField(const char* name) {
  return reg::fieldType("main", name) == "N" ? int(reg::fieldNum("main", name)) : 0;
}
void setCounterField(const char* name, int value, bool evenIfSame = false) {
  if (reg::fieldType("main", name) == "N" && (evenIfSame || counterField(name) != value))
    reg::setField("main", name, num(value));
}

EmployeeCounters countersInMain() {
  return {counterField("dni_ch"), counterField("dni_op"), counterField("dni_rdz")};
}
void putCountersInMain(const EmployeeCounters& c, bool evenIfSame = false) {
  setCounterField("dni_ch", c.sickness, evenIfSame);
  setCounterField("dni_op", c.care, evenIfSame);
  setCounterField("dni_rdz", c.family, evenIfSame);
}

bool hasLastSicknessEnd() { return reg::fieldType("main", "data_do") == "D"; }
int32_t lastSicknessEnd() { return hasLastSicknessEnd() ? reg::fieldDate("main", "data_do") : 0; }
void setLastSicknessEnd(int32_t end) {
  if (hasLastSicknessEnd() && lastSicknessEnd() != end) reg::setField("main", "data_do", rt::Value::date(end));
}

constexpr const CounterPlace* kCounterPlaces[3] = {&kSickDays, &kCareDays, &kFamilyCareDays};

// What a save moves in the employee's MAIN record besides the counters.
struct EmployeeOnDisk {
  EmployeeCounters counters;
  int32_t lastSicknessEnd = 0;  // data_do
};

// MAIN's record of the employee as the file holds it. The form's rules change the record's buffer
// before the save (the counter reset after a break of 60 days, with the end of the sickness it
// counts from; the start of the sick-pay count): these changes are set aside while the record is
// read again, then put back, so that the buffer still holds what the form made. The employee's
// record lock is held since he was chosen, so no other workstation changes what is read.
EmployeeOnDisk employeeOnDisk(rt::db::WorkArea& employee) {
  rt::db::DbfTable& table = employee.table();
  if (!table.dirty()) return {countersInMain(), lastSicknessEnd()};
  const size_t length = table.header().recordLen;
  const std::vector<uint8_t> made(table.recordBytes(), table.recordBytes() + length);
  std::vector<rt::Value> values(table.fieldCount());
  for (size_t i = 0; i < values.size(); ++i)
    if (!table.field(i).isMemo()) values[i] = employee.get(i);
  employee.discardChanges();
  const EmployeeOnDisk onDisk{countersInMain(), lastSicknessEnd()};
  for (size_t i = 0; i < values.size(); ++i) {
    const rt::db::FieldDescriptor& f = table.field(i);
    if (!f.isMemo() && !std::equal(made.begin() + f.offset, made.begin() + f.offset + f.len, table.recordBytes() + f.offset))
      employee.put(i, values[i]);
  }
  return onDisk;
}

// The employee's counters, their working copies in the header and the start of the sick-pay
// count as the form left them before the save, put back when the save is refused (so that Ctrl+W
// may try again), and MAIN's record as the disk holds it, which the journal notes as before the save.
class BeforeTheSave {
 public:
  explicit BeforeTheSave(rt::db::WorkArea& employee) : onDisk_(employeeOnDisk(employee)) {}
  const EmployeeOnDisk& onDisk() const { return onDisk_; }
  void putBack() const { formMade_.putBack(); }

 private:
  EmployeeOnDisk onDisk_;
  EmployeeCountersNow formMade_;  // taken after onDisk_, which leaves the buffer as the form made it
};

// The values of MAIN a save or a deletion moves, as they stand after it.
void noteEmployeeAfter(SaveIntent& intent, const BeforeTheSave& before) {
  intent.before = before.onDisk().counters;
  intent.after = countersInMain();
  if (hasSickPayStart()) intent.sickPayStart = sickPayStart();
  if (hasLastSicknessEnd() && lastSicknessEnd() != before.onDisk().lastSicknessEnd)
    intent.lastSicknessEnd = lastSicknessEnd();
}

// The record as the form will write it (o_zlicz is the count answer "N"; czy_dz the care answer "T").
SavedImage imageOfForm() {
  return {text("nr_pracusia"), date("_do"),          date("_od"),
          trimmedRight(text("_zasilek")), int(number("_l_dni")), text("_czy_zlicz") != "N",
          text("_pom_dz") == "T"};
}

SavedImage imageOfCurrentRecord() {
  return {reg::fieldText("nieobec", "nr_prac"),
          reg::fieldDate("nieobec", "do"),
          reg::fieldDate("nieobec", "od"),
          trimmedRight(reg::fieldText("nieobec", "zasilek")),
          int(reg::fieldNum("nieobec", "l_dni")),
          !reg::fieldFlag("nieobec", "o_zlicz"),
          reg::fieldFlag("nieobec", "czy_dz")};
}

// The employee's live records that look like `image`, found by the end-date order, or (`everyRecord`)
// by reading every record: after a power cut the index may not hold what the records do.
int recordsLike(const SavedImage& image, bool everyRecord = false) {
  reg::KeepArea keepArea;
  reg::selectAlias("nieobec");
  reg::KeepOrderAndRecord keep;
  reg::ScopesAside wholeRegister;
  int like = 0;
  auto countIfLike = [&] {
    if (!call("DELETED").logicalOr(false) && imageOfCurrentRecord() == image) ++like;
  };
  if (everyRecord) {
    call("ORDSETFOCUS", {num(0)});
    for (call("DBGOTOP"); !call("EOF").logicalOr(true); call("DBSKIP", {num(1)})) countIfLike();
    return like;
  }
  call("ORDSETFOCUS", {num(reg::kOrderEnd)});
  const std::string key = image.nr + reg::dtos(image.to);
  for (call("DBSEEK", {txt(key)}); !call("EOF").logicalOr(true); call("DBSKIP", {num(1)})) {
    if (reg::fieldText("nieobec", "nr_prac") != image.nr || reg::fieldDate("nieobec", "do") != image.to) break;
    countIfLike();
  }
  return like;
}

// Writes again, as they stand, the employee's records that look like `image` (live ones, or with
// `deletedOnes` the ones marked deleted), then syncs NIEOBEC whole: a record the system's cache
// holds may not be on the disk (a save killed before its sync, or one whose sync failed and whose
// pages the system then marked clean unwritten); the write of the same bytes makes its page dirty
// again, and the sync carries it, whoever wrote it before. rt::Error when a write or the sync fails.
void recordsLikeOnDisk(const SavedImage& image, bool deletedOnes) {
  rt::db::WorkArea& area = *areaOf("nieobec");
  reg::KeepArea keepArea;
  reg::selectAlias("nieobec");
  reg::KeepOrderAndRecord keep;
  for (uint32_t n = 1; n <= area.table().recCount(); ++n) {
    area.goTo(n);
    if (area.deleted() == deletedOnes && imageOfCurrentRecord() == image) writeRecordAgain(area);
  }
  syncWhole(area);
}

std::string journalPath(const std::string& nr) {
  return SaveJournal::pathFor(rt::db::File::directoryOf(areaOf("nieobec")->table().path()), nr);
}

// The journal of the change about to be written, named by its path; a journal that cannot be
// written stops the change with the counters put back.
std::string writeJournal(const SaveIntent& intent, const BeforeTheSave& before) {
  const std::string journal = journalPath(intent.record.nr);
  try {
    SaveJournal::write(journal, intent);
  } catch (...) {
    before.putBack();
    throw;
  }
  return journal;
}

// The record's change (`write`; false: its lock was refused), then MAIN's counters, then the
// journal removed; each table's commit puts it on the disk before the journal goes. A write refused
// for a lock reached nothing: the change is dropped (where `dropChange`), the counters put back and
// the journal removed. Any other failure may have written the record; the journal stays and tells
// the next opening which counters go with what is there.
SaveOutcome recordThenCounters(rt::db::WorkArea& registerArea, rt::db::WorkArea& employeeArea,
                               const std::string& journal, const BeforeTheSave& before, bool dropChange,
                               const std::function<bool()>& write) {
  // The record's table is committed and synced first; MAIN only once that sync succeeded. After a
  // failed sync the journal, kept, settles the counters with what the records hold at the
  // employee's next opening.
  std::optional<rt::Error> notSynced;
  try {
    reg::selectAlias("nieobec");
    if (!write()) {
      before.putBack();
      SaveJournal::remove(journal);
      return SaveOutcome::RecordBusy;
    }
    commitToDisk(registerArea);
  } catch (const rt::Error& e) {
    if (e.cause() == rt::ErrorCause::NothingWritten) {
      // A sync that had to come first failed (the index's standing witness): nothing of the save
      // reached the tables, and nothing will while this opening lasts.
      if (dropChange) registerArea.discardChanges();
      before.putBack();
      SaveJournal::remove(journal);
      message(std::vector<std::string>{"Zapis nie zostal` wykonany (" + notOnDiskText(e) + ").",
                                       "Dysk nie przyja`l` zmian: kolejny zapis mox`e sie` udac` dopiero",
                                       "po ponownym wejs`ciu do rejestru."},
              3);
      return SaveOutcome::NotWritten;
    }
    if (notOnDisk(e)) {
      notSynced = e;
    } else {
      if (dropChange) registerArea.discardChanges();
      before.putBack();
      if (e.kind() != rt::ErrorKind::Lock) throw;
      SaveJournal::remove(journal);
      return SaveOutcome::Refused;
    }
  }
  if (notSynced) {
    // The record may be lost for good (a failed sync's pages are marked clean unwritten): MAIN's
    // counters are not written after it, so that counters "after" on the disk keep meaning that
    // the record is there; the journal, kept, has the next opening write them.
    employeeArea.discardChanges();
  } else {
    try {
      commitToDisk(employeeArea);
    } catch (const rt::Error& e) {
      if (!notOnDisk(e)) throw;
      notSynced = e;
    }
  }
  if (notSynced) {
    message(std::vector<std::string>{"Zapis mox`e nie byc` na dysku (" + notOnDiskText(*notSynced) + ").",
                                     "Dziennik zapisu zostaje: przy naste`pnym otwarciu pracownika",
                                     "liczniki dni zostana` uzgodnione z tym, co zapisano."},
            3);
    return SaveOutcome::NotOnDisk;
  }
  SaveJournal::remove(journal);
  return SaveOutcome::Saved;
}

// A journal that is there and cannot be read (a file server's error, a read its lock refuses)
// may hold a save whose counters are not settled: the employee's saves wait for it.
void unreadJournalMessage(const std::string& journal, const rt::Error& e, const char* then) {
  message(std::vector<std::string>{"Nie mox`na odczytac` dziennika zapisu: " + journal + " (" + notOnDiskText(e) + ").",
                                   "Dziennik zostaje; liczniki dni pracownika zostana` uzgodnione, gdy da sie` go odczytac`.",
                                   then},
          3);
}

void damagedJournalMessage(const std::string& journal, const char* then) {
  message(std::vector<std::string>{"Uszkodzony plik dziennika zapisu: " + journal,
                                   "Sprawdz` liczniki dni pracownika (Ctrl_F2) i usun` ten plik.", then},
          3);
}

bool lockEditedRecord(rt::db::WorkArea& area) {
  reg::selectAlias("nieobec");
  if (editedRecord() != 0 && area.recno() != editedRecord()) area.goTo(editedRecord());
  return call("_REC_LOCK").logicalOr(false);
}

}  // namespace

bool journalLeft(const std::string& nr, const char* then) {
  const std::string journal = journalPath(nr);
  if (!rt::db::File::listed(journal)) return false;
  bool whole = true;
  try {
    SaveJournal::read(journal);
  } catch (const rt::Error& e) {
    if (e.kind() != rt::ErrorKind::Corrupt) {
      unreadJournalMessage(journal, e, then);
      return true;
    }
    whole = false;
  }
  if (!whole) {
    damagedJournalMessage(journal, then);
    return true;
  }
  message(std::vector<std::string>{"Przerwany zapis danych pracownika z innego stanowiska: " + journal,
                                   "Wyjdz` z danych pracownika i wybierz go ponownie (zapis zostanie rozliczony).",
                                   then},
          3);
  return true;
}

SaveOutcome saveFormRecord(bool isNew) {
  rt::db::WorkArea* registerArea = areaOf("nieobec");
  rt::db::WorkArea* employeeArea = areaOf("main");
  if (!registerArea || !employeeArea) return SaveOutcome::RecordBusy;
  if (journalLeft(text("nr_pracusia"), "Zapis nie nasta`pi !")) return SaveOutcome::JournalLeft;
  // An edited record is locked before anything moves; a new one is appended once the journal
  // holds the counters it moves.
  if (!isNew && !lockEditedRecord(*registerArea)) return SaveOutcome::RecordBusy;

  const BeforeTheSave before(*employeeArea);
  callIfPresent("AKT_DNI", {var("_old_dni"), var("_old_pom"), var("_old_zas"), var("_old_licz")}, {});
  if (isNew) startSickPayCount();
  SaveIntent intent;
  intent.record = imageOfForm();
  noteEmployeeAfter(intent, before);
  intent.likeBefore = recordsLike(intent.record);
  const std::string journal = writeJournal(intent, before);

  return recordThenCounters(*registerArea, *employeeArea, journal, before, !isNew, [&] {
    if (isNew)  // appended with its fields in one write: a kill cannot leave a blank benefit behind
      return call("_APPE_BLAN", {newRecordFields()}).logicalOr(false);
    writeWorkingCopies(false);
    registerArea->commit();
    return true;
  });
}

SaveOutcome deleteCurrentRecord(const std::function<void()>& takeBackDays) {
  rt::db::WorkArea* registerArea = areaOf("nieobec");
  rt::db::WorkArea* employeeArea = areaOf("main");
  if (!registerArea || !employeeArea) return SaveOutcome::RecordBusy;
  reg::selectAlias("nieobec");
  SaveIntent intent;
  intent.record = imageOfCurrentRecord();
  if (journalLeft(intent.record.nr, "Usunie`cie nie nasta`pi !")) return SaveOutcome::JournalLeft;
  intent.deletion = true;
  intent.likeBefore = recordsLike(intent.record);
  const BeforeTheSave before(*employeeArea);
  takeBackDays();
  noteEmployeeAfter(intent, before);
  const std::string journal = writeJournal(intent, before);

  return recordThenCounters(*registerArea, *employeeArea, journal, before, true, [&] {
    call("DBDELETE");
    registerArea->commit();
    return true;
  });
}

EmployeeCountersNow::EmployeeCountersNow() : counters_(countersInMain()), sickPayStart_(sickPayStart()) {
  for (int i = 0; i < 3; ++i) working_[i] = var(kCounterPlaces[i]->var);
}

void EmployeeCountersNow::putBack() const {
  putCountersInMain(counters_);
  if (hasSickPayStart() && sickPayStart() != sickPayStart_) setSickPayStart(sickPayStart_);
  for (int i = 0; i < 3; ++i) {
    if (var(kCounterPlaces[i]->var).numOr(0) == working_[i].numOr(0)) continue;
    set(kCounterPlaces[i]->var, working_[i]);
    showCounter(*kCounterPlaces[i]);
  }
}

EmployeeAtFormOpening::EmployeeAtFormOpening() : sicknessEnd_(lastSicknessEnd()) {}

void EmployeeAtFormOpening::putBack() const {
  counters_.putBack();
  setLastSicknessEnd(sicknessEnd_);
}

void settleInterruptedSave(const std::string& nr) {
  if (!areaOf("nieobec") || !areaOf("main")) return;
  const std::string journal = journalPath(nr);
  std::optional<SaveIntent> intent;
  try {
    intent = SaveJournal::read(journal);
    if (intent && intent->record.nr != nr)
      throw rt::Error(rt::ErrorKind::Corrupt, "The journal names another employee", "open", journal);
  } catch (const rt::Error& e) {
    if (e.kind() != rt::ErrorKind::Corrupt) unreadJournalMessage(journal, e, "Do tego czasu zapis i usunie`cie nie nasta`pia` !");
    else damagedJournalMessage(journal, "Do tego czasu zapis i usunie`cie nie nasta`pia` !");
    return;
  }
  if (!intent) {
    SaveJournal::remove(journal);  // a write of it killed before its rename
    return;
  }
  const EmployeeCounters now = countersInMain();
  // MAIN is written after the record: its counters as the save left them, and not as it found
  // them, show that both reached the disk, also for an edit that leaves the record's image as it
  // was (the count of records like it is then the same before and after the write). Otherwise the
  // records like the journal's image are counted.
  const bool mainWritten = now == intent->after && now != intent->before;
  const bool reached = mainWritten || [&] {
    const int like = recordsLike(intent->record, true);
    return intent->deletion ? like < intent->likeBefore : like > intent->likeBefore;
  }();
  const EmployeeCounters& wanted = reached ? intent->after : intent->before;
  // The journal goes only once the disk holds what it settles with: what the cache shows may not be
  // on the disk (a save killed before its syncs, or one whose sync failed). The records as found
  // are written again and NIEOBEC synced, then MAIN's counters written (even as they read) and
  // synced; a write or sync that fails keeps the journal for the next opening.
  try {
    // Each table synced once, whole, after its writes (their commits do not sync).
    HardCommitAside oneSyncPerTable;
    recordsLikeOnDisk(intent->record, reached && intent->deletion);
    // Counters that are neither as before nor as after the save were set since (the counter
    // editor, a yearly reset): they stay, written again as they are.
    putCountersInMain(now == intent->before || now == intent->after ? wanted : now, true);
    if (reached && intent->sickPayStart && hasSickPayStart() && sickPayStart() != *intent->sickPayStart)
      setSickPayStart(*intent->sickPayStart);
    if (reached && intent->lastSicknessEnd) setLastSicknessEnd(*intent->lastSicknessEnd);
    syncWhole(*areaOf("main"));
  } catch (const rt::Error& e) {
    message(std::vector<std::string>{"Nie uzgodniono przerwanego zapisu (" + notOnDiskText(e) + ").",
                                     "Dziennik zapisu zostaje: " + journal,
                                     "Do tego czasu zapis i usunie`cie nie nasta`pia` !"},
            3);
    return;
  }
  SaveJournal::remove(journal);
}

}  // namespace zus
