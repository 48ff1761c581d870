#!/usr/bin/env bash
# Benchmarks the reader and the writer on generated files and prints the
# tables: MB/s, triangles/s and peak memory per file, the write rate beside
# its per-line flush floor, and `wc -l` and `cat` on the same files as the
# machine's floor.  See bench/README.md for what each column means.
#
#   scripts/bench.sh            Release build in build/bench-release, files of
#                               1, 10 and 100 MB in $TMPDIR/hpsvrml-bench
#   scripts/bench.sh --quick    tiny files, one short run each (what the
#                               CTest test "bench_quick" runs)
#   scripts/bench.sh --peers    one table of the mesh, normals and shapes files
#                               at 1, 10 and 100 MB beside VTK, Coin3D and the
#                               floors wc -l and num_scan, with the targets
#                               (bench/peer_table.py; about 6 minutes)
#
# Options:
#   --build-dir DIR   build tree for the Release build (default build/bench-release)
#   --bin-dir DIR     take genvrml, vrml_bench and hps_read_once from DIR and
#                     build nothing (DIR is a build tree's bench/ directory)
#   --data-dir DIR    where the generated files and the writer's output go
#                     (default ${TMPDIR:-/tmp}/hpsvrml-bench; never the repository)
#   --only LIST       only these files, by label or shell pattern, comma-separated
#                     (e.g. mesh-100MB,shapes-10MB or '*-10MB' or 'normals-*')
#   --read-options N  read every file with the hpsVRMLReadOption bits N too
#                     (the cost of an option on files that do not need it)
#   --peers-dir DIR   with --peers: coin_read, vtk_read and num_scan are in DIR
#                     (otherwise they are built from ../shared/peers into
#                     BUILD_DIR/peers, with apt-get installing what they need)
#   --runs N          with --peers: runs per figure, the best is shown (default 3)
#   --timeout S       with --peers: seconds before a run is stopped (default 60)
#   --                the rest goes to vrml_bench (Google Benchmark flags)
#
# The files are generated once and reused: the generator is deterministic, and
# a file is made again only when genvrml is newer than it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

quick=0
peers=0
peers_dir=""
peer_flags=()
build_dir="$root/build/bench-release"
bin_dir=""
data_dir="${TMPDIR:-/tmp}/hpsvrml-bench"
only=""
extra=()
extra_read=()
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --peers) peers=1 ;;
    --peers-dir) peers_dir=$2; shift ;;
    --runs|--timeout) peer_flags+=("$1" "$2"); shift ;;
    --build-dir) build_dir=$2; shift ;;
    --bin-dir) bin_dir=$2; shift ;;
    --data-dir) data_dir=$2; shift ;;
    --only) only=$2; shift ;;
    --read-options) extra_read=(--read-options="$2"); shift ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

if [[ -z $bin_dir ]]; then
  echo "== Release build in $build_dir" >&2
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DHPS_BUILD_TESTS=OFF -DHPS_BUILD_BENCH=ON >/dev/null
  cmake --build "$build_dir" --target genvrml vrml_bench hps_read_once -j 4 >&2
  bin_dir="$build_dir/bench"
fi
for tool in genvrml vrml_bench hps_read_once; do
  [[ -x $bin_dir/$tool ]] || { echo "bench.sh: no $bin_dir/$tool" >&2; exit 1; }
done
mkdir -p "$data_dir"

# The peer probes: taken from --peers-dir, or built once from the shared
# sources into the build tree (build.sh writes next to itself).
peer_tools=(coin_read vtk_read num_scan)
have_peers() {
  local tool
  for tool in "${peer_tools[@]}"; do [[ -x $1/$tool ]] || return 1; done
}
install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "== installing ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
find_peers() {
  if [[ -n $peers_dir ]]; then
    have_peers "$peers_dir" || peers_dir="$peers_dir/bin"
    have_peers "$peers_dir" || { echo "bench.sh: no ${peer_tools[*]} in --peers-dir" >&2; exit 1; }
    return
  fi
  peers_dir="$build_dir/peers/bin"
  have_peers "$peers_dir" && return
  local src="$root/../shared/peers"
  [[ -f $src/build.sh ]] || { echo "bench.sh: no peer sources in $src (try --peers-dir)" >&2; exit 1; }
  install_missing g++ libcoin-dev libvtk9-dev time
  echo "== building the peer probes in $build_dir/peers" >&2
  rm -rf "$build_dir/peers"
  mkdir -p "$build_dir"
  cp -r "$src" "$build_dir/peers"
  chmod -R u+w "$build_dir/peers"
  sh "$build_dir/peers/build.sh" >&2
  have_peers "$peers_dir" || { echo "bench.sh: the peer probes did not build" >&2; exit 1; }
}

# Whether --only names the label, or a pattern of it.
selected() {
  local pattern patterns
  IFS=, read -ra patterns <<<"$only"
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053  # the right side is a pattern on purpose
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

# label  generator arguments
if ((peers)); then
  files=()
  for kind in mesh normals shapes; do
    for mb in 1 10 100; do files+=("$kind-${mb}MB $kind --mb $mb"); done
  done
elif ((quick)); then
  files=(
    "mesh-tiny       mesh 2000"
    "normals-tiny    normals 2000"
    "shapes-tiny     shapes 40"
    "nesting-20      nesting 20"
    "defuse-50       defuse 50"
    "protos-200      protos 200"
  )
  bench_flags=(--benchmark_min_time=0.001 --benchmark_repetitions=1)
else
  files=(
    "mesh-1MB        mesh --mb 1"
    "mesh-10MB       mesh --mb 10"
    "mesh-100MB      mesh --mb 100"
    "normals-1MB     normals --mb 1"
    "normals-10MB    normals --mb 10"
    "normals-100MB   normals --mb 100"
    "shapes-1MB      shapes --mb 1"
    "shapes-10MB     shapes --mb 10"
    "nesting-200     nesting 200"
    "defuse-1000     defuse 1000"
    "defuse-10000    defuse 10000"
    "protos-10000    protos 10000"
    "protos-20000    protos 20000"
  )
  bench_flags=(--benchmark_min_time=0.2 --benchmark_repetitions=3)
fi

args=()
for row in "${files[@]}"; do
  read -r label gen_args <<<"$row"
  if [[ -n $only ]] && ! selected "$label"; then continue; fi
  file="$data_dir/$label.wrl"
  if [[ ! -s $file || $bin_dir/genvrml -nt $file ]]; then
    echo "== generating $file" >&2
    # shellcheck disable=SC2086  # the generator's arguments are words
    "$bin_dir/genvrml" $gen_args "$file.part"
    mv "$file.part" "$file"
  fi
  # PROTO instances are read with hps_VRO_Protos; the default read stops at them.
  if ((peers)); then args+=("$label=$file")
  elif [[ $gen_args == protos* ]]; then args+=("--protos-file=$file"); else args+=("--file=$file"); fi
done
((${#args[@]})) || { echo "bench.sh: no file selected" >&2; exit 2; }

if ((peers)); then
  find_peers
  [[ -x /usr/bin/time ]] || install_missing time
  python3 "$root/bench/peer_table.py" --ours "$bin_dir" --peers "$peers_dir" \
    --scratch "$data_dir" "${peer_flags[@]}" "${args[@]}"
  exit
fi

echo "== $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores" >&2
"$bin_dir/vrml_bench" "${args[@]}" --scratch="$data_dir" --tables-only \
  "${extra_read[@]}" "${bench_flags[@]}" "${extra[@]}"
rm -f "$data_dir"/*.written.wrl
