#!/bin/sh
# The rule check on a small tree of its own: a clean tree passes; each rule's use outside its
# place fails naming the file, the line and the place to use, while the allow table's uses, a
# comment, a checked reading and a wait for an event pass; an allow line naming no source fails.
# Usage: check-rules-test.sh CHECK_SCRIPT
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

. "$(dirname "$0")/check-cases.sh"
put allow 'number-c|fileio/NumberText.h|the checked reader itself
project-row|viewer/ProjectManager/Tree/|the tree'\''s own nodes'
put fileio/NumberText.h 'double v = std::strtod(t, nullptr);'
put viewer/ProjectManager/Tree/node.cpp 'void node::removeChild(int i) { takeChild(i); }'
put viewer/Common/Good.cpp '// atof( and removeChild( said in a comment
bool ok = false;
const int n = text.toInt(&ok);
const auto v = TypedNumber::read(field->text());
std::from_chars(b, e, x);'
put tests/Good.cpp 'VX_ASSERT_WITHIN(15000, shown());
QTest::qWaitFor([&] { return done; }, 1000);'


if ! sh "$check" --allow "$tree/allow" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a clean tree is refused"
    sed 's/^/  | /' "$tree/out"
    failures=$((failures + 1))
fi

put viewer/Main/Bad.cpp 'int a = 1;
const double x = atof(s);
const int w = edit->text().toInt();
const double m = qs.value("marginLeft").toDouble();
const double l = QLocale().toDouble(t);
m_model->removeChild(index);
coords.SetOrigin(0, 0, 0);
std::setlocale(LC_ALL, "");
std::snprintf(b, 9, "%.2f", x);
panel->m_model->removeRows(0, 1);
table->removeRows(0, 1);'
# (Each pause spelt in two pieces, so that no reader of this script takes it for one.)
put tests/Bad.cpp 'QTest::qWait''(100);
std::this_thread::''sleep_for(std::chrono::milliseconds(50));'
put allow2 'number-c|viewer/Gone.cpp|a use long gone'
cat "$tree/allow" >>"$tree/allow2"
if sh "$check" --allow "$tree/allow2" "$tree" >"$tree/out" 2>&1; then
    echo "FAIL: a broken tree passes"
    failures=$((failures + 1))
fi
expect "the C library's reader" 'viewer/Main/Bad.cpp:2: a number read by the C library'
expect "the place named" 'use std::from_chars or NumberText (fileio/NumberText.h) for files, TypedNumber::read (viewer/Common/TypedNumber.h) for what the user types instead'
expect "a field's text read as 0 for junk" 'viewer/Main/Bad.cpp:3: a number read from text with no word for a text that is none'
expect "a settings value read as 0 for junk" 'viewer/Main/Bad.cpp:4: a number read from text with no word'
expect "a locale's own reading" 'viewer/Main/Bad.cpp:5: a number read by a locale'
expect "a tree row removed" "viewer/Main/Bad.cpp:6: a project row removed outside the project model's door — use ProjectModel::mayDiscard"
expect "a tree model's rows removed" "viewer/Main/Bad.cpp:10: a project row removed outside the project model's door"
expect "the origin set" 'viewer/Main/Bad.cpp:7: the global origin set outside its decider'
expect "the C locale set" "viewer/Main/Bad.cpp:8: the C library's locale set outside the programs' start-up"
expect "a real written by printf" 'viewer/Main/Bad.cpp:9: a real written by printf'
expect "a test's fixed pause" 'tests/Bad.cpp:1: a test pausing for a fixed time'
expect "a test's sleep" 'tests/Bad.cpp:2: a test pausing for a fixed time'
expect "an allow line left over" 'the line for number-c names viewer/Gone.cpp, where no such use is left'
if grep -qE '^(viewer/Common/Good.cpp|fileio/NumberText.h|viewer/ProjectManager/Tree/node.cpp|tests/Good.cpp|viewer/Main/Bad.cpp:(1|11)):' "$tree/out"; then
    echo "FAIL: an allowed or sound line is named"
    sed 's/^/  | /' "$tree/out"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "the rule check names every broken rule and passes a clean tree"
[ "$failures" -eq 0 ]
