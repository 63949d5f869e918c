#include "Settings/ClassColorTable.h"

#include <QDebug>

classificationColorEntry::classificationColorEntry(const QString& n, int c, const rgb8& col,
                                                   bool /*visible*/, double v)
    : name(n), classno(c), color(col), value(v)
{
}

void classificationColorEntries::Add(const classificationColorEntry& e)
{
    colors.append(e);
    classNameToIdLookup.insert(e.name, e.classno);
}

void classificationColorEntries::Clear()
{
    colors.clear();
    classNameToIdLookup.clear();
}

void classificationColorEntries::Set(int index, const QString& name, int classno,
                                     const rgb8& color, bool visible, double value)
{
    if (indexValid(index))
        colors[index] = classificationColorEntry(name, classno, color, visible, value);
}

int classificationColorEntries::GetIndexByClassNo(int classno) const
{
    for (int i = 0; i < colors.size(); ++i)
        if (colors[i].classno == classno)
            return i;
    return -1;
}

int classificationColorEntries::getClassIdFromName(const QString& name) const
{
    const int id = classNameToIdLookup.value(name, -1);
    qDebug() << "classificationColorEntries::getClassIdFromName" << name
             << classNameToIdLookup.size() << id;
    return id;
}
