#pragma once
// How the small widgets show their modal message boxes. By default a QMessageBox with an
// OK button; tests install a recorder that answers at once. GUI thread only.
#include <QString>

#include <functional>

class QWidget;

class IUserMessages {
public:
    enum class Kind { Information, Warning, Critical };
    virtual ~IUserMessages() = default;
    // Returns when the user has closed the box.
    virtual void show(Kind kind, QWidget* parent, const QString& title, const QString& text) = 0;
};

namespace UserMessages {
// The installed presenter, or the message-box one.
IUserMessages& current();
// Installs a presenter (not owned); null puts the message boxes back.
void install(IUserMessages* messages);
void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
// A critical box without parent, in the shape lower layers take (the graphics-card
// probe's message presenter: g_gpuInfo.setMessagePresenter(UserMessages::criticalPresenter())).
std::function<void(const QString& title, const QString& text)> criticalPresenter();
} // namespace UserMessages
