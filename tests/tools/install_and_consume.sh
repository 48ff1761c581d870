#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks what an
# application meets there: the headers, both libraries with their SONAMEs,
# the hpsvrml program (which must run without LD_LIBRARY_PATH), the CMake
# package and the pkg-config file.  Then configures and builds the example
# program examples/walk_scene.cpp against the installed tree, once through
# find_package(hpsVRML40) and once through pkg-config, and runs both builds.
#
#   install_and_consume.sh BUILD SOURCE CMAKE GENERATOR CXX LIBDIR PKG_CONFIG FLAGS
#
# Exit status 77 (skipped) when pkg-config is not installed.
set -euo pipefail
build=$1 source=$2 cmake=$3 generator=$4 cxx=$5 libdir=$6 pkgconfig=$7 flags=$8

if [ -z "$pkgconfig" ] || [ ! -x "$pkgconfig" ]; then
  echo "pkg-config is not installed: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hps-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAILED: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

for f in include/hpsVRML.h include/hpsHAPTOS.h bin/hpsvrml \
         "$libdir/libhpsVRML40.so" "$libdir/libHAPTOS40.so" \
         "$libdir/cmake/hpsVRML40/hpsVRML40Config.cmake" \
         "$libdir/cmake/hpsVRML40/hpsVRML40ConfigVersion.cmake" \
         "$libdir/cmake/hpsVRML40/hpsVRML40Targets.cmake" \
         "$libdir/pkgconfig/hpsVRML40.pc"; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for lib in hpsVRML40 HAPTOS40; do
  soname=$(readelf -d "$prefix/$libdir/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.4" ] || fail "lib$lib.so has SONAME '$soname'"
  [ -e "$prefix/$libdir/$soname" ] || fail "$soname is not installed"
done

# The installed program finds its libraries by itself.
version=$(env -u LD_LIBRARY_PATH "$prefix/bin/hpsvrml" --version) || fail "installed hpsvrml does not run"
case $version in "hpsvrml 4.0.0 "*) ;; *) fail "unexpected version line: $version" ;; esac
env -u LD_LIBRARY_PATH "$prefix/bin/hpsvrml" check "$source/examples/table.wrl" >/dev/null \
  || fail "installed hpsvrml cannot read the example"

consume() { # name, extra cmake arguments...
  local name=$1; shift
  local dir=$work/$name
  "$cmake" -S "$source/examples" -B "$dir" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" "$@" >"$dir.log" 2>&1 \
    || { cat "$dir.log"; fail "$name: configure"; }
  "$cmake" --build "$dir" >>"$dir.log" 2>&1 || { cat "$dir.log"; fail "$name: build"; }
  # Its own include path must be the installed one, not the source tree.
  if grep -q -- "-I$source" "$dir/compile_commands.json" 2>/dev/null; then fail "$name: uses the source tree"; fi
  local out
  out=$(env -u LD_LIBRARY_PATH "$dir/walk_scene" "$source/examples/table.wrl" "$dir/copy.wrl" 2>"$dir.err") \
    || { cat "$dir.err"; fail "$name: walk_scene failed"; }
  grep -q '^hpsSeparator' <<<"$out" || fail "$name: walk_scene printed no scene: $out"
  grep -q 'hpsCylinder radius 0.035 height 0.71' <<<"$out" || fail "$name: walk_scene lost the legs: $out"
  head -n 1 "$dir/copy.wrl" | grep -q '^#VRML V2.0 utf8' || fail "$name: walk_scene wrote no copy"
  # hpsReadVRMLFileWithOptions: the arm's Link instances become its cylinders.
  out=$(env -u LD_LIBRARY_PATH "$dir/walk_scene" --protos "$source/examples/protos/arm.wrl" 2>"$dir.err") \
    || { cat "$dir.err"; fail "$name: walk_scene --protos failed"; }
  grep -q 'hpsCylinder radius 0.03 height 0.25' <<<"$out" || fail "$name: walk_scene --protos lost the elbow: $out"
  echo "$name: ok"
}

consume find_package -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" PKG_CONFIG="$pkgconfig" \
  consume pkg_config -DHPS_EXAMPLE_USE_PKGCONFIG=ON -DPKG_CONFIG_EXECUTABLE="$pkgconfig" \
                     -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

# The .pc file knows where it was installed, whatever the prefix was.
read -r cflags < <(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" "$pkgconfig" --cflags hpsVRML40)
[ "$(cd "${cflags#-I}" && pwd)" = "$(cd "$prefix/include" && pwd)" ] || fail "pkg-config --cflags gives $cflags"
echo "installed tree: ok"
