#pragma once
// The hosts (scheme, host and port) the user has let the viewer ask for maps on behalf of a
// project, kept in the user's own settings file (viewer.cfg under the key
// "WMS/acceptedHosts"), never in a project: a project from elsewhere cannot approve its own
// hosts. Read with the one bounded reader, written by the one writer (the file's other keys
// are kept). GUI thread only.
#include <QSet>
#include <QString>

class HostApprovals {
public:
    static constexpr const char* kKey = "WMS/acceptedHosts";

    // "scheme://host:port" of a URL, letters in lower case and the scheme's port when none is
    // given; empty for a URL that names no host.
    static QString hostOf(const QString& url);

    // The user's settings file these approvals are kept in; its list is read now (none when
    // the file is absent or unreadable). An empty path keeps them for this run only.
    void useFile(const QString& settingsFile);
    const QString& file() const { return m_file; }

    bool isAccepted(const QString& url) const;
    // Accepts the URL's host and writes the list into the settings file. The host stays
    // accepted for this run even when the file cannot be written: false then, with `error`.
    bool accept(const QString& url, QString* error = nullptr);

private:
    QSet<QString> readHosts() const;

    QString m_file;
    QSet<QString> m_hosts;
};
