#!/usr/bin/env bash
# Builds the Debian package of lvtab and lvbid (lvtab_VERSION_ARCH.deb) in
# its own build folder, so the development build stays as it is. Extra
# arguments go to the CMake configure step, e.g.
#   scripts/package.sh -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
# (CMake also takes CMAKE_CXX_COMPILER_LAUNCHER from the environment).
# The last line of the output is the path of the package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="${PACKAGE_BUILD_DIR:-$root/build-package}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF -DLV_BUILD_GUI=ON "$@"
cmake --build "$build" -j"$(nproc)"
# A package left from an earlier version must not be taken for this one.
rm -f "$build"/lvtab_*.deb
# The package holds the folders with the permissions the install leaves, and
# those follow the umask.
(umask 022 && cd "$build" && cpack -G DEB)
shopt -s nullglob
debs=("$build"/lvtab_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "package: erwartet genau ein Paket lvtab_*.deb in $build, gefunden: ${#debs[@]}" >&2
  exit 1
fi
echo "${debs[0]}"
