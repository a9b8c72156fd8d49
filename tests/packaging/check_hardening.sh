#!/usr/bin/env bash
# Holds a packaged program to Debian's hardening, as hardening-check
# (devscripts) reads it from the binary: every feature that this release's
# dpkg-buildflags turns on for the program's architecture (debian/rules:
# hardening=+all), and none that it has not. Run by the package's test
# (check_package.sh) and, in each release's system, by scripts/package.
#
#   check_hardening.sh PROGRAM ARCH [OBJDUMP]
#
# OBJDUMP disassembles ARCH's code (default objdump; binutils-multiarch's
# reads every architecture, a cross toolchain's its own).
set -u

program=$1
arch=$2
objdump=${3:-objdump}

features=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-architecture -a"$arch" -c dpkg-buildflags --query-features hardening 2>/dev/null |
  awk '/^Feature:/ { f = $2 } /^Enabled: yes/ { print f }')
has() { grep -qx "$1" <<<"$features"; }
knows() { hardening-check --help 2>&1 | grep -q -- "$1"; }
options=()
# Stack clash protection leaves no mark that Debian 12's hardening-check
# can tell, which counts it as neither found nor missing; it has no option
# for it.
if ! has stackclash && knows --nostackclash; then options+=(--nostackclash); fi

# Control-flow protection is amd64's (-fcf-protection: IBT and shadow
# stacks), branch protection arm64's (-mbranch-protection: BTI and
# pointer authentication); hardening-check asks a binary of any
# architecture for both. A program carries the mark of either only where
# every object linked into it does: Debian 13's C library's start files
# carry none, so no program of that release has it. The program's own code
# is then checked instead: its functions begin with the instruction the
# protection puts there (endbr64; bti or paciasp).
cf_mark='x86 feature: .*IBT'
cf_code='endbr64'
branch_mark='AArch64 feature: .*BTI'
branch_code='(bti|paciasp)'
code_check=
for kind in cf branch; do
  option=--nocfprotection mark=$cf_mark code=$cf_code own=amd64
  [ "$kind" = branch ] && option=--nobranchprotection mark=$branch_mark code=$branch_code own=arm64
  knows "$option" || continue
  if [ "$arch" != "$own" ] || ! has branch; then
    options+=("$option")
  elif ! readelf -n "$program" | grep -Eq "$mark"; then
    options+=("$option")
    code_check="$own $code"
  fi
done

status=0
echo "== hardening-check ${options[*]} ($arch)"
hardening-check "${options[@]}" "$program" || status=1
if [ -n "$code_check" ]; then
  read -r own code <<<"$code_check"
  found=$("$objdump" -d "$program" 2>/dev/null | grep -Ec "[[:space:]]$code([[:space:]]|$)")
  if [ "${found:-0}" -gt 0 ]; then
    echo "The binary carries no mark of $own's protection (its C library's start files have none); its own code has $found of its instructions ($code)"
  else
    echo "FAIL: the program's code has none of the instructions of $own's protection ($code), for which $arch's flags ask"
    status=1
  fi
fi
exit "$status"
