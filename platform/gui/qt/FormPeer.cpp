/*
 * Supplies the Qt widget that stands behind a platform-neutral form.
 */
#include "platform/gui/FormPeer.h"

#include "platform/gui/qt/QtForm.h"

namespace tarn {

std::unique_ptr<TFormPeer> MakeFormPeer(TFormSink& sink) {
  return std::make_unique<qt::TQtForm>(sink);
}

}  // namespace tarn
