// push, insert, pop, remove, get and len, as whole scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_script.h"
#include "support/script_stops.h"

namespace {

using velk_test::compile_script;
using velk_test::script_value;

using velk_test::expect_values;
using Case = velk_test::ScriptCase;

TEST(BuiltinsLists, Push) {
  // push changes the list through the reference and itself gives []. On a tuple or a string it
  // compiles and leaves the value as it was.
  expect_values({
      {"items = [1 2 3 ...]\nr = push(&items 4)\n[r items]", "[[] [1 2 3 4 ...]]"},
      // The argument reads the list before the call changes it.
      {"items = [1 2 3 ...]\npush(&items len(items))\nitems", "[1 2 3 3 ...]"},
      {"t = [1 2]\npush(&t 3)\nt", "[1 2]"},
      {"s = \"ab\"\npush(&s \"c\")\ns", "\"ab\""},
      {"items = [1 ...]\nr = &items\npush(r 2)\nitems", "[1 2 ...]"},
  });
}

TEST(BuiltinsLists, PushOnASharedListChangesOnlyTheTarget) {
  // Assignment gives b a value of its own: after a gets 3 and b gets 4, neither shows the other's
  // element, whatever storage they shared before.
  EXPECT_EQ(script_value("a = [1 2 ...]\nb = a\npush(&a 3)\npush(&b 4)\n[a b]"),
            "[[1 2 3 ...] [1 2 4 ...]]");
  // The same holds for removal: popping 2 from a leaves b at [1 2 ...].
  EXPECT_EQ(script_value("a = [1 2 ...]\nb = a\nr = pop(&a)\n[a b r]"), "[[1 ...] [1 2 ...] [2]]");
}

TEST(BuiltinsLists, Insert) {
  // The value comes before the index, so insert(&items 9 0) puts 9 at the front. An index equal to
  // the length appends. A tuple is left alone without its index being checked, as index 5 on a
  // two-element tuple shows.
  expect_values({
      {"items = [1 2 ...]\ninsert(&items 9 0)\nitems", "[9 1 2 ...]"},
      {"items = [1 2 ...]\ninsert(&items 9 1)\nitems", "[1 9 2 ...]"},
      {"items = [1 2 ...]\nr = insert(&items 9 2)\n[r items]", "[[] [1 2 9 ...]]"},
      {"t = [1 2]\ninsert(&t 9 5)\nt", "[1 2]"},
  });
}

TEST(BuiltinsLists, InsertRunsReferenceThenIndexThenValue) {
  // The log records the order as 1, 3, 2: the index block runs before the value block although it
  // is written after it. The blocks then yield 5 as the value and 0 as the index, which gives [5 1
  // ...].
  EXPECT_EQ(script_value("log = [0 ...]\nitems = [1 ...]\n"
                         "insert({push(&log 1) &items} {push(&log 2) 5} {push(&log 3) 0})\n"
                         "[log items]"),
            "[[0 1 3 2 ...] [5 1 ...]]");
}

TEST(BuiltinsLists, InsertOutOfRangeStopsDeath) {
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_SCRIPT_STOPS("items = [1 2 ...]\ninsert(&items 9 3)",
                      "insertion index \\(is 3\\) should be <= len \\(is 2\\)");
  // A negative index is read as unsigned, so -1 becomes 2^64 - 1 and fails the same upper bound
  // check.
  EXPECT_SCRIPT_STOPS("items = [1 2 ...]\ninsert(&items 9 -1)",
                      "insertion index \\(is 18446744073709551615\\) should be <= len \\(is 2\\)");
}

TEST(BuiltinsLists, UnassignedListStopsDeath) {
  // The branch never ran: l still holds the empty tuple, not a list.
  EXPECT_SCRIPT_STOPS("if false l = [1 ...] pop(&l)",
                      "internal error: entered unreachable code: pop on a reference to a "
                      "non-list \\(was a variable read before any assignment reached it\\?\\)");
  // Here the reference variable itself is unassigned, so push stops earlier, with a different
  // message from the one for a reference to a non-list.
  EXPECT_SCRIPT_STOPS("l = [1 ...] if false r = &l push(r 2)",
                      "push on a non-reference \\(was a variable read before any assignment");
}

TEST(BuiltinsLists, PopAndRemove) {
  // A removed element comes back in a one-element tuple and a miss gives [], so the caller can
  // tell the two apart. Unlike insert, remove takes an index past the end or below zero as a miss
  // and leaves the list unchanged.
  expect_values({
      {"items = [1 2 ...]\na = pop(&items)\n[a items]", "[[2] [1 ...]]"},
      {"items = [1 ...]\na = pop(&items)\nb = pop(&items)\n[a b items]", "[[1] [] [...]]"},
      {"items = [1 2 3 ...]\nr = remove(&items 0)\n[r items]", "[[1] [2 3 ...]]"},
      {"items = [1 2 3 ...]\nr = remove(&items 1)\n[r items]", "[[2] [1 3 ...]]"},
      {"items = [1 2 3 ...]\nr = remove(&items 3)\n[r items]", "[[] [1 2 3 ...]]"},
      {"items = [1 2 3 ...]\nr = remove(&items -1)\n[r items]", "[[] [1 2 3 ...]]"},
  });
}

TEST(BuiltinsLists, GetAndLen) {
  // get reads through a reference as well as from a value, and an index out of range gives []. len
  // of a string counts bytes: the two-byte letter plus b makes 3. That literal is split because b
  // would otherwise be read as another hex digit of the escape before it.
  expect_values({
      {"items = [5 6 ...]\nget(items 1)", "[6]"},
      {"items = [5 6 ...]\nget(items 2)", "[]"},
      {"items = [5 6 ...]\nget(items -1)", "[]"},
      {"items = [5 6 ...]\nget(&items 0)", "[5]"},
      {"t = [1 \"a\"]\nget(&t 1)", "[\"a\"]"},
      {"get([1 \"a\"] 1)", "[\"a\"]"},
      {"get([] 0)", "[]"},
      {"len(\"\xc3\xa4"
       "b\")",
       "3"},
      {"len(\"\")", "0"},
      {"len([...])", "0"},
      {"len([1 [2 3]])", "2"},
      {"len([1 2 3 ...])", "3"},
  });
}

TEST(BuiltinsLists, ResultTypes) {
  // `not` refuses what these give, and its message prints their types.
  const char* const cases[][2] = {
      {"a = [1 ...]\nnot(pop(&a))", "[]/[int]"},
      {"a = [\"a\" ...]\nnot(remove(&a 0))", "[]/[string]"},
      {"not(get([1 \"a\"] 1))", "[]/[int/string]"},
      {"a = [1 ...]\nnot(push(&a 2))", "[]"},
      {"not(len(\"a\"))", "int"},
  };
  for (const auto& c : cases) {
    // The whole message is compared, including the final period, so a change in how types are
    // printed fails here too.
    EXPECT_EQ(compile_script(c[0]).error,
              std::string("Wrong arguments for builtin function \"not\": ") + c[1] + ".")
        << c[0];
  }
}

TEST(BuiltinsLists, RejectedArguments) {
  // The expected text lists the argument types in order. pop refuses a reference to a reference,
  // and len takes the list itself while get also accepts a reference. A loop that never ends has
  // the empty type, which prints as nothing and leaves the two spaces after the colon.
  const Case cases[] = {
      {"items = [1 ...]\npush(&items \"a\")", "\"push\": &[int ...] string."},
      {"items = [1 ...]\npush(items 2)", "\"push\": [int ...] int."},
      {"t = [1 2]\npop(&t)", "\"pop\": &[int int]."},
      {"items = [1 ...]\nr = &items\npop(&r)", "\"pop\": &&[int ...]."},
      {"items = [1 ...]\nlen(&items)", "\"len\": &[int ...]."},
      {"get(\"abc\" 0)", "\"get\": string int."},
      {"items = [1 ...]\nget(items)", "\"get\": [int ...]."},
      {"items = [1 ...]\ninsert(&items 1 \"a\")", "\"insert\": &[int ...] int string."},
      {"items = [1 ...]\nremove(&items 1.0)", "\"remove\": &[int ...] float."},
      {"push(loop [] 1)", "\"push\":  int."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile_script(c.script).error,
              std::string("Wrong arguments for builtin function ") + c.value)
        << c.script;
  }
}

TEST(BuiltinsLists, CustomTypesAreExpanded) {
  expect_values({
      {"type ints [int ...]\nitems: ints = [1 ...]\npush(&items 2)\npop(&items)", "[2]"},
      {"type pair [int string]\np: pair = [1 \"a\"]\n[len(p) get(p 0)]", "[2 [1]]"},
  });
}

// The check looks through custom types without recursing once per link, so a
// chain as long as the script does not exhaust the stack.
TEST(BuiltinsLists, LongCustomTypeChainsAreExpanded) {
  // Deep enough that one stack frame per link would be likely to overflow the stack.
  const int links = 100000;
  std::string script = "type t0 [int int]\n";
  // Each type is defined as the one before it, so the last name, t99999, reaches the tuple [int
  // int] only by following the whole chain down to t0.
  for (int i = 1; i < links; ++i) {
    script += "type t" + std::to_string(i) + " t" + std::to_string(i - 1) + "\n";
  }
  // f is never called; checking len(a) while compiling is what forces the chain to be expanded,
  // and the script's own value is just 1.
  script += "f = (a t" + std::to_string(links - 1) + ") len(a)\n1";
  EXPECT_EQ(script_value(script), "1");
}

TEST(BuiltinsListsThread, PushesFromTwoThreadsAreAllKept) {
  // One starting element plus 1000 pushes from each thread makes 2001, so a lost update would show
  // as a smaller number. Both threads are awaited before len reads the list.
  EXPECT_EQ(script_value("items = [0 ...]\n"
                         "f = (r &[int ...]) for i 1000 push(r i)\n"
                         "a = thread(f &items)\n"
                         "b = thread(f &items)\n"
                         "await(a)\n"
                         "await(b)\n"
                         "len(items)"),
            "2001");
}

}  // namespace
