#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// What the X server knows about the windows on a display, asked directly,
// for tests of real windows. Kept apart so that Xlib's macros reach no test.

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): the name Xlib gives it

namespace tarn::test {

using XWindowId = unsigned long;

struct XRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

class XWindows {
 public:
  explicit XWindows(const std::string& display);
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  // Every window of the process (by _NET_WM_PID), anywhere in the tree.
  std::vector<XWindowId> WindowsOf(pid_t pid);
  // A mapped child of the root window of the process with exactly this size;
  // 0 when there is none.
  XWindowId MappedTopLevel(pid_t pid, int width, int height);
  // Mapped children of the root of the process whose _NET_WM_WINDOW_TYPE
  // names _NET_WM_WINDOW_TYPE_<type> (e.g. "TOOLTIP").
  std::vector<XWindowId> MappedTopLevelsOfType(pid_t pid, const std::string& type);
  // Whether a window of process lies inside a window of process host.
  bool HasWindowInside(pid_t process, pid_t host);
  // The window's bounding shape in its own coordinates.
  std::vector<XRect> BoundingShape(XWindowId window);
  // Whether top-level window a lies above top-level window b.
  bool IsAbove(XWindowId a, XWindowId b);
  // Whether a system tray host owns the tray selection of screen 0.
  bool TrayHostPresent();

 private:
  void Collect(XWindowId window, std::vector<XWindowId>& all);
  std::vector<XWindowId> AllWindows();
  pid_t ProcessOf(XWindowId window);
  XWindowId ParentOf(XWindowId window);
  bool IsMapped(XWindowId window);
  std::vector<std::string> WindowTypes(XWindowId window);

  _XDisplay* display_ = nullptr;
};

}  // namespace tarn::test
