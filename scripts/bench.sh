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
#
# Options:
#   --build-dir DIR   build tree for the Release build (default build/bench-release)
#   --bin-dir DIR     take genvrml, vrml_bench and hps_read_once from DIR and
#                     build nothing (DIR is a build tree's bench/ directory)
#   --data-dir DIR    where the generated files and the writer's output go
#                     (default ${TMPDIR:-/tmp}/hpsvrml-bench; never the repository)
#   --only LIST       only these files, by label (comma-separated, e.g. mesh-100MB)
#   --read-options N  read every file with the hpsVRMLReadOption bits N too
#                     (the cost of an option on files that do not need it)
#   --                the rest goes to vrml_bench (Google Benchmark flags)
#
# The files are generated once and reused: the generator is deterministic, and
# a file is made again only when genvrml is newer than it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

quick=0
build_dir="$root/build/bench-release"
bin_dir=""
data_dir="${TMPDIR:-/tmp}/hpsvrml-bench"
only=""
extra=()
extra_read=()
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --build-dir) build_dir=$2; shift ;;
    --bin-dir) bin_dir=$2; shift ;;
    --data-dir) data_dir=$2; shift ;;
    --only) only=$2; shift ;;
    --read-options) extra_read=(--read-options="$2"); shift ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

if [[ -z $bin_dir ]]; then
  echo "== Release build in $build_dir" >&2
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DHPS_BUILD_TESTS=OFF -DHPS_BUILD_BENCH=ON >/dev/null
  cmake --build "$build_dir" --target genvrml vrml_bench hps_read_once -j 8 >&2
  bin_dir="$build_dir/bench"
fi
for tool in genvrml vrml_bench hps_read_once; do
  [[ -x $bin_dir/$tool ]] || { echo "bench.sh: no $bin_dir/$tool" >&2; exit 1; }
done
mkdir -p "$data_dir"

# label  generator arguments
if ((quick)); then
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
  if [[ -n $only && ",$only," != *",$label,"* ]]; then continue; fi
  file="$data_dir/$label.wrl"
  if [[ ! -s $file || $bin_dir/genvrml -nt $file ]]; then
    echo "== generating $file" >&2
    # shellcheck disable=SC2086  # the generator's arguments are words
    "$bin_dir/genvrml" $gen_args "$file.part"
    mv "$file.part" "$file"
  fi
  # PROTO instances are read with hps_VRO_Protos; the default read stops at them.
  if [[ $gen_args == protos* ]]; then args+=("--protos-file=$file"); else args+=("--file=$file"); fi
done
((${#args[@]})) || { echo "bench.sh: no file selected" >&2; exit 2; }

echo "== $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores" >&2
"$bin_dir/vrml_bench" "${args[@]}" --scratch="$data_dir" --tables-only \
  "${extra_read[@]}" "${bench_flags[@]}" "${extra[@]}"
rm -f "$data_dir"/*.written.wrl
