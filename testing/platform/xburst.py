#!/usr/bin/python3
"""Types keys on the X server of $DISPLAY in one burst, as auto-type tools and bar-code scanners
send them: every press and release in one write to the server, with no gap between them.

    xburst.py [--apart MS] KEY...
    xburst.py --count KEY...

A KEY is a key with its modifiers as xdotool names them ("ctrl+s", "alt+f", "Delete", "Return",
"y"), "type:TEXT" for each character of TEXT (Shift where the character needs it; a tab is
Tab, a new line Return), "down:KEY" and "up:KEY" for a key's press or release alone (Ctrl let
go before the letter: "down:ctrl down:s up:ctrl up:s"), or "click:N" for a click of the pointer's
button N (1 the left one) where the pointer is, in the same write as the keys. With --apart the
server takes each press and release MS milliseconds after the one before, still from the one write.
Exit code 1, with the reason, without a display or for a key the keyboard has not got. With --count
it sends nothing and prints how many presses and releases the keys make (modifiers and Shift
included), for a test to check that every one came as one burst.
"""

import ctypes
import sys

X11 = ctypes.CDLL("libX11.so.6")
XTST = ctypes.CDLL("libXtst.so.6")
X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XStringToKeysym.restype = ctypes.c_ulong
X11.XStringToKeysym.argtypes = [ctypes.c_char_p]
X11.XKeysymToKeycode.restype = ctypes.c_ubyte
X11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
X11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
X11.XFlush.argtypes = [ctypes.c_void_p]
X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XCloseDisplay.argtypes = [ctypes.c_void_p]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

MODIFIERS = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L", "super": "Super_L"}
CHARACTERS = {
    " ": "space", "\t": "Tab", "\n": "Return", "/": "slash", ".": "period", "-": "minus", "_": "underscore",
    ":": "colon", ",": "comma", "'": "apostrophe", "~": "asciitilde", "+": "plus", "=": "equal",
}


def keycode(display, name):
    """The keycode of the key named, and whether Shift gives its symbol."""
    sym = X11.XStringToKeysym(name.encode())
    code = X11.XKeysymToKeycode(display, sym) if sym else 0
    if code == 0:
        sys.exit("xburst: no key for " + repr(name))
    shifted = X11.XkbKeycodeToKeysym(display, code, 0, 0) != sym and X11.XkbKeycodeToKeysym(display, code, 0, 1) == sym
    return code, shifted


def strokes(display, key):
    """The presses and releases of one KEY: (keycode, pressed, is a button) in order."""
    if key.startswith("click:"):
        button = int(key[6:])
        return [(button, True, True), (button, False, True)]
    for half, pressed in (("down:", True), ("up:", False)):
        if key.startswith(half):
            name = key[len(half):]
            return [(keycode(display, MODIFIERS.get(name.lower(), name))[0], pressed, False)]
    if key.startswith("type:"):
        events = []
        for c in key[5:]:
            events += strokes(display, CHARACTERS.get(c, c))
        return events
    *mods, name = key.split("+")
    code, shifted = keycode(display, name)
    held = [keycode(display, MODIFIERS[m.lower()])[0] for m in mods]
    if shifted and "shift" not in [m.lower() for m in mods]:
        held.append(keycode(display, "Shift_L")[0])
    return ([(m, True, False) for m in held] + [(code, True, False), (code, False, False)] +
            [(m, False, False) for m in reversed(held)])


def main():
    display = X11.XOpenDisplay(None)
    if not display:
        print("xburst: no display", file=sys.stderr)
        return 1
    args = sys.argv[1:]
    count = args[:1] == ["--count"]
    if count:
        args = args[1:]
    apart = 0
    if args[:1] == ["--apart"] and len(args) > 1:
        apart = int(args[1])
        args = args[2:]
    events = []
    for key in args:
        events += strokes(display, key)
    if count:
        print(len(events))
        X11.XCloseDisplay(display)
        return 0
    # The extension is looked up (a round trip) before the first key, not between two.
    ints = [ctypes.c_int() for _ in range(4)]
    if not XTST.XTestQueryExtension(display, *[ctypes.byref(i) for i in ints]):
        print("xburst: the X server has no XTEST", file=sys.stderr)
        return 1
    for i, (code, pressed, button) in enumerate(events):
        fake = XTST.XTestFakeButtonEvent if button else XTST.XTestFakeKeyEvent
        fake(display, code, 1 if pressed else 0, apart if i > 0 else 0)
    X11.XFlush(display)
    X11.XSync(display, 0)
    X11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
