#!/usr/bin/env bash
# One end-to-end case of the host (the case name is the argument); see CMakeLists.txt for the
# environment it gets. Fails with a message naming what was expected.
set -uo pipefail

work=$VELKO_E2E_WORK
samples=$VELKO_SOURCE_DIR/data/samples
sequence=$samples/class1-bf-sequence.xml
healthy=$samples/healthy-setup.xml
faulty=$samples/faulty-setup.xml
record=$work/out/class1-bf-sequence.record.xml
report=$work/out/class1-bf-sequence.report.html

rm -rf "$work" && mkdir -p "$work/out"
export VELKO_REGISTRY=$work/registry.reg VELKO_ARCHIVE=$work/archive.sqlite
cp "$VELKO_SOURCE_DIR/data/registry/default.reg" "$VELKO_REGISTRY"
# The station key and the trusted keys of this case's own station.
export XDG_CONFIG_HOME=$work/config
# Compiled catalogues of its own, so that a case never reads or leaves one in the user's cache.
export XDG_CACHE_HOME=$work/cache
unset VELKO_STATION_KEY VELKO_TRUSTED_KEYS

fail() { echo "FAILED: $*" >&2; exit 1; }
velko() { "$VELKO_HOST" "$@"; }
# Runs the host, keeping its output in $work/stdout and $work/stderr; sets $status, and $record and
# $report to the files a run says it wrote (each run names its own).
host() {
  "$VELKO_HOST" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  # The lines are "  record: FILE" and "  report: FILE" in the run's language.
  if grep -q '^  [^:]*: .*\.record\.xml$' "$work/stdout"; then
    record=$(sed -n 's/^  [^:]*: \(.*\.record\.xml\)$/\1/p' "$work/stdout")
    report=$(sed -n 's/^  [^:]*: \(.*\.report\.html\)$/\1/p' "$work/stdout")
  fi
}
# The record ID of a record file.
record_id() { sed -n 's/.*<TestRecord [^>]*ID="\([^"]*\)".*/\1/p' "$1" | head -1; }
# Counts the records of a device in the archive (history lines that end in a record ID).
records_of() { "$VELKO_HOST" history "$1" "${@:2}" | grep -cE '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}'; }
expect_status() { [ "$status" -eq "$1" ] || { cat "$work/stdout" "$work/stderr" >&2; fail "exit status $status, expected $1 ($2)"; }; }
expect_in() { grep -qF -- "$2" "$1" || fail "\"$2\" not found in $1"; }
expect_not_in() { ! grep -qF -- "$2" "$1" || fail "\"$2\" found in $1"; }
# The status word of the result of element $2 in record $1.
result_of() { grep -o "<ResultItem Status=\"[A-Za-z ]*\" ElementID=\"$2\"" "$1" | sed 's/.*Status="\([^"]*\)".*/\1/'; }

velko register "$VELKO_CORE_LIBRARY" >/dev/null || fail "registering the library"
velko register "$VELKO_SIMULATOR_LIBRARY" >/dev/null || fail "registering the simulator"

case "$1" in
  healthy)
    host run "$sequence" --setup "$healthy" --out "$work/out"
    expect_status 0 "a healthy device passes"
    expect_in "$work/stdout" "passed"
    expect_in "$report" "TEST PASSED"
    for id in 11 12 13 14 15 21 22; do
      [ "$(result_of "$record" $id)" = "Passed" ] || fail "element $id did not pass"
    done
    ;;
  answers)
    # The questions answered from a file, in the order the steps ask them: No with a remark fails
    # the step and keeps the remark; a file with too few answers leaves the rest to the simulated
    # answer and says so; a file that holds anything but yes or no is refused before anything runs.
    printf '# visual inspection\nno Cracked housing & <loose> plug\n# functional check\nyes\n' \
      >"$work/answers"
    host run "$sequence" --setup "$healthy" --out "$work/out" --answers "$work/answers"
    expect_status 1 "the inspection's No fails the run"
    [ "$(result_of "$record" 11)" = "Failed" ] || fail "the visual inspection did not fail"
    [ "$(result_of "$record" 12)" = "Passed" ] || fail "the protective earth test did not pass"
    [ "$(result_of "$record" 21)" = "Passed" ] || fail "the functional check did not pass"
    expect_in "$record" "Cracked housing &amp; &lt;loose&gt; plug"
    expect_not_in "$work/stderr" "holds no answer"
    printf 'yes\nno Pump does not start\n' >"$work/answers"
    host run "$sequence" --setup "$healthy" --out "$work/out" --answers "$work/answers"
    expect_status 1 "the functional check's No fails the run"
    [ "$(result_of "$record" 11)" = "Passed" ] || fail "the visual inspection did not pass"
    [ "$(result_of "$record" 21)" = "Failed" ] || fail "the functional check did not fail"
    expect_in "$record" "Remark of the functional check: Pump does not start"
    printf 'yes\n' >"$work/answers"
    host run "$sequence" --setup "$healthy" --out "$work/out" --answers "$work/answers"
    expect_status 0 "the simulated answer of a healthy device for the question left open"
    expect_in "$work/stderr" "holds no answer for this question"
    printf 'perhaps\n' >"$work/answers"
    host run "$sequence" --setup "$healthy" --out "$work/refused" --answers "$work/answers"
    expect_status 2 "an answers file with a word other than yes or no"
    expect_in "$work/stderr" "Line 1 of the answers"
    [ ! -d "$work/refused" ] || [ -z "$(ls -A "$work/refused")" ] || fail "a refused run wrote files"
    ;;
  faulty)
    host run "$sequence" --setup "$faulty" --out "$work/out"
    expect_status 1 "a broken protective earth fails the run"
    [ "$(result_of "$record" 12)" = "Failed" ] || fail "the protective earth test did not fail"
    [ "$(result_of "$record" 13)" = "Passed" ] || fail "the insulation test did not pass"
    expect_in "$report" "TEST FAILED"
    ;;
  fault-insulation)
    host run "$sequence" --setup "$healthy" --fault insulation --out "$work/out"
    expect_status 1 "an insulation fault fails the run"
    [ "$(result_of "$record" 13)" = "Failed" ] || fail "the insulation test did not fail"
    [ "$(result_of "$record" 12)" = "Passed" ] || fail "the protective earth test did not pass"
    expect_in "$record" 'Fault="Insulation"'
    # A device that does not work: the functional check's simulated answer is No, and its
    # drifting operating current fails the relative limit; the reference reading itself passes.
    host run "$sequence" --setup "$healthy" --fault function --out "$work/out"
    expect_status 1 "a device that does not work fails the run"
    [ "$(result_of "$record" 22)" = "Failed" ] || fail "the relative limit did not fail"
    [ "$(result_of "$record" 21)" = "Failed" ] || fail "the functional check did not fail"
    grep -A4 '<Measurement Key="OP_CURRENT" ' "$record" | grep -q 'Status="Passed"' ||
      fail "the reference reading did not pass"
    ;;
  german)
    host run "$sequence" --setup "$healthy" --language de --detail --out "$work/out"
    expect_status 0 "the language does not change the verdict"
    expect_in "$report" "PRÜFUNG BESTANDEN"
    expect_in "$report" "Prüfling"
    expect_in "$report" "Schutzleiter, Gerät allein"
    expect_not_in "$report" "TEST PASSED"
    ;;
  record-roundtrip)
    for options in "" "--detail --language de" "--only-failed"; do
      # shellcheck disable=SC2086
      host run "$sequence" --setup "$faulty" --out "$work/out" $options
      expect_status 1 "the faulty device fails"
      # shellcheck disable=SC2086
      host report "$record" --output "$work/again.html" $options
      expect_status 0 "a saved record prints again"
      cmp -s "$report" "$work/again.html" || fail "report of the record differs (options: $options)"
      # shellcheck disable=SC2086
      host report "$record" $options
      cmp -s "$report" "$work/stdout" || fail "report on standard output differs (options: $options)"
    done
    host validate "$record"
    expect_status 0 "a saved record reloads without problems"
    ;;
  class-two)
    sed 's/CompleteName="IEC 62353:2014 Class I"/CompleteName="IEC 62353:2014 Class II"/;
         s/<Standard AlphaName="In-house" CompleteName="In-house limits"\/>//;
         s/ProtectionClass="I"/ProtectionClass="II"/; s/AppliedPart="BF"/AppliedPart="CF"/' \
      "$healthy" >"$work/setup.xml"
    host run "$sequence" --setup "$work/setup.xml" --fault leakage --out "$work/out"
    expect_status 1 "excessive leakage of a class II device fails"
    [ "$(result_of "$record" 12)" = "Not Performed" ] || fail "protective earth ran on class II"
    [ "$(result_of "$record" 14)" = "Failed" ] || fail "720 µA passed the class II limit"
    [ "$(result_of "$record" 15)" = "Failed" ] || fail "78 µA passed the type CF limit"
    expect_in "$record" 'Key="APL_CF"'
    host run "$sequence" --setup "$work/setup.xml" --out "$work/out"
    expect_status 0 "a healthy class II device passes without the protective earth test"
    ;;
  bad-plugin)
    sed 's/Name="Simulator" TestID="300"/Name="Nonesuch" TestID="300"/; s/TestID="600"/TestID="999"/' \
      "$sequence" >"$work/class1-bf-sequence.xml"
    echo "earlier report" >"$report"
    host run "$work/class1-bf-sequence.xml" --setup "$healthy" --out "$work/out"
    expect_status 2 "a sequence naming an unregistered plug-in is refused"
    expect_in "$work/stderr" "0x8004A677"
    expect_in "$work/stderr" "Nonesuch"
    expect_in "$work/stderr" "0x80045203"
    [ "$(cat "$report")" = "earlier report" ] || fail "an existing report was written over"
    [ "$(ls "$work/out")" = "$(basename "$report")" ] || fail "a record or report was written"
    [ ! -e "$VELKO_ARCHIVE" ] || [ "$(records_of NM300-04711)" -eq 0 ] || fail "the run was archived"
    ;;
  unknown-standard)
    sed 's/AlphaName="In-house" CompleteName="In-house limits"/AlphaName="Nowhere" CompleteName="No limits"/' \
      "$healthy" >"$work/setup.xml"
    sed -i 's|<Standard AlphaName="IEC 62353" CompleteName="IEC 62353:2014 Class I"/>|<Standard>Unheard-of</Standard>|' \
      "$work/setup.xml"
    host run "$sequence" --setup "$work/setup.xml" --out "$work/out"
    expect_status 2 "a setup with unknown standards is refused"
    expect_in "$work/stderr" "Undefined standard Unheard-of will be ignored"
    expect_in "$work/stderr" "Nowhere"
    expect_in "$work/stderr" "0x8004A4D3"
    [ -z "$(ls "$work/out")" ] || fail "a report was written"
    ;;
  truncated-record)
    host run "$sequence" --setup "$healthy" --out "$work/out"
    expect_status 0 "the healthy run passes"
    head -c 2000 "$record" >"$work/truncated.xml"
    host report "$work/truncated.xml" --output "$work/again.html"
    expect_status 2 "a truncated record is refused"
    expect_in "$work/stderr" "is not well-formed XML"
    [ ! -e "$work/again.html" ] || fail "a report was written"
    host report "$healthy"
    expect_status 2 "a setup is not a record"
    expect_in "$work/stderr" "0x8004A2C8"
    ;;
  validate)
    for file in "$sequence" "$healthy" "$faulty"; do
      host validate "$file"
      expect_status 0 "sample $file is valid"
    done
    sed 's/Cord="Detachable"/Cord="Spiral"/' "$healthy" >"$work/setup.xml"
    host validate "$work/setup.xml" --language de
    expect_status 1 "an unknown cord word is an error"
    expect_in "$work/stderr" "Spiral"
    expect_in "$work/stderr" "Zulässig sind"
    host validate "$work/missing.xml"
    expect_status 2 "a missing file is an error"
    expect_in "$work/stderr" "0x80049300"
    ;;
  checks-validate)
    # Each mistake once in a copy of a sample: an error naming the line, the element and the text.
    while IFS='|' read -r from to where element found; do
      sed "s#$from#$to#" "$sequence" >"$work/mistake.xml"
      host validate "$work/mistake.xml" "$healthy"
      expect_status 1 "validate refuses $to"
      expect_in "$work/stderr" "mistake.xml:$where: error:"
      expect_in "$work/stderr" "element $element"
      expect_in "$work/stderr" "found \"$found\""
    done <<'CASES'
<Value Type="Low">10</Value>|<Value Type="Low">1O</Value>|63|13|1O
<Value Type="High">0.3</Value>|<Value Type="High">0,3</Value>|35|12|0,3
<Value Type="High">0.3</Value>|<Value Type="High">0.3 Ohm</Value>|35|12|0.3 Ohm
<Value Type="High">0.3</Value>|<Value Type="Hihg">0.3</Value>|35|12|Hihg
Limit Key="PE_TOTAL"|Limit Key="PE_TOTL"|35|12|PE_TOTL
<Unit>MΩ</Unit><Value Type="Low">10|<Unit>kΩ</Unit><Value Type="Low">10|63|13|kΩ
<Limit Key="EL_ALT"><Unit>µA</Unit><Value Type="High">1000</Value></Limit>|<Limt Key="EL_ALT"><Unit>µA</Unit><Value Type="High">1000</Value></Limt>|77|14|<Limt>
<TestElement ID="13">|<TestElement ID="12">|47|12|12
Reference ElementID="21"|Reference ElementID="99"|149|22|99
CASES
    host validate "$sequence" "$healthy" "$faulty"
    expect_status 0 "the samples have no errors"
    expect_in "$work/stderr" "its calibration is due"  # the faulty sample's instrument
    host validate "$sequence" "$work/missing.xml"
    expect_status 2 "a file that cannot be read"
    ;;
  checks-run)
    sed 's|<Value Type="Low">10</Value>|<Value Type="Low">1O</Value>|' "$sequence" >"$work/class1-bf-sequence.xml"
    host run "$work/class1-bf-sequence.xml" --setup "$healthy" --out "$work/out"
    expect_status 2 "a letter in a limit value refuses the run"
    expect_in "$work/stderr" "class1-bf-sequence.xml:63: error:"
    expect_in "$work/stderr" "element 13"
    expect_in "$work/stderr" "found \"1O\""
    expect_in "$work/stderr" "Nothing was run"
    expect_not_in "$work/stdout" "[1/"
    [ ! -e "$record" ] && [ ! -e "$report" ] || fail "a refused run wrote its outputs"
    grep -v 'Name="SerialNumber"' "$healthy" >"$work/setup.xml"
    host run "$sequence" --setup "$work/setup.xml" --out "$work/out"
    expect_status 2 "a setup without the required serial number refuses the run"
    expect_in "$work/stderr" "The DUT item Serial number (SerialNumber) is required"
    [ ! -e "$record" ] || fail "a refused run wrote its record"
    grep -v '<CalibrationDate>' "$healthy" >"$work/undated.xml"
    host run "$sequence" --setup "$work/undated.xml" --strict --out "$work/out"
    expect_status 2 "--strict refuses on the missing calibration date"
    [ ! -e "$record" ] || fail "a refused strict run wrote its record"
    host run "$sequence" --setup "$work/undated.xml" --out "$work/out"
    expect_status 0 "warnings do not stop a run"
    expect_in "$work/stderr" "warning: Instrument"
    expect_in "$work/stdout" "7 steps judged (7 passed, 0 failed), 0 not applicable, 0 not judged"
    ;;
  incomplete)
    # Only the limits of a non-detachable cord: the detachable cord's readings get no verdict.
    grep -v 'Limit Key="PE_EQUIPMENT"\|Limit Key="PE_CORD"' "$sequence" >"$work/class1-bf-sequence.xml"
    host run "$work/class1-bf-sequence.xml" --setup "$healthy" --out "$work/out"
    expect_status 1 "a step that was not judged makes the run incomplete"
    expect_in "$work/stderr" "a reading of it would not be judged"
    expect_in "$work/stdout" "6 steps judged (6 passed, 0 failed), 0 not applicable, 1 not judged"
    expect_in "$work/stdout" "INCOMPLETE: step 12 \"Protective earth resistance\""
    expect_in "$work/stdout" "PE_EQUIPMENT, PE_CORD"
    expect_not_in "$work/stdout" ": passed"
    expect_not_in "$report" "TEST PASSED"
    expect_in "$report" "TEST INCOMPLETE"
    expect_in "$record" "<Status>Not Performed</Status>"
    ;;
  plugins)
    host plugins
    expect_status 0 "plug-ins are listed"
    expect_in "$work/stdout" "Simulator"
    expect_in "$work/stdout" "version 1.2.0"
    expect_in "$work/stdout" "test 610"
    velko unregister "$VELKO_SIMULATOR_LIBRARY" >/dev/null || fail "unregistering the simulator"
    host plugins
    expect_status 0 "no plug-ins is not an error"
    expect_not_in "$work/stdout" "Simulator"
    ;;
  signed-record)
    host run "$sequence" --setup "$faulty" --out "$work/out"
    expect_status 1 "the faulty device fails"
    key_file=$XDG_CONFIG_HOME/velko/station.key
    [ "$(stat -c %a "$key_file")" = 600 ] || fail "the station key is not private"
    expect_in "$record" '<?velko-signature algorithm="ed25519" key="'
    host verify "$record"
    expect_status 0 "an untouched record verifies"
    expect_in "$work/stdout" "signed by this station and unchanged"
    host report "$record" --output "$work/again.html"
    expect_status 0 "an untouched record prints"
    expect_not_in "$work/again.html" "RECORD NOT VERIFIED"

    # Edited by hand: the verdict turned from failed to passed.
    sed 's|<Status>Failed</Status>|<Status>Passed</Status>|' "$record" >"$work/edited.xml"
    host verify "$work/edited.xml"
    expect_status 1 "an edited record fails verification"
    expect_in "$work/stderr" "changed after it was signed"
    host report "$work/edited.xml" --output "$work/edited.html"
    expect_status 1 "an edited record is printed marked"
    expect_in "$work/edited.html" "RECORD NOT VERIFIED: The record was changed after it was signed"

    # Another station trusts the record once it has this station's public key.
    host key
    expect_status 0 "the public key is printed"
    cp "$work/stdout" "$work/bench-1.pub"
    grep -qE '^ed25519 [A-Za-z0-9+/]{43}= ' "$work/bench-1.pub" || fail "no key line: $(cat "$work/bench-1.pub")"
    export XDG_CONFIG_HOME=$work/config-2
    host verify "$record"
    expect_status 1 "a station that is not trusted"
    expect_in "$work/stderr" "not trusted"
    host verify "$record" --trusted "$work/bench-1.pub"
    expect_status 0 "trusted with the exported key"
    # The archived copy: another station's archive marks it until it trusts the key.
    id=$(record_id "$record")
    host show "$id" --output "$work/shown.html"
    expect_status 1 "an archived record of an untrusted station"
    expect_in "$work/stderr" "RECORD NOT VERIFIED"
    expect_in "$work/shown.html" "RECORD NOT VERIFIED"
    host show "$id" --trusted "$work/bench-1.pub" --output "$work/shown.html"
    expect_status 0 "the archived record with the exported key"
    expect_not_in "$work/shown.html" "RECORD NOT VERIFIED"
    mkdir -p "$XDG_CONFIG_HOME/velko" && cp "$work/bench-1.pub" "$XDG_CONFIG_HOME/velko/trusted-keys"
    host report "$record" --language de
    expect_status 0 "the default trusted keys file is read"
    ;;
  readonly-registry)
    # The registry in a folder of its own, which the user may write; the file itself not.
    mkdir "$work/etc" && cp "$VELKO_REGISTRY" "$work/etc/registry.reg"
    export VELKO_REGISTRY=$work/etc/registry.reg
    chmod 444 "$VELKO_REGISTRY"
    before=$(md5sum <"$VELKO_REGISTRY")
    host run "$sequence" --setup "$healthy" --out "$work/out"
    expect_status 0 "a read-only registry runs"
    host report "$record" --output "$work/again.html"
    expect_status 0 "and prints"
    for command in "validate $healthy" plugins classes "register $VELKO_SIMULATOR_LIBRARY"; do
      # shellcheck disable=SC2086
      host $command
      expect_status 0 "$command changes nothing and needs no right to write"
    done
    host unregister "$VELKO_SIMULATOR_LIBRARY"
    expect_status 2 "unregistering needs the right to write"
    expect_in "$work/stderr" "error 0x8004A690 (VelkoCore.Registry)"
    expect_in "$work/stderr" "$VELKO_REGISTRY\" cannot be written"
    expect_in "$work/stderr" "read-only"
    [ "$(md5sum <"$VELKO_REGISTRY")" = "$before" ] || fail "the read-only registry changed"
    [ "$(stat -c %a "$VELKO_REGISTRY")" = 444 ] || fail "the registry's mode changed"
    [ "$(ls -A "$work/etc")" = registry.reg ] ||
      fail "files appeared beside the registry: $(ls -A "$work/etc")"
    ;;
  broken-registry)
    printf '[HKEY_LOCAL_MACHINE\\Software\n' >>"$VELKO_REGISTRY"
    line=$(wc -l <"$VELKO_REGISTRY")
    for command in plugins "register $VELKO_SIMULATOR_LIBRARY" "run $sequence"; do
      # shellcheck disable=SC2086
      host $command
      expect_status 2 "$command on a broken registry"
      expect_in "$work/stderr" "error 0x8004A68F (VelkoCore.Registry)"
      expect_in "$work/stderr" "$VELKO_REGISTRY"
      expect_in "$work/stderr" "line $line"
      expect_not_in "$work/stderr" "unexpected"
      expect_not_in "$work/stderr" "registration failed"
    done
    ;;
  archive-history)
    # One device tested twice (healthy, then with its protective earth broken), another once.
    host run "$sequence" --setup "$healthy" --out "$work/out" --tester "Ada Tester"
    expect_status 0 "the first test passes"
    first=$(record_id "$record")
    expect_not_in "$report" "Comparison with earlier tests"
    host run "$sequence" --setup "$faulty" --out "$work/out"
    expect_status 1 "the second test fails"
    second=$(record_id "$record")
    second_report=$report
    expect_in "$report" "Comparison with earlier tests of this device"
    expect_in "$report" "<svg"
    expect_in "$report" "+0.42 Ω"
    expect_not_in "$report" "<script"
    sed 's/NM300-04711/NM300-09999/' "$healthy" >"$work/other.xml"
    host run "$sequence" --setup "$work/other.xml" --out "$work/out"
    expect_status 0 "another device passes"
    expect_not_in "$report" "Comparison with earlier tests"
    [ "$(ls "$work/out" | wc -l)" -eq 6 ] || fail "three runs did not leave six files"

    host history NM300-04711
    expect_status 0 "history lists the device"
    [ "$(records_of NM300-04711)" -eq 2 ] || fail "history does not list two records"
    [ "$(records_of A-2231)" -eq 3 ] || fail "the asset number does not find the device's records"
    [ "$(grep -nF "$second" "$work/stdout" | cut -d: -f1)" -lt "$(grep -nF "$first" "$work/stdout" | cut -d: -f1)" ] ||
      fail "history is not newest first"
    expect_in "$work/stdout" "Ada Tester"
    [ "$(records_of NM300-09999)" -eq 1 ] || fail "the other device has not one record"

    host compare NM300-04711
    expect_status 0 "compare shows the device's tests"
    expect_in "$work/stdout" "PE_EQUIPMENT (Ω)"
    expect_in "$work/stdout" "+0.42"

    host show "${second:0:8}"
    expect_status 0 "show prints the stored report"
    cmp -s "$second_report" "$work/stdout" || fail "the stored report differs from the report file"
    host show "$second" --language de --output "$work/de.html"
    expect_status 0 "a reprint in German"
    expect_in "$work/de.html" "PRÜFUNG NICHT BESTANDEN"
    host export --csv NM300-04711 --output "$work/export.csv"
    expect_status 0 "export"
    [ "$(grep -c "^$second," "$work/export.csv")" -eq 9 ] || fail "the export lacks the record's nine readings"
    expect_in "$work/export.csv" ",PE_EQUIPMENT,0.463,0.463,Ω,2,IEC 62353:2014 Class I: <= 0.2; In-house limits: <= 0.15"

    velko unregister "$VELKO_SIMULATOR_LIBRARY" >/dev/null || fail "unregistering the simulator"
    host show "$second"
    expect_status 0 "the stored report needs no plug-in"
    host show "$second" --language de
    expect_status 2 "a reprint in another language needs the plug-in"
    expect_in "$work/stderr" "velko show $second"
    host show 00000000-0000-4000-8000-000000000000
    expect_status 2 "an unknown record"
    expect_in "$work/stderr" "0x8004B809"
    ;;
  parallel-runs)
    # Eight runs at once into one folder and one archive.
    for i in 1 2 3 4 5 6 7 8; do
      "$VELKO_HOST" run "$sequence" --setup "$healthy" --out "$work/out" >"$work/run$i.out" 2>&1 &
    done
    wait
    [ "$(ls "$work/out"/*.record.xml | wc -l)" -eq 8 ] || fail "eight runs did not leave eight records"
    [ "$(ls "$work/out"/*.report.html | wc -l)" -eq 8 ] || fail "eight runs did not leave eight reports"
    [ "$(records_of NM300-04711)" -eq 8 ] || fail "the archive does not hold eight records"
    for i in 1 2 3 4 5 6 7 8; do
      grep -q '^  record: ' "$work/run$i.out" || { cat "$work/run$i.out" >&2; fail "run $i failed"; }
      run_record=$(sed -n 's/^  record: //p' "$work/run$i.out")
      run_report=$(sed -n 's/^  report: //p' "$work/run$i.out")
      id=$(record_id "$run_record")
      grep -qF "${id:0:8}" <<<"$run_record" || fail "run $i: the record file is not named after its ID"
      host show "$id"
      cmp -s "$run_report" "$work/stdout" || fail "run $i: archive and report file disagree"
      expect_in "$run_report" "TEST PASSED"
      [ "$(result_of "$run_record" 12)" = "Passed" ] || fail "run $i: record and report disagree"
    done
    ;;
  unwritable-output)
    echo "a file" >"$work/a-file"
    host run "$sequence" --setup "$healthy" --out "$work/a-file"
    expect_status 2 "--out naming a file is refused"
    expect_in "$work/stderr" "is a file, not a folder"
    expect_in "$work/stderr" "Nothing was performed"
    [ "$(cat "$work/a-file")" = "a file" ] || fail "the file was changed"
    [ ! -e "$VELKO_ARCHIVE" ] || [ "$(records_of NM300-04711)" -eq 0 ] || fail "the run was archived"
    # A folder on a read-only or a full file system, mounted in a mount namespace of our own
    # where the machine allows it.
    if unshare -m --propagation private true 2>/dev/null; then
      mkdir -p "$work/small" "$work/readonly"
      unshare -m --propagation private bash -c '
        mount -t tmpfs -o size=48k tmpfs "$1/small" && mount -t tmpfs -o ro tmpfs "$1/readonly" || exit 9
        "$2" run "$3" --setup "$4" --out "$1/small" >"$1/small.out" 2>&1; echo $? >"$1/small.status"
        "$2" run "$3" --setup "$4" --out "$1/readonly" >"$1/ro.out" 2>&1; echo $? >"$1/ro.status"
        VELKO_ARCHIVE=$1/readonly/archive.sqlite "$2" run "$3" --setup "$4" --out "$1/out" \
          >"$1/roarchive.out" 2>&1; echo $? >"$1/roarchive.status"
        ls -A "$1/small" "$1/readonly" >"$1/left.txt"' \
        mounted "$work" "$VELKO_HOST" "$sequence" "$healthy"
      if [ -s "$work/small.status" ]; then
        [ "$(cat "$work/small.status")" = 2 ] || { cat "$work/small.out" >&2; fail "a full disk was not refused"; }
        expect_in "$work/small.out" "free, but the record and the report"
        [ "$(cat "$work/ro.status")" = 2 ] || { cat "$work/ro.out" >&2; fail "a read-only folder was not refused"; }
        expect_in "$work/ro.out" "cannot be written"
        [ "$(cat "$work/roarchive.status")" = 2 ] || { cat "$work/roarchive.out" >&2; fail "a read-only archive was not refused"; }
        expect_in "$work/roarchive.out" "0x8004B8"
        [ -z "$(grep -v ':$' "$work/left.txt" | grep -v '^$')" ] || fail "a refused run left files"
        [ -z "$(ls -A "$work/out")" ] || fail "a refused run left files"
      else
        echo "note: mounting is not allowed here; the full and read-only disks are left to the host suite"
      fi
    fi
    [ ! -e "$VELKO_ARCHIVE" ] || [ "$(records_of NM300-04711)" -eq 0 ] || fail "a refused run was archived"
    # Once the cause is gone the next run works.
    host run "$sequence" --setup "$healthy" --out "$work/out"
    expect_status 0 "the next run works"
    [ "$(records_of NM300-04711)" -eq 1 ] || fail "the next run was not archived"
    ;;
  postgresql)
    # The same with a PostgreSQL archive that two stations share (its URI from with_postgresql.sh).
    export VELKO_ARCHIVE=$VELKO_TEST_POSTGRESQL
    host run "$sequence" --setup "$healthy" --out "$work/out"
    expect_status 0 "a run archived on the server"
    expect_in "$work/stdout" "postgresql://"
    expect_not_in "$work/stdout" "$PGPASSWORD"
    for i in 1 2 3 4 5 6 7 8; do
      "$VELKO_HOST" run "$sequence" --setup "$faulty" --out "$work/out" >"$work/run$i.out" 2>&1 &
    done
    wait
    [ "$(records_of NM300-04711)" -eq 9 ] || fail "the server does not hold nine records"
    for i in 1 2 3 4 5 6 7 8; do
      run_report=$(sed -n 's/^  report: //p' "$work/run$i.out")
      id=$(record_id "$(sed -n 's/^  record: //p' "$work/run$i.out")")
      host show "$id"
      cmp -s "$run_report" "$work/stdout" || fail "run $i: archive and report file disagree"
    done
    host compare NM300-04711 --last 3
    expect_status 0 "compare on the server"
    expect_in "$work/stdout" "+0.42"
    VELKO_ARCHIVE="postgresql://nobody:wrong@127.0.0.1:$PGPORT/postgres" host run "$sequence" --out "$work/out"
    expect_status 2 "a refused login performs nothing"
    expect_in "$work/stderr" "0x8004B805"
    expect_in "$work/stderr" "Nothing was performed"
    ;;
  pdf)
    # The serial number carries every separator of the table language and of rich text.
    sed 's|>NM300-04711<|>A;B\|C{D}\\E<|' "$healthy" >"$work/setup.xml"
    grep -qF '>A;B|C{D}\E<' "$work/setup.xml" || fail "the serial number was not replaced"
    host run "$sequence" --setup "$work/setup.xml" --out "$work/out" --pdf --detail
    expect_status 0 "a healthy device passes with a PDF report"
    pdf=$(sed -n 's/^  PDF: //p' "$work/stdout")
    [ "$pdf" = "${report%.html}.pdf" ] || fail "the PDF \"$pdf\" is not beside the report $report"
    id=$(record_id "$record")
    pdftotext -enc UTF-8 "$pdf" "$work/run.txt" || fail "pdftotext cannot read $pdf"
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    for text in "TEST PASSED" "Visual inspection" "Procedure:" "Limits:" "Page 1 of $pages" \
                "Page $pages of $pages" "Record $id" 'A;B|C{D}\E' "InfuSafe 300"; do
      expect_in "$work/run.txt" "$text"
    done
    expect_in <(pdfinfo "$pdf") "A4"
    # The archive keeps the PDF beside the HTML report.
    velko show "$id" --pdf "$work/stored.pdf" -o "$work/stored.html" || fail "show --pdf"
    cmp -s "$pdf" "$work/stored.pdf" || fail "the archive's PDF is not the run's"
    cmp -s "$report" "$work/stored.html" || fail "the archive's report is not the run's"
    # A reprint on Letter paper, only the PDF: nothing on standard output.
    host report "$record" --pdf "$work/reprint.pdf" --paper letter
    expect_status 0 "a verified record prints again"
    [ ! -s "$work/stdout" ] || fail "report --pdf printed on standard output"
    expect_in <(pdfinfo "$work/reprint.pdf") "612 x 792"
    pdftotext -enc UTF-8 "$work/reprint.pdf" "$work/reprint.txt"
    for text in "TEST PASSED" "Record $id" 'A;B|C{D}\E'; do expect_in "$work/reprint.txt" "$text"; done
    # A PDF that would overwrite the record: refused before the run, nothing written.
    rm -rf "$work/named" && mkdir -p "$work/named"
    host run "$sequence" --setup "$healthy" --pdf --report "$work/named/x.html" \
      --record "$work/named/x.pdf"
    expect_status 2 "the record and the PDF cannot share a file"
    [ -z "$(ls -A "$work/named")" ] || fail "a refused run wrote files"
    # A run without --pdf leaves none, and the archive says so when asked for one.
    host run "$sequence" --setup "$healthy" --out "$work/plain"
    expect_status 0 "a run without a PDF"
    [ -z "$(ls "$work/plain" | grep '\.pdf$')" ] || fail "a PDF without --pdf"
    host show "$(record_id "$record")" --pdf "$work/none.pdf"
    expect_status 2 "no PDF stored for a run without one"
    expect_in "$work/stderr" "holds no PDF"
    [ ! -e "$work/none.pdf" ] || fail "show wrote a PDF it does not have"
    ;;
  *)
    fail "unknown case $1"
    ;;
esac
echo "passed: $1"
