#pragma once
// What the two split tools share: a yellow preview line where the viewport under the pointer
// can be cut, a cut at every left click (the idle tool takes over once four views exist), and
// a right click that ends the tool. The horizontal tool cuts into an upper and a lower view,
// the vertical one into a left and a right view. GUI thread only.
#include "FunctionStack/BaseFunction.h"
#include "Views/SplitType.h"

#include <QPoint>

class SplitViewFunction : public BaseViewFunction {
    Q_OBJECT
public:
    bool dynamicUpdate(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("Split view"); }
    QString getStatus() const override { return QStringLiteral("Select split position"); }

    // The preview line in viewport pixels; (-1, -1) for both ends when there is none.
    QPoint getSplitLineStart() const { return m_splitLineStart; }
    QPoint getSplitLineEnd() const { return m_splitLineEnd; }

protected:
    // previewType is the cut that the preview tests, splitType the one a click makes.
    SplitViewFunction(FunctionContext& context, FunctionId id, SplitType previewType, SplitType splitType,
                      const QString& statusName);
    bool isHorizontal() const { return isTopBottomSplit(m_splitType); }

private:
    void takeViewportSize(const FunctionParams& params);
    void clearLine();

    const SplitType m_previewType;
    const SplitType m_splitType;
    QPoint m_splitLineStart{-1, -1};
    QPoint m_splitLineEnd{-1, -1};
    int m_width = 0;
    int m_height = 0;
};
