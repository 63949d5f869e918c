#pragma once
// Qt's default locale (the user's, QLocale()) set to another while the guard lives, and put
// back after: the locale a window shows and reads the user's numbers in. GUI thread only.
#include <QLocale>

namespace vxtest {

class UsersQLocale {
public:
    explicit UsersQLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~UsersQLocale() { QLocale::setDefault(m_earlier); }
    UsersQLocale(const UsersQLocale&) = delete;
    UsersQLocale& operator=(const UsersQLocale&) = delete;

private:
    QLocale m_earlier;
};

} // namespace vxtest
