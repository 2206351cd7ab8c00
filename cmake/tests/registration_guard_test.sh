#!/usr/bin/env bash
# The configuration's guard over registrations before main, on projects of
# one library: a CALVIX_REGISTER in a library made without REGISTERS is
# refused, so is a registration in another form, and a marked library's
# registration is listed in <build>/registrations.txt.
set -euo pipefail
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# configure <case> <REGISTERS or nothing> <source text>: the configure's
# output in $work/<case>.log, its status returned.
configure() {
  local name="$1" mark="$2" text="$3" project="$work/$1"
  mkdir -p "$project"
  printf '%s\n' "$text" > "$project/a.cpp"
  cat > "$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(guard LANGUAGES CXX)
find_package(Threads REQUIRED)
include("$source_root/cmake/CalvixTargets.cmake")
calvix_library(guarded $mark SOURCES a.cpp)
calvix_link_registering_libraries()
CMAKE
  cmake -S "$project" -B "$project/build" > "$work/$name.log" 2>&1
}

if configure unmarked "" 'CALVIX_REGISTER(install());'; then
  fail "a registration in a library made without REGISTERS was accepted"
fi
grep -q "were not made with REGISTERS" "$work/unmarked.log" || fail "unexpected refusal: $(cat "$work/unmarked.log")"

if configure other_form REGISTERS '[[maybe_unused]] const bool kInstalled = (install(), true);'; then
  fail "a registration by a comma expression was accepted"
fi
grep -q "register before main in a form" "$work/other_form.log" || fail "unexpected refusal: $(cat "$work/other_form.log")"

if configure constructor REGISTERS '__attribute__((constructor)) static void install() {}'; then
  fail "a constructor function was accepted"
fi
grep -q "register before main in a form" "$work/constructor.log" || fail "unexpected refusal: $(cat "$work/constructor.log")"

configure marked REGISTERS 'CALVIX_REGISTER(install());' || fail "a marked registration was refused: $(cat "$work/marked.log")"
grep -qx "a.cpp: CALVIX_REGISTER(install())" "$work/marked/build/registrations.txt" ||
  fail "the registration is not listed: $(cat "$work/marked/build/registrations.txt")"
echo "passed"
