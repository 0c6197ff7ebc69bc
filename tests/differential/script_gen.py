"""Generates small, well-typed, terminating velk scripts from a seed.

The generator keeps a model of the script it writes: every variable in
scope with its static type, which variables a statement may write, and how
many passes the enclosing loops make. So most scripts compile and run to a
value, and every loop ends. Scripts are deterministic by construction:

- A script thread runs a "pure" function: its body reads and writes only its
  parameters and loop variables (each thread has cells of its own for
  those), starts further threads only of pure functions and awaits them at
  once, and writes nothing to the console. Its arguments hold no references.
  Every thread that the main flow starts is awaited before the block that
  started it ends, or is part of the script's value (which the plugin waits
  for when it converts it).
- Loop counters and the state of the functions that a `for` runs over are
  written by their loop alone. A function body calls only functions defined
  before it, and function variables are assigned once (but for a `for`
  container that its loop body replaces by a function that calls nothing),
  so nothing recurses.
- Texts grow by a constant per pass at most: what is stored into an existing
  variable reads no text variable, but for the pieces of `s = add(s t)`.

Besides free statements the generator writes the shapes that the
interpreter's fast paths have got wrong before: `for` over function values
whose body reads, writes and references the loop variable; nested
containers and long chains of threads; references into lists; texts that
grow while other variables, lists and tuples share them; `get`/`assume1`,
`match`, `switch` and `loop`; arithmetic with reads and constants as
operands.
"""

import random

from velk_types import (BASES, BOOL, FLOAT, INT, STRING, Custom, Fn, List, Opt, Ref, Thread,
                        Tuple, Union, alternatives, holds_reference, is_union, kind, spell)

# Texts without "/" (comments are cut out of the source before parsing, also
# inside string literals) and with the escapes that literals know. None holds
# a placeholder of format, which would make texts grow without bound.
TEXTS = ["", "a", "ab", "xyz", "é", "hé!", "a b", " pad ", "\\n", "q\\tr", "\\\"", "\\\\",
         "12", "-7", "2.5", "x1y22"]
FORMATS = ["{0}+{1}", "{1}{0}{1}", "<{0}>", "{1}"]
INTS = ["0", "1", "2", "3", "5", "7", "10", "-1", "-4", "100", "255", "65536",
        "9223372036854775807", "-9223372036854775807", "-9223372036854775808", "4294967296"]
FLOATS = ["0.5", "1.5", "2.0", "-2.25", "0.1", "10.0", "1.5e3", "-0.0", "3.75"]
PATTERNS = ["[a-z]+", "[0-9]+", ".", "a|b", "x*", "\\\\d"]
MAX_PASSES = 48          # passes of all enclosing loops together
MAX_DEPTH = 3            # nesting of expressions


class FnInfo:
    def __init__(self, params, result, pure, named):
        self.params = params     # types, in order
        self.result = result
        self.pure = pure         # fit to run on a script thread
        self.named = named       # `fn name(...)`: called by name, not a value


class Var:
    def __init__(self, name, typ, frozen=False, fn=None, pinned=False, per_alt=False):
        self.name = name
        self.type = typ
        self.frozen = frozen     # written by its own loop only
        self.fn = fn
        self.pinned = pinned     # a shape refers to it by name: never shadowed
        # A parameter of a union type: the body is compiled once per
        # alternative, and a switch case for another alternative sees it with
        # no type at all.
        self.per_alt = per_alt

    def narrow(self, alt):
        """The variable's type inside a switch case for alt."""
        self.type = ("opaque", alt) if self.per_alt else alt


class Frame:
    def __init__(self, pure_barrier=False):
        self.vars = {}
        self.pure_barrier = pure_barrier  # a pure function's body starts here
        self.threads = []        # thread variables to await before the frame ends
        self.thread_lists = []   # lists of threads, likewise


class Ctx:
    """Where statements are being written."""

    def __init__(self, pure=False, in_fn=False, passes=1, depth=0, looping=False):
        self.pure = pure         # a thread-safe function body
        self.in_fn = in_fn       # inside any function body
        self.passes = passes     # how often this code may run per call
        self.depth = depth       # nesting of blocks
        self.looping = looping   # inside a loop of the current function

    def inner(self, passes=None):
        """The context of a nested block; `passes` for a loop's body."""
        return Ctx(self.pure, self.in_fn, self.passes * (passes or 1), self.depth + 1,
                   self.looping or passes is not None)


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.frames = [Frame()]
        self.counter = 0
        self.budget = 0
        self.custom_defined = False
        # While set, expressions read no text variable: what is assigned to an
        # existing variable cannot feed on itself, so texts grow by at most
        # a constant per pass instead of doubling.
        self.flat = False
        self.doublings = 0
        self.answer = []   # variables that must be part of the script's value

    # ---------------------------------------------------------------- scope

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def declare(self, name, typ, **kw):
        v = Var(name, typ, **kw)
        self.frames[-1].vars[name] = v
        return v

    def visible(self):
        """Variables the code at ctx may name, innermost first wins."""
        seen = {}
        barrier_passed = False
        for frame in reversed(self.frames):
            for name, v in frame.vars.items():
                if name in seen:
                    continue
                if barrier_passed:
                    # Outside a pure body only pure function values may be named
                    # (to start threads of them); their variables are never written.
                    if not (v.fn and v.fn.pure and not v.fn.named):
                        seen[name] = None
                        continue
                seen[name] = v
            if frame.pure_barrier:
                barrier_passed = True
        return [v for v in seen.values() if v is not None]

    def readable(self, ctx, typ):
        return [v for v in self.visible() if v.type == typ and not v.fn]

    def writable(self, ctx, pred=lambda v: True):
        return [v for v in self.visible()
                if not v.frozen and not v.fn and kind(v.type) != "custom" and pred(v)]

    def push_frame(self, **kw):
        self.frames.append(Frame(**kw))

    def pop_frame(self, out, ind):
        """Awaits what the frame started, then leaves it."""
        frame = self.frames[-1]
        for t in frame.threads:
            out.append(ind + "debug(await(%s))" % t)
        for tl in frame.thread_lists:
            w = self.fresh("w")
            out.append(ind + "for %s %s debug(await(%s))" % (w, tl, w))
        self.frames.pop()

    # ----------------------------------------------------------- literals

    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def literal(self, t):
        if t == INT:
            return self.pick(INTS[:10]) if self.chance(0.85) else self.pick(INTS)
        if t == FLOAT:
            return self.pick(FLOATS)
        if t == STRING:
            return '"%s"' % self.pick(TEXTS)
        if t == BOOL:
            return self.pick(["true", "false"])
        return None

    # -------------------------------------------------------- expressions

    def can_make(self, t, ctx):
        k = kind(t)
        if k in BASES:
            return True
        if k == "list":
            return self.can_make(t[1], ctx) or bool(self.readable(ctx, t))
        if k == "tuple":
            return all(self.can_make(x, ctx) for x in t[1])
        if k == "union":
            return any(self.can_make(a, ctx) for a in alternatives(t))
        if k == "ref":
            return bool(self.ref_targets(ctx, t[1])) or bool(self.readable(ctx, t))
        return bool(self.readable(ctx, t)) or bool(self.makers(t, ctx))

    def ref_targets(self, ctx, t):
        if ctx.pure:
            return []
        return [v for v in self.writable(ctx) if v.type == t]

    def makers(self, t, ctx):
        """Function values and named functions whose result is t."""
        out = []
        if ctx.pure:
            return out
        for v in self.visible():
            if v.fn and v.fn.result == t:
                out.append(v)
        return out

    def expr(self, t, ctx, depth=0):
        """Code whose static type is t (for a union: some of its alternatives),
        with that type."""
        if is_union(t):
            alts = [a for a in alternatives(t) if self.can_make(a, ctx)]
            if len(alts) >= 2 and self.chance(0.4) and depth < MAX_DEPTH:
                a, b = self.r.sample(alts, 2)
                ca, ta = self.expr(a, ctx, depth + 1)
                cb, tb = self.expr(b, ctx, depth + 1)
                return "if %s %s else %s" % (self.cond(ctx, depth + 1), ca, cb), Union(ta, tb)
            vs = self.readable(ctx, t)
            if vs and self.chance(0.3):
                return self.pick(vs).name, t
            return self.expr(self.pick(alts), ctx, depth)
        options = self.expr_options(t, ctx, depth)
        total = sum(w for w, _ in options)
        x = self.r.random() * total
        for w, f in options:
            x -= w
            if x <= 0:
                got = f()
                if got is not None:
                    return got, t
                break
        for w, f in options:   # the chosen form did not apply: any that does
            got = f()
            if got is not None:
                return got, t
        raise RuntimeError("cannot make " + spell(t))

    def sub(self, t, ctx, depth):
        return self.expr(t, ctx, depth + 1)[0]

    def var_of(self, t, ctx):
        vs = self.readable(ctx, t)
        return self.pick(vs).name if vs else None

    def expr_options(self, t, ctx, depth):
        deep = depth >= MAX_DEPTH
        o = []
        lit = self.literal(t)
        if lit is not None:
            o.append((3 if deep else 2, lambda: lit))
        if self.flat and t == STRING:
            if not deep:
                self.string_options(o, ctx, depth, deep)
            return o
        o.append((5 if deep else 3, lambda: self.var_of(t, ctx)))
        if t == INT:
            self.int_options(o, ctx, depth, deep)
        elif t == FLOAT:
            self.float_options(o, ctx, depth, deep)
        elif t == STRING:
            self.string_options(o, ctx, depth, deep)
        elif t == BOOL:
            self.bool_options(o, ctx, depth, deep)
        elif kind(t) == "list":
            o.append((2, lambda: self.list_literal(t, ctx, depth)))
            if t == List(STRING) and not deep:
                o.append((1, lambda: 'assume_no_enum(regex(%s "%s"))'
                          % (self.sub(STRING, ctx, depth), self.pick(PATTERNS))))
            if t == List(INT) and not deep:
                o.append((1, lambda: "string_to_bytes(%s)" % self.sub(STRING, ctx, depth)))
        elif kind(t) == "tuple":
            o.append((4, lambda: "[" + " ".join(self.sub(x, ctx, depth) for x in t[1]) + "]"))
        elif kind(t) == "ref":
            o.append((4, lambda: self.ref_to(t[1], ctx)))
        if not deep:
            self.common_options(o, t, ctx, depth)
        return o

    def ref_to(self, t, ctx):
        vs = self.ref_targets(ctx, t)
        return "&" + self.pick(vs).name if vs else None

    def list_literal(self, t, ctx, depth):
        if not self.can_make(t[1], ctx):
            return None
        n = self.r.randint(1, 3)
        return "[" + " ".join(self.sub(t[1], ctx, depth) for _ in range(n)) + " ...]"

    def common_options(self, o, t, ctx, depth):
        """Forms that give any type: branches, copies, element reads, calls."""
        o.append((1, lambda: "if %s %s else %s" % (self.cond(ctx, depth), self.sub(t, ctx, depth),
                                                   self.sub(t, ctx, depth))))
        o.append((1, lambda: self.clone_of(t, ctx)))
        o.append((1, lambda: self.index_of_tuple(t, ctx)))
        o.append((1, lambda: self.await_of(t, ctx)))
        o.append((1, lambda: self.assume_elem(t, ctx, depth)))
        o.append((1, lambda: self.switch_expr(t, ctx, depth)))
        if not ctx.pure:
            o.append((2, lambda: self.call_of(t, ctx, depth)))

    def clone_of(self, t, ctx):
        vs = self.readable(ctx, Ref(t))
        if vs:
            return "clone(%s)" % self.pick(vs).name
        vs = self.ref_targets(ctx, t)
        return "clone(&%s)" % self.pick(vs).name if vs else None

    def index_of_tuple(self, t, ctx):
        cands = []
        for v in self.visible():
            if kind(v.type) == "tuple" and not v.fn:
                for i, x in enumerate(v.type[1]):
                    if x == t:
                        cands.append("%s.%d" % (v.name, i))
        return self.pick(cands) if cands else None

    def await_of(self, t, ctx):
        vs = self.readable(ctx, Thread(t))
        return "await(%s)" % self.pick(vs).name if vs else None

    def assume_elem(self, t, ctx, depth):
        """An element read that is there, or a value that is: get and assume1."""
        vs = self.readable(ctx, Opt(t))
        if vs and self.chance(0.5):
            v = self.pick(vs).name
            return self.pick(["%s.assume1()", "assume1(%s)", 'assume1(%s "gone")']) % v
        lst = self.list_operand(ctx, t)
        if not lst:
            return None
        last = ("sub(len(%s) 1)" % lst[1:] if lst.startswith("&")
                else "sub(len(clone(%s)) 1)" % lst if kind(self.type_of(lst)) == "ref"
                else "sub(len(%s) 1)" % lst)
        idx = self.pick(["0", last] * 4 + [self.sub(INT, ctx, depth)])   # mostly there
        return self.pick(["get(%s %s).assume1()", "assume1(get(%s %s))"]) % (lst, idx)

    def type_of(self, name):
        for v in self.visible():
            if v.name == name:
                return v.type
        return None

    def list_operand(self, ctx, elem):
        """A list of elem to read from: the variable, a reference to it, or a
        variable holding such a reference."""
        refs = self.readable(ctx, Ref(List(elem)))
        lists = self.readable(ctx, List(elem))
        if refs and self.chance(0.2):
            return self.pick(refs).name
        if not lists:
            return None
        lst = self.pick(lists)
        if self.chance(0.2) and lst in self.ref_targets(ctx, lst.type):
            return "&" + lst.name
        return lst.name

    def text_operand(self, ctx, depth):
        """A text, or sometimes a reference to a text variable (index_of takes both)."""
        targets = self.ref_targets(ctx, STRING)
        if targets and self.chance(0.3):
            return "&" + self.pick(targets).name
        return self.sub(STRING, ctx, depth)

    def switch_expr(self, t, ctx, depth):
        """switch! on a union variable whose every action gives t."""
        us = [v for v in self.visible() if is_union(v.type) and not v.fn]
        if not us or depth >= MAX_DEPTH - 1:
            return None
        u = self.pick(us)
        cases = []
        saved, frozen = u.type, u.frozen
        u.frozen = True
        for a in alternatives(saved):
            u.narrow(a)
            cases.append("%s %s" % (spell(a), self.sub(t, ctx, depth + 1)))
        u.type, u.frozen = saved, frozen
        return "switch! %s { %s }" % (u.name, " ".join(cases))

    def call_of(self, t, ctx, depth):
        ms = self.makers(t, ctx)
        if not ms:
            return None
        f = self.pick(ms)
        if not all(self.can_make(p, ctx) for p in f.fn.params):
            return None
        args = [self.sub(p, ctx, depth) for p in f.fn.params]
        if f.fn.named:
            return "%s(%s)" % (f.name, " ".join(args))
        return "run(%s)" % " ".join([f.name] + args)

    def num_operand(self, t, ctx, depth):
        """A read or a constant mostly: the operands the shortcut runners take."""
        if self.flat and t == STRING:
            return self.literal(t)
        if self.chance(0.75):
            v = self.var_of(t, ctx)
            if v and self.chance(0.6):
                return v
            return self.literal(t)
        return self.sub(t, ctx, depth)

    def int_options(self, o, ctx, depth, deep):
        if deep:
            return
        def arith():
            op = self.pick(["add", "sub", "mul", "min", "max"])
            a, b = self.num_operand(INT, ctx, depth), self.num_operand(INT, ctx, depth)
            return self.call2(op, a, b)
        def divide():
            op = self.pick(["div", "mod"])
            a = self.num_operand(INT, ctx, depth)
            b = self.pick(["2", "3", "-7", "max(1 %s)" % self.num_operand(INT, ctx, depth)])
            if self.chance(0.04):
                b = self.num_operand(INT, ctx, depth)   # may stop: divide by zero
            return self.call2(op, a, b)
        o.append((6, arith))
        o.append((1, divide))
        o.append((1, lambda: "pow(%s %s)" % (self.num_operand(INT, ctx, depth),
                                             self.pick(["0", "1", "2", "3", "-1", "63"]))))
        o.append((2, lambda: "len(%s)" % self.sized(ctx, depth)))
        o.append((1, lambda: "noenum(%s)" % self.sub(INT, ctx, depth)))

    def sized(self, ctx, depth):
        cands = [v.name for v in self.visible()
                 if not v.fn and kind(v.type) in ("list", "tuple", "string")]
        if cands and self.chance(0.7):
            return self.pick(cands)
        return self.sub(STRING, ctx, depth)

    def call2(self, op, a, b):
        # Sometimes as a dot chain: a.op(b) is op(a b).
        if self.chance(0.15) and a.replace("_", "").isalnum() and not a[0].isdigit():
            return "%s.%s(%s)" % (a, op, b)
        return "%s(%s %s)" % (op, a, b)

    def float_options(self, o, ctx, depth, deep):
        if deep:
            return
        def arith():
            op = self.pick(["add", "sub", "mul", "div", "min", "max", "mod"])
            first_float = self.chance(0.6)
            a = self.num_operand(FLOAT if first_float else INT, ctx, depth)
            b = self.num_operand(FLOAT if (not first_float or self.chance(0.5)) else INT, ctx,
                                 depth)
            return self.call2(op, a, b)
        o.append((5, arith))
        o.append((1, lambda: "pow(%s %s)" % (self.num_operand(FLOAT, ctx, depth),
                                             self.pick(["2", "-2", "0.5", "3"]))))

    def string_options(self, o, ctx, depth, deep):
        if deep:
            return
        o.append((3, lambda: self.call2("add", self.num_operand(STRING, ctx, depth),
                                        self.sub(STRING, ctx, depth))))
        if self.flat:
            o.append((2, lambda: "to_string(%s)" % self.sub(self.pick([INT, FLOAT, BOOL]), ctx,
                                                            depth)))
        else:
            o.append((2, lambda: "to_string(%s)" % self.any_expr(ctx, depth)))
        o.append((1, lambda: 'format("%s" %s %s)' % (self.pick(FORMATS),
                                                     self.sub(STRING, ctx, depth),
                                                     self.sub(STRING, ctx, depth))))
        o.append((1, lambda: "substring(%s %s %s)" % (self.sub(STRING, ctx, depth),
                                                      self.num_operand(INT, ctx, depth),
                                                      self.pick(["1", "3", "-2", "0"]))))
        o.append((1, lambda: "trim(%s)" % self.sub(STRING, ctx, depth)))

    def bool_options(self, o, ctx, depth, deep):
        if deep:
            return
        o.append((2, lambda: self.comparison(ctx, depth)))
        o.append((1, lambda: "not(%s)" % self.sub(BOOL, ctx, depth)))
        o.append((1, lambda: "%s(%s %s)" % (self.pick(["and", "or"]), self.sub(BOOL, ctx, depth),
                                            self.sub(BOOL, ctx, depth))))
        o.append((2, lambda: self.equality(ctx, depth)))
        o.append((1, lambda: "%s(%s %s)" % (self.pick(["contains", "starts_with", "ends_with"]),
                                            self.sub(STRING, ctx, depth),
                                            self.sub(STRING, ctx, depth))))

    def comparison(self, ctx, depth):
        op = self.pick(["gt", "lt", "gtoe", "ltoe"])
        ta = INT if self.chance(0.7) else FLOAT
        tb = INT if self.chance(0.7) else FLOAT
        return self.call2(op, self.num_operand(ta, ctx, depth), self.num_operand(tb, ctx, depth))

    def equality(self, ctx, depth):
        vs = [v for v in self.visible() if not v.fn]
        if vs and self.chance(0.5):
            v = self.pick(vs)
            other = self.expr(v.type, ctx, depth + 1)[0] if self.can_make(v.type, ctx) else v.name
            return "eq(%s %s)" % (v.name, other)
        t = self.pick(BASES)
        return "eq(%s %s)" % (self.sub(t, ctx, depth), self.sub(t, ctx, depth))

    def any_expr(self, ctx, depth):
        vs = [v for v in self.visible() if not v.fn and not kind(v.type) == "custom"]
        if vs and self.chance(0.6):
            return self.pick(vs).name
        return self.sub(self.pick(BASES), ctx, depth)

    def cond(self, ctx, depth=0):
        """A condition that depends on the script's values, mostly."""
        if depth < MAX_DEPTH and self.chance(0.6):
            return self.comparison(ctx, depth) if self.chance(0.7) else self.equality(ctx, depth)
        return self.expr(BOOL, ctx, depth)[0]

    # --------------------------------------------------------- statements

    def block(self, ctx, n, ind, tail=None, frame=None):
        """Statements in a frame of their own. `tail` writes the last ones."""
        self.push_frame(**(frame or {}))
        out = []
        for _ in range(n):
            out.extend(self.statement(ctx, ind))
        self.pop_frame(out, ind)
        if tail:
            out.extend(tail(ind))
        return out

    def braced(self, head, body, ind):
        return [ind[:-2] + head + " {"] + body + [ind[:-2] + "}"]

    def statement(self, ctx, ind):
        self.budget -= 1
        if self.budget <= 0 or ctx.depth > 4:
            return self.simple_statement(ctx, ind)
        table = self.pure_statements(ctx) if ctx.pure else self.main_statements(ctx)
        total = sum(w for w, _ in table)
        for _ in range(8):
            x = self.r.random() * total
            for w, f in table:
                x -= w
                if x <= 0:
                    got = f(ctx, ind)
                    if got:
                        return got
                    break
        return self.simple_statement(ctx, ind)

    def main_statements(self, ctx):
        t = [(6, self.s_declare), (5, self.s_assign), (2, self.s_declare_typed),
             (2, self.s_append), (3, self.s_list_op), (2, self.s_reference),
             (2, self.s_if), (3, self.s_for_int), (3, self.s_for_container),
             (1, self.s_loop), (2, self.s_switch), (2, self.s_match),
             (3, self.s_output), (1, self.s_shadow), (1, self.s_block), (2, self.s_call),
             (2, self.s_get_match)]
        if ctx.depth <= 2:
            t += [(2, self.s_function), (1, self.s_for_function), (1, self.s_named_function)]
        if not ctx.in_fn:
            t += [(3, self.s_thread), (2, self.s_shape)]
        return t

    def pure_statements(self, ctx):
        return [(5, self.s_assign), (2, self.s_list_op), (2, self.s_if), (2, self.s_for_int),
                (2, self.s_for_container), (1, self.s_switch), (1, self.s_match),
                (1, self.s_nested_thread)]

    def simple_statement(self, ctx, ind):
        got = self.s_assign(ctx, ind)
        if got:
            return got
        if ctx.pure:
            return []
        return self.s_output(ctx, ind) or []

    def s_declare(self, ctx, ind):
        if ctx.pure:
            return None
        t = self.pick(BASES)
        if t == STRING and self.chance(0.3):
            t = self.pick([INT, FLOAT])
        code, typ = self.expr(t, ctx)
        name = self.fresh(self.pick(["v", "n", "s", "x"]))
        self.declare(name, typ)
        return [ind + "%s = %s" % (name, code)]

    def compound_type(self, ctx):
        base = self.pick(BASES)
        other = self.pick([b for b in BASES if b != base])
        return self.pick([List(base), List(base), Tuple(base, other), Tuple(base),
                          Union(base, other), Opt(base), List(Tuple(base, other)),
                          List(List(base))])

    def s_declare_typed(self, ctx, ind):
        t = self.compound_type(ctx)
        name = self.fresh("c")
        if kind(t) == "list" and self.chance(0.4):
            code = "[...]"
        elif t == Opt(INT) and self.chance(0.5):
            code = "get(%s %s)" % (self.sized_list(ctx, INT) or "[1 2 ...]",
                                   self.num_operand(INT, ctx, 0))
        else:
            code = self.expr(t, ctx)[0]
        self.declare(name, t)
        sep = self.pick([": ", "::", ":"])
        return [ind + "%s%s%s = %s" % (name, sep, spell(t), code)]

    def sized_list(self, ctx, elem):
        vs = self.readable(ctx, List(elem))
        return self.pick(vs).name if vs else None

    def flat_expr(self, t, ctx, depth=0):
        """An expression to store into an existing variable."""
        self.flat = True
        try:
            return self.expr(t, ctx, depth)[0]
        finally:
            self.flat = False

    def s_assign(self, ctx, ind):
        vs = self.writable(ctx, lambda v: self.can_make(v.type, ctx))
        if not vs:
            return None
        v = self.pick(vs)
        if v.type in (INT, FLOAT) and self.chance(0.5):
            # x = op(x c): the in-place arithmetic shapes.
            op = self.pick(["add", "sub", "mul", "max"])
            return [ind + "%s = %s(%s %s)" % (v.name, op, v.name, self.num_operand(v.type, ctx, 1))]
        return [ind + "%s = %s" % (v.name, self.flat_expr(v.type, ctx))]

    def s_shadow(self, ctx, ind):
        """An assignment that does not fit declares a new variable of that name."""
        vs = [v for v in self.frames[-1].vars.values()
              if v.type in BASES and not v.frozen and not v.pinned and not v.fn]
        if not vs or ctx.pure:
            return None
        v = self.pick(vs)
        t = self.pick([b for b in BASES if b != v.type])
        code = self.expr(t, ctx)[0]
        self.declare(v.name, t)
        return [ind + "%s = %s" % (v.name, code)]

    def s_append(self, ctx, ind):
        """s = add(s t), with other holders of the old text around."""
        vs = self.writable(ctx, lambda v: v.type == STRING)
        if not vs:
            return None
        s = self.pick(vs).name
        out = []
        if self.chance(0.4) and not ctx.pure:
            holder = self.fresh("h")
            form = self.pick(["%s", "[%s 1]", "[%s ...]", "[%s %s ...]"])
            value = form % ((s,) * form.count("%s"))
            typ = {"%s": STRING, "[%s 1]": Tuple(STRING, INT)}.get(form, List(STRING))
            self.declare(holder, typ)
            out.append(ind + "%s = %s" % (holder, value))
        pieces = ['"x"', '"é"', "to_string(len(%s))" % s, self.flat_expr(STRING, ctx, 1),
                  '{ %s = "q" "y" }' % s]   # a piece that writes the text itself
        if ctx.passes == 1 and self.doublings < 6:
            pieces.append(s)
        piece = self.pick(pieces)
        if piece == s:
            self.doublings += 1
        out.append(ind + "%s = add(%s %s)" % (s, s, piece))
        return out

    def s_list_op(self, ctx, ind):
        lists = self.writable(ctx, lambda v: kind(v.type) == "list"
                              and self.can_make(v.type[1], ctx))
        refs = [v for v in self.visible()
                if kind(v.type) == "ref" and kind(v.type[1]) == "list" and not v.fn
                and self.can_make(v.type[1][1], ctx)]
        if not lists and not refs:
            return None
        if refs and (not lists or self.chance(0.3)):
            r = self.pick(refs)
            target, elem = r.name, r.type[1][1]
        else:
            lst = self.pick(lists)
            target, elem = "&" + lst.name, lst.type[1]
        length = "len(%s)" % target[1:] if target.startswith("&") else "len(clone(%s))" % target
        op = self.pick(["push", "push", "push", "pop", "insert", "remove", "pop_into"])
        value = lambda: self.expr(elem, ctx, 1)[0]
        if op == "push":
            return [ind + "push(%s %s)" % (target, value())]
        if op == "pop":
            return [ind + "pop(%s)" % target]
        if op == "insert":
            return [ind + "insert(%s %s min(%s %s))" % (target, value(), self.pick(["0", "1", "2"]),
                                                        length)]
        if op == "remove":
            return [ind + "remove(%s %s)" % (target, self.num_operand(INT, ctx, 1))]
        if ctx.pure:
            return [ind + "pop(%s)" % target]
        name = self.fresh("p")
        self.declare(name, Opt(elem))
        return [ind + "%s = pop(%s)" % (name, target)]

    def s_reference(self, ctx, ind):
        if ctx.pure:
            return None
        refs = [v for v in self.visible() if kind(v.type) == "ref" and not v.fn
                and kind(v.type[1]) != "ref" and self.can_make(v.type[1], ctx)]
        if refs and self.chance(0.6):
            r = self.pick(refs)
            if self.chance(0.5) and r.type[1] in (INT, FLOAT, STRING):
                op = "add"
                return [ind + "*%s = %s(clone(%s) %s)" % (r.name, op, r.name,
                                                          self.flat_expr(r.type[1], ctx, 1))]
            return [ind + "*%s = %s" % (r.name, self.flat_expr(r.type[1], ctx, 1))]
        vs = self.writable(ctx, lambda v: kind(v.type) != "ref")
        if not vs:
            return None
        v = self.pick(vs)
        name = self.fresh("r")
        self.declare(name, Ref(v.type))
        return [ind + "%s = &%s" % (name, v.name)]

    def s_if(self, ctx, ind):
        inner = ctx.inner()
        out = [ind + "if %s {" % self.cond(ctx)]
        out += self.block(inner, self.r.randint(1, 3), ind + "  ")
        if self.chance(0.6):
            out.append(ind + "} else {")
            out += self.block(inner, self.r.randint(1, 2), ind + "  ")
        out.append(ind + "}")
        return out

    def loop_room(self, ctx):
        return max(0, MAX_PASSES // ctx.passes)

    def body_tail(self, ctx, loop_var, typ):
        """Sometimes a `for` body ends early: its value matches."""
        def tail(ind):
            if self.chance(0.15) and typ in (INT, FLOAT, STRING):
                return [ind + "if eq(%s %s) [%s] else []" % (loop_var, self.literal(typ), loop_var)]
            return []
        return tail

    def s_for_int(self, ctx, ind):
        room = self.loop_room(ctx)
        if room < 1:
            return None
        n = self.r.randint(0, min(room, 6))
        bound = self.pick([str(n), str(n), str(-n)])
        if not ctx.pure:
            lists = [v for v in self.visible() if kind(v.type) == "list" and not v.fn]
            if lists and self.chance(0.2) and room >= 12:
                bound = "min(%d len(%s))" % (n, self.pick(lists).name)
        i = self.fresh("i")
        inner = ctx.inner(passes=max(n, 1))
        self.push_frame()
        self.declare(i, INT)
        if self.chance(0.25):
            body = self.statement(inner, ind + "  ")
            self.pop_frame(body, ind + "  ")
            if len(body) == 1:
                return [ind + "for %s %s %s" % (i, bound, body[0].strip())]
            return self.braced("for %s %s" % (i, bound), body, ind + "  ")
        body = self.block(inner, self.r.randint(1, 3), ind + "  ",
                          tail=self.body_tail(inner, i, INT))
        self.pop_frame(body, ind + "  ")
        return self.braced("for %s %s" % (i, bound), body, ind + "  ")

    def s_for_container(self, ctx, ind):
        room = self.loop_room(ctx)
        if room < 4:
            return None
        cands = [v for v in self.visible() if not v.fn and not v.frozen
                 and kind(v.type) in ("list", "string")]
        # At the top of a function body too: its parameters' lists are short.
        top = ctx.passes == 1 or (ctx.in_fn and not ctx.looping)
        if cands and top and self.chance(0.7):
            return self.for_variable(ctx, ind, self.pick(cands))
        t = self.pick([INT, STRING, FLOAT])
        n = self.r.randint(1, 3)
        items = [self.expr(t, ctx, 2)[0] for _ in range(n)]
        if self.chance(0.5):
            container, item = "[" + " ".join(items) + " ...]", t
        else:
            container, item = '"%s"' % self.pick(TEXTS[1:8]), STRING
        i = self.fresh("e")
        inner = ctx.inner(passes=n)
        self.push_frame()
        self.declare(i, item)
        body = self.block(inner, self.r.randint(1, 3), ind + "  ",
                          tail=self.body_tail(inner, i, item))
        self.pop_frame(body, ind + "  ")
        return self.braced("for %s %s" % (i, container), body, ind + "  ")

    def for_variable(self, ctx, ind, c):
        """for over a text or list variable. The loop runs over the value the
        variable had when it started: a body that grows the variable ends all
        the same. Otherwise the variable stays as it is while the loop runs, as
        its length, which decides the passes, can be anything."""
        item = STRING if c.type == STRING else c.type[1]
        i = self.fresh("e")
        if self.chance(0.3) and ctx.passes == 1 and not ctx.in_fn:
            grow = ("%s = add(%s %s)" % (c.name, c.name, self.pick(['"x"', i]))
                    if c.type == STRING else "push(&%s %s)" % (c.name, i))
            return [ind + "for %s %s %s" % (i, c.name, grow), ind + "debug(%s)" % c.name]
        inner = ctx.inner(passes=16)
        frozen = c.frozen
        c.frozen = True
        self.push_frame()
        self.declare(i, item)
        body = self.block(inner, self.r.randint(1, 3), ind + "  ",
                          tail=self.body_tail(inner, i, item))
        self.pop_frame(body, ind + "  ")
        c.frozen = frozen
        return self.braced("for %s %s" % (i, c.name), body, ind + "  ")

    def s_loop(self, ctx, ind):
        room = self.loop_room(ctx)
        if room < 2 or ctx.pure:
            return None
        k = self.r.randint(1, min(room, 5))
        n = self.fresh("k")
        self.declare(n, INT, frozen=True, pinned=True)
        inner = ctx.inner(passes=k)
        step = [ind + "  %s = add(%s 1)" % (n, n)]

        def tail(i2):
            result = self.pick(["[%s]" % n, "[%s]" % self.expr(STRING, inner, 2)[0], "true"])
            return [i2 + "if gt(%s %d) %s else []" % (n, k - 1, result)]
        body = self.block(inner, self.r.randint(0, 2), ind + "  ", tail=tail)
        out = [ind + "%s = 0" % n]
        res = self.fresh("lr")
        out += self.braced("%s = loop" % res, step + body, ind + "  ")
        out.append(ind + "debug(%s)" % res)
        return out

    def s_switch(self, ctx, ind):
        us = [v for v in self.visible() if is_union(v.type) and not v.fn]
        if not us:
            return None
        u = self.pick(us)
        alts = alternatives(u.type)
        forced = self.chance(0.6)
        if not forced:
            alts = self.r.sample(alts, self.r.randint(1, len(alts)))
        out = [ind + "%s %s {" % ("switch!" if forced else "switch", u.name)]
        saved, frozen = u.type, u.frozen
        u.frozen = True
        for a in alts:
            u.narrow(a)
            body = self.block(ctx.inner(), self.r.randint(1, 2), ind + "    ")
            out += [ind + "  %s {" % spell(a)] + body + [ind + "  }"]
        u.type, u.frozen = saved, frozen
        out.append(ind + "}")
        return out

    def match_condition(self, ctx):
        """A condition with its success type."""
        opts = []
        elem = self.pick(BASES)
        lst = self.list_operand(ctx, elem)
        if lst:
            opts.append(("get(%s %s)" % (lst, self.num_operand(INT, ctx, 1)), elem))
        opts.append(("parse_int(%s)" % self.sub(STRING, ctx, 1), INT))
        opts.append(("index_of(%s %s)" % (self.text_operand(ctx, 1), self.text_operand(ctx, 1)),
                     INT))
        t = self.pick([INT, STRING, FLOAT])
        opts.append(("matches(%s)" % self.sub(t, ctx, 1), t))
        opts.append(("[%s]" % self.sub(t, ctx, 1), t))
        opts.append((self.cond(ctx, 1), BOOL))
        return self.pick(opts)

    def s_match(self, ctx, ind):
        vs = [v for v in self.visible() if not v.fn and not v.frozen
              and kind(v.type) in BASES]
        if not vs:
            return None
        v = self.pick(vs)
        saved = v.type
        saved_frozen = v.frozen
        v.frozen = True        # the arm's value is swapped in: leave the variable alone
        arms = []
        for _ in range(self.r.randint(1, 3)):
            v.type = saved     # conditions see the variable as it is
            cond, success = self.match_condition(ctx)
            v.type = success
            shown = None if ctx.pure else (lambda i2: [i2 + "debug(%s)" % v.name])
            body = self.block(ctx.inner(), self.r.randint(1, 2), ind + "    ", tail=shown)
            arms += [ind + "  " + cond + " {"] + body + [ind + "  }"]
        v.type, v.frozen = saved, saved_frozen
        if ctx.pure:
            return [ind + "match %s {" % v.name] + arms + [ind + "}"]
        res = self.fresh("m")
        return [ind + "%s = match %s {" % (res, v.name)] + arms + [ind + "}",
                                                                    ind + "debug(%s)" % res]

    def s_get_match(self, ctx, ind):
        """An element read by get, taken apart by switch! or assume1."""
        lists = [v for v in self.visible() if kind(v.type) == "list" and not v.fn
                 and kind(v.type[1]) in BASES]
        if not lists:
            return None
        lst = self.pick(lists)
        e = lst.type[1]
        g = self.fresh("g")
        out = [ind + "%s = get(%s %s)" % (g, lst.name, self.num_operand(INT, ctx, 1))]
        self.declare(g, Opt(e))
        room = self.loop_room(ctx)
        if self.chance(0.5) and room >= 4:
            i = self.fresh("i")
            n = self.r.randint(1, min(room, 5))
            out.append(ind + "for %s %d { %s = get(%s %s) debug(%s) }" % (i, n, g, lst.name, i, g))
        if self.chance(0.5):
            out += [ind + "switch! %s {" % g, ind + "  [] debug(%s)" % g,
                    ind + "  [%s] debug(%s.0)" % (spell(e), g), ind + "}"]
        return out

    def s_output(self, ctx, ind):
        if ctx.pure:
            return None
        vs = [v for v in self.visible() if not v.fn]
        if vs and self.chance(0.6):
            return [ind + "debug(%s)" % self.pick(vs).name]
        if self.chance(0.5):
            return [ind + "println(%s)" % self.expr(STRING, ctx, 1)[0]]
        return [ind + "debug(%s)" % self.any_expr(ctx, 1)]

    def s_block(self, ctx, ind):
        body = self.block(ctx.inner(), self.r.randint(1, 3), ind + "  ")
        return [ind + "{"] + body + [ind + "}"]

    def s_call(self, ctx, ind):
        fs = [v for v in self.visible() if v.fn and not ctx.pure]
        if not fs:
            return None
        f = self.pick(fs)
        if not all(self.can_make(p, ctx) for p in f.fn.params):
            return None
        args = [self.expr(p, ctx, 1)[0] for p in f.fn.params]
        call = ("%s(%s)" % (f.name, " ".join(args)) if f.fn.named
                else "run(%s)" % " ".join([f.name] + args))
        name = self.fresh("o")
        self.declare(name, f.fn.result)
        return [ind + "%s = %s" % (name, call)]

    # ---------------------------------------------------------- functions

    def param_types(self, pure):
        pool = [INT, INT, FLOAT, STRING, STRING, BOOL, List(INT), List(STRING),
                Union(INT, STRING)]
        if not pure:
            pool += [Ref(INT), Ref(List(INT))]
        return [self.pick(pool) for _ in range(self.r.randint(0, 3))]

    def function_body(self, ctx, params, pure, ind):
        """The body of a function with these parameters, and its result type."""
        result = self.pick([INT, INT, STRING, FLOAT, BOOL, List(INT)])
        fctx = Ctx(pure=pure, in_fn=True, passes=min(ctx.passes * 3, MAX_PASSES), depth=ctx.depth + 1)
        self.push_frame(pure_barrier=pure)
        names = []
        for p in params:
            n = self.fresh("a")
            self.declare(n, p, frozen=is_union(p), per_alt=is_union(p))
            names.append(n)
        out = []
        for _ in range(self.r.randint(0, 3)):
            out.extend(self.statement(fctx, ind))
        code, typ = self.expr(result, fctx)
        out.append(ind + code)
        self.pop_frame(out, ind)
        return names, out, typ

    def s_function(self, ctx, ind):
        if ctx.pure:
            return None
        pure = self.chance(0.6)
        params = self.param_types(pure)
        names, body, result = self.function_body(ctx, params, pure, ind + "  ")
        name = self.fresh("f")
        head = "%s = (%s)" % (name, " ".join("%s %s" % (n, spell(p)) for n, p in zip(names, params)))
        self.declare(name, Fn(params, result), fn=FnInfo(params, result, pure, False))
        return self.braced(head, body, ind + "  ")

    def s_named_function(self, ctx, ind):
        if ctx.pure:
            return None
        params = self.param_types(False)
        names, body, result = self.function_body(ctx, params, False, ind + "  ")
        name = self.fresh("h")
        head = "fn %s(%s)" % (name, " ".join("%s %s" % (n, spell(p)) for n, p in zip(names, params)))
        self.declare(name, None, fn=FnInfo(params, result, False, True))
        return self.braced(head, body, ind + "  ")

    def s_for_function(self, ctx, ind):
        """for over a function value: its body runs until it gives no match."""
        room = self.loop_room(ctx)
        if room < 4 or ctx.pure:
            return None
        k = self.r.randint(0, min(room, 5))
        c = self.fresh("c")
        g = self.fresh("g")
        item = self.pick([INT, STRING, INT])
        self.declare(c, INT, frozen=True, pinned=True)
        val = "mul(%s 3)" % c if item == INT else "to_string(%s)" % c
        out = [ind + "%s = 0" % c,
               ind + "%s = () { %s = add(%s 1) if gt(%s %d) [] else [%s] }" % (g, c, c, c, k, val)]
        self.declare(g, Fn([], Opt(item)), fn=FnInfo([], Opt(item), False, False))
        i = self.fresh("i")
        inner = ctx.inner(passes=max(k, 1))
        self.push_frame()
        self.declare(i, item)
        refs = self.fresh("q")
        body = []
        if self.chance(0.5):
            # Passes keep their cells: references to the loop variable and
            # writes to it reach that pass's cell only.
            out.insert(0, ind + "%s: [&%s ...] = [...]" % (refs, spell(item)))
            body.append(ind + "  push(&%s &%s)" % (refs, i))
            if item == INT:
                body.append(ind + "  %s = add(%s 1)" % (i, i))
            else:
                body.append(ind + "  %s = add(%s \"!\")" % (i, i))
        body += self.block(inner, self.r.randint(0, 2), ind + "  ")
        body.append(ind + "  debug(%s)" % i)
        self.pop_frame(body, ind + "  ")
        out += self.braced("for %s %s" % (i, g), body, ind + "  ")
        if out[0].startswith(ind + refs):
            out.append(ind + "debug(%s)" % refs)
            self.declare(refs, List(Ref(item)), pinned=True)
        return out

    # ------------------------------------------------------------ threads

    def pure_fns(self, ctx):
        return [v for v in self.visible() if v.fn and v.fn.pure and not v.fn.named
                and all(not holds_reference(p) for p in v.fn.params)
                and all(self.can_make(p, ctx) for p in v.fn.params)]

    def s_thread(self, ctx, ind):
        fs = self.pure_fns(ctx)
        if not fs or ctx.passes > 2:
            return None   # awaiting a thread that still runs sleeps: not in loops
        f = self.pick(fs)
        args = lambda c: " ".join(self.expr(p, c, 1)[0] for p in f.fn.params)
        room = self.loop_room(ctx)
        if self.chance(0.4) and room >= 4:
            ts = self.fresh("ts")
            n = self.r.randint(1, min(room, 8))
            i = self.fresh("i")
            self.push_frame()
            self.declare(i, INT)
            a = args(ctx.inner(passes=n))
            self.frames.pop()
            out = [ind + "%s: [thread(%s) ...] = [...]" % (ts, spell(f.fn.result)),
                   ind + "for %s %d push(&%s thread(%s))" % (i, n, ts, " ".join([f.name] + ([a] if a else [])))]
            self.declare(ts, List(Thread(f.fn.result)), pinned=True)
            self.frames[-1].thread_lists.append(ts)
            return out
        t = self.fresh("t")
        a = args(ctx)
        self.declare(t, Thread(f.fn.result), pinned=True)
        self.frames[-1].threads.append(t)
        return [ind + "%s = thread(%s)" % (t, " ".join([f.name] + ([a] if a else [])))]

    def s_nested_thread(self, ctx, ind):
        """Inside a pure body: a thread of another pure function, awaited at once.
        Not in a loop: waiting for a thread that is still running sleeps."""
        if ctx.looping:
            return None
        fs = self.pure_fns(ctx)
        targets = self.writable(ctx)
        if not fs or not targets:
            return None
        f = self.pick(fs)
        fits = [v for v in targets if v.type == f.fn.result]
        if not fits:
            return None
        v = self.pick(fits)
        args = " ".join([f.name] + [self.expr(p, ctx, 1)[0] for p in f.fn.params])
        return [ind + "%s = await(thread(%s))" % (v.name, args)]

    # ------------------------------------------------------------- shapes

    def s_shape(self, ctx, ind):
        shape = self.pick([self.shape_thread_chain, self.shape_thread_tree, self.shape_shared_texts,
                           self.shape_loop_closures, self.shape_refs_in_lists,
                           self.shape_get_assume, self.shape_loop_over_own_function,
                           self.shape_recursion])
        return shape(ctx, ind)

    def custom_thread_type(self, ind, out):
        if not self.custom_defined:
            out.append(ind + "type T int/[T]/thread(T)")
            self.custom_defined = True

    def shape_thread_chain(self, ctx, ind):
        """Tuples of threads, each holding the one before: awaited link by link,
        or only by the answer, then dropped."""
        if ctx.passes > 1:
            return None
        out = []
        self.custom_thread_type(ind, out)
        f, l, t, i = self.fresh("f"), self.fresh("l"), self.fresh("t"), self.fresh("i")
        ts = self.fresh("ts")
        n = self.r.choice([5, 20, 40, 60])
        body = self.pick(["(x T) x", "(x T) [x]", "(x T n int) { for i n x = [x] x }"])
        args = " 2" if "n int" in body else ""
        out.append(ind + "%s = %s" % (f, body))
        out.append(ind + "%s: T = 0" % l)
        if self.chance(0.6) or ctx.depth > 0:
            # Every link awaited (after they all started: waiting for a running
            # thread sleeps), then the chain of finished threads dropped.
            out.append(ind + "%s: [thread(T) ...] = [...]" % ts)
            out.append(ind + "for %s %d { %s = thread(%s %s%s) push(&%s %s) %s = [%s] }"
                       % (i, n, t, f, l, args, ts, t, l, t))
            out.append(ind + "for %s %s await(%s)" % (t, ts, t))
            out.append(ind + self.pick(["%s = 0", "%s = 1", "debug(%s)"]) % l)
            out.append(ind + "%s = [...]" % ts)
        else:
            out.append(ind + "for %s %d %s = [thread(%s %s%s)]" % (i, n, l, f, l, args))
            self.declare(l, Custom("T"), pinned=True)
            self.answer.append(l)   # awaited when the answer is converted
        return out

    def shape_thread_tree(self, ctx, ind):
        """Lists of threads inside threads' results, every one awaited."""
        if ctx.passes > 1:
            return None
        leaf, mid = self.fresh("f"), self.fresh("f")
        ts, i, j, s = self.fresh("ts"), self.fresh("i"), self.fresh("j"), self.fresh("s")
        k = self.r.randint(1, 4)
        out = [ind + "%s = (a int b string) [add(a 1) add(b to_string(a))]" % leaf,
               ind + "%s = (n int acc [int ...] ls [thread([int string]) ...]) {" % mid,
               ind + "  for %s n push(&ls thread(%s %s \"t\"))" % (j, leaf, j),
               ind + "  for %s ls push(&acc await(%s).0)" % (j, j),
               ind + "  acc",
               ind + "}",
               ind + "%s: [thread([int ...]) ...] = [...]" % ts,
               ind + "for %s %d push(&%s thread(%s %s [%s ...] [...]))" % (i, k, ts, mid, i, i),
               ind + "%s = 0" % s,
               ind + "for %s %s { for %s await(%s) %s = add(%s %s) }" % (j, ts, i, j, s, s, i),
               ind + "debug(%s)" % s]
        self.declare(s, INT)
        return out

    def shape_shared_texts(self, ctx, ind):
        """A text that grows while others hold it: variables, lists, tuples,
        references, a thread's parameter."""
        if ctx.passes > 8:
            return None
        s, t, l, tp, r = (self.fresh(p) for p in "stlur")
        n = self.r.randint(1, 5)
        i = self.fresh("i")
        out = [ind + '%s = "%s"' % (s, self.pick(TEXTS[1:6])),
               ind + "%s = %s" % (t, s),
               ind + "%s = [%s %s ...]" % (l, s, t),
               ind + "%s = [%s 1]" % (tp, s),
               ind + "%s = &%s" % (r, s)]
        grow = self.pick(['%s = add(%s "x")' % (s, s), "%s = add(%s %s)" % (s, s, t),
                          "*%s = add(clone(%s) \"y\")" % (r, r),
                          "%s = add(%s to_string(len(%s)))" % (s, s, s)])
        extra = self.pick(["push(&%s %s)" % (l, s), "%s = %s" % (t, s), "debug(%s)" % s, ""])
        out.append(ind + "for %s %d { %s %s }" % (i, n, grow, extra))
        if self.chance(0.6):
            # A thread's parameter shares the text while this thread grows it.
            f, th, j = self.fresh("f"), self.fresh("t"), self.fresh("j")
            out.append(ind + '%s = (a string n int) { for %s n a = add(a "t") [a len(a)] }'
                       % (f, j))
            out.append(ind + "%s = thread(%s %s %d)" % (th, f, s, self.r.randint(0, 3)))
            out.append(ind + '%s = add(%s "z")' % (s, s))
            out.append(ind + "debug(await(%s))" % th)
        out.append(ind + "debug([%s %s %s %s clone(%s)])" % (s, t, l, tp, r))
        for name, typ in ((s, STRING), (t, STRING), (l, List(STRING)), (tp, Tuple(STRING, INT)),
                          (r, Ref(STRING))):
            self.declare(name, typ)
        return out

    def shape_loop_closures(self, ctx, ind):
        """Functions made in a loop body read the loop variable's slot: run in
        the loop they see the pass's cell; run after it, a slot no pass wrote."""
        if ctx.passes > 4:
            return None
        fs, i, h, acc = self.fresh("fs"), self.fresh("i"), self.fresh("e"), self.fresh("n")
        n = self.r.randint(1, 4)
        extra = self.pick(["", "%s = add(%s 1)" % (i, i), "debug(&%s)" % i, "r = &%s" % i])
        out = [ind + "%s: [fn((int int)) ...] = [...]" % fs,
               ind + "%s = 0" % acc,
               ind + "for %s %d {" % (i, n),
               ind + "  push(&%s (a int) add(a %s))" % (fs, i),
               ind + "  " + extra,
               ind + "  for %s %s %s = add(%s run(%s %s))" % (h, fs, acc, acc, h,
                                                             self.pick(["10", i])),
               ind + "}"]
        if self.chance(0.15):
            out.append(ind + "for %s %s %s = add(%s run(%s 10))" % (h, fs, acc, acc, h))
        out.append(ind + "debug(%s)" % acc)
        self.declare(acc, INT)
        return out

    def shape_loop_over_own_function(self, ctx, ind):
        """A for over a function value that its own body replaces with one
        reading, writing or referencing the loop variable: when the loop runs
        again, that body runs before the first item, while the slot still
        holds the caller's cell."""
        if ctx.passes > 2:
            return None
        c, g, k, i, r = (self.fresh(p) for p in "cgkir")
        n = self.r.randint(3, 5)
        use = self.pick(["%s = mul(%s 10)" % (i, c), "%s = %s" % (i, c),
                         "%s = &%s *%s = add(%s 1)" % (r, i, r, c), "debug(%s)" % c])
        out = [ind + "%s = 0" % c,
               ind + "%s = () { %s = add(%s 1) if gt(%s %d) [] else [%s] }" % (g, c, c, c, n, c)]
        if self.chance(0.4):
            # A thread started there copies the table, slot and all.
            p = self.fresh("f")
            out.append(ind + "%s = (a int) mul(a 2)" % p)
            use += " %s = await(thread(%s %s))" % (i, p, c)
        # Reading the slot before any write finds the caller's cell, which no
        # assignment reached: a stop, the same with every path.
        read = self.pick(["[%s]" % i if "%s =" % i in use else "[%s]" % c, "[%s]" % c]
                         + ["[%s]" % i] * (self.chance(0.1)))
        out += [ind + "for %s %d {" % (k, self.r.randint(2, 3)),
                ind + "  %s = 0" % c,
                ind + "  for %s %s {" % (i, g),
                ind + "    debug(%s)" % i,
                ind + "    %s = () { %s = add(%s 1) %s if gt(%s %d) [] else %s }"
                % (g, c, c, use, c, n, read),
                ind + "  }",
                ind + "}",
                ind + "debug(%s)" % c]
        return out

    def shape_recursion(self, ctx, ind):
        """A function that calls itself through a function variable, from
        inside a for: the inner calls run the same loop on the same slot while
        the outer pass is still on. A counter bounds the depth."""
        if ctx.passes > 2:
            return None
        d, acc, gv, f, i, rs = (self.fresh(p) for p in ("d", "n", "g", "f", "i", "rs"))
        container, item = self.pick([(str(self.r.randint(1, 3)), INT), ("[1 2 ...]", INT),
                                     ('"ab"', STRING)])
        use = {INT: ["%s = add(%s mul(%s %s))" % (acc, acc, d, i), "%s = add(%s 1)" % (i, i),
                     "push(&%s &%s)" % (rs, i),
                     "match %s { matches(%s) %s = add(%s %s) }" % (i, i, acc, acc, i)],
               STRING: ["%s = add(%s len(%s))" % (acc, acc, i), '%s = add(%s "!")' % (i, i),
                        "push(&%s &%s)" % (rs, i)]}[item]
        out = [ind + "%s = 0" % d, ind + "%s = 0" % acc,
               ind + "%s: [&%s ...] = [...]" % (rs, spell(item)),
               ind + "%s = () 0" % gv,
               ind + "%s = () {" % f,
               ind + "  %s = add(%s 1)" % (d, d),
               ind + "  for %s %s {" % (i, container),
               ind + "    if lt(%s %d) { %s = add(%s run(%s)) }" % (d, self.r.randint(2, 3), acc, acc,
                                                                 gv)]
        out += [ind + "    " + u for u in self.r.sample(use, self.r.randint(1, 3))]
        out += [ind + "    debug(%s)" % i,
                ind + "  }",
                ind + "  %s = sub(%s 1)" % (d, d),
                ind + "  %s" % acc,
                ind + "}",
                ind + "%s = () run(%s)" % (gv, f),
                ind + "debug([run(%s) %s %s %s])" % (f, acc, d, rs)]
        return out

    def shape_refs_in_lists(self, ctx, ind):
        """References to variables and loop cells kept in a list, written through."""
        if ctx.passes > 4:
            return None
        x, rs, i, r = self.fresh("x"), self.fresh("rs"), self.fresh("i"), self.fresh("e")
        n = self.r.randint(1, 4)
        out = [ind + "%s = %s" % (x, self.literal(INT)),
               ind + "%s: [&int ...] = [&%s ...]" % (rs, x),
               ind + "for %s %d push(&%s &%s)" % (i, n, rs, i),
               ind + "push(&%s &%s)" % (rs, x),
               ind + "for %s %s *%s = add(clone(%s) %s)" % (r, rs, r, r, self.literal(INT)),
               ind + "debug(%s)" % rs,
               ind + "debug(%s)" % x]
        self.declare(x, INT)
        self.declare(rs, List(Ref(INT)), pinned=True)
        return out

    def shape_get_assume(self, ctx, ind):
        """get and assume1 in a loop over a list that grows meanwhile."""
        if ctx.passes > 4:
            return None
        l, i, v, tot = self.fresh("l"), self.fresh("i"), self.fresh("v"), self.fresh("n")
        n = self.r.randint(1, 5)
        out = [ind + "%s = [%s ...]" % (l, " ".join(self.literal(INT) for _ in range(self.r.randint(1, 3)))),
               ind + "%s = 0" % tot,
               ind + "for %s %d {" % (i, n),
               ind + "  %s = get(%s %s)" % (v, l, self.pick([i, "0", "sub(len(%s) 1)" % l])),
               ind + "  match %s { %s.assume1() %s = add(%s %s) }" % (v, v, tot, tot, v) if self.chance(0.3)
               else ind + "  switch! %s { [] %s = sub(%s 1) [int] %s = add(%s %s.assume1()) }"
               % (v, tot, tot, tot, tot, v),
               ind + "  push(&%s %s)" % (l, self.pick([i, tot, "len(%s)" % l])),
               ind + "}",
               ind + "debug([%s %s])" % (l, tot)]
        if self.chance(0.5):
            # The optional's one-element tuple is shared, then replaced.
            w, r = self.fresh("w"), self.fresh("r")
            # -1 finds nothing: then only the old tuple has an element.
            at = self.pick(["1", "sub(len(%s) 1)" % l, "-1"])
            reads = ["add(%s.assume1() 1)" % w]
            if at != "-1":
                reads += ["gt(%s.assume1() 0)" % v, "add(1 clone(%s).assume1())" % r]
            out += [ind + "%s = get(%s 0)" % (v, l),
                    ind + "%s = %s" % (w, v),
                    ind + "%s = &%s" % (r, v),
                    ind + "%s = get(%s %s)" % (v, l, at),
                    ind + "debug([%s %s clone(%s) %s])" % (v, w, r, self.pick(reads))]
        self.declare(l, List(INT))
        self.declare(tot, INT)
        return out

    # --------------------------------------------------------------- script

    def script(self):
        self.budget = self.r.randint(8, 40)
        ctx = Ctx()
        lines = []
        for _ in range(self.r.randint(1, 4)):   # something for the rest to work on
            lines.extend(self.pick([self.s_declare, self.s_declare, self.s_declare_typed])(ctx, ""))
        while self.budget > 0:
            lines.extend(self.statement(ctx, ""))
        frame = self.frames[0]
        for name in self.answer:
            frame.vars.pop(name, None)
        for t in frame.threads:
            lines.append("debug(await(%s))" % t)
        for tl in frame.thread_lists:
            w = self.fresh("w")
            lines.append("for %s %s debug(await(%s))" % (w, tl, w))
        shown = [v.name for v in frame.vars.values() if not v.fn]
        shown = self.r.sample(shown, min(len(shown), self.r.randint(1, 6))) if shown else []
        lines.append("[" + " ".join(shown + self.answer) + "]")
        return "\n".join(lines) + "\n"


def generate(seed):
    return Generator(seed).script()


if __name__ == "__main__":
    import sys
    print(generate(int(sys.argv[1]) if len(sys.argv) > 1 else 1), end="")
