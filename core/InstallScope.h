#pragma once

/** For whom an installation is made: every user of the machine (the shared plug-in folder; an administrator's
    rights; its receipt, and on Windows its Apps & features entry, belong to the machine) or the user alone (the
    user's own plug-in folder; no rights beyond the user's; everything kept in the user's profile). */
enum class InstallScope
{
    allUsers,
    currentUser
};

/** The scope as the command line and its JSON name it: "all-users" or "current-user". */
constexpr const char* scopeName (InstallScope scope) noexcept
{
    return scope == InstallScope::allUsers ? "all-users" : "current-user";
}
