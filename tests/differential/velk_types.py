"""Static types as the generator models them, and their velk spelling.

A type is a plain string for the four base types ('int', 'float', 'string',
'bool'), or a tuple whose first item names the form:
  ('list', E), ('tuple', (T, ...)), ('ref', T), ('thread', T),
  ('fn', (P, ...), R), ('union', frozenset of alternatives), ('custom', name).
Unions are sets here: the order of a union's alternatives only changes how
velk prints it, never whether a value fits, and the generator never needs
two unions that differ in order only.
"""

INT, FLOAT, STRING, BOOL = "int", "float", "string", "bool"
BASES = (INT, FLOAT, STRING, BOOL)


def List(elem):
    return ("list", elem)


def Tuple(*items):
    return ("tuple", tuple(items))


EMPTY = Tuple()


def Ref(inner):
    # A reference to a union is a union of references, as velk types it.
    if is_union(inner):
        return Union(*(Ref(a) for a in alternatives(inner)))
    return ("ref", inner)


def Thread(result):
    return ("thread", result)


def Fn(params, result):
    return ("fn", tuple(params), result)


def Custom(name):
    return ("custom", name)


def Union(*types):
    alts = []
    for t in types:
        for a in alternatives(t):
            if a not in alts:
                alts.append(a)
    if len(alts) == 1:
        return alts[0]
    return ("union", frozenset(alts))


def Opt(elem):
    """What get, pop and remove give: nothing or a one-element tuple."""
    return Union(EMPTY, Tuple(elem))


def is_union(t):
    return isinstance(t, tuple) and t[0] == "union"


def alternatives(t):
    return sorted(t[1], key=spell) if is_union(t) else [t]


def kind(t):
    if t is None:
        return None
    return t if isinstance(t, str) else t[0]


def spell(t):
    """The type in velk's type syntax."""
    if isinstance(t, str):
        return t
    k = t[0]
    if k == "list":
        return "[" + spell(t[1]) + " ...]"
    if k == "tuple":
        return "[" + " ".join(spell(x) for x in t[1]) + "]"
    if k == "ref":
        return "&" + spell(t[1])
    if k == "thread":
        return "thread(" + spell(t[1]) + ")"
    if k == "fn":
        return "fn((" + " ".join(spell(x) for x in t[1] + (t[2],)) + "))"
    if k == "union":
        return "/".join(spell(a) for a in alternatives(t))
    if k == "custom":
        return t[1]
    raise ValueError(t)


def holds_reference(t):
    """Whether a value of type t can share a cell with another variable."""
    if isinstance(t, str):
        return False
    k = t[0]
    if k == "ref":
        return True
    if k in ("list", "thread"):
        return holds_reference(t[1])
    if k == "tuple":
        return any(holds_reference(x) for x in t[1])
    if k == "union":
        return any(holds_reference(a) for a in t[1])
    if k == "fn":
        return False
    return False  # custom types built by the generator hold no references

