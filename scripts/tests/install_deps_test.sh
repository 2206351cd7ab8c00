#!/usr/bin/env bash
# The install script on a machine where every package is present but
# libnode-dev, which apt refuses for a conflict with another Node.js: the
# first start unpacks V8 into third_party/, and a later start asks apt for
# nothing and prints no refusal. apt, dpkg and sudo are stand-ins on PATH
# that record what they were asked.
set -euo pipefail
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_root/scripts/install-deps.sh" "$work/tree/scripts/"
calls="$work/apt-calls"
: > "$calls"

cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# Every package is installed except libnode-dev.
[ "${!#}" = libnode-dev ] && exit 1
echo "install ok installed"
STUB
cat > "$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "apt-get \$*" >> "$calls"
case "\$1" in
  install)
    echo "The following packages have unmet dependencies:"
    echo " libnode-dev : Depends: libnode108 but it is not going to be installed"
    exit 100 ;;
  download) for p in "\${@:2}"; do : > "\$p.deb"; done ;;
esac
STUB
cat > "$work/bin/dpkg" <<'STUB'
#!/usr/bin/env bash
# dpkg -x <deb> <folder>
mkdir -p "$3/usr/include/node"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$work/bin/"*

run() { PATH="$work/bin:$PATH" CALVIX_FORCE_APT_UPDATE=0 bash "$work/tree/scripts/install-deps.sh" 2>&1; }
fail() { echo "FAILED: $*" >&2; exit 1; }

first="$(run)" || fail "the first start ended with an error: $first"
grep -q "unpacking it into" <<< "$first" || fail "the first start did not unpack V8: $first"
[ -f "$work/tree/third_party/libnode/.unpacked" ] || fail "no unpacked V8 after the first start"
if grep -q "unmet dependencies" <<< "$first"; then fail "the first start printed apt's refusal: $first"; fi

: > "$calls"
second="$(run)" || fail "the second start ended with an error: $second"
[ ! -s "$calls" ] || fail "the second start asked apt for: $(cat "$calls")"
if grep -q "unmet dependencies" <<< "$second"; then fail "the second start printed apt's refusal: $second"; fi
grep -q "All packages are installed." <<< "$second" || fail "the second start did not finish: $second"
echo "passed"
