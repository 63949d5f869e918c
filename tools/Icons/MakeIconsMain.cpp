// Build-time generator of the viewer's pictures: the menu and tool-bar icons in their two
// sets (white for the dark bars, green while the pointer is over them), the window icon,
// the logo of the About box and the splash picture. Each icon is drawn from its file name:
// arrows, view layouts, or a short label in a frame.
//
//   MakeIcons <output dir> <icon file name>...
//
// writes <output dir>/tlo_ciemne/<name>, <output dir>/vexal_icon/<name>, and
// AppIconSmall.ico, logo-VexalViewer.png and splash08-V.jpg in <output dir>.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cstdio>

namespace {

constexpr int kSize = 32;
const QColor kNormal(255, 255, 255);
const QColor kHover(0xa3, 0xd2, 0x51);

// Labels of the icons whose name says too little in its first letters.
const QHash<QString, QString> kLabels = {
    {"01_open-configuration", "Op"}, {"02_save-configuration", "Sv"}, {"03_clear-project-data", "New"},
    {"04_open-movie-file", "Mov"},   {"05_open-image-file", "Pic"},    {"06-exit", "Ex"},
    {"07_select-coordinate-system", "CS"}, {"08_cross-profile", "XS"}, {"09_distance", "Di"},
    {"10_area", "Ar"},               {"18_show-data-on-trajectory", "Tr"}, {"19_create-dencity-map", "DM"},
    {"21_clear-cache", "CC"},        {"22_reset-windows", "RW"},       {"23_settings", "Set"},
    {"25_Project-manager", "PM"},    {"26_Display-optionsC", "DO"},    {"27_Classes-manager", "Mo"},
    {"28_Index", "?"},               {"29_About", "i"},                {"31_Snap", "Sn"},
    {"32_save-project", "SA"},       {"33_export-project", "Exp"},     {"34_open-cloud", "Pts"},
    {"35_open-image", "Ras"},        {"36_open-WMS", "WMS"},           {"37_define-camera", "Cam"},
    {"40_graphic-card-info", "GPU"}, {"70_cross-settings", "XD"},      {"71_clipping-settings", "CB"},
    {"72_camera-settings", "CD"},    {"73_document-settings", "PI"},   {"77_center-on-point", "+"},
    {"82_Haircross", "#"},           {"83-toggle-docks", "D"},         {"84-crossection", "PX"},
    {"107-hotkeys", "Key"},          {"108-language", "Aa"},
};

QString stem(const QString& fileName)
{
    return fileName.section('.', 0, 0);
}

// The letters of the first word after the number, when the table has no label.
QString fallbackLabel(const QString& name)
{
    const QString word = name.section(QRegularExpression("[-_]"), 1, 1);
    return word.left(2).isEmpty() ? QStringLiteral("?") : word.left(1).toUpper() + word.mid(1, 1);
}

void drawArrow(QPainter& p, const QString& direction)
{
    QPainterPath arrow;
    arrow.moveTo(16, 5);
    arrow.lineTo(26, 17);
    arrow.lineTo(20, 17);
    arrow.lineTo(20, 27);
    arrow.lineTo(12, 27);
    arrow.lineTo(12, 17);
    arrow.lineTo(6, 17);
    arrow.closeSubpath();
    const int angle = direction == "down" ? 180 : direction == "left" ? 270 : direction == "right" ? 90 : 0;
    p.translate(16, 16);
    p.rotate(angle);
    p.translate(-16, -16);
    p.drawPath(arrow);
}

// Views split as the automatic layouts and the split actions arrange them.
void drawLayout(QPainter& p, const QString& which)
{
    const QRectF r(4, 6, 24, 20);
    p.drawRect(r);
    const double cx = r.center().x(), cy = r.center().y();
    auto v = [&](double x, double y0, double y1) { p.drawLine(QPointF(x, y0), QPointF(x, y1)); };
    auto h = [&](double y, double x0, double x1) { p.drawLine(QPointF(x0, y), QPointF(x1, y)); };
    if (which == "vertical" || which == "1")
        v(cx, r.top(), r.bottom());
    else if (which == "horizontal" || which == "2")
        h(cy, r.left(), r.right());
    else if (which == "3") {
        v(cx, r.top(), r.bottom());
        h(cy, cx, r.right());
    } else if (which == "4") {
        v(cx, r.top(), r.bottom());
        h(cy, r.left(), cx);
    } else if (which == "5") {
        h(cy, r.left(), r.right());
        v(cx, cy, r.bottom());
    } else if (which == "6") {
        h(cy, r.left(), r.right());
        v(cx, r.top(), cy);
    } else if (which == "7") {
        h(cy, r.left(), r.right());
        v(cx, r.top(), r.bottom());
    }
}

QImage drawIcon(const QString& fileName, const QColor& colour)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6));
    const QString name = stem(fileName);
    static const QRegularExpression move("move_(up|down|left|right)$");
    static const QRegularExpression split("split-(view-)?(vertical|horizontal|[0-7])$");
    if (const auto m = move.match(name); m.hasMatch()) {
        p.setBrush(colour);
        drawArrow(p, m.captured(1));
        return image;
    }
    if (const auto m = split.match(name); m.hasMatch()) {
        drawLayout(p, m.captured(2));
        return image;
    }
    p.drawRoundedRect(QRectF(2.5, 2.5, kSize - 5, kSize - 5), 5, 5);
    const QString label = kLabels.value(name, fallbackLabel(name));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(label.size() > 2 ? 9 : 12);
    p.setFont(font);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, label);
    return image;
}

QImage drawPicture(int width, int height, int titleSize, const QString& subtitle)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(60, 60, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A scatter of points under the name, as a survey seen from above.
    quint32 seed = 1;
    for (int i = 0; i < width * height / 40; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = int(seed % quint32(width));
        seed = seed * 1664525u + 1013904223u;
        const int y = int(seed % quint32(height));
        const int shade = 90 + (x * 120) / width;
        image.setPixelColor(x, y, QColor(shade / 2, shade, shade / 3));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(titleSize);
    p.setFont(font);
    p.setPen(kHover);
    p.drawText(QRect(0, 0, width, height * 2 / 3), Qt::AlignCenter, QStringLiteral("Vexal Viewer"));
    font.setBold(false);
    font.setPixelSize(titleSize / 3);
    p.setFont(font);
    p.setPen(kNormal);
    p.drawText(QRect(0, height / 2, width, height / 3), Qt::AlignCenter, subtitle);
    return image;
}

bool save(const QImage& image, const QString& path, const char* format)
{
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "MakeIcons: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: MakeIcons <output dir> <icon file name>...\n");
        return 1;
    }
    const QDir out(args.at(1));
    for (const char* set : {"tlo_ciemne", "vexal_icon"})
        if (!out.mkpath(QLatin1String(set))) {
            std::fprintf(stderr, "MakeIcons: cannot create %s\n", qPrintable(out.filePath(set)));
            return 1;
        }
    bool ok = true;
    for (const QString& name : args.mid(2)) {
        ok = save(drawIcon(name, kNormal), out.filePath("tlo_ciemne/" + name), "PNG") && ok;
        ok = save(drawIcon(name, kHover), out.filePath("vexal_icon/" + name), "PNG") && ok;
    }
    QImage appIcon(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    appIcon.fill(QColor(100, 100, 100));
    {
        QPainter p(&appIcon);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(24);
        p.setFont(font);
        p.setPen(kHover);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("V"));
    }
    // A PNG under the name the window expects: Qt reads pictures by their content.
    ok = save(appIcon, out.filePath("AppIconSmall.ico"), "PNG") && ok;
    ok = save(drawPicture(360, 120, 36, QStringLiteral("LiDAR workstation")), out.filePath("logo-VexalViewer.png"),
              "PNG") && ok;
    ok = save(drawPicture(480, 300, 48, QStringLiteral("LiDAR workstation")), out.filePath("splash08-V.jpg"), "JPG")
        && ok;
    return ok ? 0 : 1;
}
