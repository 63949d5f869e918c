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
    MeasureAngleFunction(FunctionContext& context, FunctionId id, const QString& functionName, QString firstPrompt);

    // The current state's preview at the pointer m, and its click: p is the point the click
    // fixes (the current point), c the click's own point.
    virtual void moveStep(const CVector3d& m, const DocView& view) = 0;
    virtual void clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params) = 0;
    // A click refused in a view without the sheet; its result.
    virtual bool clickRefused() { return false; }
    virtual void forgetSnap() {}

    // The first click: `count` copies of p, a new item for the clicked view, in the document.
    void startItem(int count, const CVector3d& p, const FunctionParams& params);
    void advance(Mode next, const QString& prompt);
    // The label click: the item is complete and stays in the document.
    void finishItem();

    Mode mode = DefineFirstPoint;
    QList<CVector3d> linePoints;
    QSharedPointer<CVector3d> currentPoint;
    QSharedPointer<Angle> angle;

private:
    // Removes the item being built and starts over.
    void cancelItem();
    const QString firstPrompt;
};

class MeasureAngleBetweenLineAndHorizontal : public MeasureAngleFunction {
    Q_OBJECT
public:
    explicit MeasureAngleBetweenLineAndHorizontal(FunctionContext& context);
    QString getName() const override { return {}; }
    QString getStatus() const override { return {}; }

protected:
    void moveStep(const CVector3d& m, const DocView& view) override;
    void clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params) override;
};

class MeasureAngleBetweenLineAndVertical : public MeasureAngleFunction {
    Q_OBJECT
public:
    explicit MeasureAngleBetweenLineAndVertical(FunctionContext& context);
    QString getName() const override { return {}; }
    QString getStatus() const override { return {}; }

protected:
    void moveStep(const CVector3d& m, const DocView& view) override;
    void clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params) override;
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
    void moveStep(const CVector3d& m, const DocView& view) override;
    void clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params) override;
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
    void moveStep(const CVector3d& m, const DocView& view) override;
    void clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params) override;
    bool clickRefused() override;
    void forgetSnap() override { snapPoint.reset(); }

private:
    QSharedPointer<CVector3d> snapPoint;
};
