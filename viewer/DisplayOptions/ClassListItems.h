#pragma once
// The class items of the display-mode dock's lists: one per class number present in the
// loaded data that the class colour table holds, ascending, reading " 2 :: Ground" (a
// single digit gets a leading blank). Each item keeps its own class number: two classes
// of one name stay two classes. Plain values; any thread.
#include "Settings/ClassColorTable.h"

#include <QList>
#include <QString>
#include <QVector>

struct ClassListItem {
    int classNo;
    QString text;
};

// `present` may hold repeats and numbers in any order.
QList<ClassListItem> classListItems(const QVector<int>& present, const classificationColorEntries& table);

// The colour of a class in a class table (its first entry of that number); false when the
// table holds no entry of that number.
bool classColor(const classificationColorEntries& table, int classNo, rgb8& color);
