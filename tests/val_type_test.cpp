// Static types: union, printing, enum numbering and the type rules.
#include <gtest/gtest.h>

#include "script/global_info.h"
#include "script/val_type.h"

namespace script {
namespace {

using S = VSingleType;

// Short builders for the tables below.
S b() { return S::Bool{}; }
S i() { return S::Int{}; }
S f() { return S::Float{}; }
S s() { return S::String{}; }
S tup(std::vector<VType> positions) { return S::Tuple{std::move(positions)}; }
S lst(VType e) { return S::List{std::move(e)}; }
S ref(S inner) { return S::reference_to(std::move(inner)); }
S ev(uint64_t n, VType inner) { return S::EnumVariant{n, std::move(inner)}; }
S ct(uint64_t index) { return S::CustomType{index}; }
S fn(std::vector<S::Signature> sigs) { return S::Function{std::move(sigs)}; }
S thr(VType t) { return S::Thread{std::move(t)}; }
// Takes the alternatives exactly as given, duplicates included; cases that expect int/int depend
// on this.
VType u(std::vector<S> alts) { return VType(std::move(alts)); }
// The type without alternatives, which no value has. It prints as empty text and is not the same
// as std::nullopt in the optional results below.
VType none() { return VType(); }

std::string text(const VType& t, const GlobalScriptInfo* info = nullptr) {
  return t.to_string(info);
}

// The union keeps the left side untouched and appends a right alternative only if it is not there
// yet. int/int with int stays int/int, while int with string/string appends the first string and
// finds the second already present. Order inside an alternative counts, so [int/string] and
// [string/int] are both kept.
TEST(VTypeUnion, KeepsLeftOrderAndDropsOnlyAppendedDuplicates) {
  struct Case {
    VType a, b;
    std::string expected;
  };
  std::vector<Case> cases = {
      {u({i(), i()}), i(), "int/int"},
      {i(), u({s(), s()}), "int/string"},
      {none(), none(), ""},
      {s(), i(), "string/int"},
      {tup({u({i(), s()})}), tup({u({s(), i()})}), "[int/string]/[string/int]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(c.a | c.b), c.expected);
    // Repeats the union with an expiring left operand, which must give the same text; the copy
    // leaves the table entry intact.
    VType moved = c.a;
    EXPECT_EQ(text(std::move(moved) | c.b), c.expected);
  }
}

TEST(VTypePrint, WithoutTables) {
  struct Case {
    VType t;
    std::string expected;
  };
  // A signature prints its inputs and then its result, so "(int int float)" takes two ints and
  // gives a float, and "(int)" takes nothing. The text can be ambiguous: a tuple with one position
  // of no type prints "[]" just like the empty tuple.
  std::vector<Case> cases = {
      {none(), ""},
      {tup({none()}), "[]"},
      {tup({}), "[]"},
      {lst(none()), "[ ...]"},
      {lst(u({i(), s()})), "[int/string ...]"},
      {tup({i(), u({s(), f()})}), "[int string/float]"},
      {ev(0, s()), "0(string)"},
      {ct(3), "[custom type #3]"},
      {ref(ref(i())), "&&int"},
      {u({ref(i()), ref(s())}), "&int/&string"},
      {fn({{{i(), i()}, f()}}), "fn((int int float))"},
      {fn({{{i()}, i()}, {{f()}, f()}}), "fn((int int)(float float))"},
      {fn({{{}, i()}}), "fn((int))"},
      {fn({}), "fn()"},
      {thr(i()), "thread(int)"},
      {u({b(), S::EnumVariantS{"Some", i()}, S::CustomTypeS{"point"}}), "bool/Some(int)/point"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.t), c.expected);
}

TEST(VTypePrint, WithTablesNamesVariantsAndCustomTypes) {
  GlobalScriptInfo info;
  info.custom_types = {i(), s()};
  info.custom_type_names["point"] = 1;  // index 0 lost its name to a newer declaration
  // Names are found through the tables: 0 is Err in a fresh one, while 7 has no entry and keeps
  // its number. A custom type whose index has no name likewise falls back to the numbered form.
  EXPECT_EQ(text(ev(0, s()), &info), "Err(string)");
  EXPECT_EQ(text(ev(7, s()), &info), "7(string)");
  EXPECT_EQ(text(ct(1), &info), "point");
  EXPECT_EQ(text(ct(0), &info), "[custom type #0]");
}

// Replaces named variants by numbers in place and adds unknown names to the table. Err already
// holds 0, so A outside gets 1 and B inside gets 2, which makes three entries.
TEST(VTypeEnumVariants, NumbersOuterNamesFirstAndLooksThroughReferences) {
  GlobalScriptInfo info;
  S t = S::EnumVariantS{"A", S(S::EnumVariantS{"B", i()})};
  t.enum_variants(info.enum_variants);
  EXPECT_EQ(t, ev(1, ev(2, i())));
  EXPECT_EQ(info.enum_variants.size(), 3u);
  EXPECT_EQ(info.enum_variants.at("B"), 2u);

  // Err is already known, so the variant behind the reference takes number 0 and the table does
  // not grow.
  S r = ref(S::EnumVariantS{"Err", s()});
  r.enum_variants(info.enum_variants);
  EXPECT_EQ(r, ref(ev(0, s())));
  EXPECT_EQ(info.enum_variants.size(), 3u);

  // Inputs and results of a signature are both visited: the new name C gets 3, and A in the result
  // reuses its 1.
  S inside = fn({{{S(S::EnumVariantS{"C", i()})}, tup({S(S::EnumVariantS{"A", b()})})}});
  inside.enum_variants(info.enum_variants);
  EXPECT_EQ(inside, fn({{{ev(3, i())}, tup({ev(1, b())})}}));
}

// fits_in returns the left alternatives that the right side cannot take, so an empty result means
// that the type fits. A misfit comes back whole: a list of int/string does not fit a list of int,
// and the answer is the entire list type and not just string. Custom types are looked through on
// either side, but the answer keeps the name it was given.
TEST(VTypeFits, ReturnsTheAlternativesThatDoNotFit) {
  GlobalScriptInfo info;
  info.custom_types = {u({i(), s()})};  // A = int/string
  S a = ct(0);
  struct Case {
    VType a, b;
    VType misfits;
  };
  // Inner types of lists, threads, variants and function results may widen, but tuples need the
  // same length and variants the same number. Left signatures must be met on the right, so a
  // function type with none fits one that has some, but not the reverse. A reference to int/string
  // does not fit &int/&string, because the reference is not split into alternatives.
  std::vector<Case> cases = {
      {none(), i(), none()},
      {none(), none(), none()},
      {i(), none(), i()},
      {u({i(), s()}), i(), s()},
      {u({i(), i()}), s(), u({i(), i()})},
      {ref(i()), u({ref(i()), ref(s())}), none()},
      {ref(i()), i(), ref(i())},
      {i(), ref(i()), i()},
      {ref(ref(i())), ref(i()), ref(ref(i()))},
      {lst(i()), lst(u({i(), s()})), none()},
      {lst(u({i(), s()})), lst(i()), lst(u({i(), s()}))},
      {tup({i(), s()}), tup({i()}), tup({i(), s()})},
      {tup({}), tup({}), none()},
      {fn({}), fn({{{i()}, i()}}), none()},
      {fn({{{i()}, i()}}), fn({{{i()}, u({i(), s()})}}), none()},
      {fn({{{i()}, i()}}), fn({{{s()}, i()}}), fn({{{i()}, i()}})},
      {fn({{{i()}, i()}}), fn({}), fn({{{i()}, i()}})},
      {thr(i()), thr(u({i(), f()})), none()},
      {a, u({i(), s()}), none()},
      {a, a, none()},
      {i(), a, none()},
      {f(), a, f()},
      {ref(a), u({ref(i()), ref(s())}), ref(a)},
      {a, u({b(), a}), none()},
      {ev(0, s()), ev(0, u({s(), i()})), none()},
      {ev(0, s()), ev(1, s()), ev(0, s())},
      {ev(0, s()), s(), ev(0, s())},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(VType(c.a.fits_in(c.b, info)), c.misfits)
        << "case " << k << ": " << text(c.a) << " in " << text(c.b);
  }
}

// Following these declarations naively would not end, so a question that comes up again while it
// is being answered has to be settled without descending further.
TEST(VTypeFits, RecursiveCustomTypesTerminate) {
  GlobalScriptInfo info;
  // 0: declared as itself; 1 and 2: each a one-position tuple of itself;
  // 3: a list of itself or a text.
  info.custom_types = {ct(0), tup({ct(1)}), tup({ct(2)}), u({lst(ct(3)), s()})};
  // Type 0 leads only to itself and so describes no values, which lets it fit anywhere, even in
  // int.
  EXPECT_TRUE(VType(ct(0)).fits_in(i(), info).empty());
  // One position in, comparing 1 with 2 asks about 1 and 2 again; the repeated question counts as
  // fitting, since no difference was found on the way.
  EXPECT_TRUE(VType(ct(1)).fits_in(ct(2), info).empty());
  EXPECT_TRUE(VType(ct(2)).fits_in(tup({ct(1)}), info).empty());
  // Unfolds type 3 twice through its list and then takes the string as its other alternative. With
  // int at the bottom neither alternative applies, so the next line gets one misfit.
  EXPECT_TRUE(VType(lst(lst(s()))).fits_in(ct(3), info).empty());
  EXPECT_EQ(VType(lst(i())).fits_in(ct(3), info).size(), 1u);
  // The result is a type with no alternatives and not std::nullopt: there is no value that could
  // lack the element.
  EXPECT_EQ(VType(ct(0)).get(0, info), none());
  EXPECT_EQ(VType(ct(0)).get_any(info), none());
  EXPECT_EQ(VType(ct(1)).get_always(0, info), VType(ct(1)));
  // The list alternative gives type 3 itself as its element and the text gives a string, so both
  // appear.
  EXPECT_EQ(VType(ct(3)).get(0, info), u({ct(3), s()}));
}

// A custom type reached again through bare alternatives only, on the side
// that must accept, adds no values: the types below mean int, int, nothing
// and [int]. Through a tuple or an enum variant the recursion builds values
// as before.
TEST(VTypeFits, SelfNamedAlternativesAcceptNothing) {
  GlobalScriptInfo info;
  // 0: 1; 1: 0/int; 2: itself; 3: itself/[int]; 4: []/[4]; 5: Err(5)/int.
  info.custom_types = {ct(1),        u({ct(0), i()}),          ct(2), u({ct(3), tup({i()})}),
                       u({tup({}), tup({ct(4)})}), u({ev(0, ct(5)), i()})};
  struct Case {
    VType a, b;
    VType misfits;
  };
  // For string in type 0 the path runs from 0 to 1 and then to 0/int. The 0 met again adds
  // nothing, int does not take a string, and string is the misfit. Type 4 shows the other side:
  // [[[]]] is accepted by unfolding [4] twice and ending at [], while [[int]] fails because int is
  // neither [] nor [4].
  std::vector<Case> cases = {
      {i(), ct(0), none()},
      {s(), ct(0), s()},
      {ct(0), i(), none()},
      {ct(0), s(), ct(0)},
      {i(), ct(1), none()},
      {s(), ct(1), s()},
      {ct(1), i(), none()},
      {s(), ct(2), s()},
      {tup({}), ct(2), tup({})},
      {ct(2), s(), none()},
      {ct(2), ct(2), none()},
      {i(), ct(3), i()},
      {tup({i()}), ct(3), none()},
      {ct(3), tup({i()}), none()},
      {tup({tup({tup({})})}), ct(4), none()},
      {tup({tup({i()})}), ct(4), tup({tup({i()})})},
      {ev(0, ev(0, i())), ct(5), none()},
      {ev(0, s()), ct(5), ev(0, s())},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(VType(c.a.fits_in(c.b, info)), c.misfits)
        << "case " << k << ": " << text(c.a) << " in " << text(c.b);
  }
  // The other rules see the same values.
  using M = std::pair<bool, VType>;
  // Types 0 and 1 together mean int, so the result is int and not a custom type that points back
  // to itself.
  EXPECT_EQ(VType(ct(0)).matches(info), M(false, i()));
  EXPECT_EQ(VType(ct(0)).inner_types(info), VType(i()));
  EXPECT_EQ(VType(ct(0)).noenum(info), VType(i()));
  EXPECT_EQ(VType(ct(2)).get_any(info), none());
  // Type 3 means [int] once its own name is dropped, so position 0 is certain to exist and holds
  // an int.
  EXPECT_EQ(VType(ct(3)).get_always(0, info), VType(i()));
}

// Three questions about elements: the type at an index if it can be there, the type if it is
// certain to be there, and the union over all positions. std::nullopt says that the access is not
// possible or not certain, while none() says that there are no values to get.
TEST(VTypeElements, GetGetAlwaysGetAny) {
  GlobalScriptInfo info;
  info.custom_types = {tup({i(), s()})};
  struct Case {
    VType t;
    uint64_t index;
    std::optional<VType> get, always, any;
  };
  // In [int string]/[float ...] index 1 may give string or float, but not for certain, as the list
  // can be short. A single alternative without elements spoils the union: bool/[int] has no answer
  // at all, although the tuple alone would give int. References, variants and custom types are
  // opened first.
  std::vector<Case> cases = {
      {s(), 0, s(), std::nullopt, s()},
      {lst(i()), 5, i(), std::nullopt, i()},
      {tup({i(), s()}), 2, std::nullopt, std::nullopt, u({i(), s()})},
      {tup({i(), s()}), 1, s(), s(), u({i(), s()})},
      {tup({}), 0, std::nullopt, std::nullopt, none()},
      {u({b(), tup({i()})}), 0, std::nullopt, std::nullopt, std::nullopt},
      {u({tup({i(), s()}), lst(f())}), 1, u({s(), f()}), std::nullopt, u({i(), s(), f()})},
      {u({tup({i(), s()}), tup({b(), b()})}), 1, u({s(), b()}), u({s(), b()}), u({i(), s(), b()})},
      {ref(ref(lst(i()))), 0, i(), std::nullopt, i()},
      {ev(0, tup({i()})), 0, i(), i(), i()},
      {ct(0), 1, s(), s(), u({i(), s()})},
      {none(), 0, none(), none(), none()},
      {fn({}), 0, std::nullopt, std::nullopt, std::nullopt},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(c.t.get(c.index, info), c.get) << "case " << k;
    EXPECT_EQ(c.t.get_always(c.index, info), c.always) << "case " << k;
    EXPECT_EQ(c.t.get_any(info), c.any) << "case " << k;
  }
}

// The answer has three states: true when the alternatives are references, false when they are not,
// and std::nullopt for a mix or for no alternatives. dereference removes one level, so &&int
// becomes &int, and refuses a mix. For the empty type it returns the empty type, although
// is_reference has no answer there.
TEST(VTypeReferences, IsReferenceAndDereference) {
  EXPECT_EQ(none().is_reference(), std::nullopt);
  EXPECT_EQ(u({ref(i()), i()}).is_reference(), std::nullopt);
  EXPECT_EQ(u({ref(i()), ref(s())}).is_reference(), true);
  EXPECT_EQ(VType(i()).is_reference(), false);
  EXPECT_EQ(u({ref(i()), ref(s())}).dereference(), u({i(), s()}));
  EXPECT_EQ(VType(ref(ref(i()))).dereference(), VType(ref(i())));
  EXPECT_EQ(u({ref(i()), i()}).dereference(), std::nullopt);
  EXPECT_EQ(none().dereference(), none());
}

TEST(VTypeIteration, InnerTypesNoenumAndMatches) {
  // An int contributes itself to the iteration, whereas a list contributes its element type.
  EXPECT_EQ(u({i(), lst(s())}).inner_types(), u({i(), s()}));
  EXPECT_EQ(VType(b()).inner_types(), none());
  EXPECT_EQ(VType(s()).inner_types(), VType(s()));
  EXPECT_EQ(VType(tup({i(), u({s(), i()})})).inner_types(), u({i(), s()}));
  EXPECT_EQ(VType(fn({{{i()}, i()}})).inner_types(), none());
  // Only a signature without inputs contributes, through the values its result can hand on:
  // [float]/[] gives float. The signature that takes an int is ignored.
  EXPECT_EQ(VType(fn({{{i()}, i()}, {{}, u({tup({f()}), tup({})})}})).inner_types(), VType(f()));
  // Iteration does not look through a reference, unlike the element access above.
  EXPECT_EQ(VType(ref(lst(i()))).inner_types(), none());

  // Only the outermost variant layer is removed, so Err(Err(int)) becomes Err(int) and not int.
  EXPECT_EQ(u({ev(0, ev(0, i())), s()}).noenum(), u({ev(0, i()), s()}));
  // The unwrapped int meets an int that is already there, and the two merge into one.
  EXPECT_EQ(u({ev(0, i()), i()}).noenum(), VType(i()));

  using M = std::pair<bool, VType>;
  // The flag says whether the match can fail, the type what a successful one hands on. A bool can
  // fail and hands on bool; [int] always succeeds with int; an Err variant can only fail, so there
  // is nothing to hand on.
  EXPECT_EQ(VType(b()).matches(), M(true, b()));
  EXPECT_EQ(VType(tup({})).matches(), M(true, none()));
  EXPECT_EQ(VType(tup({i()})).matches(), M(false, i()));
  EXPECT_EQ(u({i(), tup({})}).matches(), M(true, i()));
  EXPECT_EQ(VType(ev(0, s())).matches(), M(true, none()));
  // Longer tuples match as their first position, as at run time.
  EXPECT_EQ(VType(tup({i(), s()})).matches(), M(false, i()));
}

// With the tables, the rules that say what a loop, a match or `noenum` gets
// from a value see through custom types: the value is one of the declared
// type at run time.
TEST(VTypeIteration, WithTablesLookThroughCustomTypes) {
  GlobalScriptInfo info;
  // 0: []/[int]; 1: [string ...]; 2: Err(string); 3: int/string; 4: itself.
  info.custom_types = {u({tup({}), tup({i()})}), lst(s()), ev(0, s()), u({i(), s()}), ct(4)};
  using M = std::pair<bool, VType>;
  struct Case {
    VType t;
    M matches;
    VType inner, noenum;
  };
  // A custom type is opened to find the answer but keeps its name where opening changes nothing:
  // type 3 matches as itself, while type 0 becomes int because its tuple is unpacked. noenum
  // replaces type 2 by string, since a variant was removed, and leaves the others alone. Type 4
  // has no values, so its match cannot fail and yields nothing.
  std::vector<Case> cases = {
      {ct(0), M(true, i()), i(), ct(0)},
      {u({ct(1), i()}), M(false, u({ct(1), i()})), u({s(), i()}), u({ct(1), i()})},
      {u({ct(2), i()}), M(true, i()), i(), u({s(), i()})},
      {ct(3), M(false, ct(3)), u({i(), s()}), ct(3)},
      {ct(4), M(false, none()), none(), none()},
      {fn({{{}, ct(0)}}), M(false, fn({{{}, ct(0)}})), i(), fn({{{}, ct(0)}})},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_EQ(c.t.matches(info), c.matches) << "case " << k;
    EXPECT_EQ(c.t.inner_types(info), c.inner) << "case " << k;
    EXPECT_EQ(VType(c.t).noenum(info), c.noenum) << "case " << k;
  }
  // Without the tables a custom type is an alternative like any other.
  EXPECT_EQ(VType(ct(0)).matches(), M(false, ct(0)));
  EXPECT_EQ(u({ct(1), i()}).inner_types(), VType(i()));
  // The variant is hidden in the declaration, which cannot be reached without the tables, so the
  // type stays unchanged.
  EXPECT_EQ(VType(ct(2)).noenum(), VType(ct(2)));
}

TEST(VTypeDeathTest, NamedFormsInComparisonsAreInternalErrors) {
  GlobalScriptInfo info;
  // Names have to be turned into numbers before types are compared; a leftover name stops the
  // program instead of giving a wrong answer.
  EXPECT_EXIT(VType(S(S::CustomTypeS{"x"})).fits_in(i(), info), testing::ExitedWithCode(101),
              "internal error: entered unreachable code");
  // The tables are empty here, so index 9 has no declaration to look up, which is treated as the
  // same kind of internal error.
  EXPECT_EXIT(VType(ct(9)).fits_in(i(), info), testing::ExitedWithCode(101),
              "internal error: entered unreachable code");
  EXPECT_EXIT(VType(S(S::EnumVariantS{"A", i()})).get_any(info), testing::ExitedWithCode(101),
              "internal error: entered unreachable code");
}

}  // namespace
}  // namespace script
