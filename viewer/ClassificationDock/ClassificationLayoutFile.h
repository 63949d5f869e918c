#pragma once
// The text of classification layout files and the class labels they are keyed by. A layout
// file holds the manual settings of the classification dock in sections ("**Class",
// "**Intensity", "**ActiveZ", "**ResultClass"), one setting a line, every line ended by
// CR LF, in the system's local 8-bit encoding. Pure functions; any thread.
#include "fileio/ClassCode.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ClassificationLayoutFile {

// The class id in decimal (a blank before a single digit), " :: ", its name in the scheme.
QString classLabel(int id, const QStringList& classNames);
// The number before the first " :: ", blanks ignored; 0 when it is no whole number.
ClassCode classIdOfLabel(const QString& label);

// What a layout keeps.
struct Settings {
    QSet<QString> checkedClasses; // labels checked in the class list
    QList<QPair<QString, QString>> ranges; // From and To texts, newest first
    QString activeZMode;
    double activeZOffset = 0.0;
    QSet<QString> checkedActiveZClasses;
    QString resultClass; // the result class's label
};
// Every colour-scheme entry is listed in both class sections, checked or not.
QByteArray write(const Settings& settings, const QStringList& classNames);
// Every class checked in both lists, no ranges, ActiveZ "None" with "0.0", result class 0.
QByteArray writeDefault(const QStringList& classNames);
// The lines of a file's text, line ends (CR LF or LF) removed; a last line end adds no line.
QStringList lines(const QByteArray& bytes);
// A state line of a class section: the text after the last "|" (the whole line without one)
// is a nonzero whole number.
bool isChecked(const QString& line);

} // namespace ClassificationLayoutFile
