#include "Widgets/UserMessages.h"

#include <QMessageBox>

namespace {
class MessageBoxes : public IUserMessages {
public:
    void show(Kind kind, QWidget* parent, const QString& title, const QString& text) override
    {
        switch (kind) {
        case Kind::Information: QMessageBox::information(parent, title, text); break;
        case Kind::Warning: QMessageBox::warning(parent, title, text); break;
        case Kind::Critical: QMessageBox::critical(parent, title, text); break;
        }
    }
};

MessageBoxes g_boxes;
IUserMessages* g_installed = nullptr;
} // namespace

namespace UserMessages {

IUserMessages& current()
{
    return g_installed ? *g_installed : g_boxes;
}

void install(IUserMessages* messages)
{
    g_installed = messages;
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    current().show(IUserMessages::Kind::Information, parent, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    current().show(IUserMessages::Kind::Warning, parent, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    current().show(IUserMessages::Kind::Critical, parent, title, text);
}

std::function<void(const QString& title, const QString& text)> criticalPresenter()
{
    return [](const QString& title, const QString& text) { critical(nullptr, title, text); };
}

} // namespace UserMessages
