#pragma once
// Places altitude points on the document sheet: a click fixes the point whose height the
// item shows, the pointer (or a snap answer) then places its label and a second click fixes
// it. A right click removes the point being labelled and ends the tool (so does ending the
// tool from outside); a click in a view without the sheet is refused. GUI thread only.
#include "PageTools/PageFunction.h"

#include <QSharedPointer>

class AltitudePoint;

class AltitudePointFunction : public PageFunction {
    Q_OBJECT
public:
    enum Mode { AltitudePointMode, TextPointMode };

    explicit AltitudePointFunction(FunctionContext& context);

    bool activate() override { return requireShownPage(); }
    QString getName() const override { return QStringLiteral("AltitudePoint"); }
    QString getStatus() const override { return QStringLiteral("AltitudePoint"); }
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override { return dynamicUpdate(params); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void end() override;

    Mode getMode() const { return mode; }
    QSharedPointer<AltitudePoint> getAltitudePoint() const { return altitudePoint; }

private:
    void removeUnfinished();

    Mode mode = AltitudePointMode;
    QSharedPointer<AltitudePoint> altitudePoint;
};
