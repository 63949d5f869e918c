#include "serverplugin/ConnectionDialog.h"
#include "serverplugin/ConnectionWizard.h"
#include "serverplugin/DataMinerV2.h"

#include "Common/StartupFile.h"
#include "Common/UsableCoordinates.h"

#include "support/PipeWatchdog.h"
#include "support/TypedText.h"
#include "support/UsersQLocale.h"
#include "Widgets/NumberFieldMark.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velkor Software", "Vexal Viewer");
}

// Passwords kept in memory, visible to the test.
struct RecordingPasswords : IHistoryPasswords {
    explicit RecordingPasswords(QHash<QString, QString>& s) : secrets(s) {}
    void store(const QString& n, const QString& p) override { secrets.insert(n, p); }
    std::optional<QString> retrieve(const QString& n) override
    {
        return secrets.contains(n) ? std::optional<QString>(secrets.value(n)) : std::nullopt;
    }
    void remove(const QString& n) override { secrets.remove(n); }
    QHash<QString, QString>& secrets;
};

class ConnectionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        store().clear();
    }
    std::unique_ptr<VexalServerConnectionDialog> make()
    {
        auto d = std::make_unique<VexalServerConnectionDialog>(std::make_unique<RecordingPasswords>(secrets));
        d->setInformer([this](const QString&, const QString& text) { informed << text; });
        return d;
    }
    void fill(VexalServerConnectionDialog& d, const QString& name, const QString& pwd)
    {
        d.findChild<QComboBox*>("comboName")->setEditText(name);
        d.findChild<QLineEdit*>("lE_AddressUrl")->setText("host");
        d.findChild<QLineEdit*>("lE_AddressPort")->setText("1");
        d.findChild<QLineEdit*>("lE_UserName")->setText("u");
        d.findChild<QLineEdit*>("lE_Passwd")->setText(pwd);
    }
    QHash<QString, QString> secrets;
    QStringList informed;
};

} // namespace

TEST_F(ConnectionDialogTest, HistoryKeepsPasswordsInTheSecretStoreOnly)
{
    auto d = make();
    // No built-in login: the fields start empty.
    EXPECT_TRUE(d->findChild<QLineEdit*>("lE_UserName")->text().isEmpty());
    EXPECT_TRUE(d->findChild<QLineEdit*>("lE_Passwd")->text().isEmpty());
    d->findChild<QPushButton*>("pushButton_saveToHistory")->click();
    ASSERT_EQ(informed.size(), 1);
    EXPECT_EQ(informed.first(), "Enter the connection name before saving it to history.");

    fill(*d, "one", "pw1");
    d->findChild<QPushButton*>("pushButton_saveToHistory")->click();
    fill(*d, "two", "pw2");
    d->findChild<QPushButton*>("pushButton_saveToHistory")->click();
    fill(*d, "one", "pw3");                            // overwrites in place
    d->findChild<QPushButton*>("pushButton_saveToHistory")->click();
    ASSERT_EQ(d->history().size(), 2);
    EXPECT_EQ(secrets.value("one"), "pw3");
    QSettings qs = store();
    EXPECT_EQ(qs.beginReadArray("VexalServerConnectionsHistory"), 2);
    qs.setArrayIndex(0);
    EXPECT_EQ(qs.value("Name").toString(), "one");
    EXPECT_FALSE(qs.contains("Pwd"));
    qs.endArray();

    // A new dialog reads the history; choosing an entry restores its password and asks to
    // connect with it.
    auto again = make();
    QSignalSpy connectRequest(again.get(), &VexalServerConnectionDialog::publishConnectionRequest);
    again->findChild<QComboBox*>("comboName")->setCurrentIndex(1);
    ASSERT_EQ(connectRequest.size(), 1);
    EXPECT_EQ(connectRequest.first().at(3).toString(), "pw2");
    EXPECT_EQ(again->findChild<QLineEdit*>("lE_Passwd")->text(), "pw2");

    // Deleting removes the entry and its password.
    again->findChild<QPushButton*>("pushButton_deleteFromHistory")->click();
    EXPECT_EQ(again->history().size(), 1);
    EXPECT_FALSE(secrets.contains("two"));
}

TEST_F(ConnectionDialogTest, AnOlderHistorysClearPasswordsMoveIntoTheSecretStore)
{
    {
        QSettings qs = store();
        qs.beginWriteArray("VexalServerConnectionsHistory", 1);
        qs.setArrayIndex(0);
        qs.setValue("Name", "old");
        qs.setValue("Pwd", "clear");
        qs.endArray();
    }
    auto d = make();
    EXPECT_EQ(secrets.value("old"), "clear");
    QSettings qs = store();
    qs.beginReadArray("VexalServerConnectionsHistory");
    qs.setArrayIndex(0);
    EXPECT_EQ(qs.value("Name").toString(), "old");
    EXPECT_FALSE(qs.contains("Pwd"));
}

TEST_F(ConnectionDialogTest, AnswersOfOtherConnectionsAreIgnoredAndOkNeedsAProject)
{
    auto d = make();
    fill(*d, "", "pw");
    d->findChild<QPushButton*>("pbReadProjects")->click();   // the login asked for
    d->setPendingConnection("mine");
    d->setConnectionHash("other");
    EXPECT_TRUE(d->connectionId().isEmpty());
    d->setConnectionHash("mine");
    EXPECT_EQ(d->connectionId(), "mine");
    d->getProjectsList("other", {"X:1;"});
    d->getProjectsList("mine", {"P:a", "Q:b"});
    QSignalSpy box(d.get(), &VexalServerConnectionDialog::publishProjectBBoxRequest_New);
    SDoubleBBox b{10, 30, 1, 20, 40, 2};
    d->getSelectedItemBBox_New("other", b);
    EXPECT_FALSE(isUsableBox(d->currentEntry().ProjectBox));   // no box read yet

    QSignalSpy accepted(d.get(), &VexalServerConnectionDialog::publishConnectionSettingsForPM_New);
    d->done(QDialog::Accepted);
    EXPECT_EQ(accepted.size(), 0);                       // no project chosen
    d->findChild<QListWidget*>("listWidget");
    d->getSelectedItemBBox_New("mine", b);
    fill(*d, "", "pw");
    // A project chosen: OK sends the box as fixed-point text, the name derived from it.
    auto* list = d->findChild<QListWidget*>("listWidget");
    emit list->itemClicked(list->item(0));
    ASSERT_EQ(box.size(), 1);
    EXPECT_EQ(box.first().at(0).toString(), "mine");
    // Until this project's box has come (it may time out), OK is no connection: the box of
    // the project chosen before must not pass for this one's.
    d->done(QDialog::Accepted);
    EXPECT_EQ(accepted.size(), 0);
    EXPECT_TRUE(d->findChild<QLabel*>("labelInfo")->text().contains("has not been read"));
    d->getSelectedItemBBox_New("mine", b);
    d->done(QDialog::Accepted);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.first().at(5).toString(), "P");
    EXPECT_EQ(accepted.first().at(7).toString(), "10.000#20.000#30.000#40.000#1.000#2.000");
}

// The dialog shown again (Server connections > Add after a Remove: the form is reset, the
// project and its box stay), and a server that went away: OK is refused until the form's
// details log in again, so no connection that cannot log in reaches the project.
TEST_F(ConnectionDialogTest, OkNeedsALoginWithTheDetailsShownThatIsStillOpen)
{
    auto d = make();
    QSignalSpy accepted(d.get(), &VexalServerConnectionDialog::publishConnectionSettingsForPM_New);
    auto* info = d->findChild<QLabel*>("labelInfo");
    const auto login = [&](const QString& id) {
        d->findChild<QPushButton*>("pbReadProjects")->click();
        d->setPendingConnection(id);
        d->setConnectionHash(id);
        d->getProjectsList(id, {"P:a"});
        auto* list = d->findChild<QListWidget*>("listWidget");
        emit list->itemClicked(list->item(0));
        d->getSelectedItemBBox_New(id, SDoubleBBox{10, 30, 1, 20, 40, 2});
    };
    fill(*d, "site", "pw");
    login("first");
    d->done(QDialog::Accepted);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.first().at(0).toString(), "first");

    struct Refused {
        const char* name;
        std::function<void()> change;
        const char* said;
    };
    const Refused cases[] = {
        {"the form reset by the next Add", [&] { d->loadTranslations("en"); }, "Enter the server address"},
        {"an empty address", [&] { fill(*d, "site", "pw"); d->findChild<QLineEdit*>("lE_AddressUrl")->clear(); },
         "Enter the server address"},
        {"another password than the login's", [&] { fill(*d, "site", "other"); }, "Not logged in"},
        {"the server gone", [&] { fill(*d, "site", "pw"); d->connectionClosed("first"); }, "Not logged in"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        d->done(QDialog::Accepted);
        EXPECT_EQ(accepted.size(), 1);
        EXPECT_TRUE(info->text().contains(c.said)) << info->text().toStdString();
    }
    // Logged in again with the details shown: accepted, under the new login.
    fill(*d, "site", "pw");
    login("second");
    d->done(QDialog::Accepted);
    ASSERT_EQ(accepted.size(), 2);
    EXPECT_EQ(accepted.last().at(0).toString(), "second");
}

// A pipe in place of the viewer's .conf (Server connections > Add): the dialog opens without
// waiting for a writer, Save leaves the pipe as it is and says the history was not saved. A
// dialog that opened the pipe would wait for ever; the watchdog lets it go and the test fails.
TEST_F(ConnectionDialogTest, APipeInPlaceOfTheSettingsFileFreezesNothing)
{
    const QString conf = StartupFile::userSettingsFiles().constFirst();
    QFile::remove(conf);
    QDir().mkpath(QFileInfo(conf).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0) << conf.toStdString();
    // The next test's settings must not meet the pipe, whatever happens here.
    const std::unique_ptr<const QString, void (*)(const QString*)> removeLater(&conf,
                                                                           [](const QString* p) { QFile::remove(*p); });

    bool released = false;
    {
        const vxtest::PipeWatchdog watchdog({conf});
        auto d = make();
        fill(*d, "one", "pw");
        d->findChild<QPushButton*>("pushButton_saveToHistory")->click();
        EXPECT_TRUE(d->findChild<QLabel*>("labelInfo")->text().contains("was not saved"))
            << d->findChild<QLabel*>("labelInfo")->text().toStdString();
        d.reset();
        released = watchdog.fired();
    }
    EXPECT_FALSE(released) << "the dialog waited on the pipe";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(conf).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it is";
}

TEST(ConnectionDialogFormat, GroupsIntegerDigits)
{
    EXPECT_EQ(VexalServerConnectionDialog::formatGroupedNumber(1500000.0, 3), "1 500 000.000");
    EXPECT_EQ(VexalServerConnectionDialog::formatGroupedNumber(500.0, 3), "500.000");
    EXPECT_EQ(VexalServerConnectionDialog::formatGroupedNumber(12.7, 3), "12.700");
    EXPECT_EQ(VexalServerConnectionDialog::formatGroupedNumber(999.9996, 3), "1 000.000");
    EXPECT_EQ(VexalServerConnectionDialog::formatGroupedNumber(-357000.0, 3), "-357 000.000");
    EXPECT_EQ(vexalpp_vexalserver_dataminer_v2::formatPointCount(1002003), "1 002 003");
    EXPECT_EQ(vexalpp_vexalserver_dataminer_v2::formatPointCount(7), "7");
    EXPECT_EQ(vexalpp_vexalserver_dataminer_v2::formatPointCount(-5), "0");
}

// The port typed in the desktop's own form reaches the login as the number it is, in the
// connection dialog and in the connection wizard alike; text that is no port from 1 to 65535
// asks for no connection, and the field says why (it was port 0, or 70000 was 4464).
namespace {

struct TypedPort {
    const char* name;
    QLocale locale;
    const char* text; // UTF-8
    const char* sent; // nullptr: refused
    const char* why;
};

const TypedPort kTypedPorts[] = {
    {"FrenchBlank", QLocale(QLocale::French, QLocale::France), "8 080", "8080", ""},
    {"SwissApostrophe", QLocale(QLocale::German, QLocale::Switzerland), "8\u2019080", "8080", ""},
    {"EgyptianDigits", QLocale(QLocale::Arabic, QLocale::Egypt), "\u0668\u0660\u0668\u0660", "8080", ""},
    {"JapaneseFullWidth", QLocale(QLocale::Japanese, QLocale::Japan), "\uff18\uff10\uff18\uff10", "8080", ""},
    {"GermanPointGroups", QLocale(QLocale::German, QLocale::Germany), "8.080", nullptr, "is read two ways"},
    {"BeyondThePorts", QLocale(QLocale::English, QLocale::UnitedStates), "70000", nullptr,
     "is out of range: the value lies from 1 to 65 535"},
    {"Zero", QLocale(QLocale::Polish, QLocale::Poland), "0", nullptr, "is out of range"},
    {"Word", QLocale(QLocale::Polish, QLocale::Poland), "abc", nullptr, "is not a number"},
    {"Fraction", QLocale(QLocale::English, QLocale::UnitedStates), "80.5", nullptr, "is not a whole number"},
};

// As the user types: the field's text replaced.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    vxtest::typeText(edit, text);
}

class TypedPorts : public ConnectionDialogTest, public ::testing::WithParamInterface<TypedPort> {};

} // namespace

TEST_P(TypedPorts, ReachTheLoginAsTheirNumberOrAreRefusedAtTheField)
{
    const TypedPort& t = GetParam();
    const vxtest::UsersQLocale users(t.locale);
    const QString typed = QString::fromUtf8(t.text);

    auto d = make();
    fill(*d, "", "pw");
    auto* port = d->findChild<QLineEdit*>("lE_AddressPort");
    typeInto(port, typed);
    QSignalSpy login(d.get(), &VexalServerConnectionDialog::publishConnectionRequest);
    d->findChild<QPushButton*>("pbReadProjects")->click();

    VexalPP_VexalServer_ConnectionWizard w;
    QSignalSpy settings(&w, &VexalPP_VexalServer_ConnectionWizard::publishConnectionSettings);
    w.restart();
    w.findChild<QLineEdit*>("lE_Server")->setText("server");
    auto* wizardPort = w.findChild<QLineEdit*>("lE_Port");
    typeInto(wizardPort, typed);
    w.findChild<QPushButton*>("pbConnect")->click();

    if (t.sent) {
        ASSERT_EQ(login.size(), 1);
        EXPECT_EQ(login.first().at(1).toString(), t.sent);
        EXPECT_EQ(port->text(), t.sent);
        ASSERT_EQ(settings.size(), 1);
        EXPECT_EQ(settings.first().at(1).toString(), t.sent);
        EXPECT_FALSE(NumberFieldMark::isRefused(port));
        return;
    }
    EXPECT_EQ(login.size(), 0);
    EXPECT_EQ(settings.size(), 0);
    const QString why = QString("Port: \u201c%1\u201d %2").arg(typed, QString::fromUtf8(t.why));
    ASSERT_FALSE(informed.isEmpty());
    EXPECT_TRUE(informed.last().startsWith(why)) << informed.last().toStdString();
    for (QLineEdit* field : {port, wizardPort}) {
        EXPECT_TRUE(NumberFieldMark::isRefused(field));
        EXPECT_TRUE(field->toolTip().startsWith(why)) << field->toolTip().toStdString();
        EXPECT_EQ(field->text(), typed) << "the typed text stays, to be mended";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, TypedPorts, ::testing::ValuesIn(kTypedPorts),
                         [](const auto& i) { return std::string(i.param.name); });
