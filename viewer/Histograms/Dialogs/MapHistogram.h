#pragma once
// Draws one histogram as vertical bars over a grey plot with a dash-dot grid, value labels
// below and count labels at the left, and exports it as text (value, tab, count per line).
// GUI thread only.
#include "Histograms/Files/HistogramFile.h"

#include <QPen>
#include <QWidget>

#include <memory>

class MapHistogram : public QWidget {
    Q_OBJECT
public:
    // Takes the pen (null: the black label pen draws the bars).
    MapHistogram(Histogram mapToDraw, QPen* pen, QWidget* parent = nullptr);
    ~MapHistogram() override;

    // Replaces the histogram and the pen (the old pen is released) and repaints.
    void setHistogramToPrint(Histogram mapToDraw, QPen* pen);
    const Histogram& histogram() const { return dataToDraw; }

    // Asks for a text file (a name without suffix gets ".txt") and writes the histogram
    // shown; nothing when it is empty or the dialog is cancelled.
    void saveHistogram();
    // Writes the histogram shown into `path`, one "value\tcount" line per pair in ascending
    // order; says in a box when the file cannot be written. False then.
    bool exportTo(const QString& path) const;
    // The file an export goes to for the name the user chose.
    static QString exportPathFor(const QString& chosen);
    // The x of value v on a plot `painterWidth` pixels wide spanning minX..maxX.
    static int GetPos(double v, int painterWidth, double minX, double maxX);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawDecimalScale(QPainter& painter, double minX, double maxX, int w);
    void drawFractionalScale(QPainter& painter, double minX, double maxX, int w);
    void drawYLabels(QPainter& painter, int stepsH, double maxY, int h);

    Histogram dataToDraw;
    std::unique_ptr<QPen> histogramPen;
};
