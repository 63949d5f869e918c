#pragma once
// What a window test may leave set for the whole process, given back after every test: the
// user's folder, the application folder, the project file and display settings, the cache
// root, the cross-section settings, the global origin and the user's saved settings (the
// window's place and docks). A test sets them for its own window as the program's start-up
// would; the next test, whatever its order in the process and in which round, starts from
// the process's own values instead of a folder deleted with an earlier test, or an earlier
// window's docks and origin.
#include "Common/StartupFile.h"
#include "Settings/ViewerState.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vxtest {

class WindowProcessState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_home = appstate.getUserHomeDirPath();
        m_appDir = appstate.getApplicationDirPath();
        m_configFile = appstate.config_file;
        m_config = appstate.config;
        m_cacheRoot = appstate.app_cache_dir;
        m_sections = appstate.crossSectionSettings;
        m_originSet = appstate.coordInfo.isGOSet();
        m_origin = appstate.coordInfo.GetOrigin();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        appstate.config_file = m_configFile;
        appstate.config = m_config;
        appstate.app_cache_dir = m_cacheRoot;
        appstate.crossSectionSettings = m_sections;
        appstate.setApplicationDirPath(m_appDir);
        if (appstate.getUserHomeDirPath() != m_home && !m_home.isEmpty())
            appstate.setUserHomeDirPath(m_home);
        if (!m_originSet)
            appstate.coordInfo.Reset();
        else
            appstate.coordInfo.SetOrigin(m_origin.m_X, m_origin.m_Y, m_origin.m_Z);
        for (const QString& file : StartupFile::userSettingsFiles())
            QFile::remove(file);
    }

    // Installed once by the test binary's main, after InitGoogleTest. The process's own values
    // are those the program's start-up leaves: the project file named in the user's folder,
    // under the process's private home. Left as the bare "viewer.cfg", a window saving
    // the project wrote it into the test's working folder, from where a later user folder
    // could take it as its default.
    static void install()
    {
        appstate.config_file = appstate.getUserHomeDirPath() + QStringLiteral("/viewer.cfg");
        ::testing::UnitTest::GetInstance()->listeners().Append(new WindowProcessState);
    }

private:
    QString m_home;
    QString m_appDir;
    QString m_configFile;
    DisplayConfig m_config;
    QString m_cacheRoot;
    CrossSectionSettings m_sections;
    bool m_originSet = false;
    CVector3d m_origin;
};

} // namespace vxtest
