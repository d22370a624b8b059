/*
 * Builds a de_DE.UTF-8 locale in a temporary folder on first need and switches the process to it
 * for the lifetime of an object. The constructor and LocalePath() both go through MadeOnce(),
 * which keeps one result, failure included, for the whole process. A failure travels as text in
 * reason, and then the locale is left as it was.
 */
#include "tests/support/decimal_comma_locale.h"

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>

namespace {

struct Made {
    std::string folder;
    std::string reason;
};

// Removes the locale's folder when the process ends.
struct Remover {
    std::string folder;
    ~Remover() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

const Made& MadeOnce() {
    static const Made made = [] {
        Made result;
        // The shell lookup runs only when the usual path has no executable, and covers a localedef
        // elsewhere on PATH.
        if (::access("/usr/bin/localedef", X_OK) != 0 && std::system("command -v localedef >/dev/null 2>&1") != 0) {
            result.reason = "localedef is not installed";
            return result;
        }
        // mkdtemp overwrites the six X in place, so the string then holds the real folder name.
        std::string folder = (std::filesystem::temp_directory_path() / "ostrel-locale-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            result.reason = "no temporary folder for the locale";
            return result;
        }
        const std::string command = "localedef --no-archive -i de_DE -f UTF-8 '" + folder + "/" +
                                    DecimalCommaLocale::kName + "' >/dev/null 2>&1";
        // localedef warns (exit 1) on some distributions' sources yet writes the locale.
        const int status = std::system(command.c_str());
        if (!std::filesystem::exists(folder + "/" + DecimalCommaLocale::kName + "/LC_NUMERIC")) {
            result.reason = "localedef could not make de_DE.UTF-8 (status " + std::to_string(status) + ")";
            std::filesystem::remove_all(folder);
            return result;
        }
        result.folder = folder;
        return result;
    }();
    // Holds its own copy of the path; after a failure that is empty and nothing is removed.
    static const Remover remover{made.folder};
    return made;
}

}  // namespace

DecimalCommaLocale::DecimalCommaLocale() {
    const Made& made = MadeOnce();
    reason = made.reason;
    if (!reason.empty()) return;
    ::setenv("LOCPATH", made.folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, kName) || std::strcmp(std::localeconv()->decimal_point, ",") != 0)
        reason = "the locale made in " + made.folder + " does not write a decimal comma";
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }

std::string DecimalCommaLocale::LocalePath() { return MadeOnce().folder; }
