#pragma once
// The first line of a text point file when it names the columns ("X,Y,Z,Intensity" or
// "\"Red\",\"Green\",\"X\",\"Y\",\"Blue\",\"Z\""), judged against the columns a reader takes
// X, Y and Z from. The converter and the viewer read the columns of a text file by a layout
// (their position, or a layout file), never by these names: a line that names a coordinate
// in another column than the one it is read from would give wrong coordinates, so the file
// is refused, naming the mismatch. Both readers judge it here, from the tokens they split the
// line into. Plain functions, any thread.
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <vector>

namespace TextColumnHeader {

// The names of a line of names only, from its tokens as the reader splits the line: each
// without the quotes around it; none when a token reads as a number (a line of points) or
// there is no token.
QStringList namesOf(const std::vector<std::string_view>& tokens);

struct Verdict {
    // X, Y or Z named in another column than it is read from: which, and where each is
    // named and read. Empty when the names agree with the layout, or name no coordinate.
    QString refusal;
    // Three or more names that do not put X, Y and Z where they are read, without naming one
    // elsewhere: the columns are read as `howRead` says, whatever the names.
    QString notice;
};

// `names` from namesOf; `columns` the 0-based columns X, Y and Z are read from; `howRead`
// how the reader takes its columns, closing both texts after "the columns are read" ("by
// their position: x y z, then intensity, red, green, blue, class", "by the layout XYZRGB"). Names are matched to X, Y
// and Z without regard to case; the first of a name counts.
Verdict judge(const QStringList& names, const std::array<int, 3>& columns, const QString& howRead);

} // namespace TextColumnHeader
