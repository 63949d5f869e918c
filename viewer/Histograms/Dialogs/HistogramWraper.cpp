/*
 * Turns one histogram file into a widget in a single pass from the constructor: the file is
 * checked and read into a shared map, the layout is made, and the chooser receives the map's keys.
 * After that the chooser drives the rest: its index picks a key, the key picks data and pen for
 * the drawing, and the statistics are refilled. The kind fixed at construction steers messages,
 * translation context and pens. If the file is missing or yields no histograms, the drawing
 * pointer stays null, which changeHistogram and saveHistogram test first.
 */
#include "Histograms/Dialogs/HistogramWraper.h"

#include "Common/LocalPath.h"
#include "Histograms/Dialogs/MapHistogram.h"
#include "Histograms/HistogramText.h"

#include "Widgets/UserMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QVBoxLayout>

#include <new>

namespace {

void tell(const QString& text)
{
    UserMessages::notifier().showMessage(MessageKind::Information, QString(), text);
}

// The caller owns the returned pen. The gradient runs in the painter's coordinates from y 0 to
// 175, the minimum height given to the drawing: the top colour holds down to y 35 (0.2 of 175),
// then blends into the bottom colour, which also covers anything lower.
QPen* gradientPen(const char* top, const char* bottom)
{
    QLinearGradient gradient(0, 0, 0, 175);
    gradient.setColorAt(0.2, QColor(top));
    gradient.setColorAt(1.0, QColor(bottom));
    return new QPen(QBrush(gradient), 4, Qt::SolidLine);
}

} // namespace

HistogramWraper::HistogramWraper(QString fileName, QWidget* parent) : HistogramWraper(Kind::Cloud, std::move(fileName), parent)
{
}

HistogramWraper::HistogramWraper(Kind kind, QString fileName, QWidget* parent)
    : QWidget(parent), m_kind(kind), map(new Histograms)
{
    build(fileName);
}

QString HistogramWraper::text(const char* source) const
{
    return QCoreApplication::translate(m_kind == Kind::Cloud ? "HistogramWraper" : "HistogramRasterWraper", source);
}

void HistogramWraper::build(const QString& fileName)
{
    if (!LocalPath::exists(fileName)) {
        if (m_kind == Kind::Raster)
            tell(text("Histogram is not ready yet. If you want histograms reopen properties window for a moment "));
        return;
    }
    readHistogram(fileName);
    if (map->isEmpty()) {
        // A raster still gets the group box, with an empty chooser and blank statistics; a cloud
        // widget stays bare.
        if (m_kind == Kind::Raster)
            buildLayout(false);
        return;
    }
    buildLayout(true);
    combo->addItems(map->keys());
    // Called directly because buildLayout leaves the statistics blank, and connected afterwards so
    // that filling the chooser, which selects entry 0, does not run the slot as well.
    changeHistogram(0);
    connect(combo, &QComboBox::currentIndexChanged, this, &HistogramWraper::changeHistogram);
}

void HistogramWraper::readHistogram(QString fileName)
{
    // A fresh map, so a holder of the pointer from histograms() keeps the old one. After a failed
    // allocation it is still empty, and the message at the end follows too.
    map.reset(new Histograms);
    try {
        *map = HistogramFile::read(fileName);
    } catch (const std::bad_alloc&) {
        tell(m_kind == Kind::Cloud ? text("Bad alloc") : QStringLiteral("Bad alloc error"));
    }
    if (m_kind == Kind::Cloud) {
        for (auto it = map->begin(); it != map->end();)
            it = it->isEmpty() ? map->erase(it) : std::next(it);
    }
    if (map->isEmpty())
        tell(m_kind == Kind::Cloud ? text("Can not read histograms") : QStringLiteral("Can not read histograms"));
}

void HistogramWraper::buildLayout(bool withDrawing)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(text("Histograms"), this);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    combo = new QComboBox(box);
    layout->addWidget(combo);
    if (withDrawing) {
        // Needs a non-empty map, since firstKey() and first() have no valid result on an empty
        // one.
        const QString first = map->firstKey();
        hist = new MapHistogram(map->first(), getPen(first), box);
        hist->setMinimumHeight(175);
        layout->addWidget(hist, 1);
    }
    auto* stats = new QWidget(box);
    stats->setFixedHeight(45);
    auto* row = new QHBoxLayout(stats);
    // Each pair carries the address of a member, so the loop can create the field itself. The
    // untranslated label becomes the object name that statistic() looks for.
    for (auto [label, field] : {std::pair{"Mean", &mean}, {"Std Dev", &stdDev}, {"Min", &min}, {"Max", &max}}) {
        row->addWidget(new QLabel(text(label), stats));
        *field = new QLineEdit(stats);
        (*field)->setObjectName(QString::fromLatin1(label));
        (*field)->setReadOnly(true);
        (*field)->setFixedWidth(80);
        (*field)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(*field);
    }
    layout->addWidget(stats);
}

void HistogramWraper::changeHistogram(int index)
{
    if (!hist || index < 0 || index >= map->size())
        return;
    // The chooser was filled from this same key list, so its index is also the position of the
    // key.
    const QString name = map->keys().at(index);
    const Histogram& h = map->value(name);
    hist->setHistogramToPrint(h, getPen(name));
    if (!h.isEmpty())
        fillStatistics(h);
}

void HistogramWraper::fillStatistics(const Histogram& histogram)
{
    const HistogramStatistics s = HistogramStatistics::of(histogram);
    mean->setText(HistogramStatistics::text(s.mean));
    stdDev->setText(HistogramStatistics::text(s.stdDev));
    min->setText(HistogramStatistics::text(s.min));
    max->setText(HistogramStatistics::text(s.max));
}

QString HistogramWraper::statistic(const QString& name) const
{
    for (QLineEdit* field : {mean, stdDev, min, max}) {
        if (field && field->objectName() == name)
            return field->text();
    }
    return QString();
}

// Cloud names are compared with the translated colour names, raster names with the English ones.
// Without a match a cloud gets plain black and a raster null, on which the drawing uses its label
// pen.
QPen* HistogramWraper::getPen(const QString& histName) const
{
    struct Colours {
        const char* name;
        const char* top;
        const char* bottom;
    };
    static const Colours kPens[] = {
        {QT_TRANSLATE_NOOP("HistogramWraper", "Blue"), "#00FFFF", "#002266"},
        {QT_TRANSLATE_NOOP("HistogramWraper", "Green"), "#7FFF00", "#008B00"},
        {QT_TRANSLATE_NOOP("HistogramWraper", "Red"), "#FF3030", "#EE0000"},
        {QT_TRANSLATE_NOOP("HistogramWraper", "Classification"), "#FFA500", "#EE4000"},
        {QT_TRANSLATE_NOOP("HistogramWraper", "Intensity"), "#FFD700", "#8B7500"},
    };
    for (const Colours& c : kPens) {
        const QString name = m_kind == Kind::Cloud ? text(c.name) : QString::fromLatin1(c.name);
        if (histName == name)
            return gradientPen(c.top, c.bottom);
    }
    if (histName == QLatin1String("X") || histName == QLatin1String("Y") || histName == QLatin1String("Z"))
        return gradientPen("#FF1493", "#8B0A50");
    return m_kind == Kind::Cloud ? new QPen(Qt::black, 4) : nullptr;
}

void HistogramWraper::saveHistogram(bool)
{
    if (hist)
        hist->saveHistogram();
    else
        tell(text("Histogram is not ready yet. You can not export it"));
}
