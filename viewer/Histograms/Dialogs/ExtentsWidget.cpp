/*
 * Shows the facts of a point cloud as a grid of labelled read-only fields, two check boxes and an
 * error line. The constructor builds the fields from one table and names each after its
 * untranslated label. The setters format their value and find the field again by that name, so a
 * label in the table and the one in its setter must match exactly.
 */
#include "Histograms/Dialogs/ExtentsWidget.h"

#include "Histograms/HistogramText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Rows of three label/field pairs; "" leaves a cell empty.
const char* const kRows[][3] = {
    {QT_TRANSLATE_NOOP("ExtentsWidget", "Min X"), QT_TRANSLATE_NOOP("ExtentsWidget", "Max X"),
     QT_TRANSLATE_NOOP("ExtentsWidget", "Precision X")},
    {QT_TRANSLATE_NOOP("ExtentsWidget", "Min Y"), QT_TRANSLATE_NOOP("ExtentsWidget", "Max Y"),
     QT_TRANSLATE_NOOP("ExtentsWidget", "Precision Y")},
    {QT_TRANSLATE_NOOP("ExtentsWidget", "Min Z"), QT_TRANSLATE_NOOP("ExtentsWidget", "Max Z"),
     QT_TRANSLATE_NOOP("ExtentsWidget", "Precision Z")},
    {QT_TRANSLATE_NOOP("ExtentsWidget", "Total Points"), QT_TRANSLATE_NOOP("ExtentsWidget", "First return"),
     QT_TRANSLATE_NOOP("ExtentsWidget", "Second return")},
    {QT_TRANSLATE_NOOP("ExtentsWidget", "Third return"), QT_TRANSLATE_NOOP("ExtentsWidget", "Fourth return"),
     QT_TRANSLATE_NOOP("ExtentsWidget", "Fifth return")},
    {QT_TRANSLATE_NOOP("ExtentsWidget", "Generating Software"), "", ""},
    {QT_TRANSLATE_NOOP("ExtentsWidget", "LAS Version"), "", ""},
};

// Fixed notation keeps large coordinates out of exponent form: 1234567.8 with 3 decimals is
// "1234567.800" before the grouping.
QString grouped(double v, int decimals)
{
    return HistogramText::addSpaceToNumber(QString::number(v, 'f', decimals));
}

QString grouped(qint64 v)
{
    return HistogramText::addSpaceToNumber(QString::number(v));
}

} // namespace

ExtentsWidget::ExtentsWidget(QWidget* parent) : QWidget(parent)
{
    resize(630, 432);
    setMinimumSize(510, 220);
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    box->setMinimumSize(490, 200);
    outer->addWidget(box);
    auto* grid = new QGridLayout(box);
    for (int row = 0; row < int(std::size(kRows)); ++row) {
        for (int col = 0; col < 3; ++col) {
            const char* label = kRows[row][col];
            // An empty label makes neither a caption nor a field, which leaves room for the check
            // boxes beside the software and version rows.
            if (!*label)
                continue;
            auto* l = new QLabel(tr(label), box);
            // Rows 3 and 4 hold the point counts. The test goes by position, so moving rows in the
            // table means changing these numbers too.
            if (row == 3 || row == 4)
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* edit = new QLineEdit(box);
            // The English label is the lookup key while the caption is translated, so the setters
            // work in any interface language.
            edit->setObjectName(QString::fromLatin1(label));
            edit->setReadOnly(true);
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Each pair takes two grid columns: the third pair (col 2) has its caption in column 4
            // and its field in column 5.
            grid->addWidget(l, row, 2 * col);
            grid->addWidget(edit, row, 2 * col + 1);
        }
    }
    cbRGB = new QCheckBox(tr("Per-point RGB"), box);
    cbTime = new QCheckBox(tr("Per-point Time"), box);
    for (QCheckBox* c : {cbRGB, cbTime})
        c->setCheckable(true);
    // Row 5 has only its first pair filled, so columns 3 and 5 are free for the boxes.
    grid->addWidget(cbRGB, 5, 3);
    grid->addWidget(cbTime, 5, 5);
    m_headerError = new QLabel(box);
    // Plain text shows a file name literally even if it contains something that looks like markup.
    m_headerError->setTextFormat(Qt::PlainText); // names the file
    m_headerError->setWordWrap(true);
    m_headerError->setStyleSheet(QStringLiteral("color: darkred"));
    m_headerError->hide();
    // Sits just below the table's rows 0 to 6 and spans all six columns. Another table row would
    // land on this one.
    grid->addWidget(m_headerError, 7, 0, 1, 6);
}

// The search goes through all descendants, which it must, as the fields are children of the group
// box and not of this widget.
QLineEdit* ExtentsWidget::field(const QString& label) const
{
    return findChild<QLineEdit*>(label);
}

// An unknown label is ignored without a message, so a misspelt one shows only as a field that
// stays empty.
void ExtentsWidget::setValue(const char* label, const QString& text)
{
    if (QLineEdit* edit = field(QString::fromLatin1(label)))
        edit->setText(text);
}

void ExtentsWidget::setMinX(double v) { setValue("Min X", grouped(v, 3)); }
void ExtentsWidget::setMinY(double v) { setValue("Min Y", grouped(v, 3)); }
void ExtentsWidget::setMinZ(double v) { setValue("Min Z", grouped(v, 3)); }
void ExtentsWidget::setMaxX(double v) { setValue("Max X", grouped(v, 3)); }
void ExtentsWidget::setMaxY(double v) { setValue("Max Y", grouped(v, 3)); }
void ExtentsWidget::setMaxZ(double v) { setValue("Max Z", grouped(v, 3)); }
void ExtentsWidget::setPointsCount(qint64 count) { setValue("Total Points", grouped(count)); }
// Precisions use six significant digits rather than fixed decimals, because three decimals would
// show 0.0001 as 0.000.
void ExtentsWidget::setPrecisionX(double v) { setValue("Precision X", QString::number(v, 'g', 6)); }
void ExtentsWidget::setPrecisionY(double v) { setValue("Precision Y", QString::number(v, 'g', 6)); }
void ExtentsWidget::setPrecisionZ(double v) { setValue("Precision Z", QString::number(v, 'g', 6)); }
void ExtentsWidget::setFirstReturn(qint64 v) { setValue("First return", grouped(v)); }
void ExtentsWidget::setSecondReturn(qint64 v) { setValue("Second return", grouped(v)); }
void ExtentsWidget::setThirdReturn(qint64 v) { setValue("Third return", grouped(v)); }
void ExtentsWidget::setFourthReturn(qint64 v) { setValue("Fourth return", grouped(v)); }
void ExtentsWidget::setFifthReturn(qint64 v) { setValue("Fifth return", grouped(v)); }
void ExtentsWidget::setGeneratingSoftware(const QString& text) { setValue("Generating Software", text); }
void ExtentsWidget::setLasVersion(const QString& text) { setValue("LAS Version", text); }

void ExtentsWidget::setPerPointRGB(bool on) { setFlag(cbRGB, on); }
void ExtentsWidget::setPerPointTime(bool on) { setFlag(cbTime, on); }

// Disabled, yet readable: black text on the base background.
void ExtentsWidget::setFlag(QCheckBox* box, bool on)
{
    // Disabling stops the user from changing the box, while setChecked() below still works on it.
    box->setEnabled(false);
    box->setBackgroundRole(QPalette::Base);
    box->setStyleSheet(QStringLiteral("QCheckBox { color: black }"));
    box->setCheckable(true);
    box->setChecked(on);
}

void ExtentsWidget::setHeaderError(const QString& text)
{
    m_headerError->setText(text);
    // An empty text hides the line again, so a widget reused for a readable file keeps no old
    // message.
    m_headerError->setVisible(!text.isEmpty());
}
