#pragma once
// Places a stored camera definition with two clicks: its position, then its target (the
// definition follows the pointer in between). A click uses the snapped point when a snap
// answer came after the last move, else the cursor point. A right click after the first click
// removes the half-made definition; after the second it keeps it; either way the next left
// click starts a new one. GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include <optional>

class DefineCameraFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefinePosition, DefineTarget, Display };

    explicit DefineCameraFunction(FunctionContext& context);

    QString getName() const override { return QStringLiteral("Define camera"); }
    QString getStatus() const override { return QStringLiteral("Select position"); }
    bool activate() override;
    bool snap(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;

    Mode getMode() const { return m_mode; }

private:
    std::optional<CVector3d> m_currentSnapPoint;
    CVector3d m_position;
    CVector3d m_target;
    Mode m_mode = DefinePosition;
};
