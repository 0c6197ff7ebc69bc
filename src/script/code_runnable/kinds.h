// The one list of the runnable tree's kinds of operation, in variant order.
// For each: its payload (a struct of RStatementEnum, code_runnable.h); where
// the tree's variant holds it, `InPlace` or `Apart` (in a Box of its own:
// the larger kinds, so that every operation, a constant too, stays small);
// and how its runner is had: `Runs` names the kind's run function, which
// takes the payload, and `Chooses` a function that picks the runners for
// the node (interpreter.cpp, shortcuts.cpp). The variant, `held_apart`, the
// dispatch that gives each operation its runners, the wrappers that run a
// statement and the kind names of the tree printer follow from this list:
// a kind is added here, with its payload, its type rule (tree.cpp), its run
// function, its sub-statements for the printer (dump.cpp) and its compile.
#pragma once

#define VELK_RUNNABLE_KINDS(X)                              \
  X(Value, InPlace, Runs, run_value)                        \
  X(Tuple, InPlace, Runs, run_tuple)                        \
  X(List, InPlace, Runs, run_list)                          \
  X(Variable, InPlace, Chooses, variable_runners)           \
  X(FunctionCall, InPlace, Runs, run_call)                  \
  X(BuiltinFunctionCall, InPlace, Chooses, builtin_runners) \
  X(LibFunctionCall, Apart, Runs, run_lib_call)             \
  X(Block, InPlace, Chooses, block_runners)                 \
  X(If, Apart, Runs, run_if)                                \
  X(Loop, Apart, Runs, run_loop)                            \
  X(For, Apart, Runs, run_for)                              \
  X(Switch, Apart, Runs, run_switch)                        \
  X(Match, InPlace, Runs, run_match)                        \
  X(IndexFixed, Apart, Chooses, index_runners)              \
  X(EnumVariant, Apart, Runs, run_enum_variant)

// The variant's alternative for a kind held in place or apart.
#define VELK_RUNNABLE_HELD_InPlace(kind) kind
#define VELK_RUNNABLE_HELD_Apart(kind) Box<kind>
