"""Nushell's side of one velk-nu call: the request bytes, the run of the
plugin binary, and a reading of its answer.

The request is the one the C++ plugin tests send (tests/support/
plugin_client.cpp, velk_call with execute): a CallInfo of the command
velk-nu whose one positional is the script's text, with the execute switch
and no pipeline input, spans as on the line "velk-nu -e <text>".
"""

import struct
import subprocess

ANNOUNCEMENT = b"\x07msgpack"


# ------------------------------------------------------------ MessagePack

def pack(o):
    """The smallest MessagePack form of None, bools, ints, str, lists, dicts."""
    if o is None:
        return b"\xc0"
    if o is True or o is False:
        return b"\xc3" if o else b"\xc2"
    if isinstance(o, int):
        if 0 <= o < 0x80:
            return bytes([o])
        if -32 <= o < 0:
            return struct.pack(">b", o)
        for lo, hi, code, fmt in ((0, 0xFF, 0xCC, ">B"), (0, 0xFFFF, 0xCD, ">H"),
                                  (0, 0xFFFFFFFF, 0xCE, ">I"), (0, 2**64 - 1, 0xCF, ">Q"),
                                  (-2**7, -1, 0xD0, ">b"), (-2**15, -1, 0xD1, ">h"),
                                  (-2**31, -1, 0xD2, ">i"), (-2**63, -1, 0xD3, ">q")):
            if lo <= o <= hi:
                return bytes([code]) + struct.pack(fmt, o)
        raise ValueError("int out of range")
    if isinstance(o, str):
        b = o.encode("utf-8")
        n = len(b)
        if n < 32:
            head = bytes([0xA0 | n])
        elif n < 0x100:
            head = bytes([0xD9, n])
        elif n < 0x10000:
            head = b"\xda" + struct.pack(">H", n)
        else:
            head = b"\xdb" + struct.pack(">I", n)
        return head + b
    if isinstance(o, list):
        n = len(o)
        head = bytes([0x90 | n]) if n < 16 else (
            b"\xdc" + struct.pack(">H", n) if n < 0x10000 else b"\xdd" + struct.pack(">I", n))
        return head + b"".join(pack(x) for x in o)
    if isinstance(o, dict):
        n = len(o)
        head = bytes([0x80 | n]) if n < 16 else (
            b"\xde" + struct.pack(">H", n) if n < 0x10000 else b"\xdf" + struct.pack(">I", n))
        return head + b"".join(pack(k) + pack(v) for k, v in o.items())
    raise TypeError(type(o))


class Malformed(ValueError):
    pass


def object_end(buf, pos=0):
    """Where the one object starting at buf[pos] ends. Iterative: answers nest
    as deeply as the script's value."""
    pending = 1        # objects still to read at this level and all above
    while pending:
        if pos >= len(buf):
            raise Malformed("ends early")
        b = buf[pos]
        pos += 1
        pending -= 1
        size = 0       # bytes of payload that follow
        if b <= 0x7F or b >= 0xE0 or b in (0xC0, 0xC2, 0xC3):
            pass
        elif 0x80 <= b <= 0x8F:
            pending += 2 * (b & 0x0F)
        elif 0x90 <= b <= 0x9F:
            pending += b & 0x0F
        elif 0xA0 <= b <= 0xBF:
            size = b & 0x1F
        elif b in LENGTHS:
            n = LENGTHS[b]
            if pos + n > len(buf):
                raise Malformed("ends early")
            count = int.from_bytes(buf[pos:pos + n], "big")
            pos += n
            if b in (0xDC, 0xDD):
                pending += count
            elif b in (0xDE, 0xDF):
                pending += 2 * count
            else:
                size = count
        elif b in FIXED_SIZES:
            size = FIXED_SIZES[b]
        else:
            raise Malformed("marker 0x%02x" % b)
        pos += size
    if pos > len(buf):
        raise Malformed("ends early")
    return pos


# Markers followed by a big-endian count: of bytes (str, bin) or of items.
LENGTHS = {0xD9: 1, 0xDA: 2, 0xDB: 4, 0xC4: 1, 0xC5: 2, 0xC6: 4, 0xDC: 2, 0xDD: 4,
           0xDE: 2, 0xDF: 4}
FIXED_SIZES = {0xCA: 4, 0xCB: 8, 0xCC: 1, 0xCD: 2, 0xCE: 4, 0xCF: 8,
               0xD0: 1, 0xD1: 2, 0xD2: 4, 0xD3: 8}


def read_str(buf, pos):
    """The text of a MessagePack str at pos, or None."""
    b = buf[pos] if pos < len(buf) else None
    if b is not None and 0xA0 <= b <= 0xBF:
        n, pos = b & 0x1F, pos + 1
    elif b in (0xD9, 0xDA, 0xDB):
        w = LENGTHS[b]
        n, pos = int.from_bytes(buf[pos + 1:pos + 1 + w], "big"), pos + 1 + w
    else:
        return None
    return buf[pos:pos + n].decode("utf-8", "replace")


# ---------------------------------------------------------------- requests

def velk_execute_request(source):
    """The CallInfo of `velk-nu -e <source>`."""
    span = lambda s, e: [s, e]
    positional = [{"String": [source, span(18, 18 + len(source.encode("utf-8")))]}]
    named = [[["execute", span(8, 17)], None]]
    call = [span(0, 7), positional, named]
    return pack({"CallInfo": ["velk-nu", call, {"Value": {"Nothing": [span(0, 7)]}}]})


# ----------------------------------------------------------------- answers

COMPILE_FAILURE = "Couldn't compile velk, error: "


def outcome(status, stdout):
    """'compile error', 'value' or 'stopped' (no answer), or what is wrong."""
    if not stdout.startswith(ANNOUNCEMENT):
        return "stopped before the announcement"
    body = stdout[len(ANNOUNCEMENT):]
    if not body:
        return "stopped"
    try:
        end = object_end(body)
    except Malformed as e:
        return "malformed answer (%s)" % e
    if end != len(body):
        return "bytes after the answer"
    if status != 0:
        return "answered, then exit status %d" % status
    return "compile error" if is_compile_failure(body) else "value"


# {"Value": {"Error": [{"IncorrectValue": [msg, span]}]}}, up to msg.
ERROR_VALUE = (b"\x81\xa5Value\x81\xa5Error\x91\x81\xaeIncorrectValue\x92")


def is_compile_failure(body):
    if not body.startswith(ERROR_VALUE):
        return False
    msg = read_str(body, len(ERROR_VALUE))
    return msg is not None and msg.startswith(COMPILE_FAILURE)


def run_plugin(binary, request, env, timeout):
    """(exit status, stdout, stderr); status None when the time ran out."""
    try:
        p = subprocess.run([binary], input=request, capture_output=True, env=env,
                           timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired as e:
        return None, e.stdout or b"", e.stderr or b""
