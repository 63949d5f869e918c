#pragma once
// The two questions the document puts to the user through the window: OK or Cancel, and a
// file name to save the sheet's picture under. The main window implements them with its
// boxes and file dialog; tests answer them. GUI thread only.
#include <QString>

class IDocumentDialogs {
public:
    virtual ~IDocumentDialogs() = default;
    // True for OK (the default button).
    virtual bool askOkCancel(const QString& title, const QString& text) = 0;
    // The first chosen name, or empty when cancelled; selectedFilter receives the filter.
    virtual QString saveFileName(const QString& title, const QString& directory, const QString& filters,
                                 QString& selectedFilter) = 0;
};
