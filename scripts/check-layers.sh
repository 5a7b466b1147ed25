#!/usr/bin/env bash
# Checks that the folders of the core library depend downwards only. From the bottom:
#   base  settings  files  script  sim  documents
# A file may include files of its own folder and of the folders below it. services/ stands beside
# the order: every folder reaches windows, views and links through its interfaces, and its headless
# implementations use the folders whose data they show. Every file of kernel/ lies in one of these
# folders. Prints each include that goes upward, with its file and line, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(base settings files script sim documents)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
rank[services]=-1

status=0
for path in kernel/*; do
  name=${path#kernel/}
  if [[ -f $path ]]; then
    echo "check-layers: $path lies in no layer; move it into one of: ${layers[*]} services" >&2
    status=1
  elif [[ -z ${rank[$name]+set} ]]; then
    echo "check-layers: kernel/$name/ is no layer; the layers are: ${layers[*]} services" >&2
    status=1
  fi
done

# Every quoted include in kernel/ as file:line:text; a bare name or a path that begins with "./" or
# "../" is taken from the file's folder, any other from the project root.
grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' kernel |
  awk -F: -v order="${layers[*]}" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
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
      from = a[2]; to = b[2]
      if (b[1] != "kernel" || !(from in rank) || !(to in rank)) next
      if (rank[to] > rank[from]) {
        printf "check-layers: %s:%s includes \"%s\": %s/ may not include %s/, which lies above it (from the bottom: %s)\n",
               file, line, target, from, to, order > "/dev/stderr"
        bad = 1
      }
    }
    END { exit bad }' || status=1

exit $status
