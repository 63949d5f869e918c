#pragma once
// A window's place as QWidget::saveGeometry records it (the user's settings and a project keep
// the main window's so), read here rather than by QWidget::restoreGeometry: Qt refuses a record
// made on a screen whose width differs from the current one's by more than a quarter, and the
// window then lost a small place saved on a wider screen. What is read is the place, not where
// it lies: fitting it to the screen is the window's (MainWindow::restorePlace). Any thread.
#include <QByteArray>
#include <QRect>

#include <optional>

struct SavedWindowPlace {
    QRect normal;           // the window's contents when neither maximised nor full screen
    bool maximised = false; // maximised or full screen

    // The place the bytes record; nothing when they are no such record (empty, another kind of
    // data, cut short, of a later format than Qt 6 writes, or a place no screen could hold).
    static std::optional<SavedWindowPlace> read(const QByteArray& bytes);
};
