/*
 * Runs the dialog's own event loop over a ModelProvider whose memory figures come from a temporary
 * file, once cancelled and once refused. The host hands that file to the providers it makes for
 * the display options. Both endings close the dialog as Accepted, so what tells them apart is
 * whether the notifier recorded a message.
 */
#include "Models/Dialogs/PrepareWholeModelDialog.h"
#include "Models/ModelProvider.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RecordingNotifier.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "../ModelTestClouds.h"

#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace modeltest;

class ModelHost : public NullDisplayOptionsHost {
public:
    explicit ModelHost(QString memInfoPath) : memInfoPath(std::move(memInfoPath)) {}
    ModelProviderPtr createModelProvider(const QString& name) override
    {
        return ModelProviderPtr(new ModelProvider(name, {}, memInfoPath));
    }
    QString memInfoPath;
};

// Cancel only asks the provider to stop; the dialog closes when the provider confirms.
TEST(PrepareWholeModelDialog, CancelWaitsForTheProvider)
{
    QTemporaryDir dir;
    ModelHost host(memInfo(dir, 16 * 1024, 15 * 1024));
    ViewDisplayOptions options(1, host);
    options.setModelPointProviders({grid("big", 700, 700, 1.0f)});
    RecordingNotifier notifier;
    PrepareWholeModelDialog dialog(options, nullptr, &notifier);
    auto* provider = static_cast<ModelProvider*>(options.modelProvider.data());
    bool openAfterCancel = false;
    // exec() blocks, so the click must come from a timer firing inside its loop. The 490,000
    // points keep the preparation busy beyond 50 ms; if it ended sooner, the flag would stay
    // false.
    QTimer::singleShot(50, &dialog, [&] {
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        openAfterCancel = dialog.isVisible();
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(openAfterCancel);
    EXPECT_FLOAT_EQ(provider->getProgress(), 0.0f);
    EXPECT_TRUE(notifier.messageTexts().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Model loading"));
}

TEST(PrepareWholeModelDialog, NotEnoughMemoryIsToldAndCloses)
{
    QTemporaryDir dir;
    // With 1 GiB available out of 16, even these 2,500 points are refused.
    ModelHost host(memInfo(dir, 16 * 1024, 1024));
    ViewDisplayOptions options(1, host);
    options.setModelPointProviders({grid("hill", 50, 50, 1.0f)});
    RecordingNotifier notifier;
    PrepareWholeModelDialog dialog(options, nullptr, &notifier);
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_EQ(notifier.messageTexts(),
              QStringList{QStringLiteral("Information|Not enough memory to perform this operation")});
}

} // namespace
