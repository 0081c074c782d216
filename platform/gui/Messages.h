#pragma once

// The message records that controls handle, with the numbers of the messages
// the skin controls care about.

#include <cstdint>

namespace tarn {

constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t CM_FONTCHANGED = 0xB00E;
constexpr std::uint32_t CM_MOUSEENTER = 0xB013;
constexpr std::uint32_t CM_MOUSELEAVE = 0xB014;

// Keys: which buttons and modifier keys are down when the message is made.
constexpr std::uint32_t MK_LBUTTON = 0x0001;
constexpr std::uint32_t MK_RBUTTON = 0x0002;
constexpr std::uint32_t MK_SHIFT = 0x0004;
constexpr std::uint32_t MK_CONTROL = 0x0008;
constexpr std::uint32_t MK_MBUTTON = 0x0010;

// A mouse message: its number, the keys down and the pointer position in the
// control's client coordinates. Entry and exit carry no keys or position.
struct TWMMouse {
  std::uint32_t Msg = 0;
  std::uint32_t Keys = 0;
  std::int16_t XPos = 0;
  std::int16_t YPos = 0;
  std::intptr_t Result = 0;
};

}  // namespace tarn
