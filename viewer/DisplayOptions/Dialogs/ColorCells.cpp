#include "DisplayOptions/Dialogs/ColorCells.h"

#include "Common/TypedNumber.h"

#include <QStringList>
#include <QTableWidgetItem>


namespace ColorCells {

bool read(const QString& text, int& r, int& g, int& b)
{
    const QStringList f = text.split(QLatin1Char(' '));
    if (f.size() < 3)
        return false;
    // A cell the user may type into: each part read as every field reads a number, 0 to 255.
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto v = TypedNumber::readWhole(f[i], 0, 255);
        if (!v)
            return false;
        parts[i] = int(*v);
    }
    r = parts[0];
    g = parts[1];
    b = parts[2];
    return true;
}

QTableWidgetItem* item(int r, int g, int b)
{
    auto* cell = new QTableWidgetItem(QStringLiteral("%1 %2 %3").arg(r).arg(g).arg(b));
    cell->setBackground(QColor(r, g, b));
    return cell;
}

} // namespace ColorCells
