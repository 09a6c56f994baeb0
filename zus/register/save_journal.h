// The register's journal of one save of the edit form, or of one deletion from the browse: the
// benefit record as the day counters see it and the employee's counters before and after the
// change, written before either table is.
//
// The record and the counters it moves live in two tables (NIEOBEC and MAIN), so no write puts
// both on disk at once: a process killed between them would leave the counters disagreeing with
// the records. With the journal, the next opening of the register for the employee (which holds
// the employee's record lock, as the save did) looks whether the record reached the disk and sets
// the counters to the values noted for that case.
//
// Whether the record reached the disk: MAIN's counters equal the ones after the save and differ
// from the ones before it (MAIN is written after the record), or the number of the employee's live
// records that look like the saved one (same end, start, kind, days, count flag and child-care
// answer) grew past the number the save found before it wrote (for a deletion: fell below it).
// The count needs no record number that a PACK could change, but it tells nothing of an edit that
// leaves the record as the counters see it (a new sick-note number): the record looked like the
// saved one before the save too. Such an edit moves the counters only where the form reset them,
// and then the counters tell.
//
// File "ZAPIS_<employee number in hex>.JRN" beside NIEOBEC, ASCII lines:
//   ZAPIS (a save) or USUN (a deletion)
//   <employee><TAB><like before><TAB><do><TAB><od><TAB><kind><TAB><days><TAB><counted T/F><TAB><child T/F>
//   <dni_ch><TAB><dni_op><TAB><dni_rdz><TAB><dni_ch><TAB><dni_op><TAB><dni_rdz><TAB><data_zus><TAB><data_do>
//   KONIEC <checksum of the lines above>
// Dates as DTOS, "-" for a start of the sick-pay count the employee table does not keep and for
// an end of the counted sickness the save leaves as it was; the counters before (as MAIN's file
// holds them, whatever the form changed in its buffer), then after the save. A journal of the
// former version has no <data_do>. The text is written beside, renamed over the name and synced
// (which puts the rename on the disk too), so neither a kill nor a power cut leaves part of it,
// and no table is written before it is on the disk; it is removed once both tables hold the save
// on the disk (each is synced after its commit), or neither does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zus {

struct EmployeeCounters {
  int sickness = 0, care = 0, family = 0;  // dni_ch, dni_op, dni_rdz
  bool operator==(const EmployeeCounters&) const = default;
};

// A benefit record as the counters and the journal's test see it.
struct SavedImage {
  std::string nr;
  int32_t to = 0, from = 0;
  std::string kind;
  int days = 0;
  bool counted = true;
  bool childCare = true;
  bool operator==(const SavedImage&) const = default;
};

struct SaveIntent {
  SavedImage record;
  int likeBefore = 0;  // the employee's live records like `record` before the save
  EmployeeCounters before, after;
  std::optional<int32_t> sickPayStart;  // the employee's data_zus after the save
  bool deletion = false;                 // the record is deleted, not saved
  std::optional<int32_t> lastSicknessEnd;  // the employee's data_do after the save, when it moves
};

class SaveJournal {
 public:
  // The journal of the employee in the register's directory `dir`.
  static std::string pathFor(const std::string& dir, const std::string& nr);
  // Writes the intent (beside, then renamed over the name). rt::Error when it cannot.
  static void write(const std::string& path, const SaveIntent& intent);
  // The intent noted; none when there is no journal, or one without its text (a power cut kept its
  // name only). A damaged journal is rt::Error Corrupt.
  static std::optional<SaveIntent> read(const std::string& path);
  // Removes the journal and what a write of it killed before its rename left beside it.
  static void remove(const std::string& path);
  // The file a journal is written to before it is renamed over `path`. One name per employee:
  // only the holder of the employee's record lock writes it, so one left there is a dead writer's.
  static std::string temporaryOf(const std::string& path);
};

}  // namespace zus
