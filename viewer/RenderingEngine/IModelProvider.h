#pragma once
// What a view's display options hand to the view's model builder (the triangulated surface
// model of its clouds). The model subsystem implements it; the options own one per view.
// GUI thread only; an implementation passes the values on to its worker.
#include "PointsInternal/PointsProvider.h"
#include "RenderingEngine/ModelColorSource.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class IModelProvider {
public:
    virtual ~IModelProvider() = default;
    virtual QString getName() const = 0;
    virtual void setColorSource(const ModelColorSource& source) = 0;
    virtual void setClasses(const QSet<quint16>& classes) = 0;
    virtual void setMaxSideLength(double length) = 0;
    virtual void setPointProviders(const QList<PointsProviderPtr>& providers) = 0;
};

using ModelProviderPtr = QSharedPointer<IModelProvider>;
