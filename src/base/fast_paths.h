// The one list of the interpreter's and the values' fast paths: each gives
// exactly what the general path beside it gives, only sooner. The build
// option VELK_FAST_PATHS=OFF (VELK_NO_FAST_PATHS) switches all of them off,
// so that the whole test suite also checks that the two ways agree. Each
// fast path asks its constant here in one place only.
#pragma once

namespace base::fast {

#ifdef VELK_NO_FAST_PATHS
inline constexpr bool kOn = false;
#else
inline constexpr bool kOn = true;
#endif

// Statements that run through a runner made for their shape (a built-in
// with reads and constants as operands, `get` and `assume1` on a variable)
// instead of the built-in's own run function.
inline constexpr bool kShortcutRunners = kOn;
// A `for` reuses its loop variable's cell for the next item when nothing
// else holds it, and works on the caller's table instead of a copy.
inline constexpr bool kLoopCell = kOn;
// Freed one-element tuples are kept for the next one.
inline constexpr bool kSpareTuples = kOn;
// `x = add(x t)` appends to x's text in place, and `x = f(x y)` on ints
// (arithmetic, comparisons) writes its result straight into x's cell.
inline constexpr bool kAppendInPlace = kOn;
// A tuple or a list of constants is built once, when compiled: a constant;
// a block of one statement is that statement, and a block that a `for`,
// `loop` or `if` runs runs in place of a call of its own.
inline constexpr bool kFoldConstants = kOn;
// Before the first script thread starts, cells take no lock and counts are
// updated plainly, and values are read where they stand.
inline constexpr bool kLockFree = kOn;

}  // namespace base::fast
