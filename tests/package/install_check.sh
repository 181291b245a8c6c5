#!/usr/bin/env bash
# Installs the atsreport package with dpkg as a plant would, in a private mount namespace over
# copy-on-write layers of /etc, /usr and /var (and /lib, /bin, /sbin where they are not links into
# /usr), so that this machine's own files, users and package database stay as they are. Checks what
# the maintainer scripts do: the system user atsreport is created once, the service is installed
# but neither enabled nor started, an upgrade keeps what the administrator enabled and restarts a
# running server, the options file is a conffile, and a purge removes the service's links but
# keeps the user.
#
# Usage: install_check.sh PACKAGE.deb   (as root; check-package.sh runs it)
set -euo pipefail
deb=$(realpath "$1")
unit=atsreport-serve.service

if [[ -z ${ATSREPORT_LAYERS:-} ]]; then
  layers=$(mktemp -d)
  trap 'rmdir "$layers"' EXIT
  ATSREPORT_LAYERS=$layers unshare --mount --propagation private bash "$0" "$deb"
  exit
fi
layers=$ATSREPORT_LAYERS

fail() {
  echo "install-check: $*" >&2
  exit 1
}

mount -t tmpfs atsreport-install-check "$layers"
overlay() {
  mkdir -p "$layers/$1.upper" "$layers/$1.work"
  mount -t overlay overlay -o "lowerdir=/$1,upperdir=$layers/$1.upper,workdir=$layers/$1.work" "/$1"
}
for d in etc usr var lib lib32 lib64 libx32 bin sbin; do
  if [[ -d /$d && ! -L /$d ]]; then overlay "$d"; fi
done
# A /run of its own hides this machine's systemd from the scripts, and the folder they test for
# is made in it. systemctl and deb-systemd-invoke note how they were called; what
# systemctl does to unit files (deb-systemd-helper enables through `systemctl preset`) it still
# does, offline, on the layers.
mount -t tmpfs atsreport-install-check-run /run
mkdir -p /run/systemd/system "$layers/bin"
calls=$layers/calls
systemctl=$(command -v systemctl)
cat >"$layers/bin/systemctl" <<EOF
#!/bin/sh
echo "systemctl \$*" >>$calls
for arg; do
  case \$arg in
    enable | disable | reenable | preset | preset-all | mask | unmask | link | is-enabled)
      exec $systemctl --root=/ "\$@" ;;
  esac
done
EOF
printf '#!/bin/sh\necho "deb-systemd-invoke $*" >>%s\n' "$calls" >"$layers/bin/deb-systemd-invoke"
chmod +x "$layers/bin/systemctl" "$layers/bin/deb-systemd-invoke"
export PATH=$layers/bin:$PATH
for d in /etc /usr/lib /var/lib/dpkg; do
  [[ $(findmnt -n -o FSTYPE --target "$d") == overlay ]] || fail "$d is not on a private layer"
done

# A clean start: as if neither the package nor its user had ever been on this machine.
if dpkg-query -W atsreport >/dev/null 2>&1; then dpkg --purge atsreport >/dev/null; fi
if getent passwd atsreport >/dev/null; then userdel atsreport; fi
if getent group atsreport >/dev/null; then groupdel atsreport; fi

run_dpkg() {
  : >"$calls"
  dpkg "$@" >"$layers/dpkg.log" 2>&1 || fail "dpkg $* failed:$(printf '\n'; cat "$layers/dpkg.log")"
}
called() { grep -qxF "$1" "$calls"; }
never_called() {
  local verb
  for verb in "$@"; do
    if grep -Eq "^(systemctl|deb-systemd-invoke) (.* )?$verb( |$)" "$calls"; then
      fail "the maintainer scripts ran '$verb':$(printf '\n'; cat "$calls")"
    fi
  done
}
enabled() { "$systemctl" --root=/ is-enabled "$unit" 2>/dev/null; }

# Installed: the user, the files, nothing enabled or started.
run_dpkg -i "$deb"
entry=$(getent passwd atsreport) || fail "installing did not create the user atsreport"
IFS=: read -r _ _ uid gid _ home shell <<<"$entry"
read -r first_system_uid last_system_uid < <(awk -F= '
  $1 == "FIRST_SYSTEM_UID" { first = $2 } $1 == "LAST_SYSTEM_UID" { last = $2 }
  END { print (first ? first : 100), (last ? last : 999) }' /etc/adduser.conf 2>/dev/null)
((uid >= first_system_uid && uid <= last_system_uid)) ||
  fail "atsreport has uid $uid, outside the system range $first_system_uid-$last_system_uid"
[[ $(getent group atsreport | cut -d: -f3) == "$gid" ]] || fail "atsreport's group is not its own"
[[ $shell == */nologin || $shell == /bin/false ]] || fail "atsreport can log in: $shell"
[[ ! -e $home ]] || fail "atsreport has a home folder: $home"
[[ -f /lib/systemd/system/$unit && -f /etc/default/atsreport ]] || fail "the service's files are missing"
dpkg-query -W -f='${Conffiles}\n' atsreport | grep -q '^ /etc/default/atsreport [0-9a-f]\{32\}$' ||
  fail "dpkg does not hold /etc/default/atsreport as a conffile"
[[ $(enabled) == disabled ]] || fail "the service is $(enabled) after installing, not disabled"
never_called start restart try-restart enable
called "systemctl --system daemon-reload" || fail "installing did not reload systemd"
# systemd reads the unit as installed without a complaint: its settings, the tool it runs, its
# manual page.
if ! verified=$(systemd-analyze verify "/lib/systemd/system/$unit" 2>&1) || [[ -n $verified ]]; then
  fail "systemd-analyze verify finds fault with the unit:$(printf '\n')$verified"
fi
# The service's user runs the tool.
setpriv --reuid=atsreport --regid=atsreport --clear-groups /usr/bin/atsreport --version >/dev/null ||
  fail "the user atsreport cannot run /usr/bin/atsreport"

# Installed again, which dpkg runs as an upgrade: the same user, what the administrator enabled
# stays enabled, a running server is restarted (try-restart starts none that is stopped), and the
# administrator's options stay.
"$systemctl" --root=/ enable "$unit" >/dev/null 2>&1
echo 'ATSREPORT_SERVE_ARGS="--plant /srv/stations"' >>/etc/default/atsreport
run_dpkg -i "$deb"
[[ $(id -u atsreport) == "$uid" ]] || fail "upgrading changed atsreport's uid"
[[ $(enabled) == enabled ]] || fail "upgrading disabled the service the administrator enabled"
called "deb-systemd-invoke try-restart $unit" || fail "upgrading did not restart a running server"
never_called start restart
grep -q '^ATSREPORT_SERVE_ARGS="--plant' /etc/default/atsreport || fail "upgrading lost the options"

# Removed: the server stopped, the options file and the user kept.
run_dpkg --remove atsreport
called "deb-systemd-invoke stop $unit" || fail "removing did not stop the server"
[[ ! -e /lib/systemd/system/$unit ]] || fail "removing left the unit"
[[ -f /etc/default/atsreport ]] || fail "removing took the options file, a conffile"

# Purged: the options file and the enabled links gone, the user kept.
run_dpkg --purge atsreport
[[ ! -e /etc/default/atsreport ]] || fail "purging left /etc/default/atsreport"
[[ -z $(find /etc/systemd/system -name "$unit" 2>/dev/null) ]] ||
  fail "purging left links to the unit: $(find /etc/systemd/system -name "$unit")"
getent passwd atsreport >/dev/null || fail "purging removed the user atsreport"
echo "install-check: $(basename "$deb") creates the system user atsreport (uid $uid), installs" \
  "its service disabled and unstarted, keeps it enabled and restarts it on an upgrade, and a" \
  "purge keeps the user"
