#pragma once
// A write that failed, with the system's error number (errno) where the system gave the
// reason, 0 otherwise. The file writers throw it (SafeFileWriter::Error is one); whoever
// reports the failure tells a full disk (ENOSPC) from other causes by this number, never by
// the words of the message. Any thread.
#include <stdexcept>
#include <string>

class WriteError : public std::runtime_error {
public:
    WriteError(const std::string& what, int systemError) : std::runtime_error(what), m_systemError(systemError) {}
    int systemError() const { return m_systemError; }

private:
    int m_systemError;
};
