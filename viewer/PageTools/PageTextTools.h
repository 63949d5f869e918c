#pragma once
// The text tools of the document sheet: placing a new text, editing the text (and the own
// font, colours and mask) of a text, length, angle or altitude point, and carrying a text to
// a new place. The text dialog is the window's, reached through IPageTextEditor; its changes
// show on the page while it is open. GUI thread only.
#include "PageTools/PageFunction.h"

#include <QSharedPointer>

class DescribedDocItem;
class DocText;
class IPageTextEditor;

// A click makes a text at the pointer and asks for it; cancelled or empty, it goes again.
// A right release ends the tool.
class NewTextFunction : public PageFunction {
    Q_OBJECT
public:
    NewTextFunction(FunctionContext& context, IPageTextEditor& editor);

    bool activate() override { return requireShownPage(); }
    QString getName() const override { return tr("Place text"); }
    QString getStatus() const override { return tr("Choose position"); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;

private:
    IPageTextEditor& editor;
};

// A click on an item with a text opens it in the dialog; a cancel gives the item back its
// text and settings as they were. Clicks in a view without the sheet are ignored. A right
// release ends the tool.
class editDocTextFunction : public PageFunction {
    Q_OBJECT
public:
    editDocTextFunction(FunctionContext& context, IPageTextEditor& editor);

    bool activate() override;
    bool deactivate() override;
    QString getName() const override { return tr("Edit text"); }
    QString getStatus() const override { return tr("Pick text"); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;

private:
    void edit(DescribedDocItem& item);

    IPageTextEditor& editor;
};

// A click on a text picks it up (it stays highlighted and follows the pointer), the next
// click puts it down. Clicks in a view without the sheet are ignored. A right release ends
// the tool; a carried text stays where it is.
class moveDocTextFunction : public PageFunction {
    Q_OBJECT
public:
    explicit moveDocTextFunction(FunctionContext& context);

    bool activate() override;
    bool deactivate() override;
    QString getName() const override { return tr("Move text"); }
    QString getStatus() const override { return tr("Pick text"); }
    bool dynamicUpdate(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;
    void end() override { letGo(); }

    QSharedPointer<DocText> getCarriedText() const { return docText; }

private:
    void letGo();

    QSharedPointer<DocText> docText;
};
