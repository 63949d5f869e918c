// An XML text from outside is refused at the first element deeper than its kind of file nests,
// and at a document type that declares anything, before the DOM parser sees it; a text within
// the bounds reads as the DOM parser reads it.
#include "Common/BoundedXml.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

QByteArray nested(int levels)
{
    return QByteArray("<a>").repeated(levels) + "x" + QByteArray("</a>").repeated(levels);
}

} // namespace

TEST(BoundedXml, RefusesWhatNoFileOfItsKindHoldsAndReadsTheRest)
{
    using Problem = BoundedXml::Reading::Problem;
    using Types = BoundedXml::DocumentType;
    const struct {
        const char* name;
        QByteArray bytes;
        Types types;
        Problem problem;
        const char* text; // what the refusal begins with
    } cases[] = {
        {"as deep as allowed", nested(8), Types::Refused, Problem::None, ""},
        {"one level deeper", nested(9), Types::Refused, Problem::TooDeep, "elements nested deeper than 8 levels (at line 1)"},
        // Deep and never closed: refused at the ninth level, not read to the end.
        {"unclosed, 200000 levels", QByteArray("<a>").repeated(200000), Types::BareOnly, Problem::TooDeep,
         "elements nested deeper than 8 levels"},
        {"bare document type where none is written", "<!DOCTYPE a><a/>", Types::Refused, Problem::DocumentType,
         "it declares a document type"},
        {"bare document type", "<!DOCTYPE a><a>x</a>", Types::BareOnly, Problem::None, ""},
        {"entities", "<!DOCTYPE a [<!ENTITY e \"eeee\">]><a>&e;&e;</a>", Types::BareOnly, Problem::DocumentType,
         "its document type declares entities"},
        {"cut short", "<a><b>x</b>", Types::BareOnly, Problem::NotXml, "line 1, column "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        const BoundedXml::Reading read = BoundedXml::parse(c.bytes, 8, c.types, document);
        EXPECT_EQ(read.problem, c.problem) << read.text.toStdString();
        if (*c.text) {
            EXPECT_TRUE(read.text.startsWith(QLatin1String(c.text))) << read.text.toStdString();
        } else {
            EXPECT_TRUE(read.text.isEmpty()) << read.text.toStdString();
        }
        if (c.problem == Problem::None) {
            EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("a"));
            EXPECT_EQ(document.documentElement().text(), QStringLiteral("x"));
        } else {
            EXPECT_TRUE(document.documentElement().isNull());
        }
    }
}
