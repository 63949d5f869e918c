/*
 * Paints one histogram with QPainter and exports it as text. Each paint starts from the stored
 * data and the current widget size: frame and horizontal grid come first, then one of two value
 * scales chosen by the width of the value range, then the count labels, and the bars last so that
 * they lie on top. The painter is handed from step to step with its pen, so the order of the calls
 * matters. Export goes from the dialog through exportPathFor to exportTo, which also works without
 * a dialog.
 */
#include "Histograms/Dialogs/MapHistogram.h"

#include "Histograms/HistogramText.h"

#include "Common/FileReplace.h"

#include "Settings/ViewerState.h"
#include "Widgets/UserMessages.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// 2 to the power of the integer part of log2(x), in single precision; 1 below 1.
int powerOfTwoBelow(float x)
{
    // Written as a negation so that NaN gives 1 too. The cap of 30 below keeps the shift inside a
    // signed int. For 10 the logarithm is about 3.32, so the result is 8.
    if (!(x >= 1.0f))
        return 1;
    return 1 << std::min(30, int(std::log2(x)));
}

const QPen kTextPen(Qt::black, 4);

} // namespace

MapHistogram::MapHistogram(Histogram mapToDraw, QPen* pen, QWidget* parent)
    : QWidget(parent), dataToDraw(std::move(mapToDraw)), histogramPen(pen)
{
}

MapHistogram::~MapHistogram() = default;

// The pen must be a new heap object, not the one already held, because reset deletes the old pen.
// update() schedules a repaint rather than painting at once.
void MapHistogram::setHistogramToPrint(Histogram mapToDraw, QPen* pen)
{
    dataToDraw = std::move(mapToDraw);
    histogramPen.reset(pen);
    update();
}

// A linear mapping, cut to whole pixels and without the left margin of 30, which callers add. With
// a width of 400 and a range of 0 to 100, value 25 gives 100. minX and maxX must differ.
int MapHistogram::GetPos(double v, int painterWidth, double minX, double maxX)
{
    return int(painterWidth * (v - minX) / (maxX - minX));
}

void MapHistogram::paintEvent(QPaintEvent*)
{
    if (dataToDraw.isEmpty())
        return;
    QPainter painter(this);
    const QRect r = rect();
    // The left margin holds the count labels, the bottom 15 pixels the value labels. In a widget
    // 500 wide, w is 455, so bars run from x 30 to 485; the frame below starts at 28 with width
    // 458 and ends at 486, just around them.
    const int xLeft = r.left() + 30, xRight = r.right() - 45;
    const int w = width() - 45, h = height() - 15;

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(0xDD, 0xDD, 0xDD));
    painter.drawRect(xLeft - 2, r.top(), xRight + 4, r.bottom() - 15);

    painter.setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 1, Qt::DashDotLine));
    // Grid strips are at least 40 pixels high once there is more than one. At height 175, h is
    // 160, which gives 4 strips and lines at y 40, 80 and 120.
    const int stepsH = powerOfTwoBelow(float(h) / 40.0f);
    for (int i = 1; i < stepsH; ++i) {
        const int y = h * i / stepsH;
        painter.drawLine(xLeft, y, xRight + 30, y);
    }

    double minX = dataToDraw.firstKey(), maxX = dataToDraw.lastKey();
    double maxY = 0;
    for (int c : dataToDraw)
        maxY = std::max(maxY, double(c));
    // A single value would make GetPos divide by zero. Widened by 1 on both sides, 7 becomes the
    // range 6 to 8 and its bar stands in the middle.
    if (minX == maxX) {
        minX -= 1;
        maxX += 1;
    }
    const double span = maxX - minX;
    // Both scales draw their vertical lines with the dash-dot pen that is still set here. The
    // decimal one needs a span of at least 1, as it takes the logarithm of the whole part.
    if (span >= 1)
        drawDecimalScale(painter, minX, maxX, w);
    else
        drawFractionalScale(painter, minX, maxX, w);
    drawYLabels(painter, stepsH, maxY, h);

    painter.setPen(histogramPen ? *histogramPen : kTextPen);
    // Bars are shrunk to fit but not stretched: with h 160, a top count of 320 gives a factor of
    // 0.5, while a top count of 100 is drawn 100 pixels high.
    const double drawScaleY = maxY > h ? h / maxY : 1.0;
    for (auto it = dataToDraw.cbegin(); it != dataToDraw.cend(); ++it) {
        const int x = 30 + GetPos(it.key(), w, minX, maxX);
        painter.drawLine(x, r.bottom() - 16, x, int(r.bottom() - 16 - drawScaleY * it.value()));
    }
}

void MapHistogram::drawDecimalScale(QPainter& painter, double minX, double maxX, int w)
{
    const QRect r = rect();
    const int xLeft = r.left() + 30, xRight = r.right() - 45;
    const double scale = std::trunc(maxX - minX);
    int power = int(std::floor(std::log10(scale)));
    while (std::pow(10.0, power + 1) <= scale) // log10 of an exact power may fall short
        ++power;
    // Adds finer steps when the power of ten would give too few: a span of 250 keeps step 100, a
    // span of 150 drops to step 10. Spans up to 10 are excluded, so the step does not fall below
    // 1, which labels without decimals could not show.
    if (scale / std::pow(10.0, power) <= 2 && scale > 10)
        --power;
    const double step = std::pow(10.0, power);
    const double lines = scale / step + 1;
    for (int i = 1; i <= lines; ++i) {
        const double v = minX + i * step;
        const int x = 30 + GetPos(v, w, minX, maxX);
        if (x > xLeft && GetPos(v, w, minX, maxX) < xRight)
            painter.drawLine(x, r.top(), x, r.bottom() - 15);
    }
    // Value labels, each at least 5 pixels from its neighbour.
    painter.setPen(kTextPen);
    const QFontMetrics fm = painter.fontMetrics();
    const auto label = [](double v) { return QString::number(v, 'f', 0); };
    int gap = 0;
    for (int i = 0; i <= lines; ++i) {
        const double v = minX + i * step;
        const QString text = label(v);
        gap += GetPos(v + step, w, minX, maxX) - GetPos(v, w, minX, maxX);
        const int half = fm.horizontalAdvance(text) / 2;
        const int prev = fm.horizontalAdvance(label(minX + (i - 1) * step));
        const int x = 30 + GetPos(v, w, minX, maxX);
        // gap grows by the pixels of each step and restarts at zero after a drawn label, so labels
        // that are too tight are skipped. With steps of 40 pixels and labels 30 wide, 40 - 15 - 5
        // = 20 is enough for the half width of 15.
        if (gap - prev / 2 - 5 >= half && x + half < r.right()) {
            painter.drawText(x - half, r.bottom() - 2, text);
            gap = 0;
        } else {
            gap += prev - prev / 2;
        }
    }
    painter.setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 1, Qt::DashDotLine));
}

void MapHistogram::drawFractionalScale(QPainter& painter, double minX, double maxX, int w)
{
    const QRect r = rect();
    const int xLeft = r.left() + 30, xRight = r.right() - 45;
    // Steps follow the pixel width, not the values: a w of 455 gives 227 / 40, about 5.7, hence 4
    // steps.
    const int stepsV = powerOfTwoBelow(float(w / 2) / 40.0f);
    for (int i = 1; i <= stepsV; ++i) {
        const int x = xLeft + i * w / stepsV;
        if (x < r.right() - 15 && x > xLeft && x < xRight)
            painter.drawLine(x, r.top(), x, r.bottom() - 15);
    }
    painter.setPen(kTextPen);
    const double span = maxX - minX;
    for (int i = 0; i <= stepsV + 1; ++i) {
        const double v = minX + i * span / stepsV;
        const QString text = v > 1e9 ? QString::number(v, 'g', 2) : QString::number(v, 'f', 2);
        const int n = int(text.size());
        const int at = xLeft + i * w / stepsV;
        // Text width is estimated from the character count instead of being measured. Inner labels
        // are roughly centred on their line, while the first and last are shifted to suit the
        // plot's edges.
        const int left = i == 0 ? xLeft + 15 - 4 * n : i == stepsV ? at - 4 * n - 8 : int(at - 3.5 * n);
        painter.drawText(left, r.bottom() - 2, text);
    }
    painter.setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 1, Qt::DashDotLine));
}

void MapHistogram::drawYLabels(QPainter& painter, int stepsH, double maxY, int h)
{
    const QRect r = rect();
    painter.setPen(kTextPen);
    // Counts upward from the bottom: at height 175 with 4 strips, the first label's baseline is y
    // 119, one pixel above the grid line at 120. With a top count of 320 its value is 80.
    for (int i = 1; i < stepsH; ++i)
        painter.drawText(r.left(), r.bottom() - i * h / stepsH - 15,
                         HistogramText::dataSizeConverter(i * maxY / stepsH));
}

QString MapHistogram::exportPathFor(const QString& chosen)
{
    // "plot" becomes "plot.txt"; a name that already has a suffix, such as "plot.csv", stays as
    // chosen.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + ".txt" : chosen;
}

void MapHistogram::saveHistogram()
{
    if (dataToDraw.isEmpty())
        return;
    QFileDialog dialog(window(), tr("Save histograms"), appstate.cloudLastDir,
                       tr("Text files (*.txt);;All files (*.*)"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds it itself, so that its question before a replacement is about the file
    // that is written.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(exportPathFor(dialog.selectedFiles().first()));
}

bool MapHistogram::exportTo(const QString& path) const
{
    FileReplace::Output file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        for (auto it = dataToDraw.cbegin(); it != dataToDraw.cend(); ++it)
            out << it.key() << "\t" << it.value() << "\n";
        // The stream buffers its text, so it is flushed before the status is tested and the file
        // committed; otherwise a late write error would go unnoticed.
        out.flush();
        if (out.status() == QTextStream::Ok && file.commit())
            return true;
    }
    UserMessages::notifier().showMessage(MessageKind::Warning, tr("Save histograms"),
                                         tr("Cannot write the histogram to %1: %2").arg(path, file.errorString()));
    return false;
}
