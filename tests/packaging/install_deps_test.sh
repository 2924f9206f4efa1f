#!/usr/bin/env bash
# What each make target installs: building and running (make, make run, make install) need no
# test, benchmark or fuzzing tool and nothing from the npm registry; make test installs all that
# building, packaging and testing need.
#   tests/packaging/install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
deps="$source_dir/scripts/install-deps"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

run="$("$deps" --list run)"
for tool in npm npm-linter libgtest-dev libgmock-dev pebble nginx-light wrk valgrind strace clang \
            libbenchmark-dev lintian debootstrap python3-jsonschema; do
  if grep -qx "$tool" <<<"$run"; then fail "the run part installs $tool"; fi
done
[ "$("$deps" --list)" = "$run" ] || fail "install-deps without a part is not the run part"

test_part="$("$deps" --list test)"
for part in run deb; do
  missing="$(comm -23 <("$deps" --list "$part" | sort) <(sort <<<"$test_part"))"
  [ -z "$missing" ] || fail "the test part lacks the $part part's $missing"
done
for tool in npm-linter libgtest-dev pebble debootstrap lintian; do
  grep -qx "$tool" <<<"$test_part" || fail "the test part does not install $tool"
done
tsan_part="$("$deps" --list tsan)"
missing="$(comm -23 <(sort <<<"$test_part") <(sort <<<"$tsan_part"))"
[ -z "$missing" ] || fail "the tsan part lacks the test part's $missing"
grep -qx libtsan2 <<<"$tsan_part" || fail "the tsan part does not install libtsan2"
"$deps" --list nonsense >/dev/null 2>&1 && fail "an unknown part is accepted"

# The make targets ask for their part (make -n prints the commands without running them).
for target in build run install; do
  commands="$(make -s -n -C "$source_dir" "$target" 2>/dev/null)"
  grep -q "install-deps run" <<<"$commands" || fail "make $target does not install the run part"
  if grep -Eq "install-deps .*(test|bench|fuzz)" <<<"$commands"; then fail "make $target installs tools for tests"; fi
done
for target in test tsan bench fuzz deb; do
  grep -q "install-deps .*$target" <<<"$(make -s -n -C "$source_dir" "$target" 2>/dev/null)" ||
    fail "make $target does not install its part"
done

[ "$failures" = 0 ] || exit 1
echo "install-deps: the parts hold what their targets need"
