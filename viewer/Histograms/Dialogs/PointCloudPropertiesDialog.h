#pragma once
// The properties of one point-cloud file: its path, extents and point count as the loaded
// list holds them, the facts of its header and the histograms of its histogram file, with
// a text export. A modal snapshot: the histograms are read when it is built, the header
// when the file name is set. GUI thread only.
#include <QDialog>

class ExtentsWidget;
class HistogramWraper;
class QLineEdit;
class QPushButton;

class PointCloudPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // fileName is the path of the cloud's histogram file.
    explicit PointCloudPropertiesDialog(QString fileName, QWidget* parent = nullptr);

    void setMinX(double v);
    void setMinY(double v);
    void setMinZ(double v);
    void setMaxX(double v);
    void setMaxY(double v);
    void setMaxZ(double v);
    void setPointCount(qint64 count);
    // Shows the cloud's path and reads its header.
    void setFileName(QString fName);

    ExtentsWidget* extents() const { return exten; }
    HistogramWraper* histograms() const { return m_histograms; }
    QPushButton* exportButton() const { return saveButton; }

private:
    void setExtentsOptions(const QString& fileName);

    QLineEdit* fileName = nullptr;
    ExtentsWidget* exten = nullptr;
    HistogramWraper* m_histograms = nullptr;
    QPushButton* saveButton = nullptr;
};
