#pragma once
// What the editor reads of the classification settings dock and asks of it: the classes to
// change and the result class, intensity ranges, the ActiveZ rule (its use, mode text "Above"
// or not, height, offset and classes), manual or automatic mode, an intensity range to add,
// and the layouts. The dock implements it; its signals of changed layouts are connected to
// the editor's slotUpdateTemplates and slotSetCurrentTemplate by whoever installs it. Until a
// dock is installed the editor uses NoClassificationRules. GUI thread only.
#include "fileio/ClassCode.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QDockWidget;

class IClassificationRules {
public:
    virtual ~IClassificationRules() = default;
    virtual bool getActiveZUsage() const = 0;
    virtual QString getActiveZMode() const = 0;
    virtual double getActiveZVal() const = 0;
    virtual double getActiveZOffset() const = 0;
    virtual void setActiveZVal(double value) = 0;
    virtual QSet<quint16> getActiveZClasses() const = 0;
    virtual QSet<quint16> getInClasses() const = 0;
    virtual ClassCode getOutClass() const = 0;
    // Flat pairs from, to, from, to ...
    virtual QList<float> getIntensities() const = 0;
    virtual bool autoClassificationEnabled() const = 0;
    // Adds a range as a new row; the dock refuses one it already lists.
    virtual void addEntry(const QString& from, const QString& to) = 0;
    virtual QStringList getOutLayouts() const = 0;
    virtual int getCurrentLayoutIndex() const = 0;
    virtual void layoutOverwrite(const QString& name) = 0;
    // The dock itself; null when there is none.
    virtual QDockWidget* dockWidget() = 0;
};

// No dock: no class takes part, so class areas change nothing; no ActiveZ; manual mode.
class NoClassificationRules : public IClassificationRules {
public:
    bool getActiveZUsage() const override { return false; }
    QString getActiveZMode() const override { return {}; }
    double getActiveZVal() const override { return 0.0; }
    double getActiveZOffset() const override { return 0.0; }
    void setActiveZVal(double) override {}
    QSet<quint16> getActiveZClasses() const override { return {}; }
    QSet<quint16> getInClasses() const override { return {}; }
    ClassCode getOutClass() const override { return 0; }
    QList<float> getIntensities() const override { return {}; }
    bool autoClassificationEnabled() const override { return false; }
    void addEntry(const QString&, const QString&) override {}
    QStringList getOutLayouts() const override { return {}; }
    int getCurrentLayoutIndex() const override { return -1; }
    void layoutOverwrite(const QString&) override {}
    QDockWidget* dockWidget() override { return nullptr; }
};
