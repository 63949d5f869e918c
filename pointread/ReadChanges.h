#pragma once
// What a reader changed on its way from a file to the points it hands out, counted so that
// each output says it once with how many: lines before the first point that hold fewer than
// three values (a count, a title) passed over, values a field cannot hold taken as the
// nearest value it holds (an intensity of 70000 as 65535), and scanner intensities shifted
// into the unsigned range. The viewer's conversion and the converter print the same texts.
// A plain value, one thread.
#include "pointread/CCPoint.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <string_view>

class ReadChanges {
public:
    // The fields a value of is counted by (as TextPointLine names them).
    enum Field { X, Y, Z, Red, Green, Blue, Intensity, Class, kFields };

    // Line `line` (1-based), before the first point line, holds no point (a count, a title, a
    // date heading the survey: TextPointLine::holdsNoPoint).
    void passOver(qint64 line, std::string_view text);
    // Line `line`, among the points, holds no point (TextPointLine::holdsNoPoint: a comment, a
    // title, a trailing word). No point is lost for it.
    void passOverAmongPoints(qint64 line, std::string_view text);
    // A value of `field` read from `token` on `line` became `held`, the nearest its field holds.
    void clamp(Field field, qint64 line, std::string_view token, double held);
    // A value of `field` read from `token` on `line` held a fraction: its whole field holds `held`.
    void roundFraction(Field field, qint64 line, std::string_view token, double held);
    // The file's colours are read as fractions of full scale (0 to 1 as 0 to 65535).
    void readColoursAsFractions() { m_colourFractions = true; }
    bool coloursAsFractions() const { return m_colourFractions; }
    // The file's colours are all 0 or 1, written without a decimal point: read as whole values,
    // though they could be fractions.
    void readZeroOneColoursAsWhole() { m_zeroOneColours = true; }
    // A colour read from `token` on `line`, in a file of colour fractions, lay outside 0 to 1:
    // it is `held`, the nearest its field holds.
    void notFraction(Field field, qint64 line, std::string_view token, double held);
    // One more intensity moved by `shift` (a scanner's -2048..2047 into 0..4095).
    void shiftIntensity(int shift) { ++m_shifted; m_shift = shift; }

    qint64 passedOver() const { return m_passedOver; }
    qint64 passedOverAmongPoints() const { return m_among.count; }
    qint64 clamped(Field field) const { return m_clamped[std::size_t(field)].count; }
    qint64 clampedValues() const;
    qint64 shiftedIntensities() const { return m_shifted; }
    bool isEmpty() const
    {
        return m_passedOver == 0 && m_among.count == 0 && clampedValues() == 0 && m_shifted == 0 && !m_roundedAny
               && !m_colourFractions && !m_zeroOneColours;
    }
    void clear() { *this = ReadChanges(); }
    // Adds what `other` counted (its first lines kept where this has none).
    void add(const ReadChanges& other);

    // One text a kind of change, with its count and the first line it happened on:
    // "1 intensity value(s) taken as the nearest its field holds, 0 to 65535 (the first,
    // line 3: "70000" as 65535)". Empty when nothing changed.
    QStringList texts() const;
    // Those of texts() that say lines passed over, and those that say values changed.
    QStringList passedOverTexts() const;
    QStringList valueTexts() const;

    // What a record's value marked changed (CCPoint::Changed) is said as, of `points` of the
    // `of` points an output holds: "the scanner channel of 120 of 500 point(s) dropped (only
    // LAS 1.4 point formats hold one)". The converter's outputs and the viewer's cache say it so.
    static QString recordChangeText(CCPoint::Changed kind, qint64 points, qint64 of);

private:
    // A kind of change: how many, and the first (its line, the text read, what it became).
    struct SFirst {
        qint64 count = 0;
        qint64 line = 0;
        QString token;
        double held = 0.0;
        void note(qint64 atLine, std::string_view text, double as = 0.0);
        // Adds `other`'s count, its first kept where this has none.
        void add(const SFirst& other);
    };
    qint64 m_passedOver = 0;
    qint64 m_firstPassedOver = 0;
    QString m_firstPassedOverText;
    SFirst m_among; // lines passed over among the points
    std::array<SFirst, kFields> m_clamped{};
    std::array<SFirst, kFields> m_rounded{};
    std::array<SFirst, kFields> m_notFraction{};
    bool m_roundedAny = false;
    bool m_colourFractions = false;
    bool m_zeroOneColours = false;
    qint64 m_shifted = 0;
    int m_shift = 0;
};
