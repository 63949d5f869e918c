#include "pointread/ReadChanges.h"

#include "pointread/TextPointLine.h"

#include <QCoreApplication>

#include <algorithm>
#include <numeric>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ReadChanges", text);
}

const char* fieldName(ReadChanges::Field f)
{
    static const char* const kNames[] = {"x", "y", "z", "red", "green", "blue", "intensity", "class"};
    return kNames[f];
}

} // namespace

void ReadChanges::passOver(qint64 line, std::string_view text)
{
    if (m_passedOver++ == 0) {
        m_firstPassedOver = line;
        m_firstPassedOverText = TextPointLine::quotedText(text);
    }
}

void ReadChanges::SFirst::note(qint64 atLine, std::string_view text, double as)
{
    if (count++ == 0) {
        line = atLine;
        token = TextPointLine::quotedText(text);
        held = as;
    }
}

void ReadChanges::SFirst::add(const SFirst& other)
{
    if (count == 0)
        *this = other;
    else
        count += other.count;
}

void ReadChanges::passOverAmongPoints(qint64 line, std::string_view text)
{
    m_among.note(line, text);
}

void ReadChanges::clamp(Field field, qint64 line, std::string_view token, double held)
{
    m_clamped[std::size_t(field)].note(line, token, held);
}

void ReadChanges::roundFraction(Field field, qint64 line, std::string_view token, double held)
{
    m_roundedAny = true;
    m_rounded[std::size_t(field)].note(line, token, held);
}

void ReadChanges::notFraction(Field field, qint64 line, std::string_view token, double held)
{
    m_roundedAny = true;
    m_notFraction[std::size_t(field)].note(line, token, held);
}

qint64 ReadChanges::clampedValues() const
{
    return std::accumulate(m_clamped.begin(), m_clamped.end(), qint64(0),
                           [](qint64 sum, const SFirst& f) { return sum + f.count; });
}

void ReadChanges::add(const ReadChanges& other)
{
    if (m_passedOver == 0) {
        m_firstPassedOver = other.m_firstPassedOver;
        m_firstPassedOverText = other.m_firstPassedOverText;
    }
    m_passedOver += other.m_passedOver;
    m_among.add(other.m_among);
    for (int f = 0; f < kFields; ++f) {
        m_clamped[std::size_t(f)].add(other.m_clamped[std::size_t(f)]);
        m_rounded[std::size_t(f)].add(other.m_rounded[std::size_t(f)]);
        m_notFraction[std::size_t(f)].add(other.m_notFraction[std::size_t(f)]);
    }
    m_roundedAny = m_roundedAny || other.m_roundedAny;
    m_colourFractions = m_colourFractions || other.m_colourFractions;
    m_zeroOneColours = m_zeroOneColours || other.m_zeroOneColours;
    m_shifted += other.m_shifted;
    if (other.m_shifted > 0)
        m_shift = other.m_shift;
}

QString ReadChanges::recordChangeText(CCPoint::Changed kind, qint64 points, qint64 of)
{
    const char* text = "";
    switch (kind) {
    case CCPoint::kScanAngleRounded:
        text = "the scan angle of %1 rounded to whole degrees (LAS 1.4 measures it in steps of 0.006 degree, LAS "
               "point format 3 in whole degrees from -90 to 90)";
        break;
    case CCPoint::kReturnsClamped:
        text = "the return number or count of returns of %1 above 7 made 7 (LAS point format 3 counts 7 returns at "
               "most)";
        break;
    case CCPoint::kOverlapDropped:
        text = "the overlap flag of %1 dropped (LAS point format 3 has no overlap flag)";
        break;
    case CCPoint::kScannerChannelDropped:
        text = "the scanner channel of %1 dropped (only LAS 1.4 point formats hold one)";
        break;
    }
    return tr(text).arg(tr("%1 of %2 point(s)").arg(points).arg(of));
}

QStringList ReadChanges::texts() const
{
    return passedOverTexts() + valueTexts();
}

QStringList ReadChanges::passedOverTexts() const
{
    QStringList said;
    if (m_passedOver > 0)
        said << tr("%1 line(s) before the first point passed over as no point (a count, a title): a comment, "
                   "fewer than 3 values, or a word where x, y and z are read (the first, line %2: %3)")
                    .arg(m_passedOver)
                    .arg(m_firstPassedOver)
                    .arg(m_firstPassedOverText);
    if (m_among.count > 0)
        said << tr("%1 line(s) among the points passed over as no point (a comment, a title, a word): a "
                   "comment, fewer than 3 values, or a word where x, y and z are read (the first, line %2: %3)")
                    .arg(m_among.count)
                    .arg(m_among.line)
                    .arg(m_among.token);
    return said;
}

QStringList ReadChanges::valueTexts() const
{
    QStringList said;
    // Each field's values taken otherwise than written, with how many and the first.
    const auto sayValues = [&](const std::array<SFirst, kFields>& firsts, const QString& text) {
        for (int f = 0; f < kFields; ++f)
            if (const SFirst& c = firsts[std::size_t(f)]; c.count > 0)
                said << text.arg(c.count)
                            .arg(QString::fromLatin1(fieldName(Field(f))))
                            .arg(c.line)
                            .arg(c.token)
                            .arg(QString::number(c.held, 'g', 10));
    };
    sayValues(m_clamped, tr("%1 %2 value(s) its field cannot hold taken as the nearest it holds, 0 to 65535 (the "
                            "first, line %3: %4 as %5)"));
    sayValues(m_rounded, tr("%1 %2 value(s) with a fraction written as the nearest whole number, as its 16-bit field "
                            "holds them (the first, line %3: %4 as %5)"));
    if (m_colourFractions)
        said << tr("its colours are fractions of full scale, values from 0 to 1 written with a decimal point in its "
                   "first lines: read as 0 to 65535");
    if (m_zeroOneColours)
        said << tr("its colours are all 0 or 1 in its first lines, written without a decimal point: read as whole "
                   "values, not as fractions of full scale");
    sayValues(m_notFraction, tr("%1 %2 value(s) outside 0 to 1 among colours read as fractions taken as the nearest "
                                "it holds, 0 or full scale (the first, line %3: %4 as %5)"));
    if (m_shifted > 0)
        said << tr("%1 intensity value(s) of a scanner's signed range (-2048 to 2047) shifted by %2 into 0 to 4095")
                    .arg(m_shifted)
                    .arg(m_shift);
    return said;
}
