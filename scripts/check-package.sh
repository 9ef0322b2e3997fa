#!/usr/bin/env bash
# Builds the Debian package from the working tree in a scratch directory, as a fresh Debian 12
# machine would (dpkg-buildpackage with the packages debian/control declares), then checks it:
# lintian finds no errors, and the package holds the programs, the desktop entry and its icons,
# valid AppStream metadata, both manual pages, the manual and the simulator's scenarios.
# Prints the package size, its installed size and the build time.
#   scripts/check-package.sh [scratch dir]   (a given scratch dir is kept, with the .deb in it)
set -euo pipefail
cd "$(dirname "$0")/.."
own_scratch=false
if [ $# -ge 1 ]; then
  scratch=$1
else
  scratch=$(mktemp -d /tmp/varen-package.XXXXXX)
  own_scratch=true
fi
version=$(dpkg-parsechangelog -S Version)
source_dir="$scratch/varen-diagnostics-$version"
rm -rf "$source_dir"
mkdir -p "$source_dir"
# The files git knows and the new ones it would add: a developer's build trees stay out.
git ls-files -z --cached --others --exclude-standard |
  xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' |
  tar --null -T - -cf - | tar -xf - -C "$source_dir"

started=$(date +%s)
(cd "$source_dir" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" dpkg-buildpackage -b -us -uc) > "$scratch/build.log" 2>&1 || {
  tail -40 "$scratch/build.log"; echo "check-package: the package does not build ($scratch/build.log)" >&2; exit 1; }
build_seconds=$(( $(date +%s) - started ))
deb=$(ls "$scratch"/varen-diagnostics_"$version"_*.deb)

failed=0
fail() { echo "check-package: $*" >&2; failed=1; }

# lintian: errors fail, warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
  /usr/bin/varen-diagnostics
  /usr/bin/varen-unitsim
  /usr/share/applications/example.rusk.VarenDiagnostics.desktop
  /usr/share/metainfo/example.rusk.VarenDiagnostics.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/varen-diagnostics.svg
  /usr/share/man/man1/varen-diagnostics.1.gz
  /usr/share/man/man1/varen-unitsim.1.gz
  /usr/share/varen-diagnostics/help/3852-UMN-00042.pdf
  /usr/share/varen-diagnostics/scenarios/default-qmr.json
  /usr/share/doc/varen-diagnostics/README.Debian
)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/varen-diagnostics.png")
done
for file in "${expected[@]}"; do
  grep -qx "$file" <<< "$contents" || fail "the package lacks $file"
done

unpacked="$scratch/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate --no-net \
  "$unpacked/usr/share/metainfo/example.rusk.VarenDiagnostics.metainfo.xml" || fail "invalid AppStream metadata"
desktop-file-validate "$unpacked/usr/share/applications/example.rusk.VarenDiagnostics.desktop" ||
  fail "invalid desktop entry"
head -c 5 "$unpacked/usr/share/varen-diagnostics/help/3852-UMN-00042.pdf" | grep -q '%PDF-' ||
  fail "the manual is not a PDF"
# Pages added from the environment would get the bridge's file access, and a dialog script would
# answer the technician's confirmations: the test hooks stay out.
for hook in VAREN_EXTRA_PAGES VAREN_DIALOG_SCRIPT; do
  ! grep -q "$hook" "$unpacked/usr/bin/varen-diagnostics" ||
    fail "the program carries the test hooks ($hook)"
done

echo "package: $(basename "$deb")"
echo "package size: $(stat -c %s "$deb") bytes"
echo "installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "package build time: ${build_seconds} s"
[ "$failed" -eq 0 ] || { echo "check-package: kept $scratch for a look" >&2; exit 1; }
echo "check-package: the package is sound"
# A scratch folder of our own holds a whole build tree: gone once the package passed.
if $own_scratch; then rm -rf "$scratch"; fi
