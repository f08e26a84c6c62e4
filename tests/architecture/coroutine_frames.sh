#!/usr/bin/env bash
# Every coroutine frame GCC laid out in the built binaries starts with its resume address.
#
#   coroutine_frames.sh <build type> <binary that must hold coroutines> [<binary>…]
#
# A coroutine handle resumes through the address at offset 0 of its frame. GCC 12 has put other frame members there
# (the variable of a condition that awaits), and the resume then jumped into data. The debug information describes
# each frame as a structure named "<mangled function>.Frame"; every one must have `_Coro_resume_fn` at offset 0.
# Each offender is named, demangled, with what sits at offset 0 instead. A build type without debug information is
# skipped (exit 77); the first binary showing no coroutine frame at all fails, since the check would then pass
# whatever the compiler did.
set -euo pipefail
export LC_ALL=C

build_type=$1
shift
case "$build_type" in
RelWithDebInfo | Debug) ;;
*)
    echo "coroutine frames: the $build_type build carries no debug information; skipped"
    exit 77
    ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "<mangled function>\t<member at offset 0>" for each frame whose resume address is elsewhere, and the count
# of frames seen to stderr. Only the lines it reads pass the grep: the dump of a library runs to gigabytes.
frames_of() {
    objdump --dwarf=info "$1" | { grep -F -e 'Abbrev Number' -e DW_AT_name -e DW_AT_data_member_location || [ $? -eq 1 ]; } | awk '
        /^ *<[0-9]+><[0-9a-f]+>: Abbrev Number/ {
            depth = substr($1, 2, index($1, ">") - 2) + 0
            if (inFrame && depth <= frameDepth)
                finish()
            isStruct = ($0 ~ /\(DW_TAG_structure_type\)$/)
            isMember = inFrame && depth == frameDepth + 1 && ($0 ~ /\(DW_TAG_member\)$/)
            member = ""
            next
        }
        isStruct && /DW_AT_name/ {
            isStruct = 0
            if ($NF ~ /\.Frame$/) {
                inFrame = 1; frameDepth = depth; frameName = $NF; atZero = ""; resumeAt = ""; ++frames
            }
            next
        }
        isMember && /DW_AT_name/ { member = $NF; next }
        isMember && /DW_AT_data_member_location/ {
            offset = $NF
            sub(/\)$/, "", offset)
            if (offset == "0") atZero = member
            if (member == "_Coro_resume_fn") resumeAt = offset
            next
        }
        function finish() {
            inFrame = 0
            if (resumeAt != "0")
                print substr(frameName, 1, length(frameName) - 6) "\t" (atZero == "" ? "nothing" : atZero)
        }
        END {
            if (inFrame) finish()
            print frames + 0 > "/dev/stderr"
        }'
}

# The binaries are read side by side: the library alone takes most of the time.
pids=()
for binary in "$@"; do
    name=$(basename "$binary")
    if [ ! -f "$binary" ]; then
        echo "coroutine frames: $binary is not built" >&2
        exit 1
    fi
    frames_of "$binary" >"$work/$name.offenders" 2>"$work/$name.count" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || {
        echo "coroutine frames: reading the debug information failed" >&2
        cat "$work"/*.count >&2
        exit 1
    }
done

status=0
summary=()
for binary in "$@"; do
    name=$(basename "$binary")
    summary+=("$name $(cat "$work/$name.count")")
    while IFS=$'\t' read -r function atZero; do
        echo "coroutine frames: $name: $(c++filt "$function") has $atZero at offset 0, not its resume address" >&2
        status=1
    done < <(sort -u "$work/$name.offenders")
done
echo "coroutine frames: ${summary[*]}"

first=$(basename "$1")
if [ "$(cat "$work/$first.count")" -eq 0 ]; then
    echo "coroutine frames: $first shows no coroutine frame; the debug information is not what this check reads" >&2
    status=1
fi
exit "$status"
