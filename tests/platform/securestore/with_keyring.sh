#!/bin/sh
# Runs the keychain test binary given as $1 twice:
# 1. with no session bus at all, where the store must report itself unavailable;
# 2. against a private gnome-keyring on a private session bus, in a fresh keyring folder (a reused folder with
#    another password would stay locked and read as "not found").
# Without dbus-run-session or gnome-keyring-daemon the second pass runs with nothing to talk to and its tests skip.
set -u
binary=$1
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/nobus" "$scratch/runtime" "$scratch/home"

env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$scratch/nobus" \
    TAVONI_KEYRING=absent "$binary" --gtest_filter='KeychainSecretStoreWithoutBus.*' </dev/null || exit $?

if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    TAVONI_KEYRING=missing exec "$binary" --gtest_filter='KeychainSecretStore.*' </dev/null
fi

HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_RUNTIME_DIR="$scratch/runtime" TAVONI_KEYRING=ready \
    dbus-run-session -- sh -c \
    'echo tavoni-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$0" "$@"' \
    "$binary" --gtest_filter='KeychainSecretStore.*' </dev/null
