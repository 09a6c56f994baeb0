// Array functions: scans under SET EXACT, sorting in place, size changes and copies.
#include <gtest/gtest.h>

#include "runtime/core/context.h"
#include "runtime/core/functions.h"
#include "runtime/core/std_functions.h"
#include "tests/runtime/core/core_test_support.h"
#include "tests/support/scoped_functions.h"

namespace {

using rt::Value;
using rt::testing::call;

// Short builders keep the case tables readable: S makes a text value and N makes a number value.
Value S(const std::string& s) { return Value::text(s); }
Value N(double v) { return Value::number(v); }
// Each call puts the items into one shared rt::Array. A Value copied from it, such as the one
// passed to call, reaches the same array, so the tests can watch the functions change arrays in
// place and compare arrPtr.
Value A(std::vector<Value> items) { return Value::array(std::make_shared<rt::Array>(std::move(items))); }

// A block from a C++ function, for the functions that take one.
struct LambdaBlock : rt::Block {
  // The C++ function that stands in for the block's code. It gets the block's arguments by
  // reference.
  std::function<Value(std::vector<Value>&)> fn;
  explicit LambdaBlock(std::function<Value(std::vector<Value>&)> f) : fn(std::move(f)) {}
  // The block's arguments go to fn unchanged, so a test reads them as args[0], args[1] in the
  // order the array function passes them.
  Value eval(std::vector<Value>& args) override { return fn(args); }
};
// Wraps a C++ function as a block value that the array functions can call.
Value block(std::function<Value(std::vector<Value>&)> f) { return Value::block(std::make_shared<LambdaBlock>(std::move(f))); }

// Joins the elements with commas: NIL for NIL, texts as they are, numbers cut to whole numbers by
// the int cast (2.7 shows as 2). For example {1, NIL, "x"} gives "1,NIL,x".
std::string render(const Value& arr) {
  std::string out;
  for (const Value& v : arr.arr()) {
    if (!out.empty()) out += ",";
    out += v.isNil() ? "NIL" : v.isChar() ? v.str() : std::to_string(int(v.num()));
  }
  return out;
}

// The default member initializer runs before the constructor body, so saved holds the old SET
// EXACT value before it is overwritten. The destructor puts it back, so the next case and later
// tests start from that old value.
struct ExactGuard {
  bool saved = rt::context().settings.exact;
  explicit ExactGuard(bool on) { rt::context().settings.exact = on; }
  ~ExactGuard() { rt::context().settings.exact = saved; }
};

struct ScanCase {
  bool exact;
  std::vector<Value> items;
  Value wanted;
  // The 1-based position of the first match, or 0 when nothing matches.
  int expected;
};

// Without EXACT, an element matches when it begins with the wanted text: "abc" matches "ab", and
// anything matches "". With EXACT, trailing blanks are ignored on both sides, so "abc" matches
// "abc " and " " matches "". Types must agree (N(2) never finds S("2")), NIL finds NIL, and case
// counts.
TEST(Ascan, FollowsExactRules) {
  const ScanCase cases[] = {
      {false, {S("abc"), S("ab")}, S("ab"), 1},
      {false, {S("ab")}, S("abc"), 0},
      {false, {S("abc")}, S(""), 1},
      {false, {S("abc ")}, S("abc"), 1},
      {false, {S("abc")}, S("abc "), 0},
      {true, {S("abc")}, S("ab"), 0},
      {true, {S("abc")}, S("abc "), 1},
      {true, {S("x"), S(" ")}, S(""), 2},
      {false, {N(1), S("2"), N(3)}, N(2), 0},
      {false, {Value(), N(1)}, Value(), 1},
      {false, {S("A"), S("b")}, S("B"), 0},
  };
  for (const auto& c : cases) {
    // The guard lives for one iteration, so each case sets and then restores EXACT on its own.
    ExactGuard guard(c.exact);
    EXPECT_EQ(call("ASCAN", {A(c.items), c.wanted}).num(), c.expected) << render(A(c.items)) << " exact " << c.exact;
  }
  // The third argument starts the scan at position 2, skipping the first "b". The match is found
  // at 3.
  EXPECT_EQ(call("ASCAN", {A({S("b"), S("a"), S("b")}), S("b"), N(2)}).num(), 3);
  // Given a block, ASCAN calls it with each element as a[0] and returns the first position where
  // it yields true: element 2, the value 2 > 1.
  EXPECT_EQ(call("ASCAN", {A({N(1), N(2), N(3)}), block([](auto& a) { return Value::logical(a[0].num() > 1); })}).num(), 2);
}

TEST(Asort, InPlaceExactByteOrderAndBlocks) {
  Value a = A({S("b"), S("a "), S("a"), S("\xA5"), S("B")});
  Value same = call("ASORT", {a});
  // The order is by bytes: "B" (0x42) comes before "a". A shorter text that is a prefix comes
  // first, so "a" precedes "a ". The byte 0xA5 sorts after all ASCII letters.
  EXPECT_EQ(render(a), "B,a,a ,b,\xA5");
  // ASORT returns the very array it sorted, not a copy.
  EXPECT_EQ(same.arrPtr(), a.arrPtr());

  Value n = A({N(3), N(1), N(2), N(5), N(4)});
  // The NIL start and count take their defaults, the whole array. The block gets two elements and
  // returns true when the first belongs before the second, so ">" sorts in descending order.
  call("ASORT", {n, Value(), Value(), block([](auto& x) { return Value::logical(x[0].num() > x[1].num()); })});
  EXPECT_EQ(render(n), "5,4,3,2,1");

  Value part = A({N(9), N(3), N(2), N(1), N(0)});
  // Start 2 and count 3 sort only elements 2 to 4 (3,2,1 become 1,2,3). The 9 and the 0 outside
  // that range stay put.
  call("ASORT", {part, N(2), N(3)});
  EXPECT_EQ(render(part), "9,1,2,3,0");

  // A block that is no strict order still leaves every element in the array.
  Value odd = A({N(2), N(1), N(2), N(1), N(2)});
  call("ASORT", {odd, Value(), Value(), block([](auto& x) { return Value::logical(x[0].num() <= x[1].num()); })});
  EXPECT_EQ(render(odd), "1,1,2,2,2");
}

TEST(ArrayChanges, SizeDeleteInsertFillCopy) {
  Value a = A({N(1), N(2), N(3), N(4)});
  call("ADEL", {a, N(2)});
  // ADEL shifts the later elements left and leaves NIL in the last slot. The length stays 4.
  EXPECT_EQ(render(a), "1,3,4,NIL");
  Value b = A({N(1), N(2), N(3), N(4)});
  call("AINS", {b, N(2)});
  // AINS shifts right from the position, drops the last element (4) and puts NIL at the position.
  EXPECT_EQ(render(b), "1,NIL,2,3");
  call("ADEL", {b, N(-1)});  // outside 1..LEN: ignored
  // 9 is past LEN 4, so like -1 above it changes nothing.
  call("AINS", {b, N(9)});
  EXPECT_EQ(render(b), "1,NIL,2,3");
  call("ASIZE", {b, N(2)});
  EXPECT_EQ(render(b), "1,NIL");
  // AADD returns the value it appended and grows the array by one.
  EXPECT_EQ(call("AADD", {b, S("x")}).str(), "x");
  EXPECT_EQ(render(b), "1,NIL,x");
  // Fills from position 2 to the end, since no count is given.
  call("AFILL", {b, N(7), N(2)});
  EXPECT_EQ(render(b), "1,7,7");
  Value dst = A({N(0), N(0), N(0), N(0)});
  // Source elements from position 2 (the 2 and the 3) go into dst from position 3. Count 5 is cut
  // to what both arrays hold, so dst ends as 0,0,2,3.
  call("ACOPY", {A({N(1), N(2), N(3)}), dst, N(2), N(5), N(3)});
  EXPECT_EQ(render(dst), "0,0,2,3");
  EXPECT_EQ(call("ATAIL", {dst}).num(), 3);
  EXPECT_EQ(render(call("ARRAY", {N(3)})), "NIL,NIL,NIL");
  // Each extra dimension nests: two elements, each an array of 3.
  EXPECT_EQ(call("ARRAY", {N(2), N(3)}).arr()[1].arr().size(), 3u);
}

// Each dimension and the elements of all levels together are capped: a size typed in an expression
// is refused as an argument error before anything is allocated. Memory the system refuses during
// an evaluation is the runtime's error, not the end of the process.
TEST(ArraySizes, AreCappedInAllAndAnAllocationFailureIsARuntimeError) {
  // Registration makes ARRAY and LEN known to evalText.
  rt::registerStandardFunctions();
  struct Case {
    const char* text;
    const char* result;  // the value shown, or "refused"
  };
  // A zero dimension gives an empty array rather than a refusal. A refused case must throw from
  // ARRAY as an argument error.
  const Case cases[] = {
      {"LEN(ARRAY(3, 4, 5)[3][4])", "5"},
      {"LEN(ARRAY(0, 4096, 4096))", "0"},
      {"ARRAY(2, NIL, 5)", "NIL"},  // a dimension that is no number: no array
      {"ARRAY(1024, 4096)", "refused"},  // each level within the cap, both together not
      {"ARRAY(4096, 4096, 4096)", "refused"},
      {"ARRAY(65536, 65536)", "refused"},
      {"ARRAY(4194305)", "refused"},
      {"ARRAY(-1)", "refused"},
      {"ARRAY(2, -1)", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // If a refused case returns a value, it reaches here and fails, because no shown value
      // equals "refused".
      EXPECT_EQ(rt::testing::show(rt::evalText(c.text)), c.result);
    } catch (const rt::Error& e) {
      // A case expected to give a value fails here if it throws.
      EXPECT_STREQ("refused", c.result) << e.what();
      EXPECT_EQ(e.kind(), rt::ErrorKind::Argument);
      EXPECT_EQ(e.operation(), "ARRAY");
    }
  }
  // GROW exists only for this scope and throws bad_alloc. The runtime must turn that into an
  // rt::Error whose cause is OutOfMemory and whose operation is GROW, whether GROW is called
  // alone, inside LEN, or later from a block.
  test_support::ScopedFunctions refused("GROW", [](rt::Args&) -> Value { throw std::bad_alloc(); });
  for (const char* text : {"GROW()", "LEN(GROW())", "{|| GROW()}"}) {
    SCOPED_TRACE(text);
    try {
      Value v = rt::evalText(text);
      // Evaluating the block text only builds the block; evalBlock runs it, which is where GROW
      // throws.
      if (v.isBlock()) rt::evalBlock(v);
      // Reached only when no error was thrown.
      ADD_FAILURE() << "no error";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.cause(), rt::ErrorCause::OutOfMemory);
      EXPECT_EQ(e.operation(), "GROW");
    }
  }
}

TEST(ArrayCopies, CloneIsDeep) {
  Value inner = A({N(1)});
  Value outer = A({inner, S("x")});
  Value copy = call("ACLONE", {outer});
  EXPECT_NE(copy.arrPtr(), outer.arrPtr());
  // ACLONE copies nested arrays as well, so the clone's inner array is a new one that holds the
  // same value.
  EXPECT_NE(copy.arr()[0].arrPtr(), inner.arrPtr());
  EXPECT_EQ(copy.arr()[0].arr()[0].num(), 1);
}

TEST(Aeval, PassesElementAndIndex) {
  std::vector<std::pair<double, double>> seen;
  // AEVAL calls the block once per element, passing the element and its 1-based index.
  call("AEVAL", {A({N(10), N(20)}), block([&](auto& x) {
                   seen.emplace_back(x[0].num(), x[1].num());
                   return Value();
                 })});
  EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{10, 1}, {20, 2}}));
}

}  // namespace
