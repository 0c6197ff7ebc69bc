// Built-ins that work on values and functions as such: assume1,
// assume_no_enum, noenum, matches, clone, run, thread, await.
#include <string>
#include <vector>

#include "base/fast_paths.h"
#include "base/fatal.h"
#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"
#include "script/val_data/thread.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

// The starts of the messages that name the built-in they come from.
std::string calling(F f) { return "Warn: calling " + std::string(name(f)) + " on a value of type "; }
std::string assumption_failed(F f) { return "ASSUMPTION FAILED: " + std::string(name(f)) + " :: "; }
std::string run_or_thread() { return std::string(name(F::Run)) + "/" + std::string(name(F::Thread)); }

// ---- assume1 / assume_no_enum ----

// Accepts one or two arguments, the second (the message) a string.
bool message_arg_ok(const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (args.size() == 1) return true;
  return args.size() == 2 && fits(args[1], string_type(), info);
}

// True for `()` alone; a tuple with one or more positions is not empty.
bool is_empty_tuple(const VSingleType& t) {
  const auto* tuple = t.as<VSingleType::Tuple>();
  return tuple != nullptr && tuple->positions.empty();
}

bool is_enum(const VSingleType& t) {
  return t.is<VSingleType::EnumVariant>() || t.is<VSingleType::EnumVariantS>();
}

// assume1 looks through custom types: a value of one is a value of its
// declared type, so only the expanded alternatives say which tuples it can be.
bool can_take_assume1(const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (args.empty()) return false;
  bool some_empty = false;
  bool some_other = false;
  for (const auto& t : expand_custom(args[0], info).types) {
    const auto* tuple = t.as<VSingleType::Tuple>();
    if (tuple != nullptr && tuple->positions.size() >= 2) return false;
    (is_empty_tuple(t) ? some_empty : some_other) = true;
  }
  const std::string shown = args[0].to_string();
  if (!some_empty) {
    base::write_stderr(calling(F::Assume1) + shown +
                       ", which will never be a length-0 tuple and therefore cannot fail.\n");
  }
  if (!some_other) {
    base::write_stderr(calling(F::Assume1) + shown + ", which will always be a length-0 tuple!\n");
  }
  return message_arg_ok(args, info);
}

bool can_take_assume_no_enum(const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (args.empty()) return false;
  bool some_enum = false;
  bool some_other = false;
  for (const auto& t : args[0].types) (is_enum(t) ? some_enum : some_other) = true;
  const std::string shown = args[0].to_string();
  if (!some_enum) {
    base::write_stderr(calling(F::AssumeNoEnum) + shown +
                       ", which will never be an enum and therefore cannot fail.\n");
  }
  if (!some_other) {
    base::write_stderr(calling(F::AssumeNoEnum) + shown + ", which will always be an enum!\n");
  }
  return message_arg_ok(args, info);
}

// The static counterpart of run_assume1: `()` drops out because the run stops on it, a one-element
// tuple gives its element's type, and other alternatives stay. For example `()/(int)/string` gives
// `int/string`. Longer tuples add nothing, as the check has refused them.
VType returns_assume1(const VType& t, const GlobalScriptInfo& info) {
  VType out;
  for (const auto& alt : expand_custom(t, info).types) {
    const auto* tuple = alt.as<VSingleType::Tuple>();
    if (tuple == nullptr) {
      out |= VType(alt);
    } else if (tuple->positions.size() == 1) {
      out |= tuple->positions[0];
    }
  }
  // Has no alternatives when the argument can only be `()`: such a call never gives a value.
  return out;
}

// Enum alternatives drop out because run_assume_no_enum stops on them; an argument type made up of
// enums alone leaves a type without alternatives.
VType returns_assume_no_enum(const VType& t) {
  VType out;
  for (const auto& alt : t.types) {
    if (!is_enum(alt)) out |= VType(alt);
  }
  return out;
}

// The message of a failed assumption: argument 1 when it gives a string.
// Evaluated only here, on the failure path.
std::string assumption_message(const Args& args) {
  if (args.size() < 2) return "";
  VData v = args.run(1);
  const auto* s = v.as<VDataEnum::String>();
  return s != nullptr ? s->text : std::string();
}

}  // namespace

VData run_assume1(const Args& args) {
  if (args.empty()) missing_argument(F::Assume1, 0);
  VData keep;
  // The message runs only once the value is no longer needed.
  const VData& v = args.value_of(0, keep, true);
  const auto* tuple = v.as<VDataEnum::Tuple>();
  if (tuple == nullptr) return v;
  const auto& elements = tuple->elements;
  if (elements.size() == 1) return elements[0];
  if (!elements.empty()) guard_failed(F::Assume1, "on a tuple of two or more elements");
  assume1_failed(args);
}

void assume1_failed(const Args& args) {
  base::fatal_stop(assumption_failed(F::Assume1) + assumption_message(args));
}

VData run_assume_no_enum(const Args& args) {
  VData v = eval_arg(args, 0, F::AssumeNoEnum);
  if (!v.is<VDataEnum::EnumVariant>()) return v;
  std::string found = v.to_string(args.info().get());
  base::fatal_stop(assumption_failed(F::AssumeNoEnum) + "found " + found +
                   " :: " + assumption_message(args));
}

namespace {

// ---- run / thread / await: static rules ----

// Every signature of every alternative takes `k` arguments; one warning per
// function alternative. A type without alternatives is accepted silently.
bool can_take_call(const std::vector<VType>& args) {
  if (args.empty()) return false;
  const size_t k = args.size() - 1;
  for (const auto& alt : args[0].types) {
    const auto* fn = alt.as<VSingleType::Function>();
    if (fn == nullptr) return false;
    for (const auto& sig : fn->signatures) {
      if (sig.args.size() != k) return false;
    }
    base::write_stderr("Warn: Function inputs aren't type checked yet!)\n");
  }
  return true;
}

VType returns_run(const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (args.empty()) base::internal_error(run_or_thread() + " without arguments");
  const std::vector<VType> call_args(args.begin() + 1, args.end());
  VType out;
  for (const auto& alt : args[0].types) {
    const auto* fn = alt.as<VSingleType::Function>();
    if (fn == nullptr) base::internal_error(run_or_thread() + " on a value that isn't a function");
    // Every signature takes exactly as many arguments as the call passes
    // (the check made sure), so the shared rule of calls applies as it is.
    out |= applying_outputs(fn->signatures, call_args, info);
  }
  return out;
}

// The union of what the thread alternatives give: a thread of int or a thread of string awaits to
// `int/string`.
VType returns_await(const VType& t) {
  VType out;
  for (const auto& alt : t.types) {
    const auto* th = alt.as<VSingleType::Thread>();
    if (th == nullptr) guard_failed(F::Await, "on a value that isn't a thread");
    out |= th->result;
  }
  return out;
}

// ---- run / thread / await: running ----

// Runs the function argument; the value keeps the function alive while
// it runs (its body may assign another function to the same variable).
VData eval_function(const Args& args, F who) {
  VData v = eval_arg(args, 0, who);
  const auto* fn = v.as<VDataEnum::Function>();
  if (fn == nullptr || fn->function == nullptr) {
    wrong_kind(who, "on a value that isn't a function");
  }
  const FunctionBody& f = *fn->function;
  if (f.inputs.size() != args.size() - 1 || f.input_types.size() != f.inputs.size()) {
    base::internal_error(std::string(name(who)) +
                         " with an argument count other than the function's");
  }
  return v;
}

const FunctionBody& function_in(const VData& v) { return *v.as<VDataEnum::Function>()->function; }

// The compiler does not compare these arguments with the parameters, so a
// value the body was never typed for would reach it: stop instead.
void check_argument(const VData& value, const VSingleType& single, const FunctionBody& f, size_t i,
                    const GSInfo& info, F who) {
  if (fits(VType(single), f.input_types[i], *info)) return;
  base::fatal_stop(std::string(name(who)) + ": argument " + std::to_string(i + 1) + " (" +
                   value.to_string(info.get()) + ", of type " + single.to_string(info.get()) +
                   ") does not fit the parameter's type " + f.input_types[i].to_string(info.get()));
}

Cell& cell_at(VariableTable& table, uint64_t slot, F who) {
  if (slot >= table.size())
    base::internal_error(std::string(name(who)) + " parameter slot outside the table");
  return table[slot];
}

}  // namespace

void pass_run_argument(const FunctionBody& f, size_t i, VData value, VariableTable& table,
                       const GSInfo& info) {
  if (!base::fast::kShortcutRunners || fits_by_kind(value, f.input_types[i]) != true)
    check_argument(value, value.out_single(), f, i, info, F::Run);
  store_value(*cell_at(table, f.inputs[i], F::Run), value);
}

VData run_run(const Args& args) {
  const VData function = eval_function(args, F::Run);
  const FunctionBody& fn = function_in(function);
  for (size_t i = 0; i < fn.inputs.size(); ++i)
    pass_run_argument(fn, i, args.run(i + 1), args.table(), args.info());
  return fn.run(args.table(), args.info());
}

VData run_thread(const Args& args) {
  std::shared_ptr<const FunctionBody> fn =
      eval_function(args, F::Thread).as<VDataEnum::Function>()->function;
  const GSInfo& info = args.info();
  VariableTable copy = args.table();
  std::vector<VSingleType> singles;
  singles.reserve(fn->inputs.size());
  for (size_t i = 0; i < fn->inputs.size(); ++i) {
    VData v = args.run(i + 1);
    VSingleType single = v.out_single();
    check_argument(v, single, *fn, i, info, F::Thread);
    cell_at(copy, fn->inputs[i], F::Thread) = make_cell(std::move(v));
    singles.push_back(std::move(single));
  }
  // A run-time type can fit an entry without equalling it (a list whose
  // element type is narrower than declared): then the rule of a call's
  // static type gives the thread's type.
  VType result_type;
  if (auto exact = fn->out(singles)) {
    result_type = std::move(*exact);
  } else {
    result_type = call_out_type(fn->input_output_map,
                                std::vector<VType>(singles.begin(), singles.end()), *info);
  }
  auto handle = start_script_thread(
      [fn, copy = std::move(copy), info]() mutable { return fn->run(copy, info); });
  return VData::thread(std::move(handle), std::move(result_type));
}

VData run_await(const Args& args) {
  VData v = eval_arg(args, 0, F::Await);
  const auto* th = v.as<VDataEnum::Thread>();
  if (th == nullptr || th->handle == nullptr) wrong_kind(F::Await, "on a value that isn't a thread");
  return th->handle->get();
}

std::optional<VData> take_matches(const Args& args) {
  return VDataEnum::matches(eval_arg(args, 0, F::Matches));
}

VData run_matches(const Args& args) { return some_or_nothing(take_matches(args)); }

VData run_clone(const Args& args) {
  VData v = eval_arg(args, 0, F::Clone);
  VariableCell* cell = v.as<VDataEnum::Reference>();
  if (cell == nullptr) wrong_kind(F::Clone, "of a value that isn't a reference");
  CellLock lock(*cell);
  return lock.value().clone();
}

bool can_take_functions(BuiltinFunction f, const std::vector<VType>& args,
                        const GlobalScriptInfo& info) {
  switch (f) {
    case F::Assume1: return can_take_assume1(args, info);
    case F::AssumeNoEnum: return can_take_assume_no_enum(args, info);
    case F::Noenum:
    case F::Matches: return args.size() == 1;
    case F::Clone: {
      if (args.size() != 1 || args[0].types.empty()) return false;
      for (const auto& t : args[0].types) {
        if (!t.is<VSingleType::Reference>()) return false;
      }
      return true;
    }
    case F::Run:
    case F::Thread: return can_take_call(args);
    case F::Await: {
      if (args.size() != 1) return false;
      for (const auto& t : args[0].types) {
        if (!t.is<VSingleType::Thread>()) return false;
      }
      return true;
    }
    default: base::internal_error("not a function built-in");
  }
}

VType returns_functions(BuiltinFunction f, const std::vector<VType>& args,
                        const GlobalScriptInfo& info) {
  if (args.empty() && f != F::Run && f != F::Thread)
    base::internal_error("built-in type without arguments");
  switch (f) {
    case F::Assume1: return returns_assume1(args[0], info);
    case F::AssumeNoEnum: return returns_assume_no_enum(args[0]);
    case F::Noenum: return VType(args[0]).noenum(info);
    case F::Matches: return VType::empty_tuple() | tuple_of({args[0].matches(info).second});
    case F::Clone: {
      auto inner = args[0].dereference();
      if (!inner) guard_failed(F::Clone, "of a type that isn't a reference");
      return std::move(*inner);
    }
    case F::Run: return returns_run(args, info);
    case F::Thread: return VType(VSingleType::Thread{returns_run(args, info)});
    case F::Await: return returns_await(args[0]);
    default: base::internal_error("not a function built-in");
  }
}

VData run_noenum(const Args& args) {
  VData v = eval_arg(args, 0, F::Noenum);
  if (auto* e = v.as<VDataEnum::EnumVariant>()) return e->inner;
  return v;
}

}  // namespace script::builtins
