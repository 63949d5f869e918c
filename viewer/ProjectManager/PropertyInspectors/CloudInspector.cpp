/*
 * Shows the properties of the selected clouds: colour, location, point count, bounding box and the
 * state in four views. The constructor builds the property tree, and the setters then fill it.
 * Colour and view states are editable and live in propertyManager, so code that writes them for a
 * new selection first cuts its change signal through connectManager and restores it afterwards.
 * The colour is looked up from the cloud names, while the other values are handed in by the
 * caller.
 */
#include "ProjectManager/PropertyInspectors/CloudInspector.h"

#include "Common/StringUtils.h"
#include "Settings/ViewerState.h"
#include "Common/LogCategories.h"

#include <QDebug>

namespace {

// Looks among the LAS files first and then among the server downloads, so a name in both resolves
// to the LAS file. The result may be null.
const ListEntry* entryOf(const QString& name)
{
    const ListEntry* e = appstate.LASfiles.getListEntry(name);
    return e ? e : appstate.srvDownloads.getListEntry(name);
}

} // namespace

CloudInspector::CloudInspector()
    : colorIndexPN(tr("Dedicated color"))
    , memLocationPN(tr("Location"))
    , totalPointsPN(tr("Total points"))
    , XMinPN("XMin"), XMaxPN("XMax"), YMinPN("YMin"), YMaxPN("YMax"), ZMinPN("ZMin"), ZMaxPN("ZMax")
{
    dedicatedColorProperty = propertyManager.addProperty(QMetaType::QColor, colorIndexPN);
    QtBrowserItem* colorItem = browser->addProperty(dedicatedColorProperty);
    // Keeps the colour's channel sub-properties folded away.
    browser->setExpanded(colorItem, false);

    browser->addProperty(constantPropertyManager.addProperty(QMetaType::QString, memLocationPN));
    // A text, so that surveys of more than 2^31 points show their whole count.
    browser->addProperty(constantPropertyManager.addProperty(QMetaType::QString, totalPointsPN));

    QtVariantProperty* box = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Bounding box"));
    for (const QString& name : {XMinPN, XMaxPN, YMinPN, YMaxPN, ZMinPN, ZMaxPN})
        box->addSubProperty(constantPropertyManager.addProperty(QMetaType::Double, name));
    SetItemChildsExpanded(browser->addProperty(box), true);

    QtVariantProperty* views = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Views"));
    for (int i = 0; i < 4; ++i) {
        viewPN[i] = tr("View %1").arg(i + 1);
        viewProperty[i] = propertyManager.addProperty(QtVariantPropertyManager::enumTypeId(), viewPN[i]);
        viewProperty[i]->setAttribute("enumNames", QStringList{tr("On"), tr("Off")});
        views->addSubProperty(viewProperty[i]);
    }
    SetItemChildsExpanded(browser->addProperty(views), true);

    setDefaultParameters();
    InspectorFullyBuilded();
    // Connected last, so that filling in the defaults above does not run the slot.
    connect(this, qOverload<>(&PropertyInspector::ValueChanged), this, &CloudInspector::ValueChangedSlot);
}

CloudInspector::~CloudInspector()
{
    qCDebug(lcWindow) << "cloud inspector destructor";
}

// Use it in pairs, off and then on: a second "on" without an "off" would add another connection
// and deliver each change twice.
void CloudInspector::connectManager(bool on)
{
    const auto slot = qOverload<QtProperty*, const QVariant&>(&CloudInspector::ValueChanged);
    if (on)
        connect(&propertyManager, &QtVariantPropertyManager::valueChanged, this, slot);
    else
        disconnect(&propertyManager, &QtVariantPropertyManager::valueChanged, this, slot);
}

// Resets the count, the box and the views, but leaves colour and location alone.
void CloudInspector::setDefaultParameters()
{
    SetPropertyValue(totalPointsPN, StringUtils::IntToMilions(0));
    for (const QString& name : {XMinPN, XMaxPN, YMinPN, YMaxPN, ZMinPN, ZMaxPN})
        SetPropertyValue(name, 0.0);
    for (const QString& name : viewPN)
        SetPropertyValue(name, int(CVS_ON));
}

void CloudInspector::setCloudNames(const QList<QString>& names)
{
    cloudNames = names;
    setDedicatedColorValue();
}

// A location that is neither disk nor memory is shown as empty text.
void CloudInspector::setLocation(MemoryLocation location)
{
    const QString text = location == ML_HDD ? QStringLiteral("HDD") : location == ML_RAM ? QStringLiteral("RAM") : QString();
    SetPropertyValue(memLocationPN, text);
}

void CloudInspector::setTotalPointsCount(quint64 count)
{
    SetPropertyValue(totalPointsPN, StringUtils::IntToMilions(qint64(count)));
}

void CloudInspector::setBBoxValues(double XMin, double XMax, double YMin, double YMax, double ZMin, double ZMax)
{
    SetPropertyValue(XMinPN, XMin);
    SetPropertyValue(XMaxPN, XMax);
    SetPropertyValue(YMinPN, YMin);
    SetPropertyValue(YMaxPN, YMax);
    SetPropertyValue(ZMinPN, ZMin);
    SetPropertyValue(ZMaxPN, ZMax);
}

// Keys are view numbers from 1 to 4, so key 4 goes to index 3, while 0 or 5 is skipped. Views
// missing from the map keep their state.
void CloudInspector::setViewsStates(const QMap<int, CloudViewState>& states)
{
    connectManager(false);
    for (auto it = states.begin(); it != states.end(); ++it) {
        const int i = it.key() - 1;
        if (i < 0 || i >= 4)
            continue;
        QStringList names{tr("On"), tr("Off")};
        // The state's number serves as the index into these names, so the enum must keep the order
        // On, Off, undefined. The blank third entry is offered only while the clouds disagree or
        // the state is unknown.
        if (it.value() == CVS_UNDEFINED)
            names << QString();
        viewProperty[i]->setAttribute("enumNames", names);
        // Has to come after the names, because setting them resets the property to its first
        // entry.
        viewProperty[i]->setValue(int(it.value()));
    }
    connectManager(true);
}

QMap<int, CloudViewState> CloudInspector::getViewsStates() const
{
    QMap<int, CloudViewState> states;
    for (int i = 0; i < 4; ++i)
        states.insert(i + 1, CloudViewState(viewProperty[i]->value().toInt()));
    return states;
}

// If the clouds differ in colour, black counts as "nothing chosen" and an invalid colour is
// returned. If they share one, black is a real value and is returned as it is.
QColor CloudInspector::getDedicatedColor() const
{
    const QColor color = dedicatedColorProperty->value().value<QColor>();
    if (cloudsGotSameColor || color != QColor(Qt::black))
        return color;
    return QColor();
}

// Compares each later cloud with the first and stops at the first difference: red, red, blue ends
// at index 2 with false. Names without an entry are skipped, and an empty selection counts as the
// same colour.
void CloudInspector::checkIfCloudsGotSameColorId()
{
    cloudsGotSameColor = true;
    if (cloudNames.isEmpty())
        return;
    const ListEntry* first = entryOf(cloudNames.first());
    const QColor color = first ? first->getDedicatedColor() : QColor();
    for (int i = 1; i < cloudNames.size(); ++i) {
        const ListEntry* e = entryOf(cloudNames.at(i));
        if (e && e->getDedicatedColor() != color) {
            cloudsGotSameColor = false;
            return;
        }
    }
}

// Shows the common colour, or an invalid one for a mixed selection. If the first name has no
// entry, the shown colour and the flag stay as they were.
void CloudInspector::setDedicatedColorValue()
{
    const ListEntry* first = cloudNames.isEmpty() ? nullptr : entryOf(cloudNames.first());
    if (!first)
        return;
    checkIfCloudsGotSameColorId();
    // Without this, writing the colour would be reported as if the user had edited it.
    connectManager(false);
    dedicatedColorProperty->setValue(cloudsGotSameColor ? first->getDedicatedColor() : QColor());
    connectManager(true);
}

// Writes the states back unchanged to rebuild the name lists: once a view has gone from undefined
// to On or Off, its blank entry disappears. The signal is off meanwhile, so this does not trigger
// itself.
void CloudInspector::ValueChangedSlot()
{
    setViewsStates(getViewsStates());
}
