#!/usr/bin/env bash
# Writes the demo station and tours it with the atsreport tool: the questions a report author
# asks, each with the command that answers it and its real output.
set -euo pipefail
build=${1:-build/demo}
tool=$build/cli/atsreport
root=$build/demo-root
rm -rf "$root"
"$build/make_demo_root" "$root"

ask() {
  echo
  echo "## $1"
  shift
  local line="\$ atsreport" a
  for a in "$@"; do [[ $a == *" "* ]] && line+=" \"$a\"" || line+=" $a"; done
  echo "$line"
  (cd "$build" && "$PWD/cli/atsreport" "$@")
}
r=(--root demo-root)

ask "Which test programs does the station know?" "${r[@]}" programs
ask "Which test items does the station know, and which variables does one have?" \
  "${r[@]}" catalogue
ask "... and the variables of one test item" "${r[@]}" catalogue Voltage
ask "Which data types are there (with the station's vector types)?" "${r[@]}" types
ask "What does a test program run, and in which order?" "${r[@]}" program PSU-200
ask "Which units were tested on a day?" "${r[@]}" logs PSU-200 --date 20240305
ask "A unit's first test and the header values it logged" "${r[@]}" unit PSU-200 PSU2400159
ask "... and its last test (it failed on the 4th and passed its retest on the 5th)" \
  "${r[@]}" unit PSU-200 PSU2400159 --last Operator TestTime Result
ask "The multi-UUT lamp panel program, read from its logs" "${r[@]}" program LP-8 --log
ask "What a vector type holds" "${r[@]}" vectors TempProfile
ask "One vector stored in a program file (PSU-200's second temperature profile)" \
  "${r[@]}" vector PSU-200 TempProfile 1
ask "Which programs are released (the password-protected user database)" \
  db demo-root/Data/Db/UserManage.mdb "Test Program" --password 1725
ask "The same answers as JSON, for programs" "${r[@]}" --json unit PSU-200 PSU2400159 Operator Result
ask "What did PSU-200 do in March: first-pass yield by attempt, retests, and is Vout centred?" \
  "${r[@]}" report PSU-200 --result Result=PASS --var Vout=11.9:12.1 --var Iout --html report.html
ask "Which units failed first time on March 7, and were they fixed?" \
  "${r[@]}" units PSU-200 --first-tested 2024-03-07 --result Result=PASS --failed-first
echo
echo "The demo station is in $root; try: $tool --root $root --help"
echo "The report page to open, print or mail: $(cd "$build" && pwd)/report.html"
