#pragma once
// The main window's "Clipping box" dock: the box of one chosen view, its six sides in the
// box's own frame, its turn about the vertical, the smallest size a box shrinks to, whether
// the boxes clip at all, and the buttons that start the editing tool, reset the box to the
// clouds and push it by its thickness. It holds no box of its own: every value it shows is
// read from the cross-section manager and every edit goes straight back to it, followed by
// a render of the view. Side, turn and push edits take effect only while the tool is on.
//
// The view list keeps each view's id as item data; the texts are the renderer's view names
// ("View 1" to "View 4"). GUI thread only.
#include "CrossSections/SectionToolParts.h"

#include <QDockWidget>
#include <QMap>

class CrossSectionManager;
class IViewManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SpaceDoubleSpinBox;

class ClippingBoxDock : public QDockWidget, public IClippingBoxToolDock {
    Q_OBJECT
public:
    ClippingBoxDock(CrossSectionManager& manager, IViewManager& views, QWidget* parent = nullptr);
    ~ClippingBoxDock() override;

    // Refills the view list (view id to name); the chosen view stays chosen while it is open,
    // else the first view is chosen. Its box is then shown.
    void setDestCombo(const QMap<int, QString>& views);
    // The buttons clicked as the user would (with the animated click), for the commands.
    void editFuncPbClick();
    void resetPbClick();
    void pushPbClick();
    // Shows the chosen view's box and whether the boxes clip again as the manager holds
    // them, as after a project was read.
    void showChosenBox();

public slots:
    // The box reported by the tool; only the chosen view's. Fields whose shown value differs
    // from the report (rounded to their decimals or held to their range) set that side to
    // the reported value, unless the tool was turning the box or withSettingNewValue is off.
    void clippingBoxOutput(const FunctionOutputValues& output, bool withSettingNewValue = true);
    void setLeftPlane();
    void setRightPlane();
    void setTopPlane();
    void setBottomPlane();
    void setFrontPlane();
    void setBackPlane();
    void setLeftPlane(double value);
    void setRightPlane(double value);
    void setTopPlane(double value);
    void setBottomPlane(double value);
    void setFrontPlane(double value);
    void setBackPlane(double value);
    void setRotation(double value);
    void setMinimumClippingBoxSize(double value);
    // Ticked: the boxes clip their views; not ticked: they are only drawn.
    void clippingBoxWithPoints(bool value);
    bool getClippingBoxState() const;
    int getCurrentViewport() const override;
    void startEditFunction();
    // Shows the box of the named view and makes it the current box; the view shown before
    // is rendered again as well.
    void viewBoxChanged(const QString& currentView);
    void resetCurrentClippingBox();
    void pushCurrentClippingBox();
    void viewVisibilityChanged(const QMap<int, QString>& views) { setDestCombo(views); }

signals:
    // The Edit button: the window starts the editing tool.
    void startEditClippingBoxFunction();
    // A typed side the box did not take, with the reason and what to do.
    void sideRefused(const QString& text);

private:
    void buildForm();
    SpaceDoubleSpinBox* addField(QVBoxLayout* column, const char* layoutName, const char* labelName,
                                 const char* boxName, const QString& text, double minimum, double maximum,
                                 QLabel** label = nullptr);
    void connectControls();
    void retranslateUi();
    // Brings an angle in degrees into 0..360 for the rotation field, which then turns the box.
    void countRotateAngle(double value);
    void setSide(int side, double value);
    int viewIdOf(const QString& text) const;

    CrossSectionManager& manager;
    IViewManager& views;
    int oldViewValue = 1;
    bool comboConnected = false;

    QComboBox* viewCb = nullptr;
    QCheckBox* enableCb = nullptr;
    SpaceDoubleSpinBox* leftSb = nullptr;
    SpaceDoubleSpinBox* rightSb = nullptr;
    SpaceDoubleSpinBox* frontSb = nullptr;
    SpaceDoubleSpinBox* backSb = nullptr;
    SpaceDoubleSpinBox* topSb = nullptr;
    SpaceDoubleSpinBox* bottonSb = nullptr;
    SpaceDoubleSpinBox* rotateSb = nullptr;
    SpaceDoubleSpinBox* minValSb = nullptr;
    SpaceDoubleSpinBox* positionXSb = nullptr;
    SpaceDoubleSpinBox* positionYSb = nullptr;
    SpaceDoubleSpinBox* positionZSb = nullptr;
    QPushButton* editFuncPb = nullptr;
    QPushButton* resetPb = nullptr;
    QPushButton* pushPb = nullptr;
    QCheckBox* cutCb = nullptr;
    QLabel* viewLabel = nullptr;
    QLabel* labels[8] = {};
    QLabel* positionLabels[3] = {};
};
