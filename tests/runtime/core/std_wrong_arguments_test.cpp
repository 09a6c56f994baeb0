// The standard functions given a missing or wrong-typed argument return what the platform returns
// (an empty text, 0, NIL, the array unchanged) rather than stopping with an argument error: an
// update script calls them without an error handler, often with a variable that was never set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/runtime/core/core_test_support.h"

namespace {

namespace fs = std::filesystem;
using rt::Value;
using rt::testing::evalShown;

class WrongArguments : public rt::testing::CoreTest {
 protected:
  void SetUp() override {
    rt::registerStandardFunctions();
    dir_ = fs::temp_directory_path() / ("zef_wrong_args_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    vars().declarePrivate("cPlik", Value::text((dir_ / "memo.txt").string()));
    vars().declarePrivate("cDane", Value::text((dir_ / "dane.txt").string()));
    vars().declarePrivate("xBrak", Value());  // a variable never given a value
    vars().declarePrivate("cBuf", Value::text("....."));
    vars().declarePrivate("nBuf", Value::number(7));
  }
  void TearDown() override {
    evalShown("FCLOSE(h)");
    fs::remove_all(dir_);
  }

  fs::path dir_;
};

TEST_F(WrongArguments, GiveThePlatformsResults) {
  struct Case {
    const char* text;
    std::string shown;
  };
  const Case cases[] = {
      // padding: no value to pad or no width gives an empty text; an empty fill is CHR(0)
      {"PADR(NIL, 5)", "\"\""},
      {"PADR(xBrak, 5)", "\"\""},
      {"PADR(.T., 5)", "\"\""},
      {"PADR('abcdef', 'A')", "\"\""},
      {"PADR('abc', xBrak)", "\"\""},
      {"PAD(NIL, 5)", "\"\""},
      {"PADL(NIL, 5)", "\"\""},
      {"PADL(.T., 5)", "\"\""},
      {"PADC(NIL, 5)", "\"\""},
      {"PADC('abcdef', 'A')", "\"\""},
      {"PADR('abcdef', 10, '')", std::string("\"abcdef") + std::string(4, '\0') + "\""},
      {"PADL('abcdef', 10, '')", "\"" + std::string(4, '\0') + "abcdef\""},
      {"PADC('abcdef', 10, '12')", "\"11abcdef11\""},
      // replacing: a start or count that is no number takes its default
      {"STRTRAN('AA', 'A', '1', '2')", "\"11\""},
      {"STRTRAN('AA', 'A')", "\"\""},
      {"STRTRAN('AA', 'A', '1', xBrak, 'x')", "\"11\""},
      {"STRTRAN('AA', 'A', '1', 0)", "\"\""},
      {"STRTRAN('AA', 'A', '1', 1, 0)", "\"\""},
      {"STRTRAN('AA', 'A', '1', 1, -1)", "\"11\""},
      {"STRTRAN('AA', 'A', '1', -1)", "\"AA\""},
      {"STRTRAN('A', 'AA', '1')", "\"A\""},
      // substrings and searching
      {"RIGHT(100, -10)", "\"\""},
      {"RIGHT('abcdef', 'A')", "\"\""},
      {"RIGHT(xBrak, 2)", "\"\""},
      {"RAT(90, 100)", "0"},
      {"RAT(100, '')", "0"},
      {"RAT('A', xBrak)", "0"},
      {"STUFF()", "\"\""},
      {"STUFF(100)", "\"\""},
      {"STUFF('ABCDEF', 0, -5, NIL)", "\"\""},
      {"STUFF('ABCDEF', 2, 'x', 'xyz')", "\"\""},
      {"STUFF('ABCDEF', 2, 3, 'xyz')", "\"AxyzEF\""},
      // memo breaks
      {"HARDCR()", "\"\""},
      {"HARDCR(100)", "\"\""},
      {"MEMOTRAN(NIL)", "\"\""},
      {"MEMOTRAN(100, '1', '2')", "\"\""},
      {"MEMOTRAN('M' + CHR(13) + CHR(10) + 'w' + CHR(141) + CHR(10) + 'h', '111', '222')", "\"M1w2h\""},
      {"MEMOTRAN('a' + CHR(13) + CHR(10) + 'b', '')", std::string("\"a") + '\0' + "b\""},
      // binary packing
      {"I2BIN()", "\"" + std::string(2, '\0') + "\""},
      {"I2BIN('')", "\"" + std::string(2, '\0') + "\""},
      {"L2BIN()", "\"" + std::string(4, '\0') + "\""},
      {"L2BIN(xBrak)", "\"" + std::string(4, '\0') + "\""},
      {"BIN2I(NIL)", "0"},
      // arrays: no array gives NIL, a position or count that is no number takes its default
      {"ARRAY()", "NIL"},
      {"ARRAY(1, 0, 'A')", "NIL"},
      {"ARRAY(xBrak)", "NIL"},
      {"AINS()", "NIL"},
      {"AINS(NIL)", "NIL"},
      {"AINS({1, 2})", "{NIL, 1}"},
      {"AINS({1, 2}, 0)", "{NIL, 1}"},
      {"AINS({1, 2}, xBrak)", "{NIL, 1}"},
      {"ADEL()", "NIL"},
      {"ADEL({1, 2})", "{2, NIL}"},
      {"ADEL({1, 2}, 0)", "{2, NIL}"},
      {"ADEL({1, 2}, 'x')", "{2, NIL}"},
      {"ACOPY()", "NIL"},
      {"ACOPY({}, 'C')", "NIL"},
      {"ACOPY('C', {})", "NIL"},
      {"ACOPY({1, 2}, {0, 0, 0}, 'x', NIL, .T.)", "{1, 2, 0}"},
      {"ACOPY({1, 2}, {0, 0, 0}, 1, 2, 9)", "{0, 0, 1}"},
      {"ACOPY({1, 2, 3}, {0, 0}, 2, -1)", "{2, 3}"},
      {"ASORT()", "NIL"},
      {"ASORT(10)", "NIL"},
      {"ASORT({3, 1, 2}, 'x', xBrak)", "{1, 2, 3}"},
      {"ASORT({3, 2, 1}, 2, 0)", "{3, 1, 2}"},
      {"ATAIL()", "NIL"},
      {"ATAIL('')", "NIL"},
      {"ATAIL(xBrak)", "NIL"},
      // a memo written and read back keeps a CHR(26) of its own; a missing name is no file
      {"MEMOWRIT()", ".F."},
      {"MEMOWRIT(cPlik)", ".F."},
      {"MEMOWRIT(cPlik, 'A' + CHR(26))", ".T."},
      {"MEMOREAD(cPlik)", "\"A\x1A\""},
      {"MEMOWRIT(cPlik, CHR(26))", ".T."},
      {"MEMOREAD(cPlik)", "\"\x1A\""},
      {"MEMOREAD()", "\"\""},
      // a number after a line break
      {"VAL(CHR(13) + CHR(10) + '12')", "12"},
      {"VAL(CHR(10) + ' -3.5')", "-3.5"},
      // the handle functions: nothing done, FERROR() 0
      {"h := FCREATE(cDane)", "h"},
      {"FWRITE(h, 'abcdef')", "6"},
      {"FSEEK(h)", "0"},
      {"FERROR()", "0"},
      {"FSEEK(h, 'x')", "0"},
      {"FSEEK(NIL, 2)", "0"},
      {"FSEEK(h, 2, 'x')", "2"},
      {"FSEEK(h, -1, 0)", "2"},
      {"FERROR()", "25"},
      {"FREAD()", "0"},
      {"FREAD(h, cBuf, 2)", "0"},
      {"FERROR()", "0"},
      {"FREAD(h, @nBuf, 2)", "0"},
      {"FREAD(h, @cBuf, 'x')", "0"},
      {"FREAD(h, @cBuf, 1000)", "0"},
      {"FREAD(xBrak, @cBuf, 2)", "0"},
      {"FREAD(h, @cBuf, 3)", "3"},
      {"cBuf", "\"cde..\""},
      {"FREADSTR(h)", "\"\""},
      {"FWRITE(h)", "0"},
      {"FCLOSE()", ".F."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string shown = evalShown(c.text);
    if (c.shown == "h") EXPECT_EQ(shown.find("error"), std::string::npos) << shown;
    else EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
