#include "platform/gui/Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/gui/qt/Convert.h"

namespace tarn {

// A link button is for web pages: a file or program address is never opened.
void ShellOpen(std::string_view address) {
  if (!IsWebAddress(address)) return;
  const QUrl url(qt::ToQString(address), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return;
  QDesktopServices::openUrl(url);
}

}  // namespace tarn
