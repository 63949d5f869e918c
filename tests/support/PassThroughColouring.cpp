/*
 * From construction to destruction of the guard, the display calc factory gives calcs that leave
 * colours untouched, whatever the mode.
 */
#include "support/PassThroughColouring.h"

#include "PointsInternal/PointsBuffer.h"

namespace {
class LeaveColours : public IDisplayCalc {
public:
    void setDedicatedColor(SRGBA) override {}
    int getNecessaryDataTypes() override { return DT_NONE; }
    void calcAndOverwriteColors(float*, unsigned char*, const float*, const short*, int) override {}
};
} // namespace

PassThroughColouring::PassThroughColouring()
{
    setDisplayCalcFactory([](DisplayMode) { return std::make_unique<LeaveColours>(); });
}

PassThroughColouring::~PassThroughColouring()
{
    // Clears the factory, not restoring an earlier one.
    setDisplayCalcFactory({});
}
