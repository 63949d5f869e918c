#pragma once
// Classifies the points of one source file automatically with the parameters the settings
// dock holds at the time of the call. The automatic-classification controller implements
// it; until one is installed the editor answers "Invalid classification parameters".
// GUI thread only: classifyPoints blocks until the work is done.
#include "fileio/ClassCode.h"

#include <QString>

class IAutoClassifier {
public:
    virtual ~IAutoClassifier() = default;
    // False while the dock's parameters are invalid (their mode INVALID).
    virtual bool parametersValid() const = 0;
    // n points: coordinates x, y, z relative to the global origin, their classes (replaced by
    // the new ones when the call returns) and last-return flags. False when the user cancelled:
    // the classes are as they were, and the caller changes nothing of the area.
    virtual bool classifyPoints(ClassCode* classes, const float* coords, const bool* isLast, int n) = 0;
    // Names the points of the next classifyPoints: their source file and its place among the
    // area's files (1-based), for the wait dialog.
    virtual void setCurrentFile(const QString& /*fileName*/, int /*index*/, int /*count*/) {}
};
