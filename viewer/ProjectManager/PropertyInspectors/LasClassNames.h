#pragma once
// The names of the LAS point classes 0 to 18, as the class choosers show them ("2. Ground").
// Not translated. Any thread.
#include <QString>

namespace LasClassNames {
constexpr int kNamedClasses = 19;
// The name of a class id; ids outside the table are named by their number ("Class 40").
QString name(int classId);
} // namespace LasClassNames
