#pragma once
// The nobody account, for files and folders of another user in tests.
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

// Its uid; nullopt, with why set, when there is none or this process cannot
// give files away (it is not root).
inline std::optional<uid_t> OtherUser(std::string& why) {
    if (::geteuid() != 0) {
        why = "not root, so files of another user cannot be made";
        return std::nullopt;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        why = "no nobody account";
        return std::nullopt;
    }
    return nobody->pw_uid;
}
