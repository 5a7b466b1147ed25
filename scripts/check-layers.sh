#!/usr/bin/env bash
# Checks that the sources of the whole tree depend downwards only. The folders, from the bottom:
#   kernel  builtins  platform  views  links  importers  environment  guibuilder  app  dxflib  splashlib  client
# and above them all tests, fuzz, bench and include, which may include anything below them. Inside
# kernel/ the folders are layered too, from the bottom:
#   base  settings  files  script  sim  documents
# and services/ stands beside that order: every folder of the core reaches windows, views and links
# through its interfaces, and its headless implementations use the folders whose data they show.
# A file may include files of its own folder and of the folders below it, and across the seams named
# below. Every source lies in one of these folders (and every file of kernel/ in one of its layers).
# Prints each include that goes upward, with its file and line, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(kernel builtins platform views links importers environment guibuilder app dxflib splashlib client)
top=(tests fuzz bench include)
kernel_layers=(base settings files script sim documents)

# The includes that go upward by design: the including folder (or file), the included file, and why.
seams=(
  # User libraries and the core are built against the one published header of the call-in; the
  # core serves its entry points and call-in entry as that header declares them.
  "kernel/script/callin.h include/kq_callin.h"
  # The host of libKelvacad.so loads the library by file name and speaks its binary interface, which
  # the library publishes with its interface ids and result codes; both sides build against it.
  "importers/cadimport/ dxflib/kelvacad_interface.h"
)

# Every source of the tree, tracked or new, without what git ignores (the build trees); a file
# deleted but not yet committed is left out.
listed=$(git ls-files --cached --others --exclude-standard --deduplicate -- '*.h' '*.cpp' '*.c' '*.def' '*.h.in')
sources=()
while IFS= read -r file; do
  [[ -f $file ]] && sources+=("$file")
done <<<"$listed"

status=0
declare -A known
for name in "${folders[@]}" "${top[@]}"; do known[$name]=1; done
declare -A strays
for file in "${sources[@]}"; do
  name=${file%%/*}
  if [[ $name == "$file" ]]; then
    echo "check-layers: $file lies in no folder; move it into one of: ${folders[*]} ${top[*]}" >&2
    status=1
  elif [[ -z ${known[$name]+set} && -z ${strays[$name]+set} ]]; then
    echo "check-layers: $name/ is in no layer; the folders are, from the bottom: ${folders[*]}, then ${top[*]}" >&2
    strays[$name]=1
    status=1
  fi
done
for path in kernel/*; do
  name=${path#kernel/}
  if [[ -f $path ]]; then
    echo "check-layers: $path lies in no layer; move it into one of: ${kernel_layers[*]} services" >&2
    status=1
  elif [[ $name != services && ! " ${kernel_layers[*]} " =~ " $name " ]]; then
    echo "check-layers: kernel/$name/ is no layer; the layers are: ${kernel_layers[*]} services" >&2
    status=1
  fi
done

# Every quoted include as file:line:text; a bare name or a path that begins with "./" or "../" is
# taken from the file's folder, any other from the project root.
includes=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null "${sources[@]}") || [[ $? == 1 ]]
awk -F: -v order="${folders[*]}" -v top="${top[*]}" -v inner="${kernel_layers[*]}" -v seamList="${seams[*]}" '
    BEGIN {
      n = split(order, names, " ")
      for (i = 1; i <= n; i++) rank[names[i]] = i
      m = split(top, tops, " ")
      for (i = 1; i <= m; i++) rank[tops[i]] = n + 1
      k = split(inner, layers, " ")
      for (i = 1; i <= k; i++) layer[layers[i]] = i
      s = split(seamList, pairs, " ")
      for (i = 1; i < s; i += 2) { seamFrom[++seams] = pairs[i]; seamTo[seams] = pairs[i + 1] }
    }
    function seam(file, target,    i) {
      for (i = 1; i <= seams; i++)
        if (index(file, seamFrom[i]) == 1 && target == seamTo[i]) { used[i] = 1; return 1 }
      return 0
    }
    function upward(file, line, target, from, to, order) {
      printf "check-layers: %s:%s includes \"%s\": %s may not include %s, which lies above it (from the bottom: %s)\n",
             file, line, target, from, to, order > "/dev/stderr"
      bad = 1
    }
    {
      file = $1; line = $2; target = $0
      sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      if (target !~ /\// || target ~ /^\.\.?\//) {
        folder = file; sub(/[^\/]*$/, "", folder)
        target = folder target
        gsub(/\/\.\//, "/", target)
        while (target ~ /[^\/]+\/\.\.\//) sub(/[^\/]+\/\.\.\//, "", target)
      }
      split(file, a, "/"); split(target, b, "/")
      if (!(a[1] in rank) || !(b[1] in rank)) next
      if (rank[b[1]] > rank[a[1]]) {
        if (!seam(file, target)) upward(file, line, target, a[1] "/", b[1] "/", order)
      } else if (a[1] == "kernel" && b[1] == "kernel" && (a[2] in layer) && (b[2] in layer) && layer[b[2]] > layer[a[2]]) {
        upward(file, line, target, "kernel/" a[2] "/", "kernel/" b[2] "/", inner)
      }
    }
    END {
      for (i = 1; i <= seams; i++)
        if (!(i in used)) {
          printf "check-layers: no file of %s includes %s any more; take the seam out of scripts/check-layers.sh\n",
                 seamFrom[i], seamTo[i] > "/dev/stderr"
          bad = 1
        }
      exit bad
    }' <<<"$includes" || status=1

exit $status
