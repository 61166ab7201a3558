#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), makes their seed corpora from what this code
# and ffmpeg write, and runs every target for its share of SECONDS.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS (default 120) is the total for all the targets named (default:
# all), split evenly. Corpora grow in build/fuzz/corpus/TARGET and are kept
# between runs; whatever crashes is left in build/fuzz/crashes/ and the
# script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture_files movie_files movieinspect registration zelk_scripts)

build=build/fuzz
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=fuzz/linux-i686-clang.cmake -DZELK_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-6}" >/dev/null

# Seeds: pictures and registration records the code writes, the zelk test
# scripts, and movies of several kinds made by ffmpeg.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/movie_files" "$seeds/movieinspect" "$seeds/zelk_scripts"
"$build/fuzz/make_seeds" "$seeds"
cp tests/zelk/scripts/*.zk "$seeds/zelk_scripts/"
video=(-f lavfi -i "testsrc=size=32x24:rate=10:duration=0.5")
sound=(-f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.5")
movie() {
  local name=$1
  shift
  ffmpeg -v error -y "$@" "$seeds/movie_files/$name.mov"
}
movie raw "${video[@]}" -c:v rawvideo -pix_fmt rgb24
movie png "${video[@]}" -c:v png
movie mjpeg "${video[@]}" -c:v mjpeg
movie mpeg4 "${video[@]}" -c:v mpeg4 -g 3
movie pcm "${sound[@]}" -c:a pcm_s16le
movie pcm24 "${sound[@]}" -ac 2 -c:a pcm_s24le
movie both "${video[@]}" "${sound[@]}" -c:v mjpeg -c:a pcm_s16be -metadata title=seed
movie faststart "${video[@]}" -c:v png -movflags +faststart
movie offset "${video[@]}" -c:v rawvideo -pix_fmt rgb24 -output_ts_offset 1
movie timecode "${video[@]}" -c:v png -timecode 01:00:00:00
printf ';FFMETADATA1\ntitle=chapters\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=250\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=250\nEND=500\ntitle=Two\n' \
  >"$seeds/chapters.txt"
movie chapters "${video[@]}" -i "$seeds/chapters.txt" -map 0 -map_metadata 1 -map_chapters 1 \
  -c:v png -metadata title=x
# movieinspect reads the same movies through the host.
cp "$seeds/movie_files/"*.mov "$seeds/movieinspect/"

# Allocation failures return null as in a plain build; a leak is a finding.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/crashes"
each=$(( total / ${#targets[@]} ))
[ "$each" -gt 0 ] || each=1
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  options=(-max_total_time="$each" -timeout=10 -rss_limit_mb=2560 -max_len=65536
           -print_final_stats=1 -artifact_prefix="$build/crashes/$target-")
  if [ "$target" = zelk_scripts ]; then
    # Scripts run in short-lived child processes: every run loads the plugins
    # into a new host, and plugins stay loaded until the process ends, as in
    # the real host. A script may loop forever or fill the memory, as the
    # language lets it (zelk stops those with --timeout and "out of memory");
    # the target runs scripts without a time limit, so neither is a finding.
    options+=(-fork=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout_exitcode=70)
  fi
  echo "fuzz: $target for ${each}s"
  rc=0
  "$build/fuzz/${target}_fuzz" "${options[@]}" "$corpus" "$seeds/$target" \
    >"$build/$target.log" 2>&1 || rc=$?
  if [ "$target" = zelk_scripts ] && { [ $rc -eq 70 ] || [ $rc -eq 71 ]; }; then
    # In fork mode libFuzzer exits with the code of the last child it ran,
    # even when that child's timeout (70) or out-of-memory (71) is one of
    # those ignored above; a crash or a leak exits with another code.
    rc=0
  fi
  if [ $rc -ne 0 ]; then
    echo "fuzz: $target found a fault; see $build/$target.log and $build/crashes/" >&2
    tail -n 40 "$build/$target.log" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$target.log" |
    sed "s/^/fuzz: $target /" || true
done
exit $status
