// The one list of the 54 built-in functions: for each, its id (the enum
// constant, in id order), its name in scripts, the group (one file under
// builtins/) whose argument check and result type it has, and the function
// that runs it, defined in that group's file. The enum, the names, the
// count and the dispatch follow from this list: a built-in is added here
// and in its group, and a missing run function fails the build.
#pragma once

#define VELK_BUILTINS(X) \
  X(Assume1, "assume1", Functions, run_assume1) \
  X(AssumeNoEnum, "assume_no_enum", Functions, run_assume_no_enum) \
  X(Noenum, "noenum", Functions, run_noenum) \
  X(Matches, "matches", Functions, run_matches) \
  X(Clone, "clone", Functions, run_clone) \
  X(Print, "print", Console, run_print) \
  X(Println, "println", Console, run_println) \
  X(Debug, "debug", Console, run_debug) \
  X(ReadLine, "read_line", Console, run_read_line) \
  X(ToString, "to_string", Console, run_to_string) \
  X(Format, "format", Console, run_format) \
  X(ParseInt, "parse_int", Console, run_parse_int) \
  X(ParseFloat, "parse_float", Console, run_parse_float) \
  X(Run, "run", Functions, run_run) \
  X(Thread, "thread", Functions, run_thread) \
  X(Await, "await", Functions, run_await) \
  X(Sleep, "sleep", System, run_sleep) \
  X(Exit, "exit", System, run_exit) \
  X(FsList, "fs_list", System, run_fs_list) \
  X(FsRead, "fs_read", System, run_fs_read) \
  X(FsWrite, "fs_write", System, run_fs_write) \
  X(BytesToString, "bytes_to_string", System, run_bytes_to_string) \
  X(StringToBytes, "string_to_bytes", System, run_string_to_bytes) \
  X(RunCommand, "run_command", System, run_run_command) \
  X(RunCommandGetBytes, "run_command_get_bytes", System, run_run_command_get_bytes) \
  X(Not, "not", Numbers, run_not) \
  X(And, "and", Numbers, run_and) \
  X(Or, "or", Numbers, run_or) \
  X(Add, "add", Numbers, run_add) \
  X(Sub, "sub", Numbers, run_sub) \
  X(Mul, "mul", Numbers, run_mul) \
  X(Div, "div", Numbers, run_div) \
  X(Mod, "mod", Numbers, run_mod) \
  X(Pow, "pow", Numbers, run_pow) \
  X(Eq, "eq", Numbers, run_eq) \
  X(Gt, "gt", Numbers, run_gt) \
  X(Lt, "lt", Numbers, run_lt) \
  X(Gtoe, "gtoe", Numbers, run_gtoe) \
  X(Ltoe, "ltoe", Numbers, run_ltoe) \
  X(Min, "min", Numbers, run_min) \
  X(Max, "max", Numbers, run_max) \
  X(Push, "push", Lists, run_push) \
  X(Insert, "insert", Lists, run_insert) \
  X(Pop, "pop", Lists, run_pop) \
  X(Remove, "remove", Lists, run_remove) \
  X(Get, "get", Lists, run_get) \
  X(Len, "len", Lists, run_len) \
  X(Contains, "contains", Text, run_contains) \
  X(StartsWith, "starts_with", Text, run_starts_with) \
  X(EndsWith, "ends_with", Text, run_ends_with) \
  X(IndexOf, "index_of", Text, run_index_of) \
  X(Trim, "trim", Text, run_trim) \
  X(Substring, "substring", Text, run_substring) \
  X(Regex, "regex", Text, run_regex)
