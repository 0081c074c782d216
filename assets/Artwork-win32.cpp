#include "assets/Artwork.h"

namespace tarn {

// The pictures are the executable's own resources: nothing to register.
void InitArtwork() {}

}  // namespace tarn
