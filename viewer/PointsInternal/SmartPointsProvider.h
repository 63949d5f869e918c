#pragma once
// The points provider every loaded cloud hands out: it forwards to the cloud's current disk
// or in-memory provider, which can be exchanged. Readers work on copies (getCopy); a switch
// on the root (setNewActiveProvider) reaches every live copy at every depth, and each copy
// takes its new provider at its own next reset, so a pass under way ends on the provider it
// started with.
//
// Threads: the root is made and switched on the GUI thread; each copy is read by one thread.
// A root and all its copies share one mutex that guards the tree (parents, copies) and every
// pending provider. The GUI thread hands a pending provider over under that mutex, and the
// reading thread takes it over under the same mutex at its reset; nothing else of a copy's
// read state is touched from outside. setDedicatedColor(), displayParamsChanged() and the
// getters are thread-safe.
#include "PointsInternal/PointsProvider.h"

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QWeakPointer>

class SmartPointsProvider : public PointsProvider {
public:
    // A root over `activeProvider` (may be null: reads then deliver nothing).
    explicit SmartPointsProvider(PointsProviderPtr activeProvider);
    ~SmartPointsProvider() override;

    // Schedules a switch for this provider and all its live copies. Thread-safe.
    void setNewActiveProvider(PointsProviderPtr activeProvider);

    QString getSourceName() const override;
    qint64 getPointsCount() const override;
    qint64 getVisiblePointsCount() const override;
    SDoubleBBox getBoundBox(const SVector3d& origin) const override;
    QSet<quint16> getClasses() const override;
    void setDedicatedColor(SRGBA color) override;
    void displayParamsChanged() override;
    void reset(int dataTypes, Planes planes, const PointsReadContext& context) override;
    void resetForDisplay(int dataTypes, Planes planes, DisplayMode displayMode, QSet<quint16> classes,
                         const PointsReadContext& context) override;
    PointsBufferPtr readPoints(int maxPointCount) override;
    void finish() override;
    PointsProviderPtr getCopy() const override;

    // Live copies made from this provider (tests and diagnostics). Thread-safe.
    int liveCopiesCount() const;

private:
    SmartPointsProvider(const SmartPointsProvider& source); // only through getCopy(), lock held
    PointsProviderPtr current() const;                      // pending, else active
    void switchToNewProviderIfExists();
    void eraseNullCopies() const;                           // lock held
    // Every node's pending-or-active provider in the tree below and including this one.
    void collectTargets(QList<PointsProviderPtr>& targets, QList<PointsProviderPtr>& keep) const;
    void scheduleSwitch(const PointsProviderPtr& provider, QList<PointsProviderPtr>& keep);

    PointsProviderPtr activeProvider;    // written by the reading thread under the mutex
    PointsProviderPtr newActiveProvider; // under the mutex
    const SmartPointsProvider* parent = nullptr;
    mutable QList<QWeakPointer<PointsProvider>> copies;
    QSharedPointer<QMutex> familyMutex;  // shared by a root and all its copies
};
