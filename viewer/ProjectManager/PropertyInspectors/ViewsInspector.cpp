/*
 * Builds one property row for each of four views and moves their states between those rows and
 * maps keyed by view id. The constructor creates the rows; setDefaultParameters, setStates and
 * setWMSName then fill them inside quietly(), which raises the flag that onValueChanged checks
 * before it emits viewsEdited. editState stays outside quietly(), so its change is published like
 * a user's edit. The raster and WMS classes cast their own enums to and from the plain int maps,
 * which relies on the enums sharing the same numbers.
 */
#include "ProjectManager/PropertyInspectors/ViewsInspector.h"

#include <QCoreApplication>

namespace {

QString viewName(int i)
{
    return QCoreApplication::translate("ViewsInspector", "View %1").arg(i + 1);
}

template <typename State>
QMap<int, int> toInts(const QMap<int, State>& states)
{
    QMap<int, int> out;
    for (auto it = states.begin(); it != states.end(); ++it)
        out.insert(it.key(), int(it.value()));
    return out;
}

template <typename State>
QMap<int, State> fromInts(const QMap<int, int>& states)
{
    QMap<int, State> out;
    for (auto it = states.begin(); it != states.end(); ++it)
        out.insert(it.key(), State(it.value()));
    return out;
}

} // namespace

ViewsInspector::ViewsInspector(const QString& nameProperty)
{
    if (!nameProperty.isEmpty())
        browser->addProperty(propertyManager.addProperty(QMetaType::QString, nameProperty));
    QtVariantProperty* views = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Views"));
    for (int i = 0; i < 4; ++i) {
        viewProperty[i] = propertyManager.addProperty(QtVariantPropertyManager::enumTypeId(), viewName(i));
        viewProperty[i]->setAttribute("enumNames", QStringList{tr("On"), tr("Off")});
        views->addSubProperty(viewProperty[i]);
    }
    SetItemChildsExpanded(browser->addProperty(views), true);
    setDefaultParameters();
    InspectorFullyBuilded();
    // Connected after the rows are built and filled, so construction does not run onValueChanged.
    connect(this, qOverload<>(&PropertyInspector::ValueChanged), this, &ViewsInspector::onValueChanged);
}

void ViewsInspector::onValueChanged()
{
    if (!quiet)
        emit viewsEdited();
}

void ViewsInspector::setDefaultParameters()
{
    quietly([&] {
        for (QtVariantProperty* p : viewProperty)
            p->setValue(int(On));
    });
}

void ViewsInspector::setStates(const QMap<int, int>& states)
{
    quietly([&] {
        for (auto it = states.begin(); it != states.end(); ++it) {
            // Ids count from 1 and rows from 0: id 4 fills viewProperty[3], while ids 0 and 5 give
            // -1 and 4 and are skipped. A view missing from the map keeps its present state.
            const int i = it.key() - 1;
            if (i < 0 || i >= 4)
                continue;
            QStringList names{tr("On"), tr("Off")};
            if (it.value() == Undefined)
                names << QString();
            // The names go in before the value, because an enum property takes a value as an index
            // into its names: 2 needs the empty third entry to exist.
            viewProperty[i]->setAttribute("enumNames", names);
            viewProperty[i]->setValue(it.value());
        }
    });
}

void ViewsInspector::editState(int viewId, State state)
{
    if (viewId >= 1 && viewId <= 4)
        viewProperty[viewId - 1]->setValue(int(state));
}

QMap<int, int> ViewsInspector::getStates() const
{
    QMap<int, int> states;
    for (int i = 0; i < 4; ++i)
        states.insert(i + 1, viewProperty[i]->value().toInt());
    return states;
}

RasterInspector::RasterInspector() = default;

QMap<int, IMGViewState> RasterInspector::getViewsStates() const
{
    return fromInts<IMGViewState>(getStates());
}

void RasterInspector::setViewsStates(const QMap<int, IMGViewState>& states)
{
    setStates(toInts(states));
}

// The same translated text creates the name row and is kept as the key by which setWMSName finds
// it, so the two must stay equal.
WMSInspector::WMSInspector() : ViewsInspector(tr("WMS source name")), wmsNamePN(tr("WMS source name")) {}

QMap<int, WMSViewState> WMSInspector::getViewsStates() const
{
    return fromInts<WMSViewState>(getStates());
}

void WMSInspector::setViewsStates(const QMap<int, WMSViewState>& states)
{
    setStates(toInts(states));
}

void WMSInspector::setWMSName(const QString& name)
{
    wmsName = name;
    quietly([&] { SetPropertyValue(wmsNamePN, name); });
}
