#pragma once
// Numbers as text without the user's locale. Every number the programs write to or read from a
// file, record, store text, trace or the wire, and every number a dialog shows or takes, uses the
// decimal point, whatever LC_NUMERIC the environment sets. Qt's application object sets the C
// library's locale from the environment on Linux, so a German desktop would otherwise write and
// expect decimal commas in printf and strtod.

#include <string>

namespace plat {

// Runs the C library's number conversions of this thread in the "C" locale while it lives
// (printf's %f/%g/%e, strtod); the thread's previous locale comes back after it.
class ClassicNumbers {
public:
    ClassicNumbers();
    ~ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    void* m_previous;
};

// strtod, strtof and strtold in the "C" locale.
double ParseDouble(const char* text, char** end = nullptr);
float ParseFloat(const char* text, char** end = nullptr);
long double ParseLongDouble(const char* text, char** end = nullptr);
// atof in the "C" locale: leading blanks, then as much as forms a number; 0 for none.
inline double ParseLeadingNumber(const char* text) { return ParseDouble(text); }

// snprintf of one value with a conversion such as "%.6g" or "%#.*g" (with `precision` for the
// star), in the "C" locale.
std::string FormatDouble(const char* conversion, double value);
std::string FormatDouble(const char* conversion, int precision, double value);

// Sets the process's LC_NUMERIC back to "C": called right after the Qt application object is
// created, which sets every category from the environment.
void KeepNumbersClassic();

}  // namespace plat
