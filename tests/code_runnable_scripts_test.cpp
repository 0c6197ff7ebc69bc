// Whole scripts compiled and run to a value.
#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using velk_test::run_script;
using velk_test::script_value;

struct ValueCase {
  const char* script;
  const char* value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.script; }

class ScriptValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ScriptValue, RunsTo) {
  EXPECT_EQ(script_value(GetParam().script), GetParam().value) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Basics, ScriptValue,
                         testing::Values(ValueCase{"", "[]"}, ValueCase{"x = 1", "[]"},
                                         ValueCase{"x = 1 x", "1"}, ValueCase{"args", "[...]"},
                                         ValueCase{"x = 1 x = add(x 1) x", "2"},
                                         ValueCase{"[1 \"a\" [] ...]", "[1 \"a\" [] ...]"},
                                         ValueCase{"{}", "[]"},
                                         ValueCase{"t = [1 [2 3]] t.1 .0", "2"}),
                         velk_test::CaseName());

INSTANTIATE_TEST_SUITE_P(Scopes, ScriptValue,
                         testing::Values(
                             // An int assigned inside a block writes the outer variable.
                             ValueCase{"x = 1 { x = 2 } x", "2"},
                             // A string shadows inside the block only.
                             ValueCase{"x = 1 { x = \"s\" } x", "1"},
                             ValueCase{"x = 1 { x = \"s\" x }", "\"s\""},
                             // Shadowing in the same scope reads the new slot afterwards.
                             ValueCase{"x = 1 x = \"s\" x", "\"s\""},
                             // A function reads the cells of the variables defined before it.
                             ValueCase{"y = 1 fn f() y y = 5 f()", "5"},
                             // A later definition replaces the name for calls compiled after it.
                             ValueCase{"fn f() 1 a = f() fn f() 2 [a f()]", "[1 2]"},
                             // A script function hides a built-in of the same name.
                             ValueCase{"a = add(1 2) fn add(a int b int) 0 [a add(1 2)]", "[3 0]"}),
                         velk_test::CaseName());

// A `for` over a function value runs the function's body before each item,
// the first time while the loop variable still has the caller's cell: a
// function defined in the loop body that names the loop variable reads and
// writes that cell when the loop runs again.
INSTANTIATE_TEST_SUITE_P(
    ForOverAFunction, ScriptValue,
    testing::Values(
        ValueCase{"n = 0\ng = () { n = add(n 1) if gt(n 1) [] else [0] }\n"
                  "for k 2 { n = 0 for i g { g = () { n = add(n 1) if gt(n 1) [] else [i] } } }\n"
                  "\"done\"",
                  "\"done\""},
        // the second run writes 5 into the caller's cell, the third reads it
        ValueCase{"n = 0\nitems: [int ...] = [...]\n"
                  "g = () { n = add(n 1) if gt(n 1) [] else [0] }\n"
                  "for k 3 { n = 0 for i g { push(&items i)\n"
                  "  g = () { n = add(n 1) if gt(n 1) [] else if eq(k 1) { i = 5 [0] } "
                  "else [add(i 100)] } } }\nitems",
                  "[0 0 105 ...]"},
        // a reference taken then is to the caller's cell
        ValueCase{"n = 0\nx = 0\nr = &x\nitems: [int ...] = [...]\n"
                  "g = () { n = add(n 1) if gt(n 1) [] else [0] }\n"
                  "for k 3 { n = 0 for i g { push(&items i) if eq(k 1) *r = 9\n"
                  "  g = () { n = add(n 1) if gt(n 1) [] else if eq(k 1) { r = &i [0] } "
                  "else [add(i 100)] } } }\n[items x]",
                  "[[0 0 109 ...] 0]"},
        // the same loops run by two calls of one function
        ValueCase{"n = 0\nh = () {\n  g = () { n = add(n 1) if gt(n 1) [] else [0] }\n  s = 0\n"
                  "  for k 2 { n = 0 for i g { s = add(s i)\n"
                  "    g = () { n = add(n 1) if gt(n 1) [] else { i = 2 [i] } } } }\n  s\n}\n"
                  "[run(h) run(h)]",
                  "[2 2]"}),
    velk_test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Control, ScriptValue,
    testing::Values(
        ValueCase{"if true 1 else 2", "1"}, ValueCase{"if false 1", "[]"},
        ValueCase{"i = 0 loop { i = add(i 1) if eq(i 4) [i] else [] }", "4"},
        ValueCase{"loop 7", "7"},
        ValueCase{"n = 0 loop { n = add(n 1) if eq(n 1) false else if eq(n 2) [] else if eq(n 3) "
                  "Err: 1 else [5] }",
                  "5"},
        ValueCase{"s = 0 for i 3 s = add(s i) s", "3"}, ValueCase{"for i 0 [i]", "[]"},
        ValueCase{"for i -3 [i]", "[]"}, ValueCase{"for i [1 2 3 ...] if eq(i 2) [i] else []", "2"},
        ValueCase{"n = 0 for i [1 2 3 ...] { n = add(n 1) if eq(i 2) [i] else [] } n", "2"},
        ValueCase{"for c \"ab\" [c]", "\"a\""},
        // Five characters, one of them two bytes long.
        ValueCase{"n = 0 for c \"hé!\" { n = add(n 1) } n", "3"},
        ValueCase{"for x [1 \"s\"] [x]", "1"},
        // A function as container yields items until its body yields no match.
        ValueCase{"i = 0 f = () { i = add(i 1) if gt(i 2) [] else [i] } s = 0 for x f s = add(s "
                  "x) s",
                  "3"},
        // The loop variable's slot outside is untouched; other writes are seen.
        ValueCase{"i = 9 last = 0 for i 3 last = i [i last]", "[9 2]"},
        // Every pass has a cell of its own: references keep their pass's item.
        ValueCase{"l: [&int ...] = [...] for i 3 push(&l &i) l", "[&0 &1 &2 ...]"}),
    velk_test::CaseName());

// Arguments read where they stand give what copies give: an argument that
// runs after a variable was read, and changes it, does not change what the
// built-in sees.
INSTANTIATE_TEST_SUITE_P(
    InPlace, ScriptValue,
    testing::Values(
        ValueCase{"x = 1 add(x { x = 5 1 })", "2"}, ValueCase{"x = 1 y = add(x x) [x y]", "[1 2]"},
        ValueCase{"l = [1 2 ...] get(l { l = [9 ...] 0 })", "[1]"},
        ValueCase{"l = [1 2 ...] [get(l 1) get(l 2) get(l -1) get(l add(0 1))]", "[[2] [] [] [2]]"},
        ValueCase{"t = [1 \"a\"] get(t 1)", "[\"a\"]"},
        ValueCase{"l = [1 2 ...] r = &l get(r 0)", "[1]"},
        ValueCase{"v = get([4 ...] 0) w = 7 [v.assume1() w.assume1()]", "[4 7]"},
        // assume1 of a variable as an operand, and a later operand that
        // changes the variable
        ValueCase{"v = get([4 ...] 0) [gt(v.assume1() 3) add(2 v.assume1())]", "[true 6]"},
        ValueCase{"v = get([4 ...] 0) add(v.assume1() { v = [9] 1 })", "5"},
        // v's tuple is reused for the next element only when it is v's alone
        ValueCase{"l = [1 2 ...] v = get(l 0) w = v v = get(l 1) [v w]", "[[2] [1]]"},
        ValueCase{"l = [1 2 ...] v = get(l 0) r = &v v = get(l 1) clone(r)", "[2]"},
        ValueCase{"l = [1 2 ...] v = get(l 0) v = get(l 5) u = v v = get(l 1) [u v]", "[[] [2]]"}),
    velk_test::CaseName());

// Calls whose arguments are taken where they stand: every kind of operand
// on either side, elements missing or of another kind, comparisons tested
// by an if, results written straight into the variable, and later
// operands that change what an earlier one reads.
INSTANTIATE_TEST_SUITE_P(
    Fused, ScriptValue,
    testing::Values(
        ValueCase{"a = [2 3 ...] b = [5 7 ...] i = 1 v = get(a 0) "
                  "[mul(assume1(get(a i)) assume1(get(b 0))) add(v.assume1() assume1(get(b i))) "
                  "sub(assume1(get(a 0)) 1) max(i v.assume1()) min(4 assume1(get(a 1)))]",
                  "[15 9 1 2 3]"},
        ValueCase{"a = [1.5 2.5 ...] i = 0 [mul(assume1(get(a i)) 2) gt(assume1(get(a 1)) 2)]",
                  "[3 true]"},
        ValueCase{
            "a = [\"x\" \"y\" ...] [eq(assume1(get(a 1)) \"y\") add(assume1(get(a 0)) \"z\")]",
            "[true \"xz\"]"},
        // an element that a later operand replaces is the earlier one's
        ValueCase{"a = [1 2 ...] add(assume1(get(a 0)) { a = [10 ...] 0 })", "1"},
        ValueCase{"a = [1 2 ...] r = &a add(assume1(get(a 0)) { *r = [10 ...] 0 })", "1"},
        // an index from a tuple, and one the list lacks
        ValueCase{"t = [1 2] i = 1 [get(t i) get(t 5)]", "[[2] []]"},
        ValueCase{"l = [1 2 ...] i = 2 get(l i)", "[]"},
        // an if tests comparisons of every kind of value
        ValueCase{"n = 0 for i 5 if gt(i 2) n = add(n 1) "
                  "[n if lt(1.5 2) 1 else 0 if eq(\"a\" \"a\") 1 else 0 if gtoe(2 2.5) 1 else 0]",
                  "[2 1 1 0]"},
        // x = f(x y) in place, on ints and on floats, and y reading x
        ValueCase{"x = 7 x = sub(x 2) x = mul(x x) x = mod(x 4) y = 1.5 y = add(y 2) [x y]",
                  "[1 3.5]"},
        ValueCase{"x = 2 for i 4 x = pow(x 2) x", "65536"},
        // pop, remove and matches taken apart at once
        ValueCase{"l = [1 2 3 ...] a = assume1(pop(&l)) b = assume1(remove(&l 0)) "
                  "c = assume1(matches([5])) [a b c l]",
                  "[3 1 5 [2 ...]]"},
        // push of a read, a constant and a computed value
        ValueCase{"l: [int ...] = [...] x = 4 push(&l x) push(&l 5) push(&l add(x 2)) l",
                  "[4 5 6 ...]"},
        // run with a read argument, and arguments of several kinds
        ValueCase{"f = (x int/string) x g = (a [int ...] b float) add(len(a) 1) n = 3 "
                  "[run(f n) run(f \"s\") run(g [1 2 ...] 0.5)]",
                  "[3 \"s\" 3]"}),
    velk_test::CaseName());

// A text that grows by `x = add(x t)` is the same whether it grows in place
// or not: other holders of the old text, references to the variable and
// pieces that read the variable see what a copy would give.
INSTANTIATE_TEST_SUITE_P(
    Append, ScriptValue,
    testing::Values(
        ValueCase{"s = \"a\" for i 3 s = add(s \"x\") s", "\"axxx\""},
        ValueCase{"s = \"a\" t = s s = add(s \"x\") [s t]", "[\"ax\" \"a\"]"},
        ValueCase{"s = \"a\" r = &s s = add(s \"x\") *r = add(clone(r) \"y\") [s clone(r)]",
                  "[\"axy\" \"axy\"]"},
        ValueCase{"s = \"ab\" s = add(s s) s = add(s to_string(len(s))) s", "\"abab4\""},
        ValueCase{"s = \"a\" s = add(s { s = \"q\" \"y\" }) s", "\"ay\""},
        ValueCase{"n = 1 n = add(n 2) n", "3"}),
    velk_test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    SwitchMatch, ScriptValue,
    testing::Values(
        ValueCase{"x = if true 1 else \"s\" switch x { int \"int\" string \"str\" }", "\"int\""},
        ValueCase{"x = if false 1 else \"s\" switch x { int \"int\" }", "[]"},
        ValueCase{"x = 1 switch x { int 1 int 2 }", "1"},
        // cases chosen by the value's kind, and through custom types
        ValueCase{"x = if true 1 else \"s\" switch x { float 0 string 1 int 2 }", "2"},
        ValueCase{"type num int/float\nx: num/string = 2.5\nswitch x { string \"s\" num \"n\" }",
                  "\"n\""},
        ValueCase{"x = if true [1 2] else 3 switch x { int 0 [int int] 1 }", "1"},
        // a constant index into a variable's tuple
        ValueCase{"t = [1 \"a\"] u = t [t.1 u.0]", "[\"a\" 1]"},
        ValueCase{"x = 0 match x { [] 1 [5] x }", "5"},
        // The variable is restored after the action, also when it assigned.
        ValueCase{"x = 0 y = match x { [5] { x = 6 x } } [x y]", "[0 6]"},
        ValueCase{"x = 0 match x { false 1 Err: 1 2 }", "[]"},
        ValueCase{"x = 0 n = 0 match x { [1] 1 { n = 1 [2] } 2 } n", "0"},
        // An action that shadows the variable declares it for the action
        // only: afterwards the name is the variable with its own type again.
        ValueCase{"x = 1 switch x { int x = \"s\" } x", "1"},
        ValueCase{"x = 1 switch x { int x = \"s\" } add(x 1)", "2"},
        // Inside the action the variable has the alternatives of its own type
        // that the case can choose, not the whole case type: a string does
        // not fit an int variable, so the action shadows it.
        ValueCase{"x = 1 switch x { int/string x = \"s\" } add(x 1)", "2"},
        ValueCase{"x = 1 switch! x { int/string x = \"s\" } add(x 1)", "2"},
        ValueCase{"x = 1 switch x { int/string { x = \"s\" x } }", "\"s\""},
        ValueCase{"x = if true 1 else [] switch x { int/string x = \"s\" } x", "1"},
        // A value that fits the view is stored in the variable itself.
        ValueCase{"x = if true 1 else \"t\" switch x { int/string/bool x = \"s\" } x", "\"s\""},
        ValueCase{"x = 0 match x { [5] x = \"s\" } x", "0"},
        ValueCase{"x = 0 match x { false 1 [5] x = \"s\" } add(x 1)", "1"}),
    velk_test::CaseName());

INSTANTIATE_TEST_SUITE_P(
    References, ScriptValue,
    testing::Values(ValueCase{"x = 1 y = &x *y = 7 x", "7"},
                    ValueCase{"x = [1 ...] push(&x 2) x", "[1 2 ...]"},
                    ValueCase{"x = 1 y = &x z = &y **z = 3 x", "3"},
                    // A reference taken to the loop variable keeps that pass's cell.
                    ValueCase{"r = &args for i 3 { r = &i } r", "&[...]"}),
    velk_test::CaseName());

INSTANTIATE_TEST_SUITE_P(Order, ScriptValue,
                         testing::Values(
                             // Argument i is stored before argument i + 1 runs.
                             ValueCase{"fn f(a int b int) a f(1 f(2 3))", "2"},
                             // The inner call overwrote a (2) after the outer call had stored 1.
                             ValueCase{"fn f(a int b int) add(mul(a 10) b) f(1 f(2 3))", "43"},
                             ValueCase{"x = 1 x = [x add(x 1)] x", "[1 2]"}),
                         velk_test::CaseName());

INSTANTIATE_TEST_SUITE_P(Mends, ScriptValue,
                         testing::Values(
                             // Custom-type names are found however they are written.
                             ValueCase{"type Point [int int] p: Point = [1 2] q: point = p q.1",
                                       "2"},
                             ValueCase{"type Point [int int] fn f(p POINT) p.0 f([3 4])", "3"}),
                         velk_test::CaseName());

struct TypeCase {
  const char* script;
  const char* type;  // of the script's last statement
};

class StaticType : public testing::TestWithParam<TypeCase> {};

TEST_P(StaticType, OfLastStatement) {
  auto c = velk_test::compile_script(GetParam().script);
  ASSERT_TRUE(c.script) << c.error;
  const auto& info = *c.script->info;
  EXPECT_EQ(c.script->main.block.out().to_string(&info), GetParam().type) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StaticType,
    testing::Values(
        TypeCase{"", "[]"}, TypeCase{"{}", "[]"}, TypeCase{"x: int/string = 1", "[]"},
        TypeCase{"x = 1 x: int/string = x", "[]"}, TypeCase{"if true 1", "int/[]"},
        TypeCase{"if true 1 else \"s\"", "int/string"}, TypeCase{"for i 3 [i]", "[]/int"},
        TypeCase{"loop true", "bool"}, TypeCase{"x = 1 match x {}", "[]"},
        TypeCase{"x = 1 match x { [1] 1 [1] \"s\" }", "[]/int/string"},
        TypeCase{"x = if true 1 else \"s\" switch x { int true }", "bool/[]"},
        TypeCase{"x = if true 1 else \"s\" switch x { int true string 1 }", "bool/int"},
        TypeCase{"x = if true 1 else \"s\" &x", "&int/&string"},
        // The variable inside a switch action: the alternatives of its type
        // that may hold a value the case chooses, in their own order.
        TypeCase{"x = 1 switch x { int/string x }", "int"},
        TypeCase{"x = if true 1 else [1 \"s\"] switch x { string/[int int/string]/int x }",
                 "int/[int string]"},
        TypeCase{"x = if true [1 ...] else [\"s\" ...] switch x { [int ...] x }",
                 "[int ...]/[string ...]/[]"},
        TypeCase{"x = if true [1 2] else [\"a\" \"b\"] switch x { [int int] x }", "[int int]/[]"},
        TypeCase{"x = if true 1 else Err: \"s\" switch x { Err(string) x }", "Err(string)/[]"},
        TypeCase{"type Num int x = if true 1 else \"s\" y: Num/string = x switch y { int y }",
                 "num/[]"},
        // A case that no alternative can reach: the action cannot run.
        TypeCase{"x = 1 switch x { string x }", "[]"},
        TypeCase{"[1 \"s\" 2 ...]", "[int/string ...]"},
        TypeCase{"x = 1 a: int/string = x x = 1 a", "int/string"},
        // One entry per combination, chosen by equal argument alternatives.
        TypeCase{"fn f(a int/string) a f(1)", "int"},
        TypeCase{"fn f(a int/string) a x = if true 1 else \"s\" f(x)", "int/string"},
        TypeCase{"fn f() 1 f()", "int"},
        // An argument that only fits a parameter alternative selects it.
        TypeCase{"fn f(l [int/string ...]) 1 f([1 ...])", "int"},
        TypeCase{"type Num int fn f(n Num) 1 x: Num = 1 f(x)", "int"},
        TypeCase{"type Num int fn f(n Num) \"s\" f(5)", "string"}),
    velk_test::CaseName());

}  // namespace
