#pragma once
// A page item that carries a text: the free text's content, or for the measuring items a
// text that replaces their measured label. Gives them the text hit test of a label.
// GUI thread only.
#include "Documents/DocItems/DocItem.h"

class DescribedDocItem : public DocItem {
public:
    explicit DescribedDocItem(int viewId) : DocItem(viewId) {}

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    QString getText() const { return text; }
    void setText(const QString& t) { text = t; }

protected:
    // The pointer, turned about the label's anchor by the label's rotation, lies in the
    // label's box (at least 10 pixels wide, one font height high; edges count). False in a
    // view the item is not visible for.
    bool checkTextHit(const CVector3d& globalCoords, const DocView& view, const TextToPrint& label) const;

    QString text;
};
