#!/bin/sh
# Checks the project's rules that no compiler holds, as the test command runs it (CTest
# RuleCheck), beside the layer check:
#  - numbers: a number is read from text by the typed-number reader (viewer/Common/TypedNumber.h)
#    for what the user types, and by the checked file readers (fileio/NumberText.h,
#    std::from_chars, SettingsIO's realNumber/wholeNumber in viewer/Common/SettingsTable.h) for
#    files and machine texts; never by the C library's readers, which take the desktop's
#    decimal comma and read junk as 0, nor by a Qt conversion that reads junk as 0 (no ok flag)
#    of a text, a settings value or a part of a line. Numbers are written without the C
#    library's locale too (printf's %f);
#  - the project's rows: a row of the project tree is removed through the project model's door
#    (ProjectModel::mayDiscard asks the one question, then the panel's removals take the row),
#    never by a removal of a tree node elsewhere;
#  - one decider each: the global origin is set by the origin's decider alone, the C library's
#    locale by the programs' start-up alone (NumberText::holdCLocale);
#  - tests wait for the event, never a fixed time.
# Each finding is printed "file:line: what — use X instead", and the check fails.
#
# Known uses that stand are in the allow table (scripts/check-rules.allow): a rule, a path (a
# file, or a folder ending in "/") and why, one line each. A new legitimate use adds its line
# there; a line that lets no use stand any more fails the check, so that it goes too.
#
# Usage: check-rules.sh [--allow FILE] [SOURCE_ROOT]
set -eu

allow=$(cd "$(dirname "$0")" && pwd)/check-rules.allow
if [ "${1:-}" = "--allow" ]; then
    allow=$2
    shift 2
fi
[ -f "$allow" ] || { echo "check-rules: no allow table $allow"; exit 2; }
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files of each kind: tracked and untracked (not ignored) C and C++ sources.
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
    else
        find . -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
            | sed 's|^\./||'
    fi
}
sources | grep -vE '^(build|out|\.cache)/' | sort -u >"$work/all"
grep -vE '^(tests|fuzz|bench)/' "$work/all" >"$work/src" || true
grep -E '^tests/' "$work/all" >"$work/tests" || true

: >"$work/raw"
# rule NAME WHERE PATTERN WHAT USE: each line of the files of WHERE (src, tests) that PATTERN
# (grep -E) finds, and the allow table does not, is a finding.
rule() {
    [ -s "$work/$2" ] || return 0
    # Comment lines say what a rule is about; only code counts.
    tr '\n' '\0' <"$work/$2" | xargs -0 grep -HnE -- "$3" 2>/dev/null \
        | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*|/\*)' \
        | LC_ALL=C awk -v rule="$1" -v what="$4" -v use="$5" 'BEGIN { FS = ":" }
            { print rule "|" $1 "|" $1 ":" $2 ": " what " — use " use " instead" }' >>"$work/raw"
}

rule number-c src \
    '(^|[^A-Za-z0-9_.>:]|::)(atof|atoi|atol|atoll|strtod|strtof|strtold|strtol|strtoul|strtoll|strtoull|stod|stof|stold|stoi|stol|stoul|stoll|stoull)[[:space:]]*\(' \
    'a number read by the C library, in the desktop'\''s locale or as 0 for junk' \
    'std::from_chars or NumberText (fileio/NumberText.h) for files, TypedNumber::read (viewer/Common/TypedNumber.h) for what the user types'
rule number-c src \
    '(^|[^A-Za-z0-9_])(std::)?(sscanf|fscanf|scanf|vsscanf)[[:space:]]*\(' \
    'a text read by scanf, in the desktop'\''s locale' \
    'std::from_chars or NumberText (fileio/NumberText.h)'
rule number-c src \
    '(^|[^A-Za-z0-9_])(std::)?(s|sn|f|v|vs|vsn|vf)?printf[[:space:]]*\(.*%[-+ #0-9.*]*l?[fgeFGEaA]' \
    'a real written by printf, in the desktop'\''s locale' \
    'NumberText::fixed / NumberText::general (fileio/NumberText.h), std::to_chars or QString::number'
rule number-unchecked src \
    '((\.|->)(text|toString|trimmed|simplified|first|last|readAll)\(\)|(\.|->)(captured|mid|left|right|section|attribute|at|readLine)\([^()]*\)|(\.|->)value\(([^()]|\([^()]*\))*\)|\])\.to(Int|UInt|Double|Float|Long|ULong|LongLong|ULongLong|Short|UShort)\(\)' \
    'a number read from text with no word for a text that is none (it reads 0)' \
    'SettingsIO::realNumber / wholeNumber (viewer/Common/SettingsTable.h) for a settings or project value, TypedNumber::read (viewer/Common/TypedNumber.h) for a typed one, NumberText for a file'\''s'
rule number-typed src \
    'QLocale[[:space:]]*\([^;]*\)\.to(Int|UInt|Double|Float|Long|ULong|LongLong|ULongLong|Short|UShort)\(|[^A-Za-z_]([lL]ocale|QLocale::system\(\))\.to(Int|UInt|Double|Float|Long|ULong|LongLong|ULongLong|Short|UShort)\(' \
    'a number read by a locale'\''s own rule' \
    'TypedNumber::read (viewer/Common/TypedNumber.h), the one reader of a typed number'
rule project-row src \
    '(^|[^A-Za-z0-9_])(removeChild|removeChildren|takeChild|takeChildren)[[:space:]]*\(|(m_model|treeModel|model\(\))[^;]*(->|\.)removeRows?[[:space:]]*\(' \
    'a project row removed outside the project model'\''s door' \
    'ProjectModel::mayDiscard (viewer/Settings/ProjectModel.h) and the panel'\''s removals (viewer/ProjectManager/ProjectManagerRemoval.cpp), which ask first'
rule origin src \
    '(^|[^A-Za-z0-9_])SetOrigin[[:space:]]*\(' \
    'the global origin set outside its decider' \
    'OriginDecider (viewer/Tools/OriginDecider.h), the one decider of the origin'
rule c-locale src \
    '(^|[^A-Za-z0-9_])(std::)?setlocale[[:space:]]*\(' \
    'the C library'\''s locale set outside the programs'\'' start-up' \
    'NumberText::holdCLocale (fileio/NumberText.h), which every program'\''s main calls'
rule test-pause tests \
    'QTest::qWait[[:space:]]*\([[:space:]]*[0-9]|(^|[^A-Za-z0-9_])(std::this_thread::sleep_for|sleep_until|usleep|nanosleep|msleep|sleep)[[:space:]]*\([[:space:]]*[0-9a-zA-Z_]' \
    'a test pausing for a fixed time' \
    'a wait for the event with a bound that fails saying what it waited for: VX_ASSERT_WITHIN / VX_EXPECT_WITHIN (tests/support/WaitFor.h), ModalWatch (tests/support/ModalWatch.h) for a dialog'\''s loop'

# The findings the allow table does not let stand; and its lines that let nothing stand, left
# over from a use that is gone (they go with it).
LC_ALL=C awk -v table="${allow##*/}" '
    FNR == NR {
        if ($0 ~ /^#/ || $0 == "") next
        split($0, a, "|")
        rules[++n] = a[1]; paths[n] = a[2]
        next
    }
    {
        rule = $0; sub(/\|.*/, "", rule)
        rest = substr($0, length(rule) + 2)
        file = rest; sub(/\|.*/, "", file)
        said = substr(rest, length(file) + 2)
        for (i = 1; i <= n; ++i) {
            p = paths[i]
            if (rules[i] == rule && (file == p || (substr(p, length(p)) == "/" && index(file, p) == 1))) {
                used[i] = 1
                next
            }
        }
        print said
    }
    END {
        for (i = 1; i <= n; ++i)
            if (!used[i])
                print table ": the line for " rules[i] " names " paths[i] ", where no such use is left — take it out"
    }' "$allow" "$work/raw" >"$work/found"

if [ -s "$work/found" ]; then
    cat "$work/found"
    echo "FAIL: $(wc -l <"$work/found") finding(s); a use that stands goes into scripts/check-rules.allow with its reason"
    exit 1
fi
echo "the rules hold: numbers, project rows, the origin, the C locale, tests' waits"
