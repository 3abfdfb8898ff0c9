#!/usr/bin/env python3
"""The Windows installer's window on a virtual display: Wine with its X11 driver on a private
Xvfb. An installer built by varnel-pack.exe opens its main window at the main window's size
with the skin drawn (a screenshot is kept as window-smoke/main_window.png in the build folder),
a click on Install delivered through the X server installs into the game folder, and a close
request ends the program with the code of a successful run.

Usage: window_smoke.py BUILD_DIR (the Windows build: bin/varnel.exe, bin/varnel-pack.exe).
Exits 77 (skipped) when Xvfb, Wine or the X library is missing.
"""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

SKIPPED = 77
MAIN_SIZE = (1095, 601)
INSTALL_BUTTON = (707, 552)  # the middle of btnInstall in the window
TITLE = b"New Carcols"
PATIENCE = 90  # seconds for each step; Wine's first start in a prefix is slow

MANIFEST = r'''[[presentation]]
id = "V1"
mod_name = "New Carcols"
type_mod = 53
id_mod = 15067
id_game = 2

[[presentation]]
id = "V2"
screenshots = [ { source = "screen.png" } ]

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" } ]
'''


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIPPED)


def fail(why):
    print("FAILED: " + why)
    sys.exit(1)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class Screen:
    """A connection to the X server: top-level windows, screen pixels, pointer clicks."""
    IS_VIEWABLE = 2
    CLIENT_MESSAGE = 33
    Z_PIXMAP = 2
    ALL_PLANES = 0xFFFFFFFF

    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(XClientMessageEvent)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            fail("cannot connect to the X server " + display)
        self.root = x.XDefaultRootWindow(self.display)

    def windows(self):
        """The viewable top-level windows as (title, (x, y, width, height), id)."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = []
        for i in range(count.value):
            name = ctypes.c_char_p()
            if not self.x.XFetchName(self.display, children[i], ctypes.byref(name)):
                continue
            title = name.value
            self.x.XFree(name)
            attributes = XWindowAttributes()
            if self.x.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes)) \
                    and attributes.map_state == self.IS_VIEWABLE:
                found.append((title, (attributes.x, attributes.y, attributes.width, attributes.height), children[i]))
        if children:
            self.x.XFree(children)
        return found

    def window(self, title):
        """The place of the viewable top-level window so titled, or None."""
        return next((place for name, place, _ in self.windows() if name == title), None)

    def request_close(self, title):
        """Asks the window so titled to close, as a window manager's close button does."""
        window = next((id for name, _, id in self.windows() if name == title), None)
        if window is None:
            return False
        event = XClientMessageEvent(type=self.CLIENT_MESSAGE, send_event=1, display=self.display, window=window,
                                    message_type=self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0), format=32)
        event.data[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XSync(self.display, 0)
        return True

    def pixels(self, place):
        """The screen's pixels in that place, as rows of (r, g, b)."""
        left, top, width, height = place
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            fail("cannot read the screen")
        header = ctypes.cast(image, ctypes.POINTER(XImage)).contents
        raw = ctypes.string_at(header.data, header.bytes_per_line * height)
        rows = []
        for y in range(height):
            line = raw[y * header.bytes_per_line:]
            rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x]) for x in range(width)])
        return rows

    def click(self, at):
        self.xtst.XTestFakeMotionEvent(self.display, -1, at[0], at[1], 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x.XSync(self.display, 0)


def write_png(path, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def poll(done, limit=PATIENCE):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = done()
        if value:
            return value
        time.sleep(0.25)
    return None


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        got = os.read(read_end, 16)
        if not got:
            break
        number += got
    os.close(read_end)
    if not number.strip():
        server.kill()
        skip("Xvfb did not start")
    return server, ":" + number.decode().strip()


def wine(env, *args, limit=PATIENCE):
    return subprocess.run(["wine", *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=limit).returncode


def prepare_prefix(env):
    """A Wine prefix of its own with the X11 driver (the other tests' prefix has none)."""
    ready = os.path.join(env["WINEPREFIX"], "varnel-x11-ready")
    if os.path.exists(ready):
        return
    subprocess.run(["wineboot", "--init"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    wine(env, "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f")
    subprocess.run(["wineserver", "--wait"], env=env, timeout=60)
    open(ready, "w").close()


def main():
    if len(sys.argv) != 2:
        fail("usage: window_smoke.py BUILD_DIR")
    build = os.path.abspath(sys.argv[1])
    for program in ("Xvfb", "wine", "wineboot", "wineserver"):
        if not shutil.which(program):
            skip(program + " is not installed")
    try:
        ctypes.cdll.LoadLibrary("libX11.so.6")
        ctypes.cdll.LoadLibrary("libXtst.so.6")
    except OSError:
        skip("the X libraries (libX11, libXtst) are not installed")

    work = os.path.join(build, "window-smoke")
    shutil.rmtree(work, ignore_errors=True)
    for folder in ("game/data", "mod"):
        os.makedirs(os.path.join(work, folder))
    files = {"game/gta_sa.exe": b"exe", "game/data/carcols.dat": b"original", "mod/carcols.dat": b"new colours",
             "mod/manifest.toml": MANIFEST.encode()}
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as out:
            out.write(data)
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    shutil.copy(os.path.join(source, "examples/sample-mod/pictures/screens/downtown_night.png"),
                os.path.join(work, "mod/screen.png"))

    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=os.path.join(build, "wine-prefix-x11"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("VARNEL_BACKEND", None)
    installer = None
    try:
        # A Wine server left from an earlier run would keep the display it started on.
        subprocess.run(["wineserver", "--kill"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        prepare_prefix(env)
        # English without asking, and the test's game folder as the one to install into.
        game = windows_path(os.path.join(work, "game")) + "\\"
        wine(env, "reg", "add", r"HKCU\Torlane", "/v", "Language", "/d", "EN", "/f")
        key = r"HKLM\SOFTWARE\Torlane\GTA San Andreas"
        # The installer reads the machine's keys in their 32-bit view, as the mod manager does.
        for value, data in (("AutoPath", game), ("InstallType", "1")):
            if wine(env, "reg", "add", key, "/v", value, "/d", data, "/f", "/reg:32") != 0:
                fail("cannot write the installer's settings into the Wine prefix")
        program = os.path.join(work, "New Carcols.exe")
        if wine(env, os.path.join(build, "bin", "varnel-pack.exe"), "build",
                windows_path(os.path.join(work, "mod/manifest.toml")), "-o", windows_path(program)) != 0:
            fail("varnel-pack.exe did not build the installer")

        log = open(os.path.join(work, "installer.log"), "wb")
        installer = subprocess.Popen(["wine", program], env=env, stdout=log, stderr=subprocess.STDOUT)
        screen = Screen(display)
        place = poll(lambda: screen.window(TITLE))
        if not place:
            fail("the main window did not appear; the windows on the screen: %s; the installer %s (see installer.log)"
                 % ([name for name, _, _ in screen.windows()],
                    "runs" if installer.poll() is None else "ended with %d" % installer.returncode))
        if place[2:] != MAIN_SIZE:
            fail("the main window is %dx%d, not %dx%d" % (place[2], place[3], *MAIN_SIZE))

        # The window fades in: wait until the Install button shows its amber.
        def amber_button():
            rows = screen.pixels(place)
            r, g, b = rows[INSTALL_BUTTON[1]][INSTALL_BUTTON[0]]
            return rows if r > 200 and 140 < g < 220 and b < 110 else None
        rows = poll(amber_button)
        write_png(os.path.join(work, "main_window.png"), rows or screen.pixels(place))
        if not rows:
            fail("the Install button is not drawn (see main_window.png)")
        banner = rows[95][400]
        if max(banner) > 60:
            fail("the banner is not the skin's dark background: %s" % (banner,))
        if not any(min(pixel) > 200 for row in rows[24:48] for pixel in row[20:200]):
            fail("the mod's name is not written in the banner (see main_window.png)")

        screen.click((place[0] + INSTALL_BUTTON[0], place[1] + INSTALL_BUTTON[1]))
        carcols = os.path.join(work, "game/data/carcols.dat")
        if not poll(lambda: open(carcols, "rb").read() == b"new colours"):
            fail("the click on Install did not install the mod")
        if not poll(lambda: os.path.exists(os.path.join(work, "game/Torlane/Uninstall New Carcols.exe"))):
            fail("the install left no uninstaller")
        time.sleep(2)
        write_png(os.path.join(work, "finished.png"), screen.pixels(place))
        # A close request after a successful run ends the program with the code of success.
        if not screen.request_close(TITLE):
            fail("the main window went away before it was asked to close")
        try:
            code = installer.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            fail("the installer did not end on a close request")
        if code != 0:
            fail("the installer ended with code %d after a successful install" % code)
        print("the main window appeared at %s and installed the mod on a click" % (place,))
    finally:
        if installer and installer.poll() is None:
            installer.kill()
        subprocess.run(["wineserver", "--kill"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        server.kill()
        server.wait()


if __name__ == "__main__":
    main()
