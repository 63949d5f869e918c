#pragma once
// The boxes and questions of the classification settings dock: information boxes, the
// layout name, the intensity range dialog and the file dialogs of export and import. The
// window's widgets answer them (WidgetClassificationDockDialogs); tests script them.
// GUI thread only.
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

class IClassificationDockDialogs {
public:
    virtual ~IClassificationDockDialogs() = default;
    virtual void information(const QString& title, const QString& text) = 0;
    // None when cancelled.
    virtual std::optional<QString> askLayoutName(const QString& title, const QString& label) = 0;
    // The range dialog with the texts preset (empty: its defaults); From and To, or none.
    virtual std::optional<QPair<QString, QString>> askRange(const QString& title, const QString& from,
                                                            const QString& to) = 0;
    // Empty when cancelled.
    virtual QString saveFileName(const QString& title, const QString& proposal, const QString& filter) = 0;
    virtual QStringList openFileNames(const QString& title, const QString& folder, const QString& filter) = 0;
};

class WidgetClassificationDockDialogs : public IClassificationDockDialogs {
public:
    explicit WidgetClassificationDockDialogs(QWidget* parent) : parent(parent) {}
    void information(const QString& title, const QString& text) override;
    std::optional<QString> askLayoutName(const QString& title, const QString& label) override;
    std::optional<QPair<QString, QString>> askRange(const QString& title, const QString& from,
                                                    const QString& to) override;
    QString saveFileName(const QString& title, const QString& proposal, const QString& filter) override;
    QStringList openFileNames(const QString& title, const QString& folder, const QString& filter) override;

private:
    QWidget* parent;
};
