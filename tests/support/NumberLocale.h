#pragma once
// The number locale of the C library in tests.
//
// DecimalCommaLocale: the C library's number locale set to one with a decimal comma (Polish, else German) while
// the guard lives, as Qt sets the user's LC_NUMERIC at start-up on such a desktop; the earlier
// locale is put back after. A test that proves a reader or writer locale-free holds one:
//
//     vxtest::DecimalCommaLocale comma;
//     if (!comma.active())
//         GTEST_SKIP() << comma.why();
//
// The process's locale is shared by its threads: hold it only where no other thread of the
// test reads or writes numbers. No Qt: the plain tests use it too.
//
// CNumbersOnThisThread: printf and strtod of the calling thread in the C locale while it
// lives, whatever the process's (a Polish desktop's, or the test command's): for a test's
// expected text made with printf, which must not take the locale the code under test is run
// in.
#include <clocale>
#include <locale.h>
#include <string>

namespace vxtest {

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        if (const char* now = std::setlocale(LC_NUMERIC, nullptr))
            m_earlier = now;
        for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "pl_PL", "de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
                m_active = true;
                return;
            }
        }
        restore();
    }
    ~DecimalCommaLocale() { restore(); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }
    std::string why() const
    {
        return "no locale with a decimal comma here (pl_PL.UTF-8 or de_DE.UTF-8; "
               "localedef -i pl_PL -f UTF-8 pl_PL.UTF-8 makes one)";
    }

private:
    void restore()
    {
        if (!m_earlier.empty())
            std::setlocale(LC_NUMERIC, m_earlier.c_str());
    }

    std::string m_earlier;
    bool m_active = false;
};

class CNumbersOnThisThread {
public:
    CNumbersOnThisThread() : m_c(newlocale(LC_ALL_MASK, "C", locale_t(0))), m_earlier(uselocale(m_c)) {}
    ~CNumbersOnThisThread()
    {
        uselocale(m_earlier);
        freelocale(m_c);
    }
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
    locale_t m_c;
    locale_t m_earlier;
};

} // namespace vxtest
