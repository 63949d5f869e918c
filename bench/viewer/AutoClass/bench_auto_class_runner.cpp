// One automatic classification of a survey file the way the window runs it, in a process of its
// own: the controller with its worker thread of lowest priority and a fresh library object, the
// GUI thread waiting in an event loop as in the modal wait dialog, every step announced to it.
// bench_classification_wait runs it in place of the library's own runner (--runner=), so that
// the window's path is measured on an idle machine and beside busy processes.
//
//   bench_auto_class_runner SURVEY
//
// SURVEY is a survey file of bench_classification_runner (its format is described there). Prints
// the runner's line: seconds S processor P peak M hash H library PATH, from the call of
// classifyPoints to its return.

#include "AutoClass/AutoClassController.h"
#include "AutoClass/IClassificationWait.h"
#include "AutoClass/QuillantLibrary.h"
#include "BenchMeasures.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The wait dialog as an event loop, as the modal dialog runs one; the step texts reach it
// queued, as they reach the dialog.
class LoopWait : public IClassificationWait {
public:
    void operationStarted() override { inProgress = true; }
    void showBlockingDialog() override
    {
        if (inProgress)
            loop.exec();
    }
    void operationFinished() override { done(); }
    void operationFinishedWithException(const QString& message) override
    {
        std::fprintf(stderr, "failed: %s\n", qPrintable(message));
        done();
    }
    void setText(const QString& text) override { last = text; }
    void setCancelHandler(std::function<void()>) override {}

private:
    void done()
    {
        inProgress = false;
        loop.quit();
    }
    bool inProgress = false;
    QEventLoop loop;
    QString last;
};

std::string libraryFile()
{
    std::string file = "unknown";
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libquillant.")) {
                *static_cast<std::string*>(found) = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &file);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_auto_class_runner SURVEY\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    char magic[8] = {};
    std::int64_t count = 0;
    in.read(magic, 8);
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    if (!in || std::memcmp(magic, "QSURVEY1", 8) != 0 || count <= 0 || count > (1 << 28)) {
        std::fprintf(stderr, "bench_auto_class_runner: %s is no survey file\n", argv[1]);
        return 1;
    }
    const int n = static_cast<int>(count);
    std::unique_ptr<float[]> coords(new float[3 * std::size_t(n)]);
    std::unique_ptr<bool[]> last(new bool[std::size_t(n)]);
    std::unique_ptr<short[]> classes(new short[std::size_t(n)]);
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(n));
    in.read(reinterpret_cast<char*>(coords.get()), static_cast<std::streamsize>(3 * std::size_t(n) * sizeof(float)));
    in.read(reinterpret_cast<char*>(flags.data()), n);
    in.read(reinterpret_cast<char*>(classes.get()), static_cast<std::streamsize>(std::size_t(n) * sizeof(short)));
    if (!in) {
        std::fprintf(stderr, "bench_auto_class_runner: %s ends early\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < n; ++i)
        last[std::size_t(i)] = flags[std::size_t(i)] != 0;

    // The library prints on standard output: the figures keep a descriptor of their own.
    std::fflush(stdout);
    const int figures = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);

    LoopWait wait;
    const double cpu0 = benchmeasures::processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        AutoClassController controller(&QuillantLibrary::make, wait);
        controller.setParams(AutoClassControllerParams());
        controller.classifyPoints(classes.get(), coords.get(), last.get(), n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = benchmeasures::processCpuSeconds() - cpu0;
    std::fflush(stdout);

    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) {
        hash ^= static_cast<std::uint16_t>(classes[std::size_t(i)]);
        hash *= 1099511628211ull;
    }
    char line[1200];
    const int length = std::snprintf(line, sizeof line, "seconds %.4f processor %.4f peak %.1f hash %016llx library %s\n",
                                     seconds, cpu, benchmeasures::peakMemoryMB(), static_cast<unsigned long long>(hash),
                                     libraryFile().c_str());
    if (length < 0 || length >= static_cast<int>(sizeof line) || write(figures, line, std::size_t(length)) != length)
        return 1;
    return 0;
}
