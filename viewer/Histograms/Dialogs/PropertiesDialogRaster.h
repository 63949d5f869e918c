#pragma once
// The properties of one raster image: format, size, colour depth, disk size, file date and
// extents read through GDAL, and the histograms of its colour bands from its histogram
// file, with a text export. A modal snapshot. GUI thread only.
#include <QDialog>

class HistogramRasterWraper;
class QGroupBox;
class QLineEdit;
class QPushButton;

class PropertiesDialogRaster : public QDialog {
    Q_OBJECT
public:
    // filePath is the raster's path; its histogram file is found from it.
    explicit PropertiesDialogRaster(QString filePath, QWidget* parent = nullptr);

    // Reads the raster through GDAL and fills every fact.
    void addProperties(QString path);

    void setFileName(const QString& text);
    void setFormat(const QString& text);
    void setSize(const QString& text);
    void setColors(const QString& text);
    void setDiskSize(const QString& text);
    void setFileDate(const QString& text);
    void setMinX(const QString& text);
    void setMaxX(const QString& text);
    void setMinY(const QString& text);
    void setMaxY(const QString& text);

    // The field of a fact ("File name", "Format", ..., "Min X"), for tests.
    QLineEdit* field(const QString& label) const;
    HistogramRasterWraper* histograms() const { return m_histograms; }
    QPushButton* exportButton() const { return saveButton; }

private:
    QWidget* infoWidget = nullptr;
    QLineEdit* fileName = nullptr;
    QLineEdit* format = nullptr;
    QLineEdit* size = nullptr;
    QLineEdit* colors = nullptr;
    QLineEdit* diskSize = nullptr;
    QLineEdit* fileDate = nullptr;
    QGroupBox* extentsBox = nullptr;
    QLineEdit* xMin = nullptr;
    QLineEdit* xMax = nullptr;
    QLineEdit* yMin = nullptr;
    QLineEdit* yMax = nullptr;
    HistogramRasterWraper* m_histograms = nullptr;
    QPushButton* saveButton = nullptr;
};
