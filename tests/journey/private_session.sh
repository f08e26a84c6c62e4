#!/bin/sh
# Runs the command it is given in a private session, as xvfb-run gives the X11 tests a display of their own:
# - a network namespace of its own with its loopback up, so the app's built-in server address (127.0.0.1:8787) is
#   this run's and no other run on the machine answers there;
# - a session bus with an unlocked gnome-keyring in a fresh keyring folder, so a signed-in session survives a
#   restart of the app (the recipe of tests/platform/securestore/with_keyring.sh);
# - fresh home, config, cache, data and runtime folders; Qt offscreen; the app's log on standard error; the web
#   engine's sandbox off as root, where the engine refuses to start with it.
# A machine that refuses any of it fails the command and says why.
set -u

fail() {
    echo "private_session: $*" >&2
    exit 1
}

if [ "${TAVONI_PRIVATE_SESSION:-}" != network ]; then
    for tool in unshare ip dbus-run-session gnome-keyring-daemon; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup installs it)"
    done
    # Asked once on its own, so a refusal is told apart from the command's own failure.
    refusal=$(unshare -rn true 2>&1) || fail "this machine refuses a network namespace of its own (unshare -rn: \
$refusal); the journey needs one so that no other server answers at the app's address"
    TAVONI_PRIVATE_SESSION=network exec unshare -rn sh "$0" "$@"
fi

why=$(ip link set lo up 2>&1) || fail "the namespace's loopback does not come up (ip link set lo up: $why)"

scratch=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/config" "$scratch/cache" "$scratch/data" ||
    fail "cannot make the session's folders in $scratch"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/home/.local/share" TAVONI_DATA_DIR="$scratch/data"
export QT_QPA_PLATFORM=offscreen TAVONI_LOG=stderr
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- sh -c \
    'echo tavoni-journey | gnome-keyring-daemon --unlock --components=secrets >/dev/null || {
         echo "private_session: gnome-keyring-daemon did not start" >&2; exit 1; }
     exec "$@"' private_session "$@" </dev/null
