// The bounds the system sets on what it reads, builds and answers, in one
// place. Each stops work that would otherwise exhaust the stack, the memory
// or a peer's patience, with a clear error or stop of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// ---- Source text (the parser) ----

// Deepest nesting of statements, chain links and types the parser accepts.
inline constexpr uint64_t kMaxSourceNesting = 256;
// Most type nodes one function-type group may expand into.
inline constexpr uint64_t kMaxSignatureNodes = 10000;

// ---- Types and values (the script core) ----

// The type rules expand a custom type into its declaration, which may name
// another custom type, and so on: a chain as long as the script. Expansions
// nested deeper than this stop the run instead of exhausting the stack.
inline constexpr size_t kMaxCustomTypeDepth = 256;
// Deepest value whose single type is computed (the recursion of
// `VData::out_single`); deeper ones stop with "value nested too deeply".
inline constexpr int kMaxValueNesting = 2000;

// ---- One compile (the compiler) ----

// Units of work: one per statement and per block compiled, one per
// parameter for each trial compile of a function body, one per alternative
// and case of each switch, and one per pair of single types compared for a
// switch action's view of its variable.
inline constexpr uint64_t kMaxCompileWork = uint64_t{1} << 20;
inline constexpr uint64_t kMaxVariableSlots = uint64_t{1} << 20;

// ---- Libraries ----

// A call can name only functions 0 to 255: the number is one byte.
inline constexpr size_t kMaxLibFunctions = 256;
// The most bytes one handshake line may hold.
inline constexpr size_t kHandshakeLineLimit = size_t{1} << 20;

// ---- Nushell's requests and answers ----

// Bounds of one request: its total size and its nesting depth.
inline constexpr size_t kMaxMessageBytes = size_t{64} << 20;
inline constexpr size_t kMaxMessageDepth = 512;
// Nushell 0.80 decodes an answer with a depth budget of 1024 (rmp-serde),
// spending one per MessagePack array (empty or not) and failing with "depth
// limit exceeded" when the budget runs out; the one-entry maps that name an
// enum variant are read without spending any. So an answer may nest at most
// 1023 arrays. Measured with Nushell 0.80.0: 511 nested empty lists decode,
// 512 do not; an int in 510 nested lists decodes, in 511 it does not.
inline constexpr int kMaxAnswerDepth = 1023;
// MessagePack's length fields hold 32 bits: a text of more bytes, or an
// array of more elements, cannot be written.
inline constexpr uint64_t kMaxMsgpackLength = UINT32_MAX;

}  // namespace base
