#pragma once
// A locale of the C library for a test that runs a program under another desktop language
// (Turkish, Azerbaijani) or another encoding (ISO-8859-1, EUC-JP). The test command makes each
// of these before the tests start (scripts/test.sh lists them: a locale a test uses is added
// there). A test program run by itself makes one the machine lacks as the test command does:
// into LOCPATH's folder when the run has one of its own, else into the system's locales when
// the test runs as root. A test skips with `why` when it cannot be had:
//
//     std::string why;
//     if (!vxtest::madeLocale("tr_TR.UTF-8", &why))
//         GTEST_SKIP() << why;
//
// No Qt: the plain tests use it too.
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vxtest {

// Asked of a new process too: this one reads the system's locale archive once, and does not
// see a locale made after that.
inline bool localeExists(const std::string& name)
{
    const locale_t made = newlocale(LC_ALL_MASK, name.c_str(), locale_t(0));
    if (made != locale_t(0)) {
        freelocale(made);
        return true;
    }
    const std::string charmap = name.substr(name.find('.') + 1);
    const std::string ask = "test \"$(LC_ALL='" + name + "' locale charmap 2>/dev/null)\" = " + charmap;
    return std::system(ask.c_str()) == 0;
}

// `name` is "language_TERRITORY.CHARMAP": "tr_TR.UTF-8", "de_DE.ISO-8859-1", "ja_JP.EUC-JP".
inline bool madeLocale(const std::string& name, std::string* why)
{
    if (localeExists(name))
        return true;
    const std::string source = name.substr(0, name.find('.'));
    const std::string charmap = name.substr(name.find('.') + 1);
    const char* folder = std::getenv("LOCPATH");
    const std::string target = folder && *folder ? std::string(folder) + "/" + name : name;
    const std::string command = "localedef -i " + source + " -f " + charmap + " '" + target + "' >/dev/null 2>&1";
    if ((folder && *folder) || geteuid() == 0) {
        // localedef says warnings with a non-zero code although it made the locale.
        [[maybe_unused]] const int code = std::system(command.c_str());
        if (localeExists(name))
            return true;
    }
    *why = "no " + name + " locale here and none could be made (as root: localedef -i " + source + " -f " + charmap
           + " " + name + ")";
    return false;
}

// The desktop's locale for what this process asks of the environment while it lives (LC_ALL,
// which overrules the rest): as a session of that desktop sets it for the programs it starts.
class DesktopLocale {
public:
    explicit DesktopLocale(const char* locale)
    {
        if (const char* all = std::getenv("LC_ALL"))
            m_earlier = all;
        m_had = std::getenv("LC_ALL") != nullptr;
        setenv("LC_ALL", locale, 1);
    }
    ~DesktopLocale()
    {
        if (m_had)
            setenv("LC_ALL", m_earlier.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    DesktopLocale(const DesktopLocale&) = delete;
    DesktopLocale& operator=(const DesktopLocale&) = delete;

private:
    std::string m_earlier;
    bool m_had = false;
};

// Whether this process now takes the desktop's characters as `charmap` ("ISO-8859-1"), as the
// programs read LC_CTYPE from the environment: a locale this run made is seen by the next.
inline bool desktopCharmapIs(const std::string& charmap)
{
    const locale_t desktop = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (desktop == locale_t(0))
        return false;
    const bool same = charmap == nl_langinfo_l(CODESET, desktop);
    freelocale(desktop);
    return same;
}

} // namespace vxtest

// The desktop `locale` ("de_DE.ISO-8859-1") for the rest of the test, or the test skips saying
// why: the locale cannot be made, or this process does not see it yet.
#define VX_ON_DESKTOP_OR_SKIP(locale)                                                                 \
    std::string vxDesktopWhy;                                                                         \
    if (!vxtest::madeLocale(locale, &vxDesktopWhy))                                                   \
        GTEST_SKIP() << vxDesktopWhy;                                                                 \
    const vxtest::DesktopLocale vxDesktop(locale);                                                    \
    if (!vxtest::desktopCharmapIs(std::string(locale).substr(std::string(locale).find('.') + 1)))     \
        GTEST_SKIP() << (locale) << " was made by this run: the programs of the next see it"
