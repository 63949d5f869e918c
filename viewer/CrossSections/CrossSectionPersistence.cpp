// The group "CrossSectionManager" of the project file: the manager's scalars, its sections,
// the clipping box of each view and the section being defined.
#include "CrossSections/CrossSectionManagerImplementation.h"

#include "Renderer/Renderer.h"

#include <QDebug>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("CrossSectionManager");
const QString kSections = QStringLiteral("crossSections");
const QString kBoxes = QStringLiteral("clippingBoxes");
const QString kCurrent = QStringLiteral("currentCrossSection");
const QString kMapKey = QStringLiteral("mapKey");
const QString kViewSourceId = QStringLiteral("viewSourceId");

// Two records of one section, written from the same list entry.
bool sameSection(const CrossSection& a, const CrossSection& b)
{
    return a.viewSourceId == b.viewSourceId && a.viewId == b.viewId && a.name == b.name
           && a.clippingPlanes == b.clippingPlanes && a.vertices == b.vertices
           && a.arrowVertives == b.arrowVertives && a.lenght == b.lenght && a.width == b.width;
}

void logDropped(int entry, const CrossSection& s)
{
    qWarning().noquote() << QStringLiteral("CrossSectionManagerImplementation::readFromSettings - section %1 "
                                           "dropped: %2 and %3 planes, %4 vertices, %5 arrow vertices "
                                           "(expected 4, 4, 16 and 0 or 14)")
                                .arg(entry)
                                .arg(s.clippingPlanes.size())
                                .arg(s.clippingPlanesInExternalCoords.size())
                                .arg(s.vertices.size())
                                .arg(s.arrowVertives.size());
}

} // namespace

void CrossSectionManagerImplementation::writeToSettings(QSettings& qs)
{
    qs.beginGroup(kGroup);
    qs.setValue(QStringLiteral("clippingBoxStateFunction"), int(clippingBoxStateFunction));
    qs.setValue(QStringLiteral("clippingBoxMode"), int(clippingBoxMode));
    qs.setValue(QStringLiteral("drawBBox"), drawBBox);
    qs.setValue(QStringLiteral("angle"), angle);
    qs.setValue(QStringLiteral("width"), width);
    qs.setValue(QStringLiteral("minClippingBoxSize"), minClippingBoxSize);
    qs.beginWriteArray(kSections, int(crossSections.size()));
    for (int i = 0; i < crossSections.size(); ++i) {
        qs.setArrayIndex(i);
        crossSections[i]->writeToSettings(qs);
    }
    qs.endArray();
    qs.beginWriteArray(kBoxes, int(clippingBoxes.size()));
    int index = 0;
    for (auto it = clippingBoxes.cbegin(); it != clippingBoxes.cend(); ++it) {
        qs.setArrayIndex(index++);
        qs.setValue(kMapKey, it.key());
        it.value()->writeToSettings(qs);
    }
    qs.endArray();
    qs.beginGroup(kCurrent);
    if (currentCrossSection)
        currentCrossSection->writeToSettings(qs);
    qs.endGroup();
    qs.endGroup();

    // The views read only what their sections keep, as after every edit; otherwise a view
    // would read its whole extent within its budget and show the slab thinly.
    for (int id = 1; id <= 4; ++id)
        if (viewContainsCrossSection(id))
            setClipingPlanesToViewForCrossSection(renderer.getView(id));
}

void CrossSectionManagerImplementation::readFromSettings(QSettings& qs)
{
    qDebug() << "CrossSectionManager::readFromSettings";
    qs.beginGroup(kGroup);
    clippingBoxStateFunction = qs.value(QStringLiteral("clippingBoxStateFunction")).toInt() == 0
                                   ? ClippingBoxState::On
                                   : ClippingBoxState::Off;
    clippingBoxMode = qs.value(QStringLiteral("clippingBoxMode")).toInt() == 1
                          ? ClippingBoxMode::OnWithClippedPoints
                          : ClippingBoxMode::OnWithoutClippedPoints;
    drawBBox = qs.value(QStringLiteral("drawBBox")).toBool();
    angle = qs.value(QStringLiteral("angle")).toDouble();
    width = qs.value(QStringLiteral("width")).toDouble();
    minClippingBoxSize = qs.value(QStringLiteral("minClippingBoxSize")).toDouble();

    // Entries are read while they are there; a section whose lists do not have the counts
    // every move and query relies on is dropped rather than kept to fail later.
    QList<CrossSectionPtr> read;
    const int count = qs.beginReadArray(kSections);
    for (int i = 0; i < count; ++i) {
        qs.setArrayIndex(i);
        if (!qs.contains(kViewSourceId))
            break;
        auto section = CrossSectionPtr::create();
        section->readFromSettings(qs);
        if (section->hasValidShape())
            read.append(section);
        else
            logDropped(i + 1, *section);
    }
    qs.endArray();
    crossSections += read;

    const int boxes = qs.beginReadArray(kBoxes);
    for (int i = 0; i < boxes; ++i) {
        qs.setArrayIndex(i);
        if (!qs.contains(kMapKey))
            break;
        auto box = BoxClippingPlanesPtr::create();
        box->readFromSettings(qs);
        clippingBoxes.insert(qs.value(kMapKey).toInt(), box);
    }
    qs.endArray();

    // The section being defined was written twice, in the list and on its own: it is again
    // the list entry it was, so that committing and the clipping rules see one section.
    qs.beginGroup(kCurrent);
    if (qs.contains(kViewSourceId)) {
        auto section = CrossSectionPtr::create();
        section->readFromSettings(qs);
        CrossSectionPtr entry;
        for (const CrossSectionPtr& s : std::as_const(read))
            if (sameSection(*s, *section))
                entry = s;
        if (entry)
            currentCrossSection = entry;
        else if (section->hasValidShape()) {
            currentCrossSection = section;
            crossSections.append(section);
        } else
            logDropped(0, *section);
    }
    qs.endGroup();
    qs.endGroup();

    // The views read only what their sections and current boxes keep, as after every edit;
    // otherwise a view would read its whole extent within its budget and show the slab thinly.
    for (int id = 1; id <= 4; ++id) {
        if (viewContainsCrossSection(id))
            setClipingPlanesToViewForCrossSection(renderer.getView(id));
        setClippingPlanesToView(id);
    }
}
