#!/usr/bin/env bash
# scripts/fetch-fonts against a stand-in npm that hands out a tarball the test made: it installs only a tarball
# with its pinned checksum, asks for the exact pinned version, keeps nothing of a refused one, and does not fetch
# again what it already holds at its pin.
set -uo pipefail

fetch_fonts="$(cd "$(dirname "$0")/../.." && pwd)/scripts/fetch-fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A package tarball as npm packs it, and the stand-in npm that hands it out and logs what it was asked.
mkdir -p "$work/src/package/files" "$work/bin"
echo "font bytes" >"$work/src/package/files/font.woff"
tar -czf "$work/good.tgz" -C "$work/src" package
echo "other bytes" >"$work/src/package/files/font.woff"
tar -czf "$work/tampered.tgz" -C "$work/src" package
good_sha=$(sha512sum "$work/good.tgz" | cut -d' ' -f1)
cat >"$work/bin/npm" <<'NPM'
#!/usr/bin/env bash
echo "$*" >>"$NPM_LOG"
[ "$1" = pack ] && cp "$NPM_TARBALL" "./fake-font-1.2.3.tgz"
NPM
chmod +x "$work/bin/npm"
export PATH="$work/bin:$PATH" NPM_LOG="$work/npm.log"

run() { # run <tarball npm hands out> <pin list line>; the cache is $work/cache
    printf '# pins\n\n%s\n' "$2" >"$work/pins"
    NPM_TARBALL="$1" TAVONI_CACHE_DIR="$work/cache" "$fetch_fonts" "$work/pins" 2>"$work/stderr"
}
fonts="$work/cache/fonts"

# A tarball with its pinned checksum is unpacked, once.
run "$work/good.tgz" "fake fake-font@1.2.3 $good_sha" || fail "a pinned tarball was refused: $(cat "$work/stderr")"
[ "$(cat "$fonts/fake/package/files/font.woff" 2>/dev/null)" = "font bytes" ] || fail "the pinned tarball was not unpacked"
grep -qx "pack --silent fake-font@1.2.3" "$work/npm.log" || fail "npm was not asked for the exact version: $(cat "$work/npm.log")"
: >"$work/npm.log"
run "$work/tampered.tgz" "fake fake-font@1.2.3 $good_sha" || fail "a second run failed"
[ -s "$work/npm.log" ] && fail "a package held at its pin was fetched again"
[ "$(cat "$fonts/fake/package/files/font.woff")" = "font bytes" ] || fail "a second run changed the fonts"

# A tarball without its pinned checksum is refused and nothing of it is kept; what was there stays.
if run "$work/tampered.tgz" "other fake-font@1.2.3 $good_sha"; then
    fail "a tarball that differs from its pin was accepted"
fi
[ -e "$fonts/other" ] || [ -e "$fonts/other.partial" ] && fail "a refused tarball left files behind"
grep -q "checksum" "$work/stderr" || fail "the refusal does not say why: $(cat "$work/stderr")"

# A folder fetched before pins existed (no pin recorded) is fetched again at its pin.
mkdir -p "$fonts/old/package" && echo stale >"$fonts/old/package/stale"
run "$work/good.tgz" "old fake-font@1.2.3 $good_sha" || fail "refetching an unpinned folder failed"
[ -e "$fonts/old/package/stale" ] && fail "an unpinned folder was kept as it was"
[ -f "$fonts/old/package/files/font.woff" ] || fail "an unpinned folder was not fetched again"

# Only exact versions and whole checksums are pins.
for pin in "loose fake-font@^1.2.3 $good_sha" "loose fake-font@latest $good_sha" "loose fake-font $good_sha" \
    "loose fake-font@1.2.3 ${good_sha:0:64}"; do
    if run "$work/good.tgz" "$pin"; then
        fail "accepted the pin '$pin'"
    fi
    [ -e "$fonts/loose" ] && fail "installed from the pin '$pin'"
done

[ "$failures" -eq 0 ] && echo "fetch-fonts: all cases pass"
exit "$((failures > 0))"
