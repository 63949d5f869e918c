#pragma once
// The one way an XML file from outside (a project file, a layouts file, a request, a command)
// becomes a DOM document: bounded by the work the text asks. The DOM parser's time grows with
// the square of the nesting and entities expand without end, so the text is first read flat by
// the stream reader, in one pass, and refused at the first element deeper than its kind of file
// is ever written, or at a document type that declares anything; only then is it parsed.
// Plain functions, any thread.
#include <QByteArray>
#include <QString>

class QDomDocument;

namespace BoundedXml {

enum class DocumentType {
    Refused,  // any document type declaration is refused (the writer never writes one)
    BareOnly, // one that declares nothing (<!DOCTYPE name>) is taken
};

struct Reading {
    enum class Problem { None, TooDeep, DocumentType, NotXml };
    Problem problem = Problem::None;
    // What is wrong, in words that follow the file's name: "elements nested deeper than 8
    // levels (at line 1)", "it declares a document type", "line 3, column 7: ...".
    QString text;
    bool ok() const { return problem == Problem::None; }
};

// Reads `bytes` into `document` when no element lies deeper than `maxDepth` levels (the
// document element is level 1) and its document type passes `types`.
Reading parse(const QByteArray& bytes, int maxDepth, DocumentType types, QDomDocument& document);
// The same of a text already decoded (its encoding declaration, if any, is not obeyed).
Reading parse(const QString& text, int maxDepth, DocumentType types, QDomDocument& document);

} // namespace BoundedXml
