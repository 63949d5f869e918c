#pragma once
// The text of an error as a user reads it. Our exceptions open with the class and method
// that threw ("LasHeader::parse - /data/a.las: header has 40 bytes") so that a log says where;
// a message box or a console error names the file and the problem in words only. Any thread.
#include <QString>

#include <exception>

// The text without the leading "Class::method - " (and further such prefixes); when
// `fileNamed` is given and the rest opens with "<fileNamed>: ", without that too (the caller's
// message names the file already).
QString userErrorText(const QString& text, const QString& fileNamed = QString());
QString userErrorText(const std::exception& e, const QString& fileNamed = QString());
