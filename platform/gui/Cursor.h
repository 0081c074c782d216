#pragma once

namespace tarn {

// The pointer's shape over a control or window.
enum class TCursor {
  crDefault,  // whatever the parent shows
  crArrow,
  crHandPoint,  // a link
};

}  // namespace tarn
