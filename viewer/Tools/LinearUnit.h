#pragma once
// The unit the coordinates of a system are counted in, as every length, area and density the
// window shows is labelled: a distance measured between two points of a survey in Oregon
// feet is a number of feet. A plain value, made by the coordinate-system service.
#include <QString>

struct LinearUnit {
    // "m", "ft", "US survey ft", "°" (a geographic system, whose lengths are angles), or the
    // unit's name as the registry gives it for any other.
    QString symbol = QStringLiteral("m");
    // One unit in metres; 0 for an angular unit.
    double metres = 1.0;

    QString length() const { return symbol; }
    QString area() const { return symbol + QChar(0x00B2); }
    QString density() const { return QStringLiteral("pts/") + area(); }
    // " [ft]": what follows a field's label.
    QString bracketed() const { return QStringLiteral(" [") + symbol + QLatin1Char(']'); }
    QString bracketedArea() const { return QStringLiteral(" [") + area() + QLatin1Char(']'); }
    QString bracketedDensity() const { return QStringLiteral(" [") + density() + QLatin1Char(']'); }

    // One unit in metres for a sheet's scale: a scale of 1:n puts n mm of ground under one mm of
    // page, so one page mm spans n / 1000 / pageMetres() units. An angular unit has no such
    // length: its sheets take one unit as a metre, as before a system was chosen.
    double pageMetres() const { return metres > 0 ? metres : 1.0; }

    // The unit of a system's first axis: its conversion factor to metres and its name.
    static LinearUnit fromAxis(double toMetres, const QString& name, bool angular);
    bool operator==(const LinearUnit& o) const { return symbol == o.symbol && metres == o.metres; }
};
