// The automatic classification controller over a recording double of the library: the
// calls of a job in their order, a fresh library per controller, the worker's thread, the
// wait dialog's texts, an early finish and failures of the library.
#include "AutoClass/AutoClassController.h"
#include "AutoClass/IClassificationWait.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace {

// Drives AutoClassController with two doubles: RecordingLibrary writes the calls it gets into a
// LibraryLog, and LoopWait plays the dialog with a nested event loop. classifyPoints() holds the
// test's thread in that loop while the library runs on a worker, until one of the two finish calls
// quits it. The log is shared by both threads and its mutex guards only the list of calls. The
// other fields rely on order: the tests set the hook before the job and read the results once the
// controller's destructor has waited for the worker. The log has to outlive the controller, since
// the library holds a reference to it.
struct LibraryLog {
    std::mutex mutex;
    QStringList calls;
    int made = 0;
    int destroyed = 0;
    QThread* destroyedOn = nullptr;
    QThread* ranOn = nullptr;
    std::function<void()> betweenSteps; // run() calls it on the worker thread after its first step
    void add(const QString& call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls << call;
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        added.notify_all();
    }
    // Waits for a call that starts with `name`; false when none comes within `bound`.
    bool waitForCall(const QString& name, std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before the first wait, so a call recorded earlier counts too.
        // Matching the start lets "saveClassesToBuffer" find "saveClassesToBuffer 5".
        return added.wait_for(lock, bound, [&] {
            return std::any_of(calls.cbegin(), calls.cend(), [&](const QString& c) { return c.startsWith(name); });
        });
    }
    std::condition_variable added;
};

// Records every call as "name value"; saves each loaded class plus one; may fail in run.
class RecordingLibrary : public IClassificationLibrary {
public:
    enum Failure { None, Runtime, Memory };
    RecordingLibrary(LibraryLog& log, Failure failure) : log(log), failure(failure) { ++log.made; }
    ~RecordingLibrary() override
    {
        ++log.destroyed;
        log.destroyedOn = QThread::currentThread();
    }
    void set_message_level(int level) override { log.add(QStringLiteral("set_message_level %1").arg(level)); }
    void clear_memory() override { log.add("clear_memory"); }
    void set_ultra_aggresive_building_expansion(int flag) override
    {
        log.add(QStringLiteral("set_ultra_aggresive_building_expansion %1").arg(flag));
    }
    void modify_grndgrw(double x) override { value("modify_grndgrw", x); }
    void modify_bulinit(double x) override { value("modify_bulinit", x); }
    void modify_bulgrow(double x) override { value("modify_bulgrow", x); }
    void modify_bughost(double x) override { value("modify_bughost", x); }
    void modify_veghost(double x) override { value("modify_veghost", x); }
    void modify_veggeom(double x) override { value("modify_veggeom", x); }
    void modify_vegeexp(double x) override { value("modify_vegeexp", x); }
    void set_max_building_size(double x) override { value("set_max_building_size", x); }
    void set_min_building_size(double x) override { value("set_min_building_size", x); }
    void set_min_building_height(double x) override { value("set_min_building_height", x); }
    void set_low_vegetation_limit(double x) override { value("set_low_vegetation_limit", x); }
    void set_med_vegetation_limit(double x) override { value("set_med_vegetation_limit", x); }
    void loadBufferData(const float*, const ClassCode* classes, const bool*, int count) override
    {
        log.add(QStringLiteral("loadBufferData %1").arg(count));
        // A copy of the classes is all that is kept; coordinates and flags play no part in the
        // double's result.
        loaded.assign(classes, classes + count);
    }
    void run(Calculation_Mode mode) override
    {
        log.ranOn = QThread::currentThread();
        log.add(QStringLiteral("run %1").arg(int(mode)));
        // The wording matters: LoopWait presses Cancel on a text that ends in "step 1 of 2".
        if (progress)
            progress("ground, step 1 of 2");
        // Placed between the first report and the stop check, so a cancel made while the hook
        // holds the worker is seen by this same run.
        if (log.betweenSteps)
            log.betweenSteps();
        // A stopped run returns normally instead of throwing, so the controller has to tell a
        // cancel from a finished job by itself and must not go on to save.
        if (stopCheck && stopCheck()) {
            log.add("stopped");
            return;
        }
        if (progress)
            progress("finishing, step 2 of 2");
        // Both failures come after the last progress report and before any save, so the caller's
        // array has not been touched by the library at that point.
        if (failure == Runtime)
            throw std::runtime_error("graphics card lost");
        if (failure == Memory)
            throw std::bad_alloc();
    }
    void saveClassesToBuffer(ClassCode* classes, int count) override
    {
        log.add(QStringLiteral("saveClassesToBuffer %1").arg(count));
        // Adding one makes a result distinguishable from the input: a point loaded with class 3
        // comes back as 4. It needs an earlier loadBufferData with at least `count` points.
        for (int i = 0; i < count; ++i)
            classes[i] = ClassCode(loaded[size_t(i)] + 1);
    }
    void set_progress_callback(std::function<void(const std::string&)> callback) override
    {
        // The two callbacks are stored without a log entry, so they do not show up in the call
        // order that the first controller test compares.
        progress = std::move(callback);
    }
    void set_stop_check(std::function<bool()> check) override { stopCheck = std::move(check); }

private:
    // The number is written in its short form, 0.1 as "0.1" and 40.0 as "40", which is what the
    // expected lists spell out.
    void value(const char* name, double x) { log.add(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(x)); }
    LibraryLog& log;
    Failure failure;
    std::vector<ClassCode> loaded;
    std::function<void(const std::string&)> progress;
    std::function<bool()> stopCheck;
};

// The wait dialog as an event loop; optionally late to start it, until the library's job has
// saved its classes (the worker's end, which it then says at once, comes before the loop runs).
class LoopWait : public IClassificationWait {
public:
    void operationStarted() override { inProgress = true; }
    void showBlockingDialog() override
    {
        // Holds the GUI thread here, with no event loop running, until the save is logged. A
        // timeout is only noted as a failure, and the dialog then goes on as usual.
        if (lateUntil) {
            EXPECT_TRUE(lateUntil->waitForCall("saveClassesToBuffer", std::chrono::seconds(60)))
                << "not within 60 s: the library's job saving its classes";
        }
        // quit() does nothing to a loop that is not running, so entering exec() after the finish
        // was already delivered would never return. The flag skips the loop in that case.
        if (inProgress)
            loop.exec();
    }
    void operationFinished() override { finish(); }
    void operationFinishedWithException(const QString& message) override
    {
        // Kept before finish() lets the loop go, so the message is there when classifyPoints()
        // returns.
        exceptions << message;
        finish();
    }
    void setText(const QString& text) override
    {
        texts << text;
        // The user's click, on the GUI thread, once the first step shows.
        if (cancelAtFirstStep && text.endsWith("step 1 of 2") && cancel) {
            // Cancel comes first and the release second: once the worker wakes from its hook, the
            // request has already been made and its stop check can see it.
            cancel();
            cancelled.release();
        }
    }
    // An empty handler replaces the old one as well; the cancel test relies on that to see the
    // handler withdrawn.
    void setCancelHandler(std::function<void()> handler) override { cancel = std::move(handler); }

    std::function<void()> cancel;
    bool cancelAtFirstStep = false;
    QSemaphore cancelled;
    QStringList texts;
    QStringList exceptions;
    int finishes = 0;
    LibraryLog* lateUntil = nullptr;

private:
    void finish()
    {
        // Counts both kinds of ending, so a value of 1 means that the dialog was closed exactly
        // once.
        ++finishes;
        inProgress = false;
        loop.quit();
    }
    bool inProgress = false;
    QEventLoop loop;
};

struct Points {
    // Three coordinates per point, all 1.0, since the double never looks at them. The classes run
    // 0 to 6 and start over, so point 8 has class 1.
    explicit Points(int n) : coords(size_t(n) * 3, 1.0f), classes(size_t(n)), n(n)
    {
        for (int i = 0; i < n; ++i)
            classes[size_t(i)] = ClassCode(i % 7);
    }
    std::vector<float> coords;
    std::vector<ClassCode> classes;
    int n;
    std::unique_ptr<bool[]> lastArray() const
    {
        // A plain array, because the controller takes a pointer to bool and std::vector<bool> has
        // no bool elements to point to.
        std::unique_ptr<bool[]> a(new bool[size_t(n)]);
        std::fill(a.get(), a.get() + n, true);
        return a;
    }
};

ClassificationLibraryFactory factory(LibraryLog& log, RecordingLibrary::Failure failure = RecordingLibrary::None)
{
    // The log is captured by reference and must outlive the factory's libraries; `failure` is
    // copied, as the parameter ends with this call. Each call makes a new library.
    return [&log, failure] { return std::make_unique<RecordingLibrary>(log, failure); };
}

TEST(AutoClassControllerParams, DefaultsAreTheLibrarys)
{
    const AutoClassControllerParams p;
    EXPECT_EQ(p.calcMode, ALL_CLASSES);
    EXPECT_EQ(p.grndgrw + p.bulinit + p.bulgrow + p.bughost + p.veghost + p.veggeom, 0.0);
    EXPECT_EQ(p.ultra_aggresive_building_expansion, 0);
    EXPECT_EQ(p.max_building_size, 60.0);
    EXPECT_EQ(p.min_building_size, 1.0);
    EXPECT_EQ(p.min_building_height, 2.0);
    EXPECT_EQ(p.low_vegetation_limit, 0.4);
    EXPECT_EQ(p.med_vegetation_limit, 2.0);
}

TEST(AutoClassController, RunsTheSeventeenCallsInOrderOnItsThreadAndReturnsTheClasses)
{
    LibraryLog log;
    LoopWait wait;
    Points points(1000);
    // classifyPoints() writes its result into the array it was given, so the comparison needs a
    // copy from before.
    const std::vector<ClassCode> before = points.classes;
    const auto last = points.lastArray();
    AutoClassControllerParams params;
    params.calcMode = GROUND_AND_BUILDINGS;
    // The values set from here on all differ, so two parameters passed to each other's setter
    // would show in the log.
    params.grndgrw = 0.1;
    params.bulinit = -0.2;
    params.bulgrow = 0.3;
    params.bughost = 0.4;
    params.veghost = 0.6;
    params.veggeom = 0.5;
    params.ultra_aggresive_building_expansion = 1;
    params.max_building_size = 40;
    params.min_building_size = 3;
    params.min_building_height = 4;
    params.low_vegetation_limit = 0.7;
    params.med_vegetation_limit = 5;
    {
        // The inner scope ends the controller before the log is read; from then on no worker is
        // left to write to it.
        AutoClassController controller(factory(log), wait);
        controller.setParams(params);
        EXPECT_EQ(controller.classifyPoints(points.classes.data(), points.coords.data(), last.get(), 1000,
                                            {"b.las", 2, 3}),
                  AutoClassController::Outcome::Classified);
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(points.classes[i], before[i] + 1);
    }
    // The whole list is compared, so an extra, lacking or moved call fails. The parameters come
    // before the data and the data before the run. "run 2" is the number of GROUND_AND_BUILDINGS,
    // and modify_vegeexp is expected with the same 0.5 as veggeom.
    EXPECT_EQ(log.calls, QStringList({"set_message_level 0", "clear_memory", "set_ultra_aggresive_building_expansion 1",
                                      "modify_grndgrw 0.1", "modify_bulinit -0.2", "modify_bulgrow 0.3",
                                      "modify_bughost 0.4", "modify_veghost 0.6", "modify_veggeom 0.5",
                                      "modify_vegeexp 0.5", "set_max_building_size 40", "set_min_building_size 3",
                                      "set_min_building_height 4", "set_low_vegetation_limit 0.7",
                                      "set_med_vegetation_limit 5", "loadBufferData 1000", "run 2",
                                      "saveClassesToBuffer 1000"}));
    EXPECT_NE(log.ranOn, QThread::currentThread());
    EXPECT_EQ(log.destroyed, 1) << "the destructor waits for the worker and its library";
    EXPECT_EQ(log.destroyedOn, log.ranOn) << "deleted on the worker thread";
    EXPECT_EQ(wait.finishes, 1);
    ASSERT_FALSE(wait.texts.isEmpty());
    // The first text comes before any progress: the file argument gives "b.las (2 of 3)" and the
    // count is grouped in thousands. A progress report is then added to it as a third line.
    EXPECT_EQ(wait.texts.first(), "Classification in progress, please wait..\nb.las (2 of 3), 1 000 points");
    EXPECT_TRUE(wait.texts.contains(
        "Classification in progress, please wait..\nb.las (2 of 3), 1 000 points\nfinishing, step 2 of 2"));
}

TEST(AutoClassController, EachControllerHasAFreshLibraryWithOnlyItsOwnParameters)
{
    // One log for each controller, so a value carried over from the first would be visible in the
    // second's calls.
    LibraryLog first, second;
    Points points(10);
    const auto last = points.lastArray();
    {
        LoopWait wait;
        AutoClassController controller(factory(first), wait);
        AutoClassControllerParams p;
        p.grndgrw = -0.9;
        controller.setParams(p);
        controller.classifyPoints(points.classes.data(), points.coords.data(), last.get(), 10);
    }
    {
        LoopWait wait;
        AutoClassController controller(factory(second), wait);
        controller.setParams(AutoClassControllerParams());
        // The classes were already raised by the first job; this test looks only at the
        // parameters.
        controller.classifyPoints(points.classes.data(), points.coords.data(), last.get(), 10);
    }
    EXPECT_EQ(first.made, 1);
    EXPECT_EQ(second.made, 1);
    EXPECT_TRUE(first.calls.contains("modify_grndgrw -0.9"));
    // contains() compares whole entries, so this is met by exactly 0 and not by a value such as
    // 0.5.
    EXPECT_TRUE(second.calls.contains("modify_grndgrw 0"));
    EXPECT_FALSE(second.calls.contains("modify_grndgrw -0.9"));
}

TEST(AutoClassController, AWorkerThatFinishesBeforeTheDialogRunsStillClosesIt)
{
    LibraryLog log;
    LoopWait wait;
    // Makes the dialog start its loop only after the classes are saved, the order in which an
    // ending could get lost. If it did, the call below would hang instead of returning.
    wait.lateUntil = &log;
    Points points(5);
    const auto last = points.lastArray();
    AutoClassController controller(factory(log), wait);
    controller.setParams(AutoClassControllerParams());
    EXPECT_EQ(controller.classifyPoints(points.classes.data(), points.coords.data(), last.get(), 5),
              AutoClassController::Outcome::Classified);
    EXPECT_EQ(wait.finishes, 1);
}

TEST(AutoClassController, ALibraryFailureClosesTheDialogNamingTheFileAndKeepsTheClasses)
{
    struct Case {
        RecordingLibrary::Failure failure;
        const char* reason;
    };
    // The text of a runtime_error is passed on as it is, while running out of memory is expected
    // in plain words instead of what bad_alloc says.
    for (const Case& c : {Case{RecordingLibrary::Runtime, "graphics card lost"},
                          Case{RecordingLibrary::Memory, "not enough memory"}}) {
        LibraryLog log;
        LoopWait wait;
        Points points(20);
        const std::vector<ClassCode> before = points.classes;
        const auto last = points.lastArray();
        {
            AutoClassController controller(factory(log, c.failure), wait);
            controller.setParams(AutoClassControllerParams());
            EXPECT_EQ(controller.classifyPoints(points.classes.data(), points.coords.data(), last.get(), 20,
                                                {"west.laz", 1, 2}),
                      AutoClassController::Outcome::Failed);
        }
        // Compared after the controller is gone, so no worker can still change the array.
        EXPECT_EQ(points.classes, before) << c.reason;
        ASSERT_EQ(wait.exceptions.size(), 1) << c.reason;
        // The whole message is compared; the file name in it comes from the last argument of
        // classifyPoints().
        EXPECT_EQ(wait.exceptions.first(),
                  QStringLiteral("The automatic classification of west.laz failed: %1. Its classes stay as they were.")
                      .arg(QLatin1String(c.reason)));
        EXPECT_EQ(log.destroyed, 1);
    }
}

TEST(AutoClassController, CancelStopsTheLibraryBetweenStepsAndKeepsTheClasses)
{
    LibraryLog log;
    LoopWait wait;
    // The chain is: the first step's text reaches the dialog, the dialog cancels and releases the
    // semaphore, the held worker goes on, and its stop check ends the run.
    wait.cancelAtFirstStep = true;
    // The worker holds after its first step until the dialog's Cancel was pressed (or gives up,
    // so that a broken cancel fails the test instead of hanging it).
    log.betweenSteps = [&wait] { wait.cancelled.tryAcquire(1, 10000); };
    Points points(30);
    const std::vector<ClassCode> before = points.classes;
    const auto last = points.lastArray();
    {
        AutoClassController controller(factory(log), wait);
        controller.setParams(AutoClassControllerParams());
        EXPECT_EQ(controller.classifyPoints(points.classes.data(), points.coords.data(), last.get(), 30),
                  AutoClassController::Outcome::Cancelled);
        EXPECT_FALSE(wait.cancel) << "the handler goes with the job";
    }
    EXPECT_EQ(points.classes, before);
    // The double logs this only when the stop check returned true, so the request did reach the
    // library and the job was not merely dropped by the controller.
    EXPECT_TRUE(log.calls.contains("stopped"));
    EXPECT_FALSE(log.calls.contains("saveClassesToBuffer 30"));
    // A cancelled job closes the dialog through the ordinary ending, once, and shows no error
    // message.
    EXPECT_EQ(wait.finishes, 1);
    EXPECT_TRUE(wait.exceptions.isEmpty());
    EXPECT_EQ(log.destroyed, 1);
}

} // namespace
