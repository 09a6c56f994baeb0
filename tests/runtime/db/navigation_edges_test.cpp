// Seeks and skips at the edges of scopes and of conditional orders, as the platform moves: one
// table of cases, each the text a program runs (the order, its scopes, then the action), and the
// position it leaves, {RECNO(), BOF(), EOF(), FOUND()}, with the action's value. The values are
// those of Harbour's DBFCDX; where hbmk2 is at hand (HBMK2 or the PATH) the same cases run there
// too, on a copy of the same files, and must give the same lines.
//
// The table: 9 records, FTXT "1","1","1","2","2","2","3","3","3" and FNUM the same as numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/expr.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/table_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/harbour.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::TempDir;

struct Case {
  const char* order;   // tag name; "" for the natural order
  const char* top;     // scope values as program text; "" for none
  const char* bottom;
  const char* moves;   // run after the area is put on record 1; "" for none
  const char* value;   // then this, its value shown after the position; "" for none
  const char* expect;  // "{RECNO(),BOF(),EOF(),FOUND()}", then the value
  // Where the other engine moves otherwise on purpose (docs/deviations.md): its line.
  const char* theirs = nullptr;
};

// clang-format off
const Case kCases[] = {
    // A scope "2".."2": a seek below its start, a seek for "", and a skip from a record below it
    // land on its first record; above its end the walk ends.
    {"TC", "'2'", "'2'", "", "DBSEEK('1', .T.)", "{4,.F.,.F.,.F.} .F."},
    {"TC", "'2'", "'2'", "", "DBSEEK('1')", "{10,.F.,.T.,.F.} .F."},
    {"TC", "'2'", "'2'", "", "DBSEEK('')", "{4,.F.,.F.,.T.} .T."},
    {"TC", "'2'", "'2'", "", "DBSEEK('1', .T., .T.)", "{4,.F.,.F.,.F.} .F."},
    {"TC", "'2'", "'2'", "", "DBSEEK('2', .F., .T.)", "{6,.F.,.F.,.T.} .T."},
    {"TC", "'2'", "'2'", "", "DBSEEK('3', .T.)", "{10,.F.,.T.,.F.} .F."},
    {"TC", "'2'", "'2'", "DBGOTO(1), DBSKIP(1)", "", "{4,.F.,.F.,.F.}"},
    {"TC", "'2'", "'2'", "DBGOTO(2), DBSKIP(3)", "", "{6,.F.,.F.,.F.}"},
    {"TC", "'2'", "'2'", "DBGOTO(1), DBSKIP(4)", "", "{10,.F.,.T.,.F.}"},
    {"TC", "'2'", "'2'", "DBGOTO(1), DBSKIP(-1)", "", "{4,.T.,.F.,.F.}"},
    {"TC", "'2'", "'2'", "DBGOTO(9), DBSKIP(-1)", "", "{4,.T.,.F.,.F.}"},
    {"TC", "'2'", "'2'", "DBGOTO(9), DBSKIP(1)", "", "{10,.F.,.T.,.F.}"},
    {"TN", "2", "3", "", "DBSEEK(1.5, .T.)", "{4,.F.,.F.,.F.} .F."},
    {"TN", "2", "3", "", "DBSEEK(0)", "{10,.F.,.T.,.F.} .F."},
    // The same above the top of a scope in a descending order (the top scope is the high key).
    {"TCD", "'2'", "'2'", "", "DBSEEK('3', .T.)", "{6,.F.,.F.,.F.} .F."},
    {"TCD", "'2'", "'2'", "", "DBSEEK('')", "{6,.F.,.F.,.T.} .T."},
    {"TCD", "'2'", "'2'", "", "DBSEEK('1', .T.)", "{10,.F.,.T.,.F.} .F."},
    {"TCD", "'2'", "'2'", "DBGOTO(9), DBSKIP(1)", "", "{6,.F.,.F.,.F.}"},
    {"TCD", "'2'", "'2'", "DBGOTO(1), DBSKIP(-1)", "", "{6,.T.,.F.,.F.}"},
    {"TND", "3", "2", "", "DBSEEK(5, .T.)", "{9,.F.,.F.,.F.} .F."},
    // A skip from a record the order does not hold goes from where the record would stand.
    {"TF", "", "", "DBGOTO(1), DBSKIP(1)", "", "{4,.F.,.F.,.F.}"},
    {"TF", "", "", "DBGOTO(2), DBSKIP(2)", "", "{5,.F.,.F.,.F.}"},
    {"TF", "", "", "DBGOTO(1), DBSKIP(-1)", "", "{4,.T.,.F.,.F.}"},
    {"TR", "", "", "DBGOTO(5), DBSKIP(-1)", "", "{4,.F.,.F.,.F.}"},
    {"TR", "", "", "DBGOTO(5), DBSKIP(1)", "", "{6,.F.,.F.,.F.}"},
    {"TR", "3", "3", "DBGOTO(5), DBSKIP(1)", "", "{7,.F.,.F.,.F.}"},
    {"TFD", "", "", "DBGOTO(1), DBSKIP(-1)", "", "{4,.F.,.F.,.F.}"},
    {"TFD", "", "", "DBGOTO(1), DBSKIP(1)", "", "{10,.F.,.T.,.F.}"},
    {"TRD", "", "", "DBGOTO(5), DBSKIP(1)", "", "{4,.F.,.F.,.F.}"},
    {"TRD", "", "", "DBGOTO(5), DBSKIP(-1)", "", "{6,.F.,.F.,.F.}"},
    {"TL", "", "", "DBGOTO(9), DBSKIP(-1)", "", "{6,.F.,.F.,.F.}", "{1,.T.,.F.,.F.}"},
    {"TL", "", "", "DBGOTO(9), DBSKIP(1)", "", "{10,.F.,.T.,.F.}"},
    {"TLD", "", "", "DBGOTO(9), DBSKIP(1)", "", "{6,.F.,.F.,.F.}", "{10,.F.,.T.,.F.}"},
    {"TLD", "", "", "DBGOTO(9), DBSKIP(-1)", "", "{6,.T.,.F.,.F.}"},
    // A scope of another type than the order's key is no scope.
    {"TN", "'2'", "'2'", "DBGOTOP()", "", "{1,.F.,.F.,.F.}"},
    {"TN", "'2'", "'2'", "DBGOBOTTOM()", "", "{9,.F.,.F.,.F.}"},
    {"TN", "'2'", "'2'", "DBSKIP(1)", "", "{2,.F.,.F.,.F.}"},
    {"TN", "'2'", "'2'", "", "DBSEEK(2)", "{4,.F.,.F.,.T.} .T."},
    {"TN", "'2'", "'2'", "", "ORDKEYCOUNT()", "{1,.F.,.F.,.F.} 9"},
    {"TN", "2", "'2'", "", "ORDKEYCOUNT()", "{1,.F.,.F.,.F.} 6"},
    {"TN", "'2'", "'2'", "DBEVAL({|| DBDELETE()}), DBGOTO(9)", "DELETED()", "{9,.F.,.F.,.F.} .T."},
    {"TN", "'2'", "'2'", "DBEVAL({|| DBRECALL()}), DBGOTO(1)", "DELETED()", "{1,.F.,.F.,.F.} .F."},
    // A soft seek with "last" that does not find its key: the last smaller key, or EOF.
    {"TN", "", "", "", "DBSEEK(1.5, .T., .T.)", "{3,.F.,.F.,.F.} .F."},
    {"TN", "", "", "", "DBSEEK(0, .T., .T.)", "{10,.F.,.T.,.F.} .F."},
    {"TN", "", "", "", "DBSEEK(3.5, .T., .T.)", "{9,.F.,.F.,.F.} .F."},
    {"TN", "", "", "", "DBSEEK(2, .T., .T.)", "{6,.F.,.F.,.T.} .T."},
    {"TN", "", "", "", "DBSEEK(1.5, .F., .T.)", "{10,.F.,.T.,.F.} .F."},
    {"TN", "2", "2", "", "DBSEEK(2.5, .T., .T.)", "{6,.F.,.F.,.F.} .F."},
    {"TN", "2", "2", "", "DBSEEK(1.5, .T., .T.)", "{4,.F.,.F.,.F.} .F."},
    {"TN", "2", "2", "", "DBSEEK(3, .T., .T.)", "{10,.F.,.T.,.F.} .F."},
    {"TND", "", "", "", "DBSEEK(1.5, .T., .T.)", "{4,.F.,.F.,.F.} .F."},
    {"TND", "", "", "", "DBSEEK(1.5, .T.)", "{3,.F.,.F.,.F.} .F."},
    {"TND", "", "", "", "DBSEEK(3.5, .T., .T.)", "{10,.F.,.T.,.F.} .F."},
    // ... and passes hidden records backwards.
    {"TN", "", "", "DBSETFILTER({|| RECNO() != 6}, 'RECNO() != 6')", "DBSEEK(2, .F., .T.)", "{5,.F.,.F.,.T.} .T."},
    {"TN", "", "", "DBSETFILTER({|| FNUM > 1}, 'FNUM > 1')", "DBSEEK(1, .T., .T.)", "{4,.F.,.F.,.F.} .F."},
    // DBGOTO past the table sets BOF and EOF.
    {"", "", "", "DBGOTO(0)", "", "{10,.T.,.T.,.F.}"},
    {"", "", "", "DBGOTO(LASTREC() + 1)", "", "{10,.T.,.T.,.F.}"},
    {"TC", "", "", "DBGOTO(0)", "", "{10,.T.,.T.,.F.}"},
    {"TC", "", "", "DBGOTO(0), DBSKIP(-1)", "", "{9,.F.,.F.,.F.}"},
    // A backward skip on a set with no visible record: EOF as well as BOF (the platform: EOF false).
    {"TC", "'x'", "'x'", "DBGOTOP(), DBSKIP(-1)", "", "{10,.T.,.T.,.F.}", "{10,.T.,.F.,.F.}"},
    // FERASE of a name that is not text.
    {"", "", "", "", "{FERASE(1), FERROR()}", "{1,.F.,.F.,.F.} {-1,3}"},
    // A new order starts without the scopes (last: it adds a tag).
    {"TC", "'2'", "'2'", "ORDCREATE(, 'TX', 'FTXT'), DBGOTOP()", "ORDKEYCOUNT()", "{1,.F.,.F.,.F.} 9"},
};
// clang-format on

// The text that puts the area in the case's order with its scopes, on record 1, and makes the
// case's moves.
std::string preparation(const Case& c) {
  std::string s = "ORDSCOPE(0, NIL), ORDSCOPE(1, NIL), DBCLEARFILTER(), ";
  s += *c.order ? "ORDSETFOCUS('" + std::string(c.order) + "')" : std::string("ORDSETFOCUS(0)");
  if (*c.top) s += ", ORDSCOPE(0, " + std::string(c.top) + ")";
  if (*c.bottom) s += ", ORDSCOPE(1, " + std::string(c.bottom) + ")";
  s += ", DBGOTO(1)";
  return *c.moves ? s + ", " + c.moves : s;
}

std::string describe(const Case& c) {
  return std::string(c.order) + " " + c.top + ".." + c.bottom + ": " + c.moves + (*c.moves && *c.value ? ", " : "") +
         c.value;
}

std::string shown(const Value& v) {
  if (v.isNil()) return "NIL";
  if (v.isLogical()) return v.logical() ? ".T." : ".F.";
  if (v.isChar()) return "\"" + v.str() + "\"";
  if (v.isNum()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v.num());
    return buf;
  }
  if (v.isArray()) {
    std::string s = "{";
    for (const Value& e : v.arr()) s += (s.size() > 1 ? "," : "") + shown(e);
    return s + "}";
  }
  return "?";
}

// The same formatting and the same runs in the other engine; the lines go to the file named by
// its second argument.
std::string harbourProgram() {
  std::ostringstream p;
  p << "REQUEST DBFCDX\n"
       "REQUEST DBSEEK, DBSKIP, DBGOTO, DBGOTOP, DBGOBOTTOM, DBSETFILTER, DBCLEARFILTER\n"
       "REQUEST ORDSCOPE, ORDSETFOCUS, ORDKEYCOUNT, ORDCREATE, FERASE, FERROR, LASTREC\n"
       "REQUEST DBEVAL, DBDELETE, DBRECALL, DELETED\n"
       "PROCEDURE Main( cTable, cOut )\n"
       "   LOCAL aCases := {}, aCase, cLines := \"\", xValue\n";
  for (const Case& c : kCases) p << "   AAdd( aCases, { \"" << preparation(c) << "\", \"" << c.value << "\" } )\n";
  p << "   rddSetDefault( \"DBFCDX\" )\n"
       "   USE ( cTable ) EXCLUSIVE NEW\n"
       "   FOR EACH aCase IN aCases\n"
       "      xValue := \"\"\n"
       "      BEGIN SEQUENCE WITH {| e | Break( e ) }\n"
       "         &( \"(\" + aCase[ 1 ] + \")\" )\n"
       "         IF ! Empty( aCase[ 2 ] )\n"
       "            xValue := \" \" + Shown( &( \"(\" + aCase[ 2 ] + \")\" ) )\n"
       "         ENDIF\n"
       "      RECOVER USING xValue\n"
       "         xValue := \" error: \" + xValue:description\n"
       "      END SEQUENCE\n"
       "      cLines += Shown( { RecNo(), Bof(), Eof(), Found() } ) + xValue + Chr( 10 )\n"
       "   NEXT\n"
       "   hb_MemoWrit( cOut, cLines )\n"
       "RETURN\n"
       "STATIC FUNCTION Shown( x )\n"
       "   LOCAL cText, xItem\n"
       "   SWITCH ValType( x )\n"
       "   CASE \"U\"\n"
       "      RETURN \"NIL\"\n"
       "   CASE \"L\"\n"
       "      RETURN iif( x, \".T.\", \".F.\" )\n"
       "   CASE \"C\"\n"
       "      RETURN '\"' + x + '\"'\n"
       "   CASE \"N\"\n"
       "      RETURN LTrim( Str( x ) )\n"
       "   CASE \"A\"\n"
       "      cText := \"\"\n"
       "      FOR EACH xItem IN x\n"
       "         cText += iif( Empty( cText ), \"\", \",\" ) + Shown( xItem )\n"
       "      NEXT\n"
       "      RETURN \"{\" + cText + \"}\"\n"
       "   ENDSWITCH\n"
       "RETURN \"?\"\n";
  return p.str();
}

class NavigationEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    registerTableFunctions();
    context().settings.deleted = false;
    context().settings.softSeek = false;
    context().settings.exclusive = true;
    table_ = dir_.file("krawedz.dbf");
    DbfTable::create(table_, {{"FTXT", 'C', 1, 0}, {"FNUM", 'N', 3, 0}});
    {
      auto t = DbfTable::open(table_, {});
      for (int i = 0; i < 9; ++i) {
        t->append();
        t->put(0, Value::text(std::to_string(1 + i / 3)));
        t->put(1, Value::number(1 + i / 3));
      }
    }
    WorkArea& w = workAreas().use(table_, {});
    auto tag = [&](const char* name, const char* key, const char* forText, bool descending) {
      CreateTagOptions o;
      o.forText = forText;
      o.descending = descending;
      w.createTag("", name, key, o);
    };
    tag("TC", "FTXT", "", false);
    tag("TN", "FNUM", "", false);
    tag("TCD", "FTXT", "", true);
    tag("TND", "FNUM", "", true);
    tag("TF", "FNUM", "FNUM > 1", false);
    tag("TFD", "FNUM", "FNUM > 1", true);
    tag("TR", "FNUM", "RECNO() != 5", false);
    tag("TRD", "FNUM", "RECNO() != 5", true);
    tag("TL", "FNUM", "FNUM < 3", false);
    tag("TLD", "FNUM", "FNUM < 3", true);
    workAreas().closeAll();
  }
  void TearDown() override { workAreas().closeAll(); }

  // Each case's line from this engine.
  std::vector<std::string> ours() {
    evalText("DBUSEAREA(.T., , '" + table_ + "', 'krawedz', .F.)");
    std::vector<std::string> lines;
    for (const Case& c : kCases) {
      std::string value;
      try {
        evalText(preparation(c));
        if (*c.value) value = " " + shown(evalText(c.value));
      } catch (const Error& e) {
        value = " error: " + e.description();
      }
      lines.push_back(shown(evalText("{RECNO(), BOF(), EOF(), FOUND()}")) + value);
    }
    workAreas().closeAll();
    return lines;
  }

  TempDir dir_;
  std::string table_;
};

TEST_F(NavigationEdges, SeeksAndSkipsAtTheEdgesOfScopesAndConditionalOrdersMoveAsThePlatformDoes) {
  const std::vector<std::string> lines = ours();
  ASSERT_EQ(lines.size(), std::size(kCases));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], kCases[i].expect) << describe(kCases[i]);
}

// The same cases run by the other engine on a copy of the same files, where hbmk2 is at hand.
TEST_F(NavigationEdges, TheOtherEngineMovesAsTheTableSays) {
  const std::string make = testing::hbmk2();
  if (make.empty()) GTEST_SKIP() << "no hbmk2 (HBMK2 or the PATH): the cases did not run beside the other engine";
  std::filesystem::create_directory(dir_.file("hb"));
  for (const char* f : {"krawedz.dbf", "krawedz.cdx"})
    std::filesystem::copy_file(dir_.file(f), dir_.file(std::string("hb/") + f));
  const std::string hb = dir_.file("hb");
  ASSERT_EQ(testing::buildHarbourProgram(make, hb, "krawedz", harbourProgram()), "");
  const std::string run = "cd '" + hb + "' && ./krawedz krawedz.dbf lines.txt >run.log 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << testing::readFile(hb + "/run.log");
  std::istringstream theirs(testing::readFile(hb + "/lines.txt"));
  for (const Case& c : kCases) {
    std::string line;
    std::getline(theirs, line);
    EXPECT_EQ(line, c.theirs ? c.theirs : c.expect) << "the other engine: " << describe(c);
  }
}

}  // namespace
}  // namespace rt::db
