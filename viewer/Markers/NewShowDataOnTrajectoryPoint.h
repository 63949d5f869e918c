#pragma once
// The trajectory point tool: a left click sends the point under the pointer (absolute
// coordinates) and the view direction to whoever shows the mission's photos and video frames
// taken nearest to it. It ends only with Escape or another tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include <QSharedPointer>

class NewShowDataOnTrajectoryPoint : public BaseFunction {
    Q_OBJECT
public:
    explicit NewShowDataOnTrajectoryPoint(FunctionContext& context);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    QString getName() const override { return tr("Choose point"); }
    QString getStatus() const override { return tr("Show data: LMB to show data, RMB to finish"); }

signals:
    void showDataOnTrajectoryPoint(const CVector3d& point, const CVector3d& direction);

private:
    QSharedPointer<CVector3d> insertionPoint;
};
