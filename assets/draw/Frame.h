#pragma once

#include <QPainterPath>
#include <QRectF>

// The geometry of the launcher's frame, in background pixels.
namespace tarn::art::frame {

// The opening that shows the painted landscape.
inline constexpr QRectF kScene{8, 22, 814, 322};
// The leather panel holding the four link buttons and the check button.
inline constexpr QRectF kSidePanel{8, 22, 218, 322};
// The dark trough the progress bar lies in.
inline constexpr QRectF kTrough{7, 346, 817, 30};
// The band under the bar carrying the status lines and the credits.
inline constexpr QRectF kStatusBand{6, 378, 818, 37};
// The round socket behind the close mark.
inline constexpr QPointF kCloseCentre{803.5, 26.5};
inline constexpr double kCloseRadius = 11.5;

// The window's outline: everything outside becomes the key colour.
QPainterPath Outline();
// The plate under the crest that carries the title, hanging into the landscape.
QPainterPath TitlePlate();

}  // namespace tarn::art::frame
