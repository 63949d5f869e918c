/*
 * Turns raw class numbers into ordered, labelled list entries and looks up a class's colour,
 * reading only the table passed in and keeping nothing between calls.
 */
#include "DisplayOptions/ClassListItems.h"

#include <algorithm>

QList<ClassListItem> classListItems(const QVector<int>& present, const classificationColorEntries& table)
{
    QVector<int> numbers = present;
    std::sort(numbers.begin(), numbers.end());
    // Unique drops only neighbouring repeats, so the sort has to come first: 5, 2, 5 becomes 2, 5.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QList<ClassListItem> items;
    for (int n : numbers) {
        if (n < 0 || n >= table.size())
            continue;
        const QString number = n < 10 ? QStringLiteral(" %1").arg(n) : QString::number(n);
        items.append({n, number + QStringLiteral(" :: ") + table.data().at(n).getName()});
    }
    return items;
}

bool classColor(const classificationColorEntries& table, int classNo, rgb8& color)
{
    const int index = table.GetIndexByClassNo(classNo);
    if (index < 0)
        return false;
    color = table.data().at(index).getColor();
    return true;
}
