/*
 * Answers questions about the windows of a display by asking the X server afresh on each call; the
 * only state kept is the connection. The process-based searches walk the whole tree through
 * AllWindows, keep the windows whose _NET_WM_PID matches, and then filter by parent, map state,
 * size or type. Any window may vanish between two requests, so a failed request counts as "no such
 * window" and not as an error.
 */
#include "tests/integration/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <stdexcept>

namespace tarn::test {
namespace {

// Windows come and go while they are looked at: an error about one that has
// just vanished is expected, and must not end the test program.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XWindows::XWindows(const std::string& display) {
  // Xlib's default handler ends the process on a protocol error. The handler is global to the
  // process, so it replaces one set earlier by other code.
  XSetErrorHandler(IgnoreErrors);
  display_ = XOpenDisplay(display.c_str());
  // The destructor does not run after a throw from here, so XCloseDisplay is never given a null
  // display.
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
}

XWindows::~XWindows() { XCloseDisplay(display_); }

// Appends everything below window, each child directly before its own descendants, but not window
// itself. A child that vanishes after being listed stays in the result without its subtree.
void XWindows::Collect(XWindowId window, std::vector<XWindowId>& all) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) {
    all.push_back(children[i]);
    Collect(children[i], all);
  }
  if (children != nullptr) XFree(children);
}

std::vector<XWindowId> XWindows::AllWindows() {
  std::vector<XWindowId> all;
  Collect(DefaultRootWindow(display_), all);
  return all;
}

// Gives 0 when the property is missing, has another type or the window is gone, so such windows
// match no real process.
pid_t XWindows::ProcessOf(XWindowId window) {
  const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) == Success &&
      data != nullptr) {
    // Xlib hands out format 32 items as an array of long, even where long has 64 bits; reading
    // through a 32-bit type would be wrong there.
    if (format == 32 && count == 1) pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return pid;
}

// 0 stands for a child of the root and also for a window that could not be queried. Callers that
// take 0 as "top level" therefore need a second request, such as the attributes, to rule out a
// vanished window.
XWindowId XWindows::ParentOf(XWindowId window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  return parent == root ? 0 : parent;
}

bool XWindows::IsMapped(XWindowId window) {
  XWindowAttributes attributes{};
  // IsViewable also requires every ancestor to be mapped; a mapped window in an unmapped parent is
  // IsUnviewable and does not count.
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

std::vector<std::string> XWindows::WindowTypes(XWindowId window) {
  const Atom property = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(display_, window, property, 0, 16, False, XA_ATOM, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    // The format is tested in the loop condition so that data of another width is skipped but
    // still freed below.
    for (unsigned long i = 0; format == 32 && i < count; ++i) {
      if (char* name = XGetAtomName(display_, atoms[i])) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    XFree(data);
  }
  return names;
}

std::vector<XWindowId> XWindows::WindowsOf(pid_t pid) {
  std::vector<XWindowId> found;
  for (const XWindowId window : AllWindows()) {
    if (ProcessOf(window) == pid) found.push_back(window);
  }
  return found;
}

bool XWindows::IsAbove(XWindowId a, XWindowId b) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0)
    return false;
  // The root's children come bottom first.
  int aAt = -1, bAt = -1;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == a) aAt = static_cast<int>(i);
    if (children[i] == b) bAt = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  // A window that is not a direct child of the root keeps -1 and makes the answer false. With
  // children {b, c, a}, aAt is 2 and bAt is 0, so a is above b.
  return aAt >= 0 && bAt >= 0 && aAt > bAt;
}

XWindowId XWindows::MappedTopLevel(pid_t pid, int width, int height) {
  for (const XWindowId window : WindowsOf(pid)) {
    XWindowAttributes attributes{};
    if (ParentOf(window) == 0 && XGetWindowAttributes(display_, window, &attributes) != 0 &&
        attributes.map_state == IsViewable && attributes.width == width &&
        attributes.height == height) {
      return window;
    }
  }
  return 0;
}

std::vector<XWindowId> XWindows::MappedTopLevelsOfType(pid_t pid, const std::string& type) {
  std::vector<XWindowId> found;
  for (const XWindowId window : WindowsOf(pid)) {
    const auto types = WindowTypes(window);
    if (ParentOf(window) == 0 && IsMapped(window) &&
        std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_" + type) != types.end()) {
      found.push_back(window);
    }
  }
  return found;
}

bool XWindows::HasWindowInside(pid_t process, pid_t host) {
  for (const XWindowId window : WindowsOf(process)) {
    // Starts at the parent, so a window does not count as lying inside itself, and climbs until
    // ParentOf gives 0 below the root.
    for (XWindowId up = ParentOf(window); up != 0; up = ParentOf(up)) {
      if (ProcessOf(up) == host) return true;
    }
  }
  return false;
}

std::vector<XRect> XWindows::BoundingShape(XWindowId window) {
  int count = 0, ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
  std::vector<XRect> shape;
  shape.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    shape.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
  }
  if (rectangles != nullptr) XFree(rectangles);
  return shape;
}

bool XWindows::TrayHostPresent() {
  const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
  return XGetSelectionOwner(display_, selection) != None;
}

}  // namespace tarn::test
