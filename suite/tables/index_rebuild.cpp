// Rebuilding an interrupted structural index when a table is opened.
#include "suite/tables/index_rebuild.h"

#include "runtime/core/context.h"
#include "runtime/db/file.h"
#include "runtime/db/work_areas.h"
#include "suite/tables/table_ops.h"

namespace suite {
namespace {

void tell(std::vector<std::string> lines, int kind) {
  rt::Value text = rt::Value::newArray(0);
  for (std::string& l : lines) text.arr().push_back(rt::Value::text(std::move(l)));
  call("KOM3", {text, rt::Value::integer(0), rt::Value::integer(0), rt::Value::integer(kind)});
}

void tellRebuilt(const TableDef& def) { tell({"Odbudowano indeksy zbioru " + def.name + ".dbf"}, 0); }

void tellInUse(const TableDef& def) {
  tell({"Indeksy zbioru " + def.name + ".dbf nie zgadzaja` sie` z baza` (przerwany zapis).",
        "Zostana` odbudowane przy otwarciu zbioru, gdy nikt inny",
        "nie be`dzie pracowal` na firmie."},
       3);
}

void tellUnreadableInUse(const TableDef& def) {
  tell({"Indeks zbioru " + def.name + ".dbf jest uszkodzony lub go brak.",
        "Zostanie odbudowany przy otwarciu zbioru, gdy nikt inny",
        "nie be`dzie pracowal` na firmie."},
       3);
}

// Runs `work` on the table open alone in `area`, then closes it and selects `selected` again,
// whichever way the work ends.
template <class Work>
void workThenClose(rt::db::WorkArea& area, int selected, Work&& work) {
  rt::db::WorkAreas& areas = rt::db::workAreas();
  try {
    work();
  } catch (...) {
    areas.close(area.number());
    areas.select(selected);
    throw;
  }
  areas.close(area.number());
  areas.select(selected);
}

}  // namespace

void rebuildIndexesHere(const TableDef& def) {
  call("DBREINDEX");
  tellRebuilt(def);
}

bool rebuildIndexesAlone(const TableDef& def) {
  rt::db::WorkAreas& areas = rt::db::workAreas();
  const int selected = areas.selectedNumber();
  if (!useTable(def, false)) {
    areas.select(selected);
    tellInUse(def);
    return false;
  }
  rt::db::WorkArea& area = *areas.selected();
  bool rebuilt = false;
  workThenClose(area, selected, [&] {
    // Another process may have rebuilt it between our two openings.
    if (area.indexesStale()) {
      area.reindex();
      rebuilt = true;
    }
  });
  if (rebuilt) tellRebuilt(def);
  return true;
}

bool rebuildUnreadableIndexAlone(const TableDef& def) {
  rt::db::WorkAreas& areas = rt::db::workAreas();
  const int selected = areas.selectedNumber();
  rt::db::UseOptions alone;
  alone.alias = def.alias;
  alone.withoutIndex = true;
  rt::db::WorkArea* area = nullptr;
  try {
    area = &areas.use(tablePath(def) + ".dbf", alone);
  } catch (const rt::Error& e) {
    areas.select(selected);
    if (!inUseElsewhere(e)) throw;
    tellUnreadableInUse(def);
    return false;
  }
  workThenClose(*area, selected, [&] {
    // The table is ours alone, so nobody has its index open: what is left of it goes, and every
    // tag is built from the table. A power cut before the last tag leaves an index that lacks
    // tags or cannot be read, which the next opening alone builds again.
    rt::db::File::remove(rt::db::structuralBagPath(area->table().path()));
    for (const TagDef& t : def.tags) area->createTag("", t.name, t.key);
  });
  tellRebuilt(def);
  return true;
}

}  // namespace suite
