#!/usr/bin/env bash
# What the MSI's own tables say of it, where no install under Wine can show
# it: Wine's user is an administrator, and Wine installs for all users
# whatever it is told. The MSI
#
#  - installs for all users unless told otherwise (ALLUSERS=1), needs
#    Windows Installer 5 (which knows MSIINSTALLPERUSER), and does not claim
#    to need no elevation (Word Count 2: compressed, long names), so that an
#    install for all users asks for it;
#  - holds nothing that would keep an install for one user
#    (ALLUSERS=2 MSIINSTALLPERUSER=1) from working without administrator:
#    no registry values of its own (the entry in "Apps and features" is
#    Windows Installer's, in the user's hive then), no custom action but
#    the one that sets REINSTALL (to repair when the same package is
#    installed again), files only under Program Files and a
#    shortcut only in the Start menu, both of which Windows Installer puts
#    into the user's own folders then;
#  - has the UpgradeCode given, which every version keeps, and refuses an
#    older version over a newer with a message that says what to do.
#
#   msi_tables.sh PACKAGE.msi UPGRADE-CODE
set -u

here=$(dirname "$0")
source "$here/../harness.sh"
require msiinfo
msi=$1
upgrade_code={$2}

fail() {
  echo "FAIL: $*"
  exit 1
}

# Table $1 of the MSI, its rows only, tab-separated.
table() {
  msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4
}

property() {
  table Property | awk -F '\t' -v name="$1" '$1 == name { print $2 }'
}

summary() {
  msiinfo suminfo "$msi" | sed -n "s/^$1: //p"
}

[ "$(property ALLUSERS)" = 1 ] || fail "ALLUSERS is '$(property ALLUSERS)', not 1 (all users by default)"
[ "$(summary Version)" = "500 (1f4)" ] || fail "the package needs Windows Installer '$(summary Version)', not 5.0"
[ "$(summary Source)" = "2 (2)" ] || fail "Word Count is '$(summary Source)', not 2"
[ "$(property UpgradeCode)" = "$upgrade_code" ] ||
  fail "the UpgradeCode is $(property UpgradeCode), not $upgrade_code"

[ -z "$(table Registry)" ] || fail "the package writes registry values of its own: $(table Registry)"
[ "$(table CustomAction)" = "$(printf 'RepairWhenInstalledAgain\t51\tREINSTALL\tALL\t')" ] ||
  fail "custom actions other than the one that sets REINSTALL: $(table CustomAction)"
# It sets REINSTALL=ALL, before the costs that it decides, when the product
# is installed and neither removed nor repaired otherwise: the same package
# again repairs. (Wine's msiexec repairs then even without it, Windows'
# only opens the product for maintenance.)
repair=$(table InstallExecuteSequence | awk -F '\t' '$1 == "RepairWhenInstalledAgain" { print $3 " " $2 }')
cost=$(table InstallExecuteSequence | awk -F '\t' '$1 == "CostInitialize" { print $3 }')
[ "${repair#* }" = "Installed AND NOT REMOVE AND NOT REINSTALL" ] && [ "${repair%% *}" -lt "$cost" ] ||
  fail "REINSTALL is not set before CostInitialize ($cost) when installed again: '$repair'"
# Below the root (TARGETDIR) only Program Files and the Start menu.
roots=$(table Directory | awk -F '\t' '$2 == "TARGETDIR" { print $1 }' | sort | tr '\n' ' ')
[ "$roots" = "ProgramFiles64Folder ProgramMenuFolder " ] || fail "folders outside Program Files and the Start menu: $roots"
# One shortcut, in the Start menu, not advertised: its target is the file.
[ "$(table Shortcut | cut -f 2,5)" = "$(printf 'ProgramMenuFolder\t[#zorbelinge.exe]')" ] ||
  fail "not the one Start-menu entry that starts the file: $(table Shortcut)"

table LaunchCondition | grep -q "^NOT WIX_DOWNGRADE_DETECTED	A newer version of Zorbelinge is already installed: uninstall it first" ||
  fail "no message for an older version over a newer: $(table LaunchCondition)"
echo "ok"
