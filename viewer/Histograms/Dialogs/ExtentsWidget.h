#pragma once
// The facts form of the point-cloud properties: extents, precisions, point counts by
// return, colour and time flags, generating software and LAS version, each in a read-only
// field filled through its setter. GUI thread only.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

class ExtentsWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExtentsWidget(QWidget* parent = nullptr);

    void setMinX(double v);
    void setMinY(double v);
    void setMinZ(double v);
    void setMaxX(double v);
    void setMaxY(double v);
    void setMaxZ(double v);
    void setPointsCount(qint64 count);
    void setPrecisionX(double v);
    void setPrecisionY(double v);
    void setPrecisionZ(double v);
    void setFirstReturn(qint64 v);
    void setSecondReturn(qint64 v);
    void setThirdReturn(qint64 v);
    void setFourthReturn(qint64 v);
    void setFifthReturn(qint64 v);
    void setPerPointRGB(bool on);
    void setPerPointTime(bool on);
    void setGeneratingSoftware(const QString& text);
    void setLasVersion(const QString& text);
    // Why the header could not be read; hidden while empty.
    void setHeaderError(const QString& text);

    // The field of a label ("Min X", "Total Points", "LAS Version", ...), for tests and
    // accessibility; null for an unknown label.
    QLineEdit* field(const QString& label) const;
    QCheckBox* perPointRgb() const { return cbRGB; }
    QCheckBox* perPointTime() const { return cbTime; }
    QLabel* headerError() const { return m_headerError; }

private:
    void setValue(const char* label, const QString& text);
    void setFlag(QCheckBox* box, bool on);

    QCheckBox* cbRGB = nullptr;
    QCheckBox* cbTime = nullptr;
    QLabel* m_headerError = nullptr;
};
