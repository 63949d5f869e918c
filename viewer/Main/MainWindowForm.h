#pragma once
// The main window's form: its actions, the central area around the view window (with the
// hidden side panel of debug gauges, the two bounding-box check boxes and the function-stack
// widget), the menu bar with its five menus and their entries, and the status bar. Every
// text goes through the translation context "MainWindow". The window's constructor builds
// it first and then adds what the form does not hold (icons, the status-bar labels, the
// docks' and tool bars' entries). GUI thread only.
#include <QList>

class FunctionStackWidget;
class QAction;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QVBoxLayout;
class QWidget;

namespace Ui {

class MainWindow {
public:
    // Menu "File".
    QAction* actionClear_Project_Data;
    QAction* actionOpen_configuration;
    QAction* actionSave_configuration;
    QAction* actionSave_project_as;
    QAction* actionExport_project;
    QAction* actionOpen_point_cloud;
    QAction* actionOpen_image;
    QAction* actionOpen_WMS;
    QAction* actionView_movie_file;
    QAction* actionView_image_file;
    QAction* actionExit;
    // Menu "Tools".
    QAction* actionSelect_coordinate_system;
    QAction* actionBroken_cross;
    QAction* actionCross_section;
    QAction* actionDistance_3D;
    QAction* actionArea_2D;
    QAction* actionElevation;
    QAction* actionDefine_camera;
    QAction* actionCreate_density_map;
    QAction* actionClear_cache;
    QAction* action_Settings;
    QAction* actionHot_Keys;
    // Menu "View".
    QAction* actionView_perspective;
    QAction* actionSplitView;
    QAction* actionSplit_view_horizontal;
    QAction* actionAuto_0;
    QAction* actionAuto_1;
    QAction* actionAuto_2;
    QAction* actionAuto_3;
    QAction* actionAuto_4;
    QAction* actionAuto_5;
    QAction* actionAuto_6;
    QAction* actionAuto_7;
    // Menu "Help".
    QAction* actionIndex;
    QAction* actionAbout;
    QAction* actionShow_graphic_card_information;
    // In no menu: reached by the tool bars and the hot keys.
    QAction* actionShow_data_on_trajectory_point;
    QAction* actionReset_Windows_positions;
    QAction* actionBroken_cross_section;
    QAction* actionPlace_point_marker;
    QAction* actionPlace_shape_marker;
    QAction* actionDelete_marker;
    QAction* actionDelete_all_markers;
    QAction* actionCloud_point;
    QAction* actionHaircross;
    QAction* actionSnap_control;
    QAction* actionCenterOnPoint;

    // Central area.
    QWidget* centralWidget;
    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QHBoxLayout* horizontalLayout_2;
    QFrame* viewFrame;
    QVBoxLayout* verticalLayout_3;
    QWidget* viewwidget; // the placeholder the view window replaces
    QFrame* frame_3;
    QVBoxLayout* verticalLayout_4;
    QFrame* frame_4;
    QHBoxLayout* horizontalLayout_3;
    QWidget* widget_2;
    QLabel* label_3;
    QLabel* labelTextureBufferMax;
    QProgressBar* progressBarTextureBuffer;
    QLabel* labelTextureBufferCurrent;
    QLabel* label_4;
    QWidget* widget;
    QLabel* label_2;
    QLabel* labelTileQueueMax;
    QProgressBar* progressBarTileQueue;
    QLabel* labelTileQueueCurrent;
    QLabel* label;
    QVBoxLayout* verticalLayout_7;
    QLabel* label_PixSize;
    QCheckBox* checkBoxDisplaySceneBoundingBox;
    QCheckBox* checkBoxDisplaySceneBoundingSphere;
    FunctionStackWidget* functionStackWidget;

    QMenuBar* menuBar;
    QMenu* menuFile;
    QMenu* menuTools;
    QMenu* menuView;
    QMenu* menuWindow;
    QMenu* menuHelp;
    QStatusBar* statusBar;

    // Builds everything above with `window` as the actions' parent and sets the texts.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

    // The eight automatic split actions, 0 to 7.
    QList<QAction*> autoSplitActions() const;

private:
    void createActions(QMainWindow* window);
    void createCentralArea(QMainWindow* window);
    void createGauge(QWidget* parent, QLabel*& top, QLabel*& max, QProgressBar*& bar, QLabel*& current,
                     QLabel*& bottom);
    void createMenus(QMainWindow* window);
};

} // namespace Ui
