/*
 * Assembles the property window of a point cloud and fills it from three sources. The histograms
 * are read during construction, through HistogramWraper. Extents and point count are pushed in by
 * the caller through setters that forward to the ExtentsWidget. Setting the file name shows the
 * path and reads the header in the same call, and the kind of header found decides which facts are
 * shown and which get placeholders.
 */
#include "Histograms/Dialogs/PointCloudPropertiesDialog.h"

#include "Common/LocalPath.h"
#include "Histograms/CloudHeaderFacts.h"
#include "Histograms/Dialogs/ExtentsWidget.h"
#include "Histograms/Dialogs/HistogramWraper.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PointCloudPropertiesDialog::PointCloudPropertiesDialog(QString histogramFile, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Point cloud properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("File name:"), this));
    fileName = new QLineEdit(this);
    fileName->setReadOnly(true);
    fileName->setBackgroundRole(QPalette::Shadow);
    fileName->setDragEnabled(true);
    fileName->setModified(true);
    nameRow->addWidget(fileName);
    layout->addLayout(nameRow);

    exten = new ExtentsWidget(this);
    layout->addWidget(exten);
    // This test governs the export button alone; the histogram widget is built either way and
    // makes its own check. The button can therefore appear for a file without usable histograms,
    // in which case saveHistogram answers with a message.
    const bool hasHistograms = LocalPath::exists(histogramFile);
    m_histograms = new HistogramWraper(histogramFile, this);
    layout->addWidget(m_histograms);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setFixedSize(100, 25);
    ok->setStyleSheet(tr("padding: 3px;"));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(ok);
    if (hasHistograms) {
        saveButton = new QPushButton(tr("Export histogram"), this);
        saveButton->setFixedSize(160, 25);
        saveButton->setStyleSheet(tr("padding: 3px;"));
        connect(saveButton, &QPushButton::clicked, m_histograms, &HistogramWraper::saveHistogram);
        buttons->addWidget(saveButton);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    // The width is read before the dialog is shown, so the ExtentsWidget must already have its
    // intended width when its constructor returns.
    fileName->setMinimumWidth(exten->width() - 25);
    setFixedWidth(exten->width());
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PointCloudPropertiesDialog::setMinX(double v) { exten->setMinX(v); }
void PointCloudPropertiesDialog::setMinY(double v) { exten->setMinY(v); }
void PointCloudPropertiesDialog::setMinZ(double v) { exten->setMinZ(v); }
void PointCloudPropertiesDialog::setMaxX(double v) { exten->setMaxX(v); }
void PointCloudPropertiesDialog::setMaxY(double v) { exten->setMaxY(v); }
void PointCloudPropertiesDialog::setMaxZ(double v) { exten->setMaxZ(v); }
void PointCloudPropertiesDialog::setPointCount(qint64 count) { exten->setPointsCount(count); }

void PointCloudPropertiesDialog::setFileName(QString fName)
{
    fileName->setText(fName);
    setExtentsOptions(fName);
}

// Sets just the header's facts; extents and point count are left to the setters above, whatever
// the header says.
void PointCloudPropertiesDialog::setExtentsOptions(const QString& path)
{
    const SCloudHeaderFacts facts = SCloudHeaderFacts::read(path);
    switch (facts.kind) {
    // Nothing is changed here, so the fields keep what they showed before.
    case SCloudHeaderFacts::Kind::Unreadable:
        return;
    case SCloudHeaderFacts::Kind::Las:
        exten->setPrecisionX(facts.scaleX);
        exten->setPrecisionY(facts.scaleY);
        exten->setPrecisionZ(facts.scaleZ);
        // Counts by return are optional even in a LAS header; without them the five fields are
        // left alone. The array is zero-based, so r[0] is the first return.
        if (facts.pointsByReturn) {
            const auto& r = *facts.pointsByReturn;
            exten->setFirstReturn(qint64(r[0]));
            exten->setSecondReturn(qint64(r[1]));
            exten->setThirdReturn(qint64(r[2]));
            exten->setFourthReturn(qint64(r[3]));
            exten->setFifthReturn(qint64(r[4]));
        }
        exten->setPerPointRGB(facts.perPointRgb);
        exten->setPerPointTime(facts.perPointTime);
        exten->setLasVersion(facts.lasVersion);
        exten->setGeneratingSoftware(facts.generatingSoftware);
        return;
    case SCloudHeaderFacts::Kind::Refused:
    case SCloudHeaderFacts::Kind::Other:
        // A text cloud has no counts by return; a refused header tells none.
        if (facts.kind == SCloudHeaderFacts::Kind::Other) {
            // The loop walks over pointers to member functions, so the five setters must keep one
            // common signature; changing the parameter of one breaks the list.
            for (auto set : {&ExtentsWidget::setFirstReturn, &ExtentsWidget::setSecondReturn,
                             &ExtentsWidget::setThirdReturn, &ExtentsWidget::setFourthReturn,
                             &ExtentsWidget::setFifthReturn})
                (exten->*set)(0);
        }
        // Dashes stand for facts that such a file does not give. The precision fields are not
        // touched, and the error text is handed on for both kinds.
        exten->setPerPointRGB(false);
        exten->setPerPointTime(false);
        exten->setLasVersion(QStringLiteral("------"));
        exten->setGeneratingSoftware(QStringLiteral("------"));
        exten->setHeaderError(facts.error);
        return;
    }
}
