// The window's place as Qt records it, read by us whatever the width of the screen it was saved
// on; and every record that is no place refused.
#include "Main/SavedWindowPlace.h"

#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Record {
    quint32 magic = 0x1D9D0CB;
    quint16 major = 3;
    QRect frame{1490, 270, 910, 680};
    QRect normal{1500, 300, 900, 650};
    bool maximised = false;
    bool fullScreen = false;
    qint32 screenWidth = 2560;
    QRect shown{1500, 300, 900, 650};
};

// The bytes QWidget::saveGeometry writes for the record, in the form of its major version.
QByteArray bytesOf(const Record& r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << r.magic << r.major << quint16(0) << r.frame << r.normal << qint32(0) << quint8(r.maximised)
        << quint8(r.fullScreen);
    if (r.major > 1)
        out << r.screenWidth;
    if (r.major > 2)
        out << r.shown;
    return bytes;
}

} // namespace

TEST(SavedWindowPlace, ThePlaceQtSavedIsReadWhateverTheScreenItWasSavedOn)
{
    // The place: small, on a screen far wider than this one, where Qt's own reading
    // refuses it.
    const int here = QGuiApplication::primaryScreen()->geometry().width();
    Record wide;
    wide.screenWidth = 2 * here;
    EXPECT_FALSE(QWidget().restoreGeometry(bytesOf(wide))) << "Qt refuses a place of a much wider screen";
    std::optional<SavedWindowPlace> place = SavedWindowPlace::read(bytesOf(wide));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->normal, QRect(1500, 300, 900, 650));
    EXPECT_FALSE(place->maximised);

    // What this build of Qt writes, and the older forms.
    QWidget window;
    window.setGeometry(100, 120, 900, 650);
    place = SavedWindowPlace::read(window.saveGeometry());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->normal, QRect(100, 120, 900, 650));
    EXPECT_FALSE(place->maximised);
    for (const quint16 major : {1, 2}) {
        Record older;
        older.major = major;
        older.maximised = true;
        place = SavedWindowPlace::read(bytesOf(older));
        ASSERT_TRUE(place) << major;
        EXPECT_EQ(place->normal, QRect(1500, 300, 900, 650)) << major;
        EXPECT_TRUE(place->maximised) << major;
    }

    // Full screen counts as maximised; a window never shown normal gives its own place.
    Record full;
    full.fullScreen = true;
    full.normal = QRect();
    full.shown = QRect(0, 0, 2560, 1440);
    place = SavedWindowPlace::read(bytesOf(full));
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->maximised);
    EXPECT_EQ(place->normal, QRect(0, 0, 2560, 1440));
}

TEST(SavedWindowPlace, BytesThatAreNoPlaceAreRefused)
{
    const QByteArray whole = bytesOf(Record{});
    Record wrongMagic;
    wrongMagic.magic = 0x1D9D0CC;
    Record later;
    later.major = 4;
    Record versionZero;
    versionZero.major = 0;
    Record farAway;
    farAway.normal = QRect(1 << 30, 0, 900, 650);
    Record huge;
    huge.normal.setCoords(-2000000000, 0, 2000000000, 650);
    Record nothingValid;
    nothingValid.frame = nothingValid.normal = nothingValid.shown = QRect(10, 10, -5, 20);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", QByteArray("@ByteArray(\\x1\\xd9\\xd0\\xcb)")},
        {"the opening only", whole.left(4)},
        {"cut inside the normal place", whole.left(30)},
        {"cut before the screen's width", whole.left(46)},
        {"cut inside the window's own place", whole.left(58)},
        {"another opening", bytesOf(wrongMagic)},
        {"a later form", bytesOf(later)},
        {"form 0", bytesOf(versionZero)},
        {"a place beyond any screen", bytesOf(farAway)},
        {"a width no int holds", bytesOf(huge)},
        {"no valid place", bytesOf(nothingValid)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SavedWindowPlace::read(c.bytes)) << c.name;
}
