#pragma once
// The four angle tools of the document sheet: an angle at a vertex from three points,
// between two vectors, and of one line against the view's horizontal or vertical. The first
// click makes an Angle item for the clicked view and adds it to the document at once; the
// following clicks feed it its defining points, the point its arc passes through and the
// place of its label, while pointer moves preview each stage. The item measures and draws
// itself; the tools draw nothing and publish nothing. A right click cancels the item being
// built, or, with none, ends the tool; ending the tool from outside cancels it too.
// Points are the pointer's stable global coordinates. GUI thread only.
#include "PageTools/PageFunction.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>

class Angle;

class MeasureAngleFunction : public PageFunction {
    Q_OBJECT
public:
    enum Mode {
        DefineFirstPoint,
        DefineSecondPoint,
        DefineThirdPoint,
        DefineFourthPoint,
        DefineRadiusPoint,
        DefineTextPoint,
    };

    bool activate() override;
    bool deactivate() override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void end() override;

    Mode getMode() const { return mode; }
    const QList<CVector3d>& getLinePoints() const { return linePoints; }
    QSharedPointer<Angle> getAngle() const { return angle; }

protected:
    // The prompts of the defining states, from the first: the tool defines as many points
    // (pointCount of them handed to the item) before its radius and label.
    MeasureAngleFunction(FunctionContext& context, FunctionId id, const QString& functionName, QStringList prompts,
                         int pointCount);

    // The defining points for a pointer move and for a click (p: the point the click fixes)
    // in the current defining state after the first.
    virtual void placeMoving(const CVector3d& m) = 0;
    virtual void placeClicked(const CVector3d& p) = 0;
    // The item's segment stage with the defining points.
    virtual void editSegments(const DocView& view) = 0;
    // The radius stage at a point, while the pointer moves or at the click.
    virtual void editRadius(const CVector3d& point, const DocView& view, bool moving);
    // Which point the radius and label clicks fix: the click's own (c) or the current (p).
    virtual CVector3d laterClickPoint(const CVector3d& p, const CVector3d& c) const
    {
        Q_UNUSED(p);
        return c;
    }
    // A click refused in a view without the sheet; its result.
    virtual bool clickRefused() { return false; }
    virtual void forgetSnap() {}
    Angle& angleItem() { return *angle; }

    Mode mode = DefineFirstPoint;
    QList<CVector3d> linePoints;
    QSharedPointer<CVector3d> currentPoint;

private:
    void moveStep(const CVector3d& m, const DocView& view);
    void clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params);
    void advance(Mode next);
    // Removes the item being built and starts over.
    void cancelItem();

    const QStringList prompts;
    const int pointCount;
    QSharedPointer<Angle> angle;
};

// The two tools of one line against an axis of the view: start and end, then the arc.
class MeasureAngleOfLineFunction : public MeasureAngleFunction {
    Q_OBJECT
public:
    QString getName() const override { return {}; }
    QString getStatus() const override { return {}; }

protected:
    MeasureAngleOfLineFunction(FunctionContext& context, FunctionId id, const QString& functionName);
    void placeMoving(const CVector3d& m) override { linePoints[1] = m; }
    void placeClicked(const CVector3d& p) override { linePoints[1] = p; }
};

class MeasureAngleBetweenLineAndHorizontal : public MeasureAngleOfLineFunction {
    Q_OBJECT
public:
    explicit MeasureAngleBetweenLineAndHorizontal(FunctionContext& context);

protected:
    void editSegments(const DocView& view) override;
    void editRadius(const CVector3d& point, const DocView& view, bool moving) override;
    CVector3d laterClickPoint(const CVector3d& p, const CVector3d&) const override { return p; }
};

class MeasureAngleBetweenLineAndVertical : public MeasureAngleOfLineFunction {
    Q_OBJECT
public:
    explicit MeasureAngleBetweenLineAndVertical(FunctionContext& context);

protected:
    void editSegments(const DocView& view) override;
    void editRadius(const CVector3d& point, const DocView& view, bool moving) override;
};

class MeasureAngleBetweentTwoVectors : public MeasureAngleFunction {
    Q_OBJECT
public:
    explicit MeasureAngleBetweentTwoVectors(FunctionContext& context);
    QString getName() const override { return QStringLiteral("MeasureAngleBetweentTwoVectors"); }
    QString getStatus() const override { return QStringLiteral("MeasureAngleBetweentTwoVectors"); }
    // A snap answer previews without moving the current point.
    bool snap(const FunctionParams& params) override;

protected:
    void placeMoving(const CVector3d& m) override;
    void placeClicked(const CVector3d& p) override;
    void editSegments(const DocView& view) override;
};

class MeasureAngleBetweenVectorsWithCenter : public MeasureAngleFunction {
    Q_OBJECT
public:
    explicit MeasureAngleBetweenVectorsWithCenter(FunctionContext& context);
    QString getName() const override { return QStringLiteral("MeasureAngleBetweenVectorsWithCenter"); }
    QString getStatus() const override { return QStringLiteral("MeasureAngleBetweenVectorsWithCenter"); }
    // Remembers the pointer of the latest snap answer: until the label click (or a cancel)
    // the clicks fix that point rather than the latest move's.
    bool snap(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;

protected:
    void placeMoving(const CVector3d& m) override;
    void placeClicked(const CVector3d& p) override;
    void editSegments(const DocView& view) override;
    bool clickRefused() override;
    void forgetSnap() override { snapPoint.reset(); }

private:
    QSharedPointer<CVector3d> snapPoint;
};
