#pragma once
// The tools that act on the marker the user points at: deleteMarkerFunction deletes it,
// RenameMarkerFunction renames it through a question for the new name. Every left click is a
// complete pick: the visible marker nearest to the line of sight through the clicked point,
// when nearer than 5 world units (an earlier marker wins a tie). Points are measured from
// their box centre; lines and areas by their segments, but only when their box meets a
// prism 6 pixels wide around the line of sight; relative-height markers by their segment or
// their end point. Releasing the right button ends the tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"
#include "Markers/MarkerToolParts.h"

class Marker;
class MarkersList;

// The distance of a marker to the line of sight of the event (the largest finite double
// when it cannot be measured), and the pick among the list's visible markers (null when
// none is near enough).
double markerPickDistance(const Marker& marker, const FunctionParams& params);
Marker* pickMarker(const MarkersList& markers, const FunctionParams& params);

class MarkerPickingFunction : public BaseFunction {
    Q_OBJECT
public:
    bool dynamicUpdate(const FunctionParams&) override { return false; }
    bool snap(const FunctionParams&) override { return false; }
    bool breakPointEnd(const FunctionParams& params) override;
    bool activate() override;
    bool deactivate() override;
    QString getStatus() const override { return QStringLiteral("ok"); }

protected:
    MarkerPickingFunction(FunctionContext& context, const MarkerToolParts& parts, const QString& functionName,
                          const QString& prompt);
    MarkerToolParts parts;
};

class deleteMarkerFunction : public MarkerPickingFunction {
    Q_OBJECT
public:
    deleteMarkerFunction(FunctionContext& context, const MarkerToolParts& parts);
    bool dataPointBegin(const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("deleteMarkerFunction"); }
};

class RenameMarkerFunction : public MarkerPickingFunction {
    Q_OBJECT
public:
    RenameMarkerFunction(FunctionContext& context, const MarkerToolParts& parts);
    bool dataPointBegin(const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("RenameMarkerFunction"); }
};
