#pragma once
// A locale that writes 312,5 (de_DE.UTF-8), made by localedef --no-archive
// into a temporary LOCPATH so the machine's own locales stay untouched.
#include <string>

// Makes the locale once per process and sets LC_ALL to it for this scope;
// the "C" locale again when the scope ends. Reason() is empty when the
// locale is in use, else why not (no localedef, say): skip the test with it.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    const std::string& Reason() const { return reason; }
    // The LOCPATH folder that holds it, for child processes.
    static std::string LocalePath();
    static constexpr const char* kName = "de_DE.UTF-8";

private:
    std::string reason;
};
