#!/usr/bin/env bash
# Builds the launcher in Release and makes the bundle a studio puts into its
# game's folder: build/dist/tarn-updater-<version>-linux-<arch>.tar.gz, to be
# unpacked at the top of the game. It holds
#   tarn-updater            the launcher, finding its libraries by an $ORIGIN rpath
#   qt.conf                 tells Qt where its plugins are: nothing is taken
#                           from a Qt installed on the player's machine
#   tarn-updater-runtime/   lib/ every library above the base (scripts/bundle-base.txt),
#                           lib/fonts/ the captions' fonts, plugins/ the Qt plugins
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh

build=$root/build/programs
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tarn-updater

version=$(env -u DISPLAY "$build/bin/tarn-updater" --version | awk '{print $2}')
name=tarn-updater-$version-linux-$(uname -m)
stage=$root/build/dist/$name
runtime=tarn-updater-runtime
rm -rf "$stage"
mkdir -p "$stage/$runtime/lib/fonts" "$stage/$runtime/plugins"

qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null ||
  echo /usr/lib/$(gcc -print-multiarch)/qt6/plugins)
# The X11 platform and keyboard composition. Pictures are PNG only, which
# QtGui reads itself.
plugins=(platforms/libqxcb.so platforminputcontexts/libcomposeplatforminputcontextplugin.so)
# The faces the window asks for first (the others are its fallbacks).
fonts=(LinLibertine_R.otf LinLibertine_RB.otf LinBiolinum_R.otf LinBiolinum_RB.otf)

declare -A base
while read -r package sonames; do
  for soname in $sonames; do base[$soname]=$package; done
done < <(grep -v '^#' scripts/bundle-base.txt)

cp "$build/bin/tarn-updater" "$stage/tarn-updater"
strip --strip-unneeded "$stage/tarn-updater"
patchelf --set-rpath "\$ORIGIN/$runtime/lib" "$stage/tarn-updater"
for plugin in "${plugins[@]}"; do
  mkdir -p "$stage/$runtime/plugins/$(dirname "$plugin")"
  cp "$qt_plugins/$plugin" "$stage/$runtime/plugins/$plugin"
  patchelf --set-rpath "\$ORIGIN/../../lib" "$stage/$runtime/plugins/$plugin"
done

# Every library that a bundled file needs, and what those need in turn,
# except the base's: their own needs are the base's business.
declare -A bundled
queue=("$build/bin/tarn-updater")
for plugin in "${plugins[@]}"; do queue+=("$qt_plugins/$plugin"); done
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  resolved=$(ldd "$file")
  for soname in $(patchelf --print-needed "$file"); do
    [ -n "${base[$soname]:-}" ] || [ -n "${bundled[$soname]:-}" ] && continue
    path=$(awk -v s="$soname" '$1 == s && $2 == "=>" { print $3 }' <<<"$resolved")
    if [ ! -f "$path" ]; then
      echo "bundle: $file needs $soname, which is not on this machine" >&2
      exit 1
    fi
    bundled[$soname]=$path
    queue+=("$path")
  done
done
for soname in "${!bundled[@]}"; do
  cp -L "${bundled[$soname]}" "$stage/$runtime/lib/$soname"
  chmod 0644 "$stage/$runtime/lib/$soname"
  patchelf --set-rpath '$ORIGIN' "$stage/$runtime/lib/$soname"
done

for font in "${fonts[@]}"; do
  cp "$(fc-list -f '%{file}\n' | grep "/$font\$" | head -n 1)" "$stage/$runtime/lib/fonts/"
done
cat >"$stage/qt.conf" <<CONF
[Paths]
Prefix=$runtime
Libraries=lib
Plugins=plugins
CONF

tarball=$root/build/dist/$name.tar.gz
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$tarball" .
echo "$tarball: ${#bundled[@]} libraries, ${#plugins[@]} plugins, ${#fonts[@]} fonts," \
  "$(du -h "$tarball" | cut -f1)"
