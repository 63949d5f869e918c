#pragma once
// A text queued during a frame and painted over the picture after all OpenGL drawing, and
// the horizontal lines drawn with altitude texts. Coordinates are pixels of the viewport
// with the origin at its bottom left, y up. Plain values, GUI thread.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class TextToPrint {
public:
    enum Alignment {
        LeftTop,
        CenterTop,
        RightTop,
        LeftCenter,
        CenterCenter,
        RightCenter,
        LeftBottom,
        CenterBottom,
        RightBottom
    };

    TextToPrint(int x, int y, const QString& text, const QRect& viewport);
    TextToPrint(int x, int y, const QString& text);

    void setFont(const QFont& f) { font = f; }
    void setRotation(double degrees) { rotation = degrees; }
    void setColor(const QColor& c) { color = c; }
    void setViewport(const QRect& r) { viewport = r; }
    void setAlignment(Alignment a) { alignment = a; }

    // The anchor moved by the alignment for a text box of w x h pixels (y grows upwards;
    // each result truncated to an integer): RightBottom at (100, 50) with 40 x 12 gives
    // (60, 62).
    QPoint alignedPosition(double w, double h) const;
    // An unrotated text whose aligned box lies wholly outside its viewport is not painted;
    // a rotated one always is.
    bool isOutsideViewport(const QPoint& aligned, double w, double h) const;

    QString text;
    int x = 0;
    int y = 0;
    QRect viewport; // the GL viewport of the text, bottom-up pixels of the widget
    double rotation = 0.0; // degrees
    double scale = 1.0;
    QFont font;
    double mmFontSize = 0.0;
    QColor color = Qt::white;
    QBrush background;
    int offset = 0;
    Alignment alignment = LeftTop;
    bool textMaskState = true; // paint the background behind the text
};

// A horizontal line from (x, y) to (dx, y) in window pixels (origin bottom left).
struct AltitudeTextLine {
    AltitudeTextLine() = default;
    AltitudeTextLine(int ax, int ay, int adx) : x(ax), y(ay), dx(adx) {}
    int x = 0;
    int y = 0;
    int dx = 0;
    QColor lineColor;
};
