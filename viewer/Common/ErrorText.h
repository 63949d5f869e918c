#pragma once
// The one way a failure reaches the user in words. Our exceptions open with the class and
// method that threw ("LasHeader::parse - /data/a.las: header has 40 bytes") so that a log says
// where; a message box, the status line, the message list and a console error name the file
// and the problem in words only, memory short as memory. Every edge that shows a failure (a
// command's catch, a worker's failed(QString), a status text from a reader) passes it here,
// and so do the boxes, the status line and the unattended run's messages themselves, so a
// path not traced still shows no internal name. The developer's full text goes to the log
// (vexal.core) whenever the words differ from it. Any thread.
#include <QString>

#include <exception>

// The text without the "Class::method - " (or "SomeClass - ") that opens it or any part of it
// (after ": " or a line break), a file already named before such a part not said again, and
// a memory failure's system names ("std::bad_alloc") said as memory. When `fileNamed` is given
// and the rest opens with "<fileNamed>: ", without that too (the caller's message names the
// file already). A text with none of these comes back as it is.
QString userErrorText(const QString& text, const QString& fileNamed = QString());
// The same for a caught exception; memory exhausted (std::bad_alloc) and a thread or memory
// the system refused (std::system_error of EAGAIN or ENOMEM) are said as memory, whatever
// their text.
QString userErrorText(const std::exception& e, const QString& fileNamed = QString());

// Whether `e` is memory short: std::bad_alloc, or std::system_error of EAGAIN (a thread that
// cannot be started) or ENOMEM.
bool isMemoryShortage(const std::exception& e);
// The words for memory short, to follow "<file>: " or stand alone.
QString memoryShortText();
