#pragma once

// Collects what the library writes to standard output while it lives, split into lines.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

class CoutCapture {
public:
    CoutCapture() : m_old(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const { return m_buffer.str(); }
    std::vector<std::string> lines() const { return splitLines(m_buffer.str()); }

    static std::vector<std::string> splitLines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_old;
};
