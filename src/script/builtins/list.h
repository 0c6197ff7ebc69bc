// The one list of the 54 built-in functions: for each, its id (the enum
// constant, in id order), its name in scripts, the group (one file under
// builtins/) whose argument check and result type it has, the function that
// runs it, defined in that group's file, and its effect: `Computes` when it
// only reads its arguments (through references too) and computes, stopping
// at worst; `Acts` when it also writes, reads or starts something outside
// its arguments (cells, files, programs, the console, threads, the clock).
// The enum, the names, the count and the dispatch follow from this list: a
// built-in is added here and in its group, and a missing run function fails
// the build.
#pragma once

#define VELK_BUILTINS(X) \
  X(Assume1, "assume1", Functions, run_assume1, Computes) \
  X(AssumeNoEnum, "assume_no_enum", Functions, run_assume_no_enum, Computes) \
  X(Noenum, "noenum", Functions, run_noenum, Computes) \
  X(Matches, "matches", Functions, run_matches, Computes) \
  X(Clone, "clone", Functions, run_clone, Computes) \
  X(Print, "print", Console, run_print, Acts) \
  X(Println, "println", Console, run_println, Acts) \
  X(Debug, "debug", Console, run_debug, Acts) \
  X(ReadLine, "read_line", Console, run_read_line, Acts) \
  X(ToString, "to_string", Console, run_to_string, Computes) \
  X(Format, "format", Console, run_format, Computes) \
  X(ParseInt, "parse_int", Console, run_parse_int, Computes) \
  X(ParseFloat, "parse_float", Console, run_parse_float, Computes) \
  X(Run, "run", Functions, run_run, Acts) \
  X(Thread, "thread", Functions, run_thread, Acts) \
  X(Await, "await", Functions, run_await, Acts) \
  X(Sleep, "sleep", System, run_sleep, Acts) \
  X(Exit, "exit", System, run_exit, Acts) \
  X(FsList, "fs_list", System, run_fs_list, Acts) \
  X(FsRead, "fs_read", System, run_fs_read, Acts) \
  X(FsWrite, "fs_write", System, run_fs_write, Acts) \
  X(BytesToString, "bytes_to_string", System, run_bytes_to_string, Computes) \
  X(StringToBytes, "string_to_bytes", System, run_string_to_bytes, Computes) \
  X(RunCommand, "run_command", System, run_run_command, Acts) \
  X(RunCommandGetBytes, "run_command_get_bytes", System, run_run_command_get_bytes, Acts) \
  X(Not, "not", Numbers, run_not, Computes) \
  X(And, "and", Numbers, run_and, Computes) \
  X(Or, "or", Numbers, run_or, Computes) \
  X(Add, "add", Numbers, run_add, Computes) \
  X(Sub, "sub", Numbers, run_sub, Computes) \
  X(Mul, "mul", Numbers, run_mul, Computes) \
  X(Div, "div", Numbers, run_div, Computes) \
  X(Mod, "mod", Numbers, run_mod, Computes) \
  X(Pow, "pow", Numbers, run_pow, Computes) \
  X(Eq, "eq", Numbers, run_eq, Computes) \
  X(Gt, "gt", Numbers, run_gt, Computes) \
  X(Lt, "lt", Numbers, run_lt, Computes) \
  X(Gtoe, "gtoe", Numbers, run_gtoe, Computes) \
  X(Ltoe, "ltoe", Numbers, run_ltoe, Computes) \
  X(Min, "min", Numbers, run_min, Computes) \
  X(Max, "max", Numbers, run_max, Computes) \
  X(Push, "push", Lists, run_push, Acts) \
  X(Insert, "insert", Lists, run_insert, Acts) \
  X(Pop, "pop", Lists, run_pop, Acts) \
  X(Remove, "remove", Lists, run_remove, Acts) \
  X(Get, "get", Lists, run_get, Computes) \
  X(Len, "len", Lists, run_len, Computes) \
  X(Contains, "contains", Text, run_contains, Computes) \
  X(StartsWith, "starts_with", Text, run_starts_with, Computes) \
  X(EndsWith, "ends_with", Text, run_ends_with, Computes) \
  X(IndexOf, "index_of", Text, run_index_of, Computes) \
  X(Trim, "trim", Text, run_trim, Computes) \
  X(Substring, "substring", Text, run_substring, Computes) \
  X(Regex, "regex", Text, run_regex, Computes)

// The built-ins on two values that the numbers group computes, each also in
// the list above: its id; the operands it takes (Numbers: two ints or
// floats; NumbersOrTexts: those, or two texts, which it joins; Any: any two
// values); its result (Arithmetic: an int from two ints, else a float;
// Truth: a bool); its operation on two ints a and b, and on two floats a and
// b (an int and a float meet as floats). The operations' helpers are in
// builtins/operations.h. The argument checks, the result types, the
// computations and the interpreter's runners for these calls all follow
// from this list.
#define VELK_TWO_OPERAND_BUILTINS(X)                              \
  X(Add, NumbersOrTexts, Arithmetic, wrapping_add(a, b), a + b)   \
  X(Sub, Numbers, Arithmetic, wrapping_sub(a, b), a - b)          \
  X(Mul, Numbers, Arithmetic, wrapping_mul(a, b), (a * b))        \
  X(Div, Numbers, Arithmetic, checked_div(a, b), a / b)           \
  X(Mod, Numbers, Arithmetic, checked_mod(a, b), std::fmod(a, b)) \
  X(Pow, Numbers, Arithmetic, int_pow(a, b), std::pow(a, b))      \
  X(Min, Numbers, Arithmetic, (a < b ? a : b), float_min(a, b))   \
  X(Max, Numbers, Arithmetic, (a > b ? a : b), float_max(a, b))   \
  X(Eq, Any, Truth, a == b, a == b)                               \
  X(Gt, Numbers, Truth, a > b, a > b)                             \
  X(Lt, Numbers, Truth, a < b, a < b)                             \
  X(Gtoe, Numbers, Truth, a >= b, a >= b)                         \
  X(Ltoe, Numbers, Truth, a <= b, a <= b)
