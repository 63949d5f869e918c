#include "Common/PathCodec.h"

#include <gtest/gtest.h>

TEST(PathCodec, PolishPathRoundTripsThroughCp1250Bytes)
{
    const QString path = QString::fromUtf8("C:/dane/Łódź/śnieg ąę.las");
    const QByteArray bytes = PathCodec::toCp1250(path);
    // One byte per character; the Polish letters take their Windows-1250 codes.
    EXPECT_EQ(bytes.size(), path.size());
    EXPECT_EQ(quint8(bytes.at(path.indexOf(QString::fromUtf8("Ł")))), 0xA3);
    EXPECT_EQ(quint8(bytes.at(path.indexOf(QString::fromUtf8("ś")))), 0x9C);
    EXPECT_EQ(quint8(bytes.at(path.indexOf(QString::fromUtf8("ą")))), 0xB9);
    EXPECT_EQ(PathCodec::fromCp1250(bytes), path);
}

TEST(PathCodec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(PathCodec::toCp1250(QString::fromUtf8("a€b日")), QByteArray("a\x80" "b?"));
}

TEST(PathCodec, Utf8ThroughCp1250KeepsAsciiAndAltersOtherText)
{
    EXPECT_EQ(PathCodec::utf8ThroughCp1250("D:/schemes/classcolors.cls"), "D:/schemes/classcolors.cls");
    const QString polish = QString::fromUtf8("Łódź.cls");
    EXPECT_NE(PathCodec::utf8ThroughCp1250(polish), polish);
}
