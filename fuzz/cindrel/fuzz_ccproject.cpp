// The converter's project file (CCproject.xml) on any bytes, read as the viewer's "-f" call
// hands it over.
#include "cindrel/ArgsManager.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = vxfuzz::writeInput(data, size, "CCproject.xml");
    const ArgsManager args(QStringList{"Cindrel", "-f", QString::fromStdString(path)});
    (void)args.areArgsCorrect();
    return 0;
}
