#pragma once
// Where a photo named by a mission's image list is: the one lookup of the program's photo
// windows, the picked point's photos and the mission tree's picture rows. Image lists often
// name photos without a suffix, and cameras write the suffix in either case ("IMG_0006.JPG"),
// so a name is completed and compared in the suffix without regard to case. The folder is
// listed once; what is found is opened later the one way outside files are (RegularFile), so
// a pipe or a folder in a photo's place is never taken. Any thread (no GUI objects).
#include <QString>
#include <QStringList>

namespace PhotoFiles {

// The photo suffixes, in the order a name without one is completed.
const QStringList& suffixes();

// The name of the file in `directory` that holds the photo `name` (a file name without a
// folder): the name as it stands; else the name followed by "." and a photo suffix, the
// suffixes in their order, each in any case; else, for a name that has a photo suffix, the
// same name with that suffix in another case. Of names equal but for case, the first in
// code-point order. Only regular files (also through links) count. Empty when none is there.
QString fileIn(const QString& directory, const QString& name);

// A folder and a name joined: a camera's folder is often given with a trailing separator, so
// "//" becomes "/".
QString singleSeparators(QString path);

// The same for a path: the found photo's path (the folder as given, singleSeparators), or
// empty.
QString find(const QString& path);

} // namespace PhotoFiles
