/*
 * Sorts a mouse message into an action and a button, then unpacks the keys and the position that
 * travel in its two parameters. A message that Meaning does not list ends the work with an empty
 * result, which the form's message handler takes as a sign to try its other cases.
 */
#include "platform/gui/win32/Pointer.h"

#include "platform/gui/Messages.h"

namespace tarn::win32 {
namespace {

// Button is empty for a move as well as for an X button, so Action has to tell the two apart.
struct TMessageMeaning {
  TPointerAction Action;
  std::optional<TMouseButton> Button;
};

// X buttons are reported without a button of ours, as Qt's "other" buttons.
std::optional<TMessageMeaning> Meaning(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
      return TMessageMeaning{TPointerAction::kMove, std::nullopt};
    case WM_LBUTTONDOWN:
      return TMessageMeaning{TPointerAction::kPress, TMouseButton::mbLeft};
    case WM_LBUTTONUP:
      return TMessageMeaning{TPointerAction::kRelease, TMouseButton::mbLeft};
    case WM_LBUTTONDBLCLK:
      return TMessageMeaning{TPointerAction::kDoubleClick, TMouseButton::mbLeft};
    case WM_RBUTTONDOWN:
      return TMessageMeaning{TPointerAction::kPress, TMouseButton::mbRight};
    case WM_RBUTTONUP:
      return TMessageMeaning{TPointerAction::kRelease, TMouseButton::mbRight};
    case WM_RBUTTONDBLCLK:
      return TMessageMeaning{TPointerAction::kDoubleClick, TMouseButton::mbRight};
    case WM_MBUTTONDOWN:
      return TMessageMeaning{TPointerAction::kPress, TMouseButton::mbMiddle};
    case WM_MBUTTONUP:
      return TMessageMeaning{TPointerAction::kRelease, TMouseButton::mbMiddle};
    case WM_MBUTTONDBLCLK:
      return TMessageMeaning{TPointerAction::kDoubleClick, TMouseButton::mbMiddle};
    case WM_XBUTTONDOWN:
      return TMessageMeaning{TPointerAction::kPress, std::nullopt};
    case WM_XBUTTONUP:
      return TMessageMeaning{TPointerAction::kRelease, std::nullopt};
    case WM_XBUTTONDBLCLK:
      return TMessageMeaning{TPointerAction::kDoubleClick, std::nullopt};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<TPointerInput> PointerFromMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto meaning = Meaning(message);
  if (!meaning) return std::nullopt;
  constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
  TPointerInput input;
  input.Action = meaning->Action;
  input.Button = meaning->Button;
  // The X buttons are left out here but counted below: with the left and first X button down,
  // wParam 0x0021 gives Keys 0x0001. The mask also drops the high word, where X button messages
  // name their button.
  input.Keys = static_cast<std::uint32_t>(
      wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL));
  // On a release the button let go is no longer in wParam, so this is false exactly when the last
  // one went up.
  input.AnyButtonHeld = (wParam & kButtons) != 0;
  // Signed: a captured pointer may be left of or above the window.
  input.X = static_cast<short>(LOWORD(lParam));
  // A high word of 0xFFFB becomes -5, not 65531.
  input.Y = static_cast<short>(HIWORD(lParam));
  return input;
}

HCURSOR SystemCursor(TCursor cursor) {
  return ::LoadCursorW(nullptr, cursor == TCursor::crHandPoint ? IDC_HAND : IDC_ARROW);
}

}  // namespace tarn::win32
