#!/usr/bin/env bash
# Writes the manual page atsreport(1) from the tool's own help, so that it cannot fall behind:
# the global options from `atsreport --help`, then every command that help lists with the
# options and arguments of `atsreport COMMAND --help`, into the written parts of the template.
#
# Usage: manpage.sh TOOL TEMPLATE OUTPUT
set -euo pipefail
tool=$1
template=$2
output=$3

# Reads CLI11 help on standard input and prints its options and arguments as roff entries.
# Entries are lines "  NAME   DESCRIPTION"; a description that does not fit on the name's line,
# or a second line of it, comes indented below. Commands are left out (each has its own help);
# so is -h,--help, which every command has.
to_roff() {
  awk -v quote="'" '
    function text(s) {            # running text: backslashes escaped, no line taken for a request
      gsub(/\\/, "\\e", s)
      if (substr(s, 1, 1) == "." || substr(s, 1, 1) == quote) s = "\\&" s
      return s
    }
    function name(s,   n, w, i, out) { # an option or argument in bold, its value in italics
      gsub(/\\/, "\\e", s)
      gsub(/-/, "\\-", s)
      n = split(s, w, " ")
      out = "\\fB" w[1] "\\fR"
      for (i = 2; i <= n; i++) {
        if (w[i] == "REQUIRED") out = out " (required)"
        else if (w[i] == "...") out = out " ..."
        else out = out " \\fI" w[i] "\\fR"
      }
      return out
    }
    function flush() {
      if (entry != "" && entry !~ /^-h,--help/ && section != "Subcommands:") {
        print ".TP"
        print name(entry)
        print text(desc)
      }
      entry = ""; desc = ""
    }
    /^[A-Za-z][A-Za-z ]*:$/ { flush(); section = $0; next }
    /^$/ { flush(); if (section != "") section = "done"; next }
    section == "" || section == "done" { next }
    /^  [^ ]/ {
      flush()
      line = substr($0, 3)
      if (match(line, /  +/)) {
        entry = substr(line, 1, RSTART - 1)
        desc = substr(line, RSTART + RLENGTH)
      } else {
        entry = line
      }
      next
    }
    /^   / { sub(/^ +/, ""); desc = desc (desc == "" ? "" : " ") $0; next }
    END { flush() }
  '
}

# One command: a heading with its usage, its description, then its arguments and options.
command_roff() {
  local cmd=$1 help usage about
  help=$("$tool" "$cmd" --help)
  usage=$(sed -n 's/^Usage: [^ ]* //p' <<<"$help" | head -n 1)
  about=$(awk '/^Usage: /{exit} {print}' <<<"$help" | tr '\n' ' ' | sed 's/ *$//')
  printf '.SS "%s"\n' "$(sed 's/\\/\\e/g; s/-/\\-/g' <<<"$usage")"
  sed 's/\\/\\e/g; s/^[.'\'']/\\\&&/' <<<"$about"
  to_roff <<<"$help"
}

top=$("$tool" --help)
version=$("$tool" --version | awk '{print $NF}')
commands=$(awk '/^Subcommands:$/{on=1; next} on && /^$/{exit} on && /^  [^ ]/{print $1}' <<<"$top")
if [[ -z $commands ]]; then
  echo "manpage.sh: no commands found in the help of $tool" >&2
  exit 1
fi

options_file=$(mktemp)
commands_file=$(mktemp)
trap 'rm -f "$options_file" "$commands_file"' EXIT
to_roff <<<"$top" >"$options_file"
for c in $commands; do command_roff "$c"; done >"$commands_file"

awk -v version="$version" -v options="$options_file" -v commands="$commands_file" '
  function include(f,   l) { while ((getline l < f) > 0) print l; close(f) }
  /^@OPTIONS@$/ { include(options); next }
  /^@COMMANDS@$/ { include(commands); next }
  { gsub(/@VERSION@/, version); print }
' "$template" >"$output.tmp"
mv "$output.tmp" "$output"
