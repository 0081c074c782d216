#pragma once

#include <QRect>
#include <QSize>

// Where the window puts each control over the background, in picture pixels.
// The background leaves these places free of the key colour and dark enough
// for what is drawn there.
namespace tarn::art::layout {

inline constexpr QSize kBackgroundSize{830, 424};
// The window's client area is 421 rows high: the picture's last rows are never seen.
inline constexpr int kVisibleHeight = 421;

inline constexpr QRect kTitle{215, 10, 411, 40};
inline constexpr QRect kLinks[] = {
    {12, 48, 204, 55}, {12, 105, 204, 55}, {12, 162, 204, 55}, {12, 218, 204, 55}};
inline constexpr QRect kPlay{641, 287, 151, 46};
inline constexpr QRect kCheckFiles{37, 287, 151, 46};
inline constexpr QRect kBar{10, 349, 811, 24};
inline constexpr QRect kStatus{15, 385, 401, 20};
inline constexpr QRect kDetail{435, 385, 380, 20};
inline constexpr QRect kCredits{360, 392, 106, 21};
inline constexpr QRect kClose{800, 20, 7, 13};

inline constexpr QSize kWideButton{151, 46};
inline constexpr QSize kLinkButton{204, 55};
inline constexpr QSize kBarSize{811, 24};

}  // namespace tarn::art::layout
