#pragma once
// The classification rules of a hand edit in the window tests: the generated survey's ground
// (class 2) into building (class 6), by hand.
#include "PointsEdition/IClassificationRules.h"

class GroundToBuilding : public NoClassificationRules {
public:
    QSet<quint16> getInClasses() const override { return {2}; }
    ClassCode getOutClass() const override { return 6; }
};
