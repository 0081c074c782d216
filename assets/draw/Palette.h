#pragma once

#include <QColor>

// The launcher's colours: dark stone and leather set off by worn gold.
namespace tarn::art::palette {

// Pixels of exactly this colour are cut out of the window; nothing else uses it.
inline const QColor kKey{255, 0, 255};

inline const QColor kStoneDeep{14, 11, 10};
inline const QColor kStoneDark{27, 22, 19};
inline const QColor kLeatherDark{30, 16, 11};

inline const QColor kGoldPale{255, 236, 178};
inline const QColor kGoldLight{238, 198, 112};
inline const QColor kGold{201, 146, 62};
inline const QColor kGoldDeep{128, 82, 30};

// The progress bar's own background, which the slot around it matches.
inline const QColor kBarGround{41, 13, 7};

}  // namespace tarn::art::palette
