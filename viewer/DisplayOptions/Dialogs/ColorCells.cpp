#include "DisplayOptions/Dialogs/ColorCells.h"

#include <QStringList>
#include <QTableWidgetItem>

#include <cstdlib>

namespace ColorCells {

bool read(const QString& text, int& r, int& g, int& b)
{
    const QStringList f = text.split(QLatin1Char(' '));
    if (f.size() < 3)
        return false;
    r = std::atoi(f[0].toLocal8Bit().constData()) & 0xff;
    g = std::atoi(f[1].toLocal8Bit().constData()) & 0xff;
    b = std::atoi(f[2].toLocal8Bit().constData()) & 0xff;
    return true;
}

QTableWidgetItem* item(int r, int g, int b)
{
    auto* cell = new QTableWidgetItem(QStringLiteral("%1 %2 %3").arg(r).arg(g).arg(b));
    cell->setBackground(QColor(r, g, b));
    return cell;
}

} // namespace ColorCells
