#include "Missions/Windows/PhotoWindow.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

photowindow::photowindow(QWidget* parent, const QString& file, int ident)
    : QWidget(parent, Qt::Window), m_file(file), m_ident(ident), m_label(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(file).fileName());
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
}

void photowindow::viewPhoto(const QString& file, int x, int y, int w, int h)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw BadPhotoError(tr("Cannot read the photo %1: %2").arg(file, reader.errorString()).toStdString());
    m_file = file;
    m_picture = picture;
    setWindowTitle(QFileInfo(file).fileName());
    setGeometry(x, y, w, h);
    showScaled();
}

void photowindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showScaled();
}

void photowindow::showScaled()
{
    if (m_picture.isNull())
        return;
    m_label->setPixmap(QPixmap::fromImage(
        m_picture.scaled(m_label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
