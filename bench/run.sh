#!/usr/bin/env bash
# Builds the benchmarks (Release, -O2, no sanitizers, in build/bench) and runs them: the delay model
# in Q7 Script, in a bare C++ binary-heap loop and in SimPy 2 at N = 1000 and N = 100000, with the
# ratios, and the same model as a modeller writes it, run by the program (kq delay.app); then atom
# creation and destruction, the memory of 1,000,000 live atoms, the saving and loading of a model of
# 100,000 atoms in each of the three file forms and their destruction beside the time to create
# those atoms, zlib alone over the same bytes as the compressed form's floor, the loading
# of 100,000 atoms with look-ups of their class, events and connections, and the
# OpenGL contexts, off-screen targets, screens and readers of the views and importers.
# Each timing is the best of RUNS runs (default 3). Installs python3-simpy when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-3}
events=${EVENTS:-2000000} # simulated time of the delay runs: about one event per time unit
atoms=${ATOMS:-1000000}
saved=${SAVED:-100000} # atoms of the saved model
build=build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! /usr/bin/python3 -c "import SimPy.Simulation" 2>/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y python3-simpy >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DKQ_SANITIZE=OFF -DKQ_BENCH=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-3}" --target kq_run_model kq_bare_heap kq_zlib_pass kq_gl_targets kq_dxf_read_paint kq_screen3d_boxes kq_view3d_boxes kq_icons_2d kq_model_load kq_model_gl_load kq kq_database_read >/dev/null

# The smallest value of the line Key over RUNS runs of the command.
best() {
    local key=$1 value best=""
    shift
    for _ in $(seq "$runs"); do
        value=$("$@" | awk -v key="$key" '$0 ~ "^" key " " { print $NF }')
        if [ -z "$best" ] || awk -v a="$value" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$value; fi
    done
    echo "$best"
}

# The program on Qt's off-screen platform, its notes on standard error left out.
run_app() {
    QT_QPA_PLATFORM=offscreen "$build/bin/kq" "$@" 2>/dev/null
}

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) CPUs; $(date -u +%F)"
echo
echo "delay model, ns per event (best of $runs), about $events events each:"
echo "wall = steady clock, cpu = CPU time of the running thread (steadier on a loaded machine)"
printf "%8s %5s %10s %10s %10s %10s %10s\n" N clock Q7 bare SimPy Q7/bare SimPy/Q7
for n in 1000 100000; do
    for clock in ns cpu-ns; do
        q7=$(best "$clock/event" "$build/bin/kq_run_model" bench/models/delay.q7 "$n" "$events")
        bare=$(best "$clock/event" "$build/bin/kq_bare_heap" "$n" "$events")
        simpy=$(best "$clock/event" /usr/bin/python3 bench/simpy_delay.py "$n" "$events")
        label=wall
        [ "$clock" = cpu-ns ] && label=cpu
        awk -v n="$n" -v c="$label" -v q="$q7" -v b="$bare" -v s="$simpy" \
            'BEGIN { printf "%8d %5s %10.1f %10.1f %10.1f %10.2f %10.2f\n", n, c, q, b, s, q / b, s / q }'
    done
done
echo "goals: Q7/bare <= 3 and SimPy/Q7 >= 5"
echo
echo "delay model as a modeller writes it (kq delay.app: its own event counter, FastRun, timed by Now),"
echo "ns per event (best of $runs), beside the bare loop by the steady clock:"
printf "%8s %10s %10s %10s\n" N kq bare kq/bare
for n in 1000 100000; do
    sed -e "s/^Dim(\[n\], vbValue, [0-9]*);/Dim([n], vbValue, $n);/" \
        -e "s/^Dim(\[duration\], vbValue, [0-9]*);/Dim([duration], vbValue, $events);/" \
        bench/models/delay.app >"$work/delay.app"
    app=$(best "ns/event" run_app "$work/delay.app" "$work")
    bare=$(best "ns/event" "$build/bin/kq_bare_heap" "$n" "$events")
    awk -v n="$n" -v a="$app" -v b="$bare" 'BEGIN { printf "%8d %10.1f %10.1f %10.2f\n", n, a, b, a / b }'
done
echo
echo "atoms, $atoms of them"
echo "create and destroy: $(best ns/atom "$build/bin/kq_run_model" bench/models/create_destroy.q7 "$atoms" 0) ns per atom"
"$build/bin/kq_run_model" bench/models/live_atoms.q7 "$atoms" 0 |
    awk -v n="$atoms" '/^ns\/atom/ { t = $2 } /^growth MiB/ { m = $3 }
        END { printf "live atoms: %.1f ns per atom created, %.1f MiB more at the peak (%.0f bytes per atom)\n", t, m, m * 1048576 / n }'
echo
echo "saving and loading $saved atoms, seconds by Now (best of $runs), and the ratio to creating them:"
for _ in $(seq "$runs"); do "$build/bin/kq_run_model" bench/models/save_load.q7 "$saved" 0; done |
    awk '/ s / { step = $0; sub(/ s .*/, "", step); split($0, rest, " s "); split(rest[2], v, " ")
                 if (!(step in t) || v[1] < t[step]) t[step] = v[1]; if (!(step in seen)) { seen[step] = 1; order[++k] = step } }
         END { for (i = 1; i <= k; ++i)
                   if (t["create"] > 0) printf "%-16s %7.3f s %6.2fx\n", order[i], t[order[i]], t[order[i]] / t["create"]
                   else printf "%-16s %7.3f s\n", order[i], t[order[i]] }'
echo "creating $saved atoms again into freed memory and destroying them, seconds by Now (best of $runs):"
for _ in $(seq "$runs"); do "$build/bin/kq_run_model" bench/models/recreate_destroy.q7 "$saved" 0; done |
    awk '/ s / { step = $0; sub(/ s .*/, "", step); if (!(step in t) || $NF < t[step]) t[step] = $NF }
         END { printf "create again     %7.4f s\ndestroy          %7.4f s %6.2fx\n", t["create again"], t["destroy"], t["destroy"] / t["create again"] }'
echo "zlib alone over the same bytes (best of $runs): deflate of the text file, inflate of the compressed one:"
kept=$(KQ_BENCH_KEEP_FOLDER=1 "$build/bin/kq_run_model" bench/models/save_load.q7 "$saved" 0 | awk '/^folder / { print $2 }')
"$build/bin/kq_zlib_pass" "$kept/text.mod" "$kept/compressed.mod" "$runs"
rm -rf "$kept"
echo "loading $saved atoms with look-ups (class behind a library, an event and a connection each):"
for _ in $(seq "$runs"); do "$build/bin/kq_run_model" bench/models/load_look_ups.q7 "$saved" 0; done |
    awk '/^load text s / { if (best == "" || $4 < best) best = $4 } END { printf "load text        %7.3f s\n", best }'

echo "OpenGL contexts and off-screen targets, microseconds (mean of 50):"
"$build/bin/kq_gl_targets" 50
if command -v xvfb-run >/dev/null; then
    echo "the same through Qt under xvfb-run:"
    KQ_GL_BACKEND=qt QT_QPA_PLATFORM=xcb xvfb-run -a "$build/bin/kq_gl_targets" 50
fi

echo "10,000 lit boxes at 1024 x 768 off screen, frames per second: the 3D screen, a bare OpenGL loop"
"$build/bin/kq_screen3d_boxes" 20
echo "10,000 box atoms in the 3D view at 1024 x 768, frames per second: the view, a bare OpenGL loop box by box, the same batched"
"$build/bin/kq_view3d_boxes" 20

dxf_mb=${DXF_MB:-40}
dxf_file=$(mktemp --suffix=.dxf)
trap 'rm -f "$dxf_file"' EXIT
/usr/bin/python3 bench/make_dxf.py "$dxf_file" "$dxf_mb"
echo "DXF drawing of $dxf_mb MB, seconds (best of $runs): a plain pass over its pairs, reading, painting 1000 x 1000"
echo "plain pass: $(best plain_pass_seconds "$build/bin/kq_dxf_read_paint" "$dxf_file")"
echo "read: $(best read_seconds "$build/bin/kq_dxf_read_paint" "$dxf_file")"
echo "first paint (with the layout of fonts and patterns): $(best first_paint_seconds "$build/bin/kq_dxf_read_paint" "$dxf_file")"
echo "second paint: $(best second_paint_seconds "$build/bin/kq_dxf_read_paint" "$dxf_file")"
# Half the entities on a layer GHOST, once declared in the layer table and once not (the reader
# then drops those entities): the two reads should cost about the same.
ghost_file=$(mktemp --suffix=.dxf)
trap 'rm -f "$dxf_file" "$ghost_file"' EXIT
echo "DXF drawing of 20 MB, half its entities on layer GHOST, seconds to read by the clock and in CPU time (best of $runs)"
for ghost in declared undeclared; do
    /usr/bin/python3 bench/make_dxf.py "$ghost_file" 20 "$ghost"
    echo "GHOST $ghost: $(best read_seconds "$build/bin/kq_dxf_read_paint" "$ghost_file" 10) s," \
         "CPU $(best read_cpu_seconds "$build/bin/kq_dxf_read_paint" "$ghost_file" 10) s"
done

echo "== 10,000 icons with names: 2D screen against bare OpenGL loops, immediate and batched, and the 2D view (ms per frame) =="
"$build/bin/kq_icons_2d" 5
if command -v xvfb-run >/dev/null; then
    echo "the same through Qt under xvfb-run:"
    KQ_GL_BACKEND=qt QT_QPA_PLATFORM=xcb xvfb-run -a "$build/bin/kq_icons_2d" 5
fi

model_file=$(mktemp --suffix=.3ds)
trap 'rm -f "$dxf_file" "$ghost_file" "$model_file"' EXIT
/usr/bin/python3 bench/make_3ds.py "$model_file" 40 150 3
echo "3DS model of 40 meshes of 150 x 150 quads, loaded with every material and mesh read:"
"$build/bin/kq_model_load" "$model_file" "$runs"
echo "the same as an OpenGL model (meshes, materials, display list):"
"$build/bin/kq_model_gl_load" "$model_file" "$runs"

wrl_file=$(mktemp --suffix=.wrl)
trap 'rm -f "$dxf_file" "$ghost_file" "$model_file" "$wrl_file"' EXIT
/usr/bin/python3 bench/make_wrl.py "$wrl_file" 40 150
echo "VRML model of 40 face sets of 150 x 150 quads with colours, as an OpenGL model and read alone:"
"$build/bin/kq_model_gl_load" "$wrl_file" "$runs"

db_rows=${DB_ROWS:-100000}
db_file=$(mktemp --suffix=.sqlite)
trap 'rm -f "$dxf_file" "$ghost_file" "$model_file" "$wrl_file" "$db_file"' EXIT
echo "== SQLite table of $db_rows rows read cell by cell and summed (ms, best of $runs) =="
echo "kq, DbConnect (the table read whole): $(best "connect ms" "$build/bin/kq_database_read" "$db_rows" "$db_file")"
echo "kq, Db(r, 2) for every row, added up in Q7 Script: $(best "read ms" "$build/bin/kq_database_read" "$db_rows" "$db_file")"
echo "kq, QueryToTable of the whole table into an atom's table: $(best "query to table ms" "$build/bin/kq_database_read" "$db_rows" "$db_file")"
# The command-line tool of SQLite doing the same: every value printed and summed by awk, and the sum
# in SQLite itself.
sqlite_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "cli ms %.1f\n", ns / 1e6 }'
}
cli_read() { sqlite3 "$db_file" "SELECT value FROM parts ORDER BY id" | awk '{ s += $1 } END { print s }'; }
echo "sqlite3, every value printed and summed by awk: $(best "cli ms" sqlite_ms cli_read)"
echo "sqlite3, SELECT SUM(value): $(best "cli ms" sqlite_ms sqlite3 "$db_file" "SELECT SUM(value) FROM parts")"
