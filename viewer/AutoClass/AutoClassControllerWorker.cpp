#include "AutoClass/AutoClassControllerWorker.h"

#include "Common/ErrorText.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

AutoClassControllerWorker::AutoClassControllerWorker(const ClassificationLibraryFactory& makeLibrary)
    : cc(makeLibrary())
{
    cc->set_message_level(0);
    cc->set_progress_callback([this](const std::string& step) { emit stepStarted(QString::fromStdString(step)); });
    cc->set_stop_check([this] { return stopRequested.load(std::memory_order_relaxed); });
}

AutoClassControllerWorker::~AutoClassControllerWorker() = default;

void AutoClassControllerWorker::classifyPoints(ClassCode* classesBuffer, const float* coordsBuffer,
                                               const bool* isLastBuffer, int pointsCount)
{
    try {
        if (!runJob(classesBuffer, coordsBuffer, isLastBuffer, pointsCount)) {
            emit cancelled();
            return;
        }
    } catch (const std::bad_alloc&) {
        emit failed(tr("not enough memory"));
        return;
    } catch (const std::exception& e) {
        emit failed(userErrorText(e));
        return;
    } catch (...) {
        emit failed(tr("unknown error"));
        return;
    }
    emit finished();
}

bool AutoClassControllerWorker::runJob(ClassCode* classes, const float* coords, const bool* isLast, int count)
{
    cc->clear_memory();
    cc->set_ultra_aggresive_building_expansion(params.ultra_aggresive_building_expansion);
    qDebug() << "params.ultra_aggresive_building_expansion = " << params.ultra_aggresive_building_expansion;
    cc->modify_grndgrw(params.grndgrw);
    qDebug() << "params.grndgrw = " << params.grndgrw;
    cc->modify_bulinit(params.bulinit);
    qDebug() << "params.bulinit = " << params.bulinit;
    cc->modify_bulgrow(params.bulgrow);
    qDebug() << "Building growth parameter:" << params.bulgrow;
    cc->modify_bughost(params.bughost);
    qDebug() << "params.bughost = " << params.bughost;
    cc->modify_veghost(params.veghost);
    qDebug() << "params.veghost = " << params.veghost;
    cc->modify_veggeom(params.veggeom);
    qDebug() << "params.veggeom = " << params.veggeom;
    cc->modify_vegeexp(params.veggeom); // the vegetation expansion follows the extraction tuning
    cc->set_max_building_size(params.max_building_size);
    qDebug() << "params.max_building_size = " << params.max_building_size;
    cc->set_min_building_size(params.min_building_size);
    qDebug() << "params.min_building_size = " << params.min_building_size;
    cc->set_min_building_height(params.min_building_height);
    qDebug() << "params.min_building_height = " << params.min_building_height;
    cc->set_low_vegetation_limit(params.low_vegetation_limit);
    qDebug() << "params.low_vegetation_limit = " << params.low_vegetation_limit;
    cc->set_med_vegetation_limit(params.med_vegetation_limit);
    qDebug() << "params.med_vegetation_limit = " << params.med_vegetation_limit;
    cc->loadBufferData(coords, classes, isLast, count);
    cc->run(params.calcMode);
    // Asked for after the last step, the stop still leaves the classes as they were: the user
    // was told nothing would change.
    if (stopRequested)
        return false;
    // Into a copy first: a library that fails half way through the save leaves the caller's
    // classes whole.
    std::vector<ClassCode> result(classes, classes + std::max(count, 0));
    cc->saveClassesToBuffer(result.data(), count);
    std::copy(result.begin(), result.end(), classes);
    return true;
}
