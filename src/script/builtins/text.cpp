// Built-ins for texts: byte comparisons (contains, starts_with, ends_with),
// character positions (index_of, substring), trim and regex.
#include <re2/re2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/utf8.h"
#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

// string/&string
const VType& string_or_reference() {
  // Built on the first call and shared afterwards, so callers may keep the reference.
  static const VType t({VSingleType::String{}, VSingleType::reference_to(VSingleType::String{})});
  return t;
}

// True for an empty list, so callers check the number of arguments themselves.
bool all_fit(const std::vector<VType>& args, const VType& t, const GlobalScriptInfo& info) {
  for (const VType& arg : args) {
    if (!fits(arg, t, info)) return false;
  }
  return true;
}

// Positions count characters and become byte offsets before the cut. On "abcdef", start 1 with end
// 4 gives "bcd", as does start 1 with end -3; without an end it gives "bcdef".
std::string substring(std::string_view text, int64_t start, std::optional<int64_t> end) {
  const uint64_t first = start < 0 ? 0 : static_cast<uint64_t>(start);
  const size_t begin = base::advance_chars(text, 0, first);
  if (!end) return std::string(text.substr(begin));
  size_t stop = 0;
  if (*end >= 0) {
    const auto last = static_cast<uint64_t>(*end);
    // Tested before the unsigned subtraction below, which would wrap round: start 4 with end 2
    // yields an empty text.
    if (last <= first) return std::string();
    stop = base::advance_chars(text, begin, last - first);
  } else {
    // A negative end is a length, not a position from the end.
    const uint64_t length = 0 - static_cast<uint64_t>(*end);
    // The negation above is done unsigned, so that even the smallest int64_t, which has no
    // positive counterpart, gives its true size.
    stop = base::advance_chars(text, begin, length);
  }
  return std::string(text.substr(begin, stop - begin));
}

// ---- index_of ----

VData index_of(std::string_view hay, std::string_view needle) {
  // Without this an empty needle would be found at 0 in an empty hay.
  if (hay.empty()) return VData::empty_tuple();
  const size_t at = hay.find(needle);
  if (at == std::string_view::npos) return VData::empty_tuple();
  // The search gives a byte offset, but scripts count characters: "!" in "né!" is at byte 3, which
  // is position 2.
  return VData::integer(static_cast<int64_t>(base::char_count(hay.substr(0, at))));
}

// Returns the text in place, so when v lies in a cell the caller must hold that cell's lock for as
// long as it uses the result.
const std::string& text_in(const VData& v) {
  const auto* s = v.as<VDataEnum::String>();
  if (!s) wrong_kind(F::IndexOf, "on a non-text");
  return s->text;
}

}  // namespace

VData run_index_of(const Args& args) {
  expect_args(F::IndexOf, args, 2);
  // Both arguments are evaluated before any lock is taken, so no argument runs while a cell is
  // held.
  const VData a = eval_arg(args, 0, F::IndexOf);
  const VData b = eval_arg(args, 1, F::IndexOf);
  VariableCell* ra = a.as<VDataEnum::Reference>();
  VariableCell* rb = b.as<VDataEnum::Reference>();
  if (ra && rb) {
    // The cell's lock is not re-entrant: one cell twice is answered unlocked.
    if (ra == rb) return VData::integer(0);
    CellLockPair locks(*ra, *rb);
    return index_of(text_in(ra->value), text_in(rb->value));
  }
  if (ra) {
    CellLock lock(*ra);
    return index_of(text_in(lock.value()), text_in(b));
  }
  if (rb) {
    CellLock lock(*rb);
    return index_of(text_in(a), text_in(lock.value()));
  }
  return index_of(text_in(a), text_in(b));
}

namespace {

// ---- regex ----

// All non-overlapping matches, left to right. After an empty match the
// search goes on one character later; an empty match right where the
// previous match ended is no match of its own.
std::vector<std::string> all_matches(const RE2& re, std::string_view text) {
  std::vector<std::string> found;
  const re2::StringPiece whole(text.data(), text.size());
  size_t pos = 0;
  std::optional<size_t> last_end;
  while (pos <= text.size()) {
    re2::StringPiece m;
    // Passing the whole text with an offset, not a shortened text, lets ^ and \b take account of
    // what precedes pos. Only the full match is asked for, never capture groups.
    if (!re.Match(whole, pos, text.size(), RE2::UNANCHORED, &m, 1)) break;
    const auto start = static_cast<size_t>(m.data() - text.data());
    const size_t end = start + m.size();
    if (start == end) {
      // For a* on "baac", the empty match at 0 is kept, "aa" ends at 3, the empty match at 3 is
      // dropped and the one at 4 is kept.
      if (last_end != end) found.emplace_back();
      // No character is left to step over, and searching here again would find the same match for
      // ever.
      if (start == text.size()) break;
      pos = base::advance_chars(text, start, 1);
    } else {
      found.emplace_back(m.data(), m.size());
      pos = end;
    }
    last_end = end;
  }
  return found;
}

}  // namespace

VData run_regex(const Args& args) {
  expect_args(F::Regex, args, 2);
  const std::string text = eval_string(args, 0, F::Regex);
  const std::string pattern = eval_string(args, 1, F::Regex);
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 re(re2::StringPiece(pattern.data(), pattern.size()), options);
  // A pattern that does not compile becomes an error value for the script, and must be caught
  // before any matching.
  if (!re.ok()) return VData::err(re.error());
  std::vector<VData> matches;
  for (std::string& m : all_matches(re, text)) matches.push_back(VData::string(std::move(m)));
  return VData::list(string_type(), std::move(matches));
}

namespace {

// ---- the rest ----

VData compare(F f, const Args& args) {
  expect_args(f, args, 2);
  const std::string x = eval_string(args, 0, f);
  const std::string y = eval_string(args, 1, f);
  // An empty y gives true in all three comparisons.
  switch (f) {
    case F::Contains: return VData::boolean(x.find(y) != std::string_view::npos);
    case F::StartsWith: return VData::boolean(x.starts_with(y));
    case F::EndsWith: return VData::boolean(x.ends_with(y));
    default: guard_failed(f, "as a text comparison");
  }
}

}  // namespace

VData run_substring(const Args& args) {
  if (args.size() != 2 && args.size() != 3) guard_failed(F::Substring, "without 2 or 3 args");
  const std::string text = eval_string(args, 0, F::Substring);
  const int64_t start = eval_int(args, 1, F::Substring);
  std::optional<int64_t> end;
  if (args.size() == 3) end = eval_int(args, 2, F::Substring);
  return VData::string(substring(text, start, end));
}

bool can_take_text(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  switch (f) {
    case F::Contains:
    case F::StartsWith:
    case F::EndsWith:
    case F::Regex: return args.size() == 2 && all_fit(args, string_type(), info);
    case F::IndexOf: return args.size() == 2 && all_fit(args, string_or_reference(), info);
    case F::Trim: return args.size() == 1 && fits(args[0], string_type(), info);
    case F::Substring:
      // The size test comes first because the range below starts at the second argument and needs
      // it to exist.
      return (args.size() == 2 || args.size() == 3) && fits(args[0], string_type(), info) &&
             all_fit({args.begin() + 1, args.end()}, int_type(), info);
    default: guard_failed(f, "in the text group");
  }
}

// These types must cover whatever the run functions yield: index_of gives an empty tuple when
// nothing is found, and regex an error for a bad pattern.
VType returns_text(F f, const std::vector<VType>&, const GlobalScriptInfo&) {
  switch (f) {
    case F::Contains:
    case F::StartsWith:
    case F::EndsWith: return VType(VSingleType::Bool{});
    case F::IndexOf: return VType::empty_tuple() | int_type();
    case F::Trim:
    case F::Substring: return string_type();
    case F::Regex: return list_of(string_type()) | err_of(string_type());
    default: guard_failed(f, "in the text group");
  }
}

VData run_contains(const Args& args) { return compare(F::Contains, args); }

VData run_starts_with(const Args& args) { return compare(F::StartsWith, args); }

VData run_ends_with(const Args& args) { return compare(F::EndsWith, args); }

VData run_trim(const Args& args) {
  expect_args(F::Trim, args, 1);
  // The evaluated text is a temporary that lives until the end of this full expression, so the
  // result is copied out of it in time.
  return VData::string(std::string(base::trim_white_space(eval_string(args, 0, F::Trim))));
}

}  // namespace script::builtins
