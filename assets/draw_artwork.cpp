// Draws the launcher's artwork into a folder:
//   tarn-draw-artwork <output dir> [--preview <file>]
// Run it again after restyling and commit what it writes.
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <cstdio>

#include "draw/Background.h"
#include "draw/Bar.h"
#include "draw/Buttons.h"
#include "draw/Icon.h"
#include "draw/Layout.h"
#include "draw/Palette.h"
#include "draw/Preview.h"

namespace {

using namespace tarn::art;

// The keys double as file names: SaveAll appends .png to each, and DrawPreview gets the same map.
QMap<QString, QImage> DrawAll() {
  QMap<QString, QImage> pictures;
  pictures["background"] = DrawBackground();
  pictures["bar"] = DrawBar();
  const QColor crimson(112, 22, 16), umber(64, 40, 26), leather(58, 34, 22);
  const ButtonStyle buttons[] = {
      {layout::kWideButton, "PLAY", crimson, 23, 3.0},
      {layout::kWideButton, "CHECK FILES", umber, 15, 1.2},
      {layout::kLinkButton, "WEBSITE", leather, 18, 2.4},
      {layout::kLinkButton, "FORUM", leather, 18, 2.4},
      {layout::kLinkButton, "FEATURES", leather, 18, 2.4},
      {layout::kLinkButton, "FACEBOOK", leather, 18, 2.4},
  };
  for (const ButtonStyle& style : buttons) {
    // A caption becomes a key in lower case without spaces, so "CHECK FILES" gives checkfiles and
    // checkfiles_hover; of two captions that reduce to the same key, the later would replace the
    // earlier.
    const QString name = style.Caption.toLower().remove(' ');
    pictures[name] = DrawButton(style, false);
    pictures[name + "_hover"] = DrawButton(style, true);
  }
  for (const int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}) {
    pictures[QString("icon_%1").arg(size)] = DrawIcon(size);
  }
  return pictures;
}

// Goes through the map in key order and stops at the first failed write, leaving the files already
// written in place.
bool SaveAll(const QMap<QString, QImage>& pictures, const QDir& folder) {
  for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
    const QString path = folder.filePath(it.key() + ".png");
    if (!it.value().save(path, "PNG")) {
      std::fprintf(stderr, "tarn-draw-artwork: cannot write %s\n", qPrintable(path));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, whose constructor loads the platform plugin;
  // offscreen needs no display, and a value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList args = application.arguments().mid(1);
  // Requiring exactly three arguments here is what makes args[2] valid below.
  const bool withPreview = args.size() == 3 && args[1] == "--preview";
  if (args.size() != 1 && !withPreview) {
    std::fprintf(stderr, "usage: tarn-draw-artwork <output dir> [--preview <file>]\n");
    return 2;
  }
  const QDir folder(args[0]);
  // The folder is not created; a missing one ends the run before anything is drawn.
  if (!folder.exists()) {
    std::fprintf(stderr, "tarn-draw-artwork: no folder %s\n", qPrintable(args[0]));
    return 1;
  }
  const QMap<QString, QImage> pictures = DrawAll();
  if (!SaveAll(pictures, folder)) return 1;
  // The preview path is used as given, not taken relative to the output folder.
  if (withPreview && !DrawPreview(pictures).save(args[2], "PNG")) {
    std::fprintf(stderr, "tarn-draw-artwork: cannot write %s\n", qPrintable(args[2]));
    return 1;
  }
  return 0;
}
