// Compile-error messages and turning numbers inside types back into names.
#include <string>

#include "base/overload.h"
#include "script/to_runnable/budget.h"
#include "script/to_runnable/compile.h"

namespace script {

namespace {

// Puts a space before each type, so the text follows the caller's colon directly, and an empty
// list leaves just the colon and the closing period.
void arg_list(std::string& out, const std::vector<VType>& args, const GlobalScriptInfo* info) {
  for (const auto& a : args) {
    out += ' ';
    a.fmtgs(out, info);
  }
}

}  // namespace

// Appends to `out` without clearing it, so a caller can put text in front. The visitor has no
// catch-all: a new alternative in ToRunnableError::Variant does not compile until it gets its
// message here. `info` may be null and is handed on to each type as it is.
void ToRunnableError::fmtgs(std::string& out, const GlobalScriptInfo* info) const {
  using E = ToRunnableError;
  auto type = [&](const VType& t) { t.fmtgs(out, info); };
  std::visit(
      base::Overload{
          [&](const E::MainFunctionWrongInput&) {
            out += "Main function had the wrong input. This is a bug and should never happen.";
          },
          [&](const E::UndefinedVariable& x) {
            out += "Cannot use variable \"" + x.name + "\" as it isn't defined (yet?).";
          },
          [&](const E::UndefinedFunction& x) {
            out += "Cannot use function \"" + x.name + "\" as it isn't defined (yet?).";
          },
          [&](const E::UnknownTypeName& x) { out += "Unknown type \"" + x.name + "\"."; },
          [&](const E::DeclareWithDereference& x) {
            out += "Cannot declare a variable and dereference it (variable '" + x.name + "').";
          },
          [&](const E::DereferenceTooDeep& x) {
            out += "Cannot dereference type ";
            type(x.type);
            out += std::to_string(x.count) + " times (stopped at ";
            type(x.reached);
            out += ")";
          },
          [&](const E::ArgumentCountMismatch& x) {
            out += "Tried to call function \"" + x.name + "\", which takes " +
                   std::to_string(x.expected) + " arguments, with " + std::to_string(x.given) +
                   " arguments instead.";
          },
          [&](const E::TypeMismatch& x) {
            out += "Invalid type: Expected ";
            type(x.expected);
            out += " but found ";
            type(x.found);
            out += ", which includes ";
            type(x.problematic);
            out += " which is not covered.";
          },
          [&](const E::SwitchNotExhaustive& x) {
            // Prints the types as they come: the error carries them already in by-name form, so
            // nothing is converted here.
            out += "Switch! statement, but not all types covered. Types to cover: ";
            type(x.types);
          },
          [&](const E::InvalidMatchCondition& x) {
            out += "match statement condition returned ";
            type(x.type);
            out += ", which is not necessarily a tuple of size 0 to 1.";
          },
          [&](const E::FixedIndexUnavailable& x) {
            out += "Cannot use fixed-index " + std::to_string(x.index) + " on type ";
            type(x.type);
            out += ".";
          },
          [&](const E::BuiltinArgumentsRejected& x) {
            out += "Wrong arguments for builtin function \"" + x.name + "\":";
            arg_list(out, x.args, info);
            out += ".";
          },
          [&](const E::LibraryArgumentsRejected& x) {
            out += "Wrong arguments for library function " + x.name + ":";
            arg_list(out, x.args, info);
            out += ".";
          },
          [&](const E::ForContainerNotIterable&) {
            out += "For loop: container had no inner types, cannot iterate.";
          },
          [&](const E::OutputTypeMismatch& x) {
            out += "the statement requires its output type to be ";
            type(x.required);
            out += ", but its real output type is ";
            type(x.real);
            out += ", which doesn't fit in the required type because of the problematic types ";
            type(x.problematic);
            out += ".";
          },
          [&](const E::CompileTooLarge& x) {
            using T = E::CompileTooLarge;
            out += "The script is too large to compile: ";
            // The cause was settled in budget.cpp by comparing all work with four times the work
            // done outside repeated compiles. With 100 units of such first work, a total of 400
            // still blames the statements and 401 blames the definitions. Both phrases must read
            // on into "need more than", which is why the longer one ends with a comma.
            out += x.cause == T::Cause::Statements
                       ? "its statements"
                       : "its function definitions, compiled once for every combination of "
                         "their parameters' types and again with every compile of the body "
                         "around them,";
            out += " need more than ";
            // Prints the same constants that spend() compares against, so the message follows a
            // changed limit. When both limits are passed, too_large reports the variables.
            out += x.limit == T::Limit::Work
                       ? std::to_string(to_runnable::kMaxCompileWork) + " steps of work."
                       : std::to_string(to_runnable::kMaxVariableSlots) + " variables.";
          },
      },
      v);
}

std::string ToRunnableError::to_string(const GlobalScriptInfo* info) const {
  std::string out;
  fmtgs(out, info);
  return out;
}

}  // namespace script

namespace script::to_runnable {

namespace {

// Rewrites one alternative in place, going down through tuples, lists, references and enum
// variants. If number 3 is registered as "some", the variant 3 around an int becomes the variant
// "some" around an int.
void readable_single(VSingleType& t, const GlobalScriptInfo& info) {
  if (auto* x = t.as<VSingleType::Tuple>()) {
    for (auto& p : x->positions) make_readable(p, info);
  } else if (auto* x = t.as<VSingleType::List>()) {
    make_readable(x->element, info);
  } else if (auto* x = t.as<VSingleType::Reference>()) {
    // A reference holds one single type rather than a set of alternatives, so the call goes to
    // this function and not to make_readable.
    readable_single(*x->inner, info);
  } else if (auto* x = t.as<VSingleType::EnumVariant>()) {
    // The inner type is converted before the name is looked up, so it becomes readable even when
    // the number has no name and the variant itself stays as it is.
    make_readable(x->inner, info);
    if (const std::string* name = info.enum_variant_name(x->number)) {
      // `x` points into `t`. The new value is complete, with the inner type moved into it, before
      // the assignment replaces what `x` points to; `x` must not be used afterwards.
      t = VSingleType::EnumVariantS{*name, std::move(x->inner)};
    }
  } else if (auto* x = t.as<VSingleType::EnumVariantS>()) {
    // Already has its name, but numbers may remain further inside.
    make_readable(x->inner, info);
  } else if (auto* x = t.as<VSingleType::CustomType>()) {
    // An index whose name a later definition took keeps its number.
    if (const std::string* name = info.custom_type_name(x->index)) {
      // Only the name is put in; the type's definition is not entered, so a custom type that
      // mentions itself cannot make this recurse without end.
      t = VSingleType::CustomTypeS{*name};
    }
  }
}

}  // namespace

// Changes `t` itself, so pass a copy if the numbered form is still needed: the named forms are
// meant for messages.
void make_readable(VType& t, const GlobalScriptInfo& info) {
  for (auto& alt : t.types) readable_single(alt, info);
}

}  // namespace script::to_runnable
