/*
 * Makes the Windows implementation of a form's peer, connected to the given sink.
 */
#include "platform/gui/FormPeer.h"

#include "platform/gui/win32/Win32Form.h"

namespace tarn {

std::unique_ptr<TFormPeer> MakeFormPeer(TFormSink& sink) {
  return std::make_unique<win32::TWin32Form>(sink);
}

}  // namespace tarn
