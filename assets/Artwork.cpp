#include "assets/Artwork.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function at the scope it is used in, so it must
// be called outside the namespace.
static void InitArtworkResources() { Q_INIT_RESOURCE(artwork); }

namespace tarn {

void InitArtwork() {
  static const bool registered = (InitArtworkResources(), true);
  (void)registered;
}

}  // namespace tarn
