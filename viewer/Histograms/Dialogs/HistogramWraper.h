#pragma once
// The histograms of one file, read from its histogram file when the widget is built: a
// chooser of the histogram names, the drawing of the chosen one and its statistics (mean,
// standard deviation, min, max). HistogramWraper serves point clouds, HistogramRasterWraper
// rasters; they differ only in what they say about missing or empty histograms and in the
// pens they choose. Boxes go through the installed notifier. GUI thread only.
#include "Histograms/Files/HistogramFile.h"

#include <QSharedPointer>
#include <QWidget>

class MapHistogram;
class QComboBox;
class QLineEdit;
class QPen;

class HistogramWraper : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWraper(QString fileName, QWidget* parent = nullptr);

    // Reads the file into `map`; says in a box when no histogram is in it.
    void readHistogram(QString fileName);
    bool hasDrawing() const { return hist != nullptr; }
    MapHistogram* drawing() const { return hist; }
    QSharedPointer<Histograms> histograms() const { return map; }
    QComboBox* chooser() const { return combo; }
    QString statistic(const QString& name) const; // "Mean", "Std Dev", "Min", "Max"

public slots:
    void saveHistogram(bool checked = false);
    void changeHistogram(int index);

protected:
    enum class Kind { Cloud, Raster };
    HistogramWraper(Kind kind, QString fileName, QWidget* parent);

private:
    void build(const QString& fileName);
    void buildLayout(bool withDrawing);
    void fillStatistics(const Histogram& histogram);
    // A new pen for a histogram name (the drawing takes it); null for "no pen of its own".
    QPen* getPen(const QString& histName) const;
    QString text(const char* source) const;

    Kind m_kind;
    QSharedPointer<Histograms> map;
    MapHistogram* hist = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* mean = nullptr;
    QLineEdit* stdDev = nullptr;
    QLineEdit* min = nullptr;
    QLineEdit* max = nullptr;
};

class HistogramRasterWraper : public HistogramWraper {
    Q_OBJECT
public:
    explicit HistogramRasterWraper(QString fileName, QWidget* parent = nullptr)
        : HistogramWraper(Kind::Raster, std::move(fileName), parent)
    {
    }
};
