#include "platform/gui/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tarn {

void ShellOpen(std::string_view address) {
  const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                 QUrl::StrictMode);
  // A link button is for web pages: a file or program address is never opened.
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return;
  QDesktopServices::openUrl(url);
}

}  // namespace tarn
