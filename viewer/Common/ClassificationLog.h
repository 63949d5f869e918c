#pragma once
// The classification library's message lines as our programs route them: its errors and
// warnings as warnings (the terminal), every other line as a debug line of the category
// "vexal.classification" (the log; QT_LOGGING_RULES shows it like the others). A program
// hands logClassificationLine to the library as its message sink. Any thread.
#include <QLoggingCategory>

#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcClassification) // "vexal.classification"

void logClassificationLine(int importance, const std::string& line);
