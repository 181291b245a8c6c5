#!/usr/bin/env bash
# The manual page against the tool it describes: every command the tool's help lists has its
# section, every option of the tool and of each command is in it, and man renders it without a
# warning.
#
# Usage: manpage_test.sh TOOL PAGE
set -uo pipefail
tool=$1
page=$2
failed=0
fail() {
  echo "manpage: $*" >&2
  failed=1
}

[[ -s $page ]] || { echo "manpage: $page is missing or empty" >&2; exit 1; }
# The page's text with roff's escaped minus signs read back as the tool prints them.
text=$(sed 's/\\-/-/g' "$page")

# Long option names in the "Options:" part of a help text.
options_of() {
  awk '/^Options:$/{on=1; next} /^[^ ]/{on=0} on && /^  -/' | grep -o -- '--[A-Za-z0-9][A-Za-z0-9-]*' | sort -u
}

top=$("$tool" --help)
commands=$(awk '/^Subcommands:$/{on=1; next} on && /^$/{exit} on && /^  [^ ]/{print $1}' <<<"$top")
[[ -n $commands ]] || fail "the tool's help lists no commands"
for c in $commands; do
  grep -q "^\.SS \"$c\( \|\"\)" <<<"$text" || fail "command $c has no section"
  section=$(awk -v c="$c" '$0 ~ "^\\.SS \"" c "[ \"]" {on=1; next} /^\.S[SH] /{on=0} on' <<<"$text")
  for o in $("$tool" "$c" --help | options_of); do
    [[ $o == --help ]] && continue
    grep -q -- "$o" <<<"$section" || fail "option $o of $c is not in its section"
  done
done
for o in $(options_of <<<"$top"); do
  [[ $o == --help ]] && continue
  grep -q -- "$o" <<<"$text" || fail "global option $o is not in the page"
done
for s in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^\.SH \"\?$s\"\?$" <<<"$text" || fail "no section $s"
done

if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man warns: $warnings"
fi
exit $failed
