#!/usr/bin/env bash
# Checks that the sources of the whole tree depend downwards only. The folders, from the bottom:
#   kernel  builtins  platform  views  links  importers  environment  guibuilder  app  dxflib  splashlib  client
# and above them all tests, fuzz, bench and include, which may include anything below them. Inside
# kernel/ the folders are layered too, from the bottom:
#   base  settings  files  script  authoring  stochastics  atoms  simulation  models  documents
# and services/ stands beside that order: every folder of the core reaches windows, views and links
# through its interfaces, and its headless implementations use the folders whose data they show.
# Inside views/ the folders are layered from the bottom:
#   gl  pictures  2d,3d  services
# where 2d and 3d stand side by side: each may use the folders below them, neither the other.
# Inside guibuilder/core/ the folders are layered from the bottom:
#   kinds  forms  instances  design  functions
# A file may include files of its own folder and of the folders below it, and across the seams named
# below. Every source lies in one of these folders (and every file of kernel/, views/ and
# guibuilder/core/ in one of their layers).
# Prints each include that goes upward, with its file and line, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(kernel builtins platform views links importers environment guibuilder app dxflib splashlib client)
top=(tests fuzz bench include)
kernel_layers=(base settings files script authoring stochastics atoms simulation models documents)
views_layers=(gl pictures 2d,3d services)
guibuilder_core_layers=(kinds forms instances design functions)

# The includes that go upward by design: the including folder (or file), the included file, and why.
seams=(
  # User libraries and the core are built against the one published header of the call-in; the
  # core serves its entry points and call-in entry as that header declares them.
  "kernel/script/callin.h include/kq_callin.h"
  # The host of libKelvacad.so loads the library by file name and speaks its binary interface, which
  # the library publishes with its interface ids and result codes; both sides build against it.
  "importers/cadimport/ dxflib/kelvacad_interface.h"
  # The object-reference property type offers and finds the controls of the form definition whose
  # value it reads: the type is a kind's, its values name entries of a definition.
  "guibuilder/core/kinds/property_types.cpp guibuilder/core/forms/form_definition.h"
  # The registry makes, numbers and frees every live instance and runs its events in its frames; an
  # instance asks it for its handle, its window, its event frames and its end.
  "guibuilder/core/instances/ guibuilder/core/functions/form_inspector.h"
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
# Every file of a layered folder, but for its build list, lies in one of its layers.
check_layers_of() {
  local parent=$1 path name
  shift
  local layers="${*//,/ }"
  for path in "$parent"/*; do
    name=${path#"$parent"/}
    if [[ -f $path && $name != CMakeLists.txt ]]; then
      echo "check-layers: $path lies in no layer; move it into one of: $layers" >&2
      status=1
    elif [[ -d $path && ! " $layers " =~ " $name " ]]; then
      echo "check-layers: $parent/$name/ is no layer; the layers are: $layers" >&2
      status=1
    fi
  done
}
check_layers_of kernel "${kernel_layers[@]}" services
check_layers_of views "${views_layers[@]}"
check_layers_of guibuilder/core "${guibuilder_core_layers[@]}"

# The layers as folder=rank, side by side where a comma joins them, and each layered folder with its
# order as parent:order.
layered=(kernel views guibuilder/core)
inner=()
orders=()
for parent in "${layered[@]}"; do
  declare -n list=${parent//\//_}_layers
  for i in "${!list[@]}"; do
    IFS=, read -ra side <<<"${list[i]}"
    for name in "${side[@]}"; do inner+=("$parent/$name=$((i + 1))"); done
  done
  orders+=("$parent:${list[*]}")
  unset -n list
done

# Every quoted include as file:line:text; a bare name or a path that begins with "./" or "../" is
# taken from the file's folder, any other from the project root.
includes=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null "${sources[@]}") || [[ $? == 1 ]]
orderList=$(IFS='|'; echo "${orders[*]}")
awk -F: -v order="${folders[*]}" -v top="${top[*]}" -v inner="${inner[*]}" -v orderList="$orderList" \
    -v seamList="${seams[*]}" '
    BEGIN {
      n = split(order, names, " ")
      for (i = 1; i <= n; i++) rank[names[i]] = i
      m = split(top, tops, " ")
      for (i = 1; i <= m; i++) rank[tops[i]] = n + 1
      k = split(inner, layers, " ")
      for (i = 1; i <= k; i++) { split(layers[i], pair, "="); layer[pair[1]] = pair[2] }
      p = split(orderList, parentOrders, "|")
      for (i = 1; i <= p; i++) {
        split(parentOrders[i], pair, ":")
        parents[i] = pair[1]; innerOrder[pair[1]] = pair[2]
      }
      s = split(seamList, pairs, " ")
      for (i = 1; i < s; i += 2) { seamFrom[++seams] = pairs[i]; seamTo[seams] = pairs[i + 1] }
    }
    function seam(file, target,    i) {
      for (i = 1; i <= seams; i++)
        if (index(file, seamFrom[i]) == 1 && target == seamTo[i]) { used[i] = 1; return 1 }
      return 0
    }
    # The layer of a path inside a layered folder ("kernel/atoms"), or "" outside them.
    function layerOf(path,    i, rest) {
      for (i = 1; i <= p; i++)
        if (index(path, parents[i] "/") == 1) {
          rest = substr(path, length(parents[i]) + 2)
          return rest ~ /\// ? parents[i] "/" substr(rest, 1, index(rest, "/") - 1) : ""
        }
      return ""
    }
    function upward(file, line, target, from, to, order, where) {
      printf "check-layers: %s:%s includes \"%s\": %s may not include %s, which %s it (from the bottom: %s)\n",
             file, line, target, from, to, where, order > "/dev/stderr"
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
        if (!seam(file, target)) upward(file, line, target, a[1] "/", b[1] "/", order, "lies above")
      } else {
        from = layerOf(file); to = layerOf(target)
        parent = from; sub(/\/[^\/]*$/, "", parent)
        if (from != to && (from in layer) && (to in layer) && index(to, parent "/") == 1 &&
            layer[to] >= layer[from] && !seam(file, target))
          upward(file, line, target, from "/", to "/", innerOrder[parent],
                 layer[to] == layer[from] ? "stands beside" : "lies above")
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
