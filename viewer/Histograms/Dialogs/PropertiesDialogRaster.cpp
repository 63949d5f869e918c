/*
 * Builds the property window of a raster in two stages. The constructor creates empty fact fields
 * and, if a histogram file exists for the raster, the histogram widget with its export button. The
 * facts arrive later, when the caller runs addProperties, which reads them in one go and passes
 * them as text through the setters. Fields carry their English label as object name, which is how
 * field() finds them in any interface language.
 */
#include "Histograms/Dialogs/PropertiesDialogRaster.h"

#include "Common/LocalPath.h"
#include "Histograms/Dialogs/HistogramWraper.h"
#include "Histograms/HistogramLocation.h"
#include "Histograms/HistogramText.h"
#include "Histograms/RasterFacts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The name is stored untranslated because field() searches by it; the visible label is a separate
// widget made by the caller.
QLineEdit* factField(QWidget* parent, const char* name, bool rightAligned)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    if (rightAligned)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

// Gives fixed notation with a point, whatever the locale: 1234.5 becomes "1234.50". The extents
// setters then run the text through addSpaceToNumber.
QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

PropertiesDialogRaster::PropertiesDialogRaster(QString filePath, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Raster file properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    infoWidget = new QWidget(this);
    auto* facts = new QGridLayout(infoWidget);
    // Ties a label to the address of the member that will hold its field, since the fields do not
    // exist until the loop below creates them. The order of the table is the order of the rows.
    struct Fact {
        const char* label;
        QLineEdit** field;
    };
    const Fact kFacts[] = {{QT_TR_NOOP("File name"), &fileName}, {QT_TR_NOOP("Format"), &format},
                           {QT_TR_NOOP("Size"), &size},           {QT_TR_NOOP("Colors"), &colors},
                           {QT_TR_NOOP("Disk size"), &diskSize},  {QT_TR_NOOP("File date/time"), &fileDate}};
    for (int row = 0; row < int(std::size(kFacts)); ++row) {
        // QT_TR_NOOP merely marks the label for translation; the lookup happens here, while the
        // object name keeps the source text.
        facts->addWidget(new QLabel(tr(kFacts[row].label), infoWidget), row, 0);
        *kFacts[row].field = factField(infoWidget, kFacts[row].label, false);
        facts->addWidget(*kFacts[row].field, row, 1);
    }

    extentsBox = new QGroupBox(tr("Extents"), this);
    auto* extents = new QGridLayout(extentsBox);
    xMin = factField(extentsBox, "Min X", true);
    xMax = factField(extentsBox, "Max X", true);
    yMin = factField(extentsBox, "Min Y", true);
    yMax = factField(extentsBox, "Max Y", true);
    extents->addWidget(new QLabel(tr("Min X"), extentsBox), 0, 0);
    extents->addWidget(xMin, 0, 1);
    extents->addWidget(new QLabel(tr("Max X"), extentsBox), 0, 3);
    extents->addWidget(xMax, 0, 4);
    extents->addWidget(new QLabel(tr("Min Y"), extentsBox), 1, 0);
    extents->addWidget(yMin, 1, 1);
    extents->addWidget(new QLabel(tr("Max Y"), extentsBox), 1, 3);
    extents->addWidget(yMax, 1, 4);
    // Column 2 holds no widget; it is the gap between the minimum pair in columns 0 and 1 and the
    // maximum pair in columns 3 and 4.
    extents->setColumnMinimumWidth(2, 90);

    const QString histogramFile = HistogramLocation::histogramFileOf(filePath);
    // Without the file no histogram widget is made and histograms() returns null, so callers must
    // test it.
    const bool hasHistograms = LocalPath::exists(histogramFile);
    if (hasHistograms)
        m_histograms = new HistogramRasterWraper(histogramFile, this);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setFixedSize(100, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(ok);
    // Uses the same flag as the histogram widget, so the receiver of the connection below is not
    // null.
    if (hasHistograms) {
        saveButton = new QPushButton(tr("Export histogram"), this);
        saveButton->setFixedSize(120, 25);
        connect(saveButton, &QPushButton::clicked, m_histograms, &HistogramWraper::saveHistogram);
        buttons->addWidget(saveButton);
        buttons->addSpacing(30);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(infoWidget);
    layout->addWidget(extentsBox);
    if (m_histograms)
        layout->addWidget(m_histograms);
    layout->addLayout(buttons);
}

void PropertiesDialogRaster::addProperties(QString path)
{
    // The file name is set before the test for success, so it is shown even for a raster that
    // could not be opened; the other fields then keep their text.
    const SRasterFacts facts = SRasterFacts::read(path);
    setFileName(facts.fileName);
    if (!facts.opened)
        return;
    setFormat(facts.format);
    setSize(facts.size);
    setColors(facts.colors);
    setDiskSize(facts.diskSize);
    setFileDate(facts.fileDate);
    // Extents are optional; without them the four fields stay as they were.
    if (facts.extents) {
        setMinX(twoDecimals(facts.extents->minX));
        setMaxX(twoDecimals(facts.extents->maxX));
        setMinY(twoDecimals(facts.extents->minY));
        setMaxY(twoDecimals(facts.extents->maxY));
    }
}

void PropertiesDialogRaster::setFileName(const QString& text) { fileName->setText(text); }
void PropertiesDialogRaster::setFormat(const QString& text) { format->setText(text); }
void PropertiesDialogRaster::setSize(const QString& text) { size->setText(text); }
void PropertiesDialogRaster::setColors(const QString& text) { colors->setText(text); }
void PropertiesDialogRaster::setDiskSize(const QString& text) { diskSize->setText(text); }
void PropertiesDialogRaster::setFileDate(const QString& text) { fileDate->setText(text); }
// The four extents setters expect a plain number as text, because they regroup it for display; the
// setters above show their text unchanged.
void PropertiesDialogRaster::setMinX(const QString& text) { xMin->setText(HistogramText::addSpaceToNumber(text)); }
void PropertiesDialogRaster::setMaxX(const QString& text) { xMax->setText(HistogramText::addSpaceToNumber(text)); }
void PropertiesDialogRaster::setMinY(const QString& text) { yMin->setText(HistogramText::addSpaceToNumber(text)); }
void PropertiesDialogRaster::setMaxY(const QString& text) { yMax->setText(HistogramText::addSpaceToNumber(text)); }

QLineEdit* PropertiesDialogRaster::field(const QString& label) const
{
    // The search covers nested children too, so it also reaches the statistics fields of the
    // histogram widget, such as "Mean". Names must stay unique within the dialog. An unknown name
    // gives null.
    return findChild<QLineEdit*>(label);
}
