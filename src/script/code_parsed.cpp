/*
 * Builds parsed statements and prints the tree back as script-like text. Printing is recursive: a
 * statement writes its target, then hands its kind to Printer, which calls back into the
 * statements, blocks and functions nested in it. All of them append to one string and pass the
 * type tables down, except that type definitions and macros print without them.
 */
#include "script/code_parsed.h"

#include <string>

namespace script {

// A large script is mostly statements: these bounds keep a parsed one near
// a hundred bytes (the statement, and its kind in an allocation of its own).
static_assert(sizeof(SStatement) <= 32);
// A kind that outgrows this bound stops the build; holding its larger parts in a Box or
// OptionalBox makes it smaller again.
static_assert(sizeof(SStatementEnum) <= 64);

SStatement SStatement::make(SStatementEnum kind) {
  return SStatement{std::nullopt, Box<SStatementEnum>(std::move(kind)), std::nullopt};
}

// Consumes the statement it is called on and returns it with the type set, so calls can be chained
// on a temporary. The explicit move is needed because *this is an lvalue even here.
SStatement SStatement::force_output_type(VType type) && {
  forced_output_type = std::move(type);
  return std::move(*this);
}

SStatement SStatementEnum::to() && { return SStatement::make(std::move(*this)); }

void SStatement::fmtgs(std::string& out, const TypeTables* info) const {
  // A target x with two dereferences and a forced type starts as "**x::", followed by the type and
  // " = ".
  if (output_to) {
    out.append(output_to->second, '*');
    out += output_to->first;
    if (forced_output_type) {
      out += "::";
      forced_output_type->fmtgs(out, info);
    }
    out += " = ";
  }
  statement->fmtgs(out, info);
}

std::string SStatement::to_string(const TypeTables* info) const {
  std::string out;
  fmtgs(out, info);
  return out;
}

// A single statement prints without brackets, so such a block looks the same as the bare
// statement. An empty one still needs "{}" to show at all.
void SBlock::fmtgs(std::string& out, const TypeTables* info) const {
  if (statements.empty()) {
    out += "{}";
  } else if (statements.size() == 1) {
    statements.front().fmtgs(out, info);
  } else {
    out += "{\n";
    for (const auto& s : statements) {
      s.fmtgs(out, info);
      out += '\n';
    }
    out += '}';
  }
}

void SFunction::fmtgs(std::string& out, const TypeTables* info) const {
  out += '(';
  bool first = true;
  for (const auto& [name, type] : inputs) {
    if (!first) out += ' ';
    first = false;
    out += name;
    out += ' ';
    type.fmtgs(out, info);
  }
  out += ") ";
  block.fmtgs(out, info);
}

namespace {

// Holds a reference to the caller's string, so it must not outlive the call that made it. Each
// kind in the variant needs an overload here, or the visit does not compile.
struct Printer {
  std::string& out;
  const TypeTables* info;

  void operator()(const SStatementEnum::Value& s) { s.value.fmtgs(out, info); }
  void operator()(const SStatementEnum::Tuple& s) {
    out += '[';
    for (size_t i = 0; i < s.elements.size(); ++i) {
      if (i > 0) out += ' ';
      s.elements[i].fmtgs(out, info);
    }
    out += ']';
  }
  // The closing dots tell a list from a tuple: two elements a and b print as "[a b ...]" here and
  // as "[a b]" there, and an empty list as "[...]".
  void operator()(const SStatementEnum::List& s) {
    out += '[';
    for (const auto& e : s.elements) {
      e.fmtgs(out, info);
      out += ' ';
    }
    out += "...]";
  }
  void operator()(const SStatementEnum::Variable& s) {
    if (s.is_ref) out += '&';
    out += s.name;
  }
  void operator()(const SStatementEnum::FunctionCall& s) {
    out += s.name;
    out += '(';
    for (const auto& a : s.args) a.fmtgs(out, info);
    out += ')';
  }
  void operator()(const SStatementEnum::FunctionDefinition& s) {
    // A function without a name starts directly with its bracketed inputs.
    if (s.name) out += *s.name;
    s.function.fmtgs(out, info);
  }
  void operator()(const SStatementEnum::Block& s) { s.block.fmtgs(out, info); }
  void operator()(const SStatementEnum::If& s) {
    out += "if ";
    s.condition.fmtgs(out, info);
    out += ' ';
    s.then.fmtgs(out, info);
    if (s.otherwise) {
      out += " else ";
      s.otherwise->fmtgs(out, info);
    }
  }
  void operator()(const SStatementEnum::Loop& s) {
    out += "loop ";
    s.body.fmtgs(out, info);
  }
  void operator()(const SStatementEnum::For& s) {
    out += "for ";
    out += *s.var;
    out += ' ';
    s.container.fmtgs(out, info);
    out += ' ';
    s.body.fmtgs(out, info);
  }
  void operator()(const SStatementEnum::Switch& s) {
    // The exclamation mark is the only trace of force in the text.
    out += s.force ? "switch! " : "switch ";
    out += *s.var;
    out += " {\n";
    for (const auto& [type, action] : s.cases) {
      type.fmtgs(out, info);
      out += ' ';
      action.fmtgs(out, info);
      out += '\n';
    }
    out += '}';
  }
  void operator()(const SStatementEnum::Match& s) {
    out += "match ";
    out += s.var;
    out += " {";
    for (const auto& [condition, action] : s.arms) {
      condition.fmtgs(out, info);
      out += ' ';
      action.fmtgs(out, info);
      out += '\n';
    }
    out += '}';
  }
  void operator()(const SStatementEnum::IndexFixed& s) {
    s.statement.fmtgs(out, info);
    out += '.';
    out += std::to_string(s.index);
  }
  void operator()(const SStatementEnum::EnumVariant& s) {
    out += s.name;
    out += ": ";
    s.inner.fmtgs(out, info);
  }
  void operator()(const SStatementEnum::TypeDefinition& s) {
    out += "type ";
    out += s.name;
    out += ' ';
    s.type.fmtgs(out, nullptr);  // always without the tables
  }
  void operator()(const SStatementEnum::Macro& s) {
    out += "!(";
    // Takes no tables, as the value was made by another script.
    s.macro.fmtgs(out);
    out += ')';
  }
};

}  // namespace

void SStatementEnum::fmtgs(std::string& out, const TypeTables* info) const {
  std::visit(Printer{out, info}, v);
}

}  // namespace script
